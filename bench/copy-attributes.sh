#!/usr/bin/env bash
# The copy of a file's metadata by the Path API beside NIO's calls that copy
# what NIO can of it (CopyAttributesBench), on the temporary directory's file
# system and on a tmpfs in a private mount namespace (needs root).
#   bench/copy-attributes.sh BUILD_DIR     (a build with VENTRIX_BENCHMARKS=ON)
set -euo pipefail
build=$(cd "${1:?usage: bench/copy-attributes.sh BUILD_DIR}" && pwd)
java=${VENTRIX_JAVA:-java}
run=("$java" -Dcom.kel.io.file.library="$build/libventrix.so" -cp "$build/ventrix.jar:$build/ventrix-bench.jar"
     com.kel.io.file.bench.CopyAttributesBench)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "| Job | File system | library ns | NIO ns | NIO/library |"
echo "|---|---|---:|---:|---:|"
mkdir "$work/disk"
"${run[@]}" "$work/disk" "$(findmnt -n -o FSTYPE -T "$work" 2>/dev/null || stat -f -c %T "$work"), the temporary directory"
if [ "$(id -u)" = 0 ] && command -v unshare >/dev/null; then
  mkdir "$work/tmpfs"
  unshare -m sh -c 'mount -t tmpfs -o size=4m tmpfs "$1" && shift && exec "$@"' sh "$work/tmpfs" \
    "${run[@]}" "$work/tmpfs" "tmpfs"
fi
