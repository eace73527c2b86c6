#!/usr/bin/env bash
# Builds the library for every platform the jar serves, checks each binary,
# and builds the jar that carries all of them.
#
#   scripts/release.sh [--out DIR] [--maven-install] [--prefix PREFIX]
#                                        (default DIR: build-release/)
#
# DIR/natives/<platform>/<libname>        the library, stripped
# DIR/natives/<platform>/<libname>.sha256 its SHA-256, lower-case hex, and its name
# DIR/ventrix.jar                         the jar, carrying DIR/natives
# DIR/ventrix-sources.jar, ventrix-javadoc.jar, pom.xml   beside it, for Maven
#
# DIR is a CMake build of the jar that carries DIR/natives: --maven-install then
# installs the portable artifact into the local Maven repository (its maven-install
# target), --prefix PREFIX installs it under PREFIX (cmake --install).
#
# Each platform is one CMake build of the library alone (VENTRIX_LIBRARY_ONLY) with the
# toolchain file cmake/toolchains/zig.cmake and the platform's Zig target, from the table
# of scripts/platforms.sh:
# platform             Zig target                    linked by       C library
# linux-x86_64         x86_64-linux-gnu.2.17         zig cc          glibc 2.17 and later
# linux-aarch64        aarch64-linux-gnu.2.17        zig cc          glibc 2.17 and later
# linux-x86_64-musl    x86_64-linux-musl             zig cc          musl
# linux-aarch64-musl   aarch64-linux-musl            zig cc          musl
# macos-x86_64         x86_64-macos.11.7             ld64.lld-14     libSystem, libiconv (macOS 11.7+)
# macos-aarch64        aarch64-macos.11.7            ld64.lld-14     libSystem, libiconv (macOS 11.7+)
#
# Every binary is checked to export exactly the names of tests/native/exports
# (a version script on Linux, an exported-symbols list on macOS); the glibc
# ones to need no GLIBC_ symbol version above 2.17, the musl ones to need
# nothing but the C library.  The toolchains come from scripts/toolchains.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/build-release
maven_install=0
prefix=""
while [ $# -gt 0 ]; do
  case "$1" in
    --out) out=$(mkdir -p "$2" && cd "$2" && pwd); shift 2 ;;
    --maven-install) maven_install=1; shift ;;
    --prefix) prefix=$2; shift 2 ;;
    *) echo "usage: scripts/release.sh [--out DIR] [--maven-install] [--prefix PREFIX]" >&2; exit 2 ;;
  esac
done
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8

"$root/scripts/toolchains.sh" >/dev/null
. "$root/scripts/platforms.sh"
zig=$ZIG

started=$(date +%s)
work=$out/work
rm -rf "$out/natives" "$work"
mkdir -p "$out/natives" "$work"

# ---- The JNI headers of the classes with natives or shared constants, and the JDK's ----
javac=$(command -v javac)
jdk=${JAVA_HOME:-$(dirname "$(dirname "$(readlink -f "$javac")")")}
"$jdk/bin/javac" --release 17 -h "$work/jni" -d "$work/classes" -sourcepath "$root/java" \
  "$root/java/com/kel/io/file/UnixVentrix.java" "$root/java/com/kel/io/file/UnixFilesNative.java" \
  "$root/java/com/kel/io/file/UnixStatus.java" "$root/java/com/kel/io/file/tool/CommandNatives.java"
# jni_md.h of a Linux JDK fits every 64-bit target here: the same types, and
# JNIEXPORT as default visibility.

# ---- Each platform's library: the CMake build of the library alone, with the toolchain of
# the platform (cmake/toolchains/zig.cmake: Zig's driver for its target; ld64.lld-14 for macOS).
# DIR/work/<platform> is that build; its objects are what tests/platforms/native_core.sh links.
# Configured side by side, then built one after the other, $jobs compiles at a time.
for entry in "${PLATFORMS[@]}"; do
  read -r platform target _ <<<"$entry"
  cmake -S "$root" -B "$work/$platform" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/zig.cmake" \
    -DVENTRIX_ZIG="$zig" -DVENTRIX_ZIG_TARGET="$target" -DVENTRIX_MACOS_VERSION="$MACOS_VERSION" \
    -DCMAKE_BUILD_TYPE=Release -DVENTRIX_LIBRARY_ONLY=ON \
    -DVENTRIX_JNI_GENERATED_HEADERS="$work/jni" \
    -DVENTRIX_JNI_INCLUDE_DIRS="$jdk/include;$jdk/include/linux" >"$work/$platform.configure.log" 2>&1 &
