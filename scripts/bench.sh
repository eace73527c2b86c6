#!/usr/bin/env bash
# Benchmarks (not part of the tests): every native of the library beside the
# C loop of its system calls, its JNI floor (a bare JNI method making the same
# calls), the JDK's NIO doing the same job and, on a JDK 22 or later, two FFM
# bindings; under LC_ALL=C.UTF-8 and LC_ALL=C, trace off and on; on the
# build's JDK (17) and on the newest JDK here (VENTRIX_BENCH_JDK, Temurin 25
# by default; skipped with a message when absent).  Then the Google Benchmark
# of the exported functions and natives, with heap allocations per call.
#
# Builds into build-bench/, prints the tables, and writes them with the
# machine's description into docs/performance.md (between the "measured"
# markers; the text around them is kept).  Takes about four minutes.
#   scripts/bench.sh            the full run
#   scripts/bench.sh --quick    one fork per configuration, fewer rounds (a smoke run)
#   scripts/bench.sh --mounts   the mount list at scale alone, printed, docs/performance.md untouched
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
doc=$root/docs/performance.md
newest_jdk=${VENTRIX_BENCH_JDK:-/usr/lib/jvm/temurin-25-jdk-amd64}

quick=0
mounts_only=0
case "${1:-}" in
  "") ;;
  --quick) quick=1 ;;
  --mounts) mounts_only=1 ;;
  *) echo "usage: scripts/bench.sh [--quick|--mounts]" >&2; exit 2 ;;
esac

# The machine is shared: at most eight compile jobs.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVENTRIX_BENCHMARKS=ON -DVENTRIX_TESTS=OFF \
  -DVENTRIX_SANITIZE=OFF -DVENTRIX_BENCH_FFM_JDK="$newest_jdk" >/dev/null
cmake --build "$build" -j"$(( $(nproc) < 8 ? $(nproc) : 8 ))"
# shellcheck source=/dev/null
. "$build/ventrix-paths.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
started=$(date +%s)

# ---- The mount list at scale ----------------------------------------------------------------
# In a mount namespace of its own holding 1,000 and then 5,000 more tmpfs mounts (root only):
# MountScale's row (the library beside its JNI floor, one thread; 8 threads against one for the
# floor, the library and NIO), then the bytes each call allocates (Google Benchmark, the
# calling thread) for the floor and the library.
mount_scale() {
  if [ "$(id -u)" != 0 ] || ! command -v unshare >/dev/null; then
    echo "The mount list at scale needs root and unshare: not measured."
    return
  fi
  local flag=()
  [ "$quick" = 1 ] && flag=(--quick)
  echo "| Mounts listed | JNI floor, µs | library, µs | NIO, µs | library / floor | 8 threads / 1: floor | library | NIO |"
  echo "|---:|---:|---:|---:|---:|---:|---:|---:|"
  local count
  for count in 1000 5000; do
    mkdir -p "$work/mounts-$count"
    unshare -m sh -c '
      mount --make-rprivate / && mount -t tmpfs -o size=1m scale "$2" || exit 1
      i=0
      while [ "$i" -lt "$1" ]; do
        mkdir "$2/m$i" && mount -t tmpfs -o size=4k "m$i" "$2/m$i" || exit 1
        i=$((i + 1))
      done
      "$3" -Dcom.kel.io.file.library="$4/libventrix.so" -Dventrix.bench.floor="$4/libventrix_floor.so" \
        -cp "$4/ventrix.jar:$4/ventrix-bench.jar" com.kel.io.file.bench.MountScale $5 || exit 1
      env -u __JNI_VENTRIX_DEBUG -u __JNI_VENTRIX_ENTRYEXIT LC_ALL=C.UTF-8 "$4/ventrix_gbench" \
        --benchmark_filter="^mounts/" --benchmark_min_time=0.2 >"$2.gbench" 2>&1' \
      sh "$count" "$work/mounts-$count" "$VENTRIX_JAVA" "$build" "${flag[*]}"
    awk '/^mounts\// { for (i = 1; i <= NF; i++) if ($i ~ /^bytes=/) { b = $i; sub(/^bytes=/, "", b) }
                       split($1, part, "/"); bytes[part[3]] = b }
         END { print bytes["floor"] "\t" bytes["library"] }' "$work/mounts-$count.gbench" >"$work/bytes-$count.tsv"
  done
  echo
  echo "Native bytes allocated per call of getMountedFileSystems (Google Benchmark, on the calling thread):"
  echo
  echo "| Mounts added | JNI floor | library | library / floor |"
  echo "|---:|---:|---:|---:|"
  for count in 1000 5000; do
    awk -v n="$count" -F'\t' '{ printf "| %d | %s | %s | %.2f |\n", n, $1, $2, ($1 + 0 > 0 ? $2 / $1 : 0) }' \
      "$work/bytes-$count.tsv"
  done
}

