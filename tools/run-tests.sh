#!/usr/bin/env bash
# Builds the project and runs every test: the unit tests and the end-to-end
# tests through the unixODBC Driver Manager. JOBS sets how many compilers
# and how many tests run at once (default: the number of cores).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD_DIR:-$ROOT/build}
export JOBS=${JOBS:-$(nproc)}
bash "$ROOT/tools/build.sh" "$BUILD"
cd "$BUILD"
ctest --output-on-failure -j"$JOBS" "$@"
