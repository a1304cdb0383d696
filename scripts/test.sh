#!/usr/bin/env bash
# Installs what is missing, builds Kelvara twice (plain, and with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every test of both builds through ctest.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
bash scripts/deps.sh
jobs=$(nproc 2>/dev/null || echo 2)

bash scripts/build.sh build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
ctest --test-dir build/release --output-on-failure -j "$jobs"
# The Debian package builds, unpacks and runs.
bash scripts/package_check.sh build/release
# The core library builds for Windows.
bash scripts/cross_check.sh build/release
# Kelvara for Windows: libraries from Debian's sources, kelvara-cli.exe and the core's tests under
# Wine, the distribution zip and its demo month against the Linux build's.
JOBS=$jobs KELVARA_LINUX_CLI=build/release/src/cli/kelvara-cli bash scripts/windows.sh build/windows
# Every reader of files from outside under libFuzzer for 30 s each: a regression fails the build.
bash scripts/fuzz.sh 30

bash scripts/build.sh build/asan -DCMAKE_BUILD_TYPE=Debug -DKELVARA_SANITIZE=ON
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS=suppressions=$here/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/asan --output-on-failure -j "$jobs"
