#!/usr/bin/env bash
# How tarnevo run's cost grows with the genome and shrinks with the threads, at
# its defaults (k 4, b 30, measure 4, both phases):
#
#   cost per base   generated genomes of 1 to 100 million letters on every
#                   core: CPU time (user + system) per letter, wall time, and
#                   peak memory per letter
#   threads         1, 2, 4, 8, 12 and every core on the genome of 5 and 20
#                   million letters (and on each GENOME_FASTA given, such as
#                   E. coli 536), at the defaults and with --no-evidence: the
#                   least wall time of REPEATS runs (default 3), the CPU time
#                   and the speed-up over one thread
#
#   bash bench/scaling.sh BUILD_DIRECTORY [GENOME_FASTA ...]
#
# TARNEVO=PATH times another tarnevo binary (an earlier build, for figures
# before and after) with the same genomes.
# The genomes come from tools/make_sample_genome (a fixed seed: the same
# letters every time) and are kept in BUILD_DIRECTORY/scaling-bench/. Every run
# has the same seed. Needs GNU time at /usr/bin/time (Debian package time).
# About five minutes on a quiet machine of 15 cores; other work on the machine
# distorts every figure, the thread ratios most.
set -euo pipefail

if [[ $# -lt 1 ]]; then
    echo "usage: bash bench/scaling.sh BUILD_DIRECTORY [GENOME_FASTA ...]" >&2
    exit 2
fi
build=$(realpath "$1")
shift
tarnevo=${TARNEVO:-$build/tarnevo}
generator=$build/tools/make_sample_genome
repeats=${REPEATS:-3}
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

# measure GENOME THREADS [OPTION ...]: prints "wall user+system peak-kilobytes letters"
measure() {
    local out=$bench/out report=$bench/time.txt genome=$1 threads=$2
    shift 2
    rm -rf "$out"
    /usr/bin/time -f "%e %U %S %M" -o "$report" "$tarnevo" run -q --seed 1 -t "$threads" "$@" -o "$out" "$genome" > /dev/null
    local letters
    letters=$(grep -v '^>' "$genome" | tr -d '\n\r' | wc -c)
    awk -v letters="$letters" '{ print $1, $2 + $3, $4, letters }' "$report"
}

echo "== Cost per base, $cores threads"
printf "%-10s %10s %12s %10s %14s\n" "letters" "wall s" "CPU ns/base" "peak MB" "peak bytes/base"
for millions in 1 2 5 10 20 50 100; do
    read -r wall cpu kilobytes letters < <(measure "$(genome "$millions")" "$cores")
    awk -v m="$millions" -v wall="$wall" -v cpu="$cpu" -v kb="$kilobytes" -v n="$letters" 'BEGIN {
        printf "%-10s %10.2f %12.1f %10.1f %14.2f\n", m " Mbp", wall, cpu / n * 1e9, kb / 1024, kb * 1024 / n }'
done

# fastest GENOME THREADS [OPTION ...]: the run of least wall time of $repeats,
# as "wall user+system"
fastest() {
    local best= cpu= wall used
    for ((run = 0; run < repeats; ++run)); do
        read -r wall used _ _ < <(measure "$@")
        if [[ -z $best ]] || awk -v a="$wall" -v b="$best" 'BEGIN { exit !(a < b) }'; then
            best=$wall
            cpu=$used
        fi
    done
    echo "$best $cpu"
}

echo
echo "== Threads (least wall time of $repeats runs)"
printf "%-28s %-14s %8s %10s %10s %9s\n" "genome" "options" "threads" "wall s" "CPU s" "speed-up"
for path in "$(genome 5)" "$(genome 20)" "$@"; do
    for options in defaults --no-evidence; do
        one=
        for threads in 1 2 4 8 12 "$cores"; do
            if [[ $options == defaults ]]; then
                read -r wall cpu < <(fastest "$path" "$threads")
            else
                read -r wall cpu < <(fastest "$path" "$threads" "$options")
            fi
            [[ -z $one ]] && one=$wall
            awk -v name="$(basename "$path")" -v o="$options" -v t="$threads" -v wall="$wall" -v cpu="$cpu" \
                -v one="$one" 'BEGIN { printf "%-28s %-14s %8d %10.2f %10.2f %8.2fx\n", name, o, t, wall, cpu, one / wall }'
        done
    done
done
