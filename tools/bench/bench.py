#!/usr/bin/env python3
"""Times transfers through the whole suite against sqlite3 on the same rows.

    ./tarn bench [--records N] [--runs N] [--only TEXT] [--clients LIST] [--scaling LIST]
                 [--micro FILTER | --no-micro]

One host database ($TARN_BUILD/benchwork/bench-N.db) holds DEMO/BIG (six
fields, 59-byte records) and DEMO/WIDE (ten fields of character, zoned,
packed and binary, 123-byte records), N records each (default 1,000,000).
Each work item runs N times (default 3): TARNXFR.EXE in batch mode under
Wine, through HOSTXFR and the router stand-in, to the optimised tarnhost
over loopback, then the same request file through the native tarnxfr of
build/release (its own columns). The baselines are sqlite3 on the same rows: "sqlite3 -csv" of
the member for a download, ".import --csv" of that CSV file into a new
table for an upload. The PostgreSQL rows (--no-postgres leaves them out)
serve DEMO/BIG, built in a private cluster of their own, through tarnhost
--pg, beside psql's \\copy of the same rows out to CSV and back in.

The transfer table gives the medians and the spread (slowest minus fastest
run), records and MB per second (PC file bytes), the ratio to the baseline,
and the peak resident memory of TARNXFR (the Wine process), of tarnxfr and
of tarnhost, each the program's own. Then come the rows of many clients at
once (--clients, default 1, 8 and 32 native tarnxfr against one tarnhost:
downloads each to its own file, uploads each into its own member of
DEMO/BIG) with the host's CPU time, and the scaling rows (--scaling,
default 10k, 100k, 1M and 10M records of DEMO/BIG, a database of each
built once). Every row is written to bench/results/ as soon as it is
measured, with the machine it ran on, so a run that stops keeps its rows.
Then the micro-benchmarks of build/release/bench run (--micro narrows them
to a filter, --no-micro skips them). --only runs the work items of the
transfer table whose name holds TEXT, and for an upload the download of its
type that writes its file. The Windows directory's EHNAPPC.INI, TARN.INI
and TARNXFR.LOG are put back as they were. The exit status is 0 when every
run transferred every record.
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


PEAK_FILE = os.path.join(WORK, "peak")


def timed(command, stdout=subprocess.DEVNULL, stdin=subprocess.DEVNULL, peak_file=PEAK_FILE):
    """Runs a command; its wall time and the peak resident memory of the
    largest process it started (the Wine program itself, for wine).

    The command runs under GNU time: a child forked from Python starts with
    Python's pages counted in its peak (the kernel keeps the high-water mark
    across exec), so the count must come from a small parent."""
    start = time.monotonic()
    p = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", peak_file] + command, stdout=stdout, stdin=stdin,
                         stderr=subprocess.DEVNULL, start_new_session=True)
    def alarm(*_):
        raise TimeoutError
    old = signal.signal(signal.SIGALRM, alarm)
    signal.alarm(RUN_TIMEOUT)
    try:
        code = p.wait()
    except (KeyboardInterrupt, TimeoutError) as e:
        os.killpg(p.pid, signal.SIGKILL)
        p.wait()
        if isinstance(e, KeyboardInterrupt):
            raise
        say("%s took more than %d s: stopped" % (command[0], RUN_TIMEOUT))
        code = 124
    finally:
        signal.alarm(0)
        signal.signal(signal.SIGALRM, old)
    return Measure(time.monotonic() - start, peak_kb_of(peak_file)), code


def peak_kb_of(peak_file):
    """The peak GNU time wrote: its last line that is a number."""
    try:
        lines = open(peak_file).read().split()
    except OSError:
        return 0
    numbers = [int(w) for w in lines if w.isdigit()]
    return numbers[-1] if numbers else 0


def cpu_seconds(pid):
    """User and system CPU time a running process has used so far."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class Host:
    """The optimised tarnhost serving the database on a free loopback port
    (an SQLite file, or serve_args such as --pg CONNINFO)."""

    def __init__(self, db, serve_args=None):
        self.port_file = os.path.join(WORK, "port")
        if os.path.exists(self.port_file):
            os.remove(self.port_file)
        self.log = open(os.path.join(WORK, "tarnhost.log"), "ab")
        self.process = subprocess.Popen([TARNHOST, "serve"] + (serve_args or ["--db", db]) + ["--listen", "127.0.0.1:0",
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

    def cpu_seconds(self):
        return cpu_seconds(self.process.pid)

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


def download_request(file, pc_type, ext, where="", pc_name=None):
    """A request file downloading DEMO/file into PC file pc_name (default: the file's name)."""
    pc_name = pc_name or file
    pc_file = "%s\\%s.%s" % (PC_DIR_WIN, pc_name, ext)
    fdf = "%s\\%s.FDF" % (PC_DIR_WIN, pc_name) if pc_type == "3" else ""
    return write_request("%s%s.TTO" % (pc_name, ext), [
        "TRTOPC", "DEMO/%s to %s" % (file, ext), "FROM        DEMO/" + file, "SELECT      *",
        ("WHERE       " + where) if where else "WHERE", "ORDER BY", "3", pc_file,
        "%s31%s" % (pc_type, "1" if fdf else "2"), " 8011 661", fdf, "12", "JOIN BY", "GROUP BY", "HAVING",
        "SYSTEM      " + SYSTEM, OPTIONS_LINE] + table_lines(pc_type)), os.path.join(PC_DIR, "%s.%s" % (pc_name, ext))


def table_lines(pc_type):
    return [TABLE_LINE] if pc_type in "CX" else []


def upload_request(file, member, pc_type, ext):
    """A request file sending the PC file of DEMO/file's download back into member."""
    described = pc_type == "3"
    name = "%sUP%s.TFR" % (file, ext) if member.startswith("UP") else "%s.TFR" % member
    return write_request(name, [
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


def native_command(request, port, log):
    """The native tarnxfr running a request file, C: mapped to the Wine prefix's C: drive."""
    return [TARNXFR_NATIVE, "run", "--quiet", "--settings", os.path.join(ROOT, "tools", "wine-windir", "TARN.INI"),
            "--system", "%s=127.0.0.1:%d" % (SYSTEM, port), "--user", "QUSER",
            "--drive", "C=" + os.path.dirname(PC_DIR), "--log", log,
            os.path.join(PC_DIR, request.rsplit("\\", 1)[-1])]


def log_text(log):
    return open(log, "rb").read().decode("cp1252", "replace") if os.path.exists(log) else ""


def run_native(request, records, port):
    """The same request file through the native tarnxfr."""
    log = os.path.join(WORK, "tarnxfr.log")
    if os.path.exists(log):
        os.remove(log)
    m, rc = timed(native_command(request, port, log))
    return transferred(m, rc, log_text(log), request + " (tarnxfr)", records)


# ---- the work items ---------------------------------------------------------

class Item:
    def __init__(self, name, records):
        self.name, self.records = name, records
        self.suite, self.baseline, self.host_peak_kb, self.pc_bytes = [], [], 0, 0
        self.native = []  # the same runs through the native tarnxfr
        self.failed = False
        self.source = None  # (file, code, records) of a download an upload may send
        self.baseline_name = ""  # "" for sqlite3's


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


def build_plan(records, only):
    """The work items of the main table: (name, kind, file, code, type name, extension, records)."""
    plan = []
    def add(kind, file, code, type_name, ext, count):
        name = "%s DEMO/%s %s %s" % (kind, file, "to" if kind == "download" else "from", type_name)
        plan.append((name if count == records else name + " (%d records)" % count,
                     kind, file, code, type_name, ext, count))
    for file in FILES:
        for code, type_name, ext in PC_TYPES:
            add("download", file, code, type_name, ext, records)
    # Memory must not grow with the records: the same download of fewer of them.
    small = min(records, 10000)
    if small < records:
        add("download", "BIG", "1", "ASCII text", "TXT", small)
    for file in FILES:
        for code, type_name, ext in UPLOAD_TYPES:
            add("upload", file, code, type_name, ext, records)
    if not only:
        return plan
    # An upload sends the file that the download of its type in its run wrote.
    uploaded = {(file, code, count) for name, kind, file, code, _, _, count in plan if kind == "upload" and only in name}
    return [w for w in plan if only in w[0] or (w[1] == "download" and (w[2], w[3], w[6]) in uploaded)]


def start_wineserver():
    """A wineserver that stays between the runs, so that no run pays for its start."""
    quiet = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    subprocess.run(["wineserver", "-p30"], **quiet)
    subprocess.run(["wine", "cmd", "/c", "exit"], **quiet)


def run_plan(db, db_records, runs, plan, windir, report):
    """Runs the work items against a host serving db (db_records records a
    file), and writes each row of the report as soon as it is measured."""
    os.makedirs(PC_DIR, exist_ok=True)
    items = []
    for name, kind, file, code, type_name, ext, count in plan:
        if kind == "upload" and not any(i.source == (file, code, count) and not i.failed for i in items):
            say("%s needs the %s download of DEMO/%s: left out" % (name, type_name, file))
            continue
        item = Item(name, count)
        item.source = (file, code, count) if kind == "download" else None
        items.append(item)
        say("%s, %d runs" % (name, runs))
        host = Host(db)
        try:
            windir.point_at(host.port)
            csv_path = os.path.join(WORK, "%s.csv" % file)
            for run in range(runs):
                if kind == "download":
                    where = "ID <= %d" % count if count != db_records else ""
                    request, pc_path = download_request(file, code, ext, where)
                    m = run_tarnxfr(windir, request, count)
                    if m and os.path.exists(pc_path):
                        item.pc_bytes = os.path.getsize(pc_path)
                    native = run_native(request, count, host.port)
                    base = baseline_export(db, file, file, csv_path, count if count != db_records else None)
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
                    native = run_native(request, count, host.port)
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
        report.row(item_row(item))
    return items


# ---- PostgreSQL ---------------------------------------------------------------

def pg_bin():
    """The newest PostgreSQL's server programs, or None."""
    root = "/usr/lib/postgresql"
    versions = sorted((d for d in os.listdir(root) if d.isdigit()), key=int) if os.path.isdir(root) else []
    return os.path.join(root, versions[-1], "bin") if versions else None


class PgCluster:
    """A private PostgreSQL cluster in WORK/pg: its own Unix socket, no TCP,
    the server programs run as the unprivileged postgres user under root."""

    def __init__(self, folder, bin_dir):
        self.folder, self.bin = folder, bin_dir
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(os.path.join(folder, "sock"))
        if os.getuid() == 0:
            import pwd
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
        command = [os.path.join(self.bin, name)] + list(args)
        if os.getuid() == 0:
            command = ["runuser", "-u", "postgres", "--"] + command
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def psql_command(self, sql):
        return [os.path.join(self.bin, "psql"), "-X", "-q", "-v", "ON_ERROR_STOP=1", "-d", self.conninfo, "-c", sql]

    def psql(self, sql):
        return subprocess.run(self.psql_command(sql), check=True, stdout=subprocess.PIPE).stdout.decode()

    def stop(self):
        self.tool("pg_ctl", "-D", self.data(), "-m", "fast", "-w", "stop")
        shutil.rmtree(self.folder, ignore_errors=True)


def run_postgres(records, runs, windir, report):
    """DEMO/BIG built in a private PostgreSQL cluster and served by tarnhost
    --pg: downloads and an upload, beside psql's \\copy of the same rows."""
    bin_dir = pg_bin()
    if not bin_dir:
        say("no PostgreSQL installed: its rows are left out")
        return []
    cluster = PgCluster(os.path.join(WORK, "pg"), bin_dir)
    items = []
    try:
        say("building DEMO/BIG of %d records in PostgreSQL" % records)
        tarnhost("demo-db", "--pg", cluster.conninfo, "--records", str(records))
        tarnhost("create-member", "--pg", cluster.conninfo, "DEMO/BIG(UP1)")
        cluster.psql("CREATE TABLE public.big_copy (LIKE demo.big)")
        csv_path = os.path.join(WORK, "pg-big.csv")
        export = "\\copy (SELECT * FROM demo.big WHERE tarn_member = 'BIG' ORDER BY tarn_rrn) TO '%s' CSV" % csv_path
        for kind, code, type_name, ext in (("download", "1", "ASCII text", "TXT"),
                                           ("download", "3", "BASIC sequential", "BAS"),
                                           ("upload", "3", "BASIC sequential", "BAS")):
            item = Item("%s DEMO/BIG %s %s (PostgreSQL)" % (kind, "to" if kind == "download" else "from", type_name),
                        records)
            item.baseline_name = "`psql \\copy TO`" if kind == "download" else "`psql \\copy FROM`"
            items.append(item)
            say("%s, %d runs" % (item.name, runs))
            host = Host(None, ["--pg", cluster.conninfo])
            try:
                windir.point_at(host.port)
                for _ in range(runs):
                    if kind == "download":
                        request, pc_path = download_request("BIG", code, ext)
                        m = run_tarnxfr(windir, request, records)
                        if m and os.path.exists(pc_path):
                            item.pc_bytes = os.path.getsize(pc_path)
                        native = run_native(request, records, host.port)
                        base, rc = timed(cluster.psql_command(export))
                    else:
                        request = upload_request("BIG", "UP1", code, ext)
                        item.pc_bytes = os.path.getsize(os.path.join(PC_DIR, "BIG.%s" % ext))
                        count = "SELECT count(*) FROM demo.big WHERE tarn_member = 'UP1'"
                        m = run_tarnxfr(windir, request, records)
                        if m and int(cluster.psql(count + ";").split()[2]) != records:
                            say("DEMO/BIG(UP1) does not hold %d records" % records)
                            m = None
                        native = run_native(request, records, host.port)
                        cluster.psql("TRUNCATE public.big_copy")
                        base, rc = timed(cluster.psql_command("\\copy public.big_copy FROM '%s' CSV" % csv_path))
                    if m is None or rc != 0:
                        item.failed = True
                        break
                    item.suite.append(m)
                    item.baseline.append(base)
                    if native:
                        item.native.append(native)
                item.host_peak_kb = host.peak_kb()
            finally:
                host.stop()
            report.row(item_row(item))
    finally:
        cluster.stop()
    return items


def prepare_scale_database(records):
    """DEMO/BIG alone with this many records, built once and kept in WORK."""
    os.makedirs(WORK, exist_ok=True)
    db = os.path.join(WORK, "scale-%d.db" % records)
    if not os.path.exists(db + ".ready"):
        if os.path.exists(db):
            os.remove(db)
        say("building the host database of %d records for the scaling rows (once): %s" % (records, db))
        tarnhost("demo-db", db, "--records", str(records))
        open(db + ".ready", "w").close()
    return db


def run_scaling(counts, runs, windir, report):
    """Downloads and uploads of DEMO/BIG at each record count."""
    items = []
    for count in counts:
        db = prepare_scale_database(count)
        plan = [("%s DEMO/BIG %s %s (%d records)" % (kind, "to" if kind == "download" else "from", type_name, count),
                 kind, "BIG", code, type_name, ext, count)
                for kind, code, type_name, ext in (("download", "1", "ASCII text", "TXT"),
                                                   ("download", "3", "BASIC sequential", "BAS"),
                                                   ("upload", "3", "BASIC sequential", "BAS"))]
        items += run_plan(db, count, runs, plan, windir, report)
    return items


def run_clients(commands):
    """Starts every command at once; the wall time until the last ended,
    and each one's exit status and peak memory."""
    start = time.monotonic()
    running = []
    for i, command in enumerate(commands):
        peak = os.path.join(WORK, "peak-%d" % i)
        running.append((subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", peak] + command,
                                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                         stderr=subprocess.DEVNULL, start_new_session=True), peak))
    deadline = start + RUN_TIMEOUT
    results = []
    for p, peak in running:
        try:
            code = p.wait(timeout=max(1, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            os.killpg(p.pid, signal.SIGKILL)
            code = p.wait()
        results.append((code, peak_kb_of(peak)))
    return time.monotonic() - start, results


CONCURRENCY_HEAD = ["| work | clients | records each | succeeded | wall s | records/s (all clients) "
                    "| tarnhost CPU s | CPU / (clients × one client's) | tarnxfr peak MB | tarnhost peak MB |",
                    "|---|---|---|---|---|---|---|---|---|---|"]


def run_concurrency(db, records, client_counts, report):
    """Many native tarnxfr at once against one tarnhost: downloads of DEMO/BIG
    to ASCII text, each to its own file, and uploads of the BASIC sequential
    file into a member each of one file."""
    os.makedirs(PC_DIR, exist_ok=True)
    host = Host(db)
    single_cpu = {}
    try:
        # The file the uploads send, written once by a download.
        request, _ = download_request("BIG", "3", "BAS")
        if run_native(request, records, host.port) is None:
            fail("the BASIC sequential download the concurrent uploads send failed")
        for kind in ("download", "upload"):
            for clients in client_counts:
                logs, commands = [], []
                for c in range(1, clients + 1):
                    log = os.path.join(WORK, "client-%d.log" % c)
                    if os.path.exists(log):
                        os.remove(log)
                    if kind == "download":
                        request, _ = download_request("BIG", "1", "TXT", pc_name="CL%d" % c)
                    else:
                        member = "CL%d" % c
                        drop_member(db, "BIG", member)
                        request = upload_request("BIG", member, "3", "BAS")
                    logs.append(log)
                    commands.append(native_command(request, host.port, log))
                say("%s DEMO/BIG, %d clients at once" % (kind, clients))
                cpu_before = host.cpu_seconds()
                wall, results = run_clients(commands)
                cpu = host.cpu_seconds() - cpu_before
                succeeded = 0
                for c, (log, (code, _)) in enumerate(zip(logs, results), 1):
                    ok = transferred(code == 0, code, log_text(log), "client %d" % c, records)
                    if ok and kind == "upload":
                        ok = member_table(db, "BIG", "CL%d" % c)[3] == records
                        drop_member(db, "BIG", "CL%d" % c)
                    succeeded += 1 if ok else 0
                if clients == 1:
                    single_cpu[kind] = cpu
                per_client = "%.2f" % (cpu / (clients * single_cpu[kind])) if single_cpu.get(kind) else ""
                report.row("| %s DEMO/BIG | %d | %d | %d of %d | %.2f | %.0f | %.2f | %s | %.1f | %.1f |" % (
                    kind, clients, records, succeeded, clients, wall, succeeded * records / wall, cpu, per_client,
                    max(peak for _, peak in results) / 1024, host.peak_kb() / 1024))
    finally:
        host.stop()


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


ITEM_HEAD = ["| work | records | this suite s (spread) | records/s | MB/s | baseline | baseline s (spread) | ratio "
             "| TARNXFR peak MB | tarnhost peak MB | tarnxfr s (spread) | tarnxfr ratio | tarnxfr peak MB |",
             "|---|---|---|---|---|---|---|---|---|---|---|---|---|"]


def item_row(i):
    if i.failed or not i.suite:
        return "| %s | %d | failed | | | | | | | | | | |" % (i.name, i.records)
    native = [m.seconds for m in i.native]
    native_cells = ("%.2f (%.2f) | %.2f | %.1f" % (median(native), spread(native), median(native) / median(
        [m.seconds for m in i.baseline]), max(m.peak_kb for m in i.native) / 1024)) if native else "failed | |"
    suite = [m.seconds for m in i.suite]
    base = [m.seconds for m in i.baseline]
    s, b = median(suite), median(base)
    baseline = i.baseline_name or ("`sqlite3 -csv`" if i.name.startswith("download") else "`sqlite3 .import --csv`")
    return "| %s | %d | %.2f (%.2f) | %.0f | %.1f | %s | %.2f (%.2f) | %.2f | %.1f | %.1f | %s |" % (
        i.name, i.records, s, spread(suite), i.records / s, i.pc_bytes / s / 1e6, baseline, b, spread(base),
        s / b, max(m.peak_kb for m in i.suite) / 1024, i.host_peak_kb / 1024, native_cells)


class Report:
    """The results file, written line by line as the rows are measured, so
    that a run that stops early keeps what it measured."""

    def __init__(self, path, lines):
        self.path = path
        self.write(lines)

    def write(self, lines):
        with open(self.path, "a") as f:
            for line in lines:
                f.write(line + "\n")
                print(line, flush=True)

    def section(self, title, head):
        self.write(["", "## " + title, ""] + head)

    def row(self, line):
        self.write([line])


def new_results_file(folder, started, host):
    """Creates and names the results file of a run started at `started`: by
    its second, with -2, -3, ... after it when another run took that name."""
    os.makedirs(folder, exist_ok=True)
    stem = os.path.join(folder, "%s-%s" % (started.strftime("%Y%m%d-%H%M%S"), host))
    suffix = 1
    while True:
        path = stem + (".md" if suffix == 1 else "-%d.md" % suffix)
        try:
            open(path, "x").close()
            return path
        except FileExistsError:
            suffix += 1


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


def counts(text):
    """A comma-separated list of positive numbers; empty for none."""
    try:
        values = [int(v) for v in text.split(",") if v.strip()]
    except ValueError:
        values = [0]
    if any(v < 1 for v in values):
        fail("not a list of positive numbers: %s" % text)
    return values


def main():
    parser = argparse.ArgumentParser(description="Times transfers through the suite against sqlite3.")
    parser.add_argument("--records", type=int, default=1000000, help="records of each file (default 1000000)")
    parser.add_argument("--runs", type=int, default=3, help="runs of each work item (default 3)")
    parser.add_argument("--only", default="", help="only the work items whose name holds this text")
    parser.add_argument("--clients", default="1,8,32",
                        help="client counts of the concurrency rows (default 1,8,32; empty for none)")
    parser.add_argument("--scaling", default="10000,100000,1000000,10000000",
                        help="record counts of the scaling rows (default 10000,100000,1000000,10000000; "
                             "empty for none)")
    parser.add_argument("--no-postgres", action="store_true",
                        help="no rows of tarnhost in front of PostgreSQL beside psql's \\copy")
    parser.add_argument("--micro", default="", help="filter of the micro-benchmarks to run")
    parser.add_argument("--no-micro", action="store_true", help="no micro-benchmarks")
    args = parser.parse_args()
    if args.records < 1 or args.runs < 1:
        fail("--records and --runs must be at least 1")
    client_counts, scale_counts = counts(args.clients), counts(args.scaling)
    for program in (TARNHOST, TARNXFR, TARNXFR_NATIVE, "/usr/bin/time"):
        if not os.path.exists(program):
            fail("%s is not there (./tarn bench builds and installs it)" % program)

    started = datetime.datetime.now(datetime.timezone.utc)
    db = prepare_database(args.records)
    out = new_results_file(RESULTS, started, socket.gethostname())
    report = Report(out, ["# Benchmark run of %s UTC" % started.strftime("%Y-%m-%d %H:%M"), ""] + machine_lines() + [
        "- %d records per file, %d runs per work item; medians, spread = slowest minus fastest run; "
        "MB/s of the PC file; ratio = this suite / baseline; peak MB = the program's own peak resident "
        "memory" % (args.records, args.runs)])
    items = []
    windir = WindowsDirectory()
    try:
        start_wineserver()
        report.section("Transfers", ITEM_HEAD)
        items += run_plan(db, args.records, args.runs, build_plan(args.records, args.only), windir, report)
        if client_counts and not args.only:
            report.section("Clients at once (native tarnxfr, one tarnhost)", CONCURRENCY_HEAD)
            run_concurrency(db, args.records, client_counts, report)
        if scale_counts and not args.only:
            report.section("Scaling", ITEM_HEAD)
            items += run_scaling(scale_counts, args.runs, windir, report)
        if not args.no_postgres and (not args.only or args.only in "PostgreSQL"):
            report.section("tarnhost in front of PostgreSQL (DEMO/BIG)", ITEM_HEAD)
            items += run_postgres(args.records, args.runs, windir, report)
    finally:
        windir.restore()
    say("written to %s" % out)

    ok = all(not i.failed for i in items)
    if not args.no_micro:
        ok = run_micro(args.micro) and ok
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
