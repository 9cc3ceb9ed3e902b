#!/usr/bin/env python3
"""tarnxfr against TARNXFR.EXE under Wine, on the same requests to one host.

For every PC file type the program's request document names (the kPcFile
codes of program/core/transfer_request.h), DLTEST/SAMPLE is downloaded
into a file of that type with its file description, by tarnxfr natively and
by TARNXFR in batch mode under Wine; then each side uploads the file it
wrote, through its description, into a new member of its own. Both sides
must end alike (the log's messages and outcome, time stamps and rates
aside), write the same bytes (data file and description), send the same
records (the record traces, rectrace.fts) and leave the same members.

    compare_with_tarnxfr.py

Needs $TARN_BUILD (default build/) with the native tarnhost and tarnxfr and
the Windows deliverables. Changes EHNAPPC.INI, TARN.INI and TARNXFR.LOG of
the prefix's Windows directory and puts them back. Exit status 0 when every
comparison held.
"""
import os
import re
import shutil
import signal
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
BUILD = os.environ.get("TARN_BUILD") or os.path.join(ROOT, "build")
NATIVE_BIN = os.path.join(BUILD, "native", "bin")
TARNHOST = os.path.join(NATIVE_BIN, "tarnhost")
TARNXFR_NATIVE = os.path.join(NATIVE_BIN, "tarnxfr")
TARNXFR_EXE = os.path.join(BUILD, "win32", "bin", "TARNXFR.EXE")
WINE_RUN = os.path.join(ROOT, "tools", "wine-run")
WINDIR = os.path.join(BUILD, "wineprefix", "drive_c", "windows")
STATE = os.path.join(BUILD, "fixtures", "TARNCMP")
WINE_C = os.path.join(BUILD, "wineprefix", "drive_c")   # C: under Wine
NATIVE_C = os.path.join(STATE, "native_c")               # C: of tarnxfr (--drive)
FOLDER = "TARNCMP"                                       # C:\TARNCMP on both
SYSTEM = "CMPHOST"
RUN_LIMIT = 120
SETTINGS = os.path.join(ROOT, "tools", "wine-windir", "TARN.INI")

# The Windows directory's files that the runs change, saved and put back.
sys.path.insert(0, os.path.join(ROOT, "tools", "faultproxy"))
from fault_suite import WindowsFiles  # noqa: E402

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL: " + what, flush=True)


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def write(path, data):
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("cp1252"))


def pc_file_types():
    """The codes of the PC file types of the program's request document."""
    with open(os.path.join(ROOT, "program", "core", "transfer_request.h")) as f:
        return re.findall(r"\bkPcFile\w+\s*=\s*'(.)'", f.read())


def download_request(code):
    return ("TRTOPC\r\nCompare %s\r\nFROM        DLTEST/SAMPLE\r\nSELECT      *\r\nWHERE\r\nORDER BY\r\n3\r\n"
            "C:\\%s\\T%s.DAT\r\n%s311\r\n 8011 661\r\nC:\\%s\\T%s.FDF\r\n12\r\nJOIN BY\r\nGROUP BY\r\nHAVING\r\n"
            "SYSTEM      %s\r\nOPTIONS     2:-.HMSISO\r\n\x1a") % (code, FOLDER, code, code, FOLDER, code, SYSTEM)


def upload_request(code, member):
    return ("TRFRPC\r\nCompare %s\r\nTO          DLTEST/SAMPLE(%s)\r\nC:\\%s\\T%s.DAT\r\n1%s\r\n"
            "C:\\%s\\T%s.FDF\r\n3     1\r\n\r\n\r\n\r\nSYSTEM      %s\r\nOPTIONS     2:-.HMSISO\r\n\x1a"
            ) % (code, member, FOLDER, code, code, FOLDER, code, SYSTEM)


def log_body(text):
    """The log's messages and outcomes: without its first line (the command
    line), time stamps and the figures of time."""
    lines = text.replace("\r\n", "\n").split("\n")
    if lines and lines[0].startswith("TARNXFR "):
        lines = lines[1:]
    body = "\n".join(lines)
    body = re.sub(r"\d\d/\d\d/\d\d \d\d:\d\d:\d\d", "STAMP", body)
    body = re.sub(r"Total time [\d:.]+", "Total time T", body)
    return re.sub(r"(per minute|per second): \d+", r"\1: N", body)


