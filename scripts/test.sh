#!/usr/bin/env bash
# Builds the suite and runs its tests (all but those labelled slow), first in
# the release build, then under AddressSanitizer and UndefinedBehaviorSanitizer.
# Both builds treat compiler warnings as errors. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
for preset in release asan; do
  echo "=== $preset ==="
  cmake --preset "$preset" -DSUITE_WARNINGS_AS_ERRORS=ON >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
