#!/usr/bin/env bash
# run_umask_test.sh <source tree>
# scripts/run under a umask that lets every user write (000), on a build
# folder it makes itself: the folders it makes are its user's alone, so that
# the demo later takes a folder below them, and the client still runs under
# the caller's umask. The build itself is played by a stand-in for cmake
# that makes folders as cmake does (under the umask it is given) and a
# client that only notes its umask.
set -euo pipefail
src="$1"
scratch="$(mktemp -d /tmp/qm-run-umask.XXXXXX)"
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

mkdir "$scratch/bin"
cat >"$scratch/bin/cmake" <<'STUB'
#!/usr/bin/env bash
# -S . -B DIR ...: configure; --build DIR ...: build.
set -euo pipefail
if [ "$1" = --build ]; then
  mkdir -p "$2/stage/bin"
  printf '#!/usr/bin/env bash\numask >"%s/client-umask"\n' "$2" >"$2/stage/bin/QuillmarFileManager"
  chmod u+x "$2/stage/bin/QuillmarFileManager"
else
  while [ "$1" != -B ]; do shift; done
  mkdir -p "$2/CMakeFiles"
fi
STUB
chmod +x "$scratch/bin/cmake"

build="$scratch/build"
if ! (umask 000 && PATH="$scratch/bin:$PATH" DISPLAY=:0 BUILD_DIR="$build" JOBS=1 \
      bash "$src/scripts/run" >"$scratch/run.txt" 2>&1 </dev/null); then
  cat "$scratch/run.txt"
  fail "scripts/run failed"
fi
for dir in "$build" "$build/CMakeFiles" "$build/stage" "$build/stage/bin"; do
  if [ ! -d "$dir" ]; then fail "$dir was not made"; continue; fi
  mode="$(stat -c %a "$dir")"
  if (((8#$mode & 8#077) != 0)); then fail "$dir is mode $mode, not its user's alone"; fi
done
if [ "$(cat "$build/client-umask" 2>/dev/null)" != 0000 ]; then
  fail "the client ran under umask $(cat "$build/client-umask" 2>/dev/null), not the caller's 0000"
fi
# The demo's folder below it is taken.
# shellcheck source=scripts/lib/demo-folder.sh
source "$src/scripts/lib/demo-folder.sh"
if ! demo_folder_claim "$build/demo" 2>"$scratch/claim.txt"; then
  fail "the demo refused $build/demo: $(cat "$scratch/claim.txt")"
fi

if [ "$failed" -ne 0 ]; then exit 1; fi
echo "PASS: scripts/run makes its folders its user's alone under umask 000"
