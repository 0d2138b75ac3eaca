#!/usr/bin/env bash
# Builds the programs (release) and runs each bundled example job in a fresh
# copy under build/examples/, its typed answers fed from the job's answers file.
# A Brisol job with a PHREEQC template (*.phr) needs PHREEQC 3: the program
# named by PHREEQC, else the build of scripts/install-deps.sh in build/peers,
# else phreeqc on the PATH; its database phreeqc.dat (PHREEQC_DATABASE, else
# the one of that build or installation) is copied into the job's folder.
# Without them such a job is skipped with a note.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
root=$PWD
shopt -s nullglob
ran=0

# PHREEQC 3 and its database, when they can be found.
phreeqc=${PHREEQC:-}
if [ -z "$phreeqc" ] && [ -x "$root/build/peers/phreeqc-build/phreeqc" ]; then
  phreeqc=$root/build/peers/phreeqc-build/phreeqc
fi
if [ -z "$phreeqc" ]; then phreeqc=$(command -v phreeqc || true); fi
if [ -n "$phreeqc" ] && [ -d "$(dirname "$phreeqc")" ]; then
  phreeqc=$(cd "$(dirname "$phreeqc")" && pwd)/$(basename "$phreeqc")
fi
database=${PHREEQC_DATABASE:-}
if [ -z "$database" ] && [ -n "$phreeqc" ]; then
  prefix=$(dirname "$phreeqc")
  for candidate in "$prefix/../phreeqc-src/database/phreeqc.dat" "$prefix/../database/phreeqc.dat" \
                   "$prefix/../share/doc/phreeqc/database/phreeqc.dat" \
                   "$prefix/../share/phreeqc/database/phreeqc.dat"; do
    if [ -f "$candidate" ]; then database=$candidate; break; fi
  done
fi
for job in examples/*/*/; do
  job=${job%/}
  program=$(basename "$(dirname "$job")")
  exe=$root/build/release/$program/$program
  # A job of several programs brings its own driver, given the programs and the property data.
  if [ -f "$job/run.sh" ]; then
    run=$root/build/examples/${job#examples/}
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
  templates=("$job"/*.phr)
  if [ "$program" = brisol ] && [ ${#templates[@]} -gt 0 ] &&
     { [ ! -x "$phreeqc" ] || [ ! -f "$database" ]; }; then
    echo "--- $job: needs PHREEQC 3 (set PHREEQC and PHREEQC_DATABASE), skipped"
    continue
  fi
  run=$root/build/examples/${job#examples/}
  rm -rf "$run"; mkdir -p "$run"; cp -r "$job"/. "$run"/
  # Calvex jobs take the shipped property data unless they bring their own.
  if [ "$program" = calvex ] && [ ! -e "$run/Calvex.stf" ]; then cp data/Calvex.stf "$run"/; fi
  if [ ${#templates[@]} -gt 0 ] && [ ! -e "$run/phreeqc.dat" ]; then cp "$database" "$run"/phreeqc.dat; fi
  echo "=== $job ==="
  status=0
  if [ ${#templates[@]} -gt 0 ]; then
    (cd "$run" && PHREEQC="$phreeqc" "$exe" < answers.txt) || status=$?
  else
    (cd "$run" && "$exe" < answers.txt) || status=$?
  fi
  echo "--- $job: exit status $status, results in $run"
  ran=$((ran + 1))
done
echo "$ran example job(s) run."
