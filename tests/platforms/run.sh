#!/usr/bin/env bash
# The platform lanes, after the host build's own tests:
#   release   scripts/release.sh: the six libraries, their checks (exports of
#             every binary, ELF and Mach-O; GLIBC_ versions; musl needs), the jar
#   glibc     the whole JUnit suite on this machine against the glibc-2.17
#             x86-64 release library
#   arm64     the JUnit tests of the Java API (not the stress, soak and race
#             engines, not the command's) in Debian's ARM64 JVM under
#             qemu-aarch64-static against the ARM64 release library
#   consumer  the release tree's maven-install into a fresh local repository, and
#             examples/consumer built with mvn -o and run on JDK 17 and Temurin 25,
#             class path and module path, without a warning line
#   native    the native tests without a JVM against the release objects:
#             glibc 2.17 (x86-64), and static against musl, x86-64 here and
#             ARM64 under qemu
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
. "$root/scripts/platforms.sh"
junit=/usr/share/java/junit-platform-console-standalone.jar
# The release jar, which carries the six release libraries, with the host
# build's tests: the loader's tests then find the library under test in it.
classpath=$release/ventrix.jar:$build/tests/ventrix-tests.jar
host_java=$(readlink -f "$(command -v java)")

seconds_since() { echo $(( $(date +%s) - $1 )); }

started=$(date +%s)
"$root/scripts/release.sh" --out "$release"
release_time=$(seconds_since "$started")

# The ARM64 JVM through the emulator; the same wrapper starts the tests'
# child JVMs.  Processes are started by fork: the JDK's default spawn helper
# would be an ARM64 program exec'd outside the emulator.  One GC thread and
# one compiler thread (C1 only) make the emulated JVM start and run faster.
arm64_root=$ARM64_ROOT
mkdir -p "$release/arm64"
cat >"$release/arm64/java" <<EOF
#!/bin/sh
exec qemu-aarch64-static -L "$arm64_root" "$ARM64_JAVA" \\
  -Djdk.lang.Process.launchMechanism=FORK -XX:+UseSerialGC -XX:TieredStopAtLevel=1 -XX:CICompilerCount=1 "\$@"
EOF
chmod +x "$release/arm64/java"

# The slow lane runs beside the others.  Now and then a process forked by the
# emulated JVM hangs before its exec (a lock inside qemu-user, not the
# library).  Such a child is a copy of its parent, the same emulator and
# command line, where a real child has exec'd within milliseconds: one that is
# still a copy after 20 s ends the run, its process group with it, and the
# run starts again, three times at most.  A run longer than ARM64_LIMIT seconds ends the same
# way (it normally takes two or three minutes).
# A machine with few cores runs the emulated suite more slowly (three minutes
# here on 15 cores): it is given twice as long.
ARM64_LIMIT=${VENTRIX_ARM64_LIMIT:-$(( $(nproc) >= 8 ? 600 : 1200 ))}
arm64_log=$release/arm64/junit.log
hung_fork() {  # process group
  local pid parent age
  for pid in $(pgrep -g "$1" -f qemu-aarch64-static); do
    parent=$(ps -o ppid= -p "$pid" | tr -d ' ')
    age=$(ps -o etimes= -p "$pid" | tr -d ' ')
    [ -n "$parent" ] && [ -n "$age" ] && [ "$age" -ge 20 ] || continue
    cmp -s "/proc/$pid/cmdline" "/proc/$parent/cmdline" 2>/dev/null && return 0
  done
  return 1
}
arm64_suite() {
  setsid "$root/tests/platforms/arm64_junit.sh" "$release/arm64/java" "$junit" "$classpath" \
    "$release/natives/linux-aarch64/libventrix.so" "$build/tests/swap_paths" >"$arm64_log" 2>&1 &
  local pid=$! waited=0
  while kill -0 "$pid" 2>/dev/null; do
    if [ "$waited" -ge "$ARM64_LIMIT" ] || hung_fork "$pid"; then
      kill -KILL -- "-$pid" 2>/dev/null || true
      wait "$pid" || true
      return 124
    fi
    sleep 5
    waited=$((waited + 5))
  done
  wait "$pid"
}
arm64_lane() {
  local status=124 attempt=0
  while [ "$status" = 124 ] && [ "$attempt" -lt 3 ]; do
    attempt=$((attempt + 1))
    [ "$attempt" -gt 1 ] && echo "platforms: ARM64 run $((attempt - 1)) was ended (a forked process hung" \
      "under qemu, or past $ARM64_LIMIT s); run $attempt" >>"$release/arm64/retried"
    status=0
    arm64_suite || status=$?
  done
  return "$status"
}
rm -f "$release/arm64/retried"
arm64_started=$(date +%s)
arm64_lane &
arm64_pid=$!

status=0
glibc_log=$release/glibc-2.17-junit.log
glibc_started=$(date +%s)
if VENTRIX_TEST_SWAP=$build/tests/swap_paths VENTRIX_LAUNCHER=$root/ventrix \
   "$root/tests/java/run-junit.sh" "$host_java" "$junit" "$classpath" \
     "$release/natives/linux-x86_64/libventrix.so" >"$glibc_log" 2>&1; then
  glibc_result="passed"
else
  cat "$glibc_log"
  glibc_result="FAILED"
  status=1
fi
glibc_time=$(seconds_since "$glibc_started")

consumer_started=$(date +%s)
if "$root/tests/platforms/consumer.sh" "$release" >"$release/consumer.log" 2>&1; then
  consumer_result="passed"
else
  cat "$release/consumer.log"
  consumer_result="FAILED"
  status=1
fi
consumer_time=$(seconds_since "$consumer_started")

native_started=$(date +%s)
if "$root/tests/platforms/native_core.sh" "$release" >"$release/native.log" 2>&1; then
  native_result="passed"
else
  native_result="FAILED"
  status=1
fi
grep -E '^== |tests passed|checks passed' "$release/native.log" || true
[ "$native_result" = passed ] || cat "$release/native.log"
native_time=$(seconds_since "$native_started")

arm64_status=0
wait "$arm64_pid" || arm64_status=$?
[ -f "$release/arm64/retried" ] && cat "$release/arm64/retried"
if [ "$arm64_status" = 0 ]; then
  arm64_result="passed"
else
  cat "$arm64_log"
  arm64_result="FAILED"
  status=1
fi
arm64_time=$(seconds_since "$arm64_started")

tests_of() { local n; n=$(sed -n 's/^\[ *\([0-9]*\) tests successful *\]$/\1/p' "$1"); echo "${n:-no} tests"; }
echo
echo "platforms: release (six libraries, exports checked, jar) built in ${release_time} s"
echo "platforms: linux-x86_64 glibc 2.17: JUnit $glibc_result ($(tests_of "$glibc_log")) in ${glibc_time} s"
echo "platforms: consumer project (mvn -o, JDK 17 and 25, class and module path): $consumer_result in ${consumer_time} s"
echo "platforms: linux-aarch64 (qemu): JUnit $arm64_result ($(tests_of "$arm64_log")) in ${arm64_time} s"
echo "platforms: linux-x86_64 (glibc 2.17), linux-*-musl: native tests $native_result in ${native_time} s"
echo "platforms: macos-*: built and exports checked (not run: no macOS here)"
echo "platforms: $(seconds_since "$started") s in all"
exit $status
