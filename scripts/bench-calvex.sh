#!/usr/bin/env bash
# Speed of Calvex technology u on two long jobs, one after the other, each
# run pinned to one core (taskset -c): the ten-year coaxial example
# (examples/calvex/koaxialsonde_wasser) and a 30-year single U-tube job in
# hourly steps on 21 x 50 cells (the U-tube example with 30 yearly stress
# periods of 8760 steps). Prints, per job, min, median and max of the CPU
# seconds of BENCH_RUNS runs (default 5), the time steps and the steps per
# second at the median, the load average at the start and the end, and the
# goals met or not.
#   scripts/bench-calvex.sh [calvex program]   (default: the release build)
# The jobs run under build/bench-calvex, or under $BENCH_DIR when it is set;
# the core is BENCH_CPU (default the last one).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
exe=${1:-}
if [ -z "$exe" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release -j 3 --target calvex >/dev/null
  exe=$root/build/release/calvex/calvex
fi
exe=$(realpath "$exe")
work=${BENCH_DIR:-$root/build/bench-calvex}
runs=${BENCH_RUNS:-5}
cpu=${BENCH_CPU:-$(($(nproc) - 1))}
rm -rf "$work"
mkdir -p "$work"

# The answers of the 30-year job: those of the U-tube example with the
# period block replaced by 30 yearly periods of 6, 3, 6, ... kW.
utube_answers() {
  local src=examples/calvex/u_rohr_wasser/answers.txt
  sed -n '1,6p' "$src"
  echo "v, 8760"
  sed -n '8,10p' "$src"
  echo 30
  local p load
  for p in $(seq 1 30); do
    case $((p % 3)) in 2) load=3 ;; *) load=6 ;; esac
    echo "$((365 * p)), $load, 0, 16, 0.4"
  done
  sed -n '15,$p' "$src"
}

# run <name> <example folder> [answers file]: runs the job BENCH_RUNS times
# in its own folder, pinned to the core, and prints its line.
run() {
  local name=$1 example=$2 answers=${3:-answers.txt}
  local dir=$work/$name
  mkdir -p "$dir"
  cp -r "$example"/. "$dir"/
  [ -e "$dir/Calvex.stf" ] || cp data/Calvex.stf "$dir"/
  local r times=$dir/cpu.times
  : > "$times"
  for ((r = 1; r <= runs; ++r)); do
    (cd "$dir" && { TIMEFORMAT=%3U+%3S; time taskset -c "$cpu" "$exe" < "$answers" > console.txt 2> stderr.txt; } 2>&1) \
      | tail -n 1 | tr '+' ' ' | awk '{printf "%.2f\n", $1 + $2}' >> "$times"
  done
  # One row per time step in <job>_alle.res, below its header line.
  local steps
  steps=$(cat "$dir"/*_alle.res | awk 'NR > 1 && $1 ~ /^[0-9.+-]+E[+-][0-9]+$/ { n++ } END { print n + 0 }')
  sort -g "$times" | awk -v name="$name" -v n="$steps" '{v[NR] = $1} END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%-22s cpu min %7.2f  median %7.2f  max %7.2f s  %8d steps %9.0f steps/s\n",
      name, v[1], m, v[NR], n, (m > 0 ? n / m : 0) }'
}

echo "Calvex technology u: $exe"
echo "core $cpu, $runs runs a job; load average at start: $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) cores)"
run koaxialsonde_wasser examples/calvex/koaxialsonde_wasser
mkdir -p "$work/u_rohr_30_jahre"
utube_answers > "$work/u_rohr_30_jahre/answers30.txt"
run u_rohr_30_jahre examples/calvex/u_rohr_wasser answers30.txt
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "Goals: koaxialsonde_wasser at most 12 s (median), u_rohr_30_jahre at most 5 s in every run."
sort -g "$work/koaxialsonde_wasser/cpu.times" | awk '{v[NR] = $1} END { n = NR
  m = (n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  printf "goal koaxialsonde_wasser median at most 12 s: %s\n", (m <= 12 ? "met" : "not met") }'
sort -g "$work/u_rohr_30_jahre/cpu.times" | tail -n 1 | awk '{
  printf "goal u_rohr_30_jahre at most 5 s in every run: %s\n", ($1 <= 5 ? "met" : "not met") }'
