#!/usr/bin/env bash
# Builds the programs (release) and runs each bundled example job in a fresh
# copy under build/examples/, its typed answers fed from the job's answers file.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
root=$PWD
shopt -s nullglob
ran=0
for job in examples/*/*/; do
  job=${job%/}
  program=$(basename "$(dirname "$job")")
  exe=$root/build/release/$program/$program
  run=$root/build/examples/${job#examples/}
  # A job of several programs brings its own driver, given the programs and the property data.
  if [ -f "$job/run.sh" ]; then
    rm -rf "$run"; mkdir -p "$run"; cp -r "$job"/. "$run"/
    echo "=== $job ==="
    status=0
    bash "$run/run.sh" "$root/build/release/calvex/calvex" "$root/build/release/brisol/brisol" \
      "$root/data/Calvex.stf" || status=$?
    echo "--- $job: exit status $status, results in $run"
    ran=$((ran + 1))
    continue
  fi
  [ -x "$exe" ] || { echo "--- $job: program $program not built yet, skipped"; continue; }
  rm -rf "$run"; mkdir -p "$run"; cp -r "$job"/. "$run"/
  # Calvex jobs take the shipped property data unless they bring their own.
  if [ "$program" = calvex ] && [ ! -e "$run/Calvex.stf" ]; then cp data/Calvex.stf "$run"/; fi
  echo "=== $job ==="
  status=0
  (cd "$run" && "$exe" < answers.txt) || status=$?
  echo "--- $job: exit status $status, results in $run"
  ran=$((ran + 1))
done
echo "$ran example job(s) run."
