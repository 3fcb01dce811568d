#!/bin/sh
# Makes cmake/pelm.order, the order in which lld lays out pelm's functions
# and read-only data: what the profiled runs execute or read first, packed
# together, then everything else. The kernel maps an executable's pages in
# by blocks around each fault, so code that runs scattered over the whole
# text costs resident memory and page faults for the many pages around it
# that never run; packed, the code of a run fills a few blocks.
#
#   bench/symbol-order.sh [pelm] [listing folder] [archive folder]
#
# pelm defaults to the release build (build/default/lister/pelm); the
# folders to the ones bench/listing.sh (KEEP=1) and bench/archives.sh make.
# The profile is taken from the runs the benchmarks time (a one-column and
# a grid listing of the large folder, the archive pass), a listing of an
# empty folder and the help text. Needs valgrind, gdb and python3; takes
# a few minutes.
#
# Rebuild pelm after running it. A stale order does no harm beyond lost
# packing: names it lists that no longer exist are passed over by the
# linker, and functions missing from it are laid out after the listed ones.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
pelm=$(realpath "${1:-$root/build/default/lister/pelm}")
listing=${2:-$(ls -d /tmp/pelm-bench.?????? 2>/dev/null | head -n 1)}
archives=${3:-/tmp/pelmora-bench-archives/zips}
out=$root/cmake/pelm.order

for tool in valgrind gdb python3 nm; do
  command -v "$tool" > /dev/null || { echo "symbol-order.sh: $tool is needed" >&2; exit 1; }
done
[ -x "$pelm" ] || { echo "symbol-order.sh: no lister at $pelm" >&2; exit 1; }
for d in "$listing" "$archives"; do
  [ -d "$d" ] || { echo "symbol-order.sh: no folder '$d' (see bench/README.md)" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/pelm-order.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/empty"
unset PELM COLUMNS LINES 2>/dev/null || true
nm --defined-only -S "$pelm" > "$work/symbols"

# Two profiles of each run. callgrind gives every function that ran, with
# its instructions, but on valgrind's processor, which has fewer features
# than the real one: the C library's start-up then takes other paths and
# picks other variants of its string routines. So the run is made natively
# too, under gdb with a one-time breakpoint on the entry of every function,
# which gives the functions the real processor runs in the order they first
# run.
cat > "$work/hits.py" << 'GDB'
import gdb, os
exe = os.environ["ORDER_EXE"]
entries = {}
with open(os.environ["ORDER_SYMBOLS"]) as f:
    for line in f:
        p = line.split()
        # Symbols without a size (those of the start files) have no size
        # field.
        if len(p) >= 3 and p[-2] in "tTwW":
            entries.setdefault(int(p[0], 16), p[-1])
gdb.execute("set pagination off")
gdb.execute("set breakpoint always-inserted on")
gdb.execute("starti " + os.environ["ORDER_ARGS"] + " > /dev/null 2> /dev/null")
base = None
for line in gdb.execute("info proc mappings", to_string=True).splitlines():
    p = line.split()
    if len(p) >= 5 and p[-1] == exe and int(p[3], 16) == 0:
        base = int(p[0], 16)
        break
for a in entries:
    gdb.Breakpoint("*%#x" % (base + a), internal=True, temporary=True)
order = []
while True:
    try:
        gdb.execute("continue", to_string=True)
        pc = int(gdb.parse_and_eval("$pc")) - base
    except gdb.error:
        break  # the program has ended
    if pc in entries:
        order.append(entries[pc])
with open(os.environ["ORDER_OUT"], "w") as f:
    f.write("".join(name + "\n" for name in order))
GDB

# The read-only data: valgrind's lackey traces every load, and the
# addresses in the executable's read-only sections, taken relative to where
# valgrind loads it (found from the entry point, the first instruction
# traced), are turned into the data symbols that hold them. Data without a
# symbol of its own (string literals, jump tables) cannot be listed; it
# follows in the order the objects are linked, which puts that of our own
# code right after the listed data.
readelf -lW "$pelm" | awk '$1 == "LOAD" && $7 == "R" { print $3, $6 }' > "$work/rodata"
readelf -hW "$pelm" | awk '/Entry point/ { print "entry", $4 }' >> "$work/rodata"
cat > "$work/reads.py" << 'TRACE'
import sys
ranges, entry = [], None
with open(sys.argv[1]) as f:
    for line in f:
        a, b = line.split()
        if a == "entry":
            entry = int(b, 16)
        else:
            ranges.append((int(a, 16), int(a, 16) + int(b, 16)))
base, seen = None, set()
for line in sys.stdin:
    if base is None:
        if line.startswith("I"):
            base = int(line[3:].split(",")[0], 16) - entry
        continue
    if line[:1] != " " or line[1] not in "LM":
        continue
    a = int(line[3:].split(",")[0], 16) - base
    if any(lo <= a < hi for lo, hi in ranges) and a >> 4 not in seen:
        seen.add(a >> 4)
        print("%x" % a)
TRACE

n=0
profile() {
  dir=$1
  shift
  n=$((n + 1))
  (cd "$dir" && PELMORA_DRIVES="C=$dir" valgrind -q --tool=callgrind --demangle=no \
    --compress-strings=no --compress-pos=no --dump-instr=no \
    --callgrind-out-file="$work/run$n.cg" "$pelm" "$@" > /dev/null 2>&1) || true
  # gdb hands the words to a shell: each is quoted.
  args=""
  for word in "$@"; do
    args="$args '$word'"
  done
  (cd "$dir" && PELMORA_DRIVES="C=$dir" ORDER_EXE="$pelm" ORDER_SYMBOLS="$work/symbols" \
    ORDER_ARGS="$args" ORDER_OUT="$work/run$n.hits" \
    gdb -q -batch -nx -x "$work/hits.py" --args "$pelm" > /dev/null 2>&1) || true
  # The read-only data the run reads, in the order it first reads it.
  (cd "$dir" && PELMORA_DRIVES="C=$dir" valgrind --tool=lackey --trace-mem=yes --log-fd=3 \
    "$pelm" "$@" 3>&1 > /dev/null 2>&1 |
    python3 "$work/reads.py" "$work/rodata" > "$work/run$n.reads") || true
  if [ ! -s "$work/run$n.cg" ] || [ ! -s "$work/run$n.hits" ] || [ ! -s "$work/run$n.reads" ]; then
    echo "symbol-order.sh: no profile of pelm $* in $dir" >&2
    exit 1
  fi
}
profile "$listing" /R /-P /1 /ON
profile "$listing" /R /-P
profile "$archives" /Z /R /-P /1 'C:\*.*'
profile "$work/empty"
profile "$work/empty" /?

python3 - "$work" "$out" "$n" << 'PY'
import bisect, re, sys

work, out, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])

