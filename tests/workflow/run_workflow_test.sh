#!/usr/bin/env bash
# The Snakemake workflow of workflow/ on three small genomes, with the real
# tarnevo binary:
#
#   bash tests/workflow/run_workflow_test.sh path/to/tarnevo
#
# The genomes differ in what a sample sheet can hold: a plain FASTA file, a
# gzipped one, and one of two records given by an absolute path; no sample is
# named like its file. The test checks that every genome gets its results under
# its sample's name, that the summary lists the three with the right record and
# letter counts and the configured seed, that logs and benchmarks are written
# per job, that a second run has nothing to do and changes nothing, and that
# after one genome's results are deleted a run redoes that genome alone (and
# the summary). A job that fails (its genome file replaced by one tarnevo
# refuses) leaves the genome's earlier folder and its line of the summary as
# they were, while another genome's job of the same run is written; once the
# file is good again the genome's folder is replaced whole. Then a calibrated run with a false discovery rate, a sample
# sheet's islands column, options given through extra (and a quoted word in it
# reaching tarnevo whole, never through a shell), a run with relatives (files
# of the config, and the other samples), a workflow whose own config.yaml is
# empty (the defaults), and bad sample sheets and settings, each refused with
# its message.
#
# snakemake must be on PATH. When it is missing the test fails, unless
# TARNEVO_ALLOW_MISSING_TOOLS=1, when it exits with 77, which CTest reports as
# skipped. KEEP_SCRATCH=1 keeps the temporary folder, to look at after a failure.
set -euo pipefail

