#!/usr/bin/env python3
"""trcdump on a trace that the tracing build wrote under Wine.

    read_trace.py TRCDUMP TRACE

Forwards and with --reverse it must print the same records, the table
first; a copy cut off inside a record in the middle must be reported as
damaged at that record, after the whole records before it.
"""
import os
import re
import subprocess
import sys
import tempfile

RECORD = re.compile(r"^Record (\d+) at offset (\d+), (\d+) bytes", re.M)


def dump(trcdump, path, *options):
    run = subprocess.run([trcdump, *options, path], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         text=True, timeout=60)
    if run.returncode not in (0, 1):
        sys.exit("trcdump %s failed (%d): %s" % (" ".join(options), run.returncode, run.stderr))
    return run.returncode, run.stdout


def blocks(text):
    """The text of each record, keyed by its heading's number and offset."""
    return [(int(h.group(1)), int(h.group(2)), int(h.group(3)), text[h.start():text.find("\n\n", h.start())])
            for h in RECORD.finditer(text)]


def check(condition, text):
    if not condition:
        sys.exit("read_trace: " + text)


def main(trcdump, path):
    code, forwards = dump(trcdump, path)
    check(code == 0, "the whole trace is reported damaged:\n" + forwards[-2000:])
    code, backwards = dump(trcdump, path, "--reverse")
    check(code == 0, "the whole trace is reported damaged backwards:\n" + backwards[-2000:])
    check(forwards.startswith("Translation table EBCDIC to ASCII"), "no table at the start")
    ahead, back = blocks(forwards), blocks(backwards)
    check(len(ahead) >= 4 and len(ahead) % 2 == 0, "%d records" % len(ahead))
    check([b[0] for b in ahead] == list(range(1, len(ahead) + 1)), "records not numbered in order")
    check(ahead == back[::-1], "backwards the records differ from forwards")
    check(forwards.endswith("\n%d records\n" % len(ahead)), "no record count at the end")
    check("TF_OPEN_TRANSFER" in forwards and "|SELECT" in forwards, "no open with its statement text")

    # Cut inside the middle record: the records before it, then the damage.
    number, offset, length, _ = ahead[len(ahead) // 2]
    with open(path, "rb") as f:
        data = f.read()
    with tempfile.TemporaryDirectory() as folder:
        cut = os.path.join(folder, "cut.trc")
        with open(cut, "wb") as f:
            f.write(data[:offset + length - 1])
        code, damaged = dump(trcdump, cut)
        check(code == 1, "the cut copy is not reported damaged")
        check([b[:3] for b in blocks(damaged)] == [b[:3] for b in ahead[:number - 1]],
              "the records before the cut are not the same")
        check(("Damaged record %d at offset %d: record length %d goes beyond the end of the file"
               % (number, offset, length)) in damaged, "damage not reported at record %d:\n%s"
              % (number, damaged[-600:]))
        check(damaged.endswith("%d records, then a damaged one\n" % (number - 1)), "no count of whole records")
        code, damaged = dump(trcdump, cut, "--reverse")
        check(code == 1 and ("Damaged record 1 from the end, ending at offset %d" % (offset + length - 1)) in damaged,
              "the cut copy is not reported damaged at its end backwards:\n" + damaged[-600:])
    print("read_trace: %d records both ways; the cut copy damaged at record %d" % (len(ahead), number))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
