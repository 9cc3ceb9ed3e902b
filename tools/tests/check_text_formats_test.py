#!/usr/bin/env python3
"""The build's comparison of the format texts: a string table and a table of
format texts, each case a small pair of files, and whether check_text_formats
accepts them or names the faulty text."""
import os
import subprocess
import sys
import tempfile
import unittest

TOOLS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCE = os.path.dirname(TOOLS)
CHECK = os.path.join(TOOLS, "check_text_formats.py")

IDS = """#define IDS_READING 96
#define IDS_PLAIN   98
#define IDS_DIF     111
"""


def string_table(*texts):
    return "STRINGTABLE\nBEGIN\n" + "".join('    %s "%s"\n' % text for text in texts) + "END\n"


def format_table(*rows):
    return "// The format texts.\n" + "".join('TARN_TEXT_FORMAT(%s, "%s")\n' % row for row in rows)


GOOD_TEXTS = (("96", "Error reading file %s:"), ("98", "Insufficient disk space."),
              ("111", "DIF file %s format is invalid.\\r\\nReturn Code = %u, Record = %ld, Field = %s."))
GOOD_TABLE = (("IDS_READING", "%s"), ("IDS_DIF", "%s %u %ld %s"))

# (what the case shows, string table, table of format texts, the fault named or None)
CASES = [
    ("texts and table agree", GOOD_TEXTS, GOOD_TABLE, None),
    ("a number in place of a name", GOOD_TEXTS, (("96", "%s"), ("IDS_DIF", "%s %u %ld %s")), None),
    ("a literal percent is no conversion", GOOD_TEXTS + (("97", "100%% done."),), GOOD_TABLE, None),
    ("a text with another conversion", (("96", "Error reading file %d:"),) + GOOD_TEXTS[1:], GOOD_TABLE,
     'text 96 has the conversions "%d"'),
    ("a text with a conversion more", (("96", "Error reading file %s: %s"),) + GOOD_TEXTS[1:], GOOD_TABLE,
     "text 96"),
    ("a text that lost its conversion", (("96", "Error reading file:"),) + GOOD_TEXTS[1:], GOOD_TABLE,
     'text 96 has the conversions ""'),
    ("conversions in another order",
     GOOD_TEXTS[:2] + (("111", "DIF file %s format is invalid: %ld %u %s."),), GOOD_TABLE, "text 111"),
    ("a wider conversion", GOOD_TEXTS[:2] + (("111", "DIF %s %u %lld %s"),), GOOD_TABLE, "text 111"),
    ("a text that writes to memory", (("96", "Error reading file %s:%n"),) + GOOD_TEXTS[1:], GOOD_TABLE,
     "text 96"),
    ("a positional conversion", (("96", "Error reading file %1$s:"),) + GOOD_TEXTS[1:], GOOD_TABLE, "text 96"),
    ("a stray percent sign", GOOD_TEXTS + (("97", "100% done."),), GOOD_TABLE, "text 97"),
    ("a format text missing from the table", GOOD_TEXTS + (("99", "File %s format is invalid."),), GOOD_TABLE,
     "text 99"),
    ("a table entry for a plain text", GOOD_TEXTS, GOOD_TABLE + (("IDS_PLAIN", "%s"),), "text 98"),
    ("a table entry without its text", GOOD_TEXTS[1:], GOOD_TABLE, "text 96"),
    ("a table entry with an unknown name", GOOD_TEXTS, GOOD_TABLE + (("IDS_NOTHING", "%s"),), "IDS_NOTHING"),
    ("a text in the table twice", GOOD_TEXTS, GOOD_TABLE + (("96", "%s"),), "text 96"),
]


class CheckTextFormats(unittest.TestCase):
    def run_check(self, texts, table, stamp):
        with tempfile.TemporaryDirectory() as folder:
            paths = []
            for name, content in (("strings.rc", texts), ("resource_ids.h", IDS), ("text_formats.def", table)):
                paths.append(os.path.join(folder, name))
                with open(paths[-1], "w", encoding="cp1252") as f:
                    f.write(content)
            stamp_path = os.path.join(folder, "checked")
            result = subprocess.run([sys.executable, CHECK] + paths + ([stamp_path] if stamp else []),
                                    capture_output=True, text=True)
            return result, os.path.exists(stamp_path)

    def test_cases(self):
        for what, texts, table, fault in CASES:
            with self.subTest(what):
                result, stamped = self.run_check(string_table(*texts), format_table(*table), True)
                if fault is None:
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertTrue(stamped)
                else:
                    self.assertEqual(result.returncode, 1)
                    self.assertIn(fault, result.stderr)
                    self.assertFalse(stamped, "a failed comparison leaves no stamp")

    def test_the_tree_agrees(self):
        result = subprocess.run([sys.executable, CHECK, os.path.join(SOURCE, "resources", "strings.rc"),
                                 os.path.join(SOURCE, "resources", "resource_ids.h"),
                                 os.path.join(SOURCE, "program", "core", "text_formats.def")],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)


if __name__ == "__main__":
    unittest.main()
