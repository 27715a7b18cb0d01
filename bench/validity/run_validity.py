"""Runs `tarnevo run` over the reference genomes and island-free genomes and prints one table per setting.

  run_validity.py --tarnevo BIN --generator BIN --genomes DIR --regions TSV --work DIR
                  [--settings 'defaults|--calibrate --fdr 0.05'] [--seeds 5] [--threads 3] [--jobs N]

DIR (--genomes) holds the genomes and the genomes.tsv that get-genomes.sh writes. The null genomes are
made afresh in WORK/nulls (from a fixed seed: the same bytes every time): uniform letters, order-5 Markov
chains of S. aureus N315, E. coli 536 and C. diphtheriae NCTC 13129 (G+C 33, 51 and 54 %), and the shuffled
E. coli 536; with them the HS11286 chromosome alone. Every run goes to WORK/runs/N-SETTING/GENOME/seedS
(replaced on every call); the tables go to standard output and WORK/validity.md, the counts of every run
to WORK/runs.tsv. The calls are every island of the phase scored, or with --call-classes only those of the
classes named; the islands of the class `high`, and of `high` and `medium`, are scored apart as well.

A setting is the options of `tarnevo run` as one would type them, `defaults` for none; settings are
separated by '|'. The kit adds --seed, -t, -o and the genome itself. The islands scored are the refined
ones, or the first-phase ones for a setting with --no-refine (--phase overrides both). The figures are
defined in score.py and docs/validity.md.

The word `+relatives` in a setting gives each reference genome its relatives (--relatives FOLDER: the
folder get-relatives.sh fills, whose relatives.tsv names them; `ACCESSION-assembly` names another
reference genome's file): `defaults|+relatives` shows the calls before and after. Genomes without
relatives, and the island-free genomes, run the setting without them.
"""

import argparse
import concurrent.futures
import os
import re
import shlex
import shutil
import statistics
import subprocess
import sys
import time

# Nothing compiled is left beside the sources.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import score  # noqa: E402

RELATIVES_WORD = "+relatives"
NULL_LENGTH = 4_900_000
TRAINING = "NC_008253.1"  # the E. coli 536 chromosome: the Markov chain and the shuffled null come from it
# Order-5 Markov chains of a low, a middle and a high G+C chromosome of the reference set (S. aureus N315,
# 33 %; E. coli 536, 51 %; C. diphtheriae NCTC 13129, 54 %): island-free genomes that keep each one's
# composition. A chain whose chromosome is not among the genomes is left out.
MARKOV_CHAINS = (("markov5-N315", "NC_002745.2"), ("markov5", TRAINING), ("markov5-Cdip", "NC_002935.2"))
LEVELS = (0.01, 0.001)
# The confidence classes scored as calls of their own: the class the field can trust, and the default calls.
CLASS_SETS = (("high", ("high",)), ("high+medium", ("high", "medium")))
SHARE_LIMIT = 0.15  # no genome called over more than this share of its chromosome
KIT_OPTIONS = {"--seed", "-t", "--threads", "-o", "--outdir", "-q", "--quiet"}


class Genome:
    def __init__(self, key, label, path, accession=None, null=False, harder=False):
        self.key, self.label, self.path = key, label, path
        self.accession, self.null, self.harder = accession, null, harder
        self.records = None
        self.chromosome = None
        self.relatives = []  # files of the genomes related to it, for a setting with +relatives


def parse_settings(text):
    settings = []
    for part in text.split("|"):
        part = part.strip()
        if not part:
            continue
        words = [] if part == "defaults" else shlex.split(part)
        for word in words:
            if word.split("=")[0] in KIT_OPTIONS:
                sys.exit(f"run_validity: the kit sets {word.split('=')[0]} itself; leave it out of '{part}'")
        settings.append((part, words))
    if not settings:
        sys.exit("run_validity: no setting given")
    return settings


def slug(text):
    return re.sub(r"[^A-Za-z0-9._-]+", "_", text).strip("_") or "defaults"


def option_value(words, names, default):
    for i, word in enumerate(words):
        for name in names:
            if word == name and i + 1 < len(words):
                return words[i + 1]
            if word.startswith(name + "="):
                return word.split("=", 1)[1]
    return default


