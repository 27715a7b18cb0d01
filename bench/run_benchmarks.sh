#!/usr/bin/env bash
# Runs the micro-benchmarks (when Google Benchmark was found and they were
# built), bench/window_cost (one probing window at the defaults beside its
# floor), then bench/whole_run: a whole session of both phases on a generated
# genome of 5,000,000 letters, through the profile files, in memory on one
# thread and in memory on every core, with its figures and the targets; last
# bench/scaling.sh: tarnevo run's cost per base from 1 to 100 million letters
# and its speed-up from 1 thread to every core, on generated genomes and on
# the FASTA files named in BENCH_GENOMES (separated by spaces), such as E. coli
# 536 (RefSeq NC_008253.1).
#
#   bash bench/run_benchmarks.sh BUILD_DIRECTORY [whole_run options]
#
# Extra arguments go to whole_run (--threads N, --length N, --keep). The whole
# script takes about six minutes on a quiet machine; other work on the
# machine distorts every figure, the thread ratios most.
set -euo pipefail

if [[ $# -lt 1 ]]; then
    echo "usage: bash bench/run_benchmarks.sh BUILD_DIRECTORY [whole_run options]" >&2
    exit 2
fi
build=$(realpath "$1")
shift

echo "== Micro-benchmarks"
found=0
shopt -s nullglob
for benchmark in "$build"/bench/*_benchmark; do
    [[ -x $benchmark ]] || continue
    found=1
    echo "-- $(basename "$benchmark")"
    "$benchmark" --benchmark_min_time=0.2
done
shopt -u nullglob
if [[ $found -eq 0 ]]; then
    echo "(none built: Google Benchmark was not found when the build was configured)"
fi

echo
echo "== One probing window"
"$build/bench/window_cost"

echo
echo "== Whole run"
wholeRun=$build/bench/whole_run
if [[ ! -x $wholeRun ]]; then
    echo "$wholeRun is missing; build the target whole_run first" >&2
    exit 1
fi
"$wholeRun" "$@"

echo
read -r -a genomes <<< "${BENCH_GENOMES:-}"
bash "$(dirname "$0")/scaling.sh" "$build" "${genomes[@]}"
