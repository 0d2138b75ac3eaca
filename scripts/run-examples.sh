#!/usr/bin/env bash
# Builds the three programs (release, not the test suite) and runs each
# bundled example job in a fresh copy under build/examples/, its typed answers
# fed from the job's answers file. Each job's console goes to console.log in
# its run folder; one line per job tells its exit status, run time and where
# its results are (the log's end follows when a job fails). Exits non-zero
# when a job fails.
# A Brisol job with a PHREEQC template (*.phr) needs PHREEQC 3: the program
# named by PHREEQC, else the build of scripts/install-deps.sh in build/peers,
# else phreeqc on the PATH; its database phreeqc.dat (PHREEQC_DATABASE, else
# the one of that build or installation) is copied into the job's folder.
# Without them such a job is skipped with a note.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
root=$PWD
mkdir -p build
echo "Building brisol, calvex and bhe-analytic (release; log in build/examples-build.log) ..."
if ! cmake --build --preset release -j "$(nproc)" --target brisol calvex bhe-analytic \
     > build/examples-build.log 2>&1; then
  tail -n 30 build/examples-build.log
  exit 1
fi
shopt -s nullglob
ran=0
failed=0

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

# summary JOB STATUS SECONDS RUN: the job's line; the end of its console log
# when it failed.
summary() {
  local job=$1 status=$2 seconds=$3 run=$4 verdict=ok
  if [ "$status" -ne 0 ]; then verdict=FAILED; failed=$((failed + 1)); fi
  printf '%-7s %-34s exit %-3s %7s s  results in %s/, console in console.log\n' \
    "$verdict" "$job" "$status" "$seconds" "${run#"$root"/}"
  if [ "$status" -ne 0 ]; then
    tail -n 20 "$run/console.log" | sed 's/^/        | /'
  fi
  ran=$((ran + 1))
}

# elapsed START: the seconds since START (date +%s%N), to a hundredth.
elapsed() {
  local ns=$(( $(date +%s%N) - $1 ))
  printf '%d.%02d' $((ns / 1000000000)) $(((ns / 10000000) % 100))
}

for job in examples/*/*/; do
  job=${job%/}
  program=$(basename "$(dirname "$job")")
  exe=$root/build/release/$program/$program
  run=$root/build/examples/${job#examples/}
  # A job of several programs brings its own driver, given the programs and the property data.
  if [ -f "$job/run.sh" ]; then
    rm -rf "$run"; mkdir -p "$run"; cp -r "$job"/. "$run"/
    status=0
    start=$(date +%s%N)
    bash "$run/run.sh" "$root/build/release/calvex/calvex" "$root/build/release/brisol/brisol" \
      "$root/data/Calvex.stf" > "$run/console.log" 2>&1 || status=$?
    summary "${job#examples/}" "$status" "$(elapsed "$start")" "$run"
    continue
  fi
  templates=("$job"/*.phr)
  if [ "$program" = brisol ] && [ ${#templates[@]} -gt 0 ] &&
     { [ ! -x "$phreeqc" ] || [ ! -f "$database" ]; }; then
    printf '%-7s %-34s needs PHREEQC 3 (set PHREEQC and PHREEQC_DATABASE)\n' skipped "${job#examples/}"
    continue
  fi
  rm -rf "$run"; mkdir -p "$run"; cp -r "$job"/. "$run"/
  # Calvex jobs take the shipped property data unless they bring their own.
  if [ "$program" = calvex ] && [ ! -e "$run/Calvex.stf" ]; then cp data/Calvex.stf "$run"/; fi
  if [ ${#templates[@]} -gt 0 ] && [ ! -e "$run/phreeqc.dat" ]; then cp "$database" "$run"/phreeqc.dat; fi
  status=0
  start=$(date +%s%N)
  if [ ${#templates[@]} -gt 0 ]; then
    (cd "$run" && PHREEQC="$phreeqc" "$exe" < answers.txt > console.log 2>&1) || status=$?
  else
    (cd "$run" && "$exe" < answers.txt > console.log 2>&1) || status=$?
  fi
  summary "${job#examples/}" "$status" "$(elapsed "$start")" "$run"
done
echo "$ran example job(s) run, $failed failed."
[ "$failed" -eq 0 ]
