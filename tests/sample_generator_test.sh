#!/usr/bin/env bash
# Checks the sample-directory generator and tools/prepare-sample.
#
#   sample_generator_test.sh GENERATOR PREPARE_SAMPLE FIND
#
# FIND (quorvale-find) names the result columns, in their order.
set -euo pipefail
export LC_ALL=C

generator=$(realpath "$1")
prepare=$(realpath "$2")
find=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CACHE_HOME="$work/cache"  # no run reads or writes the user's cache

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
# expect DESCRIPTION ACTUAL OPERATOR EXPECTED (a test(1) comparison)
expect() {
  if ! [ "$2" "$3" "$4" ]; then
    fail "$1: got '$2', expected $3 '$4'"
  fi
}

records=2000
"$generator" --records $records --seed 7 --out "$work/a" 2>"$work/a.log"
"$generator" --records $records --seed 7 --out "$work/b" 2>/dev/null
"$generator" --records $records --seed 8 --out "$work/c" 2>/dev/null

# --- determinism -----------------------------------------------------------
for file in town.txt street.txt subscriber.txt sample-facts.txt; do
  cmp -s "$work/a/$file" "$work/b/$file" || fail "$file differs between two runs with the same seed"
done
# config.xml differs only in the directory it names.
diff -q <(sed "s#$work/a/#DIR/#" "$work/a/config.xml") <(sed "s#$work/b/#DIR/#" "$work/b/config.xml") >/dev/null ||
  fail "config.xml differs between two runs with the same seed"
cmp -s "$work/a/subscriber.txt" "$work/c/subscriber.txt" && fail "another seed gives the same subscriber file"
cmp -s "$work/a/town.txt" "$work/c/town.txt" && fail "another seed gives the same town file"
grep -q "^quorvale-sample: $records records, [0-9]* bytes" "$work/a.log" || fail "no summary line: $(cat "$work/a.log")"

# --- arguments -------------------------------------------------------------
for arguments in "--records 99 --out $work/x" "--out $work/x" "--records 12ab --out $work/x" \
                 "--records 500" "--records 500 --out $work/x --seed" "--records 500 --out $work/x --colour"; do
  # shellcheck disable=SC2086
  if "$generator" $arguments 2>/dev/null; then
    fail "accepted: $arguments"
  fi
done
[ -e "$work/x/subscriber.txt" ] && fail "wrote a sample for bad arguments"

cd "$work/a"
fact() { sed -n "s/^$1=//p" sample-facts.txt; }

# --- town and street files -------------------------------------------------
expect "records in the facts" "$(fact records)" = $records
towns=$(wc -l < town.txt)
expect "towns" "$towns" -ge 300
expect "towns" "$towns" -le 2000
expect "towns in the facts" "$(fact towns)" = "$towns"
expect "bad or repeated town numbers" "$(awk -F';' '
  $1 !~ /^[1-9][0-9]*$/ || $1 > 4999 || seen[$1]++ || $2 == "" { bad++ }
  END { print bad + 0 }' town.txt)" = 0
expect "streets in the facts" "$(fact streets)" = "$(wc -l < street.txt)"
expect "street lines of unknown towns or without a name" "$(awk -F';' '
  FILENAME == ARGV[1] { town[$1] = 1; next }
  !($2 in town) || $3 == "" { bad++ }
  END { print bad + 0 }' town.txt street.txt)" = 0
expect "towns without streets" "$(awk -F';' '
  FILENAME == ARGV[1] { streets[$2]++; next }
  !($1 in streets) { bad++ }
  END { print bad + 0 }' street.txt town.txt)" = 0
# Interleaved: the street file changes town on most lines.
expect "town changes in the street file" "$(awk -F';' 'NR > 1 && $2 != last { changes++ } { last = $2 } END { print changes + 0 }' street.txt)" -gt \
  "$(($(wc -l < street.txt) / 2))"

