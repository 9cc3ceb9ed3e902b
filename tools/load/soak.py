#!/usr/bin/env python3
"""Load, soak and kill tests of the host transfer server, on loopback.

    soak.py load [--clients N] [--rounds N] [--records N] [--limit SECONDS] [--tls] [--pg-nodes N]
    soak.py kill [--clients N] [--rounds N] [--records N] [--tls] [--pg-nodes N]

load: N clients at once against one tarnhost, each running --rounds
conversations that alternate between a download of DEMO/BIG (every record
counted) and an upload of --records records into a member of its own, which
the same conversation then counts with SELECT COUNT(*); at the end every
member is dumped and compared record by record. The host's resident memory
is sampled every half second. Bounded: every socket wait has a time limit and
the whole run --limit seconds.

kill: the clients upload into their members while tarnhost is stopped in the
middle, with SIGTERM in the odd rounds and SIGKILL in the even ones, then
started again on the same database. After each restart every member must be
either the old or the new one, whole (all records of one upload), and the
database must pass PRAGMA integrity_check.

--tls: the host serves TLS with a certificate of a CA the run makes
(make-test-ca beside tarnhost), and every client verifies it.

--pg-nodes N: the database is a private PostgreSQL cluster the run starts
(initdb into the run's folder, a Unix socket of its own, as the postgres
user under root), served by N tarnhost nodes on ports of their own; client
c talks to node c mod N. In load, clients 2m and 2m+1 (on different nodes)
share member m: they upload into it and download it at once, and every
download of it must hold one upload whole or nothing. In kill, one node
at a time is killed with SIGKILL in the middle of the uploads: every
member must be old or new, and every client of the other nodes must
complete its upload.

Exit code 0 when every check passed. Runs the tarnhost of $TARNHOST, else
the native tree's of $TARN_BUILD (default build/), whose sanitizers also
report leaks when the server stops (the output of a server: stderr in the
run's folder, shown on failure). Memory figures need a build without
sanitizers (AddressSanitizer keeps freed memory in quarantine), such as the
benchmark tree's: TARNHOST=build/release/bin/tarnhost.
"""
import argparse
import glob
import os
import pwd
import signal
import socket
import sqlite3
import ssl
import struct
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.environ.get("TARN_BUILD") or os.path.join(ROOT, "build")
TARNHOST = os.environ.get("TARNHOST") or os.path.join(BUILD, "native", "bin", "tarnhost")
WAIT = 30  # seconds any one receive may take
TLS = None  # with --tls: the clients' context, trusting the run's CA

ALLOCATE, ALLOCATED, DATA, SEND, RTS, ERROR, DEALLOCATE, PURGED = 1, 2, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15
START_UP = bytes.fromhex("000A1408FF0314140010")
PROGRAM = b"\x30\xF0\xF1\xF6"
LINE = 40  # the uploaded file: one CHAR(40) field


class ConversationError(Exception):
    pass


class Pc:
    """The PC side of one conversation, in the framing of the router stand-ins."""

    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=WAIT)
        if TLS:
            self.sock = TLS.wrap_socket(self.sock, server_hostname="localhost")
        self.input = b""
        self.frame(ALLOCATE, b"LOAD    " + b"QUSER     " + PROGRAM)
        kind, payload = self.next_frame()
        if kind != ALLOCATED or payload != b"\x00\x00":
            raise ConversationError("allocation refused: %r" % payload)
        self.send_message(START_UP)
        self.frame(SEND)
        reply = self.receive_reply()
        if len(reply) != 1:
            raise ConversationError("start-up reply of %d messages" % len(reply))

    def frame(self, kind, payload=b""):
        self.sock.sendall(struct.pack(">BBH", kind, 0, len(payload)) + payload)

    def send_message(self, body_with_header):
        self.frame(DATA, body_with_header)

    def next_frame(self):
        while len(self.input) < 4 or len(self.input) < 4 + struct.unpack(">H", self.input[2:4])[0]:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise ConversationError("the host closed the connection")
            self.input += chunk
        n = struct.unpack(">H", self.input[2:4])[0]
        kind, payload, self.input = self.input[0], self.input[4:4 + n], self.input[4 + n:]
        return kind, payload

    def receive_reply(self):
        """The host's messages up to its SEND."""
        stream, messages = b"", []
        while True:
            kind, payload = self.next_frame()
            if kind == DATA:
                stream += payload
                while len(stream) >= 2 and len(stream) >= struct.unpack(">H", stream[:2])[0]:
                    n = struct.unpack(">H", stream[:2])[0]
                    messages.append(stream[:n])
                    stream = stream[n:]
            elif kind == SEND:
                return messages
            elif kind == ERROR:
                continue  # a status report follows
            else:
                raise ConversationError("frame %d in a reply" % kind)

    def statement(self, text):
        body = text.encode("cp037")
        self.send_message(struct.pack(">H", len(body) + 4) + b"\x14\x08" + body)
        self.frame(SEND)
        return self.receive_reply()

    def end_statement(self):
        self.frame(ERROR, b"\x00")

    def close(self):
        try:
            self.frame(DEALLOCATE, b"\x01")
        except OSError:
            pass
        self.sock.close()


