#!/usr/bin/env bash
# The window as a whole process, where it ends before its window opens or
# speaks on standard error: --version; no display (one line, status 1), both
# when no variable names one and when the one named cannot be reached; and
# settings that are not well-formed, named with their line and column while
# the window goes on (offscreen).
#
#   window_process_test.sh QUORVALE VERSION
set -euo pipefail

quorvale=$1
version=$2

source "$(dirname "${BASH_SOURCE[0]}")/shell_support.sh"

# expect_run DESCRIPTION STATUS STDOUT STDERR COMMAND...: the command's status
# and its whole standard output and error.
expect_run() {
  local description=$1 status=$2 out=$3 err=$4 got=0
  shift 4
  "$@" > "$work/out" 2> "$work/err" || got=$?
  [ "$got" = "$status" ] || fail "$description: status $got, not $status"
  [ "$(cat "$work/out")" = "$out" ] || fail "$description: printed '$(cat "$work/out")', not '$out'"
  [ "$(cat "$work/err")" = "$err" ] || fail "$description: said '$(cat "$work/err")', not '$err'"
}

no_display=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
expect_run "--version" 0 "quorvale $version" "" "${no_display[@]}" "$quorvale" --version
expect_run "no display" 1 "" "quorvale: no display to open the window on: neither DISPLAY nor WAYLAND_DISPLAY is set" \
  "${no_display[@]}" "$quorvale"
expect_run "-platform xcb without DISPLAY" 1 "" "quorvale: no display to open the window on: DISPLAY is not set" \
  "${no_display[@]}" "$quorvale" -platform xcb
# A display that nobody serves: Qt's platform plug-in fails to connect. The
# socket folder of its own keeps any real X server out of reach.
if [ -d /usr/lib/x86_64-linux-gnu/qt6/plugins/platforms ] || ls /usr/lib/*/qt6/plugins/platforms/libqxcb.so > /dev/null 2>&1; then
  expect_run "unreachable display" 1 "" "quorvale: cannot open the window: could not connect to display $work/no-server:0" \
    env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY="$work/no-server:0" "$quorvale"
fi

# Settings that are not well-formed: the line comes on standard error at
# start-up, read through a FIFO until it arrives, while the window runs.
printf '<quorvale>\n  <export><file></export>\n</quorvale>\n' > "$work/bad.xml"
mkfifo "$work/stderr"
QT_QPA_PLATFORM=offscreen "$quorvale" --config "$work/bad.xml" > /dev/null 2> "$work/stderr" &
window=$!
line=$(timeout 60 grep -m1 -v '^QStandardPaths:' "$work/stderr" || true)
[ "$line" = "quorvale: $work/bad.xml:2:19: not well-formed XML (Start-end tags mismatch); going on with empty settings" ] ||
  fail "settings not well-formed: the window said '$line'"

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "window process: all checks passed"
