#!/usr/bin/env bash
# Start-up of the ventrix command, whole processes timed from outside with farm-bench
# (median of many runs, paired): `ventrix stat` through the launcher (class-data-sharing
# archive and start-up options) against the same jar run as a plain `java -jar`, and
# coreutils' stat for scale. With Temurin 25 present, the same for it, with the
# ahead-of-time cache a build with that JDK makes, made here in a temporary directory.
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

temurin=/usr/lib/jvm/temurin-25-jdk-amd64/bin/java
if [ -x "$temurin" ]; then
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  # What the build makes for a JVM that has the ahead-of-time cache (JDK 24 on).
  options=($VENTRIX_JVM_OPTIONS -Xlog:aot*=off)
  "$temurin" "${options[@]}" -XX:AOTCacheOutput="$scratch/ventrix.aot" \
    -Dcom.kel.io.file.library="$VENTRIX_LIBRARY" -cp "$VENTRIX_JAR" com.kel.io.file.tool.Ventrix stat "$target" >/dev/null
  echo "== Temurin 25: the launcher's options and an ahead-of-time cache (A) against plain java -jar (B)"
  farm-bench -n "$runs" --vs "$temurin --enable-native-access=ALL-UNNAMED ${plain[*]}" -- "$temurin" "${options[@]}" \
    -XX:AOTCache="$scratch/ventrix.aot" -Dcom.kel.io.file.library="$VENTRIX_LIBRARY" \
    -cp "$VENTRIX_JAR" com.kel.io.file.tool.Ventrix stat "$target" | report
else
  echo "== Temurin 25 not found at $temurin: skipped"
fi