# --- subscriber records ----------------------------------------------------
# A record starts on a line that starts with a digit; CR before LF is no part
# of the fields.
expect "records" "$(grep -c '^[0-9]' subscriber.txt)" = $records
expect "records with an unknown town or street" "$(awk -F';' '
  FILENAME == ARGV[1] { town[$1] = 1; next }
  FILENAME == ARGV[2] { streets[$2]++; next }
  /^[0-9]/ && (!($2 in town) || $3 !~ /^[0-9]+$/ || $3 + 0 >= streets[$2]) { bad++ }
  END { print bad + 0 }' town.txt street.txt subscriber.txt)" = 0
expect "malformed phone numbers" "$(awk -F';' '
  /^[0-9]/ && !($1 ~ /^0[1-9][0-9][0-9]?-[1-9][0-9]*$/ && length($1) == 11) { bad++ }
  END { print bad + 0 }' subscriber.txt)" = 0
expect "three-digit area codes" "$(grep -c '^0[1-9][0-9]-' subscriber.txt)" -gt 0
expect "four-digit area codes" "$(grep -c '^0[1-9][0-9][0-9]-' subscriber.txt)" -gt 0
expect "towns with more than one area code" "$(awk -F';' '
  /^[0-9]/ { split($1, phone, "-"); if (($2 in code) && code[$2] != phone[1]) bad++; code[$2] = phone[1] }
  END { print bad + 0 }' subscriber.txt)" = 0
expect "repeated phone numbers" "$(grep '^[0-9]' subscriber.txt | cut -d';' -f1 | sort | uniq -d | wc -l)" = 0
expect "malformed or untied postal codes" "$(awk -F';' '
  /^[0-9]/ {
    sub(/\r$/, "")
    if ($7 !~ /^[1-9][0-9][0-9][0-9][A-Z][A-Z]$/) bad++
    street = $2 ";" $3
    if ((street in code) && code[street] != $7) bad++
    if (($7 in place) && place[$7] != street) bad++
    code[street] = $7; place[$7] = street
  }
  END { print bad + 0 }' subscriber.txt)" = 0
house_numbers=$(awk -F';' '/^[0-9]/ { print $5 }' subscriber.txt)
expect "house numbers with a leading zero" "$(grep -c '^0[1-9]' <<< "$house_numbers")" -gt 0
expect "house number 0" "$(grep -c '^0$' <<< "$house_numbers")" -gt 0
expect "house numbers with a letter" "$(grep -c '^[1-9][0-9]*[a-zA-Z]$' <<< "$house_numbers")" -gt 0
expect "house numbers of another shape" "$(grep -vc '^[0-9][0-9]*[a-zA-Z]\{0,1\}$' <<< "$house_numbers")" = 0
expect "second name parts" "$(awk -F';' '/^[0-9]/ && NF == 10 { sub(/\r$/, ""); if ($10 == "van der") n++ } END { print n + 0 }' subscriber.txt)" -gt 0
expect "accented letters in Windows-1252" "$(grep -c $'[\xe9\xeb\xf6\xfc\xe7]' subscriber.txt)" -gt 0
python3 -c 'import sys; open(sys.argv[1], "rb").read().decode("utf-8")' subscriber.txt 2>/dev/null &&
  fail "subscriber.txt is valid UTF-8, not Windows-1252"

