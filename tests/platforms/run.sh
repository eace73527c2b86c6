#!/usr/bin/env bash
# The platform lanes, after the host build's own tests:
#   release   scripts/release.sh: the six libraries, their checks (exports of
#             every binary, ELF and Mach-O; GLIBC_ versions; musl needs), the jar
#   glibc     the whole JUnit suite on this machine against the glibc-2.17
#             x86-64 release library
#   arm64     the whole JUnit suite in Debian's ARM64 JVM under
#             qemu-aarch64-static against the ARM64 release library
#   musl      the native tests without a JVM, static against musl, x86-64 here
#             and ARM64 under qemu
# macOS binaries are built and checked by the release lane; they cannot run here.
#
#   tests/platforms/run.sh HOST_BUILD      (a build with the test jar, e.g. build/)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:?usage: tests/platforms/run.sh HOST_BUILD}" && pwd)
release=$root/build-release
export LC_ALL=C.UTF-8

if ! "$root/scripts/toolchains.sh"; then
  echo "platforms: SKIPPED: the cross toolchains could not be installed (see above); no platform lane ran"
  exit 0
fi
tools=${VENTRIX_TOOLCHAINS:-$root/.toolchains}
junit=/usr/share/java/junit-platform-console-standalone.jar
classpath=$build/ventrix.jar:$build/tests/ventrix-tests.jar
host_java=$(readlink -f "$(command -v java)")

seconds_since() { echo $(( $(date +%s) - $1 )); }

started=$(date +%s)
"$root/scripts/release.sh" --out "$release"
release_time=$(seconds_since "$started")

# The ARM64 JVM through the emulator; the same wrapper starts the tests'
# child JVMs.  Processes are started by fork: the JDK's default spawn helper
# would be an ARM64 program exec'd outside the emulator.
arm64_root=$tools/arm64-root
mkdir -p "$release/arm64"
cat >"$release/arm64/java" <<EOF
#!/bin/sh
exec qemu-aarch64-static -L "$arm64_root" "$arm64_root/usr/lib/jvm/java-17-openjdk-arm64/bin/java" \\
  -Djdk.lang.Process.launchMechanism=FORK "\$@"
EOF
chmod +x "$release/arm64/java"

# The slow lane runs beside the others.
arm64_log=$release/arm64/junit.log
arm64_started=$(date +%s)
"$root/tests/java/run-junit.sh" "$release/arm64/java" "$junit" "$classpath" \
  "$release/natives/linux-aarch64/libventrix.so" >"$arm64_log" 2>&1 &
arm64_pid=$!

status=0
glibc_log=$release/glibc-2.17-junit.log
glibc_started=$(date +%s)
if "$root/tests/java/run-junit.sh" "$host_java" "$junit" "$classpath" \
     "$release/natives/linux-x86_64/libventrix.so" >"$glibc_log" 2>&1; then
  glibc_result="passed"
else
  cat "$glibc_log"
  glibc_result="FAILED"
  status=1
fi
glibc_time=$(seconds_since "$glibc_started")

musl_started=$(date +%s)
if "$root/tests/platforms/musl_native.sh" "$release" >"$release/musl.log" 2>&1; then
  musl_result="passed"
else
  musl_result="FAILED"
  status=1
fi
cat "$release/musl.log"
musl_time=$(seconds_since "$musl_started")

if wait "$arm64_pid"; then
  arm64_result="passed"
else
  cat "$arm64_log"
  arm64_result="FAILED"
  status=1
fi
arm64_time=$(seconds_since "$arm64_started")

tests_of() { sed -n 's/^\[ *\([0-9]*\) tests successful *\]$/\1/p' "$1"; }
echo
echo "platforms: release (six libraries, exports checked, jar) built in ${release_time} s"
echo "platforms: linux-x86_64 glibc 2.17: JUnit $glibc_result ($(tests_of "$glibc_log") tests) in ${glibc_time} s"
echo "platforms: linux-aarch64 (qemu): JUnit $arm64_result ($(tests_of "$arm64_log") tests) in ${arm64_time} s"
echo "platforms: linux-*-musl: native tests $musl_result in ${musl_time} s"
echo "platforms: macos-*: built and exports checked (not run: no macOS here)"
echo "platforms: $(seconds_since "$started") s in all"
exit $status
