#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for a few seconds each and
# prints each target's run count. Fails when the build holds no fuzz target
# (a broken fuzz build must not pass unnoticed) or a target reports a fault.
#   tools/run-fuzzers.sh BUILD_DIR [SECONDS]
set -euo pipefail
BUILD=$1
SECONDS_EACH=${2:-10}
[[ -d "$BUILD" ]] || { echo "fuzz: no build directory $BUILD"; exit 1; }
found=0
while IFS= read -r fuzzer; do
  found=$((found + 1))
  name=$(basename "$fuzzer")
  corpus=$(mktemp -d)
  "$fuzzer" -max_total_time="$SECONDS_EACH" -rss_limit_mb=2048 -print_final_stats=0 \
    "$corpus" 2>"$corpus.log" || { tail -50 "$corpus.log"; exit 1; }
  runs=$(sed -n 's/^Done \([0-9][0-9]*\) runs.*/\1/p' "$corpus.log" | tail -1)
  if [[ -z "$runs" ]]; then
    echo "fuzz: $name reported no run count"
    tail -50 "$corpus.log"
    exit 1
  fi
  echo "fuzz: $name ran $runs inputs in ${SECONDS_EACH}s"
  rm -rf "$corpus" "$corpus.log"
done < <(find "$BUILD" -type f -name '*_fuzzer' -perm -u+x | sort)
if ((found == 0)); then
  echo "fuzz: no fuzz targets in $BUILD"
  exit 1
fi
echo "fuzz: $found targets"