def reference_genomes(folder):
    genomes = []
    with open(os.path.join(folder, "genomes.tsv"), encoding="utf-8") as handle:
        handle.readline()
        for line in handle:
            if line.strip():
                accession, file, organism = line.rstrip("\n").split("\t")[:3]
                label = re.sub(r"\s*\(.*\)$", "", organism)
                genomes.append(Genome(accession, f"{label} ({accession})", os.path.join(folder, file), accession))
    return genomes


def relatives_table(folder, references):
    """{accession: [relative files]} from FOLDER/relatives.tsv: a relative is a file of FOLDER, or
    ACCESSION-assembly for the file of that reference genome."""
    files = {g.accession: g.path for g in references}
    table = {}
    with open(os.path.join(folder, "relatives.tsv"), encoding="utf-8") as handle:
        handle.readline()
        for line in handle:
            if not line.strip():
                continue
            accession, relative = line.rstrip("\n").split("\t")[:2]
            if relative.endswith("-assembly"):
                path = files.get(relative[: -len("-assembly")])
                if path is None:
                    sys.exit(f"run_validity: {folder}/relatives.tsv: {relative} is no reference genome")
            else:
                path = os.path.join(folder, relative)
            table.setdefault(accession, []).append(path)
    return table


def command_words(words, genome):
    """The setting's options for one genome: +relatives becomes one --relatives per relative of the
    genome (placed last, after the genome), or nothing."""
    plain = [word for word in words if word != RELATIVES_WORD]
    relatives = genome.relatives if RELATIVES_WORD in words else []
    return plain, [word for relative in relatives for word in ("--relatives", relative)]


def generate(command):
    subprocess.run(command, check=True)


def null_genomes(args, references):
    folder = os.path.join(args.work, "nulls")
    os.makedirs(folder, exist_ok=True)
    training = next(g for g in references if g.accession == TRAINING)
    record = score.chromosome_record(score.read_records(training.path), TRAINING).name
    plan = [("uniform", "uniform letters, G+C 0.50", ["uniform", "--length", str(NULL_LENGTH), "--gc", "0.5"], False)]
    for key, accession in MARKOV_CHAINS:
        source = next((g for g in references if g.accession == accession), None)
        if source is None:
            continue
        name = score.chromosome_record(score.read_records(source.path), accession).name
        plan.append((key, f"order-5 Markov chain of {source.label}",
                     ["markov", "--train", source.path, "--record", name, "--length", str(NULL_LENGTH)], False))
    plan += [
        ("shuffled", f"{TRAINING} without its islands, 5 kb blocks shuffled",
         ["shuffle", "--source", training.path, "--record", record, "--regions", args.regions,
          "--accession", TRAINING, "--block", "5000"], True),
    ]
    genomes = []
    for key, label, words, harder in plan:
        path = os.path.join(folder, f"{key}.fna")
        # A fraction of a second each: made every time, so they never lag behind the generator.
        generate([args.generator] + words + ["--seed", "18", "--name", key, "--out", path])
        genomes.append(Genome(key, label, path, null=True, harder=harder))
    return genomes


def chromosome_alone(args, genome):
    """The chromosome record of an assembly written alone, under its own name, for the comparison of calls."""
    path = os.path.join(args.work, "nulls", f"{genome.accession}-alone.fna")
    keep = False
    with score.open_text(genome.path) as source, open(path + ".part", "w", encoding="ascii") as out:
        for line in source:
            if line.startswith(">"):
                keep = line[1:].split()[0] == genome.chromosome.name
            if keep:
                out.write(line)
    os.replace(path + ".part", path)
    alone = Genome(genome.key + "-alone", genome.label + " alone", path, genome.accession)
    return alone


