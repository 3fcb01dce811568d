#!/usr/bin/env bash
# The Windows programs under Wine on a real terminal (tmux): a listing with
# its colours and a page stop, an archive listed with /Z, a copy of the
# lister edited with huesmith, a file patched with shellfix.
#
# end_to_end.sh PELM.EXE HUESMITH.EXE SHELLFIX.EXE WINEPREFIX
# Exit 0 when every step passes, 77 when tmux or Wine is missing.
set -u
pelm=$1 huesmith=$2 shellfix=$3
export WINEPREFIX=$4 WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
command -v tmux >/dev/null && command -v wine >/dev/null || exit 77

tmp=$(mktemp -d)
sock=$tmp/tmux.sock
trap 'tmux -S "$sock" kill-server 2>/dev/null; rm -rf "$tmp"' EXIT
failures=0

# start WINDOW DIR COMMAND...: runs a Windows program in DIR in an 80 x 25
# window, notes its exit code in DIR/rc and keeps the window open.
start() {
  local window=$1 dir=$2
  shift 2
  printf 'cd %q || exit 1\nexport TERM=xterm-256color\nunset NO_COLOR PELM HUESMITH SHELLFIX\nwine %s 2>/dev/null\necho $? > %q\nsleep 300\n' \
    "$dir" "$*" "$dir/rc" > "$tmp/$window.sh"
  if tmux -S "$sock" has-session 2>/dev/null; then
    tmux -S "$sock" new-window -d -n "$window" "bash $tmp/$window.sh"
  else
    tmux -S "$sock" new-session -d -x 80 -y 25 -s e2e -n "$window" "bash $tmp/$window.sh"
  fi
}
screen() { tmux -S "$sock" capture-pane -p ${2:+-e} -t "e2e:$1"; }
keys() { tmux -S "$sock" send-keys -t "e2e:$1" "${@:2}"; }
# wait_for WINDOW TEXT: up to two minutes (a fresh Wine prefix starts slowly).
wait_for() {
  for _ in $(seq 600); do
    screen "$1" | grep -qF -- "$2" && return 0
    sleep 0.2
  done
  return 1
}
exit_code() {
  for _ in $(seq 600); do
    [ -s "$1/rc" ] && { cat "$1/rc"; return; }
    sleep 0.2
  done
  echo none
}
fail() {
  echo "FAILED: $1"
  [ -n "${2:-}" ] && screen "$2"
  failures=$((failures + 1))
}

# --- A listing: the colours reach the terminal.
list=$tmp/list
mkdir -p "$list/sub"
head -c 300 /dev/zero > "$list/prog.exe"
echo n > "$list/notes.txt"
start list "$list" "$pelm" /1 /N /-P
if wait_for list ") free" && [ "$(exit_code "$list")" = 0 ]; then
  shown=$(screen list e)
  # An executable in bright red, a folder black on grey, a text file cyan.
  grep -qF $'\e[91mprog     exe' <<<"$shown" || fail "prog.exe is not bright red" list
  grep -q $'\e\\[30m\e\\[47mSUB' <<<"$shown" || fail "the folder is not black on grey" list
  grep -q $'\e\\[36m\\(\e\\[40m\\)\\?notes    txt' <<<"$shown" || fail "notes.txt is not cyan" list
else
  fail "the listing did not finish" list
fi

# --- A page stop waits for a key.
page=$tmp/page
mkdir -p "$page"
for i in $(seq 40); do echo x > "$page/f$i.dat"; done
start page "$page" "$pelm" /1 /N /P
if wait_for page "Press any key to continue"; then
  sleep 1
  screen page | grep -qF ") free" && fail "the listing went on past the page stop" page
  [ -s "$page/rc" ] && fail "the program ended at the page stop" page
  keys page Space
  wait_for page ") free" || fail "the listing did not go on after a key" page
  [ "$(exit_code "$page")" = 0 ] || fail "the paged listing did not end with 0" page
else
  fail "no page stop" page
fi

# --- /Z lists what a ZIP holds.
zipdir=$tmp/zip
mkdir -p "$zipdir"
if command -v zip >/dev/null; then
  (cd "$zipdir" && echo "inside" > inner.txt && zip -q pack.zip inner.txt && rm inner.txt)
  start zip "$zipdir" "$pelm" /Z /1 /N /-P
  if wait_for zip ") free"; then
    screen zip | grep -qi "inner" || fail "/Z did not list the archive's entry" zip
    [ "$(exit_code "$zipdir")" = 0 ] || fail "/Z did not end with 0" zip
  else
    fail "the /Z listing did not finish" zip
  fi
fi

# --- huesmith edits a copy of the lister: one colour byte changes.
tools=$tmp/tools
mkdir -p "$tools"
cp "$pelm" "$tools/pelm.exe"
cp "$huesmith" "$tools/huesmith.exe"
marker=$(LC_ALL=C grep -obUaP '\x08\xF5QW\xF7PELM' "$pelm" | head -1 | cut -d: -f1)
start edit "$tools" huesmith.exe
if [ -z "$marker" ]; then
  fail "the lister carries no colour block"
elif wait_for edit "Bright Red"; then
  keys edit F2
  wait_for edit "Brght Magenta" || fail "F2 did not change the colour" edit
  keys edit F10
  wait_for edit "New Colors saved to " || fail "F10 did not save" edit
  # Wine's terminal input holds a lone Esc as the start of a sequence
  # until the next byte comes: a second Esc lets the first through.
  keys edit Escape Escape
  [ "$(exit_code "$tools")" = 0 ] || fail "huesmith did not end with 0" edit
  screen edit | grep -qF "Bright Red" && fail "the user's screen did not come back" edit
  # cmp counts from 1 and shows bytes in octal: 12 (light red) to 13 (light magenta).
  expected="$((marker + 19)) 14 15"
  changed=$(cmp -l "$pelm" "$tools/pelm.exe" | awk '{print $1, $2, $3}')
  [ "$changed" = "$expected" ] || fail "the copy changed otherwise than one colour byte: $changed (expected $expected)"
else
  fail "huesmith did not show its screen" edit
fi

# --- shellfix patches a command file: DIR becomes DOR.
fix=$tmp/fix
mkdir -p "$fix"
{ head -c 1000 /dev/zero | tr '\0' 'x'; printf '\003DIR'; head -c 3000 /dev/zero | tr '\0' 'y'; } > "$fix/command.com"
cp "$fix/command.com" "$tmp/command.orig"
start fix "$fix" "$shellfix" command.com
if wait_for fix "Are you sure (Y/N)?"; then
  keys fix y
  wait_for fix "succesfull" || fail "shellfix did not report the patch" fix
  [ "$(exit_code "$fix")" = 0 ] || fail "shellfix did not end with 0" fix
  changed=$(cmp -l "$tmp/command.orig" "$fix/command.com" | awk '{print $1, $2, $3}')
  [ "$changed" = "1003 111 117" ] || fail "the patch changed otherwise than I to O: $changed"
else
  fail "shellfix did not ask" fix
fi

exit $((failures > 0))
