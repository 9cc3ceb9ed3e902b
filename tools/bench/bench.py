#!/usr/bin/env python3
"""Times transfers through the whole suite against sqlite3 on the same rows.

    ./tarn bench [--records N] [--runs N] [--only TEXT] [--micro FILTER | --no-micro]

One host database ($TARN_BUILD/benchwork/bench.db) holds DEMO/BIG (six
fields, 59-byte records) and DEMO/WIDE (ten fields of character, zoned,
packed and binary, 123-byte records), N records each (default 1,000,000).
Each work item runs N times (default 3): TARNXFR.EXE in batch mode under
Wine, through HOSTXFR and the router stand-in, to the optimised tarnhost
over loopback, then the same request file through the native tarnxfr of
build/release (its own columns). The baselines are sqlite3 on the same rows: "sqlite3 -csv" of
the member for a download, ".import --csv" of that CSV file into a new
table for an upload.

The table gives the medians and the spread (slowest minus fastest run),
records and MB per second (PC file bytes), the ratio to the baseline, and
the peak resident memory of TARNXFR (the Wine process) and of tarnhost. It
is printed and written to bench/results/ with the machine it ran on. Then
the micro-benchmarks of build/release/bench run (--micro narrows them to a
filter, --no-micro skips them). --only runs the work items whose name holds
TEXT, and for an upload the download of its type that writes its file.
The Windows directory's EHNAPPC.INI, TARN.INI and TARNXFR.LOG are put
back as they were. The exit status is 0 when every run transferred every
record.
"""
import argparse
import datetime
import os
import platform
import re
import shutil
import signal
import socket
import sqlite3
import statistics
import subprocess
import sys
import time

ROOT = os.environ.get("TARN_ROOT") or os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.environ.get("TARN_BUILD") or os.path.join(ROOT, "build")
WINDIR = os.environ.get("TARN_WINDIR") or os.path.join(BUILD, "wineprefix", "drive_c", "windows")
TARNHOST = os.path.join(BUILD, "release", "bin", "tarnhost")
MICRO_DIR = os.path.join(BUILD, "release", "bench")
TARNXFR = os.path.join(BUILD, "win32", "bin", "TARNXFR.EXE")
TARNXFR_NATIVE = os.path.join(BUILD, "release", "bin", "tarnxfr")
WORK = os.path.join(BUILD, "benchwork")
PC_DIR = os.path.join(BUILD, "wineprefix", "drive_c", "TARNBNCH")   # C:\TARNBNCH
PC_DIR_WIN = "C:\\TARNBNCH"
RESULTS = os.path.join(ROOT, "bench", "results")
SYSTEM = "BENCH"
OPTIONS_LINE = "OPTIONS     2:-.HMSISO"
RUN_TIMEOUT = 1800

# PC file types: code, name, file extension.
PC_TYPES = [("1", "ASCII text", "TXT"), ("3", "BASIC sequential", "BAS"), ("5", "DIF", "DIF"),
            ("2", "DOS random", "RND"), ("C", "CSV", "CSV"), ("X", "Excel workbook", "XLSX")]
# Uploads send back what the download of the same type wrote: BASIC
# sequential by its description, CSV and workbooks by their heading rows.
UPLOAD_TYPES = [("3", "BASIC sequential", "BAS"), ("C", "CSV", "CSV"), ("X", "Excel workbook", "XLSX")]
# The spreadsheet options: heading row, comma, UTF-8 with byte order mark.
TABLE_LINE = "TABLE       111"

WIDE_FIELDS = ["NAME:CHAR(30)", "CITY:CHAR(20)", "CODE:CHAR(8)", "ID:PACKED(9)", "AMOUNT:ZONED(11,2)",
               "PRICE:PACKED(9,2)", "QTY:BINARY(4)", "SMALL:BINARY(2)", "TOTAL:ZONED(15,2)", "NOTE:CHAR(23)"]
FILES = {"BIG": 59, "WIDE": 123}   # record lengths on the host


def say(text):
    sys.stderr.write("bench: %s\n" % text)
    sys.stderr.flush()


def fail(text):
    say(text)
    sys.exit(1)


# ---- the database -----------------------------------------------------------

