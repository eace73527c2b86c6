#!/usr/bin/env bash
# The cost of `ventrix df` as the mount table grows: COUNT extra tmpfs mounts
# in a private mount namespace (root only), the median wall time of RUNS runs
# of the launcher and of coreutils df, for each count.
#   bench/df-mounts.sh [RUNS] [COUNT...]      defaults: 5 runs; 0 1000 2000
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
shift || true
counts=("${@:-0 1000 2000}")
[ "$(id -u)" = 0 ] || { echo "df-mounts: needs root (unshare -m)" >&2; exit 2; }
exec unshare -m bash -s "$root" "$runs" ${counts[*]} <<'INNER'
set -eu
root=$1 runs=$2
shift 2
base=$(mktemp -d)
mount -t tmpfs -o size=1m bench "$base"
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
time_ms() {
  local start end
  start=$(date +%s%N); "$@" >/dev/null 2>&1 || true; end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}
mounted=0
printf '%8s %14s %12s\n' mounts 'ventrix df ms' 'GNU df ms'
for count in "$@"; do
  while [ "$mounted" -lt "$count" ]; do
    mkdir -p "$base/m$mounted" && mount -t tmpfs -o size=4k "t$mounted" "$base/m$mounted"
    mounted=$((mounted + 1))
  done
  ours=$(for _ in $(seq "$runs"); do time_ms "$root/ventrix" df; done | median)
  gnu=$(for _ in $(seq "$runs"); do time_ms df; done | median)
  printf '%8d %14d %12d\n' "$count" "$ours" "$gnu"
done
INNER
