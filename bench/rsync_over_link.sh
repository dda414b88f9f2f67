#!/usr/bin/env bash
# rsync in daemon mode (no ssh, no encryption) over the same link relay as
# transfer_bench --rtt-ms: the yardstick for many small files over a link,
# and with --tree for whatever folder transfer_bench hands it.
# Usage: bench/rsync_over_link.sh BUILD_DIR RTT_MS [FILES] [--tree DIR [--serve]] [--rate-mbps M]
#   RTT_MS 0 without --rate-mbps connects straight to the daemon (loopback);
#   it may be a fraction (0.2: a LAN).
#   --tree DIR: DIR's files instead of FILES x 4 KiB of random bytes; the
#   last line is then "seconds down S up S cpu down C up C client down C up C
#   daemon down C up C setup down S up S setup receiver cpu down C up C": the CPU seconds of both rsync ends (client and the
#   daemon's worker) together, then of the client and of the daemon's worker
#   (with the processes each forked) apart, the seconds of a run with
#   nothing to move (set-up), and that run's CPU of the receiving end. The
#   receiving end is the client downloading and the daemon's worker
#   uploading.
#   --serve (with --tree): keeps the daemon (and the relay) running and
#   runs once more, printing one such line, for each line read on standard
#   input, each run into fresh folders; ends at the end of its input. A
#   caller can so take turns with rsync without copying the tree again.
# RSYNC_OPTIONS adds options to both runs (e.g. --fsync, to sync every file
# before its rename as the engine does).
# Needs rsync (scripts/setup installs it).
set -euo pipefail
build=${1:?build dir}
rtt=${2:?rtt in ms}
shift 2
files=2000
tree=
rate=
serve=
while [ $# -gt 0 ]; do
  case "$1" in
    --tree) tree=${2:?folder}; shift 2 ;;
    --rate-mbps) rate=${2:?Mbit/s}; shift 2 ;;
    --serve) serve=1; shift ;;
    *) files=$1; shift ;;
  esac
