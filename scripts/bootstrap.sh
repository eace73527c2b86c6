#!/usr/bin/env bash
# Installs what building and testing need and the machine lacks (Debian),
# and generates the locales the tests use (ISO-8859-1, GB18030, BIG5, EUC-JP, CP1255
# and ARMSCII-8).  Safe to run again.
set -euo pipefail

packages=(openjdk-17-jdk-headless cmake g++ make libgtest-dev junit5 locales libbenchmark-dev)
# Oracles of the extended-attribute, ACL and capability tests.
packages+=(attr acl libcap2-bin)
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

# The locales the crossing's tests run in, as LANGUAGE:CODESET for localedef: EUC-JP (the
# JDK names files in its EUC-JP-LINUX there), CP1255 and ARMSCII-8 (no JDK charset: a newer
# JDK names files in UTF-8 there, JDK 17 does not start) beside the usual ones.
for pair in en_US:ISO-8859-1 zh_CN:GB18030 zh_TW:BIG5 ja_JP:EUC-JP yi_US:CP1255 hy_AM:ARMSCII-8; do
  language=${pair%%:*} codeset=${pair#*:}
  # locale -a spells the codeset without hyphens (and in lower case, which grep -i ignores).
  listed=$(printf '%s.%s' "$language" "$codeset" | tr -d '-')
  if ! locale -a 2>/dev/null | grep -qix "$listed"; then
    echo "bootstrap: generating the $language.$codeset locale"
    as_root localedef -i "$language" -f "$codeset" "$language.$codeset"
  fi
done
