"""Measures how well the calls on a draft assembly agree with the calls on the finished genome of the same strain.

  draft_agreement.py --tarnevo BIN --pairs TSV [--only NAME...] --work DIR [--seeds 3] [--threads 4]
                     [--settings 'defaults|--composition-only'] [--minimap2 minimap2] [--jobs 2]

TSV is drafts.tsv of get-relatives.sh (draft, contigs, finished, organism; paths relative to the TSV's folder).
For each pair and seed, `tarnevo run` scans the draft and the finished genome with the same options and seed.
The draft's contigs are aligned to the finished genome once (minimap2 -x asm5 -c, primary alignments only),
and each call on the draft is carried over through the alignments' CIGAR letter by letter: a call that spans
a contig's unaligned end loses that end, a contig that aligns in several pieces carries each piece over.

Figures per pair, setting and seed, all in letters of the finished genome:
  jaccard    |D ∩ F| / |D ∪ F|, D the draft's calls carried over, F the finished genome's calls
  recall     |D ∩ F| / |F|        precision  |D ∩ F| / |D|
and the breakdown of the letters of F the draft misses (F \\ D), each letter counted once, in this order:
  not aligned      no draft contig aligns there (the assembly lost it: repeats, the contigs too short to place)
  short contig     it lies on a contig no longer than the first window (5,000 letters), which is not scanned
  candidate        in a draft candidate that was not called (candidates.bed: its evidence judged otherwise)
  not proposed     the draft's scan proposed no candidate there
the last two each split into the letters within 5 kb of a contig end and the others;
and of the letters of D the finished genome does not call (D \\ F): at a contig's end (within 5 kb) or not,
and whether the finished genome holds a candidate there (called otherwise) or none.
Every run goes to WORK/runs/PAIR/SETTING/seedS; the table goes to standard output and WORK/agreement.md.
"""

import argparse
import concurrent.futures
import os
import re
import shlex
import subprocess
import sys

FIRST_WINDOW = 5000  # a contig no longer than the first window is not scanned
EDGE_REACH = 5000  # letters from a contig end within which a difference is put down to the end

# The letter sets on one finished record (sorted, disjoint half-open stretches)
# and the reading of plain or gzip files are the validity kit's own.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "validity"))
from score import intersection as intersect  # noqa: E402
from score import letters as size  # noqa: E402
from score import merged as merge  # noqa: E402
from score import minus as subtract  # noqa: E402
from score import open_text  # noqa: E402

# ---------------------------------------------------------------- reading


def record_lengths(path):
    lengths, name = {}, None
    with open_text(path) as handle:
        for line in handle:
            if line.startswith(">"):
                name = line[1:].split()[0]
                lengths[name] = 0
            elif name is not None:
                lengths[name] += len(line.strip())
    return lengths


def read_bed(path, called_only=False):
    rows = []
    with open(path) as handle:
        for line in handle:
            if line.startswith("#") or not line.strip():
                continue
            fields = line.rstrip("\n").split("\t")
            if called_only and not fields[3].endswith("|called"):
                continue
            rows.append((fields[0], int(fields[1]), int(fields[2])))
    return rows


class Alignment:
    """One primary alignment of a contig on the finished genome, with its matched letter blocks."""

    def __init__(self, fields):
        self.query, self.query_start, self.query_end = fields[0], int(fields[2]), int(fields[3])
        self.reverse = fields[4] == "-"
        self.target, self.target_start, self.target_end = fields[5], int(fields[7]), int(fields[8])
        cigar = next(f[5:] for f in fields[12:] if f.startswith("cg:Z:"))
        # Blocks of (query start, target start, length) in the forward query coordinates.
        self.blocks = []
        q = self.query_end if self.reverse else self.query_start
        t = self.target_start
        for length, op in re.findall(r"(\d+)([MIDNSHP=X])", cigar):
            length = int(length)
            if op in "M=X":
                if self.reverse:
                    self.blocks.append((q - length, t, length))
                    q -= length
                else:
                    self.blocks.append((q, t, length))
                    q += length
                t += length
            elif op == "I":
                q = q - length if self.reverse else q + length
            elif op in "DN":
                t += length

    def carry(self, start, end):
        """The finished letters that the contig letters [start, end) align to."""
        out = []
        for q, t, length in self.blocks:
            s, e = max(start, q), min(end, q + length)
            if s >= e:
                continue
            if self.reverse:
                # Contig letter q + i faces finished letter t + length - 1 - i.
                out.append((t + (q + length - e), t + (q + length - s)))
            else:
                out.append((t + s - q, t + e - q))
        return out


