#!/usr/bin/env bash
# Runs the Calvex job tests of the release build (all but those labelled
# slow) on the wide vector kernels and again on the plain ones
# (CALVEX_PLAIN_KERNELS=1, common/simd.h), each pass checked against the
# expected files as always, and then compares every text file the two passes
# wrote, job by job, with the suite's comparator (result_compare: text tokens
# exactly, numbers within 1e-4 relative or 1e-8 absolute). The two paths
# differ only in the rounding of the band solver's products (fused on the
# wide one), far inside the closure of the outer iteration, so their results
# must agree; the binary restart files are left to the restart jobs, which
# read them back. Exits non-zero on a failed test or a difference.
#   scripts/compare-kernel-paths.sh [parallel jobs]   (default 3)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${1:-3}
build=build/release
work=$build/tests/calvex/jobs
compare=$build/tests/calvex/result_compare
keep=build/kernel-paths
rm -rf "$keep"
mkdir -p "$keep"
ctest --preset release -L jobs -R '^calvex_job_' -j "$jobs" >"$keep/wide.log" || {
  cat "$keep/wide.log"
  exit 1
}
cp -r "$work" "$keep/wide"
CALVEX_PLAIN_KERNELS=1 ctest --preset release -L jobs -R '^calvex_job_' -j "$jobs" >"$keep/plain.log" || {
  cat "$keep/plain.log"
  exit 1
}
cp -r "$work" "$keep/plain"
compared=0
differ=0
while IFS= read -r file; do
  relative=${file#"$keep/wide/"}
  plain=$keep/plain/$relative
  if [ ! -f "$plain" ]; then
    echo "plain kernels: $relative was not written"
    differ=$((differ + 1))
    continue
  fi
  if grep -qI . "$file" || [ ! -s "$file" ]; then
    compared=$((compared + 1))
    "$compare" "$file" "$plain" || differ=$((differ + 1))
  fi
done < <(find "$keep/wide" -type f | sort)
echo "plain kernels: $compared result files of the Calvex jobs compared with the wide kernels', $differ differ"
[ "$differ" -eq 0 ]