def run_one(args, words, genome, seed, folder):
    os.makedirs(folder, exist_ok=True)
    shutil.rmtree(os.path.join(folder, "out"), ignore_errors=True)
    options, relatives = command_words(words, genome)
    # --verbose: the windows each phase tests are on its line of standard error.
    command = [args.tarnevo, "run", "--verbose"] + options + ["--seed", str(seed), "-t", str(args.threads),
                                                              "-o", os.path.join(folder, "out"), genome.path] + relatives
    started = time.monotonic()
    done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    seconds = time.monotonic() - started
    with open(os.path.join(folder, "stderr.txt"), "w", encoding="utf-8") as handle:
        handle.write(done.stderr)
    if done.returncode != 0:
        raise RuntimeError(f"{' '.join(command)} failed ({done.returncode}):\n{done.stderr}")
    out = os.path.join(folder, "out")
    results = [os.path.join(out, d) for d in os.listdir(out) if os.path.isfile(os.path.join(out, d, "islands.bed"))]
    if len(results) != 1:
        raise RuntimeError(f"{out}: expected one result folder with islands.bed, found {len(results)}")
    return results[0], done.stderr, seconds


class Run:
    def __init__(self, genome, seed, score_, calls_by_record, tested, tested_source, p_values, seconds,
                 first_islands, by_class=None):
        self.genome, self.seed, self.score = genome, seed, score_
        self.by_class = by_class or {}  # {name of a CLASS_SETS entry: score of those classes' islands}
        self.first_islands = first_islands  # first-phase islands on the chromosome
        self.calls_by_record = calls_by_record  # {record: merged stretches} of the phase scored
        self.first_by_record = {}               # the same of the first phase
        self.tested, self.tested_source = tested, tested_source
        self.p_values, self.seconds = p_values, seconds


def score_one(args, words, phase, genome, regions, seed, folder):
    result, stderr, seconds = run_one(args, words, genome, seed, folder)
    bed = os.path.join(result, "islands.bed")
    calls, counts = score.read_bed(bed, phase, args.call_classes)
    name = genome.chromosome.name
    run_score = score.score_run(regions, calls.get(name, []), counts.get(name, 0))
    by_class = {}
    for set_name, classes in CLASS_SETS if score.classes_named(bed, phase) else ():
        kept, kept_counts = score.read_bed(bed, phase, set(classes))
        by_class[set_name] = score.score_run(regions, kept.get(name, []), kept_counts.get(name, 0))
    # The number of windows tested comes from standard error; the window layout gives it too, and
    # the table says so when the two differ (a changed layout or a changed line).
    layout = score.expected_first_windows(
        [r.bases for r in genome.records],
        int(option_value(words, ("-w", "--window"), 5000)),
        int(option_value(words, ("-i", "--increment"), 5000)),
        int(option_value(words, ("-s", "--step"), 2500)))
    tested = score.windows_tested(stderr)
    source = "stderr" if tested == layout else (f"stderr; the layout gives {layout:,}" if tested else "computed")
    if tested is None:
        tested = layout
    p_values = score.first_phase_p_values(os.path.join(result, "windows.tsv")) if genome.null else []
    # A refined run keeps its first-phase islands in islands-first.bed.
    first_bed = os.path.join(result, "islands-first.bed")
    first_calls, first_counts = score.read_bed(
        first_bed if os.path.exists(first_bed) else os.path.join(result, "islands.bed"), "first")
    run = Run(genome, seed, run_score, calls, tested, source, p_values, seconds, first_counts.get(name, 0), by_class)
    run.first_by_record = first_calls
    return run


# ---------------------------------------------------------------- tables

def fmt(value, digits=2):
    return "–" if value is None else f"{value:.{digits}f}"


def kb(value):
    return "–" if value is None else f"{value / 1000:.1f}"


def mean(values):
    values = [v for v in values if v is not None]
    return statistics.fmean(values) if values else None


def ratio(numerator, denominator):
    return numerator / denominator if denominator else None


def percent(value):
    return "–" if value is None else f"{100 * value:.1f} %"


def share_called(genome, scores):
    """The mean share of the chromosome's letters (as written) in called islands; None without a chromosome."""
    if genome.chromosome is None or not genome.chromosome.written:
        return None
    return mean([score.letters(s.called) for s in scores]) / genome.chromosome.written


def f1(recall, precision):
    return 2 * recall * precision / (recall + precision) if recall and precision else None