# --- awkward records, present and rare ---------------------------------------
two_line=$(grep -vc '^[0-9]' subscriber.txt || true)
expect "two-line records" "$two_line" -ge 1
expect "two-line records" "$two_line" -le $((records / 50))
expect "second lines not starting with a letter" "$(grep -v '^[0-9]' subscriber.txt | grep -vc '^[A-Za-z]' || true)" = 0
short=$(awk -F';' '/^[0-9]/ { sub(/\r$/, ""); if (NF < 10 && NF != 9) n++ } END { print n + 0 }' subscriber.txt)
expect "short records" "$short" -ge 1
expect "short records" "$short" -le $((records / 50))
expect "seven-field records" "$(awk -F';' '/^[0-9]/ { sub(/\r$/, ""); if (NF == 7) n++ } END { print n + 0 }' subscriber.txt)" -ge 1
# Records ending in CR LF (not the inner line break of a two-line record).
crlf=$(awk '/^[0-9]/ && carriage_return { n++ } { carriage_return = /\r$/ } END { print n + carriage_return }' subscriber.txt)
expect "CR LF records" "$crlf" -ge 1
expect "CR LF records" "$crlf" -le $((records / 50))
recased=$(awk -F';' '/^[0-9]/ && ($8 ~ /^[A-Z][A-Z]+$/ || $8 ~ /^[a-z][a-z]+$/) { n++ } END { print n + 0 }' subscriber.txt)
expect "surnames in another case" "$recased" -ge 1
expect "surnames in another case" "$recased" -le $((records / 50))

# --- the facts occur ---------------------------------------------------------
surname_count() {
  awk -F';' -v name="$1" '/^[0-9]/ && tolower($8) == tolower(name) { n++ } END { print n + 0 }' subscriber.txt
}
rare=$(fact rare_surname)
expect "rare surname is ASCII" "$(printf '%s' "$rare" | tr -d 'A-Za-z -')" = ""
expect "rare surname count" "$(surname_count "$rare")" = "$(fact rare_surname_count)"
expect "rare surname count" "$(surname_count "$rare")" -ge 1
expect "rare surname count" "$(surname_count "$rare")" -le 20
common=$(fact common_surname)
common_count=$(surname_count "$common")
expect "common surname count" "$common_count" = "$(fact common_surname_count)"
expect "common surname share" "$common_count" -ge $((records / 100))
expect "common surname share" "$common_count" -le $((records * 3 / 100))
expect "common surname as written" \
  "$(awk -F';' -v name="$common" '/^[0-9]/ && $8 == name { n++ } END { print n + 0 }' subscriber.txt)" -gt $((common_count / 2))
expect "rarest surname count" "$(awk -F';' '/^[0-9]/ && NF > 8 { n[tolower($8)]++ } END { m = 1e9; for (s in n) if (n[s] < m) m = n[s]; print m }' subscriber.txt)" = 1
expect "records with the postal code" "$(awk -F';' -v code="$(fact postal_code)" '/^[0-9]/ { sub(/\r$/, ""); if ($7 == code) n++ } END { print n + 0 }' subscriber.txt)" -ge 1
expect "records with the phone number" "$(grep -c "^$(fact area_code)-$(fact number);" subscriber.txt)" -ge 1
expect "records with the town and street" "$(awk -F';' -v town="$(fact town)" -v street="$(fact street)" '/^[0-9]/ && $2 == town && $3 == street { n++ } END { print n + 0 }' subscriber.txt)" -ge 1
expect "records of the town alone against the busiest town's" \
  "$(awk -F';' -v town="$(fact town_alone)" '/^[0-9]/ && $2 == town { n++ } END { print n + 0 }' subscriber.txt)" = \
  "$(awk -F';' '/^[0-9]/ { n[$2]++ } END { for (t in n) if (n[t] > most) most = n[t]; print most }' subscriber.txt)"

# --- config.xml --------------------------------------------------------------
# The columns as quorvale-find writes them for this sample: its tsv header.
columns=$("$find" --config "$work/a/config.xml" --format tsv --surname "$rare" | sed -n 1p) ||
  fail "quorvale-find found no row of the rare surname"
python3 - "$work/a" "$columns" <<'PYTHON' || fail "config.xml"
import os, sys
from xml.dom import minidom

directory = sys.argv[1]
path = os.path.join(directory, "config.xml")
assert open(path, "rb").read().startswith(b'<?xml version="1.0" encoding="UTF-8"?>'), "no UTF-8 declaration"
root = minidom.parse(path).documentElement
assert root.tagName == "quorvale", root.tagName

