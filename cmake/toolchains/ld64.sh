#!/usr/bin/env bash
# ld64.sh ARCH MACOS_VERSION LIBSYSTEM_TBD TBD_DIR -o LIBRARY OBJECTS... [LINK OPTIONS...]
# Links a macOS dynamic library with ld64.lld-14, the Mach-O linker that signs what it
# writes for Apple silicon (ad hoc), from the arguments of CMake's link rule: the linker
# options CMake writes as -Xlinker OPTION or -Wl,OPTION,... go to the linker as they are,
# -lNAME becomes the text stub TBD_DIR/libNAME.*.tbd (libSystem, which holds pthread, is
# always linked). Stripped (-S), and what no export reaches dropped (-dead_strip).
set -euo pipefail
arch=$1 version=$2 libsystem=$3 stubs=$4
shift 4
options=()
inputs=()
stubs_used=()
while [ $# -gt 0 ]; do
  case "$1" in
    -Xlinker) options+=("$2"); shift 2 ;;
    -Wl,*) IFS=, read -r -a parts <<<"${1#-Wl,}"; options+=("${parts[@]}"); shift ;;
    -lpthread|-pthread) shift ;;
    -l*) stub=("$stubs"/lib"${1#-l}".*.tbd); stubs_used+=("${stub[0]}"); shift ;;
    -o|-compatibility_version|-current_version) options+=("$1" "$2"); shift 2 ;;
    *) inputs+=("$1"); shift ;;
  esac
done
exec ld64.lld-14 -dylib -arch "$arch" -platform_version macos "$version" "$version" \
  -install_name @rpath/libventrix.dylib -dead_strip -S "${options[@]}" "${inputs[@]}" \
  "$libsystem" "${stubs_used[@]}"
