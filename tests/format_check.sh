#!/usr/bin/env bash
# Every C++ file of src/, tests/, fuzz/, bench/ and tools/ as clang-format
# writes it with the project's .clang-format (`make format` applies it).
# Skipped (77) without clang-format 14, the version the style is written for:
# other versions place some lines differently.
#
#   tests/format_check.sh SOURCE_DIR
set -uo pipefail
source_dir=$1

formatter=
for candidate in clang-format-14 clang-format; do
  if command -v "$candidate" > /dev/null && "$candidate" --version | grep -q 'version 14\.'; then
    formatter=$candidate
    break
  fi
done
if [ -z "$formatter" ]; then
  echo "format_check: skipped: no clang-format 14 (install clang-format; scripts/install-deps test does)" >&2
  exit 77
fi

cd "$source_dir" || exit 1
mapfile -t files < <(tools/cpp-files)
if [ ${#files[@]} -eq 0 ]; then
  echo "format_check: no C++ file found under $source_dir" >&2
  exit 1
fi
# One run over every file; each place it would change is an error line
# "FILE:LINE:COLUMN: error: code should be clang-formatted".
report=$("$formatter" --dry-run --Werror "${files[@]}" 2>&1)
status=$?
mapfile -t unformatted < <(printf '%s\n' "$report" | sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: .*/\1/p' | LC_ALL=C sort -u)
if [ ${#unformatted[@]} -ne 0 ]; then
  echo "format_check: not formatted (run make format): ${unformatted[*]}" >&2
  exit 1
fi
if [ $status -ne 0 ]; then
  echo "format_check: $formatter failed: $report" >&2
  exit 1
fi
echo "format_check: ${#files[@]} files formatted"