def status_text(message):
    if len(message) < 12:
        return ""
    n = struct.unpack(">H", message[10:12])[0]
    return message[12:12 + n].decode("cp037")


def decode_records(messages):
    """The records of a SELECT reply with null maps (level 1414)."""
    return decode_reply(messages)[1]


def decode_reply(messages):
    """(fields as (type, length), records) of a SELECT reply with null maps."""
    if not messages or messages[0][4] != 1:
        raise ConversationError("SELECT refused: %s" % (status_text(messages[0]) if messages else "no reply"))
    fields = messages[0][6]
    stream = messages[0][7:] + b"".join(m[4:] for m in messages[1:])
    at, record_length, described = 0, fields, []
    for _ in range(fields):
        n = struct.unpack(">H", stream[at:at + 2])[0]
        kind = stream[at + 2] & 0x7F
        length = (stream[at + 3] << 8 | stream[at + 4]) if kind in (0, 2) else stream[at + 4]
        described.append((kind, length))
        record_length += length
        at += n
    decoded = bytearray()
    while at < len(stream):
        control = stream[at]
        n = control & 0x3F
        if control >> 6 == 0:
            decoded += stream[at + 1:at + 1 + n]
            at += 1 + n
        elif control >> 6 == 2:
            decoded += b"\x40" * n
            at += 1
        elif control >> 6 == 3:
            decoded += bytes([stream[at + 1]]) * n
            at += 2
        else:
            raise ConversationError("run code 01 in the record stream")
    if len(decoded) % record_length:
        raise ConversationError("%d bytes are not whole records of %d" % (len(decoded), record_length))
    return described, [bytes(decoded[i:i + record_length]) for i in range(0, len(decoded), record_length)]


def line_of(client, version, record):
    return ("C%03d V%05d R%06d" % (client, version, record)).ljust(LINE)


class MemberBusy(ConversationError):
    """Another upload of the member is under way (IWS9827): try again."""


def member_name(m):
    return "LOAD/F%03d(F%03d)" % (m, m)


def upload(pc, client, version, records, member=None, midway=None):
    """REPLACE into a member (the client's own by default) with records of this version; midway() is
    called once the first data message is sent."""
    name = member_name(client if member is None else member)
    reply = pc.statement("REPLACE * INTO %s CRTFILE(NO) CRTMBR(NO)" % name)
    if not reply or reply[0][4] != 0x80:
        text = status_text(reply[0]) if reply else "no reply"
        raise (MemberBusy if text.startswith("IWS9827") else ConversationError)("REPLACE refused: %s" % text)
    body = b""
    for r in range(records):
        record = line_of(client, version, r).encode("cp037") + b"\xF0"  # the null map of one field
        if len(body) + len(record) + 4 >= 4096:
            pc.send_message(struct.pack(">H", len(body) + 4) + b"\x14\x08" + body)
            body = b""
            if midway:
                midway()
                midway = None
        body += record
    if body:
        pc.send_message(struct.pack(">H", len(body) + 4) + b"\x14\x08" + body)
    pc.end_statement()


def number(kind, data):
    """A binary, zoned or packed host number (no decimals)."""
    if kind == 1:
        return int.from_bytes(data, "big", signed=True)
    if kind == 3:
        return int("".join(str(b & 0x0F) for b in data)) * (-1 if data[-1] >> 4 == 0xD else 1)
    if kind == 4:
        digits = "".join("%d%d" % (b >> 4, b & 0x0F) for b in data)
        return int(digits[:-1]) * (-1 if data[-1] & 0x0F in (0xB, 0xD) else 1)
    raise ConversationError("COUNT(*) of host type %d" % kind)