def reference_rows(genomes, runs, seeds):
    lines = ["| genome | islands | recovered (mean of seeds) | recovered with every seed | base recall | precision "
             "| median edge distance, kb (shift inward) | seed-to-seed Jaccard | islands called | kbp called "
             "| share of the chromosome called |",
             "|---|---|---|---|---|---|---|---|---|---|---|"]
    pooled = {"islands": 0, "every": 0, "recovered": [], "recall": [[0, 0] for _ in seeds],
              "precision": [[0, 0] for _ in seeds], "edges": [], "shifts": [], "calls": {s: [] for s in seeds},
              "count": [], "letters": []}
    figures = {"jaccard": {}, "every": {}, "genome_recall": {}, "share": {}}
    offset = 0
    for genome in genomes:
        mine = [runs[(genome.key, s)] for s in seeds]
        scores = [r.score for r in mine]
        islands = len(scores[0].recovered)
        every = sum(all(s.recovered[i] for s in scores) for i in range(islands))
        recovered = mean([sum(s.recovered) for s in scores])
        recall = mean([ratio(s.recalled_letters, s.island_letters) for s in scores])
        precision = mean([ratio(s.on_islands, s.on_islands + s.on_non_islands) for s in scores]) \
            if scores[0].has_non_islands else None
        edges = [d for s in scores for d in s.edge_distances]
        shifts = [d for s in scores for d in s.edge_shifts]
        jac = score.mean_pairwise_jaccard([s.called for s in scores])
        share = share_called(genome, scores)
        figures["jaccard"][genome.accession] = jac
        figures["every"][genome.accession] = (every, islands)
        figures["genome_recall"][genome.accession] = (recall, islands)
        figures["share"][genome.accession] = share
        lines.append(f"| {genome.label} | {islands} | {fmt(recovered, 1)} | {every} | {fmt(recall)} | {fmt(precision)} "
                     f"| {kb(statistics.median(edges)) if edges else '–'} ({kb(statistics.median(shifts)) if shifts else '–'}) "
                     f"| {fmt(jac)} | {fmt(mean([s.islands_called for s in scores]), 1)} "
                     f"| {kb(mean([score.letters(s.called) for s in scores]))} | {percent(share)} |")
        pooled["islands"] += islands
        pooled["every"] += every
        for i, s in enumerate(scores):
            pooled["recall"][i][0] += s.recalled_letters
            pooled["recall"][i][1] += s.island_letters
            if s.has_non_islands:
                pooled["precision"][i][0] += s.on_islands
                pooled["precision"][i][1] += s.on_islands + s.on_non_islands
            pooled["calls"][seeds[i]] += [(a + offset, b + offset) for a, b in s.called]
        pooled["recovered"].append(recovered)
        pooled["edges"] += edges
        pooled["shifts"] += shifts
        pooled["count"].append(mean([s.islands_called for s in scores]))
        pooled["letters"].append(mean([score.letters(s.called) for s in scores]))
        offset += 10 ** 9
    recall = mean([ratio(a, b) for a, b in pooled["recall"]])
    precision = mean([ratio(a, b) for a, b in pooled["precision"]])
    jac = score.mean_pairwise_jaccard([pooled["calls"][s] for s in seeds])
    edges, shifts = pooled["edges"], pooled["shifts"]
    known = [v for v in figures["share"].values() if v is not None]
    lines.append(f"| **all genomes together** | {pooled['islands']} | {fmt(sum(pooled['recovered']), 1)} | {pooled['every']} "
                 f"| {fmt(recall)} | {fmt(precision)} (F1 {fmt(f1(recall, precision))}) "
                 f"| {kb(statistics.median(edges)) if edges else '–'} ({kb(statistics.median(shifts)) if shifts else '–'}) "
                 f"| {fmt(jac)} | {fmt(sum(pooled['count']), 1)} | {kb(sum(pooled['letters']))} "
                 f"| largest {percent(max(known) if known else None)} |")
    figures.update(recall=recall, precision=precision, f1=f1(recall, precision),
                   edge=statistics.median(edges) if edges else None)
    return lines, figures


