#!/usr/bin/env bash
# demo_takeover_test.sh <source tree> <quillmar-test-server>
# A demo folder another local user could write until its owner closed it:
# the demo server starts over what they left (a link at the share and at
# the log, their key pair and account) without writing through any of it or
# keeping it as its own. And a server that fails for another reason than a
# taken port says that reason. The other user is made for the test and
# needs root; elsewhere those cases are skipped.
set -euo pipefail
src="$1"
server="$2"

scratch="$(mktemp -d /tmp/qm-demo-takeover.XXXXXX)"
probe=""
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# shellcheck source=scripts/lib/demo-server.sh
source "$src/scripts/lib/demo-server.sh"
cleanup() {
  demo_server_stop
  if [ -n "$probe" ]; then userdel "$probe" >/dev/null 2>&1 || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT
chmod 755 "$scratch"

# A server that cannot write its log: the demo says so, not "no free port".
own="$scratch/own"
mkdir -m 700 "$own"
mkdir "$own/server.log"
if demo_server_start "$server" "$own" >"$scratch/start.txt" 2>&1; then
  fail "the demo server started though its log is a folder"
  demo_server_stop
elif ! grep -q "cannot write the log" "$scratch/start.txt" || grep -q "no free port" "$scratch/start.txt"; then
  fail "the failure does not name its cause: $(cat "$scratch/start.txt")"
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP   : a folder another user wrote needs root to make that user"
  if [ "$failed" -ne 0 ]; then exit 1; fi
  exit 0
fi
probe="qmtake$$"
useradd --system --no-create-home --shell /usr/sbin/nologin "$probe"
as_probe() { runuser -u "$probe" -- "$@"; }

# While the folder was open to all, the probe left: a link at the share to a
# folder of theirs, a link at the log to a file of theirs, their own key
# pair and account, and a FIFO where the port is noted.
demo="$scratch/demo"
mkdir -m 777 "$demo"
theirs="$scratch/theirs"
mkdir -m 777 "$theirs"
chown "$probe" "$theirs"
as_probe bash -c "echo 'their log' >'$theirs/log'; chmod 666 '$theirs/log'"
as_probe ln -s "$theirs" "$demo/share"
as_probe ln -s "$theirs/log" "$demo/server.log"
as_probe openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj /CN=localhost \
  -keyout "$demo/server.key" -out "$demo/server.crt" >/dev/null 2>&1 </dev/null
as_probe bash -c "echo 'demo:0123456789abcdef0123456789abcdef' >'$demo/account'"
as_probe mkfifo "$demo/port"
cp "$demo/server.key" "$scratch/their.key"

# The owner closes the folder, as the demo's refusal asks, and starts again.
chmod 700 "$demo"
if ! demo_server_start "$server" "$demo" >"$scratch/start.txt" 2>&1; then
  fail "the demo did not start over what was left: $(cat "$scratch/start.txt")"
fi
demo_server_stop
written="$(find "$theirs" -mindepth 1 ! -name log)"
if [ -n "$written" ]; then fail "the demo wrote into the probe's folder: $written"; fi
if [ "$(cat "$theirs/log")" != "their log" ]; then fail "the demo's log went into the probe's file"; fi
while IFS= read -r -d '' path; do
  if [ -L "$path" ]; then fail "$path is still a link"; fi
  if [ "$(stat -c %U "$path")" != "$(id -un)" ]; then fail "$path of $(stat -c %U "$path") was kept"; fi
done < <(find "$demo" -print0)
if cmp -s "$demo/server.key" "$scratch/their.key"; then fail "the probe's key became the demo's"; fi
if [ "$demo_password" = 0123456789abcdef0123456789abcdef ]; then fail "the probe's password became the demo's"; fi
if [ ! -f "$demo/share/Welcome.txt" ]; then fail "the share was not made anew"; fi

if [ "$failed" -ne 0 ]; then exit 1; fi
echo "PASS: the demo keeps nothing another user left in its folder and says why it fails"