# Instructions executed per function, summed over the runs. A function's own
# cost lines follow its fn= line; the line after a calls= line is the cost
# of the call, counted for the callee, not here.
cost = {}
for run in range(1, runs + 1):
    fn, skip = None, False
    with open("%s/run%d.cg" % (work, run), errors="replace") as f:
        for line in f:
            if line.startswith("fn="):
                fn = re.sub(r"'\d+$", "", line[3:].strip())
                cost.setdefault(fn, 0)
            elif line.startswith("calls="):
                skip = True
            elif fn and line[:1].isdigit():
                if skip:
                    skip = False
                    continue
                parts = line.split()
                if len(parts) >= 2:
                    cost[fn] += int(parts[1])

# Code symbols, and the names that share an address: a profile gives one
# name per address, the linker wants the one its input section carries (a
# routine the C library picks at start-up is profiled under its public name
# but defined as the picker, <name>_ifunc).
symbols = set()
at = {}
with open(work + "/symbols") as f:
    for line in f:
        parts = line.split()
        # (The bounds of the start-up arrays are the linker's own names.)
        bound = re.match(r"__(pre)?init_array|__fini_array", parts[-1])
        if len(parts) >= 3 and parts[-2] in "tTwWiI" and not bound:
            symbols.add(parts[-1])
            at.setdefault(parts[0], []).append(parts[-1])
aliases = {name: names for names in at.values() for name in names}

# The entry point (gdb starts the run there, so it is never seen to be
# reached), the functions the real processor ran, in the order they first
# ran (run by run), then those only valgrind's ran, most instructions first.
with open(work + "/rodata") as f:
    entry = [int(line.split()[1], 16) for line in f if line.startswith("entry")][0]
ordered = at.get("%016x" % entry, [])[:1]
for run in range(1, runs + 1):
    with open("%s/run%d.hits" % (work, run)) as f:
        ordered += f.read().split()
ordered += sorted((n for n in cost if n in symbols), key=lambda n: (-cost[n], n))

# Last, the other variants of every string routine that ran, which another
# processor picks instead.
variant = "(?:sse2|ssse3|sse4_1|sse4_2|avx2|avx512|avx|evex512|evex)"
family = re.compile(r"^(__\w+?)_" + variant + r"(?:_|$)")
bases = {m.group(1) for m in map(family.match, ordered) if m}
ordered += sorted(s for s in symbols if (m := family.match(s)) and m.group(1) in bases)

# Then the read-only data symbols the runs read, in the order first read.
data = []
with open(work + "/symbols") as f:
    for line in f:
        parts = line.split()
        if len(parts) == 4 and parts[2] in "rR" and int(parts[1], 16) > 0:
            data.append((int(parts[0], 16), int(parts[0], 16) + int(parts[1], 16), parts[3]))
data.sort()
starts = [d[0] for d in data]
for run in range(1, runs + 1):
    with open("%s/run%d.reads" % (work, run)) as f:
        for line in f:
            a = int(line, 16)
            i = bisect.bisect_right(starts, a) - 1
            if i >= 0 and a < data[i][1]:
                ordered.append(data[i][2])
                symbols.add(data[i][2])

seen = set()
with open(out, "w") as f:
    for name in ordered:
        for s in [name] + sorted(aliases.get(name, [])):
            if s in symbols and s not in seen:
                seen.add(s)
                f.write(s + "\n")
print("%s: %d names" % (out, len(seen)))
PY
