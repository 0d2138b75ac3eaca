#!/usr/bin/env bash
# Checks that Calvex, bhe-analytic and the shared layer build for aarch64:
# every source of common/, calvex/ and bhe-analytic/ through Clang's front end
# for --target=aarch64-linux-gnu (syntax and semantics, no code; warnings are
# the business of the GCC builds), against the aarch64 C++ library headers of
# scripts/install-deps.sh, so that no x86 header may be needed on that path.
# Exits non-zero when a source fails.
#   scripts/check-aarch64.sh [parallel jobs]   (default 3)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${1:-3}
count=$(find common calvex bhe-analytic -name '*.cpp' | wc -l)
find common calvex bhe-analytic -name '*.cpp' | sort |
  xargs -P "$jobs" -n 8 clang++ --target=aarch64-linux-gnu -std=c++20 -fsyntax-only -w -I. \
    -I/usr/include/freetype2 -DSUITE_SOURCE_DIR=\".\"
echo "aarch64: the $count sources of common/, calvex/ and bhe-analytic/ compile"
