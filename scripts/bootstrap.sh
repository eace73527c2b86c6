#!/usr/bin/env bash
# Installs what building and testing need and the machine lacks (Debian),
# and generates the ISO-8859-1, GB18030 and BIG5 locales the tests use.  Safe to
# run again.
set -euo pipefail

packages=(openjdk-17-jdk-headless cmake g++ make libgtest-dev junit5 locales libbenchmark-dev)
# The oracle of the lsattr and chattr tests.
packages+=(e2fsprogs)
# The maven-install target and the consumer project of examples/consumer: mvn and the
# plugins they use, from Debian's Maven repository.
packages+=(maven libmaven-install-plugin-java libmaven-compiler-plugin-java libmaven-resources-plugin-java)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

if [ ${#missing[@]} -gt 0 ]; then
  echo "bootstrap: installing ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 install -y -qq --no-install-recommends "${missing[@]}"
fi

if ! locale -a 2>/dev/null | grep -qix 'en_US.iso88591'; then
  echo "bootstrap: generating the en_US.ISO-8859-1 locale"
  as_root localedef -i en_US -f ISO-8859-1 en_US.ISO-8859-1
fi

if ! locale -a 2>/dev/null | grep -qix 'zh_CN.gb18030'; then
  echo "bootstrap: generating the zh_CN.GB18030 locale"
  as_root localedef -i zh_CN -f GB18030 zh_CN.GB18030
fi

if ! locale -a 2>/dev/null | grep -qix 'zh_TW.big5'; then
  echo "bootstrap: generating the zh_TW.BIG5 locale"
  as_root localedef -i zh_TW -f BIG5 zh_TW.BIG5
fi
