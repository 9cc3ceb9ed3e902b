#!/usr/bin/env python3
"""Fault injection: TARNXFR under Wine runs a download and an upload through
faultproxy, which cuts, stalls or corrupts the conversation at every message
boundary (and inside the messages) or puts a host status report in place of
a message. For each fault:

  - the run ends by itself (batch mode, bounded time);
  - it reports the failure once in TARNXFR.LOG and does not claim success;
  - a download that does not complete leaves the earlier DIF file and its
    description as they were, with no temporary file beside them; a
    completed one replaces them by a consistent DIF file (tuple count and
    EOD); an upload's PC file is unchanged;
  - an upload leaves the host member as it was (old records only);
  - the next request, on a new conversation, works.

The protocol carries no checksum: a data byte corrupted on the way arrives
as data, and such a run completes with the changed value ("undetectable").

    fault_suite.py [--short] [--only download|upload] [--table FILE]

--short runs a few cases (the test suite's version); without it, every
message of both runs is tried (./tarn fuzz --faults). --only keeps the
cases of one of the runs. The table of cases and
outcomes is printed and, with --table, written as Markdown. Exit code 0 when
every case passed, 1 when one failed.
Needs the native tarnhost and faultproxy and the Windows deliverables of
$TARN_BUILD (default build/). Changes EHNAPPC.INI, TARN.INI and TARNXFR.LOG
of the prefix's Windows directory and puts them back at the end.
"""
import argparse
import os
import re
import signal
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.environ.get("TARN_BUILD") or os.path.join(ROOT, "build")
TARNHOST = os.path.join(BUILD, "native", "bin", "tarnhost")
PROXY = os.path.join(BUILD, "native", "bin", "faultproxy")
WINE_RUN = os.path.join(ROOT, "tools", "wine-run")
TARNXFR = os.path.join(BUILD, "win32", "bin", "TARNXFR.EXE")
WINDIR = os.path.join(BUILD, "wineprefix", "drive_c", "windows")
PCDIR = os.path.join(BUILD, "wineprefix", "drive_c", "TARNFLT")
STATE = os.path.join(BUILD, "fixtures", "FAULTS")
DB = os.path.join(STATE, "host.db")
PLAN = os.path.join(STATE, "plan")
EVENTS = os.path.join(STATE, "events")
RUN_LIMIT = 90  # seconds for one TARNXFR run
# [FTS] HostTimeout of the runs: longer than the short stalls, which the
# runs ride out; a host that stalls for good is given up after it.
HOST_TIMEOUT = 10
LONG_STALL = 100000
# What the PC files of the download hold before each faulted run.
EARLIER_DIF = b"earlier data\r\n"
EARLIER_FDF = b"earlier description\r\n"

MEMBER = "SALES/CUSTOMER(UPTEST)"
# What a broken conversation may be reported as: the texts of return codes
# 20564, 21504, 39321 and 12544/12288 (a host message, IWS...), and the
# end of a wait longer than HostTimeout.
ERROR_LINE = re.compile(r"^(System program ended unexpectedly\.|Operating system error\.|Undefined error\.|"
                        r"Connection failed to system.*|IWS\d{4} .*|Error detected by AS/400 system.*|"
                        r"The AS/400 system sent nothing for \d+ seconds\.  The conversation was ended\.)$")


