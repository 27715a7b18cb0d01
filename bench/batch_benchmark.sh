#!/usr/bin/env bash
# Throughput of tarnevo run on a batch of genomes: COUNT generated genomes of
# MBP million letters each, scanned in one call with as many threads as the
# machine has processors, with the default scan settings.
#
#   bash bench/batch_benchmark.sh BUILD_DIRECTORY [COUNT] [MBP] [OPTION...]
#
# COUNT defaults to 100 and MBP to 5; OPTIONs go to tarnevo run as they are
# (say --no-evidence, to time the scan without the RNA gene searches). The genomes are uniformly drawn letters in
# FASTA format, the same for the same COUNT and MBP; they are kept in
# BUILD_DIRECTORY/batch-bench/ and reused by the next call with the same sizes
# (COUNT * MBP megabytes of disk). Prints the wall time, genomes and megabases
# per minute, how busy the machine's processors were (the run's processor time
# over the wall time and their number; child processes such as aragorn and
# barrnap included) and the peak memory; the last two need GNU time at
# /usr/bin/time (Debian package time).
set -euo pipefail

if [[ $# -lt 1 ]]; then
    echo "usage: bash bench/batch_benchmark.sh BUILD_DIRECTORY [COUNT] [MBP] [OPTION...]" >&2
    exit 2
fi
build=$(realpath "$1")
count=${2:-100}
megabases=${3:-5}
options=("${@:4}")
if ! [[ $count =~ ^[1-9][0-9]*$ ]]; then
    echo "COUNT must be a whole number of 1 or more, not '$count'" >&2
    exit 2
fi
if ! [[ $megabases =~ ^([0-9]+\.?[0-9]*|\.[0-9]+)$ ]] || awk -v m="$megabases" 'BEGIN { exit !(m * 1e6 < 1) }'; then
    echo "MBP must be a positive number of million letters, not '$megabases'" >&2
    exit 2
fi
tarnevo=$build/tarnevo
if [[ ! -x $tarnevo ]]; then
    echo "no tarnevo binary at $tarnevo; build first (make build)" >&2
    exit 2
fi
threads=$(nproc)
letters=$(awk -v m="$megabases" 'BEGIN { printf "%d", m * 1e6 }')

bench=$build/batch-bench
genomes=$bench/genomes
sizes="$count genomes of $letters letters"
if [[ ! -f $genomes/sizes.txt || $(< "$genomes/sizes.txt") != "$sizes" ]]; then
    echo "== Generating $sizes in $genomes"
    rm -rf "$genomes"
    mkdir -p "$genomes"
    python3 - "$genomes" "$count" "$letters" << 'EOF'
import random, sys

folder, count, letters = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
# Random bytes mapped to letters two bits at a time: quick, and the same for the same sizes.
to_letters = bytes.maketrans(bytes(range(256)), b"ACGT" * 64)
line = 80
for index in range(count):
    sequence = random.Random(index).randbytes(letters).translate(to_letters)
    with open(f"{folder}/genome-{index:04d}.fa", "wb") as out:
        out.write(b">genome_%d uniformly drawn letters\n" % index)
        out.write(b"\n".join(sequence[i:i + line] for i in range(0, letters, line)))
        out.write(b"\n")
EOF
    echo "$sizes" > "$genomes/sizes.txt"
fi

out=$bench/out
rm -rf "$out"
gnuTime=
if [[ -x /usr/bin/time ]] && /usr/bin/time -v true > /dev/null 2>&1; then
    gnuTime=/usr/bin/time
fi

echo "== tarnevo run -t $threads ${options[*]} on $sizes"
command=("$tarnevo" run -q -t "$threads" "${options[@]}" -o "$out" "$genomes"/genome-*.fa)
started=$EPOCHREALTIME
status=0
if [[ -n $gnuTime ]]; then
    "$gnuTime" -v -o "$bench/time-report.txt" "${command[@]}" > "$bench/run-output.txt" 2>&1 || status=$?
else
    "${command[@]}" > "$bench/run-output.txt" 2>&1 || status=$?
fi
seconds=$(awk -v from="$started" -v to="$EPOCHREALTIME" 'BEGIN { print to - from }')
if [[ $status -ne 0 ]]; then
    echo "tarnevo run failed with exit status $status; the end of its output:" >&2
    tail -n 20 "$bench/run-output.txt" >&2
    exit 1
fi
rows=$(($(wc -l < "$out/summary.tsv") - 1))
if [[ $rows -ne $count ]]; then
    echo "$out/summary.tsv lists $rows genomes, expected $count" >&2
    exit 1
fi

memory="not measured: no GNU time at /usr/bin/time (Debian package time)"
busy="not measured"
if [[ -n $gnuTime ]]; then
    peakKilobytes=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$bench/time-report.txt")
    memory=$(awk -v k="$peakKilobytes" 'BEGIN { printf "%.1f MB", k / 1024 }')
    busy=$(awk -F': ' -v seconds="$seconds" -v threads="$threads" '
        /User time \(seconds\)/ { user = $2 } /System time \(seconds\)/ { kernel = $2 }
        END { printf "%.0f %% (%.1f s of processor time)", 100 * (user + kernel) / seconds / threads, user + kernel }
    ' "$bench/time-report.txt")
fi
awk -v seconds="$seconds" -v count="$count" -v letters="$letters" -v threads="$threads" -v memory="$memory" -v busy="$busy" 'BEGIN {
    printf "%d genomes of %.3g Mbp with %d threads: %.1f s, %.2f genomes per minute, %.1f Mbp per minute, processors busy %s, peak memory %s\n",
           count, letters / 1e6, threads, seconds, 60 * count / seconds, 60 * count * letters / 1e6 / seconds, busy, memory
}'
