# shellcheck shell=bash
# Sourced by scripts/lib/demo-server.sh and scripts/demo-account: whether a
# folder may hold the demo's private key, certificate and password.
#
# demo_folder_claim DIR
#   Makes DIR (0700) when it is missing, then takes it only if it is a
#   folder, not a link, that belongs to the running user and that no one else
#   may write, in a parent that no one else may write either unless its
#   sticky bit keeps them from renaming what is not theirs. Another local
#   user who could write there could plant links that the demo's files would
#   be written through, or swap the folder for one of their own. Sets DIR to
#   0700 when taken; otherwise says on standard error what is wrong and what
#   to do, and returns 1.

# The user or group name of a numeric id, or the id itself.
_demo_name_of() {
  local kind="$1" id="$2" entry
  entry="$(getent "$kind" "$id" 2>/dev/null)" || true
  echo "${entry%%:*}"
}

# Whether a group is its owner's alone, as the user-private groups of many
# systems are: named as the user, no other member, no other user's group.
_demo_private_group() {
  local gid="$1" uid="$2" user group members others
  user="$(_demo_name_of passwd "$uid")"
  group="$(getent group "$gid" 2>/dev/null)" || return 1
  [ "${group%%:*}" = "$user" ] || return 1
  members="${group##*:}"
  [ -z "$members" ] || [ "$members" = "$user" ] || return 1
  others="$(getent passwd | awk -F: -v g="$gid" -v u="$uid" '$4 == g && $3 != u' | head -n 1)"
  [ -z "$others" ]
}

# Prints who else may write PATH, or nothing when no one else may.
_demo_other_writers() {
  local path="$1" uid gid mode
  read -r uid gid mode < <(stat -L -c '%u %g %a' -- "$path")
  if (((8#$mode & 8#002) != 0)); then
    echo "every user (mode $mode)"
  elif (((8#$mode & 8#020) != 0)) && ! _demo_private_group "$gid" "$uid"; then
    echo "the group $(_demo_name_of group "$gid") (mode $mode)"
  fi
}

demo_folder_claim() {
  local dir="$1" parent me owner writers mode
  me="$(id -u)"
  parent="$(dirname -- "$dir")"
  if [ ! -d "$parent" ]; then
    (umask 077 && mkdir -p -- "$parent") || return 1
  fi
  # The parent: only this user or root may rename or replace what is in it,
  # or its sticky bit keeps others to their own entries.
  owner="$(stat -L -c %u -- "$parent")"
  mode="$(stat -L -c %a -- "$parent")"
  writers="$(_demo_other_writers "$parent")"
  if { [ "$owner" != "$me" ] && [ "$owner" != 0 ]; } || { [ -n "$writers" ] && (((8#$mode & 8#1000) == 0)); }; then
    if [ -z "$writers" ]; then writers="its owner $(_demo_name_of passwd "$owner")"; fi
    echo "the demo will not keep its key and password in $dir: $parent may be written by $writers," \
      "who could swap the folder; choose a build folder only you may write (chmod go-w $parent)" >&2
    return 1
  fi
  if [ ! -e "$dir" ] && [ ! -L "$dir" ]; then
    # mkdir fails rather than take a folder someone made meanwhile.
    (umask 077 && mkdir -- "$dir") || return 1
  fi
  if [ -L "$dir" ] || [ ! -d "$dir" ]; then
    echo "the demo will not keep its key and password in $dir: it is not a folder but a link or a file;" \
      "remove it and run the demo again" >&2
    return 1
  fi
  owner="$(stat -c %u -- "$dir")"
  if [ "$owner" != "$me" ]; then
    echo "the demo will not keep its key and password in $dir: it belongs to" \
      "$(_demo_name_of passwd "$owner"), not to $(_demo_name_of passwd "$me");" \
      "remove it (or choose another build folder) and run the demo again" >&2
    return 1
  fi
  writers="$(_demo_other_writers "$dir")"
  if [ -n "$writers" ]; then
    echo "the demo will not keep its key and password in $dir: it may be written by $writers," \
      "who could have planted links there; check what is in it, then chmod 700 $dir or remove it," \
      "and run the demo again" >&2
    return 1
  fi
  chmod 700 -- "$dir"
}

# demo_own_file PATH
#   Whether PATH is a regular file (not a link) of the running user with no
#   other name: only such a file may be kept as one of the demo's. Another
#   user who could write the folder before its owner closed it could have
#   left a file of theirs, a link, or a second name of a file they read.
demo_own_file() {
  local path="$1" owner links
  [ -f "$path" ] && [ ! -L "$path" ] || return 1
  read -r owner links < <(stat -c '%u %h' -- "$path") || return 1
  [ "$owner" = "$(id -u)" ] && [ "$links" = 1 ]
}

# Removes ENTRY of the demo folder DIR, or says why it cannot and returns 1.
_demo_remove() {
  local dir="$1" entry="$2" why owner
  why="$(rm -rf -- "$entry" 2>&1)" || true
  if [ -e "$entry" ] || [ -L "$entry" ]; then
    owner="$(stat -c %u -- "$entry" 2>/dev/null || echo "?")"
    echo "the demo will not use $dir: it cannot remove $entry, which $(_demo_name_of passwd "$owner")" \
      "left there (${why:-it is still there}); remove it as its owner or as root, or remove $dir," \
      "and run the demo again" >&2
    return 1
  fi
}

# demo_folder_sweep DIR
#   In a folder another user could write before (then closed by its owner,
#   as demo_folder_claim asks), the demo keeps only folders and regular
#   files of the running user, and directly in DIR only files with one name:
#   every other entry (a link, anything of another user, a FIFO, a second
#   name of a file) is removed, so that what the demo needs is made anew.
#   Says on standard error what could not be removed and why, and returns 1.
demo_folder_sweep() {
  local dir="$1" me entry
  me="$(id -u)"
  while IFS= read -r -d '' entry; do
    _demo_remove "$dir" "$entry" || return 1
  done < <(find -P "$dir" -mindepth 1 \( -type l -o \( ! -type f ! -type d \) -o ! -user "$me" \) -prune -print0)
  while IFS= read -r -d '' entry; do
    _demo_remove "$dir" "$entry" || return 1
  done < <(find -P "$dir" -mindepth 1 -maxdepth 1 -type f -links +1 -print0)
}
