#!/usr/bin/env bash
# Start-up of the ventrix command, whole processes timed from outside with farm-bench
# (median of many runs, paired): `ventrix stat` through the launcher (class-data-sharing
# archive and start-up options) against the same jar run as a plain `java -jar`, and
# coreutils' stat for scale. With Temurin 25 present, the same for it, its archive made
# here in a temporary directory. Not a test; invoked by hand:  bench/startup.sh [RUNS]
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
  options=($VENTRIX_JVM_OPTIONS)
  "$temurin" "${options[@]}" -XX:ArchiveClassesAtExit="$scratch/ventrix.jsa" \
    -Dcom.kel.io.file.library="$VENTRIX_LIBRARY" -cp "$VENTRIX_JAR" com.kel.io.file.tool.Ventrix stat "$target" >/dev/null
  echo "== Temurin 25: launcher's options and archive (A) against plain java -jar (B)"
  farm-bench -n "$runs" --vs "$temurin --enable-native-access=ALL-UNNAMED ${plain[*]}" -- "$temurin" "${options[@]}" \
    -XX:SharedArchiveFile="$scratch/ventrix.jsa" -Dcom.kel.io.file.library="$VENTRIX_LIBRARY" \
    -cp "$VENTRIX_JAR" com.kel.io.file.tool.Ventrix stat "$target" | report
else
  echo "== Temurin 25 not found at $temurin: skipped"
fi
