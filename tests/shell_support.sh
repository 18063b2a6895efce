# Sourced by the shell tests: what each of them needs around its checks.
# - $work: a temporary folder of the test's own, removed when the test ends;
# - fail MESSAGE: says what failed and counts it in $failures;
# - keep_file FILE: FILE is put back as it is now when the test ends (removed
#   if it does not exist now), for a file a command under test rewrites;
# - $window: a background process (the window) ended when the test ends.
# The programs' cache folder is one under $work, so that no test reads or
# writes the user's cache.
work=$(mktemp -d)
export XDG_CACHE_HOME="$work/cache"
window=
failures=0
kept_files=()

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

keep_file() {
  local saved="$work/kept.${#kept_files[@]}"
  if [ -f "$1" ]; then
    cp -p "$1" "$saved"
  fi
  kept_files+=("$1")
}

end_test() {
  if [ -n "$window" ]; then
    kill "$window" 2> /dev/null || true
    wait "$window" 2> /dev/null || true
  fi
  local i
  for i in "${!kept_files[@]}"; do
    if [ -f "$work/kept.$i" ]; then
      cp -p "$work/kept.$i" "${kept_files[$i]}"
    else
      rm -f "${kept_files[$i]}"
    fi
  done
  rm -rf "$work"
}
trap end_test EXIT
