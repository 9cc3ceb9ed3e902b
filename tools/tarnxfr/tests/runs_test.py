#!/usr/bin/env python3
"""tarnxfr against a tarnhost it starts: outcomes, exit statuses, messages,
settings, the drive table and interrupted runs; and against a TLS tarnhost
whose users sign on with passwords. The runs that are interrupted or
stopped go through faultproxy, which holds the conversation at a chosen
point until the test releases it: the test acts on that condition, never
on time.

    TARNXFR=... TARNHOST=... FAULTPROXY=... runs_test.py [unittest options]
"""
import os
import pty
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

TARNXFR = os.environ["TARNXFR"]
TARNHOST = os.environ["TARNHOST"]
FAULTPROXY = os.environ["FAULTPROXY"]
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


def wait_until(condition, what, process=None, limit=RUN_LIMIT):
    """Polls a condition; fails when it does not hold in time or the process ends first."""
    deadline = time.monotonic() + limit
    while not condition():
        if process is not None and process.poll() is not None:
            raise AssertionError("tarnxfr ended before " + what)
        if time.monotonic() > deadline:
            raise AssertionError("no " + what)
        time.sleep(0.02)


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


class Proxy:
    """faultproxy before the host. arm() plans a fault for the next
    conversation; a "hold" stops it at its point until release()."""

    def __init__(self, folder, host_port):
        self.plan = os.path.join(folder, "plan")
        self.events = os.path.join(folder, "events")
        port_file = os.path.join(folder, "proxy.port")
        self.arm("none")
        self.process = subprocess.Popen([FAULTPROXY, "--listen", "127.0.0.1:0", "--target",
                                         "127.0.0.1:%d" % host_port, "--plan", self.plan, "--events", self.events,
                                         "--port-file", port_file], stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(lambda: os.path.exists(port_file), "proxy port", self.process, 10)
        with open(port_file) as f:
            self.port = int(f.read())

    def arm(self, plan):
        open(self.events, "w").close()
        with open(self.plan, "w") as f:
            f.write(plan + "\n")

    def seen(self, text):
        with open(self.events) as f:
            return text in f.read()

    def event_lines(self):
        with open(self.events) as f:
            return [line.split(": ", 1)[1] for line in f.read().splitlines()]

    def release(self):
        with open(self.plan, "w") as f:
            f.write("release\n")

    def stop(self):
        self.process.terminate()
        self.process.wait(10)


class Runs(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="tarnxfr-test-")
        cls.host = Host(cls.root)
        cls.host.tarnhost("create-member", "SALES/CUSTOMER(KEPT)")
        cls.host.tarnhost("create-member", "SALES/CUSTOMER(STRICT)")
        cls.host.tarnhost("create-member", "DEMO/BIG(COPY)")
        cls.proxy = Proxy(cls.root, cls.host.port)

    @classmethod
    def tearDownClass(cls):
        cls.proxy.stop()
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

    def test_runs_without_settings_files(self):
        """TARN.INI takes its defaults when it is not beside the request, RouterType means nothing
        here, EHNAPPC.INI is needed only without --system; a file named on the command line must be there."""
        os.remove(self.path("TARN.INI"))
        self.write("REQ/CUST.TTO", download("SALES/CUSTOMER", "CUST.TXT"))
        cases = [("no settings files", None, [], 0, ""),
                 ("no RouterType", "[FTS]\r\nSaveSettings=No\r\n", [], 0, ""),
                 ("another RouterType", "[Common]\r\nRouterType=Other\r\n", [], 0, ""),
                 ("the bridge's RouterType", "[Common]\r\nRouterType=IBMPCSCompatible\r\n", [], 0, ""),
                 ("named TARN.INI missing", None, ["--settings", "NONE.INI"], 2,
                  "Error reading file NONE.INI:\nFile not found."),
                 ("named EHNAPPC.INI missing", None, ["--systems", "NONE.INI"], 2,
                  "Error reading file NONE.INI:\nFile not found.")]
        for what, settings, options, expected, message in cases:
            with self.subTest(what):
                if settings is None:
                    if os.path.exists(self.path("REQ/tarn.ini")):
                        os.remove(self.path("REQ/tarn.ini"))
                else:
                    self.write("REQ/tarn.ini", settings)
                status, out, err = self.run_tarnxfr("run", *self.system(), *options, "REQ/CUST.TTO")
                self.assertEqual(expected, status, err)
                self.assertIn(message, err)
                if expected == 0:
                    self.assertEqual("REQ/CUST.TTO: completed, 60 records\n", out)
                    self.assertIn("60 records of 60", err, "GetRecordCount takes its default, Yes")
        status, _, err = self.run_tarnxfr("run", "REQ/CUST.TTO")
        self.assertEqual(2, status, err)
        self.assertIn("Error reading file REQ/EHNAPPC.INI:\nFile not found.", err)

    def test_system_entries_that_cannot_be_used_are_reported(self):
        self.write("REQ/CUST.TTO", download("SALES/CUSTOMER", "CUST.TXT"))
        self.write("REQ/S2.TTO", download("SALES/CUSTOMER", "S2.TXT", system="S2"))
        self.write("REQ/EHNAPPC.INI", "[Systems]\r\nS1=127.0.0.1:%d ; the demo host\r\nS2='127.0.0.1:%d'\r\n"
                   "[Router]\r\nUserId=QUSER\r\n" % (self.host.port, self.host.port))
        report = 'REQ/EHNAPPC.INI [Systems] S1: "127.0.0.1:%d ; the demo host" is not HOST:PORT.' % self.host.port
        status, out, err = self.run_tarnxfr("run", "--log", "run.log", "REQ/CUST.TTO", "REQ/S2.TTO")
        self.assertEqual(6, status, err)
        self.assertIn(report, err)
        self.assertIn(report, self.read("run.log").decode("cp1252"))
        self.assertIn("Connection failed to system S1.", err)
        self.assertEqual(["REQ/CUST.TTO: conversation failed", "REQ/S2.TTO: completed, 60 records"],
                         out.splitlines())
        # A system the command line gives replaces the entry, which is then not reported.
        status, out, err = self.run_tarnxfr("run", *self.system(), "REQ/CUST.TTO")
        self.assertEqual(0, status, err)
        self.assertNotIn("EHNAPPC.INI", err)

    def test_strict_tells_runs_that_completed_with_warnings(self):
        self.write("CUST.TTO", download("SALES/CUSTOMER", "C:\\CUST.CSV", pc_type="3", fdf="C:\\CUST.FDF"))
        status, _, err = self.run_tarnxfr("run", *self.system(), "CUST.TTO")
        self.assertEqual(0, status, err)
        clean = self.read("CUST.CSV")
        self.write("LONG.CSV", clean.replace(b'"US"', b'"USA"', 1))  # COUNTRY holds 2 characters
        self.write("EMPTY.CSV", b"")
        for name in ("CLEAN", "LONG", "EMPTY"):
            self.write(name + ".TFR", upload("SALES/CUSTOMER(STRICT)", "C:\\%s.CSV" % name, "C:\\CUST.FDF"))
        self.write("CLEAN.CSV", clean)
        cases = [("clean", [], ["CLEAN.TFR"], 0, ["CLEAN.TFR: completed, 60 records"]),
                 ("clean, strict", ["--strict"], ["CLEAN.TFR"], 0, ["CLEAN.TFR: completed, 60 records"]),
                 ("warned", [], ["LONG.TFR"], 0, ["LONG.TFR: completed, 60 records"]),
                 ("warned, strict", ["--strict"], ["LONG.TFR"], 7, ["LONG.TFR: completed with warnings, 60 records"]),
                 ("empty", [], ["EMPTY.TFR"], 0, ["EMPTY.TFR: completed, 0 records"]),
                 ("empty, strict", ["--strict"], ["EMPTY.TFR"], 7, ["EMPTY.TFR: completed with warnings, 0 records"]),
                 ("a failure outweighs warnings", ["--strict"], ["LONG.TFR", "NONE.TFR", "CLEAN.TFR"], 3,
                  ["LONG.TFR: completed with warnings, 60 records", "NONE.TFR: request file error",
                   "CLEAN.TFR: completed, 60 records"]),
                 ("warnings after completed runs", ["--strict"], ["CLEAN.TFR", "LONG.TFR"], 7,
                  ["CLEAN.TFR: completed, 60 records", "LONG.TFR: completed with warnings, 60 records"])]
        for what, options, requests, expected, outcomes in cases:
            with self.subTest(what):
                status, out, err = self.run_tarnxfr("run", *self.system(), *options, *requests)
                self.assertEqual(expected, status, err)
                self.assertEqual(outcomes, out.splitlines())
                if "LONG.TFR" in requests:
                    self.assertIn("Record = 1, Field = COUNTRY.", err)
        self.assertEqual(61, len(self.host.tarnhost("dump", "SALES/CUSTOMER(STRICT)").splitlines()))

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

    def test_a_workbook_whose_sheet_ends_early_leaves_the_member(self):
        """A sheet cut inside its second row, in an archive that is whole, is refused
        as damaged: exit status 5, and the member keeps its records."""
        member = "SALES/CUSTOMER(SHEET)"
        self.host.tarnhost("create-member", member)
        os.makedirs(self.path("OUT"))
        self.write("GET.TTO", download("SALES/CUSTOMER", "C:\\OUT\\CUST.XLSX", "X", fdf="C:\\OUT\\CUST.FDF"))
        request = ("TRFRPC\r\nTest\r\nTO          %s\r\nC:\\OUT\\%%s\r\n1X\r\nC:\\OUT\\CUST.FDF\r\n3     1\r\n"
                   "\r\n\r\n\r\nSYSTEM      S1\r\nOPTIONS     2:-.HMSISO\r\n\x1a") % member
        self.write("PUT.TFR", request % "CUST.XLSX")
        self.write("CUT.TFR", request % "CUT.XLSX")
        status, out, err = self.run_tarnxfr("run", *self.system(), "GET.TTO", "PUT.TFR")
        self.assertEqual(0, status, err)
        dump = self.path("member.csv")
        self.host.tarnhost("dump", member, dump)
        with open(dump, "rb") as f:
            before = f.read()
        self.assertEqual(61, len(before.splitlines()))
        with zipfile.ZipFile(self.path("OUT/CUST.XLSX")) as whole, \
                zipfile.ZipFile(self.path("OUT/CUT.XLSX"), "w", zipfile.ZIP_DEFLATED) as cut:
            for item in whole.infolist():
                data = whole.read(item)
                if item.filename == "xl/worksheets/sheet1.xml":
                    data = data[:data.index(b'<row r="2"') + 30]
                cut.writestr(item, data)
        status, out, err = self.run_tarnxfr("run", *self.system(), "CUT.TFR")
        self.assertEqual(5, status, err)
        self.assertIn("A part of the workbook is damaged.", err)
        self.host.tarnhost("dump", member, dump)
        with open(dump, "rb") as f:
            self.assertEqual(before, f.read())

    def test_usage_errors(self):
        for args in ([], ["run"], ["copy", "X.TTO"], ["run", "--drive", "CC=/tmp", "X.TTO"],
                     ["run", "--system", "S1", "X.TTO"], ["run", "--bogus", "X.TTO"]):
            with self.subTest(args=args):
                status, _, err = self.run_tarnxfr(*args)
                self.assertEqual(2, status)
                self.assertIn("tarnxfr --help", err)
        status, out, _ = self.run_tarnxfr("--help")
        self.assertEqual(0, status)
        self.assertIn("\n  --strict ", out)
        for code in ("0 ", "1 ", "2 ", "3 ", "4 ", "5 ", "6 ", "7 ", "130"):
            self.assertIn("\n  " + code, out)

    # ---- interrupted and stopped runs -------------------------------------------

    def start(self, request, *args):
        """tarnxfr running the request through the proxy, its log in run.log."""
        return subprocess.Popen([TARNXFR, "run", *self.system(self.proxy.port), "--log", "run.log", *args, request],
                                cwd=self.work, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)

    def held(self, request, plan, *args):
        """Starts the request with the conversation held at the plan's point;
        returns the process once the hold has begun."""
        self.proxy.arm(plan)
        process = self.start(request, *args)
        wait_until(lambda: self.proxy.seen("fault hold"), "hold", process)
        return process

    def finish(self, process, signals=()):
        """Sends the signals, one after the other, then waits for the end;
        (status, stdout, stderr). A conversation still held is let go, so
        that the host ends what it was doing."""
        for number in signals:
            process.send_signal(number)
        out, err = process.communicate(timeout=RUN_LIMIT)
        if self.proxy.seen("fault hold"):
            self.proxy.release()
            wait_until(lambda: self.proxy.seen("ended"), "end of the held conversation")
        return process.returncode, out.decode("cp1252"), err.decode("cp1252")

    def no_temporary_files(self):
        self.assertEqual([], [n for n in os.listdir(self.work) if n.startswith(".tarnxfr")])

    def test_an_interrupted_download_leaves_the_earlier_file(self):
        # A host that stops inside a reply holds the PC in a receive: the
        # interrupt ends it there, at the start-up, the count or the data.
        self.write("BIG.TTO", download("DEMO/BIG", "C:\\BIG.DIF", pc_type="5"))
        cases = [("start-up reply", "host inside 0 hold", [signal.SIGINT]),
                 ("first statement's reply", "host inside 1 hold", [signal.SIGTERM]),
                 ("data, one interrupt", "host inside 20 hold", [signal.SIGINT]),
                 ("data, two interrupts", "host inside 20 hold", [signal.SIGINT, signal.SIGINT]),
                 ("data, later", "host inside 60 hold", [signal.SIGINT, signal.SIGTERM])]
        for what, plan, signals in cases:
            with self.subTest(what):
                self.write("BIG.DIF", "the earlier file")
                status, out, err = self.finish(self.held("BIG.TTO", plan), signals)
                self.assertEqual(130, status, err)
                self.assertEqual("BIG.TTO: interrupted\n", out)
                self.assertEqual(b"the earlier file", self.read("BIG.DIF"))
                self.no_temporary_files()
                self.assertIn("File transfer cancelled.\r\n", self.read("run.log").decode("cp1252"))
                self.assertNotIn("Operating system error.", err)
                # The last progress line says where the run stopped.
                lines = [l for l in err.splitlines() if " records" in l]
                if "data" in what:
                    m = re.search(r"(\d+)%%  (\d+) records of %d," % BIG_RECORDS, lines[-1])
                    self.assertTrue(m, lines)
                    self.assertLess(int(m.group(1)), 100, lines[-1])
                    self.assertTrue(0 < int(m.group(2)) < BIG_RECORDS, lines[-1])

    def test_a_host_silent_longer_than_host_timeout_ends_the_run(self):
        self.write("TARN.INI", SETTINGS + "HostTimeout=2\r\n")
        self.write("BIG.DIF", "the earlier file")
        self.write("BIG.TTO", download("DEMO/BIG", "C:\\BIG.DIF", pc_type="5"))
        status, out, err = self.finish(self.held("BIG.TTO", "host inside 20 hold"))
        self.assertEqual(6, status, err)
        self.assertEqual("BIG.TTO: conversation failed\n", out)
        self.assertEqual(1, err.count("The AS/400 system sent nothing for 2 seconds.  The conversation was ended."), err)
        self.assertEqual(b"the earlier file", self.read("BIG.DIF"))
        self.no_temporary_files()

    def test_an_interrupted_upload_leaves_the_member(self):
        self.write("BIG.TTO", download("DEMO/BIG", "C:\\BIG.TXT", fdf="C:\\BIG.FDF"))
        status, _, err = self.run_tarnxfr("run", *self.system(), "BIG.TTO")
        self.assertEqual(0, status, err)
        before = self.host.tarnhost("dump", "DEMO/BIG(COPY)")
        # Half of the file goes through a pipe, then the interrupt, then the
        # pipe's end: the upload has not ended when the interrupt comes.
        self.write("COPY.TFR", upload("DEMO/BIG(COPY)", "C:\\BIG.TXT", "C:\\BIG.FDF"))
        self.write("PIPE.TFR", upload("DEMO/BIG(COPY)", "C:\\PIPE.TXT", "C:\\BIG.FDF"))
        status, out, err = self.piped("PIPE.TFR", self.read("BIG.TXT")[:len(self.read("BIG.TXT")) // 2],
                                      [signal.SIGINT])
        self.assertEqual(130, status, err)
        self.assertEqual("PIPE.TFR: interrupted\n", out)
        self.assertEqual(before, self.host.tarnhost("dump", "DEMO/BIG(COPY)"))
        # The host took the end of the conversation: the member takes a whole upload next.
        status, _, err = self.run_tarnxfr("run", *self.system(), "COPY.TFR")
        self.assertEqual(0, status, err)
        self.assertEqual(BIG_RECORDS + 1, len(self.host.tarnhost("dump", "DEMO/BIG(COPY)").splitlines()))

    def piped(self, request, data, signals):
        """Runs an upload whose PC file, PIPE.TXT, is a pipe: the data are
        written, the signals sent, and only then does the pipe end; (status,
        stdout, stderr)."""
        os.mkfifo(self.path("PIPE.TXT"))
        try:
            self.proxy.arm("none")
            process = self.start(request)
            fd = []

            def reader_came():
                try:
                    fd.append(os.open(self.path("PIPE.TXT"), os.O_WRONLY | os.O_NONBLOCK))
                    return True
                except OSError:  # no reader yet
                    return False
            wait_until(reader_came, "open of the PC file", process)
            os.set_blocking(fd[0], True)
            with os.fdopen(fd[0], "wb") as pipe:
                pipe.write(data)
                pipe.flush()
                for number in signals:
                    process.send_signal(number)
            return self.finish(process)
        finally:
            os.remove(self.path("PIPE.TXT"))

    def customers_upload(self, member):
        """An upload of the 60 customers into a new member, from CUST.TXT or a pipe."""
        if not os.path.exists(self.path("CUST.TXT")):
            self.write("CUST.TTO", download("SALES/CUSTOMER", "C:\\CUST.TXT", fdf="C:\\CUST.FDF"))
            status, _, err = self.run_tarnxfr("run", *self.system(), "CUST.TTO")
            self.assertEqual(0, status, err)
        self.host.tarnhost("create-member", member)
        self.write("UP.TFR", upload(member, "C:\\CUST.TXT", "C:\\CUST.FDF"))
        self.write("PIPE.TFR", upload(member, "C:\\PIPE.TXT", "C:\\CUST.FDF"))

    def end_of_upload_data(self, member):
        """Where the end of an upload's data goes out: the number of the PC's
        ERROR after its last data message, in a run of UP.TFR into the member
        through the proxy without a fault."""
        self.customers_upload(member)
        self.proxy.arm("none")
        status, _, err = self.finish(self.start("UP.TFR"))
        self.assertEqual(0, status, err)
        events = self.proxy.event_lines()
        last_data = max(i for i, e in enumerate(events) if e.startswith("pc->host message"))
        return next(e for e in events[last_data:] if e.startswith("pc->host ERROR")).split()[-1]

    def test_an_interrupt_before_the_end_of_an_upload_abandons_it(self):
        # The interrupt comes before the end of the PC file, after none, one,
        # some or all of its records.
        for n, written, signals in [(1, 0, [signal.SIGINT]), (2, 1, [signal.SIGTERM]), (3, 30, [signal.SIGINT]),
                                    (4, 59, [signal.SIGINT, signal.SIGINT]), (5, 60, [signal.SIGINT])]:
            with self.subTest(records=written, signals=signals):
                member = "SALES/CUSTOMER(EARLY%d)" % n
                self.customers_upload(member)
                lines = self.read("CUST.TXT").split(b"\r\n")
                status, out, err = self.piped("PIPE.TFR", b"".join(line + b"\r\n" for line in lines[:written]),
                                              signals)
                self.assertEqual(130, status, err)
                self.assertEqual("PIPE.TFR: interrupted\n", out)
                self.assertEqual(1, len(self.host.tarnhost("dump", member).splitlines()), "the member stays empty")

    def test_an_interrupt_after_the_end_of_an_upload_waits_for_the_host(self):
        end = self.end_of_upload_data("SALES/CUSTOMER(LATE0)")
        for n, signals in [(1, [signal.SIGINT]), (2, [signal.SIGINT, signal.SIGINT]), (3, [signal.SIGTERM]),
                           (4, [signal.SIGINT, signal.SIGTERM, signal.SIGINT])]:
            with self.subTest(signals=signals):
                member = "SALES/CUSTOMER(LATE%d)" % n
                self.customers_upload(member)
                process = self.held("UP.TFR", "pc error %s hold" % end)
                for number in signals:
                    process.send_signal(number)
                # However many signals came, the run waits for the host's
                # verdict and reports it.
                self.proxy.release()
                status, out, err = self.finish(process)
                self.assertEqual(0, status, err)
                self.assertEqual("UP.TFR: completed, 60 records\n", out)
                self.assertIn("File sent.\r\n", self.read("run.log").decode("cp1252"))
                self.assertEqual(61, len(self.host.tarnhost("dump", member).splitlines()))

    def test_a_host_silent_after_an_uploads_data_is_not_taken_for_either_outcome(self):
        end = self.end_of_upload_data("SALES/CUSTOMER(SILENT0)")
        self.customers_upload("SALES/CUSTOMER(SILENT1)")
        self.write("TARN.INI", SETTINGS + "HostTimeout=2\r\n")
        status, out, err = self.finish(self.held("UP.TFR", "pc error %s hold" % end))
        self.assertEqual(6, status, err)
        self.assertEqual("UP.TFR: conversation failed\n", out)
        self.assertIn("The AS/400 system sent nothing for 2 seconds.  The conversation was ended.\n"
                      "The AS/400 system had all the data of the upload.  Whether it replaced the member is not known.",
                      err)

    def test_a_full_disk_is_reported_with_its_reason(self):
        self.write("FULL.TTO", download("SALES/CUSTOMER", "D:\\FULL"))
        status, out, err = self.run_tarnxfr("run", *self.system(), "--drive", "D=/dev", "FULL.TTO")
        self.assertEqual(5, status, err)
        self.assertIn("Error writing file D:\\FULL:\nInsufficient disk space.", err)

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
