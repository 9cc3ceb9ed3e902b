#!/usr/bin/env python3
"""Writes the seed inputs of a fuzz target into a folder.

    seeds.py TARGET FOLDER

The seeds come from the test fixtures of the tree (request files, PC file
descriptions and PC files, the statements of the host tests) and, for the
protocol targets, from a few conversations built here the way the tests
build them.
"""
import glob
import hashlib
import os
import re
import struct
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def files(*patterns):
    out = []
    for p in patterns:
        out += sorted(glob.glob(os.path.join(ROOT, p)))
    return [open(f, "rb").read() for f in out]


def statements():
    found = set()
    for f in glob.glob(os.path.join(ROOT, "hostserver/**/tests*/*.cpp"), recursive=True) + \
            glob.glob(os.path.join(ROOT, "hostxfr/tests/e2e/*.cpp")):
        for m in re.finditer(r'"((?:SELECT|EXTRACT|REPLACE|OPTIONS)[^"\\]*)"', open(f, encoding="utf-8").read()):
            found.add(m.group(1))
    return sorted(s.encode("cp1252", "replace") for s in found)


def ebcdic(text):
    return text.encode("cp037")


def message(body):
    return struct.pack(">H", len(body) + 4) + b"\x14\x08" + body


def frame(kind, payload=b""):
    return struct.pack(">BBH", kind, 0, len(payload)) + payload


def description(kind, byte3, byte4, digits, flags, name):
    n = ebcdic(name)
    return struct.pack(">HBBBBB", 7 + len(n), kind, byte3, byte4, digits, flags | len(n)) + n


def literal(data):
    out = b""
    for i in range(0, len(data), 63):
        chunk = data[i:i + 63]
        out += bytes([len(chunk)]) + chunk
    return out


def hostxfr_reply():
    fields = description(2, 0, 5, 0, 0, "NAME") + description(3, 2, 5, 5, 0, "AMT") + \
             description(2, 0, 8, 0, 0x40, "NOTE")
    record = literal(ebcdic("ABCDE")) + literal(b"\xF0\xF1\xF2\xF3\xD4") + \
             literal(b"\x00\x03") + literal(ebcdic("XYZ")) + bytes([0x85]) + bytes([0xC3, 0xF0])
    stream = fields + record * 3
    seeds = []
    for mode, form, conv, body in ((0, 1, 1, 0), (0, 1, 0x81, 16), (0x10, 1, 2, 0), (1, 0x41, 0, 0),
                                   (2, 0x80, 1, 0), (3, 0, 0, 0), (4, 1, 17, 7)):
        seeds.append(bytes([mode, form, 3, conv, body]) + stream)
    # A status report instead of the open reply.
    text = ebcdic("IWS9812 File FILE in library LIB not found.")
    seeds.append(bytes([0x08, 0, 0, 0, 0]) + bytes([12 + len(text)]) +
                 message(b"\x31\x00\x00\x00\x00\x00" + struct.pack(">H", len(text)) + text)[:255])
    return seeds


def conversation(*statements_and_data):
    out = frame(0x01, b"S1      " + b"QUSER     " + b"\x30\xF0\xF1\xF6")
    out += frame(0x10, bytes.fromhex("000A1408FF0314140010")) + frame(0x11)
    for item in statements_and_data:
        out += item
    return out


def host_frames():
    select = frame(0x10, message(ebcdic("SELECT * FROM DEMO/TYPES"))) + frame(0x11)
    replace = frame(0x10, message(ebcdic("REPLACE * INTO LIB/FILE"))) + frame(0x11)
    data = frame(0x10, message(b"\xF1" * 20)) + frame(0x10, message(b"\xF2" * 21))
    return [
        conversation(select, frame(0x12), frame(0x14, b"\x02")),
        conversation(replace, frame(0x12), data, frame(0x13, b"\x00"), frame(0x14, b"\x00")),
        conversation(select, frame(0x13, b"\x01"), frame(0x15), frame(0x14, b"\x09")),
        conversation(frame(0x10, message(ebcdic("OPTIONS")[:3])), frame(0x10, ebcdic("OPTIONS")[3:]), frame(0x11)),
    ]