def pooled_letters(scores_by_genome):
    """Recall and precision of several genomes' runs of one seed each, letters added up before dividing,
    then the mean over seeds: scores_by_genome is one list of per-seed scores per genome."""
    recalls, precisions = [], []
    for scores in zip(*scores_by_genome):
        island = sum(s.island_letters for s in scores)
        judged = sum(s.on_islands + s.on_non_islands for s in scores if s.has_non_islands)
        recalls.append(ratio(sum(s.recalled_letters for s in scores), island))
        precisions.append(ratio(sum(s.on_islands for s in scores if s.has_non_islands), judged))
    return mean(recalls), mean(precisions)


def class_rows(genomes, runs, seeds):
    """Recall and precision of the islands of each confidence class set (CLASS_SETS), per genome and pooled."""
    head = " | ".join(f"`{name}`: base recall | `{name}`: precision" for name, _ in CLASS_SETS)
    lines = [f"| genome | {head} |", "|---|" + "---|---|" * len(CLASS_SETS)]
    figures = {}
    for genome in genomes:
        cells = []
        for name, _ in CLASS_SETS:
            scores = [runs[(genome.key, s)].by_class.get(name) for s in seeds]
            if any(s is None for s in scores):
                cells += ["–", "–"]
                continue
            recall = mean([ratio(s.recalled_letters, s.island_letters) for s in scores])
            precision = mean([ratio(s.on_islands, s.on_islands + s.on_non_islands) for s in scores]) \
                if scores[0].has_non_islands else None
            cells += [fmt(recall), fmt(precision)]
        lines.append(f"| {genome.label} | {' | '.join(cells)} |")
    cells = []
    for name, _ in CLASS_SETS:
        per_genome = [[runs[(g.key, s)].by_class.get(name) for s in seeds] for g in genomes]
        if any(s is None for scores in per_genome for s in scores):
            figures[name] = (None, None)
        else:
            figures[name] = pooled_letters(per_genome)
        cells += [fmt(figures[name][0]), fmt(figures[name][1])]
    lines.append(f"| **all genomes together** | {' | '.join(cells)} |")
    return lines, figures


def null_rows(genomes, runs, seeds):
    lines = ["| island-free genome | letters | islands called (mean; min–max) | kbp called (mean) "
             "| first-phase islands (mean) | first-phase windows tested | at P ≤ 0.01 (× nominal 0.005) "
             "| at P ≤ 0.001 (× nominal 0.0005) | seconds per run |",
             "|---|---|---|---|---|---|---|---|---|"]
    figures = {}
    for genome in genomes:
        mine = [runs[(genome.key, s)] for s in seeds]
        counts = [r.score.islands_called for r in mine]
        cells = []
        figures[genome.key] = {"islands": statistics.fmean(counts), "harder": genome.harder}
        for level in LEVELS:
            fraction = mean([ratio(sum(p <= level for p in r.p_values), r.tested) for r in mine])
            figures[genome.key][level] = None if fraction is None else fraction / (level / 2)
            cells.append(f"{fraction:.5f} ({fraction / (level / 2):.1f}×)" if fraction is not None else "–")
        tested = mine[0].tested
        source = "" if mine[0].tested_source == "stderr" else f" ({mine[0].tested_source})"
        name = genome.label + (" — harder null, keeps native atypical regions" if genome.harder else "")
        lines.append(f"| {name} | {sum(r.bases for r in genome.records):,} | {statistics.fmean(counts):.1f}; "
                     f"{min(counts)}–{max(counts)} | {kb(mean([score.letters(r.score.called) for r in mine]))} "
                     f"| {statistics.fmean(r.first_islands for r in mine):.1f} "
                     f"| {tested:,}{source} | {cells[0]} | {cells[1]} | {statistics.fmean(r.seconds for r in mine):.1f} |")
    return lines, figures