def say(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()


def request_download():
    return ("TRTOPC\r\nFault test download\r\nFROM        DEMO/BIG\r\nSELECT      *\r\nWHERE\r\nORDER BY\r\n3\r\n"
            "C:\\TARNFLT\\BIG.DIF\r\n5311\r\n 8011 661\r\nC:\\TARNFLT\\BIG.FDF\r\n12\r\nJOIN BY\r\nGROUP BY\r\nHAVING\r\n"
            "SYSTEM      %s\r\nOPTIONS     2:-.HMSISO\r\n\x1a")


def request_customers():
    return ("TRTOPC\r\nCustomers for the upload\r\nFROM        SALES/CUSTOMER\r\nSELECT      *\r\nWHERE\r\n"
            "ORDER BY\r\n3\r\nC:\\TARNFLT\\CUST.TXT\r\n1311\r\n 8011 661\r\nC:\\TARNFLT\\CUST.FDF\r\n12\r\n"
            "JOIN BY\r\nGROUP BY\r\nHAVING\r\nSYSTEM      DIRECT\r\nOPTIONS     2:-.HMSISO\r\n\x1a")


def request_upload(pc_file):
    return ("TRFRPC\r\nFault test upload\r\nTO          %s\r\nC:\\TARNFLT\\%s\r\n11\r\nC:\\TARNFLT\\CUST.FDF\r\n"
            "3     1\r\n\r\n\r\n\r\nSYSTEM      %%s\r\nOPTIONS     2:-.HMSISO\r\n\x1a") % (MEMBER, pc_file)


def write(path, text, mode="w"):
    with open(path, mode, **({} if "b" in mode else {"newline": ""})) as f:
        f.write(text)


def read(path, mode="r"):
    try:
        with open(path, mode, **({} if "b" in mode else {"newline": ""})) as f:
            return f.read()
    except OSError:
        return None


class Servers:
    """tarnhost on a fresh demonstration database, and faultproxy before it."""

    def __init__(self):
        os.makedirs(STATE, exist_ok=True)
        for name in ("host.db", "host.db-wal", "host.db-shm", "host.port", "proxy.port", "events"):
            if os.path.exists(os.path.join(STATE, name)):
                os.remove(os.path.join(STATE, name))
        subprocess.run([TARNHOST, "demo-db", DB, "--records", "3000"], check=True, stdout=subprocess.DEVNULL)
        subprocess.run([TARNHOST, "create-member", "--db", DB, MEMBER], check=True, stdout=subprocess.DEVNULL)
        write(PLAN, "none\n")
        self.log = open(os.path.join(STATE, "servers.log"), "w")
        self.host = self._start([TARNHOST, "serve", "--db", DB, "--listen", "127.0.0.1:0",
                                 "--port-file", os.path.join(STATE, "host.port"),
                                 "--log", os.path.join(STATE, "tarnhost.log")], "host.port")
        self.proxy = self._start([PROXY, "--listen", "127.0.0.1:0", "--target", "127.0.0.1:%d" % self.host_port,
                                  "--plan", PLAN, "--events", EVENTS,
                                  "--port-file", os.path.join(STATE, "proxy.port")], "proxy.port")

    def _start(self, argv, port_file):
        process = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log,
                                   start_new_session=True)
        path = os.path.join(STATE, port_file)
        for _ in range(200):
            text = read(path)
            if text and text.strip():
                port = int(text)
                if port_file == "host.port":
                    self.host_port = port
                else:
                    self.proxy_port = port
                return process
            if process.poll() is not None:
                break
            time.sleep(0.05)
        raise SystemExit("fault_suite: %s did not start (see %s)" % (argv[0], self.log.name))

    def stop(self):
        for process in (getattr(self, "proxy", None), getattr(self, "host", None)):
            if process and process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        self.log.close()


class WindowsFiles:
    """Saves and puts back the files of the Windows directory the runs change."""
    NAMES = ("EHNAPPC.INI", "TARN.INI", "TARNXFR.LOG")

    def __init__(self):
        self.saved = {n: read(os.path.join(WINDIR, n), "rb") for n in self.NAMES}

    def restore(self):
        for name, data in self.saved.items():
            path = os.path.join(WINDIR, name)
            if data is None:
                if os.path.exists(path):
                    os.remove(path)
            else:
                write(path, data, "wb")


