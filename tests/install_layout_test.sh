#!/usr/bin/env bash
# Installs the build twice into a temporary folder and checks the layout that
# the packages rely on: the programs in lib/quorvale reached through links in
# bin, config.xml beside them as a link to the settings, the settings naming
# the installed sample, edited settings kept by a second install, the manual
# pages and each package's doc folder; then each of the two components alone,
# the batch program's without anything of the window's.
#
#   install_layout_test.sh CMAKE BUILD_DIR SAMPLE_FACTS
set -euo pipefail

cmake=$1
build_dir=$2
facts=$3

source "$(dirname "${BASH_SOURCE[0]}")/shell_support.sh"
expect_link() {
  local link=$1 target=$2
  if [ ! -L "$link" ]; then
    fail "$link is not a symbolic link"
  elif [ "$(readlink "$link")" != "$target" ]; then
    fail "$link points to $(readlink "$link"), not $target"
  fi
}
fact() {
  sed -n "s/^$1=//p" "$facts"
}

# The installed settings are the ones under test: no user's settings come first.
export XDG_CONFIG_HOME="$work/no-user-settings"
# cmake --install rewrites the build's install_manifest.txt: an earlier real
# install's list is put back afterwards.
manifest="$build_dir/install_manifest.txt"
keep_file "$manifest"

# A prefix of its own: every path, the settings' included, lies under it.
prefix="$work/prefix"
"$cmake" --install "$build_dir" --prefix "$prefix" > "$work/first.log"

config="$prefix/etc/quorvale/config.xml"
sample="$prefix/share/quorvale/sample"
expect_link "$prefix/bin/quorvale-find" ../lib/quorvale/quorvale-find
if [ -e "$prefix/lib/quorvale/quorvale" ]; then
  expect_link "$prefix/bin/quorvale" ../lib/quorvale/quorvale
fi
expect_link "$prefix/lib/quorvale/config.xml" "$config"
for file in town street subscriber; do
  [ -s "$sample/$file.txt" ] || fail "$sample/$file.txt is missing or empty"
  grep -q "<$file.txt>$sample/$file.txt</$file.txt>" "$config" || fail "$config does not name $sample/$file.txt"
done

# Started through the link on PATH from another folder, quorvale-find finds
# the settings beside its real file and the sample through them.
mkdir "$work/elsewhere"
cd "$work/elsewhere"
surname=$(fact common_surname)
count=$(PATH="$prefix/bin:$PATH" quorvale-find --surname "$surname" --count)
[ "$count" = "$(fact common_surname_count)" ] ||
  fail "quorvale-find --surname $surname --count gave $count, not $(fact common_surname_count)"
# Every record of the sample has its town and street: the rows name both
# only when the town and street files were found too.
PATH="$prefix/bin:$PATH" quorvale-find --surname "$(fact rare_surname)" > "$work/rows.txt"
[ "$(wc -l < "$work/rows.txt")" = "$(fact rare_surname_count)" ] || fail "the rare surname's rows are not all there"
if awk -F'|' '$3 == "" || $4 == "" { bad = 1 } END { exit !bad }' "$work/rows.txt"; then
  fail "rows without a town or a street name: the town or street file was not found"
fi
cd - > /dev/null

# The manual pages, gzipped, and each package's doc folder.
programs=(quorvale-find)
packages=(quorvale-find)
if [ -e "$prefix/lib/quorvale/quorvale" ]; then
  programs+=(quorvale)
  packages+=(quorvale)
fi
for program in "${programs[@]}"; do
  page="$prefix/share/man/man1/$program.1.gz"
  gzip -t "$page" 2> /dev/null || fail "$page is missing or not gzipped"
done
for package in "${packages[@]}"; do
  doc="$prefix/share/doc/$package"
  for file in README.md.gz copyright changelog.gz; do
    [ -s "$doc/$file" ] || fail "$doc/$file is missing or empty"
  done
  gzip -t "$doc/README.md.gz" 2> /dev/null || fail "$doc/README.md.gz is not gzipped"
  grep -q '^License: Expat$' "$doc/copyright" || fail "$doc/copyright names no licence"
  if command -v dpkg-parsechangelog > /dev/null; then
    zcat "$doc/changelog.gz" > "$work/changelog"
    dpkg-parsechangelog -l "$work/changelog" > /dev/null 2> "$work/changelog.log" ||
      { cat "$work/changelog.log" >&2; fail "$doc/changelog.gz is not a changelog that dpkg reads"; }
  fi
