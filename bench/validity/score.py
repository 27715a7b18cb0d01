"""Scores the islands of `tarnevo run` against reference regions.

Positions: the reference-regions table is 1-based and inclusive on the
chromosome record, counting the letters of the record as written; islands.bed
and windows.tsv are 0-based with the end excluded, on the same letters. Here
everything becomes 0-based end-exclusive stretches (start, end).

Figures of one run on one genome (only the chromosome record counts, see
chromosome_record):
  - an island (class `island`) is recovered when at least half of its letters
    lie in called islands (2 * covered >= length);
  - base recall: letters of class-`island` rows in called islands, over all
    letters of class-`island` rows (overlapping rows count their letters once);
  - precision, on a genome with `non-island` rows: called letters on rows of
    class island or island-comparative, over those plus the called letters on
    non-island rows (a letter on both an island row and a non-island row counts
    as island);
  - edge distance: for each recovered island, its start is matched to the
    nearest start, and its end to the nearest end, of the called islands
    (merged where they overlap or touch) that overlap it; the distance is the
    number of letters between the two. The shift is the same signed, positive
    when the called edge lies inside the reference island.
Across seeds: the Jaccard index of the called letters of two seeds (letters
called in both over letters called in either), averaged over all pairs.

Run as a program, it prints the figures of one run:
  score.py --regions TSV --accession ACC --genome FASTA --bed islands.bed [--phase refined|first]
"""

import argparse
import gzip
import itertools
import re
import statistics
import sys

ISLAND = "island"
COMPARATIVE = "island-comparative"
NON_ISLAND = "non-island"
CLASSES = (ISLAND, COMPARATIVE, NON_ISLAND)


# ---------------------------------------------------------------- stretches

def merged(stretches):
    """Sorted, disjoint stretches covering the same letters; touching ones are joined."""
    out = []
    for start, end in sorted(s for s in stretches if s[1] > s[0]):
        if out and start <= out[-1][1]:
            out[-1] = (out[-1][0], max(out[-1][1], end))
        else:
            out.append((start, end))
    return out


def letters(stretches):
    return sum(end - start for start, end in stretches)


def intersection(a, b):
    """The letters in both of two merged lists, as a merged list."""
    out = []
    i = j = 0
    while i < len(a) and j < len(b):
        start = max(a[i][0], b[j][0])
        end = min(a[i][1], b[j][1])
        if start < end:
            out.append((start, end))
        if a[i][1] < b[j][1]:
            i += 1
        else:
            j += 1
    return out


def minus(a, b):
    """The letters of merged list a outside merged list b."""
    out = []
    j = 0
    for start, end in a:
        position = start
        while j < len(b) and b[j][1] <= position:
            j += 1
        k = j
        while k < len(b) and b[k][0] < end:
            if b[k][0] > position:
                out.append((position, b[k][0]))
            position = max(position, b[k][1])
            k += 1
        if position < end:
            out.append((position, end))
    return out


def jaccard(a, b):
    """Letters in both over letters in either; None when neither has a letter."""
    union = letters(merged(a + b))
    if union == 0:
        return None
    return letters(intersection(a, b)) / union


def mean_pairwise_jaccard(calls):
    values = [jaccard(a, b) for a, b in itertools.combinations(calls, 2)]
    values = [v for v in values if v is not None]
    return statistics.fmean(values) if values else None


# ---------------------------------------------------------------- inputs

class Region:
    def __init__(self, klass, name, start, end):
        self.klass, self.name, self.start, self.end = klass, name, start, end

    def __repr__(self):
        return f"Region({self.klass!r}, {self.name!r}, {self.start}, {self.end})"


def read_regions(path):
    """{accession: [Region]} from a reference-regions table (1-based inclusive -> 0-based end-exclusive)."""
    table = {}
    with open(path, encoding="utf-8") as handle:
        header = handle.readline().rstrip("\n").split("\t")
        if header[:5] != ["accession", "class", "name", "start", "end"]:
            raise ValueError(f"{path}: the header is not accession, class, name, start, end, ...")
        for number, line in enumerate(handle, start=2):
            if not line.strip():
                continue
            fields = line.rstrip("\n").split("\t")
            if len(fields) < 5 or fields[1] not in CLASSES:
                raise ValueError(f"{path} line {number}: expected accession, class ({', '.join(CLASSES)}), name, start, end")
            start, end = int(fields[3]), int(fields[4])
            if start < 1 or end < start:
                raise ValueError(f"{path} line {number}: {start}-{end} is not a region")
            table.setdefault(fields[0], []).append(Region(fields[1], fields[2], start - 1, end))
    return table


