#!/usr/bin/env bash
# Configures and builds one build tree.
#   tools/build.sh [BUILD_DIR] [extra cmake args...] [-- ninja targets...]
# JOBS sets how many compilers run at once (default: the number of cores).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
JOBS=${JOBS:-$(nproc)}
BUILD=${1:-$ROOT/build}
shift || true
cmake_args=()
targets=()
while (($#)); do
  if [[ $1 == -- ]]; then shift; targets=("$@"); break; fi
  cmake_args+=("$1"); shift
done
bash "$ROOT/tools/install-deps.sh"
cmake -S "$ROOT" -B "$BUILD" -G Ninja "${cmake_args[@]}" >/dev/null
ninja -C "$BUILD" -j"$JOBS" "${targets[@]}"
