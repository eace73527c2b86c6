#!/usr/bin/env bash
# The native tests that need no JVM (tests/native/core_*.cpp and unix_*.cpp), built with the
# release objects of a platform and run here:
#   linux-x86_64        against glibc 2.17's interfaces (dynamic, on this
#                       machine's glibc): among them the mode changes made
#                       without fchmodat2, the way of old glibc
#   linux-x86_64-musl   static against musl, run natively
#   linux-aarch64-musl  static against musl, under qemu-aarch64-static
# and then the x86-64 musl library loaded with dlopen by musl's dynamic linker.
# GoogleTest is compiled for each target from Debian's sources
# (/usr/src/googletest).
#   tests/platforms/native_core.sh RELEASE_DIR [PLATFORM...]   (after scripts/release.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
release=$(cd "${1:?usage: native_core.sh RELEASE_DIR [PLATFORM...]}" && pwd)
shift
platforms=("$@")
[ ${#platforms[@]} -gt 0 ] || platforms=(linux-x86_64 linux-x86_64-musl linux-aarch64-musl)
. "$root/scripts/platforms.sh"
zig=$ZIG
gtest=/usr/src/googletest/googletest
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8

# Cases that state facts of glibc rather than of the library, left out on musl:
#  - musl has no ISO-8859-1 locales (setlocale takes any name, the codeset
#    stays UTF-8), and calls the C locale's codeset "ASCII", which the
#    library passes through without iconv;
#  - musl's iconv writes '*' for a character the target codeset lacks and
#    reports success, where glibc's fails with EILSEQ;
#  - without /proc, musl's fchmodat fails with ENOENT, not EOPNOTSUPP (the
#    change fails all the same and the file keeps its mode);
#  - glibc's BIG5-HKSCS table composes a letter and a combining mark into one
#    character; musl's iconv refuses the pair (the composing is why the
#    library leaves that codeset to the JVM's own charset).
GLIBC_ONLY=(
  Converters.Latin1LocaleConvertsBothWays
  Converters.TextMustFitWithItsNulToConvert
  Converters.TraceOfAFailingConversion
  Converters.CLocaleGoesThroughIconv
  Converters.FailedConversionKeepsTheConvertedPartAndTerminates
  ModeChangeFallback.ReportsAFileItCouldNotChangeRatherThanTakingItForALink
  Codesets.Big5HkscsComposes
)
musl_filter="-$(IFS=:; echo "${GLIBC_ONLY[*]}")"
# Left out under qemu-user as well: a seccomp filter written for ARM64
# system-call numbers lands on the emulator's own x86-64 calls.
UNDER_EMULATION=(
  ModeChangeFchmodat2.TakesAPathTheKernelFoundToBeALinkForALinkWithoutLookingAgain
)
emulated_filter="$musl_filter:$(IFS=:; echo "${UNDER_EMULATION[*]}")"

jdk=${JAVA_HOME:-$(dirname "$(dirname "$(readlink -f "$(command -v javac)")")")}
FLAGS="-std=c++17 -O1 -Wall -Wextra -Werror -I$gtest/include -I$gtest -I$root/include -I$root/src -I$release/work/jni \
-I$jdk/include -I$jdk/include/linux"
export FLAGS ZIG="$zig"

status=0
for platform in "${platforms[@]}"; do
  case "$platform" in
    linux-x86_64) target=$(zig_target linux-x86_64) link=(-lpthread) run=() filter="*" left_out=0 ;;
    linux-x86_64-musl) target=$(zig_target linux-x86_64-musl) link=(-static) run=() filter=$musl_filter left_out=${#GLIBC_ONLY[@]} ;;
    linux-aarch64-musl) target=$(zig_target linux-aarch64-musl) link=(-static) run=(qemu-aarch64-static) filter=$emulated_filter
      left_out=$(( ${#GLIBC_ONLY[@]} + ${#UNDER_EMULATION[@]} )) ;;
    *) echo "native: no lane for $platform" >&2; exit 2 ;;
  esac
  # The objects of the platform's release build (scripts/release.sh: a CMake build per platform).
  mapfile -t objects < <(find "$release/work/$platform/CMakeFiles/ventrix_objects.dir" -name '*.o' | sort)
  [ ${#objects[@]} -gt 0 ] || { echo "native: no release objects in $release/work/$platform" >&2; exit 1; }
  build=$release/native-tests/$platform
  rm -rf "$build"  # no object of a source gone since
  mkdir -p "$build"
  started=$(date +%s)
  for source in "$gtest/src/gtest-all.cc" "$gtest/src/gtest_main.cc" "$root"/tests/native/core_*.cpp "$root"/tests/native/unix_*.cpp \
                "$root/tests/native/support.cpp"; do
    echo "$source $build/$(basename "$source").o"
  done | xargs -P "$jobs" -L 1 sh -c 'exec "$ZIG" c++ -target '"$target"' $FLAGS -c "$0" -o "$1"'
  "$zig" c++ -target "$target" -o "$build/native_core_tests" "$build"/*.o "${objects[@]}" "${link[@]}"
  built=$(date +%s)
  echo "== $platform ($target): native_core_tests (${run[*]:-natively}), built in $((built - started)) s"
  log=$build/native_core_tests.log
  if (cd "$build" && LC_ALL=C.UTF-8 "${run[@]}" ./native_core_tests --gtest_filter="$filter" >"$log" 2>&1); then
    echo "$platform: $(grep -E '^\[  PASSED  \]' "$log" | sed "s/\[  PASSED  \] //; s/ tests\./ tests/") passed," \
      "$left_out cases left out (see the script), run in $(( $(date +%s) - built )) s"
  else
    cat "$log"
    echo "$platform: native tests FAILED" >&2
    status=1
  fi
done
# The musl library itself, loaded by musl's own dynamic linker (Debian's musl,
# through musl-gcc), inside a mount namespace where a mount point holds a
# blank: the kernel's table writes it as \040.
if [[ " ${platforms[*]} " == *" linux-x86_64-musl "* ]]; then
  build=$release/native-tests/load
  mkdir -p "$build"
  musl-gcc -std=c11 -O1 -Wall -Wextra -Werror "$root/tests/platforms/load_library.c" -o "$build/load_library"
  mounts=$(mktemp -d)
  echo "== linux-x86_64-musl: libventrix.so loaded by /lib/ld-musl-x86_64.so.1"
  if unshare -m sh -c 'mount --make-rprivate / && mkdir "$2/with blank" &&
       mount -t tmpfs -o size=64k none "$2/with blank" && exec "$0" "$1" "$2/with blank"' \
       "$build/load_library" "$release/natives/linux-x86_64-musl/libventrix.so" "$mounts" >"$build/load.log" 2>&1; then
    echo "linux-x86_64-musl: $(grep -c '^ok' "$build/load.log") checks passed through dlopen"
  else
    cat "$build/load.log"
    echo "linux-x86_64-musl: loading the library FAILED" >&2
    status=1
  fi
  rmdir "$mounts/with blank" "$mounts" 2>/dev/null || true
fi
exit $status
