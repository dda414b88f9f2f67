#!/usr/bin/env bash
# The data path's figures against plain and rsync's daemon, as one table.
# Each ratio to plain comes from rounds inside one transfer_bench process:
# every mode of a row moves the same corpus once per round, the order
# reversed every other round (plain, lz4, lz4, plain, ...), after one plain
# transfer that is not counted, and each round gives the mode's ratio to
# that round's plain. The table gives the median of those ratios and their
# spread (interquartile range, least and most, count, and from 6 rounds on
# the range that holds the median with 95 % confidence), and a control row:
# plain against plain, measured as any mode is. Its spread is this
# machine's noise floor: a difference smaller than it is not a difference.
# (Ratios of separate runs swing by 10-30 % here: the speed of the shared
# cores moves over seconds and minutes.) Builds nothing: it runs the
# transfer_bench and link_relay of an existing build.
# Usage: bench/data_path_table.sh [--build DIR] [--rounds N] [--reps N] [--quick] [--size MiB] [--tmp DIR]
#                                 [--cpus LIST] [--keep-logs] [--blocks NAMES] [--busy N]
#                                 [--against DIR [--against-name NAME]]
#   --build DIR: the build folder (default: build/ beside bench/)
#   --against DIR: another build (an earlier commit's, its transfer_bench
#     built from this tree's source by bench/build_against.sh COMMIT D,
#     then DIR is D/build) run in turn with this one: every block of
#     every repetition runs once with each, the order swapped every other
#     time, and the table gives both side by side (NAME heads its columns;
#     default: the folder's name)
#   --busy N: keeps N of the cores busy for the whole run (one stress-ng
#     worker pinned to each of the last N cores of --cpus, or of the
#     machine), as other work on a shared machine would
#   --rounds N: rounds per row on loopback and of the 100,000 small files
#     (default 12; --quick: 2); the 10 Gbit/s link runs half as many, the
#     1 Gbit/s line and the 6 connections a quarter as many (at least 2 each)
#   --reps N: runs every block N times, all blocks, then all again (default
#     1; each repetition adds about 10 minutes); the rounds of every run are
#     pooled
#   --quick: smaller sizes and 2 rounds, a check that everything runs
#   --size MiB: each large corpus on loopback and over the 10 and 1 Gbit/s
#     links (default 512)
#   --tmp DIR: where transfer_bench keeps its files (default: /dev/shm)
#   --cpus LIST: run every block under taskset -c LIST
#   --keep-logs: keep each run's whole output (the folder is printed)
#   --blocks NAMES: only the blocks named (comma-separated, e.g. 10gbe,10gbe-text)
# Blocks:
#   loopback    large files (plain, its control, TLS, LZ4; random and
#               compressible corpora; up and down) and rsync's daemon moving
#               the same corpus, in rounds; then small files against rsync's
#               daemon (10,000 files of 4 KiB), in rounds: rsync's daemon is
#               kept running and takes its turn in each round, so that every
#               ratio to it is of two runs seconds apart
#   conn6       the random corpus as 6 files on 6 connections at once, plain and
#               TLS: one engine loop per end runs every connection's cipher
#   small100k   100,000 small files up and down against rsync's daemon (10,000
#               with --quick), in as many rounds as the loopback rows: 3
#               rounds read 1.42 in one table and 1.65 in the next; with the
#               loopback block, whether a file costs the same in a long queue
#   paced       a link paced at 50 MB/s (400 Mbit/s), plain and TLS: the CPU of
#               the receiving end against rsync's receiving process (one run)
#   rtt 10, 40  a delay line of 10 and 40 ms round trip: small files and one
#               large file in plain and TLS, against rsync's daemon on the same
#               line (one run)
#   10 GbE      a LAN: a link paced at 10 Gbit/s with a round trip of 0.2 ms;
#               one large file in plain, TLS and LZ4 (and plain's control),
#               random (10gbe) and compressible (10gbe-text), in rounds, and
#               against rsync's daemon moving the same files over the same link
#   1gbe-text   a link paced at 1 Gbit/s (0.2 ms round trip): the compressible
#               corpus in plain and LZ4, where LZ4 multiplies what the link carries;
#               --size MiB of it (at 256 MiB the LZ4 run lasts under a second, and
#               its start and end swing the ratio by a few hundredths)
# About 10 minutes on 4 pinned cores; --quick about 2.
set -euo pipefail
# What reproduces this table, printed with it.
command_line="$0 $*"
here=$(cd "$(dirname "$0")" && pwd)
build=$here/../build
reps=1
rounds=
quick=
size=
tmp=
cpus=
keep=
only=
busy=0
against=
against_name=
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=${2:?folder}; shift 2 ;;
    --reps) reps=${2:?count}; shift 2 ;;
    --rounds) rounds=${2:?count}; shift 2 ;;
    --quick) quick=1; shift ;;
    --size) size=${2:?MiB}; shift 2 ;;
    --tmp) tmp=${2:?folder}; shift 2 ;;
    --cpus) cpus=${2:?list}; shift 2 ;;
    --keep-logs) keep=1; shift ;;
    --blocks) only=${2:?names}; shift 2 ;;
    --busy) busy=${2:?count}; shift 2 ;;
    --against) against=${2:?folder}; shift 2 ;;
    --against-name) against_name=${2:?name}; shift 2 ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
