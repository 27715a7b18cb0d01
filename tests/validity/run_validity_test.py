"""The settings syntax of `make validity` (bench/validity/run_validity.py).

Run: python3 run_validity_test.py (CTest runs it as validity_settings)."""

import argparse
import os
import sys
import tempfile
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
                         (["--fdr", "0.05"], ["--relatives", "r1.fa.gz", "--relatives", "r2.fa.gz"]))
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



def constructed_run(genome, regions, called, by_class=None):
    result = score.score_run(regions, called, len(called))
    classes = {name: score.score_run(regions, stretches, len(stretches)) for name, stretches in (by_class or {}).items()}
    return run_validity.Run(genome, 0, result, {}, 0, "stderr", [], 0.0, 0, classes)


class ByClass(unittest.TestCase):
    """The islands of each class set are scored as calls of their own, pooled as the calls are."""

    def test_each_class_set_is_scored_per_genome_and_pooled_by_letters(self):
        small = run_validity.Genome("A", "small", "a.fa", "A")
        large = run_validity.Genome("B", "large", "b.fa", "B")
        small_regions = [score.Region("island", "s", 0, 100), score.Region("non-island", "n", 500, 600)]
        large_regions = [score.Region("island", "l", 0, 1000)]
        runs = {("A", 1): constructed_run(small, small_regions, [], {"high": [(0, 50)], "high+medium": [(0, 100), (500, 600)]}),
                ("B", 1): constructed_run(large, large_regions, [], {"high": [(0, 250)], "high+medium": [(0, 1000)]})}
        lines, figures = run_validity.class_rows([small, large], runs, [1])
        # high: (50 + 250) of 1100 island letters, precision only on A: 50 of 50.
        self.assertAlmostEqual(figures["high"][0], 300 / 1100)
        self.assertAlmostEqual(figures["high"][1], 1.0)
        # high+medium: all 1100 island letters; on A 100 on islands and 100 on the non-island row.
        self.assertAlmostEqual(figures["high+medium"][0], 1.0)
        self.assertAlmostEqual(figures["high+medium"][1], 0.5)
        self.assertEqual(lines[2], "| small | 0.50 | 1.00 | 1.00 | 0.50 |")
        self.assertEqual(lines[-1], "| **all genomes together** | 0.27 | 1.00 | 1.00 | 0.50 |")

    def test_runs_without_classes_show_no_class_figures(self):
        genome = run_validity.Genome("A", "small", "a.fa", "A")
        runs = {("A", 1): constructed_run(genome, [score.Region("island", "s", 0, 100)], [(0, 100)])}
        lines, figures = run_validity.class_rows([genome], runs, [1])
        self.assertEqual(figures["high"], (None, None))
        self.assertEqual(lines[2], "| small | – | – | – | – |")


class CallTargets(unittest.TestCase):
    """The targets of the calls are judged by the worst genomes, not only the pool."""

    def reference(self, **changes):
        figures = {"f1": 0.86, "precision": 0.91,
                   "genome_recall": {"A": (0.45, 2), "B": (0.55, 3), "C": (0.80, 24)},
                   "share": {"A": 0.12, "B": 0.149, "C": None}}
        figures.update(changes)
        return figures

    def verdicts(self, reference, classes):
        return [row.rsplit("|", 2)[1].strip() for row in run_validity.call_target_lines(reference, classes)]

    def test_each_target_is_met_or_missed_by_its_figure(self):
        good = {"high": (0.36, 0.95)}
        self.assertEqual(self.verdicts(self.reference(), good), ["met"] * 4)
        # A genome of two islands does not count for the recall of the worst genome; one of three does.
        rows = run_validity.call_target_lines(self.reference(), good)
        self.assertIn("lowest 0.55 (B)", rows[1])
        self.assertEqual(self.verdicts(self.reference(genome_recall={"B": (0.49, 3)}), good)[1], "missed")
        self.assertEqual(self.verdicts(self.reference(share={"A": 0.151}), good)[2], "missed")
        self.assertIn("largest 15.1 % (A)", run_validity.call_target_lines(self.reference(share={"A": 0.151}), good)[2])
        self.assertEqual(self.verdicts(self.reference(f1=0.84), good)[0], "missed")
        self.assertEqual(self.verdicts(self.reference(precision=0.89), good)[0], "missed")
        self.assertEqual(self.verdicts(self.reference(), {"high": (0.34, 0.99)})[3], "missed")
        self.assertEqual(self.verdicts(self.reference(), {"high": (0.60, 0.94)})[3], "missed")
        self.assertEqual(self.verdicts(self.reference(), {"high": (None, None)})[3], "–")


class NullGenomes(unittest.TestCase):
    """Markov chains of the low, middle and high G+C chromosomes, each trained on its own record."""

    def test_a_chain_is_made_for_each_training_chromosome_present(self):
        with tempfile.TemporaryDirectory() as folder:
            def fasta(name, record):
                path = os.path.join(folder, name)
                with open(path, "w", encoding="ascii") as handle:
                    handle.write(f">{record} x\nACGT\n")
                return path
            references = [run_validity.Genome("NC_008253.1", "E. coli 536", fasta("a.fna", "gi|1|ref|NC_008253.1|"),
                                              "NC_008253.1"),
                          run_validity.Genome("NC_002745.2", "S. aureus N315", fasta("b.fna", "NC_002745.2"),
                                              "NC_002745.2")]
            commands = []
            made = run_validity.generate
            run_validity.generate = commands.append
            try:
                args = argparse.Namespace(work=folder, generator="gen", regions="r.tsv")
                nulls = run_validity.null_genomes(args, references)
            finally:
                run_validity.generate = made
        self.assertEqual([g.key for g in nulls], ["uniform", "markov5-N315", "markov5", "shuffled"])
        self.assertEqual([g.harder for g in nulls], [False, False, False, True])
        chains = {c[c.index("--name") + 1]: c for c in commands if c[1] == "markov"}
        self.assertEqual(chains["markov5-N315"][2:6], ["--train", references[1].path, "--record", "NC_002745.2"])
        self.assertEqual(chains["markov5"][2:6], ["--train", references[0].path, "--record", "gi|1|ref|NC_008253.1|"])


if __name__ == "__main__":
    unittest.main()
