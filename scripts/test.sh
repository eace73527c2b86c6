#!/usr/bin/env bash
# Runs every test: the native and Java suites against a plain build, then
# again against a build with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/bootstrap.sh"
jobs=$(nproc)

"$root/scripts/build.sh" "$root/build"
(cd "$root/build" && ctest --output-on-failure -j"$jobs")
# The other platforms: release builds, and their tests here and under qemu.
"$root/tests/platforms/run.sh" "$root/build"
# Two clones built apart give the same bytes (skipped without the cross toolchains).
"$root/tests/reproducible.sh"

"$root/scripts/build.sh" "$root/build-sanitize" -DVENTRIX_SANITIZE=ON
(cd "$root/build-sanitize" && ctest --output-on-failure -j"$jobs")

# The libFuzzer targets, 15 seconds each (skipped where clang 14 is missing).
"$root/scripts/fuzz.sh"
