#!/usr/bin/env bash
# Start-up of the ventrix command, whole processes timed from outside with farm-bench
# (median of many runs, paired): `ventrix stat` through the launcher (class-data-sharing
# archive and start-up options) against the same jar run as a plain `java -jar`, and
# coreutils' stat for scale. With Temurin 25 present, the same for it, with the
# ahead-of-time cache a build with that JDK makes, made here in a temporary directory.
# Then the loader's share of a plain `java -jar ventrix.jar stat FILE`: the jar's own copy
# (reused, and written afresh into a new java.io.tmpdir at every run) against the same run
# with -Dcom.kel.io.file.library naming the library, for the development jar and, when
# scripts/release.sh has made it, the release jar (docs/loader.md has the figures).
# Not a test; invoked by hand:  bench/startup.sh [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VENTRIX_BUILD:-$root/build}
runs=${1:-40}
command -v farm-bench >/dev/null || { echo "startup: farm-bench is not on PATH" >&2; exit 2; }
[ -f "$build/ventrix.jsa" ] || "$root/scripts/build.sh" "$build"
. "$build/ventrix-paths.sh"
. "$build/ventrix-jvm.sh"
target="$build/ventrix.jar"
plain=("-Dcom.kel.io.file.library=$VENTRIX_LIBRARY" -jar "$VENTRIX_JAR" stat "$target")

report() { grep -E '^(farm-bench|A =|B =)|(wall|peak MiB|cpu s)' || true; }

echo "== JDK of the build ($VENTRIX_JAVA): launcher (A) against plain java -jar (B)"
farm-bench -n "$runs" --vs "$VENTRIX_JAVA ${plain[*]}" -- "$root/ventrix" stat "$target" | report
echo "== coreutils stat, for scale"
farm-bench -n "$runs" -- stat "$target" | report

newest=$("$root/bench/newest-jdk.sh" 24 || true)
if [ -n "$newest" ]; then
  newest_java=$newest/bin/java
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  # What the build makes for a JVM that has the ahead-of-time cache (JDK 24 on).
  options=($VENTRIX_JVM_OPTIONS -Xlog:aot*=off)
  "$newest_java" "${options[@]}" -XX:AOTCacheOutput="$scratch/ventrix.aot" \
    -Dcom.kel.io.file.library="$VENTRIX_LIBRARY" -cp "$VENTRIX_JAR" com.kel.io.file.tool.Ventrix stat "$target" >/dev/null
  echo "== $newest: the launcher's options and an ahead-of-time cache (A) against plain java -jar (B)"
  farm-bench -n "$runs" --vs "$newest_java --enable-native-access=ALL-UNNAMED ${plain[*]}" -- "$newest_java" "${options[@]}" \
    -XX:AOTCache="$scratch/ventrix.aot" -Dcom.kel.io.file.library="$VENTRIX_LIBRARY" \
    -cp "$VENTRIX_JAR" com.kel.io.file.tool.Ventrix stat "$target" | report
else
  echo "== no JDK 24 or later under /usr/lib/jvm: the ahead-of-time cache row skipped"
fi

# ---- The loader: the jar's copy against a named library -------------------------------
loader_rows() {  # java jar library
  local java=$1 jar=$2 library=$3 fresh
  echo "== $java, $jar: the jar's copy, reused (A) against -Dcom.kel.io.file.library (B)"
  farm-bench -n "$runs" --vs "$java -Dcom.kel.io.file.library=$library -jar $jar stat $target" -- \
    "$java" -jar "$jar" stat "$target" | report
  # A new java.io.tmpdir at every run: the copy is written and compared byte for byte first.
  fresh='d=$(mktemp -d) && "$0" -Djava.io.tmpdir="$d" "$@"; status=$?; rm -rf "$d"; exit $status'
  echo "== $java, $jar: the jar's copy written afresh at every run (A) against -Dcom.kel.io.file.library (B)"
  farm-bench -n "$runs" --vs "sh -c '$fresh' $java -Dcom.kel.io.file.library=$library -jar $jar stat $target" -- \
    sh -c "$fresh" "$java" -jar "$jar" stat "$target" | report
}
release=$root/build-release
for java in "$VENTRIX_JAVA" ${newest:+"$newest/bin/java"}; do
  loader_rows "$java" "$VENTRIX_JAR" "$VENTRIX_LIBRARY"
  if [ -f "$release/ventrix.jar" ]; then
    loader_rows "$java" "$release/ventrix.jar" "$release/natives/linux-x86_64/libventrix.so"
  fi
done
