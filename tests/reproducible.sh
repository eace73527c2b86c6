#!/usr/bin/env bash
# Two builds of the committed sources, from two clones in directories of different names
# and lengths, one after the other, must give the same bytes: the six release libraries,
# the jars and the pom that users get (scripts/release.sh), and the development build's
# library and jar (debug information included).
#
#   tests/reproducible.sh [REPOSITORY]      (default: this checkout; its HEAD is built)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source_repository=${1:-$root}
if ! "$root/scripts/toolchains.sh" --check >/dev/null; then
  echo "reproducible: SKIPPED: the cross toolchains are not installed (scripts/toolchains.sh)"
  exit 0
fi
export VENTRIX_TOOLCHAINS=${VENTRIX_TOOLCHAINS:-$root/.toolchains}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8

build() {  # clone directory
  git clone -q "$source_repository" "$1"
  "$1/scripts/release.sh" --out "$1/build-release" >/dev/null
  cmake -S "$1" -B "$1/build-dev" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVENTRIX_TESTS=OFF >/dev/null
  cmake --build "$1/build-dev" -j"$jobs" --target ventrix_jar ventrix_java_artifacts >/dev/null
}
first=$scratch/a
second=$scratch/second-clone-elsewhere
build "$first"
sleep 1
build "$second"

compared=0
differ=0
for file in build-release/natives/*/* build-release/ventrix.jar build-release/ventrix-sources.jar \
    build-release/ventrix-javadoc.jar build-release/pom.xml build-dev/libventrix.so.1.0.0 build-dev/ventrix.jar \
    build-dev/ventrix-sources.jar build-dev/ventrix-javadoc.jar; do
  for each in "$first"/$file; do
    relative=${each#"$first"/}
    compared=$((compared + 1))
    if ! cmp -s "$each" "$second/$relative"; then
      echo "reproducible: $relative differs between the two builds" >&2
      differ=$((differ + 1))
    fi
  done
done
[ "$compared" -ge 17 ] || { echo "reproducible: only $compared files were built" >&2; exit 1; }
if [ "$differ" -gt 0 ]; then
  exit 1
fi
echo "reproducible: $compared files byte-identical between two clones built apart ($(sha256sum "$first/build-release/ventrix.jar" | cut -c1-16)... ventrix.jar)"
