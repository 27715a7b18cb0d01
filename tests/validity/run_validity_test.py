"""The settings syntax of `make validity` (bench/validity/run_validity.py).

Run: python3 run_validity_test.py (CTest runs it as validity_settings)."""

import os
import sys
import unittest

# Nothing compiled is left beside the sources.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench", "validity"))
import run_validity  # noqa: E402
import score  # noqa: E402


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


class Relatives(unittest.TestCase):
    def test_plus_relatives_gives_the_genomes_relatives_after_the_genome_and_nothing_else(self):
        genome = run_validity.Genome("A", "a", "a.fa", "A")
        genome.relatives = ["r1.fa.gz", "r2.fa.gz"]
        self.assertEqual(run_validity.command_words(["--fdr", "0.05", "+relatives"], genome),
                         (["--fdr", "0.05"], ["--relatives", "r1.fa.gz", "r2.fa.gz"]))
        self.assertEqual(run_validity.command_words(["--fdr", "0.05"], genome), (["--fdr", "0.05"], []))
        lonely = run_validity.Genome("B", "b", "b.fa", "B")
        self.assertEqual(run_validity.command_words(["+relatives"], lonely), ([], []))

    def test_the_table_names_files_of_its_folder_and_other_reference_genomes(self):
        import tempfile
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "relatives.tsv"), "w", encoding="utf-8") as handle:
                handle.write("accession\trelative\torganism\nA\trelatives/x.fna.gz\tX\n"
                             "A\tB-assembly\tB\nB\tA-assembly\tA\n")
            references = [run_validity.Genome("A", "a", "/g/a.fa", "A"), run_validity.Genome("B", "b", "/g/b.fa", "B")]
            self.assertEqual(run_validity.relatives_table(folder, references),
                             {"A": [os.path.join(folder, "relatives/x.fna.gz"), "/g/b.fa"], "B": ["/g/a.fa"]})


class Pooling(unittest.TestCase):
    """The row of all genomes together adds letters up per seed before dividing."""

    def run_of(self, genome, regions, called):
        result = score.score_run(regions, called, len(called))
        return run_validity.Run(genome, 0, result, {}, 0, "stderr", [], 0.0, 0)

    def test_recall_and_precision_pool_letters_and_every_seed_needs_all_seeds(self):
        small = run_validity.Genome("A", "small", "a.fa", "A")
        large = run_validity.Genome("B", "large", "b.fa", "B")
        small_regions = [score.Region("island", "s", 0, 100), score.Region("non-island", "n", 500, 600)]
        large_regions = [score.Region("island", "l1", 0, 1000), score.Region("island", "l2", 2000, 2100)]
        runs = {("A", 1): self.run_of(small, small_regions, [(0, 100), (500, 600)]),
                ("A", 2): self.run_of(small, small_regions, [(0, 40)]),
                ("B", 1): self.run_of(large, large_regions, [(0, 1000)]),
                ("B", 2): self.run_of(large, large_regions, [(0, 500), (2000, 2100)])}
        lines, figures = run_validity.reference_rows([small, large], runs, [1, 2])
        # Seed 1: (100 + 1000) of 1200 island letters; seed 2: (40 + 600) of 1200.
        self.assertAlmostEqual(figures["recall"], (1100 / 1200 + 640 / 1200) / 2)
        # Precision only where non-island rows are: seed 1 100 of 200, seed 2 40 of 40.
        self.assertAlmostEqual(figures["precision"], (0.5 + 1.0) / 2)
        # s is recovered by seed 1 only; l1 by both seeds (500 of 1000 is half); l2 by seed 2 only.
        self.assertEqual(figures["every"], {"A": (0, 1), "B": (1, 2)})
        self.assertAlmostEqual(figures["jaccard"]["A"], 40 / 200)
        self.assertTrue(lines[-1].startswith("| **all genomes together** | 3 | 2.0 | 1 |"), lines[-1])


if __name__ == "__main__":
    unittest.main()