if [[ $# -ne 1 ]]; then
    echo "usage: bash tests/workflow/run_workflow_test.sh path/to/tarnevo" >&2
    exit 2
fi
if ! command -v snakemake > /dev/null; then
    if [[ ${TARNEVO_ALLOW_MISSING_TOOLS:-} == 1 ]]; then
        echo "SKIPPED: snakemake is not on PATH (Debian package snakemake)"
        exit 77
    fi
    echo "FAILED: snakemake is not on PATH (Debian package snakemake); set TARNEVO_ALLOW_MISSING_TOOLS=1 to skip" >&2
    exit 1
fi
tarnevo=$(realpath "$1")
if [[ ! -x $tarnevo ]]; then
    echo "FAILED: $1 is not an executable file" >&2
    exit 1
fi
snakefile=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../workflow" && pwd)/Snakefile

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tarnevo_workflow_XXXXXX")
[[ -n ${KEEP_SCRATCH:-} ]] || trap 'rm -rf "$scratch"' EXIT
work=$scratch/work          # the workflow's working directory
elsewhere=$scratch/elsewhere  # where snakemake is started from
mkdir -p "$work/genomes" "$scratch/shared" "$elsewhere"

failures=0
check() {  # check DESCRIPTION COMMAND...: runs the command, counts a failure
    local description=$1
    shift
    if "$@"; then
        echo "ok: $description"
    else
        echo "FAILED: $description" >&2
        failures=$((failures + 1))
    fi
}

# Three genomes of uniformly drawn letters, the same every time; alpha has a
# GC-rich stretch the scan may call an island. Also writes, per sample, the
# records and letters of its genome and its GC fraction, for the checks below.
python3 - "$work/genomes" "$scratch/shared/two_records.fa" "$scratch/expected.tsv" << 'EOF'
import gzip, random, sys

folder, shared, expected = sys.argv[1:4]
random.seed(20240917)

def letters(count, gc):
    weights = [(1 - gc) / 2, gc / 2, gc / 2, (1 - gc) / 2]
    return "".join(random.choices("ACGT", weights=weights, k=count))

def fasta(records):
    text = ""
    for name, sequence in records:
        text += ">" + name + " a test record\n"
        text += "".join(sequence[i:i + 70] + "\n" for i in range(0, len(sequence), 70))
    return text

genomes = {
    "alpha": (folder + "/strain_A.fasta", [("chromosome", letters(15000, 0.5) + letters(6000, 0.72) + letters(19000, 0.5))]),
    "beta": (folder + "/beta-genome.fna.gz", [("contig_1", letters(30000, 0.45))]),
    "gamma": (shared, [("chrI", letters(25000, 0.5)), ("plasmid_p1", letters(15000, 0.55))]),
}
with open(expected, "w") as table:
    for sample, (path, records) in genomes.items():
        text = fasta(records).encode()
        with (gzip.open if path.endswith(".gz") else open)(path, "wb") as out:
            out.write(text)
        joined = "".join(sequence for _, sequence in records)
        gc = sum(joined.count(base) for base in "GC") / len(joined)
        table.write(f"{sample}\t{len(records)}\t{len(joined)}\t{gc:.6f}\n")
EOF

printf 'sample\tgenome\n# paths are relative to the working directory, or absolute\nalpha\tgenomes/strain_A.fasta\nbeta\tgenomes/beta-genome.fna.gz\ngamma\t%s\n' \
    "$scratch/shared/two_records.fa" > "$work/sheet.tsv"

# Small windows, so that the three scans are quick; one window size, since
# windows of most of a record's length would make the whole record an island
# and leave the refinement no background to sample.
cat > "$work/test-config.yaml" << 'EOF'
threads: 2
seed: 7
scan:
  kmer: 3
  window: 2000
  increment: 20000
  step: 1000
  samples: 10
  cutoff: 0.05
  min_windows: 2
  refine_window: 2000
  refine_step: 500
  refine_cutoff: 0.05
EOF

# Runs snakemake from another folder than the working directory; the output goes to $scratch/$1.log.
runWorkflow() {
    local logName=$1
    shift
    (cd "$elsewhere" && snakemake --snakefile "$snakefile" --directory "$work" --configfile "$work/test-config.yaml" \
        "$@") > "$scratch/$logName.log" 2>&1
}

# Path and modification time of every file and folder a run writes.
stamps() {
    (cd "$work" && find results logs benchmarks scanned -printf '%p %T@\n' | sort)
}
# Nothing hidden in results/: no private folder of a job, no temporary of tarnevo's.
noHiddenResults() {
    test -z "$(find "$1/results" -mindepth 1 -maxdepth 1 -name '.*')"
}
# Every genome of results/summary.tsv has its folder and report.
summaryFoldersExist() {
    local run report
    while IFS=$'\t' read -r run report; do
        [[ -d $1/results/$run && -f $1/results/$report ]] || { echo "the summary lists $run, which is not there" >&2; return 1; }
    done < <(awk -F'\t' 'NR == 1 { for (i = 1; i <= NF; ++i) column[$i] = i; next }
                         { print $column["run"] "\t" $column["report"] }' "$1/results/summary.tsv")
}
# Every report results/index.html links to is there.
indexLinksExist() {
    local page
    for page in $(grep -o 'href="[^"]*report.html"' "$1/results/index.html" | sed 's/^href="//; s/"$//'); do
        [[ -f $1/results/$page ]] || { echo "the index links $page, which is not there" >&2; return 1; }
    done
}

if ! runWorkflow first --cores 2 --config samples=sheet.tsv "tarnevo=$tarnevo"; then
    echo "FAILED: the first run of the workflow; its output:" >&2
    cat "$scratch/first.log" >&2
    for log in "$work"/logs/scan/*.log; do
        [[ -f $log ]] && { echo "--- $log" >&2; cat "$log" >&2; }
    done
    exit 1
fi

# Each genome's folder, named after its sample, with one folder per record.
while IFS=$'\t' read -r sample records letters gc; do
    folder=$work/results/$sample
    for file in islands.bed islands.gff3 windows.tsv windows.bedgraph plot.svg report.html summary.tsv; do
        check "$sample has $file" test -f "$folder/$file"
    done
    check "$sample's report is not empty" test -s "$folder/report.html"
    recordFolders=$(find "$folder" -mindepth 1 -maxdepth 1 -type d | wc -l)
    check "$sample has $records record folder(s), found $recordFolders" test "$recordFolders" -eq "$records"
    check "$sample has a log" test -s "$work/logs/scan/$sample.log"
    check "$sample has a benchmark" grep -q '^s	' "$work/benchmarks/scan/$sample.tsv"
done < "$scratch/expected.tsv"
check "the summary has a log and a benchmark" test -f "$work/logs/summarize.log" -a -f "$work/benchmarks/summarize.tsv"
check "nothing hidden is left in results" noHiddenResults "$work"
check "each genome's job left its marker" test -s "$work/scanned/alpha.done" -a -s "$work/scanned/beta.done" -a -s "$work/scanned/gamma.done"
check "the provenance names the genome as the sheet gives it" \
    grep -q '^#!input genomes/beta-genome.fna.gz bytes=' "$work/results/beta/islands.gff3"
check "no provenance names a private folder" test -z "$(grep -l '^#!input .*\.tmp/' "$work"/results/*/islands.gff3)"

# The summary: a header and one line per sample, in the columns of the summary table.
summary=$work/results/summary.tsv
check "the summary starts with its header" \
    test "$(head -n 1 "$summary")" = "$(printf 'genome\trecords\tletters\tgc_fraction\tfirst_islands\tfirst_island_bases\trefined_islands\trefined_island_bases\tseed\tseconds\treport\tlength\trun\tmeasure\tk\twindow\tincrement\tstep\tsamples\tfdr\tcutoff\trefine_cutoff\tnull_model\trelatives\treplicates\tnull_windows\textend\treplicons\tevidence')"
check "the summary lists the three samples" test "$(tail -n +2 "$summary" | cut -f 1 | sort | tr '\n' ' ')" = "alpha beta gamma "
summaryMatches() {
    awk -F'\t' 'NR == FNR { records[$1] = $2; letters[$1] = $3; gc[$1] = $4; next }
        FNR == 1 { next }
        {
            seen[$1] = 1
            if (!($1 in records)) { print "unexpected genome " $1; bad = 1; next }
            if ($2 != records[$1]) { print $1 ": " $2 " records, expected " records[$1]; bad = 1 }
            if ($3 != letters[$1]) { print $1 ": " $3 " letters, expected " letters[$1]; bad = 1 }
            difference = $4 - gc[$1]
            if (difference > 0.00051 || difference < -0.00051) { print $1 ": GC " $4 ", expected " gc[$1]; bad = 1 }
            if ($9 != 7) { print $1 ": seed " $9 ", expected the configured 7"; bad = 1 }
            if ($11 != $1 "/report.html") { print $1 ": report " $11 ", expected " $1 "/report.html"; bad = 1 }
            if ($12 < $3) { print $1 ": length " $12 " under its " $3 " letters"; bad = 1 }
            if ($14 !~ /^[1-6]$/ || $15 !~ /^[1-7]$/ || $23 !~ /^(empirical|median|none)$/) {
                print $1 ": settings not recorded: " $14 " " $15 " " $23; bad = 1 }
        }
        END { for (sample in records) if (!(sample in seen)) { print "missing " sample; bad = 1 } exit bad }' \
        "$scratch/expected.tsv" "$summary" >&2
}
check "the summary's records, letters, GC, seed and report links are right" summaryMatches
for sample in alpha beta gamma; do
    check "the index links $sample's report" grep -q "href=\"$sample/report.html\"" "$work/results/index.html"
done

# A second run has nothing to do and touches nothing.
before=$(stamps)
check "a dry run finds nothing to do" runWorkflow dry -n --cores 2 --config samples=sheet.tsv "tarnevo=$tarnevo"
check "the dry run says so" grep -q "Nothing to be done" "$scratch/dry.log"
check "a second run succeeds" runWorkflow second --cores 2 --config samples=sheet.tsv "tarnevo=$tarnevo"
check "the second run changes no file" test "$(stamps)" = "$before"

# Deleting one genome's results redoes that genome only. This run finds tarnevo on PATH.
rm -rf "$work/results/beta"
before=$(stamps)
status=0
PATH="$(dirname "$tarnevo"):$PATH" runWorkflow third --cores 2 --config samples=sheet.tsv || status=$?
check "the run after deleting beta, with tarnevo found on PATH, succeeds" test "$status" -eq 0
check "beta's results are back" test -f "$work/results/beta/report.html"
unchanged() {  # the stamps of the lines matching $1 are as before
    test "$(grep -E "$1" <<< "$(stamps)")" = "$(grep -E "$1" <<< "$before")"
}
check "alpha and gamma were left alone" unchanged '^(results|logs/scan|benchmarks/scan)/(alpha|gamma)'
check "beta's log was written again" test "$work/logs/scan/beta.log" -nt "$work/logs/scan/alpha.log"
check "the summary was written again" test "$(grep '^results/summary.tsv ' <<< "$(stamps)")" != \
    "$(grep '^results/summary.tsv ' <<< "$before")"
check "the summary still lists the three samples" \
    test "$(tail -n +2 "$summary" | cut -f 1 | sort | tr '\n' ' ')" = "alpha beta gamma "

# A failed job keeps the earlier result: beta's genome becomes a file tarnevo
# refuses, and gamma's folder is deleted so that a job of the same run (with
# --keep-going) succeeds beside the failing one.
cp -a "$work/results/beta" "$scratch/beta-before"
cp "$work/genomes/beta-genome.fna.gz" "$scratch/beta-genome.fna.gz"
grep -P '^beta\t' "$summary" > "$scratch/beta-row"
printf 'not a genome\n' | gzip > "$work/genomes/beta-genome.fna.gz"
rm -rf "$work/results/gamma"
status=0
runWorkflow failed --cores 2 --keep-going --config samples=sheet.tsv "tarnevo=$tarnevo" || status=$?
check "the run with beta's bad genome fails" test "$status" -ne 0
check "beta's log says why" grep -q 'not a FASTA or FASTQ file' "$work/logs/scan/beta.log"
check "beta's earlier folder is kept as it was" diff -r "$scratch/beta-before" "$work/results/beta"
check "beta's earlier line of the summary is kept" grep -qxF -f "$scratch/beta-row" "$summary"
check "gamma's job of the same run wrote its folder" test -f "$work/results/gamma/report.html"
check "the summary lists the three samples after the failed job" \
    test "$(tail -n +2 "$summary" | cut -f 1 | sort | tr '\n' ' ')" = "alpha beta gamma "
check "the summary lists only folders that are there" summaryFoldersExist "$work"
check "the index links only reports that are there" indexLinksExist "$work"
check "nothing hidden is left in results after the failed job" noHiddenResults "$work"
check "the failed job left no marker" test ! -e "$work/scanned/beta.done"
# With the genome good again, beta's folder is replaced whole, and the log says so.
cp "$scratch/beta-genome.fna.gz" "$work/genomes/beta-genome.fna.gz"
status=0
runWorkflow repaired --cores 2 --config samples=sheet.tsv "tarnevo=$tarnevo" || status=$?
check "the run with beta's genome repaired succeeds" test "$status" -eq 0
check "beta's folder was replaced" grep -q 'beta: .* -> results/beta, replacing the folder of an earlier run' \
    "$work/logs/scan/beta.log"
check "beta's new folder is whole" test -f "$work/results/beta/report.html" -a -f "$work/results/beta/summary.tsv"
check "the summary lists the three samples after the repair" \
    test "$(tail -n +2 "$summary" | cut -f 1 | sort | tr '\n' ' ')" = "alpha beta gamma "
check "nothing hidden is left in results after the repair" noHiddenResults "$work"

# Bad sample sheets: the workflow stops before any job, with a message naming the problem.
genome=genomes/strain_A.fasta
badSheets=(
    "duplicate sample|sample\tgenome\nalpha\t$genome\nbeta\t$genome\nalpha\t$genome\n|line 4: the sample 'alpha' is already on line 2"
    "blank in a name|sample\tgenome\nmy sample\t$genome\n|the sample name 'my sample' may hold only letters"
    "slash in a name|sample\tgenome\nx/y\t$genome\n|the sample name 'x/y' may hold only letters"
    "dot name|sample\tgenome\n..\t$genome\n|must not start with '.'"
    "extension in a name|sample\tgenome\nstrain.fa\t$genome\n|must not end in a sequence extension"
    "reserved name|sample\tgenome\nsummary.tsv\t$genome\n|is taken by the workflow"
    "wrong header|name\tpath\nalpha\t$genome\n|the header must start with the columns 'sample' and 'genome'"
    "missing genome|sample\tgenome\nalpha\tgenomes/none.fa\n|the genome file genomes/none.fa of sample 'alpha' does not exist"
    "missing column|sample\tgenome\nalpha\n|line 2: 1 tab-separated columns, the header has 2"
    "no genome|sample\tgenome\n|lists no genome"
)
for row in "${badSheets[@]}"; do
    IFS='|' read -r name content message <<< "$row"
    printf "$content" > "$work/bad-sheet.tsv"
    status=0
    runWorkflow bad -n --cores 1 --config samples=bad-sheet.tsv "tarnevo=$tarnevo" || status=$?
    check "a sheet with a $name is refused" test "$status" -ne 0
    check "a sheet with a $name is refused with \"$message\"" grep -qF "$message" "$scratch/bad.log"
done

# Settings by name: a calibrated run with a false discovery rate and no cut-off
# (tarnevo run refuses --fdr beside --cutoff, so the cut-offs must not be
# passed when unset), and a sample whose islands column runs the refinement alone.
calibrated=$scratch/calibrated
mkdir -p "$calibrated"
printf 'sample\tgenome\tislands\nalpha\t%s\t\nalpha_islands\t%s\tislands.bed\n' \
    "$work/genomes/strain_A.fasta" "$work/genomes/strain_A.fasta" > "$calibrated/sheet.tsv"
printf 'chromosome\t14000\t22000\n' > "$calibrated/islands.bed"
cat > "$calibrated/config.yaml" << 'EOF'
threads: 2
seed: 7
scan:
  kmer: 3
  window: 2000
  increment: 20000
  step: 1000
  samples: 10
  min_windows: 2
  refine_window: 2000
  refine_step: 500
  calibrate: true
  null_windows: 30
  fdr: 0.05
  extend: 0.05
  replicons: each
EOF
runIn() {  # runIn FOLDER LOGNAME ARGUMENTS...: snakemake with FOLDER's config.yaml and sheet.tsv
    local folder=$1 logName=$2
    shift 2
    (cd "$elsewhere" && snakemake --snakefile "$snakefile" --directory "$folder" --configfile "$folder/config.yaml" \
        --cores 2 --config samples=sheet.tsv "tarnevo=$tarnevo" "$@") > "$scratch/$logName.log" 2>&1
}
reportHas() {  # reportHas FOLDER NAME VALUE: the report's parameter NAME is VALUE
    grep -qF "<th>$2</th><td>$3<" "$1/report.html"
}
status=0
runIn "$calibrated" calibrated || status=$?
check "the calibrated run with an FDR succeeds" test "$status" -eq 0
if [[ $status -ne 0 ]]; then cat "$scratch/calibrated.log" "$calibrated"/logs/scan/*.log >&2 || true; fi
check "the calibrated run fitted its null" grep -q '^# empirical null (one-sided P-values): first 2000 .* (30 null windows)' \
    "$calibrated/results/alpha/windows.tsv"
check "the calibrated run's log is its summary line" grep -q '^tarnevo: alpha: .* first-phase island' "$calibrated/logs/scan/alpha.log"
check "the calibrated run's log leaves the null models to --verbose" bash -c "! grep -q 'null location' '$calibrated/logs/scan/alpha.log'"
check "the calibrated run called islands at the FDR" reportHas "$calibrated/results/alpha" fdr 0.05
check "the calibrated run has an FDR cut-off" grep -q '<th>fdr-cutoff</th>' "$calibrated/results/alpha/report.html"
check "the calibrated run used the null windows" reportHas "$calibrated/results/alpha" null-windows 30
check "the calibrated run extended its cores at 0.05" reportHas "$calibrated/results/alpha" extend 0.05
check "the calibrated run scanned each record alone" reportHas "$calibrated/results/alpha" replicons each
check "the islands column ran the refinement alone" \
    test ! -e "$calibrated/results/alpha_islands/islands-first.bed"
check "the islands column's refinement lies in the given island" awk -F'\t' '
    !/^#/ { found = 1; if ($2 < 14000 || $3 > 22000 || $4 !~ /^refined_/) bad = 1 }
    END { exit bad || !found }' "$calibrated/results/alpha_islands/islands.bed"

# Options through extra, split into words without a shell; the = form works.
extra=$scratch/extra
mkdir -p "$extra"
printf 'sample\tgenome\nalpha\t%s\n' "$work/genomes/strain_A.fasta" > "$extra/sheet.tsv"
grep -v -e calibrate -e null_windows -e fdr -e min_windows "$calibrated/config.yaml" > "$extra/config.yaml"
cp "$extra/config.yaml" "$extra/base.yaml"
echo 'extra: "--calibrate --null-windows 40 --min-windows=3 --refine-cutoff 0.02"' >> "$extra/config.yaml"
status=0
runIn "$extra" extra || status=$?
check "the run with extra options succeeds" test "$status" -eq 0
check "extra's --calibrate --null-windows 40 arrived" \
    grep -q '^# empirical null (one-sided P-values): first 2000 .* (40 null windows)' "$extra/results/alpha/windows.tsv"
check "extra's --min-windows=3 arrived" reportHas "$extra/results/alpha" min-windows 3
check "extra's --refine-cutoff 0.02 arrived" reportHas "$extra/results/alpha" refine-cutoff 0.02

# A quoted word of extra reaches tarnevo as one word, its $( ) and ; as letters.
rm -rf "${extra:?}/results" "${extra:?}/logs"
cp "$extra/base.yaml" "$extra/config.yaml"
echo "extra: \"--min-windows '3 \$(touch hacked); touch hacked'\"" >> "$extra/config.yaml"
status=0
runIn "$extra" shell || status=$?
check "a bad value in extra is refused" test "$status" -ne 0
check "tarnevo run's check names the quoted value whole" grep -qF '3 $(touch hacked); touch hacked' "$scratch/shell.log"
check "the bad value in extra is refused before any job" test ! -e "$extra/logs/scan/alpha.log"
check "no shell ran the value" test -z "$(find "$scratch" "$elsewhere" -name hacked)"

# Relatives: the config's files for every sample, and with relatives_within_run
# the other samples' genomes; each is an input of the results.
related=$scratch/relatives
mkdir -p "$related"
printf 'sample\tgenome\nalpha\t%s\nbeta\t%s\n' "$work/genomes/strain_A.fasta" "$work/genomes/beta-genome.fna.gz" \
    > "$related/sheet.tsv"
cp "$extra/base.yaml" "$related/config.yaml"
printf 'relatives_within_run: true\nrelatives: [%s]\n' "$scratch/shared/two_records.fa" >> "$related/config.yaml"
status=0
runIn "$related" relatives || status=$?
check "the run with relatives succeeds" test "$status" -eq 0
if [[ $status -ne 0 ]]; then cat "$scratch/relatives.log" "$related"/logs/scan/*.log >&2 || true; fi
check "alpha is compared with the config's relative" \
    grep -qF "#!input $scratch/shared/two_records.fa bytes=" "$related/results/alpha/islands.bed"
check "alpha is compared with beta" grep -qF "#!input $work/genomes/beta-genome.fna.gz bytes=" "$related/results/alpha/islands.bed"
check "beta is compared with alpha" grep -qF "#!input $work/genomes/strain_A.fasta bytes=" "$related/results/beta/islands.bed"
check "beta is not compared with itself" test "$(grep -c '^#!input' "$related/results/beta/islands.bed")" -eq 3
check "the summary names alpha's relatives with their checksums" \
    grep -qE "^alpha	.*	$scratch/shared/two_records.fa=[0-9a-f]{64}(,|\$)" "$related/results/summary.tsv"

# Bad settings: refused before any job, with a message naming the setting (a
# dry run, which runs no job, must already refuse them: tarnevo run --check
# judges the values tarnevo would refuse).
badSettings=(
    "misspelt setting|scan:\n  cutof: 0.1\n|Unknown scan settings in the config: cutof"
    "flag not true or false|scan:\n  calibrate: yes please\n|The scan setting 'calibrate' must be true or false"
    "number for a whole number|scan:\n  kmer: 3.5\n|The scan setting 'kmer' must be a whole number"
    "extra repeating a setting|scan:\n  kmer: 3\nextra: \"-k 4\"\n|holds -k, which the scan setting 'kmer' already sets"
    "extra setting the threads|extra: \"--threads=3\"\n|holds --threads, which the workflow sets itself"
    "extra with an open quote|extra: \"--fdr '0.05\"\n|cannot be split into words"
    "extra not a string|extra: [--calibrate]\n|must be a string of tarnevo run options"
    "value out of tarnevo's range|scan:\n  kmer: 9\n|The scan setting 'kmer' (9): --kmer: 9 is out of range; a whole number from 1 to 7 is expected"
    "second bad value named too|scan:\n  kmer: 9\n  fdr: 2\n|The scan setting 'fdr' (2): --fdr: 2 is out of range"
    "threads hidden in joined flags|extra: \"-qt1\"\n|with the options the workflow adds (-o, --threads): --threads: At Most 1"
    "output folder hidden in joined flags|extra: \"-qo/some/other/folder\"\n|--outdir: At Most 1 required but received 2"
    "relatives not files|relatives: 3\n|The config value 'relatives' must be a list of genome files"
    "missing relative|relatives: [none.fa]\n|The relative none.fa of the config value 'relatives' does not exist"
    "relatives_within_run not a flag|relatives_within_run: 2\n|'relatives_within_run' must be true or false"
    "extra giving relatives|extra: \"--relatives x.fa\"\n|holds --relatives, which the workflow sets itself"
)
for row in "${badSettings[@]}"; do
    IFS='|' read -r name content message <<< "$row"
    printf "$content" > "$extra/config.yaml"
    status=0
    runIn "$extra" bad -n || status=$?
    check "a config with a $name is refused" test "$status" -ne 0
    check "a config with a $name is refused with \"$message\"" grep -qF -e "$message" "$scratch/bad.log"
done
check "nothing is written outside the working folder" test ! -e /some/other/folder

# A job that fails (a genome with no record longer than the first window)
# leaves no folder and nothing hidden behind; its log says why.
failing=$scratch/failing
mkdir -p "$failing"
printf '>short\nACGTACGTAC\n' > "$failing/short.fa"
printf 'sample\tgenome\nshort\tshort.fa\n' > "$failing/sheet.tsv"
printf 'seed: 1\n' > "$failing/config.yaml"
status=0
runIn "$failing" failing || status=$?
check "a job whose genome cannot be scanned fails" test "$status" -ne 0
check "the failed job's log says why" grep -q 'no record is longer than the window' "$failing/logs/scan/short.log"
check "the failed job leaves no genome folder" test ! -e "$failing/results/short"
check "the failed job leaves nothing hidden" bash -c "[[ ! -e '$failing/results' ]] || test -z \"\$(find '$failing/results' -mindepth 1 -maxdepth 1 -name '.*')\""

# The workflow's own config.yaml emptied, or holding comments alone: the
# defaults apply (the sample sheet samples.tsv of the working folder, four
# threads a job). Any other content than settings is refused with its file's name.
own=$scratch/own
mkdir -p "$own/workflow" "$own/project"
cp "$snakefile" "$own/workflow/Snakefile"
printf 'sample\tgenome\nalpha\t%s\n' "$work/genomes/strain_A.fasta" > "$own/project/samples.tsv"
ownConfigs=(
    "empty||0|"
    "comments alone|# nothing set here\n|0|"
    "a list|- kmer\n- 3\n|1|must hold settings as 'key: value' lines"
    "not YAML|scan: [\n|1|is not YAML"
)
for row in "${ownConfigs[@]}"; do
    IFS='|' read -r name content expected message <<< "$row"
    printf -- "$content" > "$own/workflow/config.yaml"
    status=0
    (cd "$elsewhere" && snakemake --snakefile "$own/workflow/Snakefile" --directory "$own/project" -n --cores 8 \
        --config "tarnevo=$tarnevo") > "$scratch/own.log" 2>&1 || status=$?
    if [[ $expected == 0 ]]; then
        check "a workflow whose config.yaml is $name runs with the defaults" test "$status" -eq 0
        check "a workflow whose config.yaml is $name plans the scan at 4 threads" \
            grep -qE '^ *threads: 4$' "$scratch/own.log"
    else
        check "a workflow whose config.yaml is $name is refused" test "$status" -ne 0
        check "a workflow whose config.yaml is $name is refused with \"$message\"" grep -qF "$message" "$scratch/own.log"
    fi
done
# The defaults of the Snakefile are the values the shipped config.yaml shows.
check "the Snakefile's defaults are the shipped config.yaml's values" python3 - "$snakefile" "$(dirname "$snakefile")/config.yaml" << 'EOF'
import ast, re, sys, yaml
# A Snakefile is not Python throughout: the table alone is read, as the literal it is.
table = re.search(r"^DEFAULT_CONFIG = (\{.*?^\})$", open(sys.argv[1]).read(), re.S | re.M)
defaults = ast.literal_eval(table.group(1))
shipped = yaml.safe_load(open(sys.argv[2]))
shipped["scan"] = {key: value for key, value in (shipped.get("scan") or {}).items() if value is not None}
if shipped != defaults:
    sys.exit(f"the Snakefile's defaults {defaults} differ from config.yaml's {shipped}")
EOF

if [[ $failures -ne 0 ]]; then
    echo "$failures check(s) failed; the output of the first run:" >&2
    cat "$scratch/first.log" >&2
    exit 1
fi
echo "all checks passed"
