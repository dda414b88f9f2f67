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

# A folder a group with other members may write: they could plant links.
shared_group=""
for group in $(id -G); do
  name="$(getent group "$group" | cut -d: -f1)"
  if [ -n "$name" ] && [ "$name" != "$(id -un)" ]; then shared_group="$name"; break; fi
done
if [ -z "$shared_group" ] && [ "$(id -u)" -eq 0 ] && getent group users >/dev/null; then shared_group=users; fi
if [ -n "$shared_group" ]; then
  mkdir -m 700 "$scratch/grouped"
  chgrp "$shared_group" "$scratch/grouped"
  chmod 770 "$scratch/grouped"
  refused "folder a shared group may write" "$scratch/grouped" "may be written by the group $shared_group"
else
  echo "SKIP   : no group other than the user's own to share a folder with"
fi

# Links at the demo's names to a usable key pair and account elsewhere (the
# user's own, readable by others): the demo keeps neither, and changes
# nothing where they lead.
linked="$scratch/linked-pair"
elsewhere="$scratch/elsewhere"
mkdir -m 700 "$linked" "$elsewhere"
make_account "$elsewhere" || fail "a folder of the user's own: refused: $(cat "$scratch/said.txt")"
chmod 644 "$elsewhere/server.crt" "$elsewhere/server.key" "$elsewhere/account"
for name in server.crt server.key account; do ln -s "$elsewhere/$name" "$linked/$name"; done
if ! make_account "$linked"; then fail "links to a usable pair: refused: $(cat "$scratch/said.txt")"; fi
for name in server.crt server.key account; do
  if [ -L "$linked/$name" ]; then fail "the link at $name was kept as the demo's own"; fi
  if [ "$(stat -c %a "$elsewhere/$name")" != 644 ]; then fail "the demo changed $elsewhere/$name through a link"; fi
done
if cmp -s "$linked/server.key" "$elsewhere/server.key"; then fail "the linked key became the demo's"; fi

# A folder another user could write before its owner closed it: the key
# pair, account and second names they left are not kept.
if [ "$(id -u)" -eq 0 ] && getent passwd nobody >/dev/null; then
  left="$scratch/left"
  mkdir -m 700 "$left"
  cp "$elsewhere/server.crt" "$elsewhere/server.key" "$elsewhere/account" "$left/"
  chown nobody "$left/server.crt" "$left/server.key" "$left/account"
  make_account "$left" || fail "a folder others left files in: refused: $(cat "$scratch/said.txt")"
  for name in server.crt server.key account; do
    if [ "$(stat -c %U "$left/$name")" != "$(id -un)" ]; then fail "$left/$name of nobody was kept"; fi
  done
  if cmp -s "$left/server.key" "$elsewhere/server.key"; then fail "the key nobody left became the demo's"; fi
  # A second name of the user's own key, which its maker could read.
  ln -f "$left/server.key" "$scratch/second-name"
  make_account "$left" || fail "a key with a second name: refused: $(cat "$scratch/said.txt")"
  if [ "$(stat -c %h "$left/server.key")" != 1 ]; then fail "the key with a second name was kept"; fi
else
  echo "SKIP   : files another user left need root"
fi

if [ "$failed" -ne 0 ]; then exit 1; fi
echo "PASS: the demo keeps its key and password to a folder of its user's alone"
