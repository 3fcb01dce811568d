#!/bin/sh
# Archive listing speed: `pelm /Z /R /-P /1` on a folder of 1,000 ZIP
# archives of 5 members each, timed side by side with `unzip -v "*.zip"` and
# with a floor program (floor_archives.c: four system calls per archive and
# a line per member) on the same folder in one hyperfine run.
#
#   bench/archives.sh [pelm executable]
#
# The executable defaults to the release build (build/default/lister/pelm).
# Needs zip (to make the folder once), unzip, hyperfine, a C compiler and
# /usr/bin/time. The folder is kept in $BENCH_DIR (default: a folder under
# /tmp) so that later runs skip making it again.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
pelm=$(realpath "${1:-$root/build/default/lister/pelm}")
dir=${BENCH_DIR:-/tmp/pelmora-bench-archives}
zips="$dir/zips"

for tool in zip unzip hyperfine cc; do
  command -v "$tool" > /dev/null || { echo "archives.sh: $tool is needed" >&2; exit 1; }
done
[ -x "$pelm" ] || { echo "archives.sh: no lister at $pelm" >&2; exit 1; }

if [ ! -f "$zips/.complete" ]; then
  rm -rf "$dir"
  mkdir -p "$dir/src" "$zips"
  cd "$dir/src"
  for n in 1 2 3 4 5; do
    yes "member $n of a benchmark archive" | head -n $((n * 40)) > "file$n.txt"
  done
  touch -d "2021-03-04 05:06:08" file?.txt
  i=0
  while [ $i -lt 1000 ]; do
    name=$(printf 'a%04d.zip' $i)
    zip -q -X "$zips/$name" file1.txt file2.txt file3.txt file4.txt file5.txt
    i=$((i + 1))
  done
  touch "$zips/.complete"
fi

# The floor program, static like pelm (dynamic where no static C library is
# installed).
floor=$dir/floor_archives
cc -O2 -static -o "$floor" "$root/bench/floor_archives.c" 2>/dev/null ||
  cc -O2 -o "$floor" "$root/bench/floor_archives.c"

cd "$zips"
export PELMORA_DRIVES="C=$zips"
unset PELM
hyperfine --warmup 3 --runs 20 -N \
  --export-markdown "$dir/result.md" --export-json "$dir/result.json" \
  -n "pelm /Z /R /-P /1" "$pelm /Z /R /-P /1 C:\\*.*" \
  -n "floor (four calls)" "$floor" \
  -n "unzip -v \"*.zip\"" "unzip -v *.zip"
cat "$dir/result.md"
# Medians, and pelm's as a share of unzip's.
python3 - "$dir/result.json" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
medians = {r["command"]: r["median"] * 1000 for r in results}
for command, median in medians.items():
    print(f"median {command}: {median:.1f} ms")
pelm, floor, unzip = (medians[r["command"]] for r in results)
print(f"pelm / floor (medians): {pelm / floor:.2f}")
print(f"pelm / unzip (medians): {pelm / unzip:.2f}")
PY
echo "Peak memory (maximum resident set size):"
peak() {
  label=$1
  shift
  kb=$(/usr/bin/time -v "$@" 2>&1 >/dev/null | sed -n 's/.*Maximum resident set size (kbytes): //p')
  printf '  %-22s %8s KB\n' "$label" "$kb"
}
peak "pelm /Z /R /-P /1" "$pelm" /Z /R /-P /1 'C:\*.*'
peak "floor (four calls)" "$floor"
peak "unzip -v \"*.zip\"" unzip -v '*.zip'
