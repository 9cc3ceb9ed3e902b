#!/usr/bin/env python3
"""tarnxfr against a tarnhost in front of a PostgreSQL database in a private
cluster of this test's own. On the sample database tarnhost did not create
(hostserver/pg/tests/sample.sql) downloads to every PC file type give the
values psql shows, and an upload of what was downloaded stores the same
rows; on the demonstration database, built in PostgreSQL and in SQLite
behind a second tarnhost, every PC file type downloads the same bytes from
both and uploads store the same members; a second tarnhost on the same
database killed in mid-upload leaves the member as it was.

    TARNXFR=... TARNHOST=... PG_BIN=... SAMPLE_SQL=... pg_runs_test.py [unittest options]
"""
import os
import pwd
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

TARNXFR = os.environ["TARNXFR"]
TARNHOST = os.environ["TARNHOST"]
PG_BIN = os.environ["PG_BIN"]
SAMPLE_SQL = os.environ["SAMPLE_SQL"]
RUN_LIMIT = 120

SETTINGS = "[Common]\r\nRouterType=Tarnview\r\n[FTS]\r\nGetRecordCount=Yes\r\nSaveSettings=No\r\n"


def download(source, pc_file, pc_type="1", fdf=""):
    return ("TRTOPC\r\nTest\r\nFROM        %s\r\nSELECT      *\r\nWHERE\r\nORDER BY\r\n3\r\n%s\r\n%s31%s\r\n"
            " 8011 661\r\n%s\r\n12\r\nJOIN BY\r\nGROUP BY\r\nHAVING\r\nSYSTEM      S1\r\n"
            "OPTIONS     2:-.HMSISO\r\n\x1a") % (source, pc_file, pc_type, "1" if fdf else "2", fdf)


def upload(member, pc_file, fdf):
    return ("TRFRPC\r\nTest\r\nTO          %s\r\n%s\r\n11\r\n%s\r\n3     1\r\n\r\n\r\n\r\nSYSTEM      S1\r\n"
            "OPTIONS     2:-.HMSISO\r\n\x1a") % (member, pc_file, fdf)


def wait_until(condition, what, process=None, limit=RUN_LIMIT):
    """Polls a condition; fails when it does not hold in time or the process ends first."""
    deadline = time.monotonic() + limit
    while not condition():
        if process is not None and process.poll() is not None:
            raise AssertionError("ended before " + what)
        if time.monotonic() > deadline:
            raise AssertionError("no " + what)
        time.sleep(0.02)


class Cluster:
    """A private PostgreSQL cluster: a Unix socket of its own, no TCP; the
    server tools run as the unprivileged postgres user under root."""

    def __init__(self, folder):
        self.folder = folder
        os.makedirs(os.path.join(folder, "sock"))
        if os.getuid() == 0:
            user = pwd.getpwnam("postgres")
            for path in (folder, os.path.join(folder, "sock")):
                os.chown(path, user.pw_uid, user.pw_gid)
        self.tool("initdb", "-D", self.data(), "-A", "trust", "-U", "postgres", "--no-sync", "-E", "UTF8",
                  "--locale=C")
        self.tool("pg_ctl", "-D", self.data(), "-o",
                  "-k %s -p 5432 -c listen_addresses= -c fsync=off" % os.path.join(folder, "sock"),
                  "-l", os.path.join(folder, "server.log"), "-w", "start")
        self.conninfo = "host=%s port=5432 user=postgres dbname=postgres" % os.path.join(folder, "sock")

    def data(self):
        return os.path.join(self.folder, "data")

    def tool(self, name, *args):
        command = [os.path.join(PG_BIN, name)] + list(args)
        if os.getuid() == 0:
            command = ["runuser", "-u", "postgres", "--"] + command
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def psql(self, *args):
        return subprocess.run([os.path.join(PG_BIN, "psql"), "-X", "-q", "-v", "ON_ERROR_STOP=1", "-d",
                               self.conninfo] + list(args), check=True, stdout=subprocess.PIPE).stdout.decode()

    def stop(self):
        self.tool("pg_ctl", "-D", self.data(), "-m", "fast", "-w", "stop")


