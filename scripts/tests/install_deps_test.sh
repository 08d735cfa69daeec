#!/usr/bin/env bash
# scripts/install-deps run by a normal user on a machine without sudo, with packages missing: it
# must stop with a message that says what to do, and a non-zero exit, before it runs anything
# that installs. The user and the package database are faked: PATH holds only a fake `id`
# (uid 1000), a fake `dpkg-query` (nothing installed), and the few tools the script reads with;
# no sudo and no apt-get are on it, so nothing can be installed whatever the script does.
set -euo pipefail
script="$(realpath "$(dirname "$0")/../install-deps")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
printf '#!/bin/sh\n[ "$1" = -u ] && echo 1000 || echo "uid=1000(player)"\n' >"$work/bin/id"
printf '#!/bin/sh\necho "dpkg-query: no packages found matching $3" >&2\nexit 1\n' \
  >"$work/bin/dpkg-query"
printf '#!/bin/sh\necho "$0 $*" >>"%s/ran"\nexit 1\n' "$work" >"$work/bin/apt-get"
chmod +x "$work/bin/"*
# apt-get is a trap that records a call: it must never be reached. sudo stays off PATH.
for tool in grep sed; do ln -s "$(command -v "$tool")" "$work/bin/$tool"; done
bash_path="$(command -v bash)"

status=0
PATH="$work/bin" "$bash_path" "$script" >"$work/out" 2>"$work/err" || status=$?
fail() {
  echo "install_deps_test: $1" >&2
  echo "--- stdout:" >&2; cat "$work/out" >&2
  echo "--- stderr:" >&2; cat "$work/err" >&2
  exit 1
}
[ "$status" -ne 0 ] || fail "exit status 0 without root and without sudo"
[ "$status" -ne 127 ] || fail "exit status 127: a command was not found"
[ ! -e "$work/ran" ] || fail "apt-get was run: $(cat "$work/ran")"
grep -q 'run this script as root' "$work/err" || fail "the message does not say to run it as root"
grep -q 'install sudo' "$work/err" || fail "the message does not say to install sudo"
grep -q 'missing: .*cmake' "$work/err" || fail "the message does not name the missing packages"
! grep -q 'command not found' "$work/err" || fail "a command was not found"
echo "install_deps_test: without root and sudo: exit $status and the message"
