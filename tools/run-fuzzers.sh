#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for a few seconds each.
#   tools/run-fuzzers.sh BUILD_DIR [SECONDS]
set -euo pipefail
BUILD=$1
SECONDS_EACH=${2:-10}
found=0
while IFS= read -r fuzzer; do
  found=1
  echo "fuzz: $(basename "$fuzzer") for ${SECONDS_EACH}s"
  corpus=$(mktemp -d)
  "$fuzzer" -max_total_time="$SECONDS_EACH" -rss_limit_mb=2048 -print_final_stats=0 \
    "$corpus" 2>"$corpus.log" || { tail -50 "$corpus.log"; exit 1; }
  rm -rf "$corpus" "$corpus.log"
done < <(find "$BUILD" -type f -name '*_fuzzer' -perm -u+x | sort)
if ((found == 0)); then echo "fuzz: no fuzz targets"; fi
