#!/usr/bin/env python3
"""The name of a benchmark run's results file: two runs started in the same
minute, or the same second, each get a file of their own."""
import contextlib
import datetime
import io
import importlib.util
import os
import sys
import tempfile
import unittest

BENCH = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "bench.py")


def load_bench():
    spec = importlib.util.spec_from_file_location("bench", BENCH)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


bench = load_bench()
AT = datetime.datetime(2027, 1, 3, 23, 15, 42, tzinfo=datetime.timezone.utc)


class ResultsFileTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        quiet = contextlib.redirect_stdout(io.StringIO())  # the report echoes its lines
        quiet.__enter__()
        self.addCleanup(quiet.__exit__, None, None, None)

    def test_named_by_the_second_and_made_empty(self):
        path = bench.new_results_file(os.path.join(self.folder.name, "results"), AT, "vm")
        self.assertEqual(os.path.basename(path), "20270103-231542-vm.md")
        self.assertEqual(os.path.getsize(path), 0)

    def test_runs_of_one_minute_and_one_second_keep_their_files(self):
        cases = [  # (start, expected name)
            (AT, "20270103-231542-vm.md"),
            (AT.replace(second=43), "20270103-231543-vm.md"),
            (AT, "20270103-231542-vm-2.md"),
            (AT, "20270103-231542-vm-3.md"),
        ]
        paths = []
        for started, name in cases:
            path = bench.new_results_file(self.folder.name, started, "vm")
            self.assertEqual(os.path.basename(path), name)
            bench.Report(path, ["# run %d" % len(paths)])
            paths.append(path)
        for n, path in enumerate(paths):
            with open(path) as f:
                self.assertEqual(f.read(), "# run %d\n" % n)

    def test_report_rows_follow_the_heading(self):
        path = bench.new_results_file(self.folder.name, AT, "vm")
        report = bench.Report(path, ["# head", ""])
        report.section("Transfers", ["| a |"])
        report.row("| 1 |")
        with open(path) as f:
            self.assertEqual(f.read(), "# head\n\n\n## Transfers\n\n| a |\n| 1 |\n")


if __name__ == "__main__":
    unittest.main()