done
for entry in "${PLATFORMS[@]}"; do
  wait -n || { cat "$work"/*.configure.log >&2; echo "release: configuring a platform's build failed" >&2; exit 1; }
done
for entry in "${PLATFORMS[@]}"; do
  read -r platform _ <<<"$entry"
  cmake --build "$work/$platform" -j"$jobs" >"$work/$platform.build.log" 2>&1 ||
    { cat "$work/$platform.build.log" >&2; echo "release: building $platform failed" >&2; exit 1; }
done

# ---- Check each library -------------------------------------------------------------------
expected=$(cat "$root"/tests/native/exports/*.txt | grep -v '^#' | sed '/^$/d' | sort -u)

fail() { echo "release: $*" >&2; exit 1; }

exported_names() {
  case "$1" in
    *.dylib) llvm-nm-14 --extern-only --defined-only "$1" | awk '{print $3}' | sed 's/^_//' ;;
    *) llvm-nm-14 -D --defined-only "$1" | awk '{print $3}' | sed 's/@.*//' ;;
  esac | sort -u
}

check_exports() {
  local actual
  actual=$(exported_names "$1")
  if [ "$actual" != "$expected" ]; then
    diff <(echo "$expected") <(echo "$actual") >&2 || true
    fail "$2: exported names differ from tests/native/exports (< expected, > exported)"
  fi
}

# The highest GLIBC_ version any needed symbol carries.
glibc_needed() {
  llvm-readelf-14 --version-info "$1" | grep -o 'GLIBC_[0-9.]*' | sed 's/GLIBC_//' | sort -uV | tail -1
}

summary=()
for entry in "${PLATFORMS[@]}"; do
  read -r platform target libname <<<"$entry"
  dir=$out/natives/$platform
  library=$dir/$libname
  mkdir -p "$dir"
  cp -L "$work/$platform/$libname" "$library"
  check_exports "$library" "$platform"
  note=""
  case "$platform" in
    linux-*-musl)
      needed=$(llvm-readelf-14 -d "$library" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
      [ "$needed" = "libc.so " ] || fail "$platform: needs ${needed}besides the C library"
      note="needs libc.so only" ;;
    linux-*)
      highest=$(glibc_needed "$library")
      [ "$(printf '%s\n%s\n' "$highest" "$GLIBC_CEILING" | sort -V | tail -1)" = "$GLIBC_CEILING" ] ||
        fail "$platform: needs GLIBC_$highest, above $GLIBC_CEILING"
      note="highest symbol version GLIBC_$highest" ;;
    macos-*)
      used=$(llvm-objdump-14 --macho --dylibs-used "$library" | tail -n +3 | awk '{print $1}' | tr '\n' ' ')
      note="links ${used% }"
      # An Apple-silicon Mac runs no code without at least an ad-hoc signature.
      if [ "$platform" = macos-aarch64 ]; then
        llvm-objdump-14 --macho --private-headers "$library" | grep -q 'cmd LC_CODE_SIGNATURE' ||
          fail "$platform: the library carries no code signature"
        note="$note, ad-hoc signed"
      fi ;;
  esac
  (cd "$dir" && sha256sum "$libname" >"$libname.sha256")
  summary+=("$(printf '%-20s %8d bytes  %d names  %s' "$platform" "$(stat -c %s "$library")" \
    "$(exported_names "$library" | wc -l)" "$note")")
done

# ---- The jar carrying all six -------------------------------------------------------------
cmake -S "$root" -B "$out" -DCMAKE_BUILD_TYPE=Release -DVENTRIX_TESTS=OFF -DVENTRIX_BUNDLE_HOST_BUILD=OFF \
  -DVENTRIX_BUNDLED_NATIVES="$out/natives" >/dev/null
cmake --build "$out" -j"$jobs" >/dev/null

listing=$(unzip -Z1 "$out/ventrix.jar")
for entry in "${PLATFORMS[@]}"; do
  read -r platform _ libname <<<"$entry"
  resource=com/kel/io/file/native/$platform/$libname
  grep -qx "$resource" <<<"$listing" || fail "the jar lacks $resource"
  grep -qx "$resource.sha256" <<<"$listing" || fail "the jar lacks $resource.sha256"
  carried=$(unzip -p "$out/ventrix.jar" "$resource" | sha256sum | cut -d' ' -f1)
  stated=$(unzip -p "$out/ventrix.jar" "$resource.sha256" | cut -d' ' -f1)
  [ "$carried" = "$stated" ] || fail "$resource in the jar does not match its checksum"
  [ "$carried" = "$(cut -d' ' -f1 "$out/natives/$platform/$libname.sha256")" ] ||
    fail "$resource in the jar is not the library just built"
done

printf '%s\n' "${summary[@]}"
if [ "$maven_install" = 1 ]; then
  cmake --build "$out" --target maven-install
fi
if [ -n "$prefix" ]; then
  cmake --install "$out" --prefix "$prefix" >/dev/null
fi
echo "release: six libraries in ${out#"$root"/}/natives, all in ${out#"$root"/}/ventrix.jar ($(stat -c %s "$out/ventrix.jar") bytes), $(( $(date +%s) - started )) s"
