#!/usr/bin/env bash
# Runs every `sh` block of the README's "Your own data" section as written, one after another,
# from a fresh folder laid out as the repository's (its build's programs and sample discs, and
# the sample files, linked in), so each example is known to work as a newcomer would type it.
# Usage: readme_own_data_test.sh REPOSITORY BUILD_FOLDER
set -euo pipefail
repo="$(realpath "$1")"
build="$(realpath "$2")"
work="$(mktemp -d)"
# An example that failed may leave a program it started running from the folder: ended first.
cleanup() {
  local exe
  for exe in $(find /proc -mindepth 2 -maxdepth 2 -name exe -lname "$work/*" 2>/dev/null); do
    kill -KILL "$(basename "$(dirname "$exe")")" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/build/default"
ln -s "$build/bin" "$work/build/default/bin"
ln -s "$build/samples" "$work/build/default/samples"
ln -s "$repo/samples" "$work/samples"

mkdir "$work/examples"
# The section runs from its heading to the next heading of its level; its blocks are the fenced
# lines between "```sh" and "```".
awk -v dir="$work/examples" '
  /^## / { inside = ($0 == "## Your own data") }
  inside && /^```sh$/ { block++; file = sprintf("%s/%02d.sh", dir, block); next }
  inside && /^```$/ && file != "" { close(file); file = ""; next }
  file != "" { print > file }
' <(mkdir -p "$work/examples"; cat "$repo/README.md")
blocks=("$work"/examples/*.sh)
[ -e "${blocks[0]}" ] || { echo "readme_own_data_test: no examples found in README.md" >&2; exit 1; }

for block in "${blocks[@]}"; do
  echo "readme_own_data_test: example $(basename "$block" .sh)"
  if ! (cd "$work" && env -u CASTELLAN_ROOT -u CASTELLAN_DISPLAY -u CASTELLAN_AUDIO -u CASTELLAN_FRAMES \
    bash -euo pipefail "$block"); then
    echo "readme_own_data_test: this example failed:" >&2
    cat "$block" >&2
    exit 1
  fi
done
echo "readme_own_data_test: ${#blocks[@]} examples ran"
