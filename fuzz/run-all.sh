#!/usr/bin/env bash
# Builds the fuzz preset and runs every fuzz target (or only the targets
# named as arguments, e.g. `fuzz/run-all.sh fuzz_zip`) for FUZZ_SECONDS
# seconds each (default 30), one after the other, on a corpus seeded from
# the committed archive fixtures and fuzz/seeds. Any crash, sanitizer
# report, leak or input slower than one second fails the run; the input
# that did it is kept in build/fuzz/artifacts/<target>/.
#
# FUZZ_KEEP_CORPUS=1 keeps what earlier runs added to build/fuzz/corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-30}"

cmake --preset fuzz >/dev/null
targets=(fuzz_zip fuzz_arj fuzz_lzh fuzz_libarchive fuzz_archive_pass fuzz_descriptions fuzz_wildcard fuzz_options
         fuzz_colorblock fuzz_patcher)
if [ $# -gt 0 ]; then targets=("$@"); fi
cmake --build --preset fuzz -j2 --target "${targets[@]}"

bin=build/fuzz/fuzz
corpus=build/fuzz/corpus
if [ "${FUZZ_KEEP_CORPUS:-0}" != 1 ]; then rm -rf "$corpus"; fi
mkdir -p "$corpus"

# Archive targets take one option byte (the listing's switches), then the
# archive: every fixture goes in under a few switch combinations.
seed_archives() {  # target, extension...
  local target=$1; shift
  mkdir -p "$corpus/$target"
  local n=0 ext f
  for ext in "$@"; do
    while IFS= read -r -d '' f; do
      for opt in 00 01 05 0b 1d 23; do
        { printf "\\x$opt"; cat "$f"; } > "$corpus/$target/seed-$n-$opt"
      done
      n=$((n + 1))
    done < <(find tests/archive/fixtures -type f -iname "*.$ext" -print0)
  done
}
seed_archives fuzz_zip zip
seed_archives fuzz_arj arj
seed_archives fuzz_lzh lzh lha
seed_archives fuzz_libarchive tar tgz tbz txz tzs lz lz4 gz xz 7z rar cab iso cpi deb rpm
# The whole pass: an option byte, a kind byte (0 ZIP, 1 ARJ, 2 LZH, 4 TGZ,
# 6 7Z), then the archive.
mkdir -p "$corpus/fuzz_archive_pass"
pass_seed() {  # kind byte, extension
  local f n=0
  while IFS= read -r -d '' f; do
    { printf "\\x01\\x$1"; cat "$f"; } > "$corpus/fuzz_archive_pass/seed-$2-$n"
    n=$((n + 1))
  done < <(find tests/archive/fixtures -type f -iname "*.$2" -print0)
}
pass_seed 00 zip; pass_seed 01 arj; pass_seed 02 lzh; pass_seed 04 tgz; pass_seed 06 7z
for t in descriptions wildcard options colorblock patcher; do
  mkdir -p "$corpus/fuzz_$t"
  if [ -d "fuzz/seeds/$t" ]; then cp fuzz/seeds/$t/* "$corpus/fuzz_$t/"; fi
done

status=0
for name in "${targets[@]}"; do
  exe="$bin/$name"
  [ -x "$exe" ] || { echo "FAILED: $name was not built"; status=1; continue; }
  mkdir -p "$corpus/$name" "build/fuzz/artifacts/$name"
  echo "== $name: ${seconds}s"
  # libarchive reserves a buffer as large as a length field claims (a cpio
  # name of 3 GB) before it finds the data too short, and gives up then;
  # the memory is never touched. Such reservations are let through; the
  # resident-memory limit still catches memory actually used.
  # Under the address sanitizer such a reservation costs seconds to map and
  # give back (a 283-byte input took 12 s, all of it in libarchive's
  # allocation and free), so these two targets get a longer limit per input.
  extra=()
  limit=1
  case "$name" in fuzz_libarchive|fuzz_archive_pass) extra=(-malloc_limit_mb=65536); limit=30 ;; esac
  if ! "$exe" "$corpus/$name" -max_total_time="$seconds" -timeout="$limit" -rss_limit_mb=2048 "${extra[@]}" \
      -artifact_prefix="build/fuzz/artifacts/$name/" -print_final_stats=1 \
      2>"build/fuzz/$name.log"; then
    echo "FAILED: $name (see build/fuzz/$name.log)"
    tail -40 "build/fuzz/$name.log"
    status=1
  else
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb|stat::slowest_unit_time_sec" \
      "build/fuzz/$name.log" || true
  fi
done
exit $status