def whole_upload(pc, member, records):
    """Downloads a member: (client, version) of the one upload it holds whole, or None when empty."""
    rows = decode_records(pc.statement("SELECT * FROM %s" % member_name(member)))
    pc.end_statement()
    lines = [r[:LINE].decode("cp037") for r in rows]
    if not lines:
        return None
    first = lines[0].split()
    client, version = int(first[0][1:]), int(first[1][1:])
    if lines != [line_of(client, version, r) for r in range(records)]:
        raise ConversationError("member %d is no upload whole: %d records, the first %r" % (member, len(lines),
                                                                                            lines[0]))
    return client, version


def count(pc, client, member=None):
    """SELECT COUNT(*) of a member (the client's own by default) on the same conversation."""
    fields, rows = decode_reply(pc.statement("SELECT COUNT(*) FROM %s" % member_name(client if member is None
                                                                                     else member)))
    pc.end_statement()
    if len(fields) != 1 or len(rows) != 1:
        raise ConversationError("COUNT(*) gave %d fields and %d rows" % (len(fields), len(rows)))
    return number(fields[0][0], rows[0][:fields[0][1]])


class PgCluster:
    """A private PostgreSQL cluster in the run's folder: a Unix socket of its own and no TCP."""

    def __init__(self, folder):
        tools = sorted(glob.glob("/usr/lib/postgresql/*/bin/initdb"))
        if not tools:
            raise SystemExit("soak: --pg-nodes needs the PostgreSQL server tools (package postgresql)")
        self.bin = os.path.dirname(tools[-1])
        self.dir = os.path.join(folder, "pg")
        self.sock = os.path.join(self.dir, "sock")
        os.makedirs(self.sock)
        if os.getuid() == 0:  # the server tools refuse root
            pw = pwd.getpwnam("postgres")
            os.chmod(folder, 0o755)
            for path in (self.dir, self.sock):
                os.chown(path, pw.pw_uid, pw.pw_gid)
        self.data = os.path.join(self.dir, "data")
        self.tool("initdb", "-D", self.data, "-A", "trust", "-U", "postgres", "--no-sync", "-E", "UTF8", "--locale=C")
        self.tool("pg_ctl", "-D", self.data, "-o", "-k %s -c listen_addresses= -c fsync=off -c max_connections=400"
                  % self.sock, "-l", os.path.join(self.dir, "server.log"), "-w", "start")
        self.conninfo = "host=%s user=postgres dbname=postgres" % self.sock

    def tool(self, name, *args):
        command = [os.path.join(self.bin, name)] + list(args)
        if os.getuid() == 0:
            command = ["runuser", "-u", "postgres", "--"] + command
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL)

    def answers(self):
        out = subprocess.run([os.path.join(self.bin, "psql"), "-XAtq", "-d", self.conninfo, "-c",
                              "SELECT count(*) FROM tarnhost.members"], capture_output=True, text=True)
        return "ok" if out.returncode == 0 else out.stderr.strip()

    def stop(self):
        self.tool("pg_ctl", "-D", self.data, "-m", "fast", "-w", "stop")


