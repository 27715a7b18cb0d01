"""The settings syntax of `make validity` (bench/validity/run_validity.py).

Run: python3 run_validity_test.py (CTest runs it as validity_settings)."""

import os
import sys
import unittest

# Nothing compiled is left beside the sources.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench", "validity"))
import run_validity  # noqa: E402


class Settings(unittest.TestCase):
    def test_settings_are_split_at_bars_and_defaults_means_no_option(self):
        self.assertEqual(run_validity.parse_settings("defaults| --calibrate --fdr 0.1 |--calibrate -b 50||"),
                         [("defaults", []), ("--calibrate --fdr 0.1", ["--calibrate", "--fdr", "0.1"]),
                          ("--calibrate -b 50", ["--calibrate", "-b", "50"])])

    def test_options_the_kit_sets_itself_are_refused(self):
        for setting in ("--seed 3", "defaults|-t 4", "--outdir=x", "-o x", "-q"):
            with self.assertRaises(SystemExit, msg=setting):
                run_validity.parse_settings(setting)
        with self.assertRaises(SystemExit):
            run_validity.parse_settings(" | ")

    def test_the_window_options_of_a_setting_are_read_in_both_spellings(self):
        words = ["--calibrate", "-w", "4000", "--step=1000"]
        self.assertEqual(run_validity.option_value(words, ("-w", "--window"), 5000), "4000")
        self.assertEqual(run_validity.option_value(words, ("-s", "--step"), 2500), "1000")
        self.assertEqual(run_validity.option_value(words, ("-i", "--increment"), 5000), 5000)


if __name__ == "__main__":
    unittest.main()
