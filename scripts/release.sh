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
# platform             compiled and linked with                         C library
# linux-x86_64         zig c++ -target x86_64-linux-gnu.2.17            glibc 2.17 and later
# linux-aarch64        zig c++ -target aarch64-linux-gnu.2.17           glibc 2.17 and later
# linux-x86_64-musl    zig c++ -target x86_64-linux-musl                musl
# linux-aarch64-musl   zig c++ -target aarch64-linux-musl               musl
# macos-x86_64         zig c++ -target x86_64-macos, ld64.lld-14        libSystem, libiconv (macOS 11.7+)
# macos-aarch64        zig c++ -target aarch64-macos, ld64.lld-14       libSystem, libiconv (macOS 11.7+)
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
zig_lib=$(dirname "$zig")/lib

started=$(date +%s)
work=$out/work
rm -rf "$out/natives" "$work"
mkdir -p "$out/natives" "$work"

# ---- The JNI header of the class, and the JDK's JNI headers -----------------------
javac=$(command -v javac)
jdk=${JAVA_HOME:-$(dirname "$(dirname "$(readlink -f "$javac")")")}
"$jdk/bin/javac" --release 17 -h "$work/jni" -d "$work/classes" -sourcepath "$root/java" \
  "$root/java/com/kel/io/file/UnixVentrix.java" "$root/java/com/kel/io/file/UnixFilesNative.java" \
  "$root/java/com/kel/io/file/tool/CommandNatives.java"
# jni_md.h of a Linux JDK fits every 64-bit target here: the same types, and
# JNIEXPORT as default visibility.
version=$(sed -n 's/^project(ventrix VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
# -ffile-prefix-map: no build directory inside the objects, so that every clone builds the same bytes.
CXXFLAGS=(-std=c++17 -DVENTRIX_VERSION=\"$version\" -ffile-prefix-map="$root"=. -ffile-prefix-map="$work"=build -O2 -fPIC -fvisibility=hidden -fvisibility-inlines-hidden -fno-exceptions -fno-rtti
  -ffunction-sections -fdata-sections -Wall -Wextra -Werror
  -I"$root/include" -I"$root/src" -I"$work/jni" -I"$jdk/include" -I"$jdk/include/linux")
export CXXFLAGS_LINE="${CXXFLAGS[*]}" ZIG="$zig"

sources=("$root"/src/core/*.cpp "$root"/src/unix/*.cpp)

# ---- Objects: every source for every platform, $jobs at a time ------------------------
# The old-glibc libraries also get src/compat/glibc_before_2_33.cpp.
for entry in "${PLATFORMS[@]}"; do
  read -r platform target _ <<<"$entry"
  mkdir -p "$work/$platform"
  platform_sources=("${sources[@]}")
  # src/platform/: the files of the platform's own system.
  for source in "$root"/src/platform/*_"${platform%%-*}".cpp; do
    [ -e "$source" ] && platform_sources+=("$source")
  done
  case "$target" in *-linux-gnu.*) platform_sources+=("$root"/src/compat/glibc_before_2_33.cpp) ;; esac
  for source in "${platform_sources[@]}"; do
    echo "$target $source $work/$platform/$(basename "$source" .cpp).o"
  done
done | xargs -P "$jobs" -L 1 sh -c 'exec "$ZIG" c++ -target "$0" $CXXFLAGS_LINE -c "$1" -o "$2"'

# ---- Link and check ---------------------------------------------------------------------
expected=$(cat "$root"/tests/native/exports/*.txt | grep -v '^#' | sed '/^$/d' | sort -u)
# The one list of what leaves the library is the version script; the Mach-O linker takes the
# same names (and patterns) as an exported-symbols list, with the C names' underscore.
sed -n 's/^    \([A-Za-z_][A-Za-z0-9_*]*\);$/_\1/p' "$root/src/core/libventrix.map" >"$work/exported_symbols.txt"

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

link_linux() {  # platform target library objects...
  local target=$2 library=$3
  shift 3
  "$zig" cc -target "$target" -shared -s -Wl,--version-script="$root/src/core/libventrix.map" \
    -Wl,--no-undefined -Wl,--gc-sections -Wl,-soname,libventrix.so.1 -o "$library" "$@" -lpthread
}

link_macos() {  # platform target library objects...
  local target=$2 library=$3 arch
  shift 3
  case "$target" in x86_64-*) arch=x86_64 ;; aarch64-*) arch=arm64 ;; esac
  ld64.lld-14 -dylib -arch "$arch" -platform_version macos "$MACOS_VERSION" "$MACOS_VERSION" \
    -install_name @rpath/libventrix.dylib -exported_symbols_list "$work/exported_symbols.txt" \
    -dead_strip -S -o "$library" "$@" "$zig_lib/libc/darwin/libSystem.11.tbd" "$root/cmake/macos/libiconv.2.tbd"
}

summary=()
for entry in "${PLATFORMS[@]}"; do
  read -r platform target libname <<<"$entry"
  dir=$out/natives/$platform
  library=$dir/$libname
  mkdir -p "$dir"
  case "$platform" in
    macos-*) link_macos "$platform" "$target" "$library" "$work/$platform"/*.o ;;
    *) link_linux "$platform" "$target" "$library" "$work/$platform"/*.o ;;
  esac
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