def run_tarnxfr(request_name):
    """Runs a request file in batch mode; (ended in time, log lines of the run)."""
    log = os.path.join(WINDIR, "TARNXFR.LOG")
    if os.path.exists(log):
        os.remove(log)
    program = subprocess.Popen([WINE_RUN, TARNXFR, "C:\\TARNFLT\\" + request_name], stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        program.wait(RUN_LIMIT)
        ended = True
    except subprocess.TimeoutExpired:
        ended = False
        os.killpg(program.pid, signal.SIGKILL)
        program.wait()
    text = (read(log, "rb") or b"").decode("cp1252")
    return ended, text.split("\r\n")


def completed(lines):
    """The run logged its summary (only a completed transfer does)."""
    return any(line.startswith("Number of records transferred:") for line in lines)


def messages_of(lines):
    """The messages a run logged: the lines between the start and the summary."""
    out, inside = [], False
    for line in lines:
        if line.startswith("Started "):
            inside = True
            continue
        if line.startswith(("Total time", "Completed ")):
            inside = False
        elif inside and line:
            out.append(line)
    return out


def dif_consistent(data):
    """None when the file is a complete DIF file (tuple count = tuples, EOD
    at the end) or absent; else what is wrong with it."""
    if data is None:
        return None
    text = data.decode("cp437")
    m = re.search(r"TUPLES\r\n0,(\d+)", text)
    if not m:
        return "no tuple count"
    tuples = text.count("\r\nBOT\r\n")
    if int(m.group(1)) != tuples:
        return "tuple count %s for %d tuples" % (m.group(1), tuples)
    if not text.rstrip("\x1a").endswith("-1,0\r\nEOD\r\n"):
        return "no EOD at the end"
    return None


def dump_member():
    out = subprocess.run([TARNHOST, "dump", "--db", DB, MEMBER], capture_output=True)
    return out.stdout


def conversation_messages():
    """Messages and SEND frames per direction of the last conversation in the
    events file."""
    counts = {}
    last = None
    for line in (read(EVENTS) or "").splitlines():
        m = re.match(r"conversation (\d+): (host->pc|pc->host) message (\d+) of (\d+) bytes", line)
        if m:
            if m.group(1) != last:
                last, counts = m.group(1), {"host->pc": [], "pc->host": []}
            counts[m.group(2)].append(int(m.group(4)))
    return counts


class Suite:
    def __init__(self, servers):
        self.servers = servers
        self.rows = []
        self.failures = 0
        os.makedirs(PCDIR, exist_ok=True)
        write(os.path.join(WINDIR, "EHNAPPC.INI"),
              "[Systems]\r\nFAULT=127.0.0.1:%d\r\nDIRECT=127.0.0.1:%d\r\n[Router]\r\nDefault=FAULT\r\nUserId=QUSER\r\n"
              % (servers.proxy_port, servers.host_port))
        write(os.path.join(WINDIR, "TARN.INI"),
              "[Common]\r\nRouterType=Tarnview\r\n[FTS]\r\nGetRecordCount=Yes\r\nSaveSettings=No\r\n"
              "HostTimeout=%d\r\n" % HOST_TIMEOUT)
        write(os.path.join(PCDIR, "DOWN.TTO"), request_download() % "FAULT")
        write(os.path.join(PCDIR, "CUST.TTO"), request_customers())
        # The member starts with half of the customers (old); the faulted
        # uploads send all of them (new).
        self.clean("CUST.TTO", "download")
        lines = read(os.path.join(PCDIR, "CUST.TXT"), "rb").split(b"\r\n")
        write(os.path.join(PCDIR, "OLD.TXT"), b"\r\n".join(lines[:30]) + b"\r\n", "wb")
        write(os.path.join(PCDIR, "UPOLD.TFR"), request_upload("OLD.TXT") % "DIRECT")
        write(os.path.join(PCDIR, "UP.TFR"), request_upload("CUST.TXT") % "FAULT")
        self.pc_upload = read(os.path.join(PCDIR, "CUST.TXT"), "rb")
        self.clean("UPOLD.TFR", "upload")
        self.old_member = dump_member()
        self.clean("UP.TFR", "upload")
        self.new_member = dump_member()
        self.shape = {"upload": conversation_messages()}
        self.clean("DOWN.TTO", "download")
        self.clean_dif = read(os.path.join(PCDIR, "BIG.DIF"), "rb")
        self.clean_fdf = read(os.path.join(PCDIR, "BIG.FDF"), "rb")
        self.shape["download"] = conversation_messages()

    def clean(self, request, kind):
        ended, lines = run_tarnxfr(request)
        if not ended or not completed(lines):
            raise SystemExit("fault_suite: the clean run of %s failed: %s" % (request, messages_of(lines)))

    def case(self, kind, direction, where, index, action, seconds=0):
        plan = "%s %s %d %s %d" % ("host" if direction == "host->pc" else "pc", where, index, action, seconds)
        request = "DOWN.TTO" if kind == "download" else "UP.TFR"
        if kind == "upload":
            self.clean("UPOLD.TFR", "upload")
        else:
            write(os.path.join(PCDIR, "BIG.DIF"), EARLIER_DIF, "wb")
            write(os.path.join(PCDIR, "BIG.FDF"), EARLIER_FDF, "wb")
        write(PLAN, plan + "\n")
        started = time.time()
        ended, lines = run_tarnxfr(request)
        took = time.time() - started
        fired = read(PLAN).strip() == "none"
        write(PLAN, "none\n")
        messages = messages_of(lines)
        errors = [m for m in messages if ERROR_LINE.match(m)]
        done = completed(lines)
        problems = []
        if not ended:
            problems.append("did not end in %d s" % RUN_LIMIT)
        if not fired:
            problems.append("fault point not reached")
        if done and not errors:
            outcome = "completed"
        elif done and len(errors) == 1:
            # A failed count statement is reported and the run goes on with
            # the data statement on a new conversation.
            outcome = "reported: %s; completed on a new conversation" % errors[0]
        elif len(errors) == 1:
            outcome = "reported: " + errors[0]
        else:
            outcome = "reported %d times: %s" % (len(errors), " / ".join(messages) or "nothing")
            problems.append("not reported once")
        member_note = ""
        if kind == "download":
            dif = read(os.path.join(PCDIR, "BIG.DIF"), "rb")
            fdf = read(os.path.join(PCDIR, "BIG.FDF"), "rb")
            if done:
                wrong = dif_consistent(dif)
                if wrong:
                    problems.append("DIF file: " + wrong)
                pc_note = "files replaced, DIF consistent"
                if (dif, fdf) != (self.clean_dif, self.clean_fdf):
                    if action == "corrupt":
                        pc_note += ", data differ (undetectable)"
                    else:
                        problems.append("completed download with other data")
            elif (dif, fdf) == (EARLIER_DIF, EARLIER_FDF):
                pc_note = "earlier files kept"
            else:
                pc_note = "earlier files CHANGED"
                problems.append("download that did not complete changed the PC files")
            left = [n for n in os.listdir(PCDIR) if n.upper().endswith(".TMP")]
            if left:
                problems.append("temporary files left: " + " ".join(left))
        else:
            if read(os.path.join(PCDIR, "CUST.TXT"), "rb") != self.pc_upload:
                problems.append("PC file changed")
            pc_note = "PC file unchanged"
            member = dump_member()
            if done and member == self.new_member:
                member_note = "member new"
            elif done and action == "corrupt":
                member_note = "member new, data differ (undetectable)"
            elif done:
                member_note = "member WRONG"
                problems.append("completed upload left a wrong member")
            elif member == self.old_member:
                member_note = "member old"
            else:
                member_note = "member CHANGED"
                problems.append("broken upload changed the member")
        # The next request, on a new conversation, through the same proxy.
        next_ended, next_lines = run_tarnxfr(request)
        next_ok = next_ended and completed(next_lines)
        if kind == "download" and next_ok and read(os.path.join(PCDIR, "BIG.DIF"), "rb") != self.clean_dif:
            next_ok = False
        if kind == "upload" and next_ok and dump_member() != self.new_member:
            next_ok = False
        if not next_ok:
            problems.append("next request failed: %s" % messages_of(next_lines))
        if problems:
            verdict = "FAIL: " + "; ".join(problems)
            self.failures += 1
        else:
            verdict = "ok"
        point = "%s %s %d" % (direction, where, index) if where != "send" else "%s SEND %d" % (direction, index)
        self.rows.append((kind, point, action + (" %ds" % seconds if seconds else ""), outcome,
                          ", ".join(x for x in (pc_note, member_note) if x), "%.1f s" % took,
                          "ok" if next_ok else "FAILED", verdict))
        say("%-8s %-22s %-12s %-50s %s" % (self.rows[-1][:4] + (verdict,)))

    def plan_cases(self, short):
        cases = []
        if short:
            cases = [("download", "host->pc", "before", 0, "cut"),  # the count's start-up: reported once, run ends
                     ("download", "host->pc", "before", 4, "cut"), ("download", "host->pc", "inside", 5, "cut"),
                     ("download", "host->pc", "before", 5, "report"), ("download", "pc->host", "inside", 3, "cut"),
                     ("download", "host->pc", "before", 3, "stall", 2),
                     ("upload", "pc->host", "inside", 2, "cut"), ("upload", "pc->host", "before", 1, "corrupt"),
                     ("upload", "host->pc", "before", 2, "cut"), ("upload", "pc->host", "before", 3, "stall", 2),
                     # Records lost inside the last data message: the close reports it.
                     ("upload", "pc->host", "inside", 3, "cut"),
                     # A REPLACE reply that reads as a refusal: the upload is
                     # abandoned, not closed, so the host keeps the member.
                     ("upload", "host->pc", "before", 2, "report"),
                     # A host that stops inside a reply for good: the run
                     # gives it up after HostTimeout.
                     ("download", "host->pc", "inside", 5, "stall", LONG_STALL),
                     ("upload", "host->pc", "inside", 2, "stall", LONG_STALL)]
            return cases
        for kind in ("download", "upload"):
            shape = self.shape[kind]
            for direction in ("host->pc", "pc->host"):
                for index, length in enumerate(shape[direction]):
                    cases.append((kind, direction, "before", index, "cut"))
                    if length > 4:
                        cases.append((kind, direction, "inside", index, "cut"))
                        cases.append((kind, direction, "inside", index, "corrupt"))
                    cases.append((kind, direction, "before", index, "corrupt"))
                    if direction == "host->pc" and index > 0:
                        cases.append((kind, direction, "before", index, "report"))
                cases.append((kind, direction, "before", 1, "stall", 3))
                cases.append((kind, direction, "before", len(shape[direction]) - 1, "stallcut", 2))
                if direction == "host->pc":
                    last = len(shape[direction]) - 1
                    for index in sorted({0, last // 2, last}):
                        cases.append((kind, direction, "inside", index, "stall", LONG_STALL))
                for index in range(3):
                    cases.append((kind, direction, "send", index, "cut"))
        return cases

    def table(self):
        head = ("run", "fault point", "fault", "TARNXFR reported", "PC file / host member", "time",
                "next request", "verdict")
        out = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
        for row in self.rows:
            out.append("| " + " | ".join(str(c).replace("|", "/") for c in row) + " |")
        return "\n".join(out) + "\n"


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--short", action="store_true")
    parser.add_argument("--only", choices=("download", "upload"))
    parser.add_argument("--table")
    args = parser.parse_args(argv[1:])
    for program in (TARNHOST, PROXY, TARNXFR):
        if not os.path.exists(program):
            raise SystemExit("fault_suite: %s is not built" % program)
    files = WindowsFiles()
    servers = Servers()
    try:
        suite = Suite(servers)
        say("messages per conversation: download %s, upload %s" % (
            {d: len(v) for d, v in suite.shape["download"].items()},
            {d: len(v) for d, v in suite.shape["upload"].items()}))
        for c in suite.plan_cases(args.short):
            if not args.only or c[0] == args.only:
                suite.case(*c)
    finally:
        servers.stop()
        files.restore()
    table = suite.table()
    if args.table:
        write(args.table, table)
    say(table)
    say("%d cases, %d failed" % (len(suite.rows), suite.failures))
    return 1 if suite.failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
