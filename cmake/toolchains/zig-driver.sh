#!/usr/bin/env bash
# zig-driver.sh ZIG cc|c++ TARGET ARGS...: Zig's C or C++ driver for TARGET, given the
# arguments CMake writes. Zig 0.11 takes a linker option only as -Wl,OPTION (CMake writes
# clang's -Xlinker OPTION) and its linker has no -Bsymbolic-functions: a library's own
# calls of its exported functions are bound within it all the same, as it links no
# interposing libraries. Its Mach-O linker takes no -v either (CMake's probe of the
# compiler's implicit libraries passes -Wl,-v).
set -euo pipefail
zig=$1 language=$2 target=$3
shift 3
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    -Xlinker) option=-Wl,$2; shift 2 ;;
    *) option=$1; shift ;;
  esac
  case "$option,$target" in
    -Wl,-Bsymbolic-functions,* | -Wl,-v,*-macos*) ;;
    *) args+=("$option") ;;
  esac
done
exec "$zig" "$language" -target "$target" "${args[@]}"
