#!/usr/bin/env bash
# Installs what is missing, builds Kelvara, fills the demo root with a small made-up office when it
# is empty, and shows it. The demo root is ./demo-root unless KELVARA_ROOT names another folder.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
bash scripts/deps.sh
bash scripts/build.sh build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF

root=${KELVARA_ROOT:-$here/demo-root}
cli=build/release/src/cli/kelvara-cli
if [ ! -d "$root/Salary" ]; then
  "$cli" --root "$root" demo
fi

echo "Reference tables of the demo office in $root/Salary/Dat:"
for t in "$root"/Salary/Dat/*.dbf; do
  echo
  echo "== $(basename "$t")"
  "$cli" --root "$root" dump "$t"
done