class Record:
    def __init__(self, name, title, written, bases):
        self.name, self.title, self.written, self.bases = name, title, written, bases


def open_text(path):
    with open(path, "rb") as probe:
        compressed = probe.read(2) == b"\x1f\x8b"
    return gzip.open(path, "rt", encoding="ascii") if compressed else open(path, encoding="ascii")


def read_records(path):
    """The records of a FASTA file: name (first word of the title), title, letters as written, A/C/G/T letters."""
    records = []
    name = title = None
    written = bases = 0
    with open_text(path) as handle:
        for line in handle:
            if line.startswith(">"):
                if name is not None:
                    records.append(Record(name, title, written, bases))
                title = line[1:].strip()
                name = title.split()[0] if title.split() else ""
                written = bases = 0
            else:
                sequence = line.strip().replace(" ", "").replace("\t", "")
                written += len(sequence)
                bases += sum(sequence.count(c) for c in "ACGTacgt")
    if name is not None:
        records.append(Record(name, title, written, bases))
    return records


def chromosome_record(records, accession):
    """The record the reference table's accession means: its name is the accession or holds it
    between '|' (gi|...|ref|ACC|), or else the file's only record (some files name it otherwise)."""
    for record in records:
        if record.name == accession or accession in record.name.split("|"):
            return record
    if len(records) == 1:
        return records[0]
    raise ValueError(f"no record of {len(records)} is named {accession}")


def island_class(name):
    """The confidence class in a BED name (refined_3|high|tRNA-Leu|DR21|support_1.00 gives high);
    None for a name without one (runs without the evidence)."""
    fields = name.split("|")
    return fields[1] if len(fields) > 1 else None


def read_bed(path, phase, classes=None):
    """{record: merged stretches} and {record: island count} of the islands of one phase
    (names refined_N or first_N) in an islands.bed; with classes, only the islands of those
    confidence classes."""
    prefix = {"refined": "refined_", "first": "first_"}[phase]
    stretches, counts = {}, {}
    with open(path, encoding="utf-8") as handle:
        for line in handle:
            if line.startswith(("#", "track", "browser")) or not line.strip():
                continue
            fields = line.rstrip("\n").split("\t")
            if len(fields) < 4:
                raise ValueError(f"{path}: a line of fewer than four fields: {line!r}")
            if not fields[3].startswith(prefix):
                continue
            if classes is not None and island_class(fields[3]) not in classes:
                continue
            stretches.setdefault(fields[0], []).append((int(fields[1]), int(fields[2])))
            counts[fields[0]] = counts.get(fields[0], 0) + 1
    return {record: merged(s) for record, s in stretches.items()}, counts


def classes_named(path, phase):
    """The confidence classes the islands of one phase in an islands.bed carry (empty for a run without
    the evidence, whose names hold no class)."""
    prefix = {"refined": "refined_", "first": "first_"}[phase]
    found = set()
    with open(path, encoding="utf-8") as handle:
        for line in handle:
            fields = line.rstrip("\n").split("\t")
            if line.startswith(("#", "track", "browser")) or len(fields) < 4 or not fields[3].startswith(prefix):
                continue
            if island_class(fields[3]) is not None:
                found.add(island_class(fields[3]))
    return found


def first_phase_p_values(path, record=None):
    """The P-values of the first-phase windows in a windows.tsv (only windows at P <= 0.1 with t >= 0 are there),
    as two-sided P-values: a table whose first comment says its P-values are one-sided (the empirical null's
    upper tail) has them doubled, so that every table is read against the same nominal rate."""
    values = []
    factor = 1.0
    with open(path, encoding="utf-8") as handle:
        header = None
        for line in handle:
            if line.startswith("# ") and "one-sided" in line:  # not a "#!" provenance line
                factor = 2.0
            if line.startswith("#") or not line.strip():
                continue
            fields = line.rstrip("\n").split("\t")
            if header is None:
                header = {name: i for i, name in enumerate(fields)}
                continue
            if fields[header["phase"]] == "first" and (record is None or fields[header["record"]] == record):
                values.append(factor * float(fields[header["p_value"]]))
    return values


FIRST_WINDOWS = re.compile(r"first phase, (\d+) windows")


def windows_tested(stderr_text):
    """The number of first-phase windows a run tested, from the line tarnevo run writes on standard error."""
    found = FIRST_WINDOWS.findall(stderr_text)
    return int(found[-1]) if found else None


