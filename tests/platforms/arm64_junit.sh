#!/usr/bin/env bash
# The JUnit tests of the Java API against the ARM64 library, in the ARM64 JVM
# under emulation, through run-junit.sh (-Xcheck:jni, a JNI warning fails the
# run).  The JVM runs some 15 times slower there, so the stress, soak and race
# engines and the large-database case (loops sized for a native JVM) are left
# out, and so are the ventrix command's tests (its Java code is the same on
# every platform).
#   arm64_junit.sh JAVA CONSOLE_JAR CLASSPATH LIBRARY SWAP_PATHS
set -u
java=$1 console=$2 classpath=$3 library=$4 swap=$5
root=$(cd "$(dirname "$0")/../.." && pwd)
EXCLUDED='com\.kel\.io\.file\.(StressTest|SoakTest|RaceTest|LargeDatabaseTest)'

# Tests that cannot hold under emulation skip themselves where this is set.
export VENTRIX_TEST_EMULATED=qemu-aarch64 VENTRIX_TEST_SWAP="$swap"
exec "$root/tests/java/run-junit.sh" "$java" "$console" "$classpath" "$library" "" -- \
  --exclude-package com.kel.io.file.tool --exclude-classname "$EXCLUDED"
