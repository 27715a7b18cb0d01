"""The draft-vs-finished measure of bench/drafts: calls carried through alignments letter by letter, the
interval sums the figures are made of, and the breakdown of the letters missed."""

import os
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench", "drafts"))
import draft_agreement as da  # noqa: E402


def paf(query, qlen, qs, qe, strand, target, ts, te, cigar):
    return [query, str(qlen), str(qs), str(qe), strand, target, "1000000", str(ts), str(te), "0", "0", "60",
            "tp:A:P", "cg:Z:" + cigar]


class CarryTest(unittest.TestCase):
    def test_forward_with_an_insertion_and_a_deletion(self):
        # contig 100..110 = target 1000..1010, 5 contig letters inserted, then 10 matched after 3 deleted.
        a = da.Alignment(paf("c", 200, 100, 125, "+", "chr", 1000, 1023, "10M5I10M3D0M"))
        self.assertEqual(a.carry(100, 110), [(1000, 1010)])
        self.assertEqual(a.carry(110, 115), [])  # the inserted letters face no finished letter
        self.assertEqual(a.carry(105, 120), [(1005, 1010), (1010, 1015)])
        self.assertEqual(a.carry(0, 100), [])

    def test_reverse_strand_runs_the_target_backwards(self):
        # contig 0..20 reverse complemented on target 500..520: contig letter 0 faces 519.
        a = da.Alignment(paf("c", 20, 0, 20, "-", "chr", 500, 520, "20M"))
        self.assertEqual(a.carry(0, 1), [(519, 520)])
        self.assertEqual(a.carry(15, 20), [(500, 505)])
        b = da.Alignment(paf("c", 30, 0, 30, "-", "chr", 500, 525, "10M5I15M"))
        # The first 10 target letters face contig letters 29..20; the insertion is contig 15..20.
        self.assertEqual(b.carry(20, 30), [(500, 510)])
        self.assertEqual(b.carry(15, 20), [])
        self.assertEqual(b.carry(0, 15), [(510, 525)])


class IntervalTest(unittest.TestCase):
    def test_merge_intersect_subtract(self):
        a = da.merge([(10, 20), (15, 30), (40, 50), (5, 5)])
        self.assertEqual(a, [(10, 30), (40, 50)])
        b = [(0, 12), (25, 45)]
        self.assertEqual(da.intersect(a, b), [(10, 12), (25, 30), (40, 45)])
        self.assertEqual(da.subtract(a, b), [(12, 25), (45, 50)])
        self.assertEqual(da.size(a), 30)


class MeasureTest(unittest.TestCase):
    def test_figures_and_the_breakdown_of_the_missed_letters(self):
        # Finished calls 0..10,000 and 20,000..30,000. Contig "long" (40,000) aligns to 0..40,000 but for its
        # 0..2,000 (no contig there); the draft calls 22,000..30,000 and has a candidate at 5,000..8,000.
        with tempfile.TemporaryDirectory() as work:
            draft, finished = os.path.join(work, "d"), os.path.join(work, "f")
            os.makedirs(draft)
            os.makedirs(finished)
            with open(os.path.join(finished, "islands.bed"), "w") as out:
                out.write("# header\nchr\t0\t10000\trefined_1\t0\t.\nchr\t20000\t30000\trefined_2\t0\t.\n")
            with open(os.path.join(draft, "islands.bed"), "w") as out:
                out.write("long\t22000\t30000\trefined_1|high|called\t0\t.\n")
            with open(os.path.join(draft, "candidates.bed"), "w") as out:
                out.write("long\t5000\t8000\trefined_2|low|not_called\t0\t.\n")
            alignments = [da.Alignment(paf("long", 40000, 2000, 40000, "+", "chr", 2000, 40000, "38000M"))]
            fig = da.measure(alignments, {"long": 40000}, draft, finished)
        self.assertEqual((fig["inter"], fig["d"], fig["f"], fig["union"]), (8000, 8000, 20000, 20000))
        self.assertEqual(fig["not_aligned"], 2000)
        self.assertEqual(fig["short_contig"], 0)
        # 5,000..8,000 in a candidate: 2,000..5,000 of the contig lie within 5 kb of its start.
        self.assertEqual((fig["candidate_end"], fig["candidate_inside"]), (0, 3000))
        self.assertEqual((fig["unproposed_end"], fig["unproposed_inside"]), (3000, 4000))


if __name__ == "__main__":
    unittest.main()
