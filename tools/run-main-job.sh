#!/usr/bin/env bash
# Builds the driver and the local service fake, starts the fake (seed
# "demo"), registers the driver and the data source TarnwellDemo (signing in
# to the fake with its service-account key) in a private unixODBC
# configuration, then runs three queries with `isql -v TarnwellDemo` (one a
# join) and one with a parameter through pyodbc, printing their rows. Stops
# the fake and fails on any error.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD_DIR:-$ROOT/build}
# How many compilers build.sh runs at once (default: the number of cores).
export JOBS=${JOBS:-$(nproc)}
bash "$ROOT/tools/build.sh" "$BUILD" -- tarnwellodbc tarnwell_fake
# shellcheck source=tools/fake-config.sh
source "$ROOT/tools/fake-config.sh"
start_fake_with_config "$BUILD" demo
echo "== local service fake"
echo "$FAKE_LINE"
echo "== Driver Manager configuration"
odbcinst -q -d
odbcinst -q -s
FAILED=0
run_isql() {
  echo "== isql -v TarnwellDemo: $1"
  local out
  # Bounded: a client that never stops fails the job instead of hanging it.
  out=$(printf '%s\n' "$1" | timeout 120 isql -v -b TarnwellDemo 2>&1 | head -c 100000) ||
    FAILED=1
  echo "$out"
  if grep -qE '^\[ISQL\]ERROR|^\[[0-9A-Z]{5}\]' <<<"$out" ||
     ! grep -qE '^SQLRowCount returns|rows? fetched' <<<"$out"; then
    FAILED=1
  fi
}
run_isql 'SELECT customer_id, name, email FROM `shop.customers` ORDER BY customer_id'
run_isql 'SELECT c.name, o.order_id, o.amount, o.ordered_on FROM `shop.customers` c JOIN `shop.orders` o ON o.customer_id = c.customer_id ORDER BY o.order_id'
run_isql 'SELECT COUNT(*) AS orders FROM `shop.orders`'
echo "== pyodbc: the customer with id ? = 2"
timeout 120 /usr/bin/python3 - <<'PY' || FAILED=1
import pyodbc
connection = pyodbc.connect("DSN=TarnwellDemo")
cursor = connection.cursor()
cursor.execute(
    "SELECT customer_id, name, email FROM `shop.customers` WHERE customer_id = ?", 2)
print([column[0] for column in cursor.description])
rows = cursor.fetchall()
for row in rows:
    print(tuple(row))
connection.close()
if [tuple(row) for row in rows] != [(2, "Grace Hopper", "grace@example.com")]:
    raise SystemExit("unexpected rows: %r" % (rows,))
PY
echo "== requests the fake recorded"
/usr/bin/python3 - "$HTTP" <<'PY' || FAILED=1
import json, sys, urllib.request
with urllib.request.urlopen(sys.argv[1] + "/_fake/requests", timeout=30) as answer:
    record = json.load(answer)
for request in record["requests"]:
    print(request["method"], request["target"], request["status"])
print("%d request(s)" % len(record["requests"]))
PY
stop_fake
if [[ $FAILED -ne 0 ]]; then
  echo "the main job failed; the driver log:" >&2
  cat "$CONF"/logs/*.log >&2 2>/dev/null || true
  exit 1
fi
echo "== every query answered"
