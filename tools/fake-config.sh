# Sourced by tools/run-main-job.sh and tools/play.sh: starts the local
# service fake and writes a private unixODBC configuration that registers
# the driver "Tarnwell" and the data source TarnwellDemo (signed in to the
# fake with its service-account key, catalog demo-project).
#
#   start_fake_with_config BUILD_DIR [SEED] [LOG_DIR]
#
# sets CONF (a fresh directory holding odbcinst.ini, odbc.ini, logs/ and the
# fake's pki/; the driver logs into LOG_DIR when given, else CONF/logs),
# FAKE_LINE (the fake's JSON line), HTTP, HTTPS, CA and
# SA_KEY, exports ODBCSYSINI, ODBCINSTINI and ODBCINI, and installs an EXIT
# trap that stops the fake and removes CONF. `stop_fake` stops it earlier.

start_fake_with_config() {
  local build=$1 seed=${2:-demo}
  local lib="$build/cloud/odbc/tw_driver/libtarnwellodbc.so"
  CONF=$(mktemp -d)
  local logs=${3:-$CONF/logs}
  mkdir -p "$logs" "$CONF/pki"
  # Its standard input is the coprocess's pipe: the fake serves until that
  # closes (stop_fake, or this shell's end).
  coproc FAKE { exec "$build/testing/tarnwell_fake" --seed "$seed" --pki-dir "$CONF/pki"; }
  FAKE_PID_SAVED=$FAKE_PID
  FAKE_IN=${FAKE[1]}
  trap 'stop_fake; rm -rf "$CONF"' EXIT
  read -r FAKE_LINE <&"${FAKE[0]}"
  HTTP=$(fake_field http)
  HTTPS=$(fake_field https)
  GRPCS=$(fake_field grpcs)
  CA=$(fake_field ca)
  SA_KEY=$(fake_field sa_key)
  cat >"$CONF/odbcinst.ini" <<INI
[Tarnwell]
Description=ODBC driver for Tarnwell
Driver=$lib
Setup=$lib
LogLevel=3
LogPath=$logs
INI
  cat >"$CONF/odbc.ini" <<INI
[TarnwellDemo]
Driver=Tarnwell
OAuthMechanism=0
KeyFilePath=$SA_KEY
PrivateEndpointLinkUris=TARNWELL=$HTTPS,READ_API=$GRPCS
TrustedCerts=$CA
Catalog=demo-project
INI
  export ODBCSYSINI="$CONF" ODBCINSTINI=odbcinst.ini ODBCINI="$CONF/odbc.ini"
}

# One field of the fake's JSON line.
fake_field() {
  /usr/bin/python3 -c 'import json, sys; print(json.loads(sys.argv[1])[sys.argv[2]])' \
    "$FAKE_LINE" "$1"
}

stop_fake() {
  if [[ -n ${FAKE_PID_SAVED:-} ]]; then
    exec {FAKE_IN}>&- 2>/dev/null || true
    wait "$FAKE_PID_SAVED" 2>/dev/null || true
    FAKE_PID_SAVED=
  fi
}