def write_wide_csv(path, records):
    names = ["Müller", "Åke", "García", "Françoise", "Smith", "O'Brien", "Jäger", "Zoë"]
    cities = ["Zürich", "Göteborg", "Málaga", "Köln", "Boston", "Paris"]
    state = 20261225
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        out.write("NAME,CITY,CODE,ID,AMOUNT,PRICE,QTY,SMALL,TOTAL,NOTE\n")
        for i in range(1, records + 1):
            state = (state * 6364136223846793005 + 1442695040888963407) & 0xFFFFFFFFFFFFFFFF
            r = state >> 33
            out.write('"%s %d","%s","C%d",%d,%d.%02d,%d.%02d,%d,%d,%d.%02d,"note %d"\n' % (
                names[r % 8], r % 1000, cities[(r >> 3) % 6], r % 97, i,
                (r % 2000000) - 1000000, r % 100, (r >> 5) % 100000, (r >> 2) % 100,
                (r >> 7) % 100000000, (r >> 11) % 60000 - 30000,
                (r >> 1) % 10 ** 11 - 5 * 10 ** 10, (r >> 9) % 100, r % 10000))


def tarnhost(*args):
    subprocess.run([TARNHOST, *args], check=True, stdout=subprocess.DEVNULL)


def prepare_database(records):
    """The database of this record count, built once and kept in WORK."""
    os.makedirs(WORK, exist_ok=True)
    db = os.path.join(WORK, "bench-%d.db" % records)
    if os.path.exists(db + ".ready"):
        return db
    for f in os.listdir(WORK):
        if f.startswith("bench-"):
            os.remove(os.path.join(WORK, f))
    say("building the host database of %d records per file (once): %s" % (records, db))
    tarnhost("demo-db", db, "--records", str(records))
    tarnhost("create-file", "--db", db, "DEMO/WIDE", *WIDE_FIELDS, "--text", "Ten fields for benchmarks")
    tarnhost("create-member", "--db", db, "DEMO/WIDE(WIDE)", "--text", "%d records" % records)
    csv_path = os.path.join(WORK, "bench-wide.csv")
    write_wide_csv(csv_path, records)
    subprocess.run([TARNHOST, "load", "--db", db, "DEMO/WIDE(WIDE)", csv_path], check=True,
                   stderr=subprocess.DEVNULL)
    os.remove(csv_path)
    open(db + ".ready", "w").close()
    return db


def member_table(db, file, member):
    """The SQLite table and member id behind LIB/FILE(MEMBER), and its columns."""
    c = sqlite3.connect(db)
    try:
        file_id, member_id = c.execute(
            "SELECT f.id, m.id FROM tarn_file f JOIN tarn_library l ON l.id = f.library_id "
            "JOIN tarn_member m ON m.file_id = f.id WHERE l.name = 'DEMO' AND f.name = ? AND m.name = ?",
            (file, member)).fetchone()
        fields = c.execute("SELECT COUNT(*) FROM tarn_field WHERE file_id = ?", (file_id,)).fetchone()[0]
        count = c.execute("SELECT COUNT(*) FROM data_%d WHERE m = ?" % file_id, (member_id,)).fetchone()[0]
    finally:
        c.close()
    return "data_%d" % file_id, member_id, ["c%d" % i for i in range(1, fields + 1)], count


def drop_member(db, file, member):
    """Takes an uploaded member out again, so that every run creates it anew."""
    c = sqlite3.connect(db)
    try:
        for (file_id, member_id) in c.execute(
                "SELECT f.id, m.id FROM tarn_file f JOIN tarn_library l ON l.id = f.library_id "
                "JOIN tarn_member m ON m.file_id = f.id WHERE l.name = 'DEMO' AND f.name = ? AND m.name = ?",
                (file, member)).fetchall():
            c.execute("DELETE FROM data_%d WHERE m = ?" % file_id, (member_id,))
            c.execute("DELETE FROM tarn_member WHERE id = ?", (member_id,))
        c.commit()
    finally:
        c.close()


# ---- measuring --------------------------------------------------------------

class Measure:
    def __init__(self, seconds, peak_kb):
        self.seconds, self.peak_kb = seconds, peak_kb


