#!/usr/bin/env bash
# scripts/demo's output folder: an earlier run's files are removed by their
# exact names and named in the output; every other file (the user's own
# pictures and notes, names that only resemble the demo's, hidden files)
# stays byte for byte, and is not named.
# Usage: ClearOutputTest.sh path/to/scripts/demo
set -uo pipefail
demo=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

ours=(1-english-before-switch.png 4-restore-done-message.png companion-status-chinese.txt 0-start-failed.png)
theirs=(holiday.png 01-idle.png 1-english-before-switch.png.bak companion-notes.txt .hidden.png "a b.png")
for f in "${ours[@]}" "${theirs[@]}"; do printf 'content of %s\n' "$f" >"$dir/$f"; done
sums=$(cd "$dir" && sha256sum -- "${theirs[@]}")

fail=0
output=$("$demo" --clear-output "$dir") || { echo "FAIL: exit code $?"; fail=1; }
echo "$output"
named=$(sed -n 's/^.*replacing the earlier demo output in [^:]*: //p' <<<"$output" | tr ' ' '\n')
for f in "${ours[@]}"; do
  [ ! -e "$dir/$f" ] || { echo "FAIL: $f is still there"; fail=1; }
  grep -qxF -- "$f" <<<"$named" || { echo "FAIL: $f was not named as replaced"; fail=1; }
done
(cd "$dir" && sha256sum --quiet -c <<<"$sums") || { echo "FAIL: a file the demo does not write changed or went"; fail=1; }
[ "$(grep -c . <<<"$named")" -eq ${#ours[@]} ] || { echo "FAIL: the files named are not exactly those removed"; fail=1; }

# Nothing of the demo's is left, and a second clearing says so.
output=$("$demo" --clear-output "$dir")
grep -q "no earlier demo output" <<<"$output" || { echo "FAIL: second clearing: $output"; fail=1; }
[ "$(ls -A "$dir" | wc -l)" -eq ${#theirs[@]} ] || { echo "FAIL: files left: $(ls -A "$dir")"; fail=1; }

[ $fail -eq 0 ] && echo "demo output folder: passed"
exit $fail