class Host:
    def __init__(self, folder, big, pg_nodes=0):
        self.folder = folder
        self.db = os.path.join(folder, "host.db")
        self.pg = PgCluster(folder) if pg_nodes else None
        self.where = ["--pg", self.pg.conninfo] if self.pg else ["--db", self.db]
        subprocess.run([TARNHOST, "demo-db"] + (self.where if self.pg else [self.db]) + ["--records", str(big)],
                       check=True, stdout=subprocess.DEVNULL)
        subprocess.run([TARNHOST, "create-library"] + self.where + ["LOAD", "--text", "Load test"], check=True,
                       stdout=subprocess.DEVNULL)
        self.nodes = max(1, pg_nodes)
        self.processes = [None] * self.nodes
        self.ports = [0] * self.nodes
        self.tls_args = []
        if TLS:
            maker = os.path.join(os.path.dirname(TARNHOST), "make-test-ca")
            subprocess.run([maker, folder], check=True)
            TLS.load_verify_locations(os.path.join(folder, "ca.pem"))
            self.tls_args = ["--tls-cert", os.path.join(folder, "host.pem"), "--tls-key", os.path.join(folder, "host.key")]

    @property
    def port(self):
        return self.ports[0]

    def port_of(self, client):
        """The port of the node serving the client."""
        return self.ports[client % self.nodes]

    def add_members(self, members):
        for m in range(members):
            name = "LOAD/F%03d" % m
            subprocess.run([TARNHOST, "create-file"] + self.where + [name, "LINE:CHAR(%d)" % LINE], check=True,
                           stdout=subprocess.DEVNULL)
            subprocess.run([TARNHOST, "create-member"] + self.where + ["%s(F%03d)" % (name, m)], check=True,
                           stdout=subprocess.DEVNULL)

    def start(self, node=None):
        """Starts every node, or one, each on the port it had before (a new one at first)."""
        for n in range(self.nodes) if node is None else [node]:
            port_file = os.path.join(self.folder, "port%d" % n)
            if os.path.exists(port_file):
                os.remove(port_file)
            self.processes[n] = subprocess.Popen(
                [TARNHOST, "serve"] + self.where + ["--listen", "127.0.0.1:%d" % self.ports[n], "--port-file",
                                                    port_file, "--log", os.path.join(self.folder, "tarnhost%d.log" % n)]
                + self.tls_args,
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=open(os.path.join(self.folder, "stderr"), "a"), start_new_session=True)
            for _ in range(400):
                if os.path.exists(port_file) and open(port_file).read().strip():
                    self.ports[n] = int(open(port_file).read())
                    break
                time.sleep(0.025)
            else:
                raise SystemExit("soak: tarnhost did not start")

    def stop(self, sig=signal.SIGTERM, node=None):
        for n in range(self.nodes) if node is None else [node]:
            process = self.processes[n]
            if process and process.poll() is None:
                process.send_signal(sig)
                try:
                    process.wait(20)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()

    def close(self):
        self.stop()
        if self.pg:
            self.pg.stop()

    def leaks(self):
        """What the sanitizers reported when a server stopped."""
        text = open(os.path.join(self.folder, "stderr")).read() if os.path.exists(os.path.join(self.folder, "stderr")) else ""
        return [line for line in text.splitlines() if "ERROR: " in line or "runtime error" in line]

    def rss_kib(self):
        try:
            for line in open("/proc/%d/status" % self.processes[0].pid):
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        except OSError:
            pass
        return None

    def member_lines(self, member):
        out = subprocess.run([TARNHOST, "dump"] + self.where + [member_name(member)], capture_output=True, text=True)
        if out.returncode != 0:
            raise ConversationError("dump failed: " + out.stderr)
        return [line.strip('"') for line in out.stdout.splitlines()[1:]]

    def integrity(self):
        """PRAGMA integrity_check of SQLite; of PostgreSQL, that it answers."""
        if self.pg:
            return self.pg.answers()
        with sqlite3.connect(self.db) as db:
            return db.execute("PRAGMA integrity_check").fetchone()[0]


def load(args):
    with tempfile.TemporaryDirectory(prefix="tarn-load-") as folder:
        share = 2 if args.pg_nodes else 1  # clients of one member
        host = Host(folder, args.big, args.pg_nodes)
        try:
            return run_load(args, host, share)
        finally:
            host.close()