def plasmid_lines(genomes, runs, seeds, phase):
    """One line per assembly: which other records one island covers end to end, in the phase scored and,
    when that is the refinement, in the first phase."""
    lines = []
    end_to_end = 0
    phases = [(phase, lambda run: run.calls_by_record)]
    if phase != "first":
        phases.append(("first", lambda run: run.first_by_record))
    for genome in genomes:
        others = [r for r in genome.records if r.name != genome.chromosome.name]
        if not others:
            continue
        said = []
        for name_of_phase, calls_of in phases:
            named = {}
            for s in seeds:
                for name in score.plasmids_end_to_end(calls_of(runs[(genome.key, s)]), genome.records,
                                                      genome.chromosome.name):
                    named[name] = named.get(name, 0) + 1
                    if name_of_phase == phase:
                        end_to_end += 1
            listed = ", ".join(f"{n} ({c} of {len(seeds)} seeds)" for n, c in named.items()) or "none"
            said.append(f"{'first-phase' if name_of_phase == 'first' else name_of_phase} islands: {listed}")
        lines.append(f"- {genome.label}: {len(others)} other record(s); called end to end (one island over "
                     f"≥ 90 % of the record) — {'; '.join(said)}")
    return lines, end_to_end


def verdict(value, limit, at_most):
    if value is None:
        return "–"
    return "met" if (value <= limit if at_most else value >= limit) else "missed"


def call_target_lines(reference, classes):
    """The targets of the calls judged by their evidence: pooled F1 at a precision, the worst genomes'
    recall and share called, the precision of the class `high`."""
    rows = []
    value, precision = reference["f1"], reference["precision"]
    met = value is not None and precision is not None and value >= 0.85 and precision >= 0.90
    rows.append(f"| F1 ≥ 0.85 at precision ≥ 0.90, all genomes | F1 {fmt(value)} at precision {fmt(precision)} "
                f"| {'–' if value is None or precision is None else 'met' if met else 'missed'} |")
    judged = {a: r for a, (r, islands) in reference["genome_recall"].items() if islands >= 3 and r is not None}
    if judged:
        worst = min(judged, key=judged.get)
        rows.append(f"| base recall ≥ 0.5 on every genome with ≥ 3 curated islands | lowest {judged[worst]:.2f} "
                    f"({worst}) | {verdict(judged[worst], 0.5, False)} |")
    shares = {a: v for a, v in reference["share"].items() if v is not None}
    if shares:
        widest = max(shares, key=shares.get)
        rows.append(f"| no genome called over more than {100 * SHARE_LIMIT:.0f} % of its chromosome "
                    f"| largest {percent(shares[widest])} ({widest}) | {verdict(shares[widest], SHARE_LIMIT, True)} |")
    recall, precision = classes.get("high", (None, None))
    met = recall is not None and precision is not None and precision >= 0.95 and recall >= 0.35
    rows.append(f"| class `high`: precision ≥ 0.95 at base recall ≥ 0.35 | precision {fmt(precision)} at {fmt(recall)} "
                f"| {'–' if recall is None or precision is None else 'met' if met else 'missed'} |")
    return rows


def target_lines(references, nulls, alone_values, end_to_end, classes=None):
    """The targets, each with the figure measured and met or missed: those of the calls judged by their
    evidence, then those of the calibrated composition scan."""
    reference, null = references, nulls
    rows = ["| target | measured | |", "|---|---|---|"]
    rows += call_target_lines(reference, classes or {})
    for key in null:
        if null[key].get("harder"):
            continue
        islands = null[key]["islands"]
        rows.append(f"| {key}: at most 1 island per genome | {islands:.1f} | {verdict(islands, 1, True)} |")
        for level, limit in zip(LEVELS, (1.5, 2.0)):
            value = null[key][level]
            rows.append(f"| {key}: windows at P ≤ {level} within {limit}× nominal | {fmt(value, 1)}× "
                        f"| {verdict(value, limit, True)} |")
    rows.append(f"| base recall ≥ 0.60, all genomes | {fmt(reference['recall'])} "
                f"| {verdict(reference['recall'], 0.60, False)} |")
    rows.append(f"| precision ≥ 0.85, all genomes | {fmt(reference['precision'])} "
                f"| {verdict(reference['precision'], 0.85, False)} |")
    if TRAINING in reference["every"]:
        every, islands = reference["every"][TRAINING]
        rows.append(f"| every {TRAINING} island recovered with every seed | {every} of {islands} "
                    f"| {'met' if every == islands else 'missed'} |")
    edge = reference["edge"]
    rows.append(f"| median edge distance ≤ 3 kb | {kb(edge)} kb | {verdict(edge, 3000, True)} |")
    known = {a: v for a, v in reference["jaccard"].items() if v is not None}
    if known:
        worst = min(known, key=known.get)
        rows.append(f"| seed-to-seed Jaccard ≥ 0.75 on every genome | lowest {known[worst]:.2f} ({worst}) "
                    f"| {verdict(known[worst], 0.75, False)} |")
    if alone_values:
        lowest = min((v for v in alone_values if v is not None), default=None)
        rows.append(f"| chromosome alone against inside its assembly, Jaccard ≥ 0.95 | lowest {fmt(lowest)} "
                    f"| {verdict(lowest, 0.95, False)} |")
    rows.append(f"| no plasmid called end to end | {end_to_end} (records × seeds) "
                f"| {'met' if end_to_end == 0 else 'missed'} |")
    return rows


