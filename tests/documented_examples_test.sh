#!/usr/bin/env bash
# Runs every example that the documentation shows, as it is written, and
# checks what the documentation says of it.
#
# - The manual pages (man/*.1): each line between .EX and .EE is a command,
#   run on the installed programs and sample (cmake --install of BUILD_DIR
#   into a temporary prefix, its bin first on PATH). It must exit 0, or the
#   status that a comment line ".\" exit status: N" before the .EX gives.
# - The README's section on quorvale-find (to the next "## " heading): each
#   indented line "$ COMMAND" is run in a folder whose build/ holds
#   quorvale-find beside the config.xml of the sample that make run makes
#   (200,000 records, seed 1), on a terminal as a person would; the indented
#   lines after it are its output, which must be what it prints, and it must
#   exit 0.
#
#   documented_examples_test.sh CMAKE BUILD_DIR SOURCE_DIR
set -euo pipefail

cmake=$1
build_dir=$(cd "$2" && pwd)
source_dir=$(cd "$3" && pwd)
readme_records=200000

source "$(dirname "${BASH_SOURCE[0]}")/shell_support.sh"
manifest="$build_dir/install_manifest_find.txt"
keep_file "$manifest"
examples=0

# --- the manual pages, on the installed sample ------------------------------
prefix="$work/prefix"
"$cmake" --install "$build_dir" --prefix "$prefix" --component find > "$work/install.log"

# One line per example: STATUS<TAB>COMMAND, roff's escapes undone.
page_examples() {
  awk '
    /^\.\\" exit status: [0-9]+$/ { status = $NF; next }
    /^\.EX/ { in_example = 1; next }
    /^\.EE/ { in_example = 0; status = ""; next }
    in_example && NF { print (status == "" ? 0 : status) "\t" $0 }
  ' "$1" | sed -e 's/\\-/-/g' -e "s/\\\\(aq/'/g" -e 's/\\(dq/"/g' -e 's/\\e/\\/g' -e 's/\\&//g'
}

for page in "$source_dir"/man/*.1; do
  while IFS=$'\t' read -r expected command; do
    examples=$((examples + 1))
    folder="$work/page-example-$examples"
    mkdir "$folder"
    status=0
    (cd "$folder" && PATH="$prefix/bin:$PATH" bash -o pipefail -c "$command") > "$folder/out" 2> "$folder/err" ||
      status=$?
    if [ "$status" != "$expected" ]; then
      cat "$folder/err" >&2
      fail "$(basename "$page"): '$command' exited $status, the page documents $expected"
    fi
  done < <(page_examples "$page")
done

# --- the README, on the sample of make run ------------------------------------
readme_dir="$work/readme"
mkdir -p "$readme_dir/build"
cp "$build_dir/quorvale-find" "$readme_dir/build/"
"$build_dir/quorvale-sample" --records $readme_records --seed 1 --out "$readme_dir/build/sample" > /dev/null 2>&1
cp "$readme_dir/build/sample/config.xml" "$readme_dir/build/config.xml"

# The section's examples as lines "$ COMMAND" and "> OUTPUT LINE".
awk '
  /^## / { in_section = ($0 ~ /^## quorvale-find/); next }
  !in_section { next }
  /^    \$ / { print "$ " substr($0, 7); in_example = 1; next }
  /^    / && in_example { print "> " substr($0, 5); next }
  { in_example = 0 }
' "$source_dir/README.md" > "$work/readme-examples"
[ -s "$work/readme-examples" ] || fail "README.md shows no example in its quorvale-find section"

# check_readme_example COMMAND EXPECTED_FILE
check_readme_example() {
  local command=$1 expected=$2 status=0
  examples=$((examples + 1))
  # script gives the command a terminal; its line ends are the terminal's.
  (cd "$readme_dir" && script -qec "$command" /dev/null) < /dev/null > "$work/got.raw" 2>&1 || status=$?
  sed 's/\r*$//' "$work/got.raw" > "$work/got"
  if [ "$status" -ne 0 ]; then
    cat "$work/got" >&2
    fail "README: '$command' exited $status"
  elif ! diff "$expected" "$work/got" > "$work/diff"; then
    cat "$work/diff" >&2
    fail "README: '$command' prints other lines than the README shows (< README, > printed)"
  fi
}
command=
: > "$work/expected"
while IFS= read -r line; do
  case $line in
    '$ '*)
      [ -z "$command" ] || check_readme_example "$command" "$work/expected"
      command=${line#\$ }
      : > "$work/expected"
      ;;
    '> '*) printf '%s\n' "${line#> }" >> "$work/expected" ;;
  esac
done < "$work/readme-examples"
[ -z "$command" ] || check_readme_example "$command" "$work/expected"

if [ "$failures" -ne 0 ]; then
  echo "$failures of $examples examples failed" >&2
  exit 1
fi
echo "documented examples: all $examples as documented"
