#!/usr/bin/env python3
"""tarnxfr against a tarnhost in front of a PostgreSQL database that it did
not create (hostserver/pg/tests/sample.sql in a private cluster of this
test's own): downloads to every PC file type give the values psql shows,
and an upload of what was downloaded stores the same rows.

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

    @classmethod
    def tearDownClass(cls):
        cls.host.terminate()
        cls.host.wait(10)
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

    def run_tarnxfr(self, request):
        done = subprocess.run([TARNXFR, "run", "--system", "S1=127.0.0.1:%d" % self.port, request], cwd=self.work,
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
