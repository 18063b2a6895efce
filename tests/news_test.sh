#!/usr/bin/env bash
# Checks that the release being built is the newest one everywhere users see
# releases: NEWS.md, the AppStream data (same version and date) and the
# Debian changelog made from NEWS.md, which dpkg must read with every release
# of NEWS.md in it, each later than the one below it.
#
#   news_test.sh SOURCE_DIR VERSION
set -euo pipefail

source_dir=$1
version=$2
news="$source_dir/NEWS.md"
metainfo="$source_dir/resources/quorvale.metainfo.xml"

source "$(dirname "${BASH_SOURCE[0]}")/shell_support.sh"

sed -n 's/^## \([0-9][0-9.]*\) (\([0-9-]*\)\( [0-9:]*\)\{0,1\})$/\1 \2/p' "$news" > "$work/news-releases"
[ -s "$work/news-releases" ] || fail "$news names no release"
read -r news_version news_date < "$work/news-releases" || true
[ "$news_version" = "$version" ] || fail "the newest release of NEWS.md is $news_version, the build's version $version"

release=$(grep -m1 -o '<release version="[^"]*" date="[^"]*"' "$metainfo" || true)
[ "$release" = "<release version=\"$version\" date=\"$news_date\"" ] ||
  fail "the newest release of $metainfo is '$release', not version $version of $news_date"

"$source_dir/tools/make-changelog" "$news" quorvale "$version" "Test Builder <builder@example.org>" "$work/changelog.gz"
zcat "$work/changelog.gz" > "$work/changelog"
if command -v dpkg-parsechangelog > /dev/null; then
  dpkg-parsechangelog -l "$work/changelog" --all --format rfc822 > "$work/parsed" 2> "$work/dpkg.log" ||
    { cat "$work/dpkg.log" >&2; fail "dpkg-parsechangelog does not read the changelog made from $news"; }
  sed -n 's/^Version: //p' "$work/parsed" > "$work/changelog-versions"
  cut -d' ' -f1 "$work/news-releases" | diff - "$work/changelog-versions" > "$work/diff" ||
    { cat "$work/diff" >&2; fail "the changelog's releases are not those of $news"; }
  # Each release later than the one before it (lintian refuses the same date).
  sed -n 's/^Timestamp: //p' "$work/parsed" | awk 'NR > 1 && $1 >= previous { bad = 1 } { previous = $1 } END { exit bad }' ||
    fail "the releases of $news are not each later than the one below it"
fi
# A version that NEWS.md does not have at its top is refused.
if "$source_dir/tools/make-changelog" "$news" quorvale "0.0" "Test Builder <builder@example.org>" "$work/other.gz" 2> /dev/null; then
  fail "make-changelog took a version that is not the newest of $news"
fi

[ "$failures" -eq 0 ] || exit 1
echo "news: $(wc -l < "$work/news-releases") releases, the newest $version of $news_date everywhere"