def expected_first_windows(base_counts, window=5000, increment=5000, step=2500, largest=20000):
    """First-phase windows of a genome whose records have these numbers of letters: windows of every size
    from window by increment up to largest (and below the longest record), starting every step letters
    from a record's start, never reaching its end."""
    count = 0
    size = window
    while size <= largest and size < max(base_counts, default=0):
        for length in base_counts:
            if length > size:
                count += (length - size - 1) // step + 1
        size += increment
    return count


# ---------------------------------------------------------------- one run

class RunScore:
    """Figures of one run on one genome's chromosome."""

    def __init__(self):
        self.called = []             # merged called stretches on the chromosome
        self.islands_called = 0      # islands of the phase on the chromosome
        self.recovered = []          # per class-island row: recovered or not
        self.island_letters = 0      # letters of class-island rows
        self.recalled_letters = 0    # of those, called
        self.on_islands = 0          # called letters on island or island-comparative rows
        self.on_non_islands = 0      # called letters on non-island rows (and on no island row)
        self.has_non_islands = False
        self.edge_distances = []     # letters, two per recovered island
        self.edge_shifts = []        # the same signed, positive inward


def score_run(regions, called, islands_called=0):
    """The figures of called stretches (merged) against the regions of one genome."""
    score = RunScore()
    score.called = called
    score.islands_called = islands_called
    islands = [r for r in regions if r.klass == ISLAND]
    island_letters = merged([(r.start, r.end) for r in islands])
    either = merged([(r.start, r.end) for r in regions if r.klass in (ISLAND, COMPARATIVE)])
    non_islands = minus(merged([(r.start, r.end) for r in regions if r.klass == NON_ISLAND]), either)
    score.island_letters = letters(island_letters)
    score.recalled_letters = letters(intersection(called, island_letters))
    score.on_islands = letters(intersection(called, either))
    score.on_non_islands = letters(intersection(called, non_islands))
    score.has_non_islands = any(r.klass == NON_ISLAND for r in regions)
    for island in islands:
        covered = letters(intersection(called, [(island.start, island.end)]))
        recovered = 2 * covered >= island.end - island.start
        score.recovered.append(recovered)
        if not recovered:
            continue
        overlapping = [c for c in called if c[0] < island.end and c[1] > island.start]
        start = min(overlapping, key=lambda c: abs(c[0] - island.start))[0]
        end = min(overlapping, key=lambda c: abs(c[1] - island.end))[1]
        score.edge_distances += [abs(start - island.start), abs(end - island.end)]
        score.edge_shifts += [start - island.start, island.end - end]
    return score


def plasmids_end_to_end(calls_by_record, records, chromosome, share=0.9):
    """Names of the records other than the chromosome that one called island covers for at least
    share of their letters as written."""
    names = []
    for record in records:
        if record.name == chromosome or record.written == 0:
            continue
        longest = max((end - start for start, end in calls_by_record.get(record.name, [])), default=0)
        if longest >= share * record.written:
            names.append(record.name)
    return names


def main(argv):
    parser = argparse.ArgumentParser(description="Scores one islands.bed against reference regions.")
    parser.add_argument("--regions", required=True)
    parser.add_argument("--accession", required=True)
    parser.add_argument("--genome", required=True, help="the FASTA file that was scanned")
    parser.add_argument("--bed", required=True)
    parser.add_argument("--phase", choices=("refined", "first"), default="refined")
    args = parser.parse_args(argv)
    records = read_records(args.genome)
    chromosome = chromosome_record(records, args.accession)
    calls, counts = read_bed(args.bed, args.phase)
    regions = read_regions(args.regions).get(args.accession, [])
    score = score_run(regions, calls.get(chromosome.name, []), counts.get(chromosome.name, 0))
    print(f"chromosome record\t{chromosome.name}")
    print(f"islands called\t{score.islands_called}")
    print(f"letters called\t{letters(score.called)}")
    print(f"islands recovered\t{sum(score.recovered)} of {len(score.recovered)}")
    if score.island_letters:
        print(f"base recall\t{score.recalled_letters / score.island_letters:.3f}")
    if score.has_non_islands and score.on_islands + score.on_non_islands:
        print(f"precision\t{score.on_islands / (score.on_islands + score.on_non_islands):.3f}")
    if score.edge_distances:
        print(f"median edge distance\t{statistics.median(score.edge_distances):.0f}")
    print(f"records called end to end\t{','.join(plasmids_end_to_end(calls, records, chromosome.name)) or '-'}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
