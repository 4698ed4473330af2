#!/usr/bin/env bash
# Keeps playing after the main job: builds the driver and the local service
# fake, starts the fake (seed "demo", or TW_FAKE_SEED), writes the private
# unixODBC configuration of the main job (driver "Tarnwell", data source
# TarnwellDemo) and runs the given command with it, `isql -v TarnwellDemo`
# when none is given. The fake stops when the command ends; the driver's log
# is kept in BUILD_DIR/play-logs (build/play-logs), each run's in a directory
# of its own.
#
#   bash tools/play.sh                       # isql on TarnwellDemo
#   bash tools/play.sh iusql -v TarnwellDemo
#   bash tools/play.sh python3               # /usr/bin/python3, then
#                                            # pyodbc.connect("DSN=TarnwellDemo")
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD_DIR:-$ROOT/build}
export JOBS=${JOBS:-$(nproc)}
bash "$ROOT/tools/build.sh" "$BUILD" -- tarnwellodbc tarnwell_fake >&2
# shellcheck source=tools/fake-config.sh
source "$ROOT/tools/fake-config.sh"
# The configuration goes when the command ends; the driver's log stays.
LOGS="$BUILD/play-logs/$(date +%Y%m%d-%H%M%S)-$$"
mkdir -p "$LOGS"
start_fake_with_config "$BUILD" "${TW_FAKE_SEED:-demo}" "$LOGS"
echo "local service fake: $FAKE_LINE" >&2
echo "configuration: ODBCSYSINI=$ODBCSYSINI ODBCINI=$ODBCINI" >&2
echo "driver log (LogLevel=3) in $LOGS, kept after the command ends" >&2
if (($# == 0)); then
  set -- isql -v TarnwellDemo
elif [[ $1 == python3 ]]; then
  # The interpreter the main job installs pyodbc for, not whichever python3
  # comes first on the PATH (a version manager's shim has no pyodbc).
  shift
  set -- /usr/bin/python3 "$@"
fi
status=0
"$@" || status=$?
exit "$status"
