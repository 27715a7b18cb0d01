"""The scorer of the validity kit (bench/validity/score.py) on small constructed tables.

Run: python3 score_test.py (CTest runs it as validity_score)."""

import os
import sys
import tempfile
import unittest

# Nothing compiled is left beside the sources.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench", "validity"))
import score  # noqa: E402

HEADER = "accession\tclass\tname\tstart\tend\tevidence\n"


class Fixture(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.folder.cleanup()

    def write(self, name, text):
        path = os.path.join(self.folder.name, name)
        with open(path, "w", encoding="ascii") as handle:
            handle.write(text)
        return path


class Recovery(Fixture):
    def called(self, bed_lines):
        regions = score.read_regions(self.write("regions.tsv", HEADER + "C1\tisland\tone\t101\t200\tx\n"))["C1"]
        bed = self.write("islands.bed", "# tarnevo islands of g\n" + bed_lines)
        calls, counts = score.read_bed(bed, "refined")
        return score.score_run(regions, calls.get("chr", []), counts.get("chr", 0))

    def test_an_island_is_recovered_with_exactly_half_of_its_letters_called(self):
        # 1-based 101-200 is 0-based 100-200: 100 letters; 100-150 covers 50 of them.
        self.assertEqual(self.called("chr\t100\t150\trefined_1\t500\t.\n").recovered, [True])
        self.assertEqual(self.called("chr\t101\t150\trefined_1\t500\t.\n").recovered, [False])
        self.assertEqual(self.called("chr\t150\t250\trefined_1\t500\t.\n").recovered, [True])
        self.assertEqual(self.called("chr\t151\t250\trefined_1\t500\t.\n").recovered, [False])

    def test_only_the_islands_of_the_phase_asked_for_and_of_the_chromosome_count(self):
        lines = "chr\t100\t200\tfirst_1\t500\t.\nplasmid\t100\t200\trefined_1\t500\t.\n"
        self.assertEqual(self.called(lines).recovered, [False])
        calls, counts = score.read_bed(self.write("b.bed", lines), "first")
        self.assertEqual(calls, {"chr": [(100, 200)]})
        self.assertEqual(counts, {"chr": 1})


class Classes(Fixture):
    def test_the_class_is_the_second_field_of_the_name_and_filters_the_islands(self):
        self.assertEqual(score.island_class("refined_3|high|tRNA-Leu|DR21|support_1.00"), "high")
        self.assertIsNone(score.island_class("refined_3"))
        bed = self.write("islands.bed", "chr\t0\t100\trefined_1|high|support_1.00\t500\t.\n"
                                        "chr\t200\t300\trefined_2|medium|DR15|support_1.00\t500\t.\n"
                                        "chr\t400\t500\trefined_3|low|support_0.67\t500\t.\n"
                                        "chr\t600\t700\trefined_4\t500\t.\n"
                                        "chr\t0\t900\tfirst_1|high|support_1.00\t500\t.\n")
        self.assertEqual(score.read_bed(bed, "refined", {"high"}), ({"chr": [(0, 100)]}, {"chr": 1}))
        self.assertEqual(score.read_bed(bed, "refined", {"high", "medium"}),
                         ({"chr": [(0, 100), (200, 300)]}, {"chr": 2}))
        self.assertEqual(score.read_bed(bed, "refined")[1], {"chr": 4})
        self.assertEqual(score.read_bed(bed, "refined", set()), ({}, {}))
        self.assertEqual(score.classes_named(bed, "refined"), {"high", "medium", "low"})
        plain = self.write("plain.bed", "# no evidence\nchr\t0\t100\trefined_1\t500\t.\nchr\t0\t900\tfirst_1|x\t500\t.\n")
        self.assertEqual(score.classes_named(plain, "refined"), set())


class Letters(unittest.TestCase):
    regions = [score.Region("island", "a", 0, 100), score.Region("island", "b", 50, 150),
               score.Region("island-comparative", "c", 200, 300), score.Region("non-island", "d", 400, 500),
               score.Region("non-island", "e", 280, 320)]

    def test_base_recall_counts_overlapping_island_rows_once(self):
        result = score.score_run(self.regions, [(100, 250)])
        self.assertEqual(result.island_letters, 150)
        self.assertEqual(result.recalled_letters, 50)

    def test_precision_counts_calls_on_islands_of_either_class_against_calls_on_non_islands(self):
        result = score.score_run(self.regions, [(50, 250), (310, 330), (450, 500)])
        # On islands: 50-150 and 200-250. On non-islands: 310-320 (300-320 is non-island only) and 450-500.
        self.assertEqual(result.on_islands, 100 + 50)
        self.assertEqual(result.on_non_islands, 10 + 50)
        self.assertTrue(result.has_non_islands)
        self.assertFalse(score.score_run(self.regions[:3], [(0, 10)]).has_non_islands)

    def test_a_letter_on_an_island_row_and_a_non_island_row_counts_as_island(self):
        result = score.score_run(self.regions, [(280, 300)])
        self.assertEqual((result.on_islands, result.on_non_islands), (20, 0))


class Edges(unittest.TestCase):
    island = [score.Region("island", "a", 1000, 2000)]

    def test_each_edge_is_matched_to_the_nearest_edge_of_its_kind_among_overlapping_calls(self):
        result = score.score_run(self.island, [(900, 1500), (1600, 2100), (2500, 3000)])
        self.assertEqual(result.edge_distances, [100, 100])
        self.assertEqual(result.edge_shifts, [-100, -100])
        result = score.score_run(self.island, [(1200, 1800)])
        self.assertEqual(result.edge_distances, [200, 200])
        self.assertEqual(result.edge_shifts, [200, 200])
        result = score.score_run(self.island, [(700, 1100), (1150, 1900)])
        self.assertEqual(result.edge_distances, [150, 100])  # the start 1150 is nearer than 700

    def test_an_island_not_recovered_has_no_edges(self):
        result = score.score_run(self.island, [(1000, 1400)])
        self.assertEqual(result.recovered, [False])
        self.assertEqual(result.edge_distances, [])


class Jaccard(unittest.TestCase):
    def test_letters_in_both_over_letters_in_either(self):
        self.assertAlmostEqual(score.jaccard([(0, 100)], [(50, 150)]), 50 / 150)
        self.assertEqual(score.jaccard([(0, 100)], [(0, 100)]), 1.0)
        self.assertEqual(score.jaccard([(0, 100)], [(100, 200)]), 0.0)
        self.assertIsNone(score.jaccard([], []))

    def test_the_seed_to_seed_figure_is_the_mean_over_all_pairs(self):
        calls = [[(0, 100)], [(50, 150)], [(0, 100), (200, 300)]]
        expected = (50 / 150 + 100 / 200 + 50 / 250) / 3
        self.assertAlmostEqual(score.mean_pairwise_jaccard(calls), expected)


class Records(Fixture):
    def test_the_chromosome_is_the_record_named_by_the_accession_or_the_only_record(self):
        path = self.write("g.fa", ">gi|1|ref|NC_1.1| one\nACGTNNAC\nGT\n>NC_2.1 plasmid\nAAAA\n")
        records = score.read_records(path)
        self.assertEqual([(r.name, r.written, r.bases) for r in records], [("gi|1|ref|NC_1.1|", 10, 8), ("NC_2.1", 4, 4)])
        self.assertEqual(score.chromosome_record(records, "NC_1.1").name, "gi|1|ref|NC_1.1|")
        self.assertEqual(score.chromosome_record(records, "NC_2.1").name, "NC_2.1")
        with self.assertRaises(ValueError):
            score.chromosome_record(records, "NC_3.1")
        alone = score.read_records(self.write("h.fa", ">all_bases\nACGT\n"))
        self.assertEqual(score.chromosome_record(alone, "FM1.1").name, "all_bases")

    def test_a_plasmid_is_called_end_to_end_when_one_island_covers_nine_tenths_of_it(self):
        records = [score.Record("chr", "", 5000, 5000), score.Record("p1", "", 1000, 1000),
                   score.Record("p2", "", 1000, 1000)]
        calls = {"chr": [(0, 5000)], "p1": [(0, 900)], "p2": [(0, 500), (500, 899)]}
        self.assertEqual(score.plasmids_end_to_end(calls, records, "chr"), ["p1"])


class Windows(Fixture):
    def test_the_windows_tested_come_from_standard_error_or_the_window_layout(self):
        self.assertEqual(score.windows_tested("tarnevo: g: first phase, 7884 windows\ntarnevo: g: refinement, 9 windows\n"), 7884)
        self.assertIsNone(score.windows_tested("nothing\n"))
        # 4,938,920 letters: 1974 windows of 5000 every 2500 before the end, 1972 of 10000, 1970, 1968.
        self.assertEqual(score.expected_first_windows([4938920]), 1974 + 1972 + 1970 + 1968)
        # No window reaches the record's end: 10,000 letters hold windows of 5000 at 0 and 2500 only.
        self.assertEqual(score.expected_first_windows([10000], 5000, 5000, 2500, 5000), 2)
        # A record no longer than a window has none of that size.
        self.assertEqual(score.expected_first_windows([12000, 5000], 5000, 5000, 2500, 10000), 3 + 1)

    def test_only_first_phase_p_values_are_read(self):
        path = self.write("windows.tsv", "# genomic control lambda: first 5000 2.4\n"
                                         "record\tphase\tsize\tstart\tend\tcentre\tp_value\n"
                                         "chr\tfirst\t5000\t0\t5000\t2500\t0.001\n"
                                         "chr\trefined\t5000\t0\t5000\t2500\t0.0001\n"
                                         "p\tfirst\t5000\t0\t5000\t2500\t0.05\n")
        self.assertEqual(score.first_phase_p_values(path), [0.001, 0.05])
        self.assertEqual(score.first_phase_p_values(path, "chr"), [0.001])

    def test_one_sided_p_values_are_read_as_two_sided(self):
        path = self.write("windows.tsv", "# empirical null (one-sided P-values): first 5000 location 0.1 scale 2\n"
                                         "record\tphase\tsize\tstart\tend\tcentre\tp_value\n"
                                         "chr\tfirst\t5000\t0\t5000\t2500\t0.001\n")
        self.assertEqual(score.first_phase_p_values(path), [0.002])


class Stretches(unittest.TestCase):
    def test_merging_and_cutting(self):
        self.assertEqual(score.merged([(5, 10), (0, 5), (20, 30), (25, 26)]), [(0, 10), (20, 30)])
        self.assertEqual(score.minus([(0, 100)], [(10, 20), (50, 200)]), [(0, 10), (20, 50)])
        self.assertEqual(score.intersection([(0, 10), (20, 30)], [(5, 25)]), [(5, 10), (20, 25)])


if __name__ == "__main__":
    unittest.main()