def timed(command, stdout=subprocess.DEVNULL, stdin=subprocess.DEVNULL):
    """Runs a command; its wall time and the peak resident memory of the
    largest process it started (the Wine program itself, for wine)."""
    start = time.monotonic()
    p = subprocess.Popen(command, stdout=stdout, stdin=stdin, stderr=subprocess.DEVNULL, start_new_session=True)
    def alarm(*_):
        raise TimeoutError
    old = signal.signal(signal.SIGALRM, alarm)
    signal.alarm(RUN_TIMEOUT)
    try:
        _, status, usage = os.wait4(p.pid, 0)
        code = os.waitstatus_to_exitcode(status)
    except (KeyboardInterrupt, TimeoutError) as e:
        os.killpg(p.pid, signal.SIGKILL)
        _, status, usage = os.wait4(p.pid, 0)
        if isinstance(e, KeyboardInterrupt):
            raise
        say("%s took more than %d s: stopped" % (command[0], RUN_TIMEOUT))
        code = 124
    finally:
        signal.alarm(0)
        signal.signal(signal.SIGALRM, old)
    return Measure(time.monotonic() - start, usage.ru_maxrss), code


class Host:
    """The optimised tarnhost serving the database on a free loopback port."""

    def __init__(self, db):
        self.port_file = os.path.join(WORK, "port")
        if os.path.exists(self.port_file):
            os.remove(self.port_file)
        self.log = open(os.path.join(WORK, "tarnhost.log"), "ab")
        self.process = subprocess.Popen([TARNHOST, "serve", "--db", db, "--listen", "127.0.0.1:0",
                                         "--port-file", self.port_file],
                                        stdout=self.log, stderr=self.log)
        for _ in range(200):
            if os.path.exists(self.port_file) and os.path.getsize(self.port_file) > 0:
                break
            time.sleep(0.05)
        else:
            self.stop()
            fail("tarnhost did not start (log: %s)" % self.log.name)
        self.port = int(open(self.port_file).read().strip())

    def peak_kb(self):
        with open("/proc/%d/status" % self.process.pid) as f:
            return int(re.search(r"VmHWM:\s+(\d+)", f.read()).group(1))

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=30)
        self.log.close()


class WindowsDirectory:
    """Router and program settings for the runs; the user's files come back."""
    NAMES = ("EHNAPPC.INI", "TARN.INI", "TARNXFR.LOG")

    def __init__(self):
        self.saved = {}
        for name in self.NAMES:
            path = os.path.join(WINDIR, name)
            self.saved[name] = open(path, "rb").read() if os.path.exists(path) else None

    def point_at(self, port):
        with open(os.path.join(WINDIR, "EHNAPPC.INI"), "wb") as f:
            f.write(("[Systems]\r\n%s=127.0.0.1:%d\r\n[Router]\r\nDefault=%s\r\nUserId=QUSER\r\n"
                     % (SYSTEM, port, SYSTEM)).encode())
        shutil.copy(os.path.join(ROOT, "tools", "wine-windir", "TARN.INI"), os.path.join(WINDIR, "TARN.INI"))

    def log_text(self):
        path = os.path.join(WINDIR, "TARNXFR.LOG")
        return open(path, "rb").read().decode("cp1252", "replace") if os.path.exists(path) else ""

    def clear_log(self):
        path = os.path.join(WINDIR, "TARNXFR.LOG")
        if os.path.exists(path):
            os.remove(path)

    def restore(self):
        for name, content in self.saved.items():
            path = os.path.join(WINDIR, name)
            if content is None:
                if os.path.exists(path):
                    os.remove(path)
            else:
                with open(path, "wb") as f:
                    f.write(content)


# ---- request files ----------------------------------------------------------

def write_request(name, lines):
    path = os.path.join(PC_DIR, name)
    with open(path, "wb") as f:
        for line in lines:
            f.write(line.encode("cp437") + b"\r\n")
        f.write(b"\x1a")
    return PC_DIR_WIN + "\\" + name


