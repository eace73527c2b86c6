#!/usr/bin/env bash
# Listings and walks of the Path API beside NIO's (TreeBench), on the
# build's JDK and on the newest here (VENTRIX_BENCH_JDK, Temurin 25 by
# default): a directory of 100,000 files, and a tree of 100,000 entries (100
# directories of 999 files, under a directory of its own), both made fresh in
# a temporary directory of /tmp and read once before the timing starts.
#   bench/trees.sh BUILD_DIR     (a build with VENTRIX_BENCHMARKS=ON)
set -euo pipefail
build=$(cd "${1:?usage: bench/trees.sh BUILD_DIR}" && pwd)
newest_jdk=${VENTRIX_BENCH_JDK:-/usr/lib/jvm/temurin-25-jdk-amd64}
javas=("${VENTRIX_JAVA:-java}")
[ -x "$newest_jdk/bin/java" ] && javas+=("$newest_jdk/bin/java")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work" <<'PY'
import os, sys
work = sys.argv[1]
flat = os.path.join(work, "flat")
os.mkdir(flat)
for i in range(100000):
    os.close(os.open(os.path.join(flat, "file-%06d" % i), os.O_CREAT | os.O_WRONLY, 0o644))
tree = os.path.join(work, "tree")
os.mkdir(tree)
for d in range(100):
    sub = os.path.join(tree, "dir-%03d" % d)
    os.mkdir(sub)
    for i in range(999):
        os.close(os.open(os.path.join(sub, "file-%03d" % i), os.O_CREAT | os.O_WRONLY, 0o644))
PY
echo "| Job (library) | NIO | Entries | library ms | NIO ms | NIO / library | JDK |"
echo "|---|---|---:|---:|---:|---:|---|"
for java in "${javas[@]}"; do
  jdk=$("$java" -version 2>&1 | sed -n 2p | sed 's/ (build / /; s/)$//')
  access=()
  feature=$("$java" -XshowSettings:properties -version 2>&1 | sed -n 's/^ *java.specification.version = //p')
  [ "${feature%%.*}" -ge 22 ] 2>/dev/null && access=(--enable-native-access=ALL-UNNAMED)
  "$java" "${access[@]}" -Dcom.kel.io.file.library="$build/libventrix.so" -cp "$build/ventrix.jar:$build/ventrix-bench.jar" \
    com.kel.io.file.bench.TreeBench "$work/flat" "$work/tree" | sed "s/\$/ $jdk |/"
done
