#!/usr/bin/env bash
# Installs what is missing, builds Kelvara, fills the demo root with a small made-up office when it
# is empty, and starts the window program on it. The demo root is ./demo-root unless KELVARA_ROOT
# names another folder.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
bash scripts/deps.sh
bash scripts/build.sh build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF

export KELVARA_ROOT=${KELVARA_ROOT:-$here/demo-root}
cli=build/release/src/cli/kelvara-cli
if [ ! -d "$KELVARA_ROOT/Salary" ]; then
  "$cli" demo
fi
echo "Working month: $("$cli" start)"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: starting the program in a virtual one (xvfb-run)."
  exec xvfb-run -a -s "-screen 0 1280x800x24" build/release/src/app/kelvara
fi
exec build/release/src/app/kelvara