def text(*names):
    node = root
    for name in names:
        node = [child for child in node.childNodes if child.nodeType == child.ELEMENT_NODE and child.tagName == name][0]
    return "".join(child.data for child in node.childNodes if child.nodeType == child.TEXT_NODE)

assert text("export", "file", "seperator") == "|"
assert text("export", "clipboard", "seperator") == "\t"
for name in ("town.txt", "street.txt", "subscriber.txt"):
    assert text("data", "location", name) == os.path.join(os.path.realpath(directory), name), name
assert text("data", "codepage") == "windows-1252"
# One titled column for each column of the rows, in their order, and no more.
keys = sys.argv[2].split("\t")
assert len(keys) > 1 and all(keys), keys
listview = [child.tagName for child in root.getElementsByTagName("listview")[0].childNodes
            if child.nodeType == child.ELEMENT_NODE]
assert listview == ["column%d" % n for n in range(1, len(keys) + 1)], (listview, keys)
names = [text("interface", "listview", "column%d" % n, "name") for n in range(1, len(keys) + 1)]
assert all(names) and len(set(names)) == len(names), names
sizes = [int(text("interface", "listview", "column%d" % n, "size")) for n in range(1, len(keys) + 1)]
assert all(size > 0 for size in sizes) and sum(sizes) <= 560, sizes
assert [text("interface", "listview", "column%d" % n, "index") for n in range(1, len(keys) + 1)] == \
    [str(n) for n in range(len(keys))]
PYTHON

# --- prepare-sample ----------------------------------------------------------
mkdir "$work/build"
ln -s "$generator" "$work/build/quorvale-sample"
sample="$work/sample"
"$prepare" "$work/build" "$sample" 500 > "$work/prepare.log"
grep -q "made" "$work/prepare.log" || fail "prepare-sample did not say it made the sample: $(cat "$work/prepare.log")"
expect "prepared records" "$(sed -n 's/^records=//p' "$sample/sample-facts.txt")" = 500
cmp -s "$sample/config.xml" "$work/build/config.xml" || fail "config.xml not copied beside the program"

made=$(stat -c '%y' "$sample/subscriber.txt")
rm -f "$work/build/config.xml"
"$prepare" "$work/build" "$sample" 500 > "$work/prepare.log"
grep -q "kept" "$work/prepare.log" || fail "prepare-sample did not keep the sample: $(cat "$work/prepare.log")"
expect "kept sample's subscriber file" "$(stat -c '%y' "$sample/subscriber.txt")" = "$made"
cmp -s "$sample/config.xml" "$work/build/config.xml" || fail "config.xml not copied for a kept sample"

"$prepare" "$work/build" "$sample" 600 > /dev/null
expect "records after a new count" "$(sed -n 's/^records=//p' "$sample/sample-facts.txt")" = 600
"$prepare" "$work/build" "$sample" 600 3 > /dev/null
expect "seed after a new seed" "$(sed -n 's/^seed=//p' "$sample/sample-facts.txt")" = 3
if "$prepare" "$work/build" "$sample" 6x0 2>/dev/null; then
  fail "prepare-sample accepted a record count of 6x0"
fi

# --busy-town gives the busiest town that share of the records, for benchmarks.
"$generator" --records 20000 --seed 7 --busy-town 10 --out "$work/busy" 2>/dev/null
busy_town=$(sed -n 's/^town_alone=//p' "$work/busy/sample-facts.txt")
busy_count=$(awk -F';' -v town="$busy_town" '$2 == town' "$work/busy/subscriber.txt" | wc -l)
[ "$busy_count" -ge 1800 ] && [ "$busy_count" -le 2200 ] ||
  fail "--busy-town 10 gave town $busy_town $busy_count of 20000 records"
if "$generator" --records 500 --busy-town 91 --out "$work/y" 2>/dev/null; then
  fail "accepted --busy-town 91"
fi

if [ $failures -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
