#!/usr/bin/env bash
# Runs a GUI test program as a desktop user's window would run: on a virtual
# display of its own (Xvfb, which picks a free display number itself) under
# the openbox window manager, started once openbox has taken the screen (its
# --startup command). HOME and the runtime folder are a temporary folder of
# its own, removed at the end.
#
#   tests/under_window_manager.sh PROGRAM [ARGUMENT...]
#
# Exits with the program's status, or 77 (skipped) when Xvfb or openbox is
# missing.
set -euo pipefail

if [ "${1:-}" = "--inside-openbox" ]; then
  # Run by openbox: the program, its output and status kept, then openbox ended.
  work=$2
  shift 2
  set +e
  QT_QPA_PLATFORM=xcb "$@" > "$work/output" 2>&1
  echo $? > "$work/status"
  openbox --exit
  exit 0
fi

if [ $# -lt 1 ]; then
  echo "usage: tests/under_window_manager.sh PROGRAM [ARGUMENT...]" >&2
  exit 2
fi
for tool in Xvfb openbox; do
  if ! command -v "$tool" > /dev/null; then
    echo "under_window_manager: $tool is missing (scripts/install-deps installs it): skipped"
    exit 77
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvale-wm-XXXXXX")
xvfb=
cleanup() {
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2> /dev/null || true
    wait "$xvfb" 2> /dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/home" "$work/run"
chmod 700 "$work/run"
export HOME=$work/home XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache

# Xvfb writes its display number into the FIFO once it takes connections. The
# number is drawn at random (tests/virtual_display.py says why); a taken one
# makes Xvfb exit at once, and another is drawn.
mkfifo "$work/display"
display=
for _ in $(seq 20); do
  Xvfb ":$((1000 + RANDOM % 29000))" -displayfd 3 -screen 0 1024x768x24 -nolisten tcp \
    3> "$work/display" 2> "$work/xvfb.log" &
  xvfb=$!
  read -r display < "$work/display" || true
  [ -z "$display" ] || break
  wait "$xvfb" 2> /dev/null || true
  xvfb=
done
if [ -z "$display" ]; then
  echo "under_window_manager: Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
export DISPLAY=:$display

self=$(realpath "$0")
program=$(realpath "$1")
shift
command=$(printf '%q ' "$self" --inside-openbox "$work" "$program" "$@")
openbox --sm-disable --startup "$command" > "$work/openbox.log" 2>&1 || true
if [ -f "$work/output" ]; then
  cat "$work/output"
fi
if [ ! -f "$work/status" ]; then
  echo "under_window_manager: openbox did not run the program:" >&2
  cat "$work/openbox.log" >&2
  exit 1
fi
exit "$(cat "$work/status")"
