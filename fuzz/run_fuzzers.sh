#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for FUZZ_SECONDS seconds each (60 by
# default) on a copy of its seed corpus, after replaying the inputs that once
# made it fail (fuzz/regressions/<target>/). A crash leaves its input in the
# build folder and ends the script with a failure.
#   fuzz/run_fuzzers.sh BUILD_FOLDER [TARGET...]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:?usage: run_fuzzers.sh BUILD_FOLDER [TARGET...]}"
shift
seconds="${FUZZ_SECONDS:-60}"
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(fuzz_sequence_file fuzz_genome_sequence fuzz_profile_values fuzz_scan_rows fuzz_islands_file fuzz_answers)
fi
for target in "${targets[@]}"; do
  binary="$build/fuzz/$target"
  [ -x "$binary" ] || { echo "no fuzz target $binary: build it with make fuzz" >&2; exit 1; }
  work="$build/fuzz-work/$target"
  mkdir -p "$work/corpus" "$work/crashes"
  cp -r "$here/corpus/$target/." "$work/corpus/" 2>/dev/null || true
  if [ -d "$here/regressions/$target" ] && [ -n "$(ls -A "$here/regressions/$target")" ]; then
    echo "== $target: replaying regressions"
    "$binary" -runs=0 "$here/regressions/$target"/*
  fi
  echo "== $target: ${seconds}s"
  "$binary" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$work/crashes/" -print_final_stats=1 "$work/corpus" 2>"$work/log" || {
    tail -40 "$work/log" >&2
    echo "$target failed; the input is in $work/crashes/" >&2
    exit 1
  }
  grep -E "stat::number_of_executed_units|cov:" "$work/log" | tail -2
done
