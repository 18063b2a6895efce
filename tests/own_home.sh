#!/usr/bin/env bash
# Runs a test command in a home folder of its own, made empty for it, with
# the XDG folders at their defaults under it, and fails when the test left
# anything there: a test writes only into its own temporary folders. Qt's
# test area (~/.qttest, where QStandardPaths' test mode puts what Qt itself
# saves, such as the file dialog's state) is the one exception.
#
#   own_home.sh COMMAND [ARGUMENT...]
set -uo pipefail

home=$(mktemp -d "${TMPDIR:-/tmp}/quorvale-home.XXXXXX") || exit 1
trap 'rm -rf "$home"' EXIT
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME
HOME=$home "$@"
status=$?

left=$(cd "$home" && find . -mindepth 1 -path ./.qttest -prune -o -print | sort)
if [ -n "$left" ]; then
  echo "FAIL: the test wrote into the home folder (HOME=$home):" >&2
  printf '  %s\n' $left >&2
  [ $status -ne 0 ] || status=1
fi
exit $status
