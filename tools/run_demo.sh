#!/usr/bin/env bash
# Runs one whole Tarnevo dialogue session on the bundled sample genome and shows the
# islands both phases found next to the islands planted in it; then scans the
# same genome, as a gzipped FASTA file of two records, through tarnevo run.
#
#   bash tools/run_demo.sh path/to/tarnevo
#
# The session runs in a fresh demo-run/ at the top of the source tree, with the
# answers of data/demo-answers.txt: measure 4 (absolute distance with the Markov
# model), k = 4, the first phase with windows of 5000 to 20000 letters, islands
# of at least 2 windows at P <= 0.05, then the refinement with a fixed window of
# 5000 letters, step 1000, islands at P <= 0.001. Exits non-zero when tarnevo
# fails.
set -euo pipefail

if [[ $# -ne 1 ]]; then
    echo "usage: bash tools/run_demo.sh path/to/tarnevo" >&2
    exit 2
fi
binary=$(realpath "$1")
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
data=$root/data
run=$root/demo-run

rm -rf "$run"
mkdir "$run"
cp "$data/sample-genome.txt" "$run/"

echo "Running tarnevo on data/sample-genome.txt with the answers of data/demo-answers.txt ..."
started=$SECONDS
status=0
(cd "$run" && "$binary" < "$data/demo-answers.txt" > transcript.txt 2>&1) || status=$?
if [[ $status -ne 0 ]]; then
    echo "tarnevo failed with exit status $status; the end of its transcript:" >&2
    tail -n 20 "$run/transcript.txt" >&2
    exit 1
fi
echo "Done in $((SECONDS - started)) s; the whole session is in demo-run/transcript.txt."

first=$run/Ab-first-Islands.txt
refined=$run/Ab-refinement-Islands.txt
planted=$data/planted-islands.txt
for file in "$first" "$refined"; do
    if [[ ! -f $file ]]; then
        echo "tarnevo ended without writing $(basename "$file")" >&2
        exit 1
    fi
done

# The three lists side by side, one island per row as start - end.
ranges() { awk '{ printf "%s - %s\n", $1, $2 }' "$1"; }
echo
printf '  %-24s %-28s %s\n' "Ab-first-Islands.txt" "Ab-refinement-Islands.txt" "planted (end exclusive)"
paste <(ranges "$first") <(ranges "$refined") <(ranges "$planted") |
    awk -F'\t' '{ printf "  %-24s %-28s %s\n", $1, $2, $3 }'

# An island file line is a closed interval start..end; a planted island covers
# start .. end-1. They overlap when each begins before the other ends.
echo
awk -F'\t' '
    function overlapping(count, starts, ends, from, to,    i, list) {
        list = ""
        for (i = 1; i <= count; ++i)
            if (starts[i] < to && ends[i] >= from) list = list (list == "" ? "" : ", ") starts[i] "-" ends[i]
        return list == "" ? "no" : "yes (" list ")"
    }
    FILENAME == ARGV[1] { firstStart[++firstCount] = $1; firstEnd[firstCount] = $2; next }
    FILENAME == ARGV[2] { refinedStart[++refinedCount] = $1; refinedEnd[refinedCount] = $2; next }
    {
        first = overlapping(firstCount, firstStart, firstEnd, $1, $2)
        refined = overlapping(refinedCount, refinedStart, refinedEnd, $1, $2)
        printf "planted island %s-%s: first phase %s; refinement %s\n", $1, $2, first, refined
        ++planted
        if (first != "no" && refined != "no") ++found
    }
    END { printf "%d of %d planted islands found by both phases\n", found, planted }
' "$first" "$refined" "$planted"

# The same genome through the command line: a gzipped FASTA file of two
# records (the chromosome above and a plasmid of background letters), scanned
# with the defaults on all cores, with the results in demo-run/results/.
echo
echo "Running tarnevo run on data/sample-genome.fa.gz (chromosome and plasmid) ..."
(cd "$run" && "$binary" run --seed 20241222 -o results "$data/sample-genome.fa.gz")
echo
echo "Candidates (candidates.bed: every island the composition scan proposed, with its class and island score):"
grep -v '^#' "$run/results/sample-genome/candidates.bed" | awk '{ printf "  %-12s %8s %8s  %s\n", $1, $2, $3, $4 }'
echo
echo "Calls (islands.bed: the candidates a mobility gene backs; the first phase's are in islands-first.bed)."
echo "The sample genome's planted islands are random letters without genes, so none is called here:"
calls=$(grep -vc '^#' "$run/results/sample-genome/islands.bed" || true)
echo "  $calls called"
{ grep -v '^#' "$run/results/sample-genome/islands.bed" || true; } | awk '{ printf "  %-12s %8s %8s  %s\n", $1, $2, $3, $4 }'
echo
echo "Open demo-run/results/sample-genome/report.html in a browser for the picture and the island table."
