#!/usr/bin/env bash
# The data path against one iperf3 stream, quiet and with cores taken by
# other work, in one run. Each repetition runs a quiet phase and a busy
# phase (stress-ng pinned to the last --busy cores of --cpus; the order of
# the phases swapped every other repetition); in each phase:
#   - one iperf3 stream of --size MiB on loopback, then each build's plain
#     large file up and down on loopback (transfer_bench --mode plain), with
#     iperf3 again after each build: every plain rate is divided by the
#     mean of the iperf3 runs just before and after it;
#   - each build's plain and TLS through the relay paced at 10 Gbit/s
#     (0.2 ms round trip), TLS over plain of the same process.
# The builds' order swaps every other phase. The table gives, for each
# phase and build, the median over the repetitions of: plain ÷ iperf3 up
# and down, TLS ÷ plain at 10 Gbit/s up and down, each end's CPU per MiB,
# and the engine threads' wait for a core and wake-ups per MiB (the sum
# over the threads; transfer_bench prints them thread by thread). Every
# copy's digest is checked by transfer_bench; a failed transfer fails the
# run. Only ratios of one run count on a shared machine. With --floor each
# phase also runs file_pipe_floor_bench (of --build: a warm-up, then two
# repetitions in turned-round orders, with --floor-args added, e.g.
# "--block 1024 --sockbuf 8192") between two iperf3 streams, and a second
# table gives what a file-to-file copy with none of the engine moves there
# over their mean, with the best mode beside each build's plain loopback.
# The floor runs twice in each phase, right before and right after the
# builds' plain loopback runs, so that the engine is also held against the
# floor directly, with no iperf3 between: the paired column is, for each
# repetition, each build's plain MiB/s over the mean MiB/s of the floor's
# best file-to-file mode in the runs before and after it (best: the mode
# with the highest median rate over the repetitions of the phase, the same
# mode in every repetition), then the median over the repetitions. It does
# not follow iperf3's swings, nor the floor's own ratio to iperf3.
# Usage: bench/busy_cores_table.sh [--build DIR] [--against DIR [--against-name NAME]] [--cpus LIST]
#                                  [--busy N] [--reps N] [--size MiB] [--tmp DIR] [--floor] [--floor-args ARGS]
#                                  [--keep-logs]
#   --build DIR: the build folder (default: build/ beside bench/)
#   --against DIR: another build's folder (bench/build_against.sh makes one
#     of any earlier commit), run in turn with this one
#   --cpus LIST: every process under taskset -c LIST (default 0-3)
#   --busy N: cores taken by stress-ng in the busy phase (default 2)
#   --reps N: repetitions (default 3); --size MiB: each transfer (default 1024)
# Needs iperf3, stress-ng and openssl (scripts/setup installs them).
set -euo pipefail
command_line="$0 $*"
here=$(cd "$(dirname "$0")" && pwd)
build=$here/../build
against=
against_name=
cpus=0-3
busy=2
reps=3
size=1024
tmp=
keep=
floor=
floor_extra=
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=${2:?folder}; shift 2 ;;
    --against) against=${2:?folder}; shift 2 ;;
    --against-name) against_name=${2:?name}; shift 2 ;;
    --cpus) cpus=${2:?list}; shift 2 ;;
    --busy) busy=${2:?count}; shift 2 ;;
    --reps) reps=${2:?count}; shift 2 ;;
    --size) size=${2:?MiB}; shift 2 ;;
    --tmp) tmp=${2:?folder}; shift 2 ;;
    --floor) floor=1; shift ;;
    --floor-args) floor=1; floor_extra=${2?arguments}; shift 2 ;;
    --keep-logs) keep=1; shift ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
done
for tool in iperf3 stress-ng; do
  command -v "$tool" > /dev/null || { echo "needs $tool (scripts/setup installs it)" >&2; exit 2; }
done
builds=("$build")
names=(this)
if [ -n "$against" ]; then
  builds+=("$against")
  names+=("${against_name:-$(basename "$(cd "$against/.." && pwd)")}")
