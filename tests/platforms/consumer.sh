#!/usr/bin/env bash
# A Maven user's first steps against the portable artifact of a release tree: the
# maven-install target fills a fresh local repository, then examples/consumer is built
# offline (mvn -o) and run on JDK 17 and on Temurin 25, from the class path and from the
# module path. Any warning line, from the build or from the program, fails the lane.
#
#   tests/platforms/consumer.sh RELEASE_TREE       (scripts/release.sh's --out)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
release=$(cd "${1:?usage: tests/platforms/consumer.sh RELEASE_TREE}" && pwd)
command -v mvn >/dev/null || { echo "consumer: SKIPPED: mvn is not installed (scripts/bootstrap.sh)"; exit 0; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
repository=$scratch/m2
version=$(sed -n 's/^project(ventrix VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
MAVEN_OPTS="-Dmaven.repo.local=$repository" cmake --build "$release" --target maven-install >"$scratch/install.log" 2>&1 ||
  { cat "$scratch/install.log"; exit 1; }
jar=$repository/com/kel/io/file/ventrix/$version/ventrix-$version.jar
cmp -s "$jar" "$release/ventrix.jar" || { echo "consumer: the installed jar is not the release's" >&2; exit 1; }

file=$scratch/tool
printf '#!/bin/sh\n' >"$file"
chmod 4750 "$file"
expected="ventrix $version
$file: owner $(id -un), group $(id -gn), user 7 group 5 world 0, set-user-ID 1"
failed=0
ran=0
for jdk in /usr/lib/jvm/java-17-openjdk-amd64 /usr/lib/jvm/temurin-25-jdk-amd64; do
  [ -x "$jdk/bin/java" ] || { echo "consumer: $jdk is not installed: skipped"; continue; }
  project=$scratch/$(basename "$jdk")
  cp -r "$root/examples/consumer" "$project"
  # Debian's Maven 3.8 (its Guava) uses sun.misc.Unsafe, which JDK 24 and later warn about
  # in Maven's own JVM; that JVM is told it may.
  maven_opts=""
  "$jdk/bin/java" --sun-misc-unsafe-memory-access=allow -version >/dev/null 2>&1 &&
    maven_opts="--sun-misc-unsafe-memory-access=allow"
  if ! (cd "$project" && MAVEN_OPTS=$maven_opts JAVA_HOME=$jdk mvn -o -B -q -s "$root/cmake/maven-settings.xml" \
        -Dmaven.repo.local="$repository" compile) >"$project.build.log" 2>&1 ||
     grep -n -i 'warn' "$project.build.log"; then
    echo "consumer: $(basename "$jdk"): mvn -o compile failed or warned:" >&2
    cat "$project.build.log" >&2
    failed=1
    continue
  fi
  for way in class-path module-path; do
    if [ "$way" = class-path ]; then
      run=("$jdk/bin/java" --enable-native-access=ALL-UNNAMED -cp "$project/target/classes:$jar" com.example.facts.Facts)
    else
      run=("$jdk/bin/java" --enable-native-access=com.kel.io.file -p "$project/target/classes:$jar"
        -m com.example.facts/com.example.facts.Facts)
    fi
    mkdir -p "$scratch/tmp-$way"
    stdout=$("${run[@]:0:1}" -Djava.io.tmpdir="$scratch/tmp-$way" "${run[@]:1}" "$file" 2>"$scratch/stderr") || true
    if [ "$stdout" != "$expected" ] || [ -s "$scratch/stderr" ]; then
      echo "consumer: $(basename "$jdk"), $way: expected" >&2
      echo "$expected" >&2
      echo "got:" >&2
      echo "$stdout" >&2
      cat "$scratch/stderr" >&2
      failed=1
    fi
    ran=$((ran + 1))
  done
done
[ "$failed" = 0 ] || exit 1
echo "consumer: examples/consumer built with mvn -o and run $ran ways (JDK x class path, module path), no warning"
