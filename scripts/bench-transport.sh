#!/usr/bin/env bash
# Times Brisol's transport pass on a tracer job of 100 x 100 cells of 1 m
# (fixed heads in the first and last column, a tracer block beside the inlet
# column, 100 days in 10 steps): the job is written to build/bench/ and run
# by each program given (default: the release build); with two programs the
# second one's time is printed against the first's as a ratio.
# Usage: scripts/bench-transport.sh [BRISOL [OTHER_BRISOL]]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
programs=("${@:-$root/build/release/brisol/brisol}")
job=$root/build/bench/tracer_100x100
rm -rf "$job"; mkdir -p "$job"; cd "$job"
n=100
printf 'tracer.nam\n.\\\n' > orvane.nam
printf ' 6   tracer.lst\n 1   tracer.bas\n 11  tracer.bcf\n' > tracer.nam
printf '%s\n' 'tracer.btn    basic transport' 'tracer.adv    advection' 'tracer.dsp    dispersion' \
  'tracer.ssm    sink and source mixing' 'tracer.rct    sorption' > mt3d.in
{
  echo 'Benchmark job: one layer of 100 x 100 cells of 1 m'
  echo 'Liquid flow between two fixed-head columns, one tracer'
  printf '         1%10d%10d         1         4\n' $n $n
  echo ' 11  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0'
  echo '         0         0'
  printf '         1         1(%dI3)                        3\n' $n
  awk -v n=$n 'BEGIN { for (i = 0; i < n; i++) { s = ""; for (j = 0; j < n; j++)
    s = s sprintf("%3d", (j == 0 || j == n - 1) ? -1 : 1); print s } }'
  echo '   -999.99'
  printf '         1       1.0(%dF8.4)                      3\n' $n
  awk -v n=$n 'BEGIN { for (i = 0; i < n; i++) { s = ""; for (j = 0; j < n; j++)
    s = s sprintf("%8.4f", 10.0 - j / (n - 1.0)); print s } }'
  echo '     100.0        10       1.0'
} > tracer.bas
printf '%s\n' '         1         0   -1.0E30         0       1.0         1         0' ' 3' \
  '         0       1.0' '         0       1.0' '         0       1.0' '         0    1.0E-4' \
  '         0     -10.0' '         0      20.0' > tracer.bcf
{
  echo 'Benchmark job: a tracer block in 100 x 100 cells of 1 m'
  echo 'Basic transport with advection, dispersion, mixing and sorption'
  printf '         1%10d%10d         1\n' $n $n
  printf '%s\n' ' DAY M MG' ' T T T T' ' 3' '         0       1.0' '         0       1.0' \
    '         0      10.0' '         0      30.0' '         0      0.30'
  echo '       103                             1'
  awk -v n=$n 'BEGIN { for (i = 0; i < n; i++) { s = "1"; for (j = 1; j < n; j++) s = s " 1"; print s } }'
  echo '       103                            -1'
  awk -v n=$n 'BEGIN { for (i = 0; i < n; i++) { s = ""; for (j = 0; j < n; j++)
    s = s (j ? " " : "") ((i >= 40 && i < 60 && j >= 1 && j < 21) ? "1." : "0."); print s } }'
  printf '%s\n' '   -999.99' '         1         0         0         0' '         2' \
    '      10.0       5.0' '         2' '         1        50        30' '         1        50        60' \
    '         T'
} > tracer.btn
echo '         0      0.75' > tracer.adv
printf '%s\n' '         0       1.0' '         0       0.1' '         0      0.01' '         0    1.0E-9' > tracer.dsp
printf '%s\n' ' F F F F F F' '         5' '         0' > tracer.ssm
printf '%s\n' '         1         0' '         0    1800.0' '         0       0.0' '         0       0.0' > tracer.rct
printf '%s\n' 'c Benchmark job: a tracer block carried through 100 x 100 cells' '#con-control' \
  'n t c y m' '1 n m l 0 0. 0. 10. 0. 0. 1.' '#nam-Names of Components' '1 tracer l' \
  '#eps-accuracies' '1.E-5 1. 0. 0.' 'n 1.' '#eof-end of file' > tracer.rho
printf '\n%.0s' $(seq 13) > answers.txt
first=""
k=0
for program in "${programs[@]}"; do
  k=$((k + 1))
  run=$job/run$k
  mkdir -p "$run"; cp "$job"/*.* "$run"/
  cd "$run"
  start=$(date +%s.%N)
  "$program" < answers.txt > console.txt 2>&1
  end=$(date +%s.%N)
  seconds=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }')
  echo "$program: $seconds s (results in $run)"
  if [ -z "$first" ]; then first=$seconds; else
    awk -v a="$first" -v b="$seconds" 'BEGIN { printf "ratio second / first: %.3f\n", b / a }'
  fi
done
