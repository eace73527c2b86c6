#!/usr/bin/env bash
# The JUnit tests of the Java API against the ARM64 library, in the ARM64 JVM
# under emulation.  The JVM runs some 15 times slower there, so the stress,
# soak and race engines and the large-database case (loops sized for a
# native JVM) are left out, and so are the ventrix command's tests (its Java
# code is the same on every platform).  As in run-junit.sh, -Xcheck:jni is on
# and a JNI warning fails the run.
#   arm64_junit.sh JAVA CONSOLE_JAR CLASSPATH LIBRARY SWAP_PATHS
set -u
java=$1 console=$2 classpath=$3 library=$4 swap=$5
EXCLUDED='com\.kel\.io\.file\.(StressTest|SoakTest|RaceTest|LargeDatabaseTest)'

# Tests that cannot hold under emulation skip themselves where this is set.
export VENTRIX_TEST_EMULATED=qemu-aarch64
export VENTRIX_TEST_LIBRARY="$library" VENTRIX_TEST_CLASSPATH="$classpath" VENTRIX_TEST_JAVA="$java" \
  VENTRIX_TEST_SWAP="$swap"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$java" -Xcheck:jni -Dcom.kel.io.file.library="$library" \
  -jar "$console" --disable-banner --disable-ansi-colors --fail-if-no-tests --details=tree \
  --class-path "$classpath" --scan-class-path "${classpath#*:}" --exclude-package com.kel.io.file.tool \
  --exclude-classname "$EXCLUDED" >"$log" 2>&1
status=$?
cat "$log"
if grep -E -n 'WARNING in native method|FATAL ERROR in native method|^WARNING: JNI' "$log"; then
  echo "arm64_junit: JNI warnings above" >&2
  exit 1
fi
exit $status