if [ "$mounts_only" = 1 ]; then
  echo "== The mount list at scale"
  mount_scale
  exit 0
fi

# ---- The JVM harness, once per JDK ---------------------------------------------------------
javas=("$VENTRIX_JAVA")
if [ -x "$newest_jdk/bin/java" ]; then
  javas+=("$newest_jdk/bin/java")
else
  echo "bench: no JDK at $newest_jdk (VENTRIX_BENCH_JDK): measuring on $("$VENTRIX_JAVA" -version 2>&1 | head -1) only" >&2
fi
class_path=$build/ventrix.jar:$build/ventrix-bench.jar
[ -f "$build/ventrix-bench-ffm.jar" ] && class_path+=:$build/ventrix-bench-ffm.jar
jdks=()
n=0
for java in "${javas[@]}"; do
  n=$((n + 1))
  harness=(--markdown "$work/jvm-$n.md" --ratios "$work/ratios-$n.tsv")
  [ "$quick" = 1 ] && harness+=(--quick)
  access=()
  feature=$("$java" -XshowSettings:properties -version 2>&1 | sed -n 's/^ *java.specification.version = //p')
  [ "${feature%%.*}" -ge 22 ] && access=(--enable-native-access=ALL-UNNAMED)
  "$java" "${access[@]}" -Dcom.kel.io.file.library="$build/libventrix.so" \
    -Dventrix.bench.floor="$build/libventrix_floor.so" -cp "$class_path" \
    com.kel.io.file.bench.Harness "${harness[@]}"
  # The text rows in the locales whose codesets the library writes itself or
  # through the JVM, and the scaling of a GB18030 text with threads.
  text=(--markdown "$work/text-$n.md" --configs latin1,gb18030 --rows '^text: .*')
  [ "$quick" = 1 ] && text+=(--quick)
  "$java" "${access[@]}" -Dcom.kel.io.file.library="$build/libventrix.so" \
    -Dventrix.bench.floor="$build/libventrix_floor.so" -cp "$class_path" \
    com.kel.io.file.bench.Harness "${text[@]}"
  {
    echo "#### $("$java" -version 2>&1 | sed -n 2p), LC_ALL=zh_CN.GB18030: a non-ASCII path from 1 and 8 threads"
    echo
    echo '```'
    LC_ALL=zh_CN.GB18030 "$java" "${access[@]}" -Dcom.kel.io.file.library="$build/libventrix.so" \
      -Dventrix.bench.floor="$build/libventrix_floor.so" -cp "$class_path" \
      com.kel.io.file.bench.TextThreads 8 "$([ "$quick" = 1 ] && echo 200 || echo 1000)"
    echo '```'
  } | tee "$work/threads-$n.md"
  jdks+=("$("$java" -version 2>&1 | sed -n 2p)")
done

mount_scale >"$work/mounts.md"
echo
echo "== The mount list at scale"
cat "$work/mounts.md"

"$VENTRIX_JAVA" -cp "$class_path" com.kel.io.file.bench.Harness --summarize "$work"/ratios-*.tsv >"$work/targets.md"
echo
echo "== Where each target stands"
cat "$work/targets.md"

# ---- Google Benchmark: exported functions and natives with a real JNIEnv -----------------
# Three runs of each benchmark; the medians are shown.
gbench=(--benchmark_min_time=0.05 --benchmark_repetitions=3
  --benchmark_report_aggregates_only=true)
[ "$quick" = 1 ] && gbench=(--benchmark_min_time=0.01)
for locale in C.UTF-8 C; do
  echo
  echo "== Google Benchmark, LC_ALL=$locale"
  env -u __JNI_VENTRIX_DEBUG -u __JNI_VENTRIX_ENTRYEXIT LC_ALL=$locale "$build/ventrix_gbench" "${gbench[@]}" 2>&1 |
    sed -n '/^codeset:/p;/^-----/,$p' | grep -v -E '_(mean|stddev|cv) ' | sed 's/_median / /' |
    tee "$work/gbench-$locale.txt"
done