def align(minimap2, finished, draft, paf_path):
    if not os.path.exists(paf_path):
        with open(paf_path + ".part", "w") as out:
            subprocess.run([minimap2, "-x", "asm5", "-c", "--secondary=no", "-t", "4", finished, draft],
                           stdout=out, stderr=subprocess.DEVNULL, check=True)
        os.replace(paf_path + ".part", paf_path)
    alignments = []
    with open(paf_path) as handle:
        for line in handle:
            fields = line.rstrip("\n").split("\t")
            if "tp:A:P" in fields[12:]:
                alignments.append(Alignment(fields))
    return alignments


# ---------------------------------------------------------------- one pair


class Pair:
    def __init__(self, name, draft, finished, organism):
        self.name, self.draft, self.finished, self.organism = name, draft, finished, organism


def run_tarnevo(binary, genome, name, words, seed, threads, outdir):
    islands = os.path.join(outdir, name, "islands.bed")
    if not os.path.exists(islands):
        command = [binary, "run", "-q", "--seed", str(seed), "-t", str(threads), "--name", name, "-o", outdir]
        subprocess.run(command + words + [genome], check=True, stdout=subprocess.DEVNULL)
    return os.path.join(outdir, name)


def carried(rows, by_contig):
    """The draft rows carried onto the finished genome, per finished record, merged."""
    out = {}
    for contig, start, end in rows:
        for alignment in by_contig.get(contig, ()):
            out.setdefault(alignment.target, []).extend(alignment.carry(start, end))
    return {record: merge(v) for record, v in out.items()}


def by_record(rows):
    out = {}
    for record, start, end in rows:
        out.setdefault(record, []).append((start, end))
    return {record: merge(v) for record, v in out.items()}


