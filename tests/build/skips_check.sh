#!/usr/bin/env bash
# skips_check.sh <source tree> <scratch folder>
# A skipped case, as GoogleTest or Qt Test prints it, shows in CTest as
# skipped, and scripts/unexpected-skips fails on it unless the page of accepted skips (docs/testing.md) names it.
set -euo pipefail
src="$1"
work="$2"
rm -rf "$work"
mkdir -p "$work/project"
cat >"$work/project/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(skips NONE)
include($src/cmake/QuillmarHelpers.cmake)
enable_testing()
add_test(NAME gtest_case COMMAND sh -c "echo '[  SKIPPED ] Suite.Case (0 ms)'")
add_test(NAME qt_case COMMAND sh -c "echo 'SKIP   : Widgets::help() no resources'")
add_test(NAME accepted_case COMMAND sh -c "echo '[  SKIPPED ] Machine.Case (0 ms)'")
add_test(NAME passing COMMAND sh -c "echo '[  PASSED  ] 1 test.'")
qm_report_skips()
CMAKE
cmake -S "$work/project" -B "$work/build" >/dev/null
(cd "$work/build" && ctest >"$work/ctest.txt" 2>&1) || true

printf 'Skips CI accepts (why):\n- `accepted_case`: the machine decides\n  over two lines.\n\nMore text.\n' >"$work/README.md"
failed=0
if bash "$src/scripts/unexpected-skips" "$work/ctest.txt" "$work/README.md" 2>"$work/unexpected.txt"; then
  echo "FAIL: skips passed as if none were there"; failed=1
fi
for name in gtest_case qt_case; do
  grep -qx "unexpected skip: $name" "$work/unexpected.txt" || { echo "FAIL: $name not reported"; failed=1; }
done
for name in accepted_case passing; do
  if grep -q "$name" "$work/unexpected.txt"; then echo "FAIL: $name reported"; failed=1; fi
done
printf 'Skips CI accepts:\n- `gtest_case`\n- `qt_*`\n- `accepted_case`\n' >"$work/README.md"
bash "$src/scripts/unexpected-skips" "$work/ctest.txt" "$work/README.md" ||
  { echo "FAIL: skips the README names still failed"; failed=1; }
if [ "$failed" -ne 0 ]; then
  cat "$work/ctest.txt" "$work/unexpected.txt"
  exit 1
fi
echo "skips are reported and judged as expected"
