#!/usr/bin/env bash
# Speed of Calvex technology u on two long jobs, one after the other on one
# core: the ten-year coaxial example (examples/calvex/koaxialsonde_wasser) and
# a 30-year single U-tube job in hourly steps on 21 x 50 cells (the U-tube
# example with 30 yearly stress periods of 8760 steps). Prints, per job, the
# CPU seconds, the time steps and the steps per second.
#   scripts/bench-calvex.sh [calvex program]   (default: the release build)
# The jobs run under build/bench-calvex, or under $BENCH_DIR when it is set.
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

# run <name> <example folder> [answers file]: runs the job in its own folder
# and prints its line.
run() {
  local name=$1 example=$2 answers=${3:-answers.txt}
  local dir=$work/$name
  mkdir -p "$dir"
  cp -r "$example"/. "$dir"/
  [ -e "$dir/Calvex.stf" ] || cp data/Calvex.stf "$dir"/
  local start end
  start=$( (cd "$dir" && { TIMEFORMAT=%3U+%3S; time "$exe" < "$answers" > console.txt 2> stderr.txt; } 2>&1) \
    | tail -n 1)
  end=$(echo "$start" | tr '+' ' ' | awk '{printf "%.2f", $1 + $2}')
  # One row per time step in <job>_alle.res, below its header line.
  local steps
  steps=$(cat "$dir"/*_alle.res | awk 'NR > 1 && $1 ~ /^[0-9.+-]+E[+-][0-9]+$/ { n++ } END { print n + 0 }')
  awk -v name="$name" -v s="$end" -v n="$steps" \
    'BEGIN { printf "%-28s %10.2f s %10d steps %12.0f steps/s\n", name, s, n, (s > 0 ? n / s : 0) }'
}

echo "Calvex technology u: $exe"
run koaxialsonde_wasser examples/calvex/koaxialsonde_wasser
mkdir -p "$work/u_rohr_30_jahre"
utube_answers > "$work/u_rohr_30_jahre/answers30.txt"
run u_rohr_30_jahre examples/calvex/u_rohr_wasser answers30.txt
echo "Goals: koaxialsonde_wasser under 60 s, u_rohr_30_jahre under 10 s."