def measure(alignments, contig_lengths, draft_dir, finished_dir):
    by_contig = {}
    for alignment in alignments:
        by_contig.setdefault(alignment.query, []).append(alignment)
    draft_calls = carried(read_bed(os.path.join(draft_dir, "islands.bed")), by_contig)
    candidates_path = os.path.join(draft_dir, "candidates.bed")
    draft_candidates = carried(read_bed(candidates_path), by_contig) if os.path.exists(candidates_path) else {}
    finished_calls = by_record(read_bed(os.path.join(finished_dir, "islands.bed")))
    finished_candidates_path = os.path.join(finished_dir, "candidates.bed")
    finished_candidates = (by_record(read_bed(finished_candidates_path))
                           if os.path.exists(finished_candidates_path) else {})
    # Where the contigs lie on the finished genome: all of them, the short ones, and their last 5 kb.
    aligned, short, edges = {}, {}, {}
    for alignment in alignments:
        length = contig_lengths[alignment.query]
        whole = alignment.carry(0, length)
        aligned.setdefault(alignment.target, []).extend(whole)
        if length <= FIRST_WINDOW:
            short.setdefault(alignment.target, []).extend(whole)
        edge = alignment.carry(0, min(EDGE_REACH, length)) + alignment.carry(max(0, length - EDGE_REACH), length)
        edges.setdefault(alignment.target, []).extend(edge)
    aligned = {r: merge(v) for r, v in aligned.items()}
    short = {r: merge(v) for r, v in short.items()}
    edges = {r: merge(v) for r, v in edges.items()}
    figures = dict(inter=0, union=0, d=0, f=0, not_aligned=0, short_contig=0, candidate_end=0, candidate_inside=0,
                   unproposed_end=0, unproposed_inside=0, extra_edge=0, extra_candidate=0, extra_none=0)
    for record in set(draft_calls) | set(finished_calls):
        d, f = draft_calls.get(record, []), finished_calls.get(record, [])
        both = intersect(d, f)
        figures["inter"] += size(both)
        figures["union"] += size(d) + size(f) - size(both)
        figures["d"] += size(d)
        figures["f"] += size(f)
        missed = subtract(f, d)
        part = subtract(missed, aligned.get(record, []))
        figures["not_aligned"] += size(part)
        missed = subtract(missed, part)
        part = intersect(missed, short.get(record, []))
        figures["short_contig"] += size(part)
        missed = subtract(missed, part)
        # What is left lies on scanned contigs: a candidate there the evidence did not call, or none.
        for key, where in (("candidate", draft_candidates), ("unproposed", None)):
            part = missed if where is None else intersect(missed, where.get(record, []))
            at_end = intersect(part, edges.get(record, []))
            figures[key + "_end"] += size(at_end)
            figures[key + "_inside"] += size(part) - size(at_end)
            missed = subtract(missed, part)
        extra = subtract(d, f)
        part = intersect(extra, edges.get(record, []))
        figures["extra_edge"] += size(part)
        extra = subtract(extra, part)
        part = intersect(extra, finished_candidates.get(record, []))
        figures["extra_candidate"] += size(part)
        figures["extra_none"] += size(subtract(extra, part))
    return figures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tarnevo", required=True)
    parser.add_argument("--pairs", required=True, help="drafts.tsv: draft, contigs, finished, organism")
    parser.add_argument("--only", nargs="*", default=["MG1655", "USA300"],
                        help="words of the organism column that pick the pairs (default: MG1655 USA300)")
    parser.add_argument("--work", required=True)
    parser.add_argument("--settings", default="defaults")
    parser.add_argument("--seeds", type=int, default=3)
    parser.add_argument("--threads", type=int, default=4)
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--minimap2", default="minimap2")
    args = parser.parse_args()

    base = os.path.dirname(os.path.abspath(args.pairs))
    pairs = []
    with open(args.pairs) as handle:
        next(handle)
        for line in handle:
            draft, _, finished, organism = line.rstrip("\n").split("\t")
            name = next((w for w in args.only if w in organism), None)
            if name:
                pairs.append(Pair(name, os.path.join(base, draft), os.path.join(base, finished), organism))
    settings = [(s.strip(), [] if s.strip() == "defaults" else shlex.split(s))
                for s in args.settings.split("|") if s.strip()]
    os.makedirs(args.work, exist_ok=True)

    jobs = []
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for pair in pairs:
            for label, words in settings:
                slug = re.sub(r"[^A-Za-z0-9]+", "_", label).strip("_") or "defaults"
                for seed in range(1, args.seeds + 1):
                    outdir = os.path.join(args.work, "runs", pair.name, slug, f"seed{seed}")
                    for genome, name in ((pair.draft, "draft"), (pair.finished, "finished")):
                        jobs.append(pool.submit(run_tarnevo, args.tarnevo, genome, name, words, seed,
                                                args.threads, outdir))
                    pair_key = (pair, label, seed, outdir)
                    jobs.append(pair_key)
        runs = [job for job in jobs if isinstance(job, tuple)]
        for job in jobs:
            if not isinstance(job, tuple):
                job.result()

    lines = ["| pair | setting | seed | Jaccard | recall | precision | finished called | draft called "
             "| missed: not aligned / short contig / candidate not called (at a contig end, inside) "
             "/ not proposed (at a contig end, inside) "
             "| extra: contig end / finished candidate / none |",
             "|---|---|---|---|---|---|---|---|---|---|"]
    totals = {}
    for pair, label, seed, outdir in runs:
        paf = os.path.join(args.work, f"{pair.name}.paf")
        alignments = align(args.minimap2, pair.finished, pair.draft, paf)
        lengths = record_lengths(pair.draft)
        fig = measure(alignments, lengths, os.path.join(outdir, "draft"), os.path.join(outdir, "finished"))
        totals.setdefault((pair.name, label), []).append(fig)
        lines.append(row(pair.name, label, str(seed), [fig]))
    for (name, label), figs in totals.items():
        lines.append(row(name, label, "mean", figs))
    text = "\n".join(lines) + "\n"
    sys.stdout.write(text)
    with open(os.path.join(args.work, "agreement.md"), "w") as out:
        out.write(text)


def row(name, label, seed, figs):
    def mean(key):
        return sum(f[key] for f in figs) / len(figs)

    def ratio(a, b):
        values = [f[a] / f[b] for f in figs if f[b]]
        return f"{sum(values) / len(values):.2f}" if values else "–"

    kb = lambda key: f"{mean(key) / 1000:.0f}"  # noqa: E731
    missed = " / ".join(kb(k) for k in ("not_aligned", "short_contig", "candidate_end", "candidate_inside",
                                            "unproposed_end", "unproposed_inside"))
    extra = " / ".join(kb(k) for k in ("extra_edge", "extra_candidate", "extra_none"))
    return (f"| {name} | {label} | {seed} | {ratio('inter', 'union')} | {ratio('inter', 'f')} | "
            f"{ratio('inter', 'd')} | {kb('f')} kb | {kb('d')} kb | {missed} kb | {extra} kb |")


if __name__ == "__main__":
    main()