def timed_alone(args, settings, genome):
    """Wall seconds of one run of each setting on the genome with all cores, nothing else of the kit
    running: the best of three, so that the settings' costs can be compared."""
    cores = str(os.cpu_count() or 1)
    best = []
    for number, (setting, words) in enumerate(settings, start=1):
        folder = os.path.join(args.work, "runs", f"{number}-{slug(setting)}", "timing")
        times = []
        for _ in range(3):
            shutil.rmtree(folder, ignore_errors=True)
            options, relatives = command_words(words, genome)
            command = ([args.tarnevo, "run"] + options + ["--seed", "1", "-t", cores, "-q", "-o", folder, genome.path]
                       + relatives)
            started = time.monotonic()
            subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
            times.append(time.monotonic() - started)
        best.append(min(times))
    return best


def island_line(genome, regions, runs, seeds):
    """How many seeds recover each island of one genome, by the island's name (up to its first blank)."""
    islands = [r for r in regions.get(genome.accession, []) if r.klass == score.ISLAND]
    counts = [sum(runs[(genome.key, s)].score.recovered[i] for s in seeds) for i in range(len(islands))]
    said = ", ".join(f"{island.name.split()[0]} {count}/{len(seeds)}" for island, count in zip(islands, counts))
    return f"- {genome.label}, seeds recovering each island: {said}"


