#!/usr/bin/env python3
"""The Windows packages installed as a user installs them, in a Wine prefix
of their own.

windows.sh --no-build packages the MinGW tree; then, in one fresh prefix:
the installer runs silently over a Windows directory that already holds the
user's EHNAPPC.INI; TARNXFR from Program Files downloads a member of a
tarnhost the test starts and uploads it again into a new member; opening a
request file through the registry's open command of its type runs it; a
second install over the first keeps the settings and repairs the program
files; the uninstaller removes what was installed and keeps the settings
and the user's own files; an install over an earlier release (0.9.0, built
from the same script with one more file) takes its folder and leaves none
of its files behind. The zip holds the same program files.

    install_test.py

Needs $TARN_BUILD (default build/) with the native tarnhost and the MinGW
tree built. Its files are in $TARN_BUILD/win32/tests/windows_install/, the
prefix too when a check failed. Exit status 0 when every check held.
"""
import os
import shutil
import signal
import subprocess
import sys
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(HERE)))
BUILD = os.environ.get("TARN_BUILD") or os.path.join(ROOT, "build")
TARNHOST = os.path.join(BUILD, "native", "bin", "tarnhost")
VERSION_HEADER = os.path.join(BUILD, "win32", "generated", "tarn_version.h")
STATE = os.path.join(BUILD, "win32", "tests", "windows_install")
PREFIX = os.path.join(STATE, "prefix")
DIST = os.path.join(STATE, "dist")
C = os.path.join(PREFIX, "drive_c")
WINDIR = os.path.join(C, "windows")
PROGRAM_DIR = os.path.join(C, "Program Files", "Tarnview Transfer")
PROGRAM_WIN = "C:\\Program Files\\Tarnview Transfer"
START_MENU = os.path.join(C, "ProgramData", "Microsoft", "Windows", "Start Menu", "Programs", "Tarnview Transfer")
UNINSTALL_KEY = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TarnviewTransfer"
FOLDER = "TARNPKG"  # C:\TARNPKG: the user's request and data files
SYSTEM = "PKGHOST"
RUN_LIMIT = 120     # seconds any one program may take
ITEMS = "NAME,QTY,PRICE\nBOLT,120,0.25\nNUT,4000,0.05\nWASHER,7,12.50\n"

failures = []


def check(condition, what):
    print(("ok: " if condition else "FAIL: ") + what, flush=True)
    if not condition:
        failures.append(what)


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("cp1252"))


def wine_env():
    env = dict(os.environ)
    env.pop("WINEPATH", None)  # only what the installer installed is found
    env.pop("DISPLAY", None)
    env.update(WINEPREFIX=PREFIX, WINEARCH="win32", WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=",
               LC_ALL="en_US.UTF-8", LANG="en_US.UTF-8")
    return env


def run(command, output_name):
    """Runs a command for at most RUN_LIMIT seconds, its output in STATE; its exit status (None: too long)."""
    with open(os.path.join(STATE, output_name + ".txt"), "wb") as output:
        process = subprocess.Popen(command, cwd=STATE, env=wine_env(), stdin=subprocess.DEVNULL, stdout=output,
                                   stderr=output, start_new_session=True)
    try:
        return process.wait(RUN_LIMIT)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()
        return None


def wait_for(condition):
    """Waits until condition() holds, at most RUN_LIMIT seconds; whether it held."""
    deadline = time.monotonic() + RUN_LIMIT
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.1)
    return True


def wine(*arguments, name="wine"):
    return run(["wine"] + list(arguments), name)


def registry_value(key, value=None):
    """A registry value of the prefix (REG_SZ), or None."""
    out = subprocess.run(["wine", "reg", "query", key] + (["/v", value] if value else ["/ve"]), env=wine_env(),
                         stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=RUN_LIMIT)
    if out.returncode != 0:
        return None
    for line in out.stdout.decode("utf-8", "replace").splitlines():
        if "REG_SZ" in line:
            return line.split("REG_SZ", 1)[1].strip()
    return None