# Heap allocations per call of each native beside its JNI floor's, in both
# locales: what the library allocates (or has the JVM allocate) beyond the floor.
allocations() {
  awk '
    FNR == 1 { file++ }
    /^native\// {
      split($1, part, "/")
      if (part[2] == "crossing") next
      allocs = $NF; sub(/^allocs=/, "", allocs)
      if (!(part[2] in seen)) { seen[part[2]] = 1; order[++count] = part[2] }
      value[part[2], part[3], file] = allocs
    }
    END {
      print "| Native | JNI floor, C.UTF-8 | library, C.UTF-8 | JNI floor, C | library, C | library beyond floor |"
      print "|---|---:|---:|---:|---:|---:|"
      for (i = 1; i <= count; i++) {
        name = order[i]
        beyond1 = value[name, "library", 1] - value[name, "floor", 1]
        beyond2 = value[name, "library", 2] - value[name, "floor", 2]
        printf "| %s | %s | %s | %s | %s | %s |\n", name, value[name, "floor", 1], value[name, "library", 1],
          value[name, "floor", 2], value[name, "library", 2], (beyond1 > beyond2 ? beyond1 : beyond2)
      }
    }' "$work/gbench-C.UTF-8.txt" "$work/gbench-C.txt"
}
allocations >"$work/allocations.md"
echo
echo "== Heap allocations per call (Google Benchmark)"
cat "$work/allocations.md"

# ---- The copy of a file's metadata ------------------------------------------------------
# UnixFiles.copyAttributes beside the NIO calls that copy what NIO can of it, on each JDK.
: >"$work/copy.md"
for java in "${javas[@]}"; do
  echo
  echo "== copyAttributes beside NIO, $("$java" -version 2>&1 | sed -n 2p)"
  VENTRIX_JAVA=$java "$root/bench/copy-attributes.sh" "$build" 2>/dev/null |
    { [ -s "$work/copy.md" ] && tail -n +3 || cat; } | sed "s/^| copyAttributes/| $(basename "$(dirname "$(dirname "$java")")") | copyAttributes/" |
    tee -a "$work/copy.md"
done
sed -i '1s/^| Job/| JDK | Job/; 2s/^|---|/|---|---|/' "$work/copy.md"

# ---- docs/performance.md ---------------------------------------------------------------
cpu=$(lscpu 2>/dev/null | sed -n 's/^Model name: *//p' | head -1)
[ -n "$cpu" ] || cpu=$(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -1)
glibc=$(getconf GNU_LIBC_VERSION 2>/dev/null || echo unknown)
compiler=$(c++ --version 2>/dev/null | head -1)
commit=$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)
dirty=
if git -C "$root" status --porcelain 2>/dev/null | grep -v '^??' | grep -q .; then dirty=" (with uncommitted changes)"; fi
elapsed=$(( $(date +%s) - started ))
{
  echo "<!-- measured:begin (written by scripts/bench.sh; edits here are overwritten) -->"
  echo "## Latest measurement"
  echo
  echo "- Date: $(date -u '+%Y-%m-%d %H:%M UTC'), \`scripts/bench.sh${1:+ $1}\`, $elapsed s, commit $commit$dirty"
  echo "- CPU: $cpu, $(nproc) cores online; kernel $(uname -sr); $glibc"
  for jdk in "${jdks[@]}"; do echo "- JDK: $jdk"; done
  echo "- Compiler: $compiler"
  echo "- Load average (1, 5, 15 min) before: $load_before; after: $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "- Times are medians per call in µs; ratios are medians of the per-round ratios, with the"
  echo "  interquartile range in parentheses. A peer/library ratio above 1 means the library is ahead."
  echo
  echo "### Where each target stands"
  echo
  cat "$work/targets.md"
  for ((i = 1; i <= n; i++)); do
    echo
    cat "$work/jvm-$i.md"
    echo
    cat "$work/text-$i.md"
    echo
    cat "$work/threads-$i.md"
  done
  echo
  echo "### The mount list at scale (JDK 17, tmpfs mounts in a mount namespace of its own)"
  echo
  cat "$work/mounts.md"
  echo
  echo "### The copy of a file's metadata (copyAttributes beside NIO's calls for what NIO can copy)"
  echo
  cat "$work/copy.md"
  echo
  echo "### Heap allocations per call (Google Benchmark, on the calling thread)"
  echo
  cat "$work/allocations.md"
  for locale in C.UTF-8 C; do
    echo
    echo "### Google Benchmark, LC_ALL=$locale (medians of three runs; allocs = heap allocations per call on the calling thread)"
    echo
    echo '```text'
    cat "$work/gbench-$locale.txt"
    echo '```'
  done
  echo "<!-- measured:end -->"
} >"$work/measured.md"

mkdir -p "$(dirname "$doc")"
if [ -f "$doc" ] && grep -q '^<!-- measured:begin' "$doc"; then
  awk -v block="$work/measured.md" '
    /^<!-- measured:begin/ { while ((getline line < block) > 0) print line; skipping = 1; next }
    /^<!-- measured:end/ { skipping = 0; next }
    !skipping { print }' "$doc" >"$work/doc.md"
  cp "$work/doc.md" "$doc"
else
  { echo "# Performance"; echo; cat "$work/measured.md"; } >"$doc"
fi
echo
echo "bench: tables written to ${doc#"$root"/} ($elapsed s)"
