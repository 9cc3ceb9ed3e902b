#!/usr/bin/env python3
"""tarnxfr against a tarnhost it starts: outcomes, exit statuses, messages,
settings, the drive table and interrupted runs; and against a TLS tarnhost
whose users sign on with passwords.

    TARNXFR=... TARNHOST=... runs_test.py [unittest options]
"""
import os
import pty
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

TARNXFR = os.environ["TARNXFR"]
TARNHOST = os.environ["TARNHOST"]
MAKE_TEST_CA = os.path.join(os.path.dirname(TARNHOST), "make-test-ca")
SERVE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tarnhost-serve")
RUN_LIMIT = 120
# Long enough to be interrupted on the way (a second or more).
BIG_RECORDS = 600000

SETTINGS = "[Common]\r\nRouterType=Tarnview\r\n[FTS]\r\nGetRecordCount=Yes\r\nSaveSettings=No\r\n"


def download(source, pc_file, pc_type="1", system="S1", fdf=""):
    return ("TRTOPC\r\nTest\r\nFROM        %s\r\nSELECT      *\r\nWHERE\r\nORDER BY\r\n3\r\n%s\r\n%s31%s\r\n"
            " 8011 661\r\n%s\r\n12\r\nJOIN BY\r\nGROUP BY\r\nHAVING\r\nSYSTEM      %s\r\n"
            "OPTIONS     2:-.HMSISO\r\n\x1a") % (source, pc_file, pc_type, "1" if fdf else "2", fdf, system)


def upload(member, pc_file, fdf, system="S1"):
    return ("TRFRPC\r\nTest\r\nTO          %s\r\n%s\r\n11\r\n%s\r\n3     1\r\n\r\n\r\n\r\nSYSTEM      %s\r\n"
            "OPTIONS     2:-.HMSISO\r\n\x1a") % (member, pc_file, fdf, system)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Host:
    """tarnhost on a demonstration database of BIG_RECORDS records."""

    def __init__(self, folder, records=BIG_RECORDS, serve_args=()):
        self.folder = folder
        self.db = os.path.join(folder, "host.db")
        subprocess.run([TARNHOST, "demo-db", self.db, "--records", str(records)], check=True,
                       stdout=subprocess.DEVNULL)
        subprocess.run([SERVE, TARNHOST, self.db, folder, os.path.join(folder, "tarnhost.log")] + list(serve_args),
                       check=True)
        with open(os.path.join(folder, "port")) as f:
            self.port = int(f.read())

    def tarnhost(self, *args):
        return subprocess.run([TARNHOST] + list(args[:1]) + ["--db", self.db] + list(args[1:]), check=True,
                              stdout=subprocess.PIPE).stdout

    def stop(self):
        with open(os.path.join(self.folder, "pid")) as f:
            os.kill(int(f.read()), signal.SIGTERM)


