#!/usr/bin/env python3
"""Compares the table of format texts with the string table of a resource
script, so that a text whose printf conversions differ from what its
callers pass fails the build:

    check_text_formats.py STRINGS.RC RESOURCE_IDS.H TEXT_FORMATS.DEF [STAMP]

Every text of STRINGS.RC with a conversion must be in TEXT_FORMATS.DEF with
the same conversions in the same order, and every entry of the table must
name a text with exactly those conversions. Each mismatch is reported with
its text number; the exit status is 1 when there is one. STAMP, when given,
is written after a clean comparison.
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_string_table import entries  # noqa: E402  (the one reader of the string table)

# A printf conversion as text_format.cpp reads it: "%%" is none, and a '%'
# that begins no valid conversion keeps what it has, matching no entry.
CONVERSION = re.compile(r'%(?:%|[-+ #0]*(?:\*|\d*)(?:\.(?:\*|\d*))?(?:hh|ll|I64|I32|h|l|L|j|z|t|q)?'
                        r'[diouxXeEfFgGaAcspn]?)')
DEFINE = re.compile(r'^\s*#\s*define\s+(\w+)\s+(\d+)\b', re.M)
ENTRY = re.compile(r'^\s*TARN_TEXT_FORMAT\(\s*(\w+)\s*,\s*"([^"]*)"\s*\)\s*$')


def conversions(text):
    return " ".join(c for c in CONVERSION.findall(text) if c != "%%")


def read_table(path, numbers):
    """The table's entries as {number: conversions}, and its own faults."""
    table, faults = {}, []
    with open(path, encoding="ascii") as f:
        for line_number, line in enumerate(f, 1):
            if not line.strip() or line.lstrip().startswith("//"):
                continue
            m = ENTRY.match(line)
            if not m:
                faults.append("%s:%d: not an entry of the table" % (path, line_number))
                continue
            name, wanted = m.groups()
            number = int(name) if name.isdigit() else numbers.get(name)
            if number is None:
                faults.append("%s:%d: %s is no text number" % (path, line_number, name))
            elif number in table:
                faults.append("text %d (%s) is in the table twice" % (number, name))
            else:
                table[number] = wanted
    return table, faults


def compare(texts, table):
    faults = []
    for number, text in texts.items():
        found = conversions(text)
        if number in table:
            if found != table[number]:
                faults.append('text %d has the conversions "%s"; its callers pass "%s"' %
                              (number, found, table[number]))
        elif found:
            faults.append('text %d has the conversions "%s" and is not in the table of format texts' %
                          (number, found))
    for number in sorted(set(table) - set(texts)):
        faults.append("text %d of the table of format texts is not in the string table" % number)
    return faults


def main(argv):
    if len(argv) not in (4, 5):
        sys.stderr.write(__doc__)
        return 2
    rc_path, ids_path, table_path = argv[1:4]
    with open(rc_path, encoding="cp1252") as f:
        texts = dict(entries(f.read()))
    with open(ids_path, encoding="cp1252") as f:
        numbers = {name: int(value) for name, value in DEFINE.findall(f.read())}
    table, faults = read_table(table_path, numbers)
    faults += compare(texts, table)
    for fault in faults:
        sys.stderr.write("%s: %s\n" % (os.path.basename(rc_path), fault))
    if faults:
        return 1
    if len(argv) == 5:
        with open(argv[4], "w", encoding="ascii") as f:
            f.write("%d format texts match\n" % len(table))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