def table(setting, phase, references, nulls, runs, seeds, alone, regions):
    scored = "first-phase" if phase == "first" else phase
    lines = [f"### Setting: `{setting}` ({scored} islands scored; seeds {', '.join(map(str, seeds))})", ""]
    reference_lines, reference_figures = reference_rows(references, runs, seeds)
    lines += reference_lines
    lines += [""] + [island_line(g, regions, runs, seeds) for g in references if g.accession == TRAINING]
    plasmids, end_to_end = plasmid_lines(references, runs, seeds, phase)
    lines += ["", "Other records of the assemblies:"] + plasmids
    values = []
    if alone:
        assembly, single = alone
        values = [score.jaccard(runs[(assembly.key, s)].score.called, runs[(single.key, s)].score.called)
                  for s in seeds]
        shown = ", ".join(fmt(v) for v in values)
        lines += [f"- {assembly.chromosome.name} scanned alone against inside its assembly, same seed: Jaccard of "
                  f"the chromosome's calls {fmt(mean(values))} (per seed {shown})"]
    class_lines, class_figures = class_rows(references, runs, seeds)
    lines += ["", "By confidence class (the islands of those classes alone):", ""] + class_lines
    null_lines, null_figures = null_rows(nulls, runs, seeds)
    lines += ["", "Island-free genomes:", ""] + null_lines
    lines += ["", "Targets:", ""] + target_lines(reference_figures, null_figures, values, end_to_end, class_figures)
    return lines


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--tarnevo", required=True)
    parser.add_argument("--generator", required=True)
    parser.add_argument("--genomes", required=True)
    parser.add_argument("--regions", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--settings", default="defaults")
    parser.add_argument("--seeds", type=int, default=5)
    parser.add_argument("--threads", type=int, default=3)
    parser.add_argument("--jobs", type=int, default=0, help="runs at a time (default: cores / threads)")
    parser.add_argument("--phase", choices=("refined", "first"))
    parser.add_argument("--call-classes", type=lambda text: set(text.split(",")) if text else None, default=None,
                        help="the confidence classes that count as calls, e.g. high,medium (default: every island)")
    parser.add_argument("--relatives", help="the folder of get-relatives.sh, for settings with +relatives")
    args = parser.parse_args(argv)
    jobs = args.jobs or max(1, (os.cpu_count() or 1) // args.threads)
    settings = parse_settings(args.settings)
    seeds = list(range(1, args.seeds + 1))
    started = time.monotonic()

    regions = score.read_regions(args.regions)
    references = reference_genomes(args.genomes)
    for genome in references:
        genome.records = score.read_records(genome.path)
        genome.chromosome = score.chromosome_record(genome.records, genome.accession)
    if any(RELATIVES_WORD in words for _, words in settings):
        if not args.relatives:
            sys.exit(f"run_validity: a setting with {RELATIVES_WORD} needs --relatives FOLDER")
        related = relatives_table(args.relatives, references)
        for genome in references:
            genome.relatives = related.get(genome.accession, [])
    nulls = null_genomes(args, references)
    for genome in nulls:
        genome.records = score.read_records(genome.path)
        genome.chromosome = genome.records[0]
    alone = None
    hs11286 = next((g for g in references if g.accession == "CP003200.1"), None)
    if hs11286 is not None:
        single = chromosome_alone(args, hs11286)
        single.relatives = hs11286.relatives  # the same comparison, inside its assembly or alone
        single.records = score.read_records(single.path)
        single.chromosome = single.records[0]
        alone = (hs11286, single)

    output = ["# Validity of island calls", "",
              f"`tarnevo run` over {len(references)} reference genomes and {len(nulls)} island-free genomes, "
              f"{len(seeds)} seeds each, {args.threads} threads per run, {jobs} runs at a time.", ""]
    rows = ["setting\tgenome\tseed\tseconds\tislands\tletters\trecovered\tislands_total\trecalled_letters"
            "\tisland_letters\ton_islands\ton_non_islands\twindows_tested\tat_0.01\tat_0.001"]
    genomes = references + nulls + ([alone[1]] if alone else [])
    phases = [args.phase or ("first" if "--no-refine" in words else "refined") for _, words in settings]
    jobs_of = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for number, ((setting, words), phase) in enumerate(zip(settings, phases), start=1):
            for genome in genomes:
                for seed in seeds:
                    folder = os.path.join(args.work, "runs", f"{number}-{slug(setting)}", genome.key, f"seed{seed}")
                    jobs_of[(number, genome.key, seed)] = pool.submit(
                        score_one, args, words, phase, genome, regions.get(genome.accession, []), seed, folder)
        done = {key: job.result() for key, job in jobs_of.items()}
    seconds = timed_alone(args, settings, nulls[0])
    for number, ((setting, words), phase) in enumerate(zip(settings, phases), start=1):
        runs = {(key, seed): run for (n, key, seed), run in done.items() if n == number}
        output += table(setting, phase, references, nulls, runs, seeds, alone, regions) + [""]
        output += [f"Time of one run on the {nulls[0].records[0].bases:,} letters of the uniform genome with all "
                   f"{os.cpu_count()} threads, no other run of the kit beside it (best of three): {seconds[number - 1]:.2f} s, "
                   f"{seconds[number - 1] / seconds[0]:.2f}× the first setting.", ""]
        for (key, seed), run in runs.items():
            s = run.score
            rows.append("\t".join(map(str, [setting, key, seed, f"{run.seconds:.2f}", s.islands_called,
                                            score.letters(s.called), sum(s.recovered), len(s.recovered),
                                            s.recalled_letters, s.island_letters, s.on_islands, s.on_non_islands,
                                            run.tested, sum(p <= 0.01 for p in run.p_values),
                                            sum(p <= 0.001 for p in run.p_values)])))
    output.append(f"Measured in {time.monotonic() - started:.0f} s.")
    text = "\n".join(output) + "\n"
    for name, content in (("validity.md", text), ("runs.tsv", "\n".join(rows) + "\n")):
        path = os.path.join(args.work, name)
        with open(path + ".part", "w", encoding="utf-8") as handle:
            handle.write(content)
        os.replace(path + ".part", path)
    sys.stdout.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
