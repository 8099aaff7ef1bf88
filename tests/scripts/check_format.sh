#!/usr/bin/env bash
# scripts/check-format passes a tree laid out as .clang-format says, fails
# naming a file laid out otherwise, and fails (never passes) when the
# formatter cannot run: an unreadable style, a file it cannot read.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
command -v clang-format-14 >/dev/null || { echo "clang-format-14 not installed"; exit 77; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
git init -q .
mkdir scripts
cp "$root/scripts/check-format" scripts/
cp "$root/.clang-format" .
printf '#include <a>\n' > good.cpp
printf 'int  main( ){return 0;}\n' > bad.cpp
git add -A

expect() { # expect <status> <text in stderr> <what>
  local status=0
  bash scripts/check-format 2>err || status=$?
  if [ "$status" != "$1" ] || ! grep -qF -- "$2" err; then
    echo "FAIL: $3: exit $status (wanted $1), stderr:"; cat err; exit 1
  fi
  echo "ok: $3"
}

expect 1 "bad.cpp" "a misformatted file is named"
if grep -q good.cpp err; then echo "FAIL: a well-laid-out file was named"; exit 1; fi

echo 'BasedOnStyle: [unclosed' > .clang-format
expect 2 "cannot read the style" "an unreadable style fails the check"

cp "$root/.clang-format" .
git rm -q --cached bad.cpp; rm bad.cpp; printf 'int x;\n' > gone.cpp; git add gone.cpp; rm gone.cpp
expect 2 "failed on these files" "a file the formatter cannot read fails the check"
