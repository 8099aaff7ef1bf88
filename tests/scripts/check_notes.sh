#!/usr/bin/env bash
# scripts/check-notes passes on notes that name what exists and fails,
# naming the line, on a file, a code name or a test pattern that is not there.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir -p scripts docs core/Palettes tests/core/Palettes
cp "$root/scripts/check-notes" scripts/
printf 'struct Store { void setPlacingSeamsForTesting(); };\n' >core/Palettes/Store.h
printf 'TEST(StoreFixture, Saves) {}\n' >tests/core/Palettes/Store_test.cpp
printf 'cmake_minimum_required(VERSION 3.25)\n' >CMakeLists.txt
write_notes() {
  printf '# Notes\n\n%s\n\nTouch: `core/Palettes/Store.*` · Run: `ctest -R %s`\n' "$1" "'^(StoreFixture)\\.'" >docs/design-notes.md
}
expect() { # expect <status> <what> [text in stderr]
  local status=0
  python3 scripts/check-notes 2>err || status=$?
  if [ "$status" != "$1" ] || { [ -n "${3:-}" ] && ! grep -qF -- "$3" err; }; then
    echo "FAIL: $2: exit $status (wanted $1), stderr:"; cat err; exit 1
  fi
  echo "ok: $2"
}
write_notes 'The store takes seams from `Store::setPlacingSeamsForTesting()`.'
expect 0 "names that exist pass"
write_notes 'The store takes seams from `Store::setPlacingSeams()`.'
expect 1 "a renamed function is named" "design-notes.md:3: the sources hold no setPlacingSeams"
write_notes 'The file is `core/Palettes/DataFile.cpp`.'
expect 1 "a missing file is named" "no file matches core/Palettes/DataFile.cpp"
sed -i 's/StoreFixture)/StoreFixture|GoneFixture)/' docs/design-notes.md
expect 1 "a pattern no test matches is named" "no test matches ^GoneFixture"
