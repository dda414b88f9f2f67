#!/usr/bin/env bash
# demo_folder_test.sh <source tree>
# The demo keeps its key and password only in a folder that is its user's
# and that no one else may write (in a parent no one else may write, unless
# it is sticky), says what is wrong when it refuses one, and writes its files
# through no link planted beforehand. Run as root it also gives a folder to
# another user (nobody); elsewhere that case is skipped.
set -euo pipefail
src="$1"
scratch="$(mktemp -d /tmp/qm-demo-folder.XXXXXX)"
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
failed=0
fail() { echo "FAIL: $*"; failed=1; }
make_account() { bash "$src/scripts/demo-account" "$1" >"$scratch/said.txt" 2>&1 </dev/null; }

# refused CASE DIR WORDS: the demo refuses DIR, saying WORDS, and writes nothing.
refused() {
  local name="$1" dir="$2" words="$3"
  if make_account "$dir"; then
    fail "$name: the demo took $dir"
  elif ! grep -qF -- "$words" "$scratch/said.txt"; then
    fail "$name: the refusal does not say \"$words\": $(cat "$scratch/said.txt")"
  fi
  for file in server.key server.crt account; do
    if [ -e "$dir/$file" ] && [ ! -L "$dir/$file" ]; then fail "$name: $dir/$file was written"; fi
  done
}

# A parent every user may write: they could swap the folder.
mkdir -m 777 "$scratch/open"
refused "parent open to all" "$scratch/open/demo" "$scratch/open may be written by every user"

# A folder of the user's own that every user may write.
mkdir -m 777 "$scratch/wide"
refused "folder open to all" "$scratch/wide" "may be written by every user"

# A link to a folder of the user's own.
mkdir -m 700 "$scratch/real"
ln -s "$scratch/real" "$scratch/linked"
refused "folder is a link" "$scratch/linked" "not a folder but a link"

# A folder another user made first.
if [ "$(id -u)" -eq 0 ] && getent passwd nobody >/dev/null; then
  mkdir -m 700 "$scratch/taken"
  chown nobody "$scratch/taken"
  refused "folder of another user" "$scratch/taken" "belongs to nobody, not to $(id -un)"
else
  echo "SKIP   : the folder of another user needs root"
fi

# A parent open to all but sticky, as /tmp is: others keep to their entries.
mkdir -m 1777 "$scratch/sticky"
if ! make_account "$scratch/sticky/demo"; then fail "sticky parent: refused: $(cat "$scratch/said.txt")"; fi

# Links planted where the demo's files and their old temporary names go lead
# nowhere: nothing is written through them, and each file is a regular one.
planted="$scratch/planted"
mkdir -m 700 "$planted"
for name in server.key server.crt account server.key.new server.crt.new account.new; do
  : >"$scratch/target.$name"
  ln -s "$scratch/target.$name" "$planted/$name"
done
if ! make_account "$planted"; then fail "planted links: refused: $(cat "$scratch/said.txt")"; fi
for name in server.key server.crt account server.key.new server.crt.new account.new; do
  if [ -s "$scratch/target.$name" ]; then fail "the demo wrote through the link $name"; fi
done
for name in server.key server.crt account; do
  if [ -L "$planted/$name" ] || [ ! -f "$planted/$name" ]; then fail "$planted/$name is not a regular file"; fi
  if [ "$(stat -c %a "$planted/$name")" != 600 ]; then fail "$planted/$name is not 0600"; fi
done

if [ "$failed" -ne 0 ]; then exit 1; fi
echo "PASS: the demo keeps its key and password to a folder of its user's alone"