done
bench=$build/bench/transfer_bench
[ -x "$bench" ] || { echo "no $bench: build the tree first (cmake --build $build --target transfer_bench link_relay)" >&2; exit 2; }
[ -x "$build/bench/link_relay" ] || { echo "no $build/bench/link_relay: build it first" >&2; exit 2; }
builds=("$build")
tags=(this)
if [ -n "$against" ]; then
  [ -x "$against/bench/transfer_bench" ] && [ -x "$against/bench/link_relay" ] ||
    { echo "no transfer_bench and link_relay in $against: build them first" >&2; exit 2; }
  against_name=${against_name:-$(basename "$(cd "$against/.." && pwd)")}
  builds+=("$against")
  tags+=(against)
fi
case "$busy" in ''|*[!0-9]*) echo "--busy takes a count of cores" >&2; exit 2 ;; esac

if [ -n "$quick" ]; then
  rounds=${rounds:-2}
  large=64; files=1000; many_files=10000; paced_size=64; rtt_size=64; rtt_files=500
else
  large=512; files=10000; many_files=100000; paced_size=256; rtt_size=256; rtt_files=2000
fi
[ -n "$size" ] && large=$size
rounds=${rounds:-12}
# The paced links hold their ratios within a few hundredths in half as many
# rounds; the 1 Gbit/s line's plain run lasts seconds, and takes a quarter as
# many. A round of the 100,000 small files (rsync's daemon, the engine up and
# down) takes about 10 s once each run links its files from one tree.
link_rounds=$(( rounds / 2 > 2 ? rounds / 2 : 2 ))
slow_rounds=$(( rounds / 4 > 2 ? rounds / 4 : 2 ))
logs=$(mktemp -d "${TMPDIR:-/tmp}/qm-data-path-XXXXXX")
busy_pids=()
cleanup() {
  for pid in "${busy_pids[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  [ -n "$keep" ] && echo "logs kept in $logs" >&2 || rm -rf "$logs"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

common=()
[ -n "$tmp" ] && common+=(--tmp "$tmp")
runner=()
[ -n "$cpus" ] && runner=(taskset -c "$cpus")

# name, then transfer_bench's arguments.
blocks=(
  "loopback|--size $large --files $files --rounds $rounds --mode plain,control,tls,lz4"
  "conn6|--size $large --large-only --mode plain,tls --corpus random --large-files 6 --rounds $slow_rounds"
  "small100k|--mode none --files $many_files --rounds $rounds"
  "paced|--rtt-ms 0 --rate-mbps 400 --size $paced_size --mode plain,tls --large-only"
  "rtt10|--rtt-ms 10 --size $rtt_size --files $rtt_files --mode plain,tls"
  "rtt40|--rtt-ms 40 --size $rtt_size --files $rtt_files --mode plain,tls"
  "10gbe|--rtt-ms 0.2 --rate-mbps 10000 --size $large --mode plain,control,tls,lz4 --large-only --rounds $link_rounds"
  "10gbe-text|--rtt-ms 0.2 --rate-mbps 10000 --size $large --mode plain,tls,lz4 --large-only --corpus compressible --rounds $link_rounds"
  "1gbe-text|--rtt-ms 0.2 --rate-mbps 1000 --size $large --mode plain,lz4 --large-only --corpus compressible --rounds $slow_rounds"
)
if [ -n "$only" ]; then
  chosen=()
  for block in "${blocks[@]}"; do
    case ",$only," in *",${block%%|*},"*) chosen+=("$block") ;; esac
  done
  [ ${#chosen[@]} -gt 0 ] || { echo "no block named in --blocks $only" >&2; exit 2; }
  blocks=("${chosen[@]}")
fi
# The cores of the run, one number each: --cpus expanded, or the machine's.
core_list() {
  local item from to c
  if [ -z "$cpus" ]; then seq 0 $(( $(nproc) - 1 )); return; fi
  for item in ${cpus//,/ }; do
    from=${item%-*}; to=${item#*-}
    for c in $(seq "$from" "$to"); do echo "$c"; done
  done
}
if [ "$busy" -gt 0 ]; then
  command -v stress-ng > /dev/null || { echo "--busy needs stress-ng (scripts/setup installs it)" >&2; exit 2; }
  mapfile -t all_cores < <(core_list)
  [ "$busy" -lt "${#all_cores[@]}" ] || { echo "--busy $busy leaves none of ${#all_cores[@]} cores free" >&2; exit 2; }
  busy_cores=("${all_cores[@]: -$busy}")
  for c in "${busy_cores[@]}"; do
    taskset -c "$c" stress-ng --cpu 1 --quiet > /dev/null 2>&1 &
    busy_pids+=($!)
  done
  sleep 1
fi
start=$(date +%s)
failed=0
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
if [ -n "$cpus" ]; then cores="taskset -c $cpus"; else cores="all $(nproc) cores, not pinned"; fi
[ "$busy" -gt 0 ] && cores="$cores; cores ${busy_cores[*]} kept busy by stress-ng (one worker each)"
for rep in $(seq 1 "$reps"); do
  for block in "${blocks[@]}"; do
    name=${block%%|*}
    read -r -a args <<< "${block#*|}"
    # With a second build, each block runs once with each, the order swapped
    # every other time: neither always finds the machine as the other left it.
    order=(0)
    [ ${#builds[@]} -gt 1 ] && { [ $(( rep % 2 )) -eq 1 ] && order=(0 1) || order=(1 0); }
    for b in "${order[@]}"; do
      log=$logs/${tags[$b]}-$name-$rep.txt
      printf 'run %s/%s %-8s %-7s ' "$rep" "$reps" "$name" "${tags[$b]}" >&2
      t0=$(date +%s)
      if ! "${runner[@]}" "${builds[$b]}/bench/transfer_bench" "${args[@]}" "${common[@]}" > "$log" 2>&1; then
        failed=1
        printf 'FAILED (see %s) ' "$log" >&2
        keep=1
      fi
      grep -q FAILED "$log" && { failed=1; keep=1; printf 'a transfer FAILED (see %s) ' "$log" >&2; }
      echo "$(( $(date +%s) - t0 )) s" >&2
    done
  done
done
fs=$(cat "$logs"/this-*.txt | grep -m1 '^files under' | sed 's/^files under //' || true)

# One line per work: its rate (or CPU), each the median of every run; its
# ratio to plain, the median of the rounds' ratios, with their spread; its
# ratio to rsync's daemon.
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
# The other build's rows are told apart by their first field.
{ cat "$logs"/this-*.txt; if [ -n "$against" ]; then sed 's/^row\t/against\t/' "$logs"/against-*.txt; fi; } |
  awk -F'\t' -v reps="$reps" -v rounds="$rounds" -v fs="$fs" \
  -v secs="$(( $(date +%s) - start ))" -v cores="$cores" -v load="$load_before before, $load_after after" \
  -v cmd="$command_line" -v machine="$(nproc) cores" -v against="$against_name" -f "$here/data_path_table.awk"
exit "$failed"
