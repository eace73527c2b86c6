#!/usr/bin/env bash
# Prints the home of the newest JDK (one with javac) installed under /usr/lib/jvm whose
# feature version is at least MINIMUM, by the JAVA_VERSION its `release` file states;
# prints nothing, and fails, when there is none.
#   bench/newest-jdk.sh [MINIMUM]      (default 22)
minimum=${1:-22}
best="" best_version=0
for release in /usr/lib/jvm/*/release; do
  home=$(dirname "$release")
  [ -L "$home" ] && continue
  [ -x "$home/bin/javac" ] || continue
  version=$(sed -n 's/^JAVA_VERSION="\([0-9]*\).*/\1/p' "$release")
  [ -n "$version" ] && [ "$version" -ge "$minimum" ] && [ "$version" -gt "$best_version" ] || continue
  best=$home best_version=$version
done
[ -n "$best" ] && echo "$best"
