#!/usr/bin/env bash
# Builds the driver and the local service fake, starts the fake (seed
# "demo"), registers the driver in a private unixODBC configuration and
# connects to it through the Driver Manager with isql, showing what the
# driver answers, with the driver's own log switched on.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD_DIR:-$ROOT/build}
bash "$ROOT/tools/build.sh" "$BUILD" -- tarnwellodbc tarnwell_fake
LIB="$BUILD/cloud/odbc/tw_driver/libtarnwellodbc.so"
CONF=$(mktemp -d)
mkdir -p "$CONF/logs" "$CONF/pki"
# The fake serves until its standard input closes: the coprocess pipe ends
# with this script.
coproc FAKE { exec "$BUILD/testing/tarnwell_fake" --seed demo --pki-dir "$CONF/pki"; }
FAKE_PID=$FAKE_PID
trap 'kill "$FAKE_PID" 2>/dev/null; wait "$FAKE_PID" 2>/dev/null; rm -rf "$CONF"' EXIT
read -r FAKE_LINE <&"${FAKE[0]}"
echo "== local service fake"
echo "$FAKE_LINE"
cat >"$CONF/odbcinst.ini" <<INI
[Tarnwell]
Description=ODBC driver for Tarnwell
Driver=$LIB
LogLevel=3
LogPath=$CONF/logs
INI
cat >"$CONF/odbc.ini" <<INI
[TarnwellDemo]
Driver=Tarnwell
Catalog=demo-project
INI
export ODBCSYSINI="$CONF" ODBCINSTINI=odbcinst.ini ODBCINI="$CONF/odbc.ini"
echo "== Driver Manager configuration"
odbcinst -q -d
odbcinst -q -s
echo "== isql -v TarnwellDemo"
echo "SELECT 1" | isql -v TarnwellDemo || true
echo "== driver log ($CONF/logs)"
cat "$CONF"/logs/*.log 2>/dev/null | head -20 || true