def download_request(file, pc_type, ext, where=""):
    pc_file = "%s\\%s.%s" % (PC_DIR_WIN, file, ext)
    fdf = "%s\\%s.FDF" % (PC_DIR_WIN, file) if pc_type == "3" else ""
    return write_request("%s%s.TTO" % (file, ext), [
        "TRTOPC", "DEMO/%s to %s" % (file, ext), "FROM        DEMO/" + file, "SELECT      *",
        ("WHERE       " + where) if where else "WHERE", "ORDER BY", "3", pc_file,
        "%s31%s" % (pc_type, "1" if fdf else "2"), " 8011 661", fdf, "12", "JOIN BY", "GROUP BY", "HAVING",
        "SYSTEM      " + SYSTEM, OPTIONS_LINE] + table_lines(pc_type)), os.path.join(PC_DIR, "%s.%s" % (file, ext))


def table_lines(pc_type):
    return [TABLE_LINE] if pc_type in "CX" else []


def upload_request(file, member, pc_type, ext):
    described = pc_type == "3"
    return write_request("%sUP%s.TFR" % (file, ext), [
        "TRFRPC", "%s back into DEMO/%s" % (ext, file), "TO          DEMO/%s(%s)" % (file, member),
        "%s\\%s.%s" % (PC_DIR_WIN, file, ext), ("1" if described else "2") + pc_type,
        "%s\\%s.FDF" % (PC_DIR_WIN, file) if described else "", "12    1",
        "DEMO/" + file, "", "Uploaded by the benchmark", "SYSTEM      " + SYSTEM, OPTIONS_LINE] + table_lines(pc_type))


def transferred(m, rc, log, request, records):
    """The measure of a run whose log shows every record transferred, else None."""
    found = re.search(r"Number of records transferred:\s*(\d+)", log)
    if not found or int(found.group(1)) != records:
        say("%s did not transfer %d records (exit %d); its log:\n%s" % (request, records, rc, log))
        return None
    return m


def run_tarnxfr(windir, request, records):
    windir.clear_log()
    m, rc = timed(["wine", TARNXFR, request])
    return transferred(m, rc, windir.log_text(), request, records)


def run_native(request, records, port):
    """The same request file through the native tarnxfr, C: mapped to the Wine prefix's C: drive."""
    log = os.path.join(WORK, "tarnxfr.log")
    m, rc = timed([TARNXFR_NATIVE, "run", "--quiet", "--settings", os.path.join(ROOT, "tools", "wine-windir", "TARN.INI"),
                   "--system", "%s=127.0.0.1:%d" % (SYSTEM, port), "--user", "QUSER",
                   "--drive", "C=" + os.path.dirname(PC_DIR), "--log", log,
                   os.path.join(PC_DIR, request.rsplit("\\", 1)[-1])])
    text = open(log, "rb").read().decode("cp1252", "replace") if os.path.exists(log) else ""
    return transferred(m, rc, text, request + " (tarnxfr)", records)


# ---- the work items ---------------------------------------------------------

class Item:
    def __init__(self, name, records):
        self.name, self.records = name, records
        self.suite, self.baseline, self.host_peak_kb, self.pc_bytes = [], [], 0, 0
        self.native = []  # the same runs through the native tarnxfr
        self.failed = False


def median(values):
    return statistics.median(values) if values else float("nan")


def spread(values):
    return max(values) - min(values) if values else float("nan")


def baseline_export(db, file, member, out_path, first_records=None):
    """sqlite3 -csv of the member, or of its records up to ID first_records."""
    table, member_id, columns, _ = member_table(db, file, member)
    where = "m = %d" % member_id + (" AND c1 <= %d" % first_records if first_records else "")
    with open(out_path, "wb") as out:
        m, rc = timed(["sqlite3", "-csv", db, "SELECT %s FROM %s WHERE %s ORDER BY rowid"
                       % (", ".join(columns), table, where)], stdout=out)
    if rc != 0:
        fail("sqlite3 -csv failed")
    return m


def baseline_import(csv_path, columns):
    target = os.path.join(WORK, "import.db")
    for suffix in ("", "-journal", "-wal"):
        if os.path.exists(target + suffix):
            os.remove(target + suffix)
    m, rc = timed(["sqlite3", target, "CREATE TABLE t(%s)" % ", ".join(columns),
                              ".import --csv %s t" % csv_path])
    if rc != 0:
        fail("sqlite3 .import failed")
    os.remove(target)
    return m