def data_message():
    return [bytes([k]) + bytes(range(256)) * 2 for k in (0, 1, 2, 3, 0x11, 0x23)] + \
           [bytes([k]) + b"\xF0" * 300 for k in (0, 1, 2, 3)]


def kvdtw():
    texts = [b"123.45", b"-9", b"  +17", b"1,5", b"99999999999", b"ABCDEF", b"0F1a", b"-", b"", b"12 34-"]
    return [bytes([routine, length, decimals]) + t
            for routine in range(6) for (length, decimals) in ((7, 2), (3, 0), (1, 0)) for t in texts]


def upload_readers():
    # Byte 0: the PC file type (index into the fuzzer's list), then the file.
    seeds = []
    for index, pattern in ((0, "program/tests/download/expected/type1.txt"),
                           (2, "program/tests/download/expected/type3*.bas"),
                           (4, "program/tests/download/expected/type5*.dif"),
                           (4, "program/tests/download/expected/empty.dif")):
        for content in files(pattern):
            seeds.append(bytes([index]) + content)
            seeds.append(bytes([index | 0x18]) + content)
    for index in (1, 3, 5, 6):
        seeds.append(bytes([index]) + bytes(range(48)) * 4)
    return seeds


def workbook(sheet_rows, strings, level=None):
    """A small workbook: the sheet's rows (XML) and its shared strings; deflate level 0 stores the bytes."""
    import io
    import zipfile
    sst = "".join("<si><t>%s</t></si>" % s for s in strings)
    parts = {
        "[Content_Types].xml": '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>',
        "xl/workbook.xml": '<workbook><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>',
        "xl/_rels/workbook.xml.rels": '<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/>'
                                      '</Relationships>',
        "xl/sharedStrings.xml": "<sst>%s</sst>" % sst,
        "xl/worksheets/sheet1.xml": "<worksheet><sheetData>%s</sheetData></worksheet>" % sheet_rows,
    }
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED, compresslevel=level) as z:
        for name, text in parts.items():
            z.writestr(name, text)
    return out.getvalue()


