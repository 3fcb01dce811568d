#!/bin/sh
# Listing speed of the formats read through libarchive: `pelm /Z /R /-P /1`
# on a folder of 200 .tar.gz archives of 50 members each, timed against
# `bsdtar -tvf` run over the same files in one shell loop; and on a folder
# of 200 .7z archives of 50 members each against `7z l` likewise. One
# hyperfine run per folder.
#
#   bench/formats.sh [pelm executable]
#
# Needs tar, gzip, 7z, bsdtar (libarchive-tools), hyperfine and python3.
# The folders are kept in $BENCH_DIR (default: a folder under /tmp).
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
pelm=$(realpath "${1:-$root/build/default/lister/pelm}")
dir=${BENCH_DIR:-/tmp/pelmora-bench-formats}
runs=${RUNS:-10}

for tool in tar gzip 7z bsdtar hyperfine python3; do
  command -v "$tool" > /dev/null || { echo "formats.sh: $tool is needed" >&2; exit 1; }
done
[ -x "$pelm" ] || { echo "formats.sh: no lister at $pelm" >&2; exit 1; }

if [ ! -f "$dir/.complete" ]; then
  rm -rf "$dir"
  mkdir -p "$dir/src" "$dir/tgz" "$dir/7z"
  cd "$dir/src"
  n=0
  while [ $n -lt 50 ]; do
    yes "member $n of a benchmark archive" | head -n $((n * 7 + 3)) > "file$n.txt"
    n=$((n + 1))
  done
  touch -d "2021-03-04 05:06:08" file*.txt
  i=0
  while [ $i -lt 200 ]; do
    name=$(printf 'a%03d' $i)
    tar -czf "$dir/tgz/$name.tar.gz" file*.txt
    7z a -bd "$dir/7z/$name.7z" file*.txt > /dev/null
    i=$((i + 1))
  done
  touch "$dir/.complete"
fi

unset PELM
for kind in tgz 7z; do
  cd "$dir/$kind"
  export PELMORA_DRIVES="C=$dir/$kind"
  if [ "$kind" = tgz ]; then
    other='for f in *.tar.gz; do bsdtar -tvf "$f"; done'
    label='bsdtar -tvf (loop)'
  else
    other='for f in *.7z; do 7z l "$f"; done'
    label='7z l (loop)'
  fi
  hyperfine --warmup 2 --runs "$runs" --export-json "$dir/$kind.json" \
    -n "pelm /Z /R /-P /1 ($kind)" "$pelm /Z /R /-P /1 C:\\\\*.* > /dev/null" \
    -n "$label" "$other > /dev/null"
  python3 - "$dir/$kind.json" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
medians = [r["median"] * 1000 for r in results]
for r, m in zip(results, medians):
    print(f"median {r['command']}: {m:.1f} ms")
print(f"pelm / loop (medians): {medians[0] / medians[1]:.2f}")
PY
done
