#!/usr/bin/env bash
# The library's dynamic symbol table holds exactly the names of EXPECTED.
#   check_exports.sh LIBRARY EXPECTED
set -eu
actual=$(nm -D --defined-only "$1" | awk '{print $3}' | sed 's/@.*//' | sort -u)
expected=$(grep -v '^#' "$2" | sed '/^$/d' | sort -u)
if [ "$actual" != "$expected" ]; then
  echo "exported symbols differ from $2 (< expected, > exported):"
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi
echo "exports: $(echo "$actual" | wc -l) names, as expected"
