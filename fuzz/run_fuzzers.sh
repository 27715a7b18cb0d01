#!/usr/bin/env bash
# Runs every fuzz target built in BUILD_DIR/fuzz for SECONDS seconds each.
#   fuzz/run_fuzzers.sh BUILD_DIR SECONDS
# For each target NAME (an executable NAME ending in _fuzz):
#   1. replays every input in fuzz/regressions/NAME/ once, as a plain input;
#   2. fuzzes, starting from the seeds in fuzz/corpus/NAME/ (left unchanged:
#      new corpus entries go to a temporary folder).
# A crash, leak, time-out or out-of-memory input is copied to
# fuzz/regressions/NAME/, to be committed with the fix; the script then fails.
set -uo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 BUILD_DIR SECONDS" >&2
  exit 2
fi
build_dir=$1
seconds=$2
fuzz_dir=$(cd "$(dirname "$0")" && pwd)

shopt -s nullglob
targets=("$build_dir"/fuzz/*_fuzz)
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets in $build_dir/fuzz: build them first (make fuzz)" >&2
  exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=()

for target in "${targets[@]}"; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="$fuzz_dir/corpus/$name"
  regressions="$fuzz_dir/regressions/$name"
  if [ ! -d "$corpus" ]; then
    echo "$name: no seed corpus folder fuzz/corpus/$name" >&2
    failed+=("$name")
    continue
  fi

  inputs=("$regressions"/*)
  if [ ${#inputs[@]} -gt 0 ]; then
    echo "== $name: replaying ${#inputs[@]} regression input(s)"
    if ! "$target" -timeout=10 "${inputs[@]}"; then
      echo "$name: a regression input fails again" >&2
      failed+=("$name")
      continue
    fi
  fi

  echo "== $name: fuzzing for $seconds s"
  mkdir -p "$work/$name/corpus" "$work/$name/artifacts"
  if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$work/$name/artifacts/" "$work/$name/corpus" "$corpus"; then
    mkdir -p "$regressions"
    for artifact in "$work/$name/artifacts"/*; do
      cp "$artifact" "$regressions/"
      echo "$name: kept $(basename "$artifact") in fuzz/regressions/$name/" >&2
    done
    failed+=("$name")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found problems in: ${failed[*]}" >&2
  exit 1
fi
echo "fuzzing found nothing in ${#targets[@]} target(s)"
