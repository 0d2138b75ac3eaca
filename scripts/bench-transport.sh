#!/usr/bin/env bash
# Times Brisol's transport on a tracer job of 100 x 100 cells of 1 m (fixed
# heads in the first and last column, a tracer block beside the inlet column,
# 100 days in 10 steps): the job is written to build/bench/ and run by each
# program given (default: the release build) as interleaved rounds, every run
# pinned to the same core. Prints the load average at the start and the end,
# per program min, median and max of its cpu seconds and its concentration
# solves, and with two programs min, median and max of the per-round cpu ratio
# second / first and the largest differences of their results (the values of
# the observation points and of the mass file, as printed). A benchmark, not a test.
# Usage: scripts/bench-transport.sh [BRISOL [OTHER_BRISOL]]
# Rounds: BENCH_RUNS (default 5). The core: BENCH_CPU (default the last one).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
programs=("${@:-$root/build/release/brisol/brisol}")
for k in "${!programs[@]}"; do programs[$k]=$(realpath "${programs[$k]}"); done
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
runs=${BENCH_RUNS:-5}
cpu=${BENCH_CPU:-$(($(nproc) - 1))}
load() { cut -d' ' -f1-3 /proc/loadavg; }
echo "load average at the start: $(load)"
for k in "${!programs[@]}"; do
  mkdir -p "$job/run$((k + 1))"; cp "$job"/*.* "$job/run$((k + 1))"/
  : > "$job/times$((k + 1))"
done
for r in $(seq "$runs"); do
  for k in "${!programs[@]}"; do
    run=$job/run$((k + 1))
    out=$(mktemp)
    if ! (cd "$run" && /usr/bin/time -f "%U %S" -o "$out" taskset -c "$cpu" "${programs[$k]}" < answers.txt > console.txt 2>&1); then
      tail -5 "$run/console.txt" >&2; rm -f "$out"; exit 1
    fi
    awk -v s="$(grep -c 'Solver-C' "$run/console.txt")" '{ printf "%.3f %d\n", $1 + $2, s }' "$out" >> "$job/times$((k + 1))"
    rm -f "$out"
  done
done
stats() {  # min, median and max of column $2 of file $1
  sort -g -k"$2","$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END { printf "min %.3f, median %.3f, max %.3f", v[1], v[int((NR + 1) / 2)], v[NR] }'
}
for k in "${!programs[@]}"; do
  echo "${programs[$k]}: cpu s $(stats "$job/times$((k + 1))" 1); solves $(awk 'NR == 1 { print $2 }' "$job/times$((k + 1))") (results in $job/run$((k + 1)))"
done
if [ "${#programs[@]}" -ge 2 ]; then
  paste "$job/times1" "$job/times2" | awk '{ print $3 / $1 }' > "$job/ratios"
  echo "cpu ratio second / first: $(stats "$job/ratios" 1)"
  python3 - "$job/run1" "$job/run2" <<'PY'
import glob, os, sys
a, b = sys.argv[1], sys.argv[2]
def table(path):
    rows = []
    for line in open(path, encoding='latin-1'):
        try: rows.append([float(x) for x in line.split()])
        except ValueError: pass
    return rows
for pattern, what in (('*.obs', 'observation points'), ('tracer.MAS', 'mass file')):
    worst, size = 0.0, 0.0
    for fa in sorted(glob.glob(os.path.join(a, pattern))):
        ta, tb = table(fa), table(os.path.join(b, os.path.basename(fa)))
        for ra, rb in zip(ta, tb):
            for x, y in zip(ra[1:], rb[1:]):
                worst, size = max(worst, abs(x - y)), max(size, abs(x), abs(y))
    print('largest difference, %s: %.2e (largest value %.2e)' % (what, worst, size))
PY
fi
echo "load average at the end: $(load)"
