#!/usr/bin/env bash
# Checks a manual page against its program: every long option that
# `PROGRAM --help` names is described in the page's OPTIONS section, and
# every option described there is one that --help names. Then the page must
# render without a warning from man.
#
#   manual_page_test.sh PROGRAM PAGE
set -euo pipefail

program=$1
page=$2

source "$(dirname "${BASH_SOURCE[0]}")/shell_support.sh"

"$program" --help > "$work/help.txt"
grep -oE -- '--[a-z][a-z-]*' "$work/help.txt" | sort -u > "$work/from-help"

# In OPTIONS, the line after each .TP names the option; roff writes "-" as "\-".
awk '
  /^\.SH/ { in_options = ($0 ~ /^\.SH +"?OPTIONS"?$/); next }
  in_options && /^\.TP/ { take = 1; next }
  take { print; take = 0 }
' "$page" | sed 's/\\-/-/g' | grep -oE -- '--[a-z][a-z-]*' | sort -u > "$work/from-page" || true

failures=0
if [ ! -s "$work/from-page" ]; then
  echo "FAIL: $page describes no option in OPTIONS" >&2
  failures=$((failures + 1))
fi
while read -r option; do
  echo "FAIL: $option is in --help but not in the OPTIONS of $page" >&2
  failures=$((failures + 1))
done < <(comm -23 "$work/from-help" "$work/from-page")
while read -r option; do
  echo "FAIL: $option is in the OPTIONS of $page but not in --help" >&2
  failures=$((failures + 1))
done < <(comm -13 "$work/from-help" "$work/from-page")

if command -v man > /dev/null; then
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" > "$work/rendered" 2> "$work/warnings" ||
    { echo "FAIL: man -l $page failed" >&2; failures=$((failures + 1)); }
  if [ -s "$work/warnings" ]; then
    cat "$work/warnings" >&2
    echo "FAIL: man warns about $page" >&2
    failures=$((failures + 1))
  fi
fi

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "$page: $(wc -l < "$work/from-page") options, the same as --help names"
