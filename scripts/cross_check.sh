#!/usr/bin/env bash
# Builds the core library for Windows with the MinGW-w64 cross compiler: every source file below
# src/ that needs no third-party header (Qt, libsodium, libzip, FreeXL, ...; none of them is
# packaged for Windows here) is compiled and the objects archived, with the Windows platform file
# in place of the POSIX one. A POSIX call outside the platform file fails here.
#   bash scripts/cross_check.sh BUILD_DIR    (a configured build, for its generated headers)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
cxx=x86_64-w64-mingw32-g++
command -v $cxx >/dev/null || { echo "cross_check: $cxx is missing"; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
third_party='^#include <(Q[A-Za-z]*|sodium\.h|zip\.h|freexl\.h|xlsxwriter\.h|nlohmann/|expat\.h|pugixml\.hpp|benchmark/|gtest/)'
includes=(-I"$here/src" -I"$build/generated")
while IFS= read -r dir; do includes+=(-I"$dir"); done < <(find "$build/src" -type d)
compiled=0; skipped=0; failed=0
cd "$here/src"
for f in $(find base table sheet store ledger register accounts screens reports sheetimport creditor \
             publish admin backup -name '*.cpp' 2>/dev/null | sort); do
  case "$f" in *_posix.cpp) continue ;; esac  # the POSIX platform file; its Windows twin builds here
  if grep -qE "$third_party" "$f"; then skipped=$((skipped + 1)); continue; fi
  obj="$out/$(echo "$f" | tr / _).o"
  if $cxx -std=c++20 -O0 -w "${includes[@]}" -c "$f" -o "$obj" 2>"$obj.err"; then
    compiled=$((compiled + 1))
  else
    failed=$((failed + 1)); echo "cross_check: $f does not build for Windows:"; head -5 "$obj.err"
  fi
done
[ $failed -eq 0 ] || exit 1
x86_64-w64-mingw32-ar rcs "$out/libkelvara_core.a" "$out"/*.o
echo "cross_check: $compiled files built for Windows, $skipped need third-party headers"
