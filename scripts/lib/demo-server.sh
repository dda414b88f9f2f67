# shellcheck shell=bash disable=SC2034  # demo_user and demo_password are for the caller
# Sourced by scripts/run: the demo's file server, kept to its user and to
# this machine.
#
# demo_server_start SERVER DEMO_DIR
#   Takes DEMO_DIR only if it is the user's own and no one else may write it
#   (scripts/lib/demo-folder.sh says why not otherwise), makes it private
#   whatever the umask (the folder and every folder in it 0700, every file
#   0600), fills its share, makes its certificate and
#   account when missing (scripts/demo-account), and starts SERVER with both
#   ports on loopback and the account read from its file, never from the
#   command line, where any local user could read it. Tries the control port
#   the last demo used first (DEMO_DIR/port), so that the client's saved
#   connection still reaches it, then 3362, then random ones; its data port
#   is the next one. Sets demo_server_pid, demo_port, demo_port_previous (the
#   last demo's port, empty on a first demo), demo_user and demo_password;
#   returns 1 with the server's last words on standard error when no port
#   pair was free.
# demo_server_stop
#   Stops the server started last, if any.

demo_server_pid=""
demo_port_previous=""

demo_server_stop() {
  if [ -n "$demo_server_pid" ]; then
    kill "$demo_server_pid" 2>/dev/null || true
    wait "$demo_server_pid" 2>/dev/null || true
    demo_server_pid=""
  fi
}

demo_server_start() {
  local server="$1" demo_dir="$2" scripts
  scripts="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  # The certificate's key and the password live here: nobody else may read
  # or swap them, whatever the umask of the caller or of earlier demos.
  # (Called from a condition, where set -e does not stop: each step says.)
  # shellcheck source=scripts/lib/demo-folder.sh
  source "$scripts/lib/demo-folder.sh"
  demo_folder_claim "$demo_dir" || return 1
  # What someone else left while they could write the folder goes first.
  demo_folder_sweep "$demo_dir" || return 1
  chmod -R go-rwx "$demo_dir" || return 1
  (umask 077 && bash "$scripts/make-demo-share" "$demo_dir/share") || return 1
  bash "$scripts/demo-account" "$demo_dir" || return 1
  local account
  account="$(cat "$demo_dir/account")" || return 1
  demo_user="${account%%:*}"
  demo_password="${account#*:}"

  # The server's log (server.log) is its own, rotated: any local process can
  # make it talk. Its standard streams (server.out) say only where it
  # listens, or why it could not start.
  local server_log="$demo_dir/server.log" server_out="$demo_dir/server.out" port_file="$demo_dir/port" candidate
  demo_port=""
  demo_port_previous="$(cat "$port_file" 2>/dev/null || true)"
  if ! [[ "$demo_port_previous" =~ ^[1-9][0-9]{0,4}$ ]] || [ "$demo_port_previous" -gt 65534 ]; then
    demo_port_previous=""
  fi
  local candidates=("$demo_port_previous" 3362)
  if [ "$demo_port_previous" = 3362 ] || [ -z "$demo_port_previous" ]; then candidates=(3362); fi
  for _ in 1 2 3 4 5 6 7 8 9 10; do candidates+=("$((20000 + RANDOM % 40000))"); done
  for candidate in "${candidates[@]}"; do
    # A fresh file, made where no link stands (set -C: O_EXCL).
    rm -f -- "$server_out"
    (umask 077 && set -C && : >"$server_out") || return 1
    # Files uploaded to the share are made under this umask too.
    (umask 077 && exec "$server" --listen 127.0.0.1 --port "$candidate" --cert "$demo_dir/server.crt" \
      --key "$demo_dir/server.key" --user-file "$demo_dir/account" --share "Demo:$demo_dir/share" \
      --log "$server_log" >>"$server_out" 2>&1 </dev/null) &
    demo_server_pid=$!
    for _ in $(seq 1 100); do
      if grep -q '^listening on' "$server_out"; then demo_port="$candidate"; break; fi
      if ! kill -0 "$demo_server_pid" 2>/dev/null; then break; fi
      sleep 0.05
    done
    if [ -n "$demo_port" ]; then
      # Under a fresh name (mktemp: O_EXCL), then renamed into place.
      local fresh_port
      if ! fresh_port="$(mktemp -- "$demo_dir/.port.XXXXXXXX")" ||
        ! (echo "$demo_port" >"$fresh_port" && mv -fT -- "$fresh_port" "$port_file"); then
        demo_server_stop
        return 1
      fi
      return 0
    fi
    demo_server_stop
    # Only a port pair in use is worth another try: any other failure
    # (its log, its certificate) is said as it is.
    if ! grep -qE 'cannot open the data listener|cannot listen: Address already in use' "$server_out"; then
      echo "the demo server did not start:" >&2
      cat "$server_out" >&2
      return 1
    fi
  done
  echo "the demo server found no free port pair; its last words:" >&2
  cat "$server_out" >&2
  tail -n 5 "$server_log" >&2 2>/dev/null || true
  return 1
}