class Host:
    def __init__(self):
        if os.path.exists(STATE):
            shutil.rmtree(STATE)
        os.makedirs(STATE)
        self.db = os.path.join(STATE, "host.db")
        subprocess.run([TARNHOST, "demo-db", self.db, "--records", "10"], check=True, stdout=subprocess.DEVNULL)
        subprocess.run([os.path.join(ROOT, "program", "tests", "download", "hosts.sh"), "sample", self.db],
                       check=True, env=dict(os.environ, TARN_BUILD=BUILD))
        subprocess.run([os.path.join(ROOT, "tools", "tarnhost-serve"), TARNHOST, self.db, STATE,
                        os.path.join(STATE, "tarnhost.log")], check=True)
        self.port = int(read(os.path.join(STATE, "port")))

    def create_member(self, member):
        subprocess.run([TARNHOST, "create-member", "--db", self.db, "DLTEST/SAMPLE(%s)" % member], check=True,
                       stdout=subprocess.DEVNULL)

    def dump(self, member):
        out = subprocess.run([TARNHOST, "dump", "--db", self.db, "DLTEST/SAMPLE(%s)" % member],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        return out.stdout + out.stderr

    def stop(self):
        pid = read(os.path.join(STATE, "pid"))
        if pid:
            try:
                os.kill(int(pid), signal.SIGTERM)
            except OSError:
                pass


def settings(trace_records):
    text = read(SETTINGS).decode("cp1252")
    text = text.replace("SaveSettings=Yes", "SaveSettings=No")
    return text.replace("TraceRecords=No", "TraceRecords=%s" % ("Yes" if trace_records else "No"))


def run(command, cwd):
    """Runs a program for at most RUN_LIMIT seconds, its output in output.txt of `cwd`; its exit status."""
    with open(os.path.join(cwd, "output.txt"), "wb") as output:
        process = subprocess.Popen(command, cwd=cwd, stdin=subprocess.DEVNULL, stdout=output, stderr=output,
                                   start_new_session=True)
    try:
        status = process.wait(RUN_LIMIT)
        if status != 0:
            print("%s exited with %d:\n%s" % (command[0], status, read(os.path.join(cwd, "output.txt")).decode(
                "cp1252", "replace")), flush=True)
        return status
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()
        return None


def run_side(side, name, text, trace_records, port):
    """Runs one request file on one side ("native" or "wine"); (log text, exit status, record trace)."""
    work = os.path.join(STATE, side)
    os.makedirs(work, exist_ok=True)
    for stale in ("rectrace.fts", "run.log"):
        if os.path.exists(os.path.join(work, stale)):
            os.remove(os.path.join(work, stale))
    ini = settings(trace_records)
    if side == "native":
        request = os.path.join(NATIVE_C, FOLDER, name)
        write(request, text)
        write(os.path.join(work, "TARN.INI"), ini)
        status = run([TARNXFR_NATIVE, "run", "--quiet", "--settings", os.path.join(work, "TARN.INI"),
                      "--system", "%s=127.0.0.1:%d" % (SYSTEM, port), "--user", "QUSER",
                      "--drive", "C=" + NATIVE_C, "--log", os.path.join(work, "run.log"), request], work)
        log = read(os.path.join(work, "run.log"))
    else:
        write(os.path.join(WINE_C, FOLDER, name), text)
        write(os.path.join(WINDIR, "TARN.INI"), ini)
        if os.path.exists(os.path.join(WINDIR, "TARNXFR.LOG")):
            os.remove(os.path.join(WINDIR, "TARNXFR.LOG"))
        status = run([WINE_RUN, TARNXFR_EXE, "C:\\%s\\%s" % (FOLDER, name)], work)
        log = read(os.path.join(WINDIR, "TARNXFR.LOG"))
    check(status is not None, "%s: the %s run ended in time" % (name, side))
    return (log or b"").decode("cp1252"), status, read(os.path.join(work, "rectrace.fts"))


def same_files(code, suffix):
    native = read(os.path.join(NATIVE_C, FOLDER, "T%s.%s" % (code, suffix)))
    wine = read(os.path.join(WINE_C, FOLDER, "T%s.%s" % (code, suffix)))
    check(native == wine, "type %s: the .%s files differ (native %s bytes, Wine %s bytes)" % (
        code, suffix, None if native is None else len(native), None if wine is None else len(wine)))
    return wine is not None


def main():
    for program in (TARNHOST, TARNXFR_NATIVE, TARNXFR_EXE):
        if not os.path.exists(program):
            sys.exit("compare_with_tarnxfr: %s is not built" % program)
    host = Host()
    windows = WindowsFiles()
    write(os.path.join(WINDIR, "EHNAPPC.INI"),
          "[Systems]\r\n%s=127.0.0.1:%d\r\n[Router]\r\nDefault=%s\r\nUserId=QUSER\r\n" % (SYSTEM, host.port, SYSTEM))
    try:
        for c in (WINE_C, NATIVE_C):
            folder = os.path.join(c, FOLDER)
            if os.path.exists(folder):
                shutil.rmtree(folder)
            os.makedirs(folder)
        codes = pc_file_types()
        check(len(codes) > 0, "the PC file types are found")
        for code in codes:
            nlog, nstatus, _ = run_side("native", "T%s.TTO" % code, download_request(code), False, host.port)
            wlog, _, _ = run_side("wine", "T%s.TTO" % code, download_request(code), False, host.port)
            received = "File received." in wlog
            print("type %s download: Wine %s, tarnxfr exit %s" % (
                code, "received" if received else "not received", nstatus), flush=True)
            check(log_body(nlog) == log_body(wlog), "type %s download: the logs differ:\n%s\n---\n%s" % (
                code, log_body(nlog), log_body(wlog)))
            check((nstatus == 0) == received, "type %s download: exit %s" % (code, nstatus))
            if not (same_files(code, "DAT") and same_files(code, "FDF") and received):
                continue
            # Each side into a new member of its own.
            members = {"native": "N" + code, "wine": "W" + code}
            for member in members.values():
                host.create_member(member)
            nlog, nstatus, ntrace = run_side("native", "U%s.TFR" % code, upload_request(code, members["native"]),
                                             True, host.port)
            wlog, _, wtrace = run_side("wine", "U%s.TFR" % code, upload_request(code, members["wine"]), True,
                                       host.port)
            sent = "File sent." in wlog
            print("type %s upload: Wine %s, tarnxfr exit %s" % (code, "sent" if sent else "not sent", nstatus),
                  flush=True)
            check(log_body(nlog) == log_body(wlog), "type %s upload: the logs differ:\n%s\n---\n%s" % (
                code, log_body(nlog), log_body(wlog)))
            check((nstatus == 0) == sent, "type %s upload: exit %s" % (code, nstatus))
            check(ntrace is not None and ntrace == wtrace, "type %s upload: the records sent differ" % code)
            check(host.dump(members["native"]) == host.dump(members["wine"]),
                  "type %s upload: the members differ" % code)
    finally:
        windows.restore()
        host.stop()
    print("%d comparisons failed" % len(failures) if failures else "tarnxfr and TARNXFR agree")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