done
command -v rsync >/dev/null || { echo "rsync is not installed" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/qm-rsync-XXXXXX")
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
# Stopped from outside (transfer_bench ends, Ctrl-C): the daemon and the
# relay go too, through the trap above.
trap 'exit 143' TERM HUP
trap 'exit 130' INT
mkdir -p "$work/share" "$work/up" "$work/down"
if [ -n "$tree" ]; then
  cp -r "$tree" "$work/share/small"
  files=$(find "$work/share/small" -type f | wc -l)
else
  mkdir -p "$work/share/small"
  for i in $(seq 0 $((files - 1))); do head -c 4096 /dev/urandom > "$work/share/small/f$i"; done
fi
cp -r "$work/share/small" "$work/up/"
cat > "$work/rsyncd.conf" <<CONF
use chroot = no
uid = $(id -u)
gid = $(id -g)
pid file = $work/rsyncd.pid
[share]
  path = $work/share
  read only = no
CONF
# The daemon's port: below the kernel's ephemeral range, where the machine's
# other connections take theirs (a port taken there made the daemon fail to
# bind now and then, and its rows went missing from a table), and another
# one while the daemon does not come up.
read -r ephemeral _ < /proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || ephemeral=32768
# Running, not ended and waiting to be reaped.
running() { [ -r "/proc/$1/stat" ] && ! grep -q ') Z ' "/proc/$1/stat"; }
daemon=
for _ in $(seq 10); do
  port=$((10000 + RANDOM % (ephemeral - 10000)))
  rm -f "$work/rsyncd.pid"
  rsync --daemon --no-detach --config="$work/rsyncd.conf" --port="$port" --address=127.0.0.1 &
  daemon=$!
  # Up once it wrote its pid file (it does so only once bound) and answers,
  # and still running: what answers may be another program on the port.
  for _ in $(seq 50); do
    running "$daemon" || break
    [ -s "$work/rsyncd.pid" ] && (exec 3<>/dev/tcp/127.0.0.1/"$port") 2>/dev/null && break
    sleep 0.1
  done
  sleep 0.05
  running "$daemon" && [ -s "$work/rsyncd.pid" ] && break
  wait "$daemon" 2>/dev/null || true
  daemon=
done
[ -n "$daemon" ] || { echo "rsync's daemon did not start on any port tried" >&2; exit 2; }
relay=$port
if [ "$rtt" != 0 ] || [ -n "$rate" ]; then
  mkfifo "$work/relay-in"
  "$build/bench/link_relay" "$port" --rtt-ms "$rtt" ${rate:+--rate-mbps "$rate"} --port-file "$work/relay-port" \
    < "$work/relay-in" > "$work/relay-out" &
  exec 4>"$work/relay-in"
  for _ in $(seq 50); do [ -s "$work/relay-port" ] && break; sleep 0.1; done
  relay=$(cat "$work/relay-port")
fi
rate_of() { awk -v n="$files" -v s="$1" 'BEGIN { printf "%.0f files/s", n / s }'; }
# CPU seconds of the daemon's reaped workers so far (fields 16 and 17 of its stat).
daemon_cpu() { awk -v hz="$(getconf CLK_TCK)" '{ print ($16 + $17) / hz }' "/proc/$daemon/stat"; }
# Runs rsync; prints "seconds cpu client daemon": the CPU of both ends
# together, of the client (with its forked receiver) and of the daemon's
# worker (with its children).
timed() {
  local before start end client
  before=$(daemon_cpu)
  start=$(date +%s.%N)
  client=$( { TIMEFORMAT='%U %S'; time rsync -a ${RSYNC_OPTIONS:-} "$@" </dev/null >/dev/null; } 2>&1 | tail -1)
  end=$(date +%s.%N)
  # The worker is reaped just after the client ends.
  sleep 0.2
  awk -v a="$start" -v b="$end" -v c="$client" -v d0="$before" -v d1="$(daemon_cpu)" \
    'BEGIN { split(c, t, " "); print b - a, t[1] + t[2] + d1 - d0, t[1] + t[2], d1 - d0 }'
}
# One run down and up (into folders named after it, n), and with --tree the
# set-up runs and the line that gives them.
one_run() {
  local n=$1
  read -r down down_cpu down_client down_daemon < <(timed "rsync://127.0.0.1:$relay/share/small/" "$work/down/small$n/")
  # Into a new folder: files deleted just before would make the file system
  # slower to create the next ones, which is not what is measured here.
  read -r up up_cpu up_client up_daemon < <(timed "$work/up/small/" "rsync://127.0.0.1:$relay/share/uploaded$n/")
  if [ -n "$tree" ]; then
    # What a run costs with nothing to move: connecting, the daemon's greeting
    # and the file lists, round trips that the engine's open connections do
    # not pay again for each transfer.
    mkdir -p "$work/empty" "$work/share/empty"
    read -r setup_down _ setup_down_client _ < <(timed "rsync://127.0.0.1:$relay/share/empty/" "$work/down/empty$n/")
    read -r setup_up _ _ setup_up_daemon < <(timed "$work/empty/" "rsync://127.0.0.1:$relay/share/empty-up$n/")
    echo "seconds down $down up $up cpu down $down_cpu up $up_cpu client down $down_client up $up_client" \
      "daemon down $down_daemon up $up_daemon setup down $setup_down up $setup_up" \
      "setup receiver cpu down $setup_down_client up $setup_up_daemon"
  else
    echo "rsync daemon${RSYNC_OPTIONS:+ $RSYNC_OPTIONS}, RTT $rtt ms, $files x 4 KiB: download $(rate_of "$down"), upload $(rate_of "$up")"
  fi
}
if [ -n "$serve" ] && [ -n "$tree" ]; then
  n=0
  while read -r _; do
    # The last run's copies go first, outside the timed runs.
    rm -rf "$work/down/small$n" "$work/share/uploaded$n" "$work/down/empty$n" "$work/share/empty-up$n"
    n=$((n + 1))
    one_run "$n"
  done
else
  one_run ""
fi
