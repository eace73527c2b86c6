#!/usr/bin/env bash
# Runs the JUnit 5 suite in a JVM with -Xcheck:jni against the built library.
# A JNI warning anywhere in the output fails the run, whatever JUnit says.
#   run-junit.sh JAVA CONSOLE_JAR CLASSPATH LIBRARY [PRELOAD] [-- JUNIT_OPTION...]
set -u
java=$1 console=$2 classpath=$3 library=$4 preload=${5:-}
shift $(( $# < 5 ? $# : 5 ))
[ "${1:-}" = -- ] && shift
# VENTRIX_JUNIT_ARGS: further launcher options for a run by hand, e.g.
# --include-classname='.*StatCommandTest' to run one class.
if [ -n "${VENTRIX_JUNIT_ARGS:-}" ]; then
  read -r -a extra <<<"$VENTRIX_JUNIT_ARGS"
  set -- "$@" "${extra[@]}"
fi

# A sanitized library needs its runtime first in the process.
[ -n "$preload" ] && export LD_PRELOAD="$preload"
# Child JVMs started by the tests find the same library and class path.
export VENTRIX_TEST_LIBRARY="$library" VENTRIX_TEST_CLASSPATH="$classpath" VENTRIX_TEST_JAVA="$java"

log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$java" -Xcheck:jni -Dcom.kel.io.file.library="$library" \
  -jar "$console" --disable-banner --disable-ansi-colors --fail-if-no-tests --details=tree \
  --class-path "$classpath" --scan-class-path "${classpath#*:}" "$@" >"$log" 2>&1
status=$?
cat "$log"
if grep -E -n 'WARNING in native method|FATAL ERROR in native method|^WARNING: JNI' "$log"; then
  echo "$(basename "$0"): JNI warnings above" >&2
  exit 1
fi
exit $status
