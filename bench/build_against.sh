#!/usr/bin/env bash
# Builds this tree's benchmark drivers against an earlier commit's engine
# and libraries, for a side-by-side run (bench/data_path_table.sh --against
# DIR/build, or a driver run from each build in turn). The commit's own
# tree is checked out in DIR (a detached git worktree), the drivers named
# are copied over its bench/ folder with the test support library
# (tests/support/), and DIR/build is configured like a
# normal build (ccache when present; beside the main tree, with the same
# depth as its build folder, ccache finds the objects built before) and
# builds only those drivers. A
# driver that reaches the engine through its stable interface (the task
# store, the service's commands, the test file server) builds against any
# commit that has that interface; one that needs a newer call fails to
# compile, and says which.
# Usage: bench/build_against.sh COMMIT DIR [DRIVER...]
#   DRIVER: a bench/*.cmake fragment's name without .cmake (default:
#   transfer_bench link_relay); every bench file whose name starts with the
#   driver's is copied.
set -euo pipefail
if [ $# -lt 2 ]; then
  sed -n '2,/^set -e/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'
  exit 2
fi
commit=$1
dir=$2
shift 2
drivers=("$@")
[ ${#drivers[@]} -gt 0 ] || drivers=(transfer_bench link_relay)
here=$(cd "$(dirname "$0")" && pwd)
repo=$(git -C "$here" rev-parse --show-toplevel)
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
if [ ! -e "$dir/.git" ]; then
  rmdir "$dir"
  git -C "$repo" worktree add --detach "$dir" "$commit" >/dev/null
else
  git -C "$dir" checkout --detach --force "$commit" >/dev/null
fi
targets=()
for driver in "${drivers[@]}"; do
  found=
  for file in "$here/$driver"*; do
    [ -f "$file" ] || continue
    cp "$file" "$dir/bench/"
    found=1
  done
  if [ -z "$found" ]; then
    echo "no bench/$driver* in this tree" >&2
    exit 2
  fi
  # The targets a fragment defines (qm_add_bench or add_executable).
  if [ -f "$here/$driver.cmake" ]; then
    while read -r target; do targets+=("$target"); done < <(
      sed -n 's/^ *\(qm_add_bench\|add_executable\)(\([A-Za-z0-9_]*\).*/\2/p' "$here/$driver.cmake")
  fi
done
# The test support library (the link relay among them) knows nothing of
# the engine and goes with the drivers; the loopback pair of engines with
# the test file server (tests/engine/transfer_e2e_support) stays the
# commit's own, as it calls into that engine.
cp "$repo"/tests/support/* "$dir/tests/support/"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$dir" -B "$dir/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
cmake --build "$dir/build" --parallel "${JOBS:-4}" --target "${targets[@]}"
echo "built ${targets[*]} of $(git -C "$dir" rev-parse --short HEAD) with this tree's drivers in $dir/build/bench"
