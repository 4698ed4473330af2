#!/usr/bin/env bash
# Builds the driver and the local service fake, starts the fake (seed
# "demo"), registers the driver and the data source TarnwellDemo (signing in
# to the fake with its service-account key) in a private unixODBC
# configuration and connects with isql through the Driver Manager. Prints
# isql's banner and the fake's request record, stops the fake, and fails
# unless isql connected.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD_DIR:-$ROOT/build}
bash "$ROOT/tools/build.sh" "$BUILD" -- tarnwellodbc tarnwell_fake
LIB="$BUILD/cloud/odbc/tw_driver/libtarnwellodbc.so"
CONF=$(mktemp -d)
mkdir -p "$CONF/logs" "$CONF/pki"
# The fake serves until its standard input closes.
coproc FAKE { exec "$BUILD/testing/tarnwell_fake" --seed demo --pki-dir "$CONF/pki"; }
FAKE_PID=$FAKE_PID
FAKE_IN=${FAKE[1]}
stop_fake() {
  if [[ -n ${FAKE_PID:-} ]]; then
    exec {FAKE_IN}>&- 2>/dev/null || true
    wait "$FAKE_PID" 2>/dev/null || true
    FAKE_PID=
  fi
}
trap 'stop_fake; rm -rf "$CONF"' EXIT
read -r FAKE_LINE <&"${FAKE[0]}"
echo "== local service fake"
echo "$FAKE_LINE"
field() {
  /usr/bin/python3 -c 'import json, sys; print(json.loads(sys.argv[1])[sys.argv[2]])' \
    "$FAKE_LINE" "$1"
}
HTTP=$(field http)
HTTPS=$(field https)
CA=$(field ca)
SA_KEY=$(field sa_key)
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
OAuthMechanism=0
KeyFilePath=$SA_KEY
PrivateEndpointLinkUris=TARNWELL=$HTTPS
TrustedCerts=$CA
Catalog=demo-project
INI
export ODBCSYSINI="$CONF" ODBCINSTINI=odbcinst.ini ODBCINI="$CONF/odbc.ini"
echo "== Driver Manager configuration"
odbcinst -q -d
odbcinst -q -s
echo "== isql -v TarnwellDemo"
ISQL_OUT=$(isql -v TarnwellDemo </dev/null 2>&1) || true
echo "$ISQL_OUT"
echo "== requests the fake recorded"
/usr/bin/python3 - "$HTTP" <<'PY'
import json, sys, urllib.request
with urllib.request.urlopen(sys.argv[1] + "/_fake/requests", timeout=30) as answer:
    record = json.load(answer)
for request in record["requests"]:
    print(request["method"], request["target"], request["status"])
print("%d request(s)" % len(record["requests"]))
PY
stop_fake
if ! grep -q "Connected!" <<<"$ISQL_OUT"; then
  echo "isql did not connect; the driver log:" >&2
  cat "$CONF"/logs/*.log >&2 2>/dev/null || true
  exit 1
fi
echo "== isql connected"
