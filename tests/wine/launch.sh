#!/usr/bin/env bash
# Runs one Windows test program under Wine for CTest (the Windows build's
# emulator): launch.sh PROGRAM.EXE ARGS...
#
# Wine now and then fails to start a program at all: the process ends
# with an error code before the program's first line of output. A test
# program always writes a line before its first test runs and flushes
# what each test writes, so a failure with no standard output at all is
# Wine's and not the test's; that start is tried once more, and said so
# on standard error. Any other result is passed on as it is.
set -u
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for attempt in 1 2; do
  wine "$@" | tee "$out"
  rc=${PIPESTATUS[0]}
  if [ "$rc" -eq 0 ] || [ -s "$out" ] || [ "$attempt" -eq 2 ]; then
    exit "$rc"
  fi
  echo "launch.sh: Wine ended $1 with exit code $rc before it wrote anything; starting it again" >&2
done
