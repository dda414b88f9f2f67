#!/usr/bin/env bash
# demo_privacy_test.sh <source tree> <quillmar-test-server>
# Starts the demo's file server as scripts/run does, under a umask of 000 and
# over the leftovers of an older, careless demo (refused until the user
# closes the folder), and looks at it as a second local user made for the
# test.
set -euo pipefail
src="$1"
server="$2"

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP   : demo.privacy needs root to make a second local user to look from"
  exit 0
fi

probe="qmprobe$$"
scratch=""
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# shellcheck source=scripts/lib/demo-server.sh
source "$src/scripts/lib/demo-server.sh"
cleanup() {
  demo_server_stop
  userdel "$probe" >/dev/null 2>&1 || true
  if [ -n "$scratch" ]; then rm -rf "$scratch"; fi
}
trap cleanup EXIT

useradd --system --no-create-home --shell /usr/sbin/nologin "$probe"
as_probe() { runuser -u "$probe" -- "$@"; }

# The demo folder's parent is open to everyone, so that only the demo
# folder's own rights keep the probe out.
scratch="$(mktemp -d /tmp/qm-demo-privacy.XXXXXX)"
chmod 755 "$scratch"
demo="$scratch/demo"
umask 000
# An older demo's leftovers with rights open to all and a short password.
mkdir -p "$demo/share/Old folder"
echo "uploaded before" >"$demo/share/Old folder/old.txt"
echo "old log" >"$demo/server.log"
echo "demo:0123abcd" >"$demo/account"
chmod 777 "$demo" "$demo/share" "$demo/share/Old folder"
chmod 666 "$demo/share/Old folder/old.txt" "$demo/server.log" "$demo/account"

# A folder others may write is not taken: they could have planted links.
if demo_server_start "$server" "$demo" >"$scratch/start.txt" 2>&1; then
  fail "the demo took a folder every user may write"
  demo_server_stop
elif ! grep -q "may be written by every user" "$scratch/start.txt"; then
  fail "the refusal does not say why: $(cat "$scratch/start.txt")"
fi
# The user closes the folder itself; the demo tightens what is in it.
chmod 700 "$demo"
if ! demo_server_start "$server" "$demo" >"$scratch/start.txt" 2>&1; then
  cat "$scratch/start.txt"
  fail "the demo server did not start"
  exit 1
fi
data_port=$((demo_port + 1))

# The password: 128 bits or more, never on a command line.
if [ "${#demo_password}" -lt 32 ]; then
  fail "the password has ${#demo_password} hex digits, fewer than 128 bits"
fi
processes="$(as_probe ps -eo pid=,args=)"
if ! grep -q "^ *$demo_server_pid " <<<"$processes"; then
  fail "the probe's ps does not show the server (pid $demo_server_pid): the check would prove nothing"
fi
if grep -qF "$demo_password" <<<"$processes"; then
  fail "another user's ps shows the password: $(grep -F "$demo_password" <<<"$processes")"
fi

# Both ports listen on loopback only: another local address is refused.
for port in "$demo_port" "$data_port"; do
  listeners="$(ss -Hltn "sport = :$port" | awk '{print $4}')"
  if [ -z "$listeners" ]; then fail "nothing listens on port $port"; fi
  while read -r address; do
    case "$address" in
      127.0.0.1:"$port" | "[::ffff:127.0.0.1]:$port") ;;
      *) fail "port $port listens on $address, not on loopback alone" ;;
    esac
  done <<<"$listeners"
  if ! as_probe bash -c "exec 3<>/dev/tcp/127.0.0.1/$port" 2>/dev/null; then
    fail "port $port does not answer on 127.0.0.1: the refusal below would prove nothing"
  fi
  if as_probe bash -c "exec 3<>/dev/tcp/127.0.0.2/$port" 2>/dev/null; then
    fail "port $port takes a connection to 127.0.0.2, another address"
  fi
done

# The server's own files (uploads too) are made for its user alone.
server_umask="$(awk '/^Umask:/ {print $2}' "/proc/$demo_server_pid/status")"
if [ "$server_umask" != "0077" ]; then fail "the server runs with umask $server_umask, not 0077"; fi

# Nothing in the demo folder: every folder 0700, every file 0600, and the
# probe reads none of them.
if ! as_probe ls "$scratch" >/dev/null 2>&1; then
  fail "the probe cannot list the demo folder's parent: the checks below would prove nothing"
fi
while IFS= read -r -d '' path; do
  mode="$(stat -c %a "$path")"
  if [ -d "$path" ]; then want=700; else want=600; fi
  if [ "$mode" != "$want" ]; then fail "$path has mode $mode, not $want"; fi
  if as_probe test -r "$path"; then fail "the probe can read $path"; fi
done < <(find "$demo" -print0)
for file in server.crt server.key account server.log server.out share/Welcome.txt "share/Old folder/old.txt"; do
  if [ ! -e "$demo/$file" ]; then fail "$demo/$file is missing"; fi
  if as_probe cat "$demo/$file" >/dev/null 2>&1; then fail "the probe read $demo/$file"; fi
done
if as_probe ls "$demo" >/dev/null 2>&1; then fail "the probe lists the demo folder"; fi

# The server itself refuses an account file others may read.
echo "demo:$demo_password" >"$scratch/open-account"
chmod 644 "$scratch/open-account"
if "$server" --port 0 --cert "$demo/server.crt" --key "$demo/server.key" \
  --user-file "$scratch/open-account" --share "Demo:$demo/share" >"$scratch/refused.txt" 2>&1 </dev/null; then
  fail "the server started with an account file others may read"
elif ! grep -q "readable by nobody else" "$scratch/refused.txt"; then
  fail "the refusal does not say why: $(head -1 "$scratch/refused.txt")"
fi

if [ "$failed" -ne 0 ]; then
  echo "--- server log"
  cat "$demo/server.log"
  exit 1
fi
echo "PASS: the demo server keeps its password, ports and files to its user"
