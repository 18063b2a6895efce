#!/usr/bin/env bash
# Starts the window as a whole process on the offscreen platform and checks
# that it reads the user's settings: $XDG_CONFIG_HOME/quorvale/config.xml
# names as town file a FIFO that nothing else names, and the window's opening
# of it at start-up is what lets a writer's open of the FIFO return. Then the
# same with --config FILE, which comes before the user's file.
#
#   window_settings_test.sh QUORVALE
set -euo pipefail

quorvale=$1

source "$(dirname "${BASH_SOURCE[0]}")/shell_support.sh"

# settings FILE TOWN_FILE: a config.xml whose town file is TOWN_FILE.
settings() {
  mkdir -p "$(dirname "$1")"
  cat > "$1" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<quorvale><data><location>
  <town.txt>$2</town.txt><street.txt>$work/none.txt</street.txt><subscriber.txt>$work/none.txt</subscriber.txt>
</location></data></quorvale>
XML
}

# opened_by_window FIFO ARGUMENT...: starts the window with the arguments
# and says whether it opened FIFO within 60 seconds.
opened_by_window() {
  local fifo=$1
  shift
  XDG_CONFIG_HOME="$work/xdg" QT_QPA_PLATFORM=offscreen "$quorvale" "$@" > "$work/window.log" 2>&1 &
  window=$!
  local status=0
  # The open for writing waits until a reader has opened the FIFO.
  timeout 60 bash -c 'exec 3> "$1"' opener "$fifo" || status=1
  kill "$window" 2> /dev/null || true
  wait "$window" 2> /dev/null || true
  window=
  return $status
}

mkfifo "$work/user-towns" "$work/named-towns"
settings "$work/xdg/quorvale/config.xml" "$work/user-towns"
settings "$work/named.xml" "$work/named-towns"

opened_by_window "$work/user-towns" ||
  { cat "$work/window.log" >&2; fail "the window did not read \$XDG_CONFIG_HOME/quorvale/config.xml"; }
opened_by_window "$work/named-towns" --config "$work/named.xml" ||
  { cat "$work/window.log" >&2; fail "the window did not read the file named by --config"; }

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "window settings: all checks passed"
