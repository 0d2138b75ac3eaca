#!/usr/bin/env bash
# Builds the suite and runs its tests (all but those labelled slow), first in
# the release build, then under AddressSanitizer and UndefinedBehaviorSanitizer.
# Both builds treat compiler warnings as errors. After the release tests the
# Calvex job tests run once more on the plain vector kernels
# (CALVEX_PLAIN_KERNELS=1), and their results are compared with those of the
# wide kernels (scripts/compare-kernel-paths.sh); last, the sources of Calvex,
# bhe-analytic and common/ are compiled for aarch64 (scripts/check-aarch64.sh).
# Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
for preset in release asan; do
  echo "=== $preset ==="
  cmake --preset "$preset" -DSUITE_WARNINGS_AS_ERRORS=ON >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
  if [ "$preset" = release ]; then
    echo "=== release, Calvex job tests on the plain kernels ==="
    bash scripts/compare-kernel-paths.sh "$jobs"
  fi
done
echo "=== aarch64 ==="
bash scripts/check-aarch64.sh "$jobs"
