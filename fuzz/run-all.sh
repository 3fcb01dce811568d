#!/usr/bin/env bash
# Builds the fuzz preset and runs every fuzz target for FUZZ_SECONDS seconds
# (default 30) on a corpus seeded from the committed fixtures and seeds.
# Any crash, sanitizer report, leak or input slower than one second fails.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-30}"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j2

bin=build/fuzz/fuzz
corpus=build/fuzz/corpus
rm -rf "$corpus"
mkdir -p "$corpus"

# Archive targets take one option byte, then the archive.
seed_archives() {  # target, file pattern...
  local target=$1; shift
  mkdir -p "$corpus/$target"
  local n=0
  for f in "$@"; do
    [ -f "$f" ] || continue
    for opt in 00 01 05 0b 1d 23; do
      { printf "\\x$opt"; cat "$f"; } > "$corpus/$target/seed-$n-$opt"
    done
    n=$((n + 1))
  done
}
shopt -s nullglob nocaseglob
fx=tests/archive/fixtures
seed_archives fuzz_zip $fx/*.zip
seed_archives fuzz_arj $fx/*.arj
seed_archives fuzz_lzh $fx/*.lzh $fx/*.lha
shopt -u nocaseglob
for t in descriptions wildcard options colorblock patcher; do
  mkdir -p "$corpus/fuzz_$t"
  if [ -d "fuzz/seeds/$t" ]; then
    for f in fuzz/seeds/$t/*; do cp "$f" "$corpus/fuzz_$t/"; done
  fi
done

status=0
for exe in "$bin"/fuzz_*; do
  [ -x "$exe" ] || continue
  name=$(basename "$exe")
  mkdir -p "$corpus/$name" build/fuzz/artifacts/$name
  echo "== $name: ${seconds}s"
  if ! "$exe" "$corpus/$name" -max_total_time="$seconds" -timeout=1 -rss_limit_mb=2048 \
      -artifact_prefix="build/fuzz/artifacts/$name/" -print_final_stats=1 2>build/fuzz/$name.log; then
    echo "FAILED: $name (see build/fuzz/$name.log)"
    tail -40 build/fuzz/$name.log
    status=1
  else
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb" build/fuzz/$name.log || true
  fi
done
exit $status
