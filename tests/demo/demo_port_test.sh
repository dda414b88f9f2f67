#!/usr/bin/env bash
# demo_port_test.sh <source tree> <quillmar-test-server>
# Starts the demo's server as scripts/run does, three times: on the port of
# the last demo, then with that port taken by another server (it moves, says
# so, and the client's saved connection moves with it, its trust kept), then
# with the old port free again (it stays where it moved to).
set -euo pipefail
src="$1"
server="$2"

# shellcheck source=scripts/lib/demo-server.sh
source "$src/scripts/lib/demo-server.sh"
# shellcheck source=scripts/lib/demo-connection.sh
source "$src/scripts/lib/demo-connection.sh"
scratch="$(mktemp -d /tmp/qm-demo-port.XXXXXX)"
blocker=""
cleanup() {
  demo_server_stop
  if [ -n "$blocker" ]; then kill "$blocker" 2>/dev/null || true; wait "$blocker" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

demo="$scratch/demo"
export QUILLMAR_DATA_DIR="$scratch/data"
mkdir -p "$demo" "$QUILLMAR_DATA_DIR"
# The last demo's port: a random one rather than 3362, which other demos on
# this machine may hold, and below the ports the system hands out to
# connections and to listeners on port 0, which the tests running beside
# this one take at random.
read -r ephemeral_low _ </proc/sys/net/ipv4/ip_local_port_range
if [ "$ephemeral_low" -le 12000 ]; then ephemeral_low=32768; fi
last=$((10000 + RANDOM % (ephemeral_low - 10002)))
echo "$last" >"$demo/port"

start() {
  if ! demo_server_start "$server" "$demo" >"$scratch/start.txt" 2>&1; then
    cat "$scratch/start.txt"
    echo "FAIL: the demo server did not start"
    exit 1
  fi
  demo_port_moved "$demo_port_previous" "$demo_port" "$demo_user" >"$scratch/said.txt"
}

# 1. The port of the last demo, free: kept, and nothing said.
start
if [ "$demo_port" != "$last" ]; then fail "the demo took port $demo_port, not $last, the last demo's"; fi
if [ -s "$scratch/said.txt" ]; then fail "the demo said, with its port unchanged: $(cat "$scratch/said.txt")"; fi
demo_server_stop

# The client's saved connection to it, trusted, and another user's beside it
# (the columns the client's own database has; only these matter here).
sqlite3 "$QUILLMAR_DATA_DIR/sys-db.sqlite" <<SQL
CREATE TABLE connection_table (id INTEGER PRIMARY KEY AUTOINCREMENT, hostname VARCHAR, domain_name VARCHAR,
  port INTEGER, username VARCHAR, password VARCHAR, ssl_allow_untrust INTEGER, ssl_signature TEXT,
  UNIQUE (domain_name, username, port) ON CONFLICT REPLACE);
INSERT INTO connection_table (domain_name, port, username, password, ssl_allow_untrust, ssl_signature)
  VALUES ('127.0.0.1', $last, 'demo', 'kept', 1, 'AB:CD'), ('127.0.0.1', $last, 'alice', '', 0, '');
SQL

# 2. That port taken by another program: the demo moves, says so in its
# first lines, and the saved connection goes with it.
(umask 077 && echo "demo:0123456789abcdef0123456789abcdef" >"$scratch/other-account")
mkdir -p "$scratch/other-share"
"$server" --listen 127.0.0.1 --port "$last" --cert "$demo/server.crt" --key "$demo/server.key" \
  --user-file "$scratch/other-account" --share "Other:$scratch/other-share" >"$scratch/blocker.txt" 2>&1 </dev/null &
blocker=$!
for _ in $(seq 1 200); do
  if grep -q '^listening on' "$scratch/blocker.txt"; then break; fi
  sleep 0.05
done
if ! grep -q '^listening on' "$scratch/blocker.txt"; then
  cat "$scratch/blocker.txt"
  echo "FAIL: nothing holds port $last: the move below would prove nothing"
  exit 1
fi
start
moved="$demo_port"
if [ "$moved" = "$last" ]; then fail "the demo listens on $last, which another server holds"; fi
if ! grep -q "port $last, used last time, is busy: this demo listens on 127.0.0.1:$moved\." "$scratch/said.txt"; then
  fail "the demo did not say that it moved from $last to $moved: $(cat "$scratch/said.txt")"
fi
if ! grep -q "saved connection to 127.0.0.1:$last now points to port $moved" "$scratch/said.txt"; then
  fail "the demo did not say that the saved connection moved: $(cat "$scratch/said.txt")"
fi
rows="$(sqlite3 "$QUILLMAR_DATA_DIR/sys-db.sqlite" \
  "SELECT username, port, password, ssl_allow_untrust, ssl_signature FROM connection_table ORDER BY username;")"
expected="alice|$last||0|
demo|$moved|kept|1|AB:CD"
if [ "$rows" != "$expected" ]; then fail "the saved connections are
$rows
and not
$expected"; fi
demo_server_stop
kill "$blocker"
wait "$blocker" 2>/dev/null || true
blocker=""

# 3. The old port free again: the demo stays where the saved connection now points.
start
if [ "$demo_port" != "$moved" ]; then fail "the demo went to $demo_port, not back to $moved, its last port"; fi
if [ -s "$scratch/said.txt" ]; then fail "the demo said, with its port unchanged: $(cat "$scratch/said.txt")"; fi
demo_server_stop

if [ "$failed" -ne 0 ]; then exit 1; fi
echo "PASS: the demo keeps its port while free and moves the saved connection when it must move"