done

# The lintian overrides belong to the package, not to a whole install.
[ ! -e "$prefix/share/lintian" ] || fail "a whole install puts lintian overrides into $prefix/share/lintian"

# The administrator's edits survive the next install.
echo "<!-- edited -->" >> "$config"
cp "$config" "$work/edited.xml"
"$cmake" --install "$build_dir" --prefix "$prefix" > "$work/second.log"
cmp -s "$config" "$work/edited.xml" || fail "a second install replaced the edited $config"
grep -q "Keeping: $config" "$work/second.log" || fail "the second install did not say that it kept $config"

# The package's layout: prefix /usr, settings in /etc/quorvale, listed as the
# package's conffile.
stage="$work/stage"
DESTDIR="$stage" "$cmake" --install "$build_dir" --prefix /usr > "$work/stage.log"
expect_link "$stage/usr/lib/quorvale/config.xml" /etc/quorvale/config.xml
grep -q "<subscriber.txt>/usr/share/quorvale/sample/subscriber.txt</subscriber.txt>" "$stage/etc/quorvale/config.xml" ||
  fail "the settings installed for /usr do not name /usr/share/quorvale/sample/subscriber.txt"
while read -r conffile; do
  [ -f "$stage$conffile" ] || fail "conffile $conffile is not installed"
done < "$build_dir/debian/conffiles"
if [ -e "$stage/usr/share/applications/quorvale.desktop" ] && command -v appstreamcli > /dev/null; then
  appstreamcli validate-tree --no-net "$stage/usr" > "$work/tree.log" 2>&1 ||
    { cat "$work/tree.log" >&2; fail "appstreamcli validate-tree rejects the installed files"; }
fi

# Each component alone: the batch program's brings its settings and sample
# and nothing of the window's; the window's brings none of those.
find_only="$work/find-only"
"$cmake" --install "$build_dir" --prefix "$find_only" --component find > "$work/find-only.log"
for file in lib/quorvale/quorvale-find bin/quorvale-find etc/quorvale/config.xml lib/quorvale/config.xml \
            share/quorvale/sample/subscriber.txt share/man/man1/quorvale-find.1.gz share/doc/quorvale-find/copyright \
            share/lintian/overrides/quorvale-find; do
  [ -e "$find_only/$file" ] || fail "the find component does not install $file"
done
for file in lib/quorvale/quorvale bin/quorvale share/applications share/metainfo share/icons \
            share/man/man1/quorvale.1.gz share/doc/quorvale; do
  [ ! -e "$find_only/$file" ] || fail "the find component installs $file, which belongs to the window"
done
# The shell completions, where the full install has them, come with quorvale-find.
for folder in share/bash-completion/completions share/zsh/vendor-completions share/fish/vendor_completions.d; do
  for completion in "$prefix/$folder"/*; do
    [ -e "$completion" ] || continue
    [ -e "$find_only/$folder/$(basename "$completion")" ] ||
      fail "the find component does not install $folder/$(basename "$completion")"
  done
done
if [ "${#programs[@]}" -eq 2 ]; then
  window_only="$work/window-only"
  "$cmake" --install "$build_dir" --prefix "$window_only" --component window > "$work/window-only.log"
  for file in lib/quorvale/quorvale bin/quorvale share/applications/quorvale.desktop \
              share/metainfo/org.quorvale.quorvale.metainfo.xml share/icons/hicolor/scalable/apps/quorvale.svg \
              share/man/man1/quorvale.1.gz share/doc/quorvale/copyright; do
    [ -e "$window_only/$file" ] || fail "the window component does not install $file"
  done
  for file in lib/quorvale/quorvale-find etc share/quorvale share/man/man1/quorvale-find.1.gz; do
    [ ! -e "$window_only/$file" ] || fail "the window component installs $file, which belongs to quorvale-find"
  done
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "install layout: all checks passed"