def run_load(args, host, share):
    host.add_members((args.clients + share - 1) // share)
    host.start()
    samples, stop_sampling = [], threading.Event()

    def sample():
        while not stop_sampling.is_set():
            rss = host.rss_kib()
            if rss:
                samples.append((time.time(), rss))
            stop_sampling.wait(0.5)

    sampler = threading.Thread(target=sample)
    sampler.start()
    deadline = time.time() + args.limit
    results = {}
    failures = []
    downloaded, sent = [0], [0]
    shared = {"transfers": 0, "members checked": 0, "busy": 0}  # of the members clients share
    completed = {}  # member: the (client, version) of each upload into it that completed
    lock = threading.Lock()

    def client(c):
        last_version = None
        member = c // share
        for k in range(args.rounds):
            if time.time() > deadline:
                with lock:
                    failures.append("client %d: out of time before round %d" % (c, k))
                return
            try:
                pc = Pc(host.port_of(c))
                try:
                    if k % 2 == 0:
                        rows = decode_records(pc.statement("SELECT * FROM DEMO/BIG"))
                        pc.end_statement()
                        if len(rows) != args.big:
                            raise ConversationError("%d records of DEMO/BIG, not %d" % (len(rows), args.big))
                        with lock:
                            downloaded[0] += len(rows)
                            shared["transfers"] += 1
                        if share > 1:
                            whole_upload(pc, member, args.records)  # while the other client may upload it
                            with lock:
                                shared["members checked"] += 1
                                shared["transfers"] += 1
                    else:
                        while True:
                            try:
                                upload(pc, c, k, args.records, member)
                                break
                            except MemberBusy:
                                with lock:
                                    shared["busy"] += 1
                        counted = count(pc, c, member)
                        if counted != args.records:
                            raise ConversationError("COUNT(*) %d after %d records" % (counted, args.records))
                        last_version = k
                        with lock:
                            sent[0] += args.records
                            shared["transfers"] += 1
                            completed.setdefault(member, []).append((c, k))
                finally:
                    pc.close()
            except (ConversationError, OSError) as e:
                with lock:
                    failures.append("client %d round %d: %s" % (c, k, e))
                return
        results[c] = last_version

    started = time.time()
    threads = [threading.Thread(target=client, args=(c,)) for c in range(args.clients)]
    for t in threads:
        t.start()
    for t in threads:
        t.join(max(1, deadline - time.time() + WAIT))
    took = time.time() - started
    stop_sampling.set()
    sampler.join()
    uploaded = 0
    for c, version in sorted(results.items()) if share == 1 else []:
        lines = host.member_lines(c)
        expected = [line_of(c, version, r).rstrip() for r in range(args.records)] if version is not None else []
        if lines != expected:
            failures.append("client %d: member holds %d records, not the %d of version %s" % (
                c, len(lines), len(expected), version))
        uploaded += len(lines)
    for m in range((args.clients + share - 1) // share) if share > 1 else []:
        # One of the uploads that completed, whole (the one that committed last).
        lines = host.member_lines(m)
        candidates = [[line_of(c, v, r).rstrip() for r in range(args.records)] for c, v in completed.get(m, [])]
        if lines not in (candidates or [[]]):
            failures.append("member %d holds %d records, none of its %d uploads whole" % (
                m, len(lines), len(candidates)))
        uploaded += len(lines)
        shared["members checked"] += 1
    host.stop()
    integrity = host.integrity()
    if integrity != "ok":
        failures.append("integrity_check: " + integrity)
    failures += ["tarnhost: " + line for line in host.leaks()]
    conversations = args.clients * args.rounds
    rss = [s[1] for s in samples]
    print("load: %d clients at once, %d conversations in %.1f s (%.1f per second)" % (
        args.clients, conversations, took, conversations / took))
    print("load: %d records downloaded and counted; %d uploaded, each upload counted by its conversation; "
          "the last upload of every %s (%d records) found record by record in its member" % (
              downloaded[0], sent[0], "client" if share == 1 else "member", uploaded))
    if rss:
        third = max(1, len(rss) // 3)
        print("load: tarnhost resident memory %d KiB at the start, %d KiB peak, %d KiB at the end; "
              "mean of the first third %d KiB, of the last third %d KiB (%d samples)" % (
                  rss[0], max(rss), rss[-1], sum(rss[:third]) / third, sum(rss[-third:]) / third, len(rss)))
    if share > 1:
        print("load: %d tarnhost nodes on one PostgreSQL database, clients spread over them, two clients of "
              "different nodes on each member: %d transfers, %d members checked whole (old or new), %d uploads "
              "waited for another upload of their member and tried again" % (
                  host.nodes, shared["transfers"], shared["members checked"], shared["busy"]))
    print("load: %s %s; sanitizer reports at the server's stop: %d" % (
        "database check" if host.pg else "integrity_check", integrity, len(host.leaks())))
    for f in failures:
        print("FAIL: " + f)
    return 1 if failures else 0


def kill(args):
    with tempfile.TemporaryDirectory(prefix="tarn-kill-") as folder:
        host = Host(folder, 10, args.pg_nodes)
        try:
            return run_kill(args, host)
        finally:
            host.close()


def run_kill(args, host):
    host.add_members(args.clients)
    host.start()
    versions = {c: [None] for c in range(args.clients)}  # versions a member may hold
    failures = []
    totals = {"interrupted": 0, "completed": 0, "old": 0, "new": 0, "kills": 0}
    for round_number in range(1, args.rounds + 1):
        # One server: SIGTERM in the odd rounds, SIGKILL in the even ones. Several: SIGKILL of one node a round,
        # each in turn, while the others serve on.
        sig = signal.SIGKILL if host.pg or round_number % 2 == 0 else signal.SIGTERM
        victim = round_number % host.nodes if host.pg else None
        outcome = {}
        # The clients of the node to be killed each stop after their first data message until it is.
        under_way, killed = threading.Semaphore(0), threading.Event()

        def midway():
            under_way.release()
            killed.wait(WAIT)

        def client(c):
            try:
                pc = Pc(host.port_of(c))
                upload(pc, c, round_number, args.records, midway=midway if c % host.nodes == victim else None)
                count(pc, c)  # the upload took effect before this answer
                pc.close()
                outcome[c] = "completed"
            except (ConversationError, OSError):
                outcome[c] = "interrupted"

        threads = [threading.Thread(target=client, args=(c,)) for c in range(args.clients)]
        for t in threads:
            t.start()
        if victim is None:
            delay = args.delay * (0.25 + 0.5 * (round_number % 4))  # 0.25 to 1.75 times --delay
            time.sleep(delay)
        else:
            started = time.time()
            for c in range(victim, args.clients, host.nodes):
                if not under_way.acquire(timeout=WAIT):
                    failures.append("round %d: the uploads of node %d did not get under way" % (round_number, victim))
                    break
            delay = time.time() - started
        host.stop(sig, victim)
        killed.set()
        totals["kills"] += 1
        for t in threads:
            t.join(WAIT)
        host.start(victim)
        integrity = host.integrity()
        if integrity != "ok":
            failures.append("round %d: integrity_check %s" % (round_number, integrity))
        for c in range(args.clients):
            lines = host.member_lines(c)
            candidates = {v: [line_of(c, v, r).rstrip() for r in range(args.records)] if v else []
                          for v in versions[c] + [round_number]}
            held = [v for v, expected in candidates.items() if lines == expected]
            if not held:
                failures.append("round %d client %d: member is a mix (%d records)" % (round_number, c, len(lines)))
                continue
            if outcome.get(c) == "completed" and held[0] != round_number:
                failures.append("round %d client %d: completed upload not in the member" % (round_number, c))
            if victim is not None and c % host.nodes != victim and outcome.get(c) != "completed":
                failures.append("round %d client %d: its node was not killed, yet its upload did not complete" % (
                    round_number, c))
            totals[outcome.get(c, "interrupted")] += 1
            totals["new" if held[0] == round_number else "old"] += 1
            versions[c] = [held[0]]
        print("kill: round %d (%s%s after %.2f s): %d uploads completed, %d interrupted; %s %s" % (
            round_number, signal.Signals(sig).name, "" if victim is None else " of node %d" % victim, delay,
            sum(1 for o in outcome.values() if o == "completed"),
            sum(1 for o in outcome.values() if o != "completed"),
            "database check" if host.pg else "integrity_check", integrity))
    host.stop()
    if host.pg:
        print("kill: %d tarnhost nodes on one PostgreSQL database, %d kills (SIGKILL of one node in the middle of "
              "the uploads, the others serving on)" % (host.nodes, totals["kills"]))
    print("kill: %d member checks: %d old, %d new, no mix; %d uploads completed, %d interrupted" % (
        totals["old"] + totals["new"], totals["old"], totals["new"], totals["completed"], totals["interrupted"]))
    for f in failures:
        print("FAIL: " + f)
    return 1 if failures else 0

def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("mode", choices=("load", "kill"))
    parser.add_argument("--clients", type=int, default=60)
    parser.add_argument("--rounds", type=int, default=6)
    parser.add_argument("--records", type=int, default=500)
    parser.add_argument("--big", type=int, default=2000, help="records of DEMO/BIG (load)")
    parser.add_argument("--limit", type=int, default=600, help="seconds for the whole load run")
    parser.add_argument("--delay", type=float, default=0.3,
                        help="seconds before the host is stopped, varied by round (kill)")
    parser.add_argument("--tls", action="store_true", help="every conversation over TLS")
    parser.add_argument("--pg-nodes", type=int, default=0, metavar="N",
                        help="N tarnhost nodes on one private PostgreSQL database (0: one tarnhost on SQLite)")
    args = parser.parse_args(argv[1:])
    if args.tls:
        global TLS
        TLS = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)  # verifies, and trusts only the run's CA
        TLS.minimum_version = ssl.TLSVersion.TLSv1_2
    if not os.access(TARNHOST, os.X_OK):
        raise SystemExit("soak: no tarnhost at %s" % TARNHOST)
    if args.pg_nodes < 0 or args.pg_nodes == 1 and args.mode == "kill":
        raise SystemExit("soak: kill --pg-nodes needs 2 nodes or more (one to kill, one serving)")
    socket.setdefaulttimeout(WAIT)
    return load(args) if args.mode == "load" else kill(args)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
