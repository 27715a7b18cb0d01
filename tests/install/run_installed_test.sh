#!/usr/bin/env bash
# `make install`'s layout: the program installed with cmake --install into a
# fresh prefix finds the mobility-gene HMMs in PREFIX/share/tarnevo without
# being told, and its run searches the candidate islands of the sample genome
# for mobility genes (none there: every candidate says 0, not "not searched",
# and none is called).
#
#   bash tests/install/run_installed_test.sh BUILD_DIR SOURCE_DIR
#
# prodigal and hmmsearch must be on PATH. When one is missing the test fails,
# unless TARNEVO_ALLOW_MISSING_TOOLS=1, when it exits with 77, which CTest
# reports as skipped.
set -euo pipefail

if [[ $# -ne 2 ]]; then
    echo "usage: bash tests/install/run_installed_test.sh BUILD_DIR SOURCE_DIR" >&2
    exit 2
fi
build=$1
source=$2
for tool in prodigal hmmsearch; do
    if ! command -v "$tool" > /dev/null; then
        if [[ ${TARNEVO_ALLOW_MISSING_TOOLS:-} == 1 ]]; then
            echo "SKIPPED: $tool is not on PATH (Debian packages prodigal, hmmer)"
            exit 77
        fi
        echo "FAILED: $tool is not on PATH; install it, or set TARNEVO_ALLOW_MISSING_TOOLS=1 to skip" >&2
        exit 1
    fi
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
cmake --install "$build" --prefix "$scratch/prefix" > "$scratch/install.log"
for file in bin/tarnevo share/tarnevo/mobility-genes.hmm.gz share/tarnevo/mobility-genes.tsv; do
    [[ -f $scratch/prefix/$file ]] || { echo "FAILED: $file not installed" >&2; exit 1; }
done
cmp "$scratch/prefix/share/tarnevo/mobility-genes.hmm.gz" "$source/data/mobility-genes.hmm.gz"

cd "$scratch"
"$scratch/prefix/bin/tarnevo" run -q --seed 7 -t 2 -o out "$source/data/sample-genome.fa.gz" 2> err.txt
if [[ -s err.txt ]]; then
    echo "FAILED: the installed program said:" >&2
    cat err.txt >&2
    exit 1
fi
candidates=out/sample-genome/candidates.bed
islands=$(grep -vc '^#' "$candidates" || true)
searched=$(grep -v '^#' "$candidates" | grep -c '|low|.*|score_0|not_called' || true)
if [[ $islands -eq 0 || $searched -ne $islands ]]; then
    echo "FAILED: $searched of $islands candidates searched for mobility genes and left uncalled" >&2
    exit 1
fi
if grep -q $'\ttarnevo\tgenomic_island\t' out/sample-genome/islands.gff3; then
    echo "FAILED: an island without mobility genes was called" >&2
    exit 1
fi
echo "PASSED: the installed program found its HMMs; $islands candidates searched"