def cut_short(archive, member):
    """The archive with the compressed size its directory records for member halved."""
    out = bytearray(archive)
    at = struct.unpack_from("<I", out, out.rfind(b"PK\x05\x06") + 16)[0]
    while out[at:at + 4] == b"PK\x01\x02":
        name_length, extra, comment = struct.unpack_from("<HHH", out, at + 28)
        if out[at + 46:at + 46 + name_length] == member.encode():
            struct.pack_into("<I", out, at + 20, struct.unpack_from("<I", out, at + 20)[0] // 2)
        at += 46 + name_length + extra + comment
    return bytes(out)


WORKBOOK_ROWS = ('<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="F1" t="s"><v>2</v></c>'
                 '</row><row r="2"><c r="A2" t="inlineStr"><is><t>A&amp;B</t></is></c><c r="B2"><v>12.5</v></c>'
                 '<c r="F2"><v>45352.5</v></c></row><row r="3"/>')
WORKBOOK_STRINGS = ["NAME", "AMT", "DAY"]


def table_files():
    # Byte 0: bit 7 workbook, bit 6 plain records, bits 1-5 the CSV options, bit 0 no heading row.
    csv = [b"NAME,AMT,QTY,NUM,RAW,DAY,HOUR,STAMP,NOTE\r\n\"A,\"\"b\",1.5,2,3,0AFF,2024-03-01,13:45:00,"
           b"2024-03-01 13:45:00.000001,x\r\n,,,,,,,,\r\n",
           b"\xef\xbb\xbfAMT;NAME\r\n1,5;\xc3\xbc\r\n", b"NOTE\tAMT\r\n\"open\r\n"]
    seeds = [bytes([choice]) + c for c in csv for choice in (0x00, 0x02, 0x04, 0x08, 0x41)]
    seeds.append(bytes([0x80]) + workbook(WORKBOOK_ROWS, WORKBOOK_STRINGS))
    # The sheet's deflate data cut short, the bytes stored as they stand.
    seeds.append(bytes([0x80]) + cut_short(workbook(WORKBOOK_ROWS, WORKBOOK_STRINGS, 0), "xl/worksheets/sheet1.xml"))
    return seeds


# Cells as other programs write them: character references, phonetic runs,
# formulas with and without their results, errors and booleans.
WORKBOOK_OTHER_ROWS = ('<row r="4"><c r="A4" t="inlineStr"><is><t>&#197;ke &#xFC;</t><rPh sb="0" eb="1"><t>x</t>'
                       '</rPh></is></c><c r="B4"><f>B2*2</f><v></v></c><c r="C4" t="e"><v>#N/A</v></c>'
                       '<c r="D4" t="b"><v>1</v></c><c r="E4" t="str"><f>A4</f><v>&#197;</v></c>'
                       '<c r="F4" t="s"><v>9</v></c></row>')


def workbook_sheet():
    # The shared strings, a zero byte, the sheet.
    strings = "<sst>" + "".join("<si><r><t>%s</t></r></si>" % s for s in WORKBOOK_STRINGS) + "</sst>"
    sheet = '<?xml version="1.0"?>\r\n<worksheet><sheetData>' + WORKBOOK_ROWS + WORKBOOK_OTHER_ROWS + \
        "</sheetData></worksheet>"
    return [(strings + "\0<worksheet><sheetData>" + WORKBOOK_ROWS + "</sheetData></worksheet>").encode(),
            (strings + "\0" + sheet).encode(),
            # Cut inside a row.
            (strings + "\0" + sheet[:sheet.index('<row r="4"') + 40]).encode()]


def trace_record(marker, data, function=1, named=None, buffer_length=4096):
    """One record of a call trace: the 80-byte header, the data, the length again."""
    length = len(data) + 82
    named = len(data) if named is None else named
    header = bytearray(80)
    struct.pack_into("<HIHhhB", header, 0, length, 1798192800, 7, -60, 0, marker)
    header[27] = function
    struct.pack_into("<HH", header, 32, buffer_length, named if marker == 1 else 0)
    header[40:50] = b"SYSTEM(S1)"
    struct.pack_into("<H", header, 70, named if marker == 2 else 0)
    struct.pack_into("<H", header, 78, 0 if marker == 1 else 8191)
    return bytes(header) + data + struct.pack("<H", length)


def trace_file():
    table = bytes(range(256))
    calls = trace_record(1, b"SELECT * FROM DEMO/CUSTOMER") + trace_record(2, ebcdic("CUSTNO")) + \
        trace_record(1, b"", 3) + trace_record(2, b"\x00" * 16, 5, named=43690, buffer_length=16)
    return [table + calls, calls, table + calls[:-5], calls[:100], table]


def settings_files():
    """The sample settings files and the cases of the reader's table."""
    cases = open(os.path.join(ROOT, "platform/ini/tests/profile_cases.h"), encoding="utf-8").read()
    texts = [bytes(m.group(1), "ascii").decode("unicode_escape").encode("latin-1")
             for m in re.finditer(r'\{"[^"]*", "((?:[^"\\]|\\.)*)"', cases)]
    return files("tools/wine-windir/*.INI") + texts


def request_files():
    whole = files("program/core/tests/fixtures/*", "tools/demo/*.tto", "tools/demo/*.tfr",
                  "program/tests/download/*.tto")
    # Each also without its last bytes (end-of-file byte, line feed,
    # carriage return), as editors that drop the final line end leave it.
    return whole + [f[:-n] for f in whole for n in (1, 2, 3) if len(f) > n]


def help_source():
    return files("resources/help/*.topics")


TARGETS = {
    "request_file": request_files,
    "fdf": lambda: files("program/tests/download/expected/*.fdf"),
    "upload_readers": upload_readers,
    "table_files": table_files,
    "workbook_sheet": workbook_sheet,
    "hostxfr_reply": hostxfr_reply,
    "host_frames": host_frames,
    "statement_parser": statements,
    "statement_engine": statements,
    "data_message": data_message,
    "kvdtw": kvdtw,
    "trace_file": trace_file,
    "settings_files": settings_files,
    "help_source": help_source,
}


def main(argv):
    if len(argv) != 3 or argv[1] not in TARGETS:
        sys.stderr.write(__doc__ + "\ntargets: " + " ".join(TARGETS) + "\n")
        return 2
    os.makedirs(argv[2], exist_ok=True)
    for seed in TARGETS[argv[1]]():
        name = "seed-" + hashlib.sha1(seed).hexdigest()[:16]
        with open(os.path.join(argv[2], name), "wb") as f:
            f.write(seed)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
