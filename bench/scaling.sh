#!/usr/bin/env bash
# How tarnevo run's cost grows with the genome and shrinks with the threads, at
# its defaults (k 4, b 30, measure 4, both phases):
#
#   cost per base   generated genomes of 1 to 100 million letters on every
#                   core: CPU time (user + system) per letter, wall time, and
#                   peak memory per letter
#   threads         1, 2, 4, 8 and every core on the genome of 5 and 20 million
#                   letters (and on GENOME_FASTA when one is given): wall time
#                   and the speed-up over one thread
#
#   bash bench/scaling.sh BUILD_DIRECTORY [GENOME_FASTA ...]
#
# The genomes come from tools/make_sample_genome (a fixed seed: the same
# letters every time) and are kept in BUILD_DIRECTORY/scaling-bench/. Every run
# has the same seed. Needs GNU time at /usr/bin/time (Debian package time).
# About two minutes on a quiet machine of 15 cores; other work on the machine
# distorts every figure, the thread ratios most.
set -euo pipefail

if [[ $# -lt 1 ]]; then
    echo "usage: bash bench/scaling.sh BUILD_DIRECTORY [GENOME_FASTA ...]" >&2
    exit 2
fi
build=$(realpath "$1")
shift
tarnevo=$build/tarnevo
generator=$build/tools/make_sample_genome
for program in "$tarnevo" "$generator"; do
    if [[ ! -x $program ]]; then
        echo "no program at $program; build first (make build)" >&2
        exit 2
    fi
done
if ! /usr/bin/time -f %e true > /dev/null 2>&1; then
    echo "needs GNU time at /usr/bin/time (Debian package time)" >&2
    exit 2
fi
cores=$(nproc)
bench=$build/scaling-bench
mkdir -p "$bench"

genome() {  # genome MILLIONS: the path of a generated genome of that many million letters
    local path=$bench/genome-$1M.fa
    if [[ ! -s $path ]]; then
        "$generator" --length "$1000000" --seed 7 --out "$path.letters" --islands-file /dev/null > /dev/null
        { echo ">generated_$1M"; cat "$path.letters"; } > "$path.part"
        rm "$path.letters"
        mv "$path.part" "$path"
    fi
    echo "$path"
}

# measure GENOME THREADS: prints "wall user+system peak-kilobytes letters"
measure() {
    local out=$bench/out report=$bench/time.txt
    rm -rf "$out"
    /usr/bin/time -f "%e %U %S %M" -o "$report" "$tarnevo" run -q --seed 1 -t "$2" -o "$out" "$1" > /dev/null
    local letters
    letters=$(grep -v '^>' "$1" | tr -d '\n\r' | wc -c)
    awk -v letters="$letters" '{ print $1, $2 + $3, $4, letters }' "$report"
}

echo "== Cost per base, $cores threads"
printf "%-10s %10s %12s %10s %14s\n" "letters" "wall s" "CPU ns/base" "peak MB" "peak bytes/base"
for millions in 1 2 5 10 20 50 100; do
    read -r wall cpu kilobytes letters < <(measure "$(genome "$millions")" "$cores")
    awk -v m="$millions" -v wall="$wall" -v cpu="$cpu" -v kb="$kilobytes" -v n="$letters" 'BEGIN {
        printf "%-10s %10.2f %12.1f %10.1f %14.2f\n", m " Mbp", wall, cpu / n * 1e9, kb / 1024, kb * 1024 / n }'
done

echo
echo "== Threads"
printf "%-28s %8s %10s %9s\n" "genome" "threads" "wall s" "speed-up"
for path in "$(genome 5)" "$(genome 20)" "$@"; do
    one=
    for threads in 1 2 4 8 "$cores"; do
        read -r wall _ _ _ < <(measure "$path" "$threads")
        [[ -z $one ]] && one=$wall
        awk -v name="$(basename "$path")" -v t="$threads" -v wall="$wall" -v one="$one" 'BEGIN {
            printf "%-28s %8d %10.2f %8.2fx\n", name, t, wall, one / wall }'
    done
done