fi
for b in "${builds[@]}"; do
  [ -x "$b/bench/transfer_bench" ] || { echo "no $b/bench/transfer_bench: build it first" >&2; exit 2; }
done
if [ -n "$floor" ] && [ ! -x "$build/bench/file_pipe_floor_bench" ]; then
  echo "no $build/bench/file_pipe_floor_bench: build it first" >&2
  exit 2
fi
case "$busy" in ''|*[!0-9]*) echo "--busy takes a count of cores" >&2; exit 2 ;; esac
cores=()
for item in ${cpus//,/ }; do
  for c in $(seq "${item%-*}" "${item#*-}"); do cores+=("$c"); done
done
[ "$busy" -lt "${#cores[@]}" ] || { echo "--busy $busy leaves none of ${#cores[@]} cores free" >&2; exit 2; }
busy_cores=("${cores[@]: -$busy}")
logs=$(mktemp -d "${TMPDIR:-/tmp}/qm-busy-cores-XXXXXX")
stress_pids=()
stopStress() {
  for pid in "${stress_pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  stress_pids=()
}
cleanup() {
  stopStress
  [ -n "$keep" ] && echo "logs kept in $logs" >&2 || rm -rf "$logs"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

common=(--large-only --no-rsync --corpus random --size "$size")
[ -n "$tmp" ] && common+=(--tmp "$tmp")
results=$logs/results.txt
: > "$results"
failed=0

# One iperf3 stream of --size MiB on loopback; prints its MiB/s.
iperf() {
  local port=$(( 20000 + RANDOM % 20000 )) server rate=
  taskset -c "$cpus" iperf3 -s -1 -p "$port" > /dev/null 2>&1 &
  server=$!
  for _ in $(seq 1 50); do
    rate=$(taskset -c "$cpus" iperf3 -c 127.0.0.1 -p "$port" -n "${size}M" -f M 2> /dev/null |
      awk '/receiver$/ { print $(NF-2) }') && [ -n "$rate" ] && break
    sleep 0.1
  done
  kill "$server" 2> /dev/null || true
  wait "$server" 2> /dev/null || true
  echo "${rate:-0}"
}

# phase rep build-index log-name args...: one transfer_bench run, its rows kept.
engine() {
  local phase=$1 rep=$2 b=$3 name=$4
  shift 4
  local log=$logs/$phase-$rep-${names[$b]}-$name.txt
  if ! taskset -c "$cpus" "${builds[$b]}/bench/transfer_bench" "$@" "${common[@]}" > "$log" 2>&1 ||
      grep -q FAILED "$log"; then
    failed=1
    keep=1
    echo "FAILED: see $log" >&2
  fi
  grep -P '^row\t' "$log" | sed "s/^row/$phase\t$rep\t${names[$b]}/" >> "$results" || true
}

# phase rep position: one file_pipe_floor_bench run (a warm-up, then two
# repetitions, --floor-args added) followed by an iperf3 stream; its rows
# (mode, rep, MiB/s, each end's CPU per MiB) are kept with the mean of the
# iperf3 streams just before and after it. Leaves $before at the last one.
floorRun() {
  local phase=$1 rep=$2 position=$3 after ip log=$logs/$1-$2-floor-$3.txt
  local floor_args=(--size "$size" --reps 2)
  [ -n "$tmp" ] && floor_args+=(--tmp "$tmp")
  # shellcheck disable=SC2206 # the extra arguments are words
  floor_args+=($floor_extra)
  taskset -c "$cpus" "$build/bench/file_pipe_floor_bench" "${floor_args[@]}" > "$log" 2>&1 ||
    { failed=1; keep=1; echo "FAILED: see $log" >&2; }
  after=$(iperf)
  ip=$(echo "$before $after" | awk '{ print ($1 + $2) / 2 }')
  awk -F'\t' -v phase="$phase" -v rep="$rep" -v ip="$ip" -v position="$position" 'NR > 1 && NF == 5 {
      printf "%s\t%s\tfloor\tfloor %s\t%s\t%s\t%s\t%s\t%s\n", phase, rep, $1, $3, $4, $5, ip, position
    }' "$log" >> "$results"
  before=$after
}

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
start=$(date +%s)
flip=0
for rep in $(seq 1 "$reps"); do
  phases=(quiet busy)
  [ $(( rep % 2 )) -eq 0 ] && phases=(busy quiet)
  for phase in "${phases[@]}"; do
    echo "repetition $rep/$reps, $phase" >&2
    if [ "$phase" = busy ]; then
      for c in "${busy_cores[@]}"; do
        taskset -c "$c" stress-ng --cpu 1 --quiet > /dev/null 2>&1 &
        stress_pids+=($!)
      done
      sleep 1
    fi
    if [ "$flip" -eq 0 ]; then order=$(seq 0 $(( ${#builds[@]} - 1 ))); else order=$(seq $(( ${#builds[@]} - 1 )) -1 0); fi
    flip=$(( 1 - flip ))
    before=$(iperf)
    [ -n "$floor" ] && floorRun "$phase" "$rep" before
    for b in $order; do
      engine "$phase" "$rep" "$b" loopback --mode plain
      after=$(iperf)
      printf '%s\t%s\t%s\tiperf3 MiB/s\t%s\n' "$phase" "$rep" "${names[$b]}" "$(echo "$before $after" |
        awk '{ print ($1 + $2) / 2 }')" >> "$results"
      before=$after
    done
    [ -n "$floor" ] && floorRun "$phase" "$rep" after
    # The data connections' first suite, AES-128-GCM, alone on one core:
    # what TLS's extra CPU per MiB is held against.
    cipher=$(taskset -c "${cores[0]}" openssl speed -seconds 1 -bytes 16384 -evp aes-128-gcm 2> /dev/null |
      awk '/^AES-128-GCM/ { sub(/k$/, "", $2); if ($2 > 0) print 1048.576 / $2 * 1000 }')
    for b in $order; do
      printf '%s\t%s\t%s\tcipher ms/MiB\t%s\n' "$phase" "$rep" "${names[$b]}" "${cipher:-0}" >> "$results"
    done
    for b in $order; do
      engine "$phase" "$rep" "$b" relay --mode plain,tls --rounds 1 --rtt-ms 0.2 --rate-mbps 10000
    done
    stopStress
  done
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

printf '%s\n' "$command_line"
printf 'taskset -c %s; busy phase: stress-ng on cores %s (one worker each); %s repetitions of %s MiB; load %s before, %s after; %s s\n' \
  "$cpus" "${busy_cores[*]}" "$reps" "$size" "$load_before" "$load_after" "$(( $(date +%s) - start ))"
awk -F'\t' -v builds="${names[*]}" '
  function median(list,   n, v, i, j, t) {
    n = split(list, v, " ")
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] + 0 < v[i] + 0) { t = v[i]; v[i] = v[j]; v[j] = t }
    if (n == 0) return "-"
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }
  function add(key, value) { values[key] = values[key] " " value }
  {
    phase = $1; rep = $2; b = $3; k = $4; v = $5
    id = phase SUBSEP b
    if (k ~ /^floor /) {
      mode = substr(k, 7); fl[mode] = 1
      add(phase SUBSEP "floor" SUBSEP mode SUBSEP "rate", v)
      if ($8 > 0) add(phase SUBSEP "floor" SUBSEP mode SUBSEP "x", v / $8)
      add(phase SUBSEP "floor" SUBSEP mode SUBSEP "snd", $6); add(phase SUBSEP "floor" SUBSEP mode SUBSEP "rcv", $7)
      fsum[phase, rep, mode] += v; fn[phase, rep, mode]++; freps[phase, rep] = 1
      next
    }
    if (k == "cipher ms/MiB") { add(id SUBSEP "cipher", v); next }
    if (k == "iperf3 MiB/s") { iperf[phase, rep, b] = v; add(id SUBSEP "iperf3", v); next }
    if (k ~ /^loopback plain (up|down) random /) {
      split(k, w, " "); dir = w[3]; what = substr(k, length("loopback plain " dir " random ") + 1)
      if (what == "MB/s") plain[phase, rep, b, dir] = v
      else add(id SUBSEP "loop " dir " " what, v)
      next
    }
    if (k ~ /^paced .* tls (up|down) random x plain$/) {
      n = split(k, w, " "); add(id SUBSEP "tls x plain " w[n - 3], v); next
    }
    if (k ~ /^paced .* (plain|tls) (up|down) random (sender|receiver) CPU ms\/MiB$/) {
      n = split(k, w, " "); add(id SUBSEP "10g " w[n - 5] " " w[n - 4] " " w[n - 2], v); next
    }
  }
  END {
    for (key in plain) {
      split(key, p, SUBSEP)
      if ((p[1], p[2], p[3]) in iperf && iperf[p[1], p[2], p[3]] > 0)
        add(p[1] SUBSEP p[3] SUBSEP "x iperf3 " p[4], plain[key] / iperf[p[1], p[2], p[3]])
    }
    nb = split(builds, bl, " ")
    printf "%-7s %-10s %7s %9s %9s %9s %9s %11s %11s %7s %11s %11s %10s\n", "phase", "build", "iperf3", "plain/ip3", \
      "plain/ip3", "tls/plain", "tls/plain", "plain 10G", "tls 10G", "cipher", "tls extra", "loop wait", "loop wakes"
    printf "%-7s %-10s %7s %9s %9s %9s %9s %11s %11s %7s %11s %11s %10s\n", "", "", "MiB/s", "up", "down", "10G up", \
      "10G down", "CPU snd/rcv", "CPU snd/rcv", "ms/MiB", "x cipher", "ms/MiB u/d", "/MiB u/d"
    split("quiet busy", phases, " ")
    for (f = 1; f <= 2; f++) for (i = 1; i <= nb; i++) {
      id = phases[f] SUBSEP bl[i]
      cipher = median(values[id SUBSEP "cipher"])
      ps = median(values[id SUBSEP "10g plain up sender"]); pr = median(values[id SUBSEP "10g plain up receiver"])
      ts = median(values[id SUBSEP "10g tls up sender"]); tr = median(values[id SUBSEP "10g tls up receiver"])
      printf "%-7s %-10s %7.0f %9.2f %9.2f %9.2f %9.2f %11s %11s %7.2f %11s %11s %10s\n", phases[f], bl[i],
        median(values[id SUBSEP "iperf3"]),
        median(values[id SUBSEP "x iperf3 up"]), median(values[id SUBSEP "x iperf3 down"]),
        median(values[id SUBSEP "tls x plain up"]), median(values[id SUBSEP "tls x plain down"]),
        sprintf("%.2f/%.2f", ps, pr), sprintf("%.2f/%.2f", ts, tr), cipher,
        (cipher > 0 ? sprintf("%.2f/%.2f", (ts - ps) / cipher, (tr - pr) / cipher) : "-"),
        sprintf("%.2f/%.2f", median(values[id SUBSEP "loop up engine wait for a core ms/MiB"]),
          median(values[id SUBSEP "loop down engine wait for a core ms/MiB"])),
        sprintf("%.1f/%.1f", median(values[id SUBSEP "loop up engine wake-ups per MiB"]),
          median(values[id SUBSEP "loop down engine wake-ups per MiB"]))
    }
    print "plain/ip3: plain on loopback over the mean of the iperf3 streams just before and after it; tls/plain: TLS over plain"
    print "through the 10 Gbit/s relay, same process; CPU snd/rcv: each end, ms per MiB, uploads through the relay; loop"
    print "wait and wakes: the engine threads together, waiting for a core and woken, per MiB of the plain loopback runs."
    print "cipher: AES-128-GCM alone on one core (openssl speed), ms per MiB; tls extra: the TLS CPU per MiB of each end less"
    print "that of plain, over the cipher alone (the aim: at most 2)."
    if (length(fl) > 0) {
      printf "\n%-7s %-9s %7s %9s %13s\n", "phase", "floor", "MiB/s", "x iperf3", "CPU snd/rcv"
      split("socket file splice sendfile threads", order, " ")
      for (f = 1; f <= 2; f++) for (i = 1; i <= 5; i++) {
        m = order[i]; if (!(m in fl)) continue
        id = phases[f] SUBSEP "floor" SUBSEP m
        printf "%-7s %-9s %7.0f %9.2f %13s\n", phases[f], m, median(values[id SUBSEP "rate"]), median(values[id SUBSEP "x"]),
          sprintf("%.2f/%.2f", median(values[id SUBSEP "snd"]), median(values[id SUBSEP "rcv"]))
      }
      print "floor: file_pipe_floor_bench (no engine; see its head), median over the repetitions; x iperf3: over the mean"
      print "of the iperf3 streams just before and after it in the same phase; CPU snd/rcv: each end, ms per MiB."
      # The mean rate of each mode in each repetition, its runs before and after together.
      for (key in fn) {
        split(key, p, SUBSEP)
        add(p[1] SUBSEP "floor" SUBSEP p[3] SUBSEP "rep rate", fsum[key] / fn[key])
      }
      for (key in plain) {
        split(key, p, SUBSEP)
        for (i = 1; i <= 5; i++) {
          m = order[i]
          if ((p[1], p[2], m) in fn && fsum[p[1], p[2], m] > 0)
            add(p[1] SUBSEP p[3] SUBSEP "paired " m " " p[4], plain[key] / (fsum[p[1], p[2], m] / fn[p[1], p[2], m]))
        }
      }
      printf "\n%-7s %-10s %12s %9s %9s %13s %13s %9s %13s\n", "phase", "build", "best floor", "x iperf3", "plain/ip3", \
        "plain/best", "plain/best", "paired", "paired"
      printf "%-7s %-10s %12s %9s %9s %13s %13s %9s %13s\n", "", "", "", "", "up/down", "up", "down", "floor", "up/down"
      for (f = 1; f <= 2; f++) {
        pbest = ""; pb = 0
        for (i = 1; i <= 5; i++) {
          m = order[i]; if (!(m in fl) || m == "socket" || m == "sendfile") continue
          x = median(values[phases[f] SUBSEP "floor" SUBSEP m SUBSEP "rep rate"])
          if (x != "-" && x + 0 > pb) { pb = x + 0; pbest = m }
        }
        best = ""; bx = 0
        for (i = 1; i <= 5; i++) {
          m = order[i]; if (!(m in fl) || m == "socket" || m == "sendfile") continue
          x = median(values[phases[f] SUBSEP "floor" SUBSEP m SUBSEP "x"])
          if (x != "-" && x + 0 > bx) { bx = x + 0; best = m }
        }
        for (i = 1; i <= nb; i++) {
          id = phases[f] SUBSEP bl[i]
          up = median(values[id SUBSEP "x iperf3 up"]); down = median(values[id SUBSEP "x iperf3 down"])
          pu = median(values[id SUBSEP "paired " pbest " up"]); pd = median(values[id SUBSEP "paired " pbest " down"])
          printf "%-7s %-10s %12s %9.2f %9s %13s %13s %9s %13s\n", phases[f], bl[i], best, bx, sprintf("%.2f/%.2f", up, down),
            (bx > 0 ? sprintf("%.2f", up / bx) : "-"), (bx > 0 ? sprintf("%.2f", down / bx) : "-"),
            (pbest != "" ? sprintf("%s %.0f", pbest, pb) : "-"),
            (pu != "-" && pd != "-" ? sprintf("%.2f/%.2f", pu, pd) : "-")
        }
      }
      print "best floor: the file-to-file mode (file, splice or threads) with the highest median x iperf3 in the phase;"
      print "plain/best: the plain loopback of the build over it (the aim: at least 1). paired floor: the file-to-file"
      print "mode with the highest median MiB/s over the repetitions of the phase, and that median; paired up/down: in each"
      print "repetition the plain MiB/s of the build over the mean of the runs of that mode right before and after the plain"
      print "runs of the builds, with no iperf3 between, the median over the repetitions (the aim: at least 1)."
    }
  }' "$results"
exit "$failed"
