#!/usr/bin/env bash
# The library's dynamic symbol table holds exactly the names listed in the
# files of EXPECTED_DIR (one file per subsystem).
#   check_exports.sh LIBRARY EXPECTED_DIR
set -eu
case "$(uname -s)" in
  Darwin) actual=$(nm -gU "$1" | awk '{print $3}' | sed 's/^_//' | sort -u) ;;  # Mach-O: C names start with _
  *) actual=$(nm -D --defined-only "$1" | awk '{print $3}' | sed 's/@.*//' | sort -u) ;;
esac
expected=$(cat "$2"/*.txt | grep -v '^#' | sed '/^$/d' | sort -u)
if [ "$actual" != "$expected" ]; then
  echo "exported symbols differ from $2 (< expected, > exported):"
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi
echo "exports: $(echo "$actual" | wc -l) names, as expected"
