#!/usr/bin/env bash
# Benchmarks (not part of the tests): every native of the library beside its
# floor (a bare JNI method making the same system calls) and beside the JDK's
# NIO doing the same job, under LC_ALL=C.UTF-8 and LC_ALL=C, with the trace
# switches off and on; then the Google Benchmark of the exported functions
# and natives, with heap allocations per call.
#
# Builds into build-bench/, prints the tables, and writes them with the
# machine's description into docs/performance.md (between the "measured"
# markers; the text around them is kept).  Takes a few minutes.
#   scripts/bench.sh            the full run
#   scripts/bench.sh --quick    one fork per configuration, fewer rounds (a smoke run)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
doc=$root/docs/performance.md

quick=0
case "${1:-}" in
  "") ;;
  --quick) quick=1 ;;
  *) echo "usage: scripts/bench.sh [--quick]" >&2; exit 2 ;;
esac

"$root/scripts/build.sh" "$build" -DVENTRIX_BENCHMARKS=ON -DVENTRIX_TESTS=OFF -DVENTRIX_SANITIZE=OFF
# shellcheck source=/dev/null
. "$build/ventrix-paths.sh"
java=$VENTRIX_JAVA

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
started=$(date +%s)

# ---- The JVM harness: floor, library, NIO ------------------------------------------
harness=(--markdown "$work/jvm.md")
[ "$quick" = 1 ] && harness+=(--quick)
"$java" -Dcom.kel.io.file.library="$build/libventrix.so" -Dventrix.bench.floor="$build/libventrix_floor.so" \
  -cp "$build/ventrix.jar:$build/ventrix-bench.jar" com.kel.io.file.bench.Harness "${harness[@]}"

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

# ---- docs/performance.md ---------------------------------------------------------------
cpu=$(lscpu 2>/dev/null | sed -n 's/^Model name: *//p' | head -1)
[ -n "$cpu" ] || cpu=$(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -1)
jdk=$("$java" -version 2>&1 | sed -n 2p)
glibc=$(getconf GNU_LIBC_VERSION 2>/dev/null || echo unknown)
compiler=$(c++ --version 2>/dev/null | head -1)
elapsed=$(( $(date +%s) - started ))
{
  echo "<!-- measured:begin (written by scripts/bench.sh; edits here are overwritten) -->"
  echo "## Latest measurement"
  echo
  echo "- Date: $(date -u '+%Y-%m-%d %H:%M UTC'), \`scripts/bench.sh${1:+ $1}\`, $elapsed s"
  echo "- CPU: $cpu, $(nproc) cores online; kernel $(uname -sr); $glibc"
  echo "- JDK: $jdk; compiler: $compiler"
  echo "- Load average (1, 5, 15 min) before: $load_before; after: $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "- Times are medians per call in µs; ratios are medians of the per-round ratios, with the"
  echo "  interquartile range in parentheses."
  echo
  cat "$work/jvm.md"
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