def run_items(db, records, runs, only):
    os.makedirs(PC_DIR, exist_ok=True)
    windir = WindowsDirectory()
    items = []
    try:
        # A wineserver that stays between the runs, so that no run pays for its start.
        quiet = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        subprocess.run(["wineserver", "-p30"], **quiet)
        subprocess.run(["wine", "cmd", "/c", "exit"], **quiet)
        plan = []
        small = min(records, 10000)
        for file in FILES:
            for code, type_name, ext in PC_TYPES:
                plan.append(("download", file, code, type_name, ext, records))
        # Memory must not grow with the records: the same download of fewer of them.
        if small < records:
            plan.append(("download", "BIG", "1", "ASCII text", "TXT", small))
        for file in FILES:
            for code, type_name, ext in UPLOAD_TYPES:
                plan.append(("upload", file, code, type_name, ext, records))
        def item_name(kind, file, type_name, count):
            name = "%s DEMO/%s %s %s" % (kind, file, "to" if kind == "download" else "from", type_name)
            return name if count == records else name + " (%d records)" % count
        # An upload sends the file that the download of its type in its run wrote.
        uploaded = {(file, code) for kind, file, code, type_name, _, count in plan
                    if kind == "upload" and (not only or only in item_name(kind, file, type_name, count))}
        for kind, file, code, type_name, ext, count in plan:
            name = item_name(kind, file, type_name, count)
            needed = kind == "download" and count == records and (file, code) in uploaded
            if only and only not in name and not needed:
                continue
            source = "download DEMO/%s to %s" % (file, type_name)
            if kind == "upload" and not any(i.name == source and not i.failed for i in items):
                say("%s needs the %s download of DEMO/%s: left out" % (name, type_name, file))
                continue
            item = Item(name, count)
            items.append(item)
            say("%s, %d runs" % (name, runs))
            host = Host(db)
            try:
                windir.point_at(host.port)
                csv_path = os.path.join(WORK, "%s.csv" % file)
                for run in range(runs):
                    if kind == "download":
                        where = "ID <= %d" % count if count != records else ""
                        request, pc_path = download_request(file, code, ext, where)
                        m = run_tarnxfr(windir, request, count)
                        if m and os.path.exists(pc_path):
                            item.pc_bytes = os.path.getsize(pc_path)
                        native = run_native(request, count, host.port)
                        base = baseline_export(db, file, file, csv_path, count if count != records else None)
                    else:
                        member = "UP%d" % (run + 1)
                        drop_member(db, file, member)
                        request = upload_request(file, member, code, ext)
                        item.pc_bytes = os.path.getsize(os.path.join(PC_DIR, "%s.%s" % (file, ext)))
                        m = run_tarnxfr(windir, request, count)
                        if m and member_table(db, file, member)[3] != count:
                            say("DEMO/%s(%s) does not hold %d records" % (file, member, count))
                            m = None
                        drop_member(db, file, member)
                        native = run_native(upload_request(file, member), count, host.port)
                        if native and member_table(db, file, member)[3] != count:
                            say("DEMO/%s(%s) does not hold %d records after tarnxfr" % (file, member, count))
                            native = None
                        drop_member(db, file, member)
                        baseline_export(db, file, file, csv_path)
                        base = baseline_import(csv_path, member_table(db, file, file)[2])
                    if m is None:
                        item.failed = True
                        break
                    item.suite.append(m)
                    item.baseline.append(base)
                    if native:
                        item.native.append(native)
                item.host_peak_kb = host.peak_kb()
            finally:
                host.stop()
    finally:
        windir.restore()
    return items


# ---- the report -------------------------------------------------------------

def machine_lines():
    cpu = "unknown processor"
    try:
        for line in open("/proc/cpuinfo"):
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    except OSError:
        pass
    memory = ""
    try:
        kb = int(re.search(r"MemTotal:\s+(\d+)", open("/proc/meminfo").read()).group(1))
        memory = ", %.1f GB memory" % (kb / 1048576)
    except (OSError, AttributeError):
        pass
    def output(*command):
        try:
            return subprocess.run(command, capture_output=True, text=True, timeout=60).stdout.strip()
        except (OSError, subprocess.TimeoutExpired):
            return "?"
    commit = output("git", "-C", ROOT, "rev-parse", "--short", "HEAD")
    dirty = " (with uncommitted changes)" if output("git", "-C", ROOT, "status", "--porcelain", "--untracked-files=no") else ""
    return ["- machine: %s, %s, %d processors%s, load average %.1f at the start" % (
                socket.gethostname(), cpu, os.cpu_count(), memory, os.getloadavg()[0]),
            "- system: %s %s, %s, sqlite3 %s" % (platform.system(), platform.release(), output("wine", "--version"),
                                                 output("sqlite3", "--version").split(" ")[0]),
            "- tree: commit %s%s" % (commit, dirty)]