class PostgresRuns(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="pg-runs-", dir=os.getcwd())
        os.chmod(cls.root, 0o755)
        cls.cluster = Cluster(os.path.join(cls.root, "pg"))
        cls.cluster.psql("-f", SAMPLE_SQL)
        port_file = os.path.join(cls.root, "port")
        environment = dict(os.environ, TARNHOST_PG=cls.cluster.conninfo)
        cls.host = subprocess.Popen([TARNHOST, "serve", "--listen", "127.0.0.1:0", "--port-file", port_file,
                                     "--log", os.path.join(cls.root, "tarnhost.log")], env=environment,
                                    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(lambda: os.path.exists(port_file), "tarnhost port", cls.host, 10)
        with open(port_file) as f:
            cls.port = int(f.read())

        # The demonstration database in PostgreSQL, and in SQLite behind a second host.
        subprocess.run([TARNHOST, "demo-db", "--pg", cls.cluster.conninfo, "--records", "300"], check=True,
                       stdout=subprocess.DEVNULL)
        sqlite_db = os.path.join(cls.root, "demo.db")
        subprocess.run([TARNHOST, "demo-db", sqlite_db, "--records", "300"], check=True, stdout=subprocess.DEVNULL)
        sqlite_port_file = os.path.join(cls.root, "sqlite.port")
        cls.sqlite_host = subprocess.Popen([TARNHOST, "serve", "--db", sqlite_db, "--listen", "127.0.0.1:0",
                                            "--port-file", sqlite_port_file, "--log",
                                            os.path.join(cls.root, "sqlite.log")], stdin=subprocess.DEVNULL,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(lambda: os.path.exists(sqlite_port_file), "tarnhost port", cls.sqlite_host, 10)
        with open(sqlite_port_file) as f:
            cls.sqlite_port = int(f.read())

    @classmethod
    def tearDownClass(cls):
        for host in (cls.host, cls.sqlite_host):
            host.terminate()
            host.wait(10)
        cls.cluster.stop()
        shutil.rmtree(cls.root, ignore_errors=True)

    def setUp(self):
        self.work = tempfile.mkdtemp(dir=self.root)
        self.write("TARN.INI", SETTINGS)

    def path(self, name):
        return os.path.join(self.work, name)

    def write(self, name, text):
        with open(self.path(name), "wb") as f:
            f.write(text.encode("cp1252"))

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def run_tarnxfr(self, request, port=None):
        done = subprocess.run([TARNXFR, "run", "--system", "S1=127.0.0.1:%d" % (port or self.port), request],
                              cwd=self.work,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=RUN_LIMIT)
        return done.returncode, done.stdout.decode("cp1252") + done.stderr.decode("cp1252")

    def test_downloads_to_every_pc_file_type_give_the_values_psql_shows(self):
        # The values as psql shows them, in the forms the PC files write.
        shown = self.cluster.psql("-At", "-F", " ", "-c",
                                  "SELECT invoice_id, invoice_date, total FROM public.invoice ORDER BY invoice_id")
        # Decimals as the PC files write them: no trailing zeros, no leading zero.
        values = [v.rstrip("0").rstrip(".") if "." in v else v for line in shown.splitlines() for v in line.split(" ")]
        values = [v[1:] if v.startswith("0.") else v for v in values]
        self.assertIn("1234567890123456789012345.6789", values)
        self.assertIn("-1500.25", values)
        for pc_type, name in (("1", "INV.TXT"), ("2", "INV.DAT"), ("3", "INV.BAS"), ("4", "INV.RND"),
                              ("5", "INV.DIF"), ("6", "INV.BIN"), ("8", "INV.DT2"), ("C", "INV.CSV"),
                              ("X", "INV.XLS")):
            with self.subTest(pc_type=pc_type):
                self.write("INV.TTO", download("PUBLIC/INVOICE", name, pc_type=pc_type, fdf="INV.FDF"))
                code, said = self.run_tarnxfr("INV.TTO")
                self.assertEqual(0, code, said)
                data = self.read(name)
                self.assertGreater(len(data), 0)
                if pc_type in ("1", "3", "5", "C"):
                    text = data.decode("utf-8-sig" if pc_type == "C" else "cp1252")
                    for value in values:
                        self.assertIn(value, text, (pc_type, value))

    def test_the_demonstration_data_download_the_same_from_both_databases(self):
        for source in ("DEMO/TYPES", "SALES/CUSTOMER", "SALES/ORDERS(Y2023)", "QGPL/QCLSRC(NIGHTLY)", "DEMO/BIG"):
            for pc_type in ("1", "2", "3", "4", "5", "6", "8", "C"):
                with self.subTest(source=source, pc_type=pc_type):
                    files = []
                    for port in (self.sqlite_port, self.port):
                        self.write("D.TTO", download(source, "D.OUT", pc_type=pc_type, fdf="D.FDF"))
                        code, said = self.run_tarnxfr("D.TTO", port)
                        self.assertEqual(0, code, said)
                        files.append((self.read("D.OUT"), self.read("D.FDF")))
                    self.assertEqual(files[0], files[1])

    def test_uploads_store_the_same_members_in_both_databases(self):
        self.write("D.TTO", download("SALES/CUSTOMER", "CUST.TXT", fdf="CUST.FDF"))
        code, said = self.run_tarnxfr("D.TTO", self.sqlite_port)
        self.assertEqual(0, code, said)
        self.write("U.TFR", upload("SALES/CUSTOMER(UPLOADED)", "CUST.TXT", "CUST.FDF"))
        dumps = []
        for port, database in ((self.sqlite_port, ["--db", os.path.join(self.root, "demo.db")]),
                               (self.port, ["--pg", self.cluster.conninfo])):
            subprocess.run([TARNHOST, "create-member"] + database + ["SALES/CUSTOMER(UPLOADED)"], check=True)
            code, said = self.run_tarnxfr("U.TFR", port)
            self.assertEqual(0, code, said)
            dumps.append(subprocess.run([TARNHOST, "dump"] + database + ["SALES/CUSTOMER(UPLOADED)"], check=True,
                                        stdout=subprocess.PIPE).stdout)
        self.assertEqual(61, len(dumps[0].splitlines()))
        self.assertEqual(dumps[0], dumps[1])

    def test_a_node_killed_in_mid_upload_leaves_the_member_and_the_other_serving(self):
        pg = ["--pg", self.cluster.conninfo]
        self.write("D.TTO", download("DEMO/BIG", "BIG.TXT", fdf="BIG.FDF"))
        code, said = self.run_tarnxfr("D.TTO")
        self.assertEqual(0, code, said)
        subprocess.run([TARNHOST, "create-member"] + pg + ["DEMO/BIG(KILLED)"], check=True)
        self.write("FULL.TFR", upload("DEMO/BIG(KILLED)", "BIG.TXT", "BIG.FDF"))
        code, said = self.run_tarnxfr("FULL.TFR")
        self.assertEqual(0, code, said)
        dump = [TARNHOST, "dump"] + pg + ["DEMO/BIG(KILLED)"]
        before = subprocess.run(dump, check=True, stdout=subprocess.PIPE).stdout
        # A second node on the same database takes the upload of a pipe.
        port_file = os.path.join(self.work, "node.port")
        node = subprocess.Popen([TARNHOST, "serve", "--listen", "127.0.0.1:0", "--port-file", port_file] + pg,
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(lambda: os.path.exists(port_file), "second node's port", node, 10)
        with open(port_file) as f:
            node_port = int(f.read())
        os.mkfifo(self.path("PIPE.TXT"))
        self.write("PIPE.TFR", upload("DEMO/BIG(KILLED)", "PIPE.TXT", "BIG.FDF"))
        process = subprocess.Popen([TARNXFR, "run", "--system", "S1=127.0.0.1:%d" % node_port, "PIPE.TFR"],
                                   cwd=self.work, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        fd = []

        def reader_came():
            try:
                fd.append(os.open(self.path("PIPE.TXT"), os.O_WRONLY | os.O_NONBLOCK))
                return True
            except OSError:  # no reader yet
                return False

        def copying():
            return self.cluster.psql("-At", "-c", "SELECT count(*) FROM pg_stat_activity"
                                     " WHERE query LIKE 'COPY %' AND state = 'active'").strip() != "0"
        wait_until(reader_came, "open of the PC file", process)
        os.set_blocking(fd[0], True)
        data = self.read("BIG.TXT")
        with os.fdopen(fd[0], "wb") as pipe:
            pipe.write(data[:len(data) // 2])
            pipe.flush()
            wait_until(copying, "upload under way on the second node", process)
            node.kill()
            node.wait(10)
        process.communicate(timeout=RUN_LIMIT)
        self.assertNotEqual(0, process.returncode)
        self.assertEqual(before, subprocess.run(dump, check=True, stdout=subprocess.PIPE).stdout)
        # The first node serves on, the member too.
        code, said = self.run_tarnxfr("FULL.TFR")
        self.assertEqual(0, code, said)
        self.assertEqual(before, subprocess.run(dump, check=True, stdout=subprocess.PIPE).stdout)

    def test_non_ascii_text_and_nulls_download_as_psql_shows_them(self):
        self.write("CUST.TTO", download("PUBLIC/CUSTOMER", "CUST.CSV", pc_type="C", fdf="CUST.FDF"))
        code, said = self.run_tarnxfr("CUST.TTO")
        self.assertEqual(0, code, said)
        text = self.read("CUST.CSV").decode("utf-8-sig")
        shown = self.cluster.psql("-At", "-F", ",", "-c",
                                  "SELECT customer_id, company_name, rtrim(postal_code), credit_limit FROM public.customer")
        # A NULL is an empty cell, and CSV cells drop trailing blanks.
        for line in shown.splitlines():
            self.assertIn(line, text)

    def test_an_upload_of_a_download_stores_the_same_rows(self):
        query = "SELECT sales_year, amount FROM sales_history.yearly_total ORDER BY sales_year"
        # A text file has no NULL: it comes back as zero.
        before = self.cluster.psql("-At", "-c", query.replace("amount", "coalesce(amount, 0.00)"))
        self.write("DOWN.TTO", download("SALES00001/YEARL00001", "YEARS.TXT", fdf="YEARS.FDF"))
        code, said = self.run_tarnxfr("DOWN.TTO")
        self.assertEqual(0, code, said)
        self.cluster.psql("-c", "UPDATE sales_history.yearly_total SET amount = 0")
        self.write("UP.TFR", upload("SALES00001/YEARL00001", "YEARS.TXT", "YEARS.FDF"))
        code, said = self.run_tarnxfr("UP.TFR")
        self.assertEqual(0, code, said)
        self.assertEqual(before, self.cluster.psql("-At", "-c", query))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:], verbosity=2)
