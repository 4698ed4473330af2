#!/usr/bin/env bash
# Builds the project and runs every test: the unit tests and the end-to-end
# tests through the unixODBC Driver Manager.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD_DIR:-$ROOT/build}
bash "$ROOT/tools/build.sh" "$BUILD"
cd "$BUILD"
ctest --output-on-failure -j"$(nproc)" "$@"
