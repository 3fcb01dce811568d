#!/bin/sh
# Times pelm against ls and against a floor program (floor_listing.c: only
# the work no one-column listing can skip) on a folder of 10,000 files of
# mixed sizes and names (some long host names, so that short aliases are
# made), side by side in one hyperfine run, and reports the peak memory of
# each command.
#
#   bench/listing.sh [path/to/pelm]
#
# Default pelm: build/default/lister/pelm. Environment: RUNS (default 20),
# FILES (default 10000), KEEP=1 keeps the folder and prints its path.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
pelm=${1:-$here/../build/default/lister/pelm}
runs=${RUNS:-20}
files=${FILES:-10000}

missing=""
command -v hyperfine >/dev/null 2>&1 || missing="$missing hyperfine"
[ -x /usr/bin/time ] || missing="$missing time(/usr/bin/time)"
command -v python3 >/dev/null 2>&1 || missing="$missing python3"
command -v cc >/dev/null 2>&1 || missing="$missing cc"
if [ -n "$missing" ]; then
  echo "missing:$missing (Debian packages: hyperfine, time, python3, gcc)" >&2
  exit 1
fi
if [ ! -x "$pelm" ]; then
  echo "no pelm at $pelm: build it first (cmake --preset default && cmake --build --preset default --target pelm)" >&2
  exit 1
fi
pelm=$(cd "$(dirname "$pelm")" && pwd)/$(basename "$pelm")

dir=$(mktemp -d "${TMPDIR:-/tmp}/pelm-bench.XXXXXX")
if [ "${KEEP:-0}" = 1 ]; then
  echo "folder: $dir"
else
  trap 'rm -rf "$dir" "$dir.times.json" "$dir.floor"' EXIT
fi

# The floor program, static like pelm (dynamic where no static C library is
# installed).
floor=$dir.floor
cc -O2 -static -o "$floor" "$here/floor_listing.c" 2>/dev/null ||
  cc -O2 -o "$floor" "$here/floor_listing.c"

# The folder: plain 8.3 names in both cases, long names, names with several
# dots or blanks, dot-files, a few sub-folders; sizes from 0 to about 3 MB
# (sparse, so making them is quick); times spread over ten years.
python3 - "$dir" "$files" <<'EOF'
import os, random, sys
root, count = sys.argv[1], int(sys.argv[2])
random.seed(7)
exts = ["TXT", "EXE", "COM", "ZIP", "C", "H", "DOC", "BAT", "cpp", "md", "json", ""]
for i in range(count):
    kind = i % 10
    ext = random.choice(exts)
    if kind < 5:
        name = "F%05d" % i
    elif kind == 5:
        name = "file%04d" % i
    elif kind == 6:
        name = "a rather long file name number %d" % i
    elif kind == 7:
        name = "report.%d.final" % i
    elif kind == 8:
        name = ".hidden%d" % i
    else:
        name = "LongProjectName_%d" % i
    if ext:
        name += "." + ext
    # Times spread over ten years, as in a folder that grew over time.
    when = 1420070400 + random.randint(0, 10 * 365 * 86400)
    if i % 500 == 0:
        os.mkdir(os.path.join(root, "dir%d" % i))
        os.utime(os.path.join(root, "dir%d" % i), (when, when))
        continue
    size = random.choice([0, random.randint(1, 999), random.randint(1000, 99999),
                          random.randint(100000, 3000000)])
    with open(os.path.join(root, name), "wb") as f:
        f.truncate(size)
    os.utime(os.path.join(root, name), (when, when))
EOF

cd "$dir"
PELMORA_DRIVES="C=$dir"
export PELMORA_DRIVES
unset PELM COLUMNS LINES 2>/dev/null || true

echo "pelm: $pelm"
echo "folder: $(ls -A | wc -l) entries"
echo

hyperfine --warmup 3 --runs "$runs" --shell=none --export-json "$dir.times.json" \
  -n "pelm /R /-P /1 /ON" "$pelm /R /-P /1 /ON" \
  -n "floor (one column)" "$floor" \
  -n "ls -l --color=always" "ls -l --color=always" \
  -n "pelm /R /-P" "$pelm /R /-P" \
  -n "ls -s -C --color=always" "ls -s -C --color=always"

echo
echo "Median times:"
python3 - "$dir.times.json" <<'EOF2'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
median = {r["command"]: r["median"] * 1000 for r in results}
for r in results:
    print("  %-26s %8.1f ms" % (r["command"], median[r["command"]]))
for pelm, other in (("pelm /R /-P /1 /ON", "floor (one column)"),
                    ("pelm /R /-P /1 /ON", "ls -l --color=always"),
                    ("pelm /R /-P", "ls -s -C --color=always")):
    print("  %-26s %8.2f x %s" % (pelm, median[pelm] / median[other], other))
EOF2
rm -f "$dir.times.json"

echo
echo "Peak memory (maximum resident set size):"
peak() {
  label=$1
  shift
  kb=$(/usr/bin/time -v "$@" 2>&1 >/dev/null | sed -n 's/.*Maximum resident set size (kbytes): //p')
  printf '  %-26s %8s KB\n' "$label" "$kb"
}
peak "pelm /R /-P /1 /ON" "$pelm" /R /-P /1 /ON
peak "floor (one column)" "$floor"
peak "ls -l --color=always" ls -l --color=always
peak "pelm /R /-P" "$pelm" /R /-P
peak "ls -s -C --color=always" ls -s -C --color=always
