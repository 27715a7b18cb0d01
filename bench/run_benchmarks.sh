#!/usr/bin/env bash
# Runs the micro-benchmarks, then times a whole first phase of tarnevo on a
# generated genome of 5,000,000 letters, for measure 1 and measure 4, against
# the floor set by the profile files alone (tools/profile_files_floor).
#
#   bash bench/run_benchmarks.sh BUILD_DIRECTORY
#
# Prints the time per probing window, the peak memory (when GNU time is at
# /usr/bin/time) and the ratio of the whole phase to the floor. Targets: a phase
# within 1.5 times the floor, and less than 64 MB of memory.
set -euo pipefail

if [[ $# -ne 1 ]]; then
    echo "usage: bash bench/run_benchmarks.sh BUILD_DIRECTORY" >&2
    exit 2
fi
build=$(realpath "$1")
tarnevo=$build/tarnevo
generator=$build/tools/make_sample_genome
floor=$build/tools/profile_files_floor

# The whole-phase geometry.
genomeLength=5000000
kmerLength=4
windowSize=5000
sampleCount=10
windowStep=2500
windowIncrement=1000
largestWindowSize=20000

echo "== Micro-benchmarks"
shopt -s nullglob
for benchmark in "$build"/bench/*_benchmark; do
    [[ -x $benchmark ]] || continue
    echo "-- $(basename "$benchmark")"
    "$benchmark"
done
shopt -u nullglob

scratch=$build/bench-run
rm -rf "$scratch"
mkdir -p "$scratch"
"$generator" --length "$genomeLength" --out "$scratch/genome.txt" --islands-file "$scratch/planted-islands.txt"

# Probing windows of the first phase: sizes w, w+d, ... up to 20000 and below L;
# starts 0, s, 2s, ... below L - size.
windows=0
for ((size = windowSize; size <= largestWindowSize && size < genomeLength; size += windowIncrement)); do
    windows=$((windows + (genomeLength - size + windowStep - 1) / windowStep))
done

gnuTime=
if [[ -x /usr/bin/time ]] && /usr/bin/time -v true > /dev/null 2>&1; then
    gnuTime=/usr/bin/time
fi

echo
echo "== Whole first phase: L = $genomeLength, k = $kmerLength, window $windowSize + $windowIncrement" \
     "up to $largestWindowSize, step $windowStep, b = $sampleCount: $windows probing windows"

echo "-- profile files alone (floor)"
mkdir "$scratch/floor"
floorReport=$("$floor" --length "$genomeLength" --kmer "$kmerLength" --window "$windowSize" \
    --step "$windowStep" --increment "$windowIncrement" --samples "$sampleCount" --dir "$scratch/floor")
echo "$floorReport"
floorWindows=$(awk -F': ' '$1 == "probing windows" { print $2 }' <<< "$floorReport")
floorSeconds=$(awk -F': ' '$1 == "total seconds" { print $2 }' <<< "$floorReport")
if [[ $floorWindows -ne $windows ]]; then
    echo "the floor scanned $floorWindows windows, the geometry gives $windows" >&2
    exit 1
fi

# Runs one session in its own directory; sets phaseSeconds and peakKilobytes.
runPhase() {
    local measure=$1
    local directory=$scratch/measure-$measure
    mkdir "$directory"
    ln -s ../genome.txt "$directory/genome.txt"
    printf '%s\n' "$measure" 1 "$kmerLength" "$windowSize" "$sampleCount" "$windowStep" \
        "$windowIncrement" genome.txt 0.05 2 N N > "$directory/answers.txt"

    local started=$EPOCHREALTIME status=0
    if [[ -n $gnuTime ]]; then
        (cd "$directory" && "$gnuTime" -v -o time-report.txt "$tarnevo" < answers.txt > transcript.txt 2>&1) ||
            status=$?
    else
        (cd "$directory" && "$tarnevo" < answers.txt > transcript.txt 2>&1) || status=$?
    fi
    phaseSeconds=$(awk -v from="$started" -v to="$EPOCHREALTIME" 'BEGIN { print to - from }')
    if [[ $status -ne 0 ]]; then
        echo "tarnevo failed with exit status $status for measure $measure; the end of its transcript:" >&2
        tail -n 20 "$directory/transcript.txt" >&2
        exit 1
    fi
    peakKilobytes=unknown
    if [[ -n $gnuTime ]]; then
        peakKilobytes=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$directory/time-report.txt")
    fi
}

summary=()
for measure in 1 4; do
    echo "-- tarnevo, measure $measure"
    runPhase "$measure"
    line=$(awk -v measure="$measure" -v seconds="$phaseSeconds" -v windows="$windows" \
               -v floor="$floorSeconds" -v peak="$peakKilobytes" 'BEGIN {
        ratio = seconds / floor
        memory = peak == "unknown" ? "unknown (no GNU time at /usr/bin/time)" : sprintf("%.1f MB", peak / 1024)
        verdict = (ratio <= 1.5 && (peak == "unknown" || peak < 64 * 1024)) ? "targets met" : "targets NOT met"
        if (peak == "unknown") verdict = verdict " (memory not measured)"
        printf "measure %d: %.2f s, %.3f ms per probing window, peak memory %s, phase/floor %.2f: %s",
               measure, seconds, 1000 * seconds / windows, memory, ratio, verdict
    }')
    echo "$line"
    summary+=("$line")
done

echo
echo "== Summary (floor: $floorSeconds s, $(awk -v s="$floorSeconds" -v n="$windows" \
    'BEGIN { printf "%.3f", 1000 * s / n }') ms per probing window)"
printf '%s\n' "${summary[@]}"
