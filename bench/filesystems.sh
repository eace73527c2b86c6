#!/usr/bin/env bash
# The file-system facts of the Path API beside NIO (FileSystemFactsBench):
# in this process's mount table, then in private mount namespaces holding
# 1,000 and 2,000 more tmpfs mounts (needs root), to show the cost per mount.
#   bench/filesystems.sh BUILD_DIR     (a build with VENTRIX_BENCHMARKS=ON)
set -euo pipefail
build=$(cd "${1:?usage: bench/filesystems.sh BUILD_DIR}" && pwd)
java=${VENTRIX_JAVA:-java}
run=("$java" -Dcom.kel.io.file.library="$build/libventrix.so" -cp "$build/ventrix.jar:$build/ventrix-bench.jar"
     com.kel.io.file.bench.FileSystemFactsBench)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "| Job | Path | Mounts | library ns | NIO ns | NIO/library | library ns per mount |"
echo "|---|---|---:|---:|---:|---:|---:|"
"${run[@]}" "$work" "ext4 (/tmp)"
for extra in 1000 2000; do
  unshare -m sh -c 'mount --make-rprivate / && mount -t tmpfs -o size=1m tmpfs "$1" &&
    i=0; while [ $i -lt "$2" ]; do mkdir "$1/m$i" && mount -t tmpfs -o size=64k tmpfs "$1/m$i" || exit 1; i=$((i + 1)); done
    shift 2; exec "$@"' sh "$work" "$extra" "${run[@]}" "$work/m0" "tmpfs, +$extra mounts"
done
