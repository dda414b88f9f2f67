# shellcheck shell=bash
# Sourced by scripts/run: what the demo says when its server could not have
# the port pair of the last demo.
#
# demo_port_moved PREVIOUS PORT USER
#   Nothing when PREVIOUS (the last demo's control port; empty on a first
#   demo) is PORT. Otherwise says so and moves the client's saved connection
#   to 127.0.0.1:PREVIOUS (or localhost) of USER to PORT, keeping its trust in
#   the demo's certificate, so that it reaches this demo; when that cannot be
#   done (no sqlite3, the database busy or unreadable), says which address to
#   type instead. Writes to standard output; never fails.

# The client's system database, found as the client finds its data folder
# (ui-client/ui-qz/core/startup-paths.cpp).
demo_client_database() {
  local data="${QUILLMAR_DATA_DIR:-}"
  if [ -z "$data" ]; then data="${XDG_DATA_HOME:-$HOME/.local/share}/quillmar-file-manager"; fi
  echo "$data/sys-db.sqlite"
}

demo_port_moved() {
  local previous="$1" port="$2" user="$3"
  if [ -z "$previous" ] || [ "$previous" = "$port" ]; then return 0; fi
  echo "The demo's port $previous, used last time, is busy: this demo listens on 127.0.0.1:$port."
  local database moved=""
  database="$(demo_client_database)"
  # No database: the client never saved a connection, there is none to move.
  if [ ! -f "$database" ]; then return 0; fi
  # Ports are numbers and the user a plain name (scripts/demo-account): the
  # statement holds nothing else.
  if command -v sqlite3 >/dev/null 2>&1 && [[ "$user" =~ ^[A-Za-z0-9_.-]+$ ]]; then
    moved="$(sqlite3 -batch -noheader -cmd ".timeout 3000" "$database" \
      "UPDATE connection_table SET port = $port WHERE port = $previous AND username = '$user'
         AND domain_name IN ('127.0.0.1', 'localhost'); SELECT changes();" 2>/dev/null </dev/null)" || moved=""
  fi
  case "$moved" in
    0) ;;
    [1-9]*) echo "The saved connection to 127.0.0.1:$previous now points to port $port (its trust in the certificate kept)." ;;
    *) echo "A saved connection to 127.0.0.1:$previous no longer reaches the demo: type 127.0.0.1:$port instead." ;;
  esac
  return 0
}
