#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) into build-fuzz/ and runs each one for
# a bounded time, in parallel, from its seed corpus in fuzz/corpus/.
#
#   scripts/fuzz.sh                    every target for 15 seconds (the test run)
#   scripts/fuzz.sh --long [SECONDS]   every target for SECONDS (default 600), 4 at a time
#   scripts/fuzz.sh --strict ...       tolerate none of the faults in fuzz/known-faults
#   scripts/fuzz.sh --coverage         replay every corpus in a coverage build and report
#                                      the library's line and branch coverage
#   scripts/fuzz.sh ... TARGET...      only these (converters jni_text exception_message id_text mount_table)
#
# New inputs collect in build-fuzz/corpus/<target>/, findings in
# build-fuzz/findings/, each target's log in build-fuzz/logs/.  Exits 1 when
# a target found something.  Skips, with a message, where clang 14 or
# libFuzzer is missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VENTRIX_FUZZ_BUILD:-$root/build-fuzz}

seconds=15
jobs=
strict=0
long=0
coverage=0
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --long)
      seconds=600
      long=1
      if [ $# -gt 1 ] && [[ "$2" =~ ^[0-9]+$ ]]; then seconds=$2; shift; fi ;;
    --strict) strict=1 ;;
    --coverage) coverage=1 ;;
    --jobs) jobs=$2; shift ;;
    -h|--help) sed -n '2,15p' "$0"; exit 0 ;;
    *) targets+=("$1") ;;
  esac
  shift
done
[ ${#targets[@]} -gt 0 ] || targets=(converters jni_text exception_message id_text mount_table)
# The short pass runs every target at once; the long one keeps to four cores.
if [ -z "$jobs" ]; then if [ "$long" -eq 1 ]; then jobs=4; else jobs=${#targets[@]}; fi; fi

build_jobs=$(nproc)
[ "$build_jobs" -le 8 ] || build_jobs=8

cxx=$(command -v clang++-14 || true)
cc=$(command -v clang-14 || true)
if [ -z "$cxx" ] || [ -z "$cc" ]; then
  echo "fuzz: skipped: clang-14 is not installed"
  exit 0
fi
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char *, unsigned long) { return 0; }' >"$probe/probe.cpp"
if ! "$cxx" -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" 2>/dev/null; then
  echo "fuzz: skipped: clang-14 cannot link libFuzzer with the sanitizers (libclang-rt-14-dev, libfuzzer-14-dev)"
  exit 0
fi

if [ "$coverage" -eq 1 ]; then
  covbuild="$build-coverage"
  cmake -S "$root/fuzz" -B "$covbuild" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVENTRIX_FUZZ_COVERAGE=ON \
    -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_C_COMPILER="$cc" >/dev/null
  cmake --build "$covbuild" -j"$build_jobs" >/dev/null
  rm -f "$covbuild"/*.profraw
  objects=()
  for target in "${targets[@]}"; do
    mkdir -p "$build/corpus/$target"
    LLVM_PROFILE_FILE="$covbuild/$target.profraw" VENTRIX_FUZZ_KNOWN_FAULTS="$( { grep -v '^#' "$root/fuzz/known-faults" || true; } | awk 'NF { print $1 }')" \
      "$covbuild/fuzz_$target" -runs=0 "$build/corpus/$target" "$root/fuzz/corpus/$target" >/dev/null 2>&1 || true
    if [ ${#objects[@]} -eq 0 ]; then objects+=("$covbuild/fuzz_$target"); else objects+=(-object "$covbuild/fuzz_$target"); fi
  done
  llvm-profdata-14 merge -sparse "$covbuild"/*.profraw -o "$covbuild/all.profdata"
  # The floor's files that a Linux build compiles: all but the macOS halves.
  floor=()
  for source in "$root"/src/posix/*.cpp; do
    case "$source" in *_macos.cpp) ;; *) floor+=("$source") ;; esac
  done
  llvm-cov-14 report "${objects[@]}" -instr-profile="$covbuild/all.profdata" "$root"/src/core/*.cpp "$root"/src/jni/*.cpp "${floor[@]}"
  exit 0
fi

cmake -S "$root/fuzz" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_C_COMPILER="$cc" >/dev/null
cmake --build "$build" -j"$build_jobs" >/dev/null

known=""
if [ "$strict" -eq 0 ]; then
  known=$( { grep -v '^#' "$root/fuzz/known-faults" || true; } | awk 'NF { print $1 }' | tr '\n' ' ')
fi
mkdir -p "$build/logs" "$build/findings"

run_target() {
  local target=$1
  mkdir -p "$build/corpus/$target"
  rm -f "$build/findings/$target"-*
  VENTRIX_FUZZ_KNOWN_FAULTS="$known" \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/fuzz_$target" -max_total_time="$seconds" -max_len=4096 -timeout=30 -print_final_stats=1 \
      -artifact_prefix="$build/findings/$target-" \
      "$build/corpus/$target" "$root/fuzz/corpus/$target" >"$build/logs/$target.log" 2>&1
}

echo "fuzz: ${#targets[@]} targets, ${seconds}s each, $jobs at a time${known:+; tolerating: $known}"
pids=()
status=0
running=0
for target in "${targets[@]}"; do
  run_target "$target" &
  pids+=("$!")
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done

printf '%-18s %12s %10s %6s %6s %8s  %s\n' target executions exec/s cov ft corpus result
for target in "${targets[@]}"; do
  log="$build/logs/$target.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1 || true)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1 || true)
  cov=$( (grep -a -o 'cov: [0-9]*' "$log" || true) | tail -1 | cut -d' ' -f2)
  ft=$( (grep -a -o 'ft: [0-9]*' "$log" || true) | tail -1 | cut -d' ' -f2)
  corpus=$(find "$build/corpus/$target" -type f | wc -l)
  if ls "$build/findings/$target"-* >/dev/null 2>&1; then
    result="FINDING: $(ls "$build/findings/$target"-* | head -1)"
    status=1
  elif [ -z "$runs" ]; then
    result="FAILED (see $log)"
    status=1
  else
    result=ok
  fi
  printf '%-18s %12s %10s %6s %6s %8s  %s\n' "$target" "${runs:--}" "${rate:--}" "${cov:--}" "${ft:--}" "$corpus" "$result"
done
if [ "$status" -ne 0 ]; then
  for target in "${targets[@]}"; do
    grep -a -h -A2 -E '==ventrix-fuzz==|ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error' \
      "$build/logs/$target.log" 2>/dev/null | cut -c1-400 | head -12 || true
  done
fi
exit "$status"