class Runs(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="tarnxfr-test-")
        cls.host = Host(cls.root)
        cls.host.tarnhost("create-member", "SALES/CUSTOMER(KEPT)")
        cls.host.tarnhost("create-member", "DEMO/BIG(COPY)")

    @classmethod
    def tearDownClass(cls):
        cls.host.stop()
        shutil.rmtree(cls.root, ignore_errors=True)

    def setUp(self):
        self.work = tempfile.mkdtemp(dir=self.root)
        self.write("TARN.INI", SETTINGS)

    def path(self, name):
        return os.path.join(self.work, name)

    def write(self, name, text):
        os.makedirs(os.path.dirname(self.path(name)), exist_ok=True)
        with open(self.path(name), "wb") as f:
            f.write(text.encode("cp1252") if isinstance(text, str) else text)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def system(self, port=None):
        return ["--system", "S1=127.0.0.1:%d" % (port or self.host.port)]

    def run_tarnxfr(self, *args):
        """(exit status, standard output, standard error) of a run in the work folder."""
        done = subprocess.run([TARNXFR] + list(args), cwd=self.work, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=RUN_LIMIT)
        return done.returncode, done.stdout.decode("cp1252"), done.stderr.decode("cp1252")

    # ---- outcomes and exit statuses ------------------------------------------

    def test_requests_run_in_turn_and_the_first_failure_gives_the_status(self):
        self.write("CUST.TTO", download("SALES/CUSTOMER", "C:\\OUT\\CUST.TXT", fdf="C:\\OUT\\CUST.FDF"))
        self.write("NONE.TTO", download("SALES/NOSUCH", "C:\\OUT\\NONE.TXT"))
        self.write("BAD.TTO", "TRXXXX\r\n")
        self.write("KEPT.TFR", upload("SALES/CUSTOMER(KEPT)", "C:\\OUT\\CUST.TXT", "C:\\OUT\\CUST.FDF"))
        os.makedirs(self.path("OUT"))
        status, out, err = self.run_tarnxfr("run", *self.system(), "--log", "run.log", "CUST.TTO", "NONE.TTO",
                                            "BAD.TTO", "KEPT.TFR")
        self.assertEqual(4, status, err)
        self.assertEqual(["CUST.TTO: completed, 60 records", "NONE.TTO: refused by the host",
                          "BAD.TTO: request file error", "KEPT.TFR: completed, 60 records"], out.splitlines())
        self.assertIn("Transfer request file BAD.TTO format is invalid.\nReturn Code = 1.", err)
        log = self.read("run.log").decode("cp1252")
        self.assertTrue(log.startswith("TARNXFR CUST.TTO NONE.TTO BAD.TTO KEPT.TFR\r\n\r\n"
                                       "Tarnview Transfer  Release "), log)
        self.assertEqual(1, log.count("File received.\r\n"))
        self.assertEqual(1, log.count("File sent.\r\n"))
        self.assertIn("Transfer request file BAD.TTO format is invalid.\r\nReturn Code = 1.\r\n", log)
        self.assertTrue(log.rstrip("\r\n0123456789/: ").endswith("Completed"), log)
        self.assertEqual(61, len(self.host.tarnhost("dump", "SALES/CUSTOMER(KEPT)").splitlines()))

    def test_one_conversation_per_system(self):
        self.write("S1.TTO", download("SALES/CUSTOMER", "S1.TXT", system="S1"))
        self.write("S2.TTO", download("SALES/CUSTOMER", "S2.TXT", system="S2"))
        def allocations():
            with open(os.path.join(self.root, "tarnhost.log")) as f:
                return f.read().count(" allocate system ")
        before = allocations()
        status, out, err = self.run_tarnxfr("run", *self.system(), "--system", "S2=127.0.0.1:%d" % self.host.port,
                                            "S1.TTO", "S2.TTO", "S1.TTO", "S2.TTO")
        self.assertEqual(0, status, err)
        self.assertEqual(4, out.count(": completed, 60 records"))
        self.assertEqual(2, allocations() - before)

    def test_request_file_errors_are_reported_with_their_code(self):
        cases = [("no tag", "HELLO\r\n", "1"),
                 ("tag line without its end", "TRTOPC", "2"),
                 ("no FROM", "TRTOPC\r\nTitle\r\nSELECT      *\r\n", "3"),
                 ("upload without TO", "TRFRPC\r\nTitle\r\n\r\n", "18"),
                 ("too large", "TRTOPC\r\n" + "x" * 70000, "65535")]
        for what, text, code in cases:
            with self.subTest(what):
                self.write("R.TTO", text)
                status, out, err = self.run_tarnxfr("run", *self.system(), "R.TTO")
                self.assertEqual(3, status, err)
                self.assertIn("Transfer request file R.TTO format is invalid.\nReturn Code = %s." % code, err)
        status, out, err = self.run_tarnxfr("run", *self.system(), "MISSING.TTO")
        self.assertEqual(3, status)
        self.assertIn("Error reading file MISSING.TTO:\nFile not found.", err)
        # A request file without an end is refused, not read for ever.
        status, out, err = self.run_tarnxfr("run", *self.system(), "--settings", "TARN.INI", "/dev/zero")
        self.assertEqual(3, status, err)
        self.assertIn("Transfer request file /dev/zero format is invalid.\nReturn Code = 65535.", err)

    def test_settings_missing_beside_the_request_or_named(self):
        self.write("REQ/CUST.TTO", download("SALES/CUSTOMER", "CUST.TXT"))
        status, _, err = self.run_tarnxfr("run", *self.system(), "REQ/CUST.TTO")
        self.assertEqual(2, status)
        self.assertIn("Error reading file REQ/TARN.INI:\nFile not found.", err)
        status, _, err = self.run_tarnxfr("run", *self.system(), "--settings", "NONE.INI", "REQ/CUST.TTO")
        self.assertEqual(2, status)
        self.assertIn("Error reading file NONE.INI:", err)
        self.write("REQ/tarn.ini", "[Common]\r\nRouterType=Other\r\n")
        status, _, err = self.run_tarnxfr("run", *self.system(), "REQ/CUST.TTO")
        self.assertEqual(2, status)
        self.assertIn('Invalid value for entry "RouterType" in REQ/tarn.ini: "Other".', err)

    def test_systems_beside_the_request_and_overrides(self):
        self.write("REQ/TARN.INI", SETTINGS)
        self.write("REQ/EHNAPPC.INI", "[Systems]\r\nS1=127.0.0.1:%d\r\n[Router]\r\nUserId=QUSER\r\n" % free_port())
        self.write("REQ/CUST.TTO", download("SALES/CUSTOMER", "CUST.TXT"))
        status, out, err = self.run_tarnxfr("run", "REQ/CUST.TTO")
        self.assertEqual(6, status, err)
        self.assertIn("Connection failed to system S1.", err)
        self.assertEqual("REQ/CUST.TTO: conversation failed\n", out)
        status, out, err = self.run_tarnxfr("run", *self.system(), "--user", "QUSER", "REQ/CUST.TTO")
        self.assertEqual(0, status, err)
        self.assertEqual(60, self.read("CUST.TXT").count(b"\r\n"))
        status, _, err = self.run_tarnxfr("run", "--systems", "NONE.INI", "REQ/CUST.TTO")
        self.assertEqual(2, status)

    def test_pc_paths_through_the_drive_table(self):
        os.makedirs(self.path("d/DATA"))
        self.write("AFILE", "not a folder")
        self.write("D.TTO", download("SALES/CUSTOMER", "D:\\data\\cust.txt"))
        status, _, err = self.run_tarnxfr("run", *self.system(), "--drive", "D=" + self.path("d"), "D.TTO")
        self.assertEqual(0, status, err)
        self.assertTrue(os.path.exists(self.path("d/DATA/cust.txt")), "the folder's name in any case")
        cases = [("a drive no folder maps", "E:\\X.TXT", "Invalid drive."),
                 ("out of the drive's folder", "C:\\..\\X.TXT", "Path not found."),
                 ("a folder that is not one", "C:\\AFILE\\X.TXT", "Path not found.")]
        for what, pc_file, text in cases:
            with self.subTest(what):
                self.write("X.TTO", download("SALES/CUSTOMER", pc_file))
                status, _, err = self.run_tarnxfr("run", *self.system(), "X.TTO")
                self.assertEqual(5, status, err)
                self.assertIn("Error writing file %s:\n%s" % (pc_file, text), err)
        self.assertEqual(b"not a folder", self.read("AFILE"))
        self.assertEqual([], [n for n in os.listdir(self.work) if n.startswith(".tarnxfr")])

    def test_upload_of_a_missing_pc_file(self):
        self.write("U.TFR", upload("SALES/CUSTOMER(KEPT)", "C:\\NONE.TXT", "C:\\NONE.FDF"))
        status, _, err = self.run_tarnxfr("run", *self.system(), "U.TFR")
        self.assertEqual(5, status, err)
        self.assertIn("Error reading file C:\\NONE.FDF:", err)

    def test_usage_errors(self):
        for args in ([], ["run"], ["copy", "X.TTO"], ["run", "--drive", "CC=/tmp", "X.TTO"],
                     ["run", "--system", "S1", "X.TTO"], ["run", "--bogus", "X.TTO"]):
            with self.subTest(args=args):
                status, _, err = self.run_tarnxfr(*args)
                self.assertEqual(2, status)
                self.assertIn("tarnxfr --help", err)
        status, out, _ = self.run_tarnxfr("--help")
        self.assertEqual(0, status)
        for code in ("0 ", "1 ", "2 ", "3 ", "4 ", "5 ", "6 ", "130"):
            self.assertIn("\n  " + code, out)

    # ---- interrupted runs ------------------------------------------------------

    def interrupted(self, request):
        """Runs the request and sends SIGINT at its first progress line; (status, stdout, stderr)."""
        process = subprocess.Popen([TARNXFR, "run", *self.system(), "--log", "run.log", request], cwd=self.work,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        first = process.stderr.readline().decode("cp1252")
        process.send_signal(signal.SIGINT)
        out, err = process.communicate(timeout=RUN_LIMIT)
        self.assertIn(" records", first, "a progress line came first")
        return process.returncode, out.decode("cp1252"), first + err.decode("cp1252")

    def test_an_interrupted_download_leaves_the_earlier_file(self):
        self.write("BIG.DIF", "the earlier file")
        self.write("BIG.TTO", download("DEMO/BIG", "C:\\BIG.DIF", pc_type="5"))
        status, out, err = self.interrupted("BIG.TTO")
        self.assertEqual(130, status, err)
        self.assertEqual("BIG.TTO: interrupted\n", out)
        self.assertEqual(b"the earlier file", self.read("BIG.DIF"))
        self.assertEqual([], [n for n in os.listdir(self.work) if n.startswith(".tarnxfr")])
        self.assertIn("File transfer cancelled.\r\n", self.read("run.log").decode("cp1252"))

    def test_an_interrupted_upload_leaves_the_member(self):
        self.write("BIG.TTO", download("DEMO/BIG", "C:\\BIG.TXT", fdf="C:\\BIG.FDF"))
        status, _, err = self.run_tarnxfr("run", *self.system(), "BIG.TTO")
        self.assertEqual(0, status, err)
        before = self.host.tarnhost("dump", "DEMO/BIG(COPY)")
        self.write("COPY.TFR", upload("DEMO/BIG(COPY)", "C:\\BIG.TXT", "C:\\BIG.FDF"))
        status, out, err = self.interrupted("COPY.TFR")
        self.assertEqual(130, status, err)
        self.assertEqual(before, self.host.tarnhost("dump", "DEMO/BIG(COPY)"))
        # The host took the end of the conversation: the member takes a whole upload next.
        status, _, err = self.run_tarnxfr("run", *self.system(), "COPY.TFR")
        self.assertEqual(0, status, err)
        self.assertEqual(BIG_RECORDS + 1, len(self.host.tarnhost("dump", "DEMO/BIG(COPY)").splitlines()))


class SignOnRuns(unittest.TestCase):
    """A TLS host with a users file: QUSER signs on by id, ALICE with a password."""

    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="tarnxfr-sign-on-")
        subprocess.run([MAKE_TEST_CA, cls.root], check=True)
        users = os.path.join(cls.root, "users")
        with open(users, "w") as f:
            f.write("QUSER\n")
        subprocess.run([TARNHOST, "passwd", "--users", users, "ALICE"], input=b"open sesame\n", check=True,
                       stderr=subprocess.DEVNULL)
        cls.host = Host(cls.root, records=10, serve_args=[
            "--users", users, "--tls-cert", os.path.join(cls.root, "host.pem"),
            "--tls-key", os.path.join(cls.root, "host.key")])
        with open(os.path.join(cls.root, "self-signed.sha256")) as f:
            cls.other_fingerprint = f.read().strip()

    @classmethod
    def tearDownClass(cls):
        cls.host.stop()
        shutil.rmtree(cls.root, ignore_errors=True)

    def setUp(self):
        self.work = tempfile.mkdtemp(dir=self.root)
        with open(os.path.join(self.work, "TARN.INI"), "w") as f:
            f.write(SETTINGS)
        with open(os.path.join(self.work, "CUST.TTO"), "w") as f:
            f.write(download("SALES/CUSTOMER", "C:\\CUST.TXT"))

    def systems(self, user="ALICE", trust=None, tls=True):
        path = os.path.join(self.work, "EHNAPPC.INI")
        with open(path, "w") as f:
            f.write("[Systems]\r\nS1=%s:%d\r\n[TLS]\r\nS1=%s\r\n[Router]\r\nUserId=%s\r\n" % (
                "tls:localhost" if tls else "127.0.0.1", self.host.port,
                trust or "ca:" + os.path.join(self.root, "ca.pem"), user))
        return path

    def run_tarnxfr(self, *args, env=None):
        # A session of its own: no terminal to ask on.
        done = subprocess.run([TARNXFR, "run", *args, "CUST.TTO"], cwd=self.work, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=RUN_LIMIT,
                              env=dict(os.environ, **(env or {})), start_new_session=True)
        return done.returncode, done.stdout.decode("cp1252"), done.stderr.decode("cp1252")

    def password_file(self, text, mode):
        path = os.path.join(self.work, "password")
        with open(path, "w") as f:
            f.write(text)
        os.chmod(path, mode)
        return path

    def test_where_the_password_comes_from(self):
        cases = [
            ("a file of its owner", lambda: ["--password-file", self.password_file("open sesame\n", 0o600)], {},
             0, "CUST.TTO: completed"),
            ("an environment variable", lambda: ["--password-env", "TARN_PW"], {"TARN_PW": "open sesame"},
             0, "CUST.TTO: completed"),
            ("a wrong password", lambda: ["--password-env", "TARN_PW"], {"TARN_PW": "open barley"},
             6, "sign-on refused"),
            ("a file others may read", lambda: ["--password-file", self.password_file("open sesame\n", 0o644)], {},
             2, "others may read or change it"),
            ("an empty file", lambda: ["--password-file", self.password_file("\n", 0o600)], {},
             2, "is not a password"),
            ("a variable not set", lambda: ["--password-env", "TARN_NO_SUCH_VARIABLE"], {},
             2, "no password of 1 to 128 characters"),
            ("no terminal to ask on", lambda: [], {}, 6, "sign-on refused"),
            ("a user who signs on by id", lambda: ["--user", "QUSER"], {}, 0, "CUST.TTO: completed"),
        ]
        for what, args, env, expected, text in cases:
            with self.subTest(what):
                status, out, err = self.run_tarnxfr("--systems", self.systems(), *args(), env=env)
                self.assertEqual(expected, status, out + err)
                self.assertIn(text, out + err)
                self.assertNotIn("sesame", out + err)
        with open(os.path.join(self.root, "tarnhost.log")) as f:
            log = f.read()
        self.assertIn("sign-on of user 'ALICE' from 127.0.0.1:", log)
        self.assertIn("refused: wrong password", log)
        self.assertNotIn("sesame", log)
        self.assertNotIn("barley", log)

    def test_the_terminal_asks_without_showing_the_password(self):
        """tarnxfr on a terminal of its own (a pseudo-terminal), answered as a person would."""
        for typed, expected in (("open sesame", 0), ("open barley", 6)):
            with self.subTest(typed):
                pid, fd = pty.fork()
                if pid == 0:
                    os.chdir(self.work)
                    try:
                        os.execv(TARNXFR, [TARNXFR, "run", "--systems", self.systems(user=""), "--quiet", "CUST.TTO"])
                    finally:
                        os._exit(127)
                seen = b""
                deadline = time.time() + RUN_LIMIT

                def read_until(text):
                    nonlocal seen
                    while text not in seen and time.time() < deadline:
                        ready, _, _ = select.select([fd], [], [], 1)
                        if ready:
                            try:
                                chunk = os.read(fd, 1024)
                            except OSError:
                                return False
                            if not chunk:
                                return False
                            seen += chunk
                    return text in seen

                self.assertTrue(read_until(b"User id for S1: "), seen)
                os.write(fd, b"alice\n")
                self.assertTrue(read_until(b"Password for alice on S1: "), seen)
                os.write(fd, typed.encode() + b"\n")
                read_until(b"\0")  # to the end of the output
                _, status = os.waitpid(pid, 0)
                os.close(fd)
                self.assertEqual(expected, os.waitstatus_to_exitcode(status), seen)
                self.assertIn(b"alice", seen)  # the user id is shown as typed
                self.assertNotIn(typed.encode(), seen)

    def test_the_host_must_be_the_one_trusted(self):
        env = {"TARN_PW": "open sesame"}
        cases = [
            ("in the clear", dict(tls=False), "6", ""),
            ("another pinned certificate", dict(trust="sha256:" + self.other_fingerprint), "6",
             "certificate not accepted: its fingerprint is not the one pinned for this system"),
            ("no trust for the system", dict(trust="none"), "6", "no CA file or certificate fingerprint"),
        ]
        for what, systems, expected, text in cases:
            with self.subTest(what):
                status, out, err = self.run_tarnxfr("--systems", self.systems(**systems), "--password-env", "TARN_PW",
                                                    env=env)
                self.assertEqual(int(expected), status, out + err)
                self.assertIn(text, err)
        # A tls: system named on the command line takes its trust from EHNAPPC.INI.
        status, out, err = self.run_tarnxfr("--systems", self.systems(tls=False), "--system",
                                            "S1=tls:127.0.0.1:%d" % self.host.port, "--password-env", "TARN_PW",
                                            env=env)
        self.assertEqual(0, status, out + err)


if __name__ == "__main__":
    unittest.main()