def table(items):
    lines = ["| work | records | this suite s (spread) | records/s | MB/s | baseline | baseline s (spread) | ratio "
             "| TARNXFR peak MB | tarnhost peak MB | tarnxfr s (spread) | tarnxfr ratio | tarnxfr peak MB |",
             "|---|---|---|---|---|---|---|---|---|---|---|---|---|"]
    for i in items:
        if i.failed or not i.suite:
            lines.append("| %s | %d | failed | | | | | | | | | | |" % (i.name, i.records))
            continue
        native = [m.seconds for m in i.native]
        native_cells = ("%.2f (%.2f) | %.2f | %.1f" % (median(native), spread(native), median(native) / median(
            [m.seconds for m in i.baseline]), max(m.peak_kb for m in i.native) / 1024)) if native else "failed | |"
        suite = [m.seconds for m in i.suite]
        base = [m.seconds for m in i.baseline]
        s, b = median(suite), median(base)
        baseline = "`sqlite3 -csv`" if i.name.startswith("download") else "`sqlite3 .import --csv`"
        lines.append("| %s | %d | %.2f (%.2f) | %.0f | %.1f | %s | %.2f (%.2f) | %.2f | %.1f | %.1f | %s |" % (
            i.name, i.records, s, spread(suite), i.records / s, i.pc_bytes / s / 1e6, baseline, b, spread(base),
            s / b, max(m.peak_kb for m in i.suite) / 1024, i.host_peak_kb / 1024, native_cells))
    return lines


def run_micro(micro_filter):
    ok = True
    if not os.path.isdir(MICRO_DIR):
        return ok
    for name in sorted(os.listdir(MICRO_DIR)):
        path = os.path.join(MICRO_DIR, name)
        if not (os.path.isfile(path) and os.access(path, os.X_OK)):
            continue
        say("micro-benchmarks: %s" % name)
        command = [path] + (["--benchmark_filter=" + micro_filter] if micro_filter else [])
        ok = subprocess.run(command, cwd=WORK).returncode == 0 and ok
    return ok


def main():
    parser = argparse.ArgumentParser(description="Times transfers through the suite against sqlite3.")
    parser.add_argument("--records", type=int, default=1000000, help="records of each file (default 1000000)")
    parser.add_argument("--runs", type=int, default=3, help="runs of each work item (default 3)")
    parser.add_argument("--only", default="", help="only the work items whose name holds this text")
    parser.add_argument("--micro", default="", help="filter of the micro-benchmarks to run")
    parser.add_argument("--no-micro", action="store_true", help="no micro-benchmarks")
    args = parser.parse_args()
    if args.records < 1 or args.runs < 1:
        fail("--records and --runs must be at least 1")
    for program in (TARNHOST, TARNXFR, TARNXFR_NATIVE):
        if not os.path.exists(program):
            fail("%s is not built (./tarn bench builds it)" % program)

    started = datetime.datetime.now(datetime.timezone.utc)
    db = prepare_database(args.records)
    head = machine_lines()
    items = run_items(db, args.records, args.runs, args.only)
    report = ["# Benchmark run of %s UTC" % started.strftime("%Y-%m-%d %H:%M"), ""] + head + [
        "- %d records per file, %d runs per work item; medians, spread = slowest minus fastest run; "
        "MB/s of the PC file; ratio = this suite / baseline" % (args.records, args.runs), ""] + table(items)
    text = "\n".join(report) + "\n"
    print(text)
    os.makedirs(RESULTS, exist_ok=True)
    out = os.path.join(RESULTS, "%s-%s.md" % (started.strftime("%Y%m%d-%H%M"), socket.gethostname()))
    with open(out, "w") as f:
        f.write(text)
    say("written to %s" % out)

    ok = all(not i.failed for i in items)
    if not args.no_micro:
        ok = run_micro(args.micro) and ok
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