def windows_arguments(command):
    """The arguments of a Windows command line (quotes group, as the C runtime reads them)."""
    arguments, current, quoted, started = [], "", False, False
    for c in command:
        if c == '"':
            quoted, started = not quoted, True
        elif c in " \t" and not quoted:
            if started:
                arguments.append(current)
            current, started = "", False
        else:
            current, started = current + c, True
    if started:
        arguments.append(current)
    return arguments


class Host:
    """tarnhost on a free loopback port, serving PKGTEST/ITEMS."""

    def __init__(self):
        self.folder = os.path.join(STATE, "host")
        os.makedirs(self.folder)
        self.db = os.path.join(self.folder, "host.db")
        csv = os.path.join(self.folder, "items.csv")
        write(csv, ITEMS)
        for command in (["demo-db", self.db, "--records", "1"],
                        ["create-library", "--db", self.db, "PKGTEST"],
                        ["create-file", "--db", self.db, "PKGTEST/ITEMS", "NAME:CHAR(8)", "QTY:ZONED(5)",
                         "PRICE:PACKED(7,2)"],
                        ["create-member", "--db", self.db, "PKGTEST/ITEMS(ITEMS)"],
                        ["load", "--db", self.db, "PKGTEST/ITEMS", csv]):
            subprocess.run([TARNHOST] + command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run([os.path.join(ROOT, "tools", "tarnhost-serve"), TARNHOST, self.db, self.folder,
                        os.path.join(self.folder, "tarnhost.log")], check=True)
        self.port = int(read(os.path.join(self.folder, "port")))

    def create_member(self, member):
        subprocess.run([TARNHOST, "create-member", "--db", self.db, "PKGTEST/ITEMS(%s)" % member], check=True,
                       stdout=subprocess.DEVNULL)

    def dump(self, member):
        out = subprocess.run([TARNHOST, "dump", "--db", self.db, "PKGTEST/ITEMS(%s)" % member],
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        return out.stdout if out.returncode == 0 else None

    def stop(self):
        pid = read(os.path.join(self.folder, "pid"))
        if pid:
            try:
                os.kill(int(pid), signal.SIGTERM)
            except OSError:
                pass


def download_request(name):
    return ("TRTOPC\r\nPackage test\r\nFROM        PKGTEST/ITEMS(ITEMS)\r\nSELECT      *\r\nWHERE\r\nORDER BY\r\n3\r\n"
            "C:\\%s\\%s.TXT\r\n1311\r\n 8011 661\r\nC:\\%s\\%s.FDF\r\n12\r\nJOIN BY\r\nGROUP BY\r\nHAVING\r\n"
            "SYSTEM      %s\r\nOPTIONS     2:-.HMSISO\r\n\x1a") % (FOLDER, name, FOLDER, name, SYSTEM)


def upload_request(name, member):
    return ("TRFRPC\r\nPackage test\r\nTO          PKGTEST/ITEMS(%s)\r\nC:\\%s\\%s.TXT\r\n11\r\n"
            "C:\\%s\\%s.FDF\r\n3     1\r\n\r\n\r\n\r\nSYSTEM      %s\r\nOPTIONS     2:-.HMSISO\r\n\x1a"
            ) % (member, FOLDER, name, FOLDER, name, SYSTEM)


def run_request(command, name, outcome):
    """Runs one request (command: the arguments after "wine"); whether the log reports outcome."""
    log = os.path.join(WINDIR, "TARNXFR.LOG")
    if os.path.exists(log):
        os.remove(log)
    status = wine(*command, name=name)
    check(status is not None, "%s: TARNXFR ended in time" % name)
    text = (read(log) or b"").decode("cp1252")
    if outcome not in text:
        print(text + (read(os.path.join(STATE, name + ".txt")) or b"").decode("utf-8", "replace"), flush=True)
    return outcome in text


def installed_files(top):
    """The files under a folder, as paths relative to it."""
    found = set()
    for folder, _, files in os.walk(top):
        for name in files:
            found.add(os.path.relpath(os.path.join(folder, name), top))
    return found


def shipped_files():
    """windows/files.txt: {path in the program folder: path in the MinGW tree}."""
    files = {}
    with open(os.path.join(HERE, "files.txt")) as f:
        for line in f:
            fields = line.split()
            if len(fields) == 3 and not fields[0].startswith("#"):
                files[fields[2]] = os.path.join(BUILD, "win32", fields[1])
    return files


def older_installer(shipped):
    """The installer of an earlier release, 0.9.0, that shipped one more library: the same script over a
    program folder of its own."""
    folder = os.path.join(STATE, "older")
    stage = os.path.join(folder, "stage")
    files = dict((to, read(source)) for to, source in shipped.items())
    files["OLDPART.DLL"] = b"a library of the earlier release"
    lines = []
    for to, data in files.items():
        write(os.path.join(stage, to), data)
        lines.append('Delete "$INSTDIR\\%s"' % to.replace("/", "\\"))
    lines.append('RMDir "$INSTDIR\\Trace"')
    write(os.path.join(folder, "uninstall.nsh"), "\n".join(lines) + "\n")
    setup = os.path.join(folder, "TarnviewTransfer-0.9.0-setup.exe")
    subprocess.run(["makensis", "-V2", "-DVERSION=0.9.0", "-DSTAGE=" + stage,
                    "-DSETTINGS=" + os.path.join(ROOT, "tools", "wine-windir"),
                    "-DUNINSTALL_LIST=" + os.path.join(folder, "uninstall.nsh"), "-DOUTFILE=" + setup,
                    os.path.join(HERE, "tarnview-setup.nsi")], check=True, stdout=subprocess.DEVNULL)
    return setup


def make_prefix():
    env = wine_env()
    for command in (["wineboot", "--init"],
                    ["wine", "reg", "add", "HKCU\\Software\\Wine\\Drivers", "/v", "Graphics", "/t", "REG_SZ", "/d",
                     "null", "/f"],
                    ["wine", "reg", "add", "HKCU\\Software\\Wine\\WineDbg", "/v", "ShowCrashDialog", "/t",
                     "REG_DWORD", "/d", "0", "/f"]):
        subprocess.run(command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True, timeout=300)
    subprocess.run(["wineserver", "-w"], env=env, timeout=300)
    # The background processes once, with their output detached.
    subprocess.run(["wine", "cmd", "/c", "exit"], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=300)


def main():
    for needed in (TARNHOST, VERSION_HEADER):
        if not os.path.exists(needed):
            sys.exit("install_test: %s is not built" % needed)
    version = read(VERSION_HEADER).decode().split('TARN_VERSION_STRING "', 1)[1].split('"', 1)[0]
    if os.path.exists(STATE):
        shutil.rmtree(STATE)
    os.makedirs(STATE)

    subprocess.run([os.path.join(ROOT, "tools", "package", "windows.sh"), "--no-build"], check=True,
                   env=dict(os.environ, TARN_BUILD=BUILD, TARN_DIST=DIST), stdout=subprocess.DEVNULL)
    setup = os.path.join(DIST, "TarnviewTransfer-%s-setup.exe" % version)
    archive = os.path.join(DIST, "TarnviewTransfer-%s-win32.zip" % version)
    check(os.path.exists(setup) and os.path.exists(archive), "windows.sh made the installer and the zip")
    shipped = shipped_files()

    host = Host()
    try:
        make_prefix()
        # The user's router settings are there before the first install.
        users_router = ("[Systems]\r\n%s=127.0.0.1:%d\r\n[Router]\r\nDefault=%s\r\nUserId=QUSER\r\n"
                        % (SYSTEM, host.port, SYSTEM))
        write(os.path.join(WINDIR, "EHNAPPC.INI"), users_router)

        # A silent install.
        check(wine(setup, "/S", name="install") == 0, "the silent install exits with 0")
        files = installed_files(PROGRAM_DIR)
        check(set(shipped) | {"uninstall.exe"} == files, "Program Files holds the shipped files and the uninstaller: %s"
              % sorted(files))
        check(all(read(os.path.join(PROGRAM_DIR, to)) == read(source) for to, source in shipped.items()),
              "the installed files are those of the tree")
        check(os.path.exists(os.path.join(PROGRAM_DIR, "Trace", "HOSTXFR.DLL")), "the tracing build is in Trace")
        check(os.path.exists(os.path.join(START_MENU, "Tarnview Transfer.lnk")), "the Start menu has the entry")
        check(read(os.path.join(WINDIR, "EHNAPPC.INI")) == users_router.encode(),
              "the user's EHNAPPC.INI is kept as it was")
        check(read(os.path.join(WINDIR, "TARN.INI")) == read(os.path.join(ROOT, "tools", "wine-windir", "TARN.INI")),
              "TARN.INI, missing before, is installed")
        check(registry_value(UNINSTALL_KEY, "DisplayVersion") == version, "the uninstall entry has version " + version)

        # The zip holds the same program files.
        with zipfile.ZipFile(archive) as z:
            top = "TarnviewTransfer-%s/" % version
            in_zip = {n[len(top):]: z.read(n) for n in z.namelist() if n.startswith(top) and not n.endswith("/")}
        check({to: read(source) for to, source in shipped.items()} ==
              {n: data for n, data in in_zip.items() if not n.startswith("Windows/")},
              "the zip holds the shipped files")
        check(all(in_zip.get("Windows/" + n) == read(os.path.join(ROOT, "tools", "wine-windir", n))
                  for n in ("TARN.INI", "EHNAPPC.INI")), "the zip holds the first settings in Windows/")

        # TARNXFR from Program Files: a download, and its file uploaded again.
        write(os.path.join(C, FOLDER, "DL.TTO"), download_request("ITEMS"))
        program = PROGRAM_WIN + "\\TARNXFR.EXE"
        check(run_request([program, "C:\\%s\\DL.TTO" % FOLDER], "download", "File received."),
              "TARNXFR from Program Files downloads")
        check(read(os.path.join(C, FOLDER, "ITEMS.TXT")) is not None, "the download wrote ITEMS.TXT")
        host.create_member("COPY")
        write(os.path.join(C, FOLDER, "UL.TFR"), upload_request("ITEMS", "COPY"))
        check(run_request([program, "C:\\%s\\UL.TFR" % FOLDER], "upload", "File sent."),
              "TARNXFR from Program Files uploads")
        check(host.dump("COPY") is not None and host.dump("COPY") == host.dump("ITEMS"),
              "the uploaded member holds the downloaded records")

        # Opening a request file runs what its type's open command says.
        types = {".tto": ("TarnviewTransfer.Download", "ASSOC.TTO", download_request("ASSOC"), "File received."),
                 ".tfr": ("TarnviewTransfer.Upload", "ASSOC.TFR", upload_request("ITEMS", "ASSOC"), "File sent.")}
        host.create_member("ASSOC")
        for extension, (kind, name, text, outcome) in types.items():
            check(registry_value("HKCR\\" + extension) == kind, "%s files are of the type %s" % (extension, kind))
            command = registry_value("HKCR\\%s\\shell\\open\\command" % kind) or ""
            arguments = windows_arguments(command)
            check(arguments[:1] == [program] and arguments[1:] == ["%1"],
                  "%s opens with the installed TARNXFR: %s" % (extension, command))
            request = "C:\\%s\\%s" % (FOLDER, name)
            write(os.path.join(C, FOLDER, name), text)
            check(run_request([a.replace("%1", request) for a in arguments], "open" + extension, outcome),
                  "opening %s runs it" % name)
        check(host.dump("ASSOC") == host.dump("ITEMS"), "the opened upload request filled its member")

        # A second install over the first: settings kept, program files repaired.
        settings = read(os.path.join(WINDIR, "TARN.INI")) + b"\r\n[User]\r\nMine=Yes\r\n"
        write(os.path.join(WINDIR, "TARN.INI"), settings)
        write(os.path.join(PROGRAM_DIR, "TARNXFRR.US"), b"damaged")
        check(wine(setup, "/S", name="reinstall") == 0, "the install over the first exits with 0")
        check(read(os.path.join(WINDIR, "TARN.INI")) == settings, "the second install keeps the user's TARN.INI")
        check(read(os.path.join(WINDIR, "EHNAPPC.INI")) == users_router.encode(),
              "the second install keeps the user's EHNAPPC.INI")
        check(read(os.path.join(PROGRAM_DIR, "TARNXFRR.US")) == read(shipped["TARNXFRR.US"]),
              "the second install puts the program files back")
        check(installed_files(PROGRAM_DIR) == files, "the second install goes into the same folder")

        # The uninstaller: what was installed goes, the user's files stay.
        write(os.path.join(PROGRAM_DIR, "MINE.TTO"), download_request("MINE"))
        check(wine(PROGRAM_WIN + "\\uninstall.exe", "/S", name="uninstall") == 0, "the silent uninstall exits with 0")
        # It runs on from a copy of itself: wait for the files to go.
        check(wait_for(lambda: installed_files(PROGRAM_DIR) == {"MINE.TTO"}),
              "the uninstaller removes the installed files: left %s" % sorted(installed_files(PROGRAM_DIR)))
        check(wait_for(lambda: registry_value(UNINSTALL_KEY, "DisplayName") is None), "the uninstall entry is gone")
        check(not os.path.exists(START_MENU), "the Start menu entry is gone")
        for extension, (kind, _, _, _) in types.items():
            check(registry_value("HKCR\\" + extension) is None and
                  registry_value("HKCR\\%s\\shell\\open\\command" % kind) is None,
                  "the %s file type is gone" % extension)
        check(read(os.path.join(WINDIR, "TARN.INI")) == settings, "the uninstaller keeps the user's TARN.INI")
        check(read(os.path.join(WINDIR, "EHNAPPC.INI")) == users_router.encode(),
              "the uninstaller keeps the user's EHNAPPC.INI")
        check(read(os.path.join(C, FOLDER, "ITEMS.TXT")) is not None, "the user's data files stay")

        # An earlier release in a folder of the user's choice: the new one
        # goes into that folder, leaves nothing of the earlier one behind
        # and takes over its entry.
        elsewhere, elsewhere_win = os.path.join(C, "Apps", "Tarnview"), "C:\\Apps\\Tarnview"
        check(wine(older_installer(shipped), "/S", "/D=" + elsewhere_win, name="install_older") == 0,
              "the earlier release installs into C:\\Apps")
        check(os.path.exists(os.path.join(elsewhere, "OLDPART.DLL")) and
              registry_value(UNINSTALL_KEY, "DisplayVersion") == "0.9.0", "the earlier release is installed")
        write(os.path.join(elsewhere, "MINE.TTO"), download_request("MINE"))
        check(wine(setup, "/S", name="upgrade") == 0, "the upgrade exits with 0")
        check(installed_files(elsewhere) == files | {"MINE.TTO"},
              "the upgrade replaces the earlier release in its folder, the user's file kept: %s"
              % sorted(installed_files(elsewhere)))
        check(not os.path.exists(PROGRAM_DIR + "/TARNXFR.EXE"), "the upgrade makes no second copy")
        check(registry_value(UNINSTALL_KEY, "DisplayVersion") == version, "the upgrade's entry has version " + version)
        check(read(os.path.join(WINDIR, "TARN.INI")) == settings, "the upgrade keeps the user's TARN.INI")
        check(wine(elsewhere_win + "\\uninstall.exe", "/S", name="uninstall_elsewhere") == 0, "its uninstall")
        check(wait_for(lambda: installed_files(elsewhere) == {"MINE.TTO"}),
              "the uninstaller removes what the upgrade installed")
    finally:
        host.stop()
        subprocess.run(["wineserver", "-k"], env=wine_env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-w"], env=wine_env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # The prefix stays for a look after a failure only.
    if not failures:
        shutil.rmtree(PREFIX, ignore_errors=True)
    print("%d checks failed" % len(failures) if failures else "the Windows packages install, run and uninstall")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
