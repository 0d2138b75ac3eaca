#!/usr/bin/env bash
# Flow benchmark: Brisol against MODFLOW-2005 on the models of
# scripts/bench_flow_model.py. Each case runs as interleaved pairs (Brisol,
# MODFLOW-2005, Brisol, ...), both programs pinned to the same core, and prints
# min, median and max of the per-pair cpu ratio Brisol / MODFLOW-2005, both
# programs' median cpu and wall times, peak memory a cell, solver iterations
# and the largest head difference over all cells after the last step,
# each case's goals met or not, and how many goals are met in all.
# The load average is printed at the start and the end. A benchmark, not a test.
#   bash scripts/bench-flow.sh [--quick] [case ...]
# Cases: 100 300 500 steps200 hetero thickness (the default), 1000 (its own
# name only: it takes minutes), any other N for N x N, "all" for every one.
# Pairs per case: BENCH_RUNS (default 5; 2 with --quick). The core: BENCH_CPU
# (default the last one). Brisol: BRISOL (default the release build).
# MODFLOW-2005 is built once under build/peers/ from MF2005_SRC (default
# ../shared/peers/mf2005-src.tar.gz beside the repository) with gfortran.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
quick=0
cases=()
for a in "$@"; do
  case $a in
    --quick) quick=1 ;;
    all) cases+=(100 300 500 1000 steps200 hetero thickness) ;;
    *) cases+=("$a") ;;
  esac
done
[ ${#cases[@]} -gt 0 ] || cases=(100 300 500 steps200 hetero thickness)
if [ "$quick" = 1 ]; then runs=${BENCH_RUNS:-2}; else runs=${BENCH_RUNS:-5}; fi
cpu=${BENCH_CPU:-$(($(nproc) - 1))}
brisol="${BRISOL:-$root/build/release/brisol/brisol}"
[ -x "$brisol" ] || { echo "Brisol not built: cmake --preset release && cmake --build --preset release" >&2; exit 1; }
brisol=$(realpath "$brisol")
model="$root/scripts/bench_flow_model.py"
for c in "${cases[@]}"; do python3 "$model" cells "$c" >/dev/null; done  # unknown names stop here

# MODFLOW-2005, built once. Its binary files are written as byte streams
# (gfortran's unformatted stream access in place of the Intel "binary" form).
peers="$root/build/peers"
mf="$peers/mf2005/make/mf2005"
if [ ! -x "$mf" ]; then
  src="${MF2005_SRC:-$root/../shared/peers/mf2005-src.tar.gz}"
  [ -f "$src" ] || { echo "MODFLOW-2005 source not found: $src (set MF2005_SRC)" >&2; exit 1; }
  command -v gfortran >/dev/null || { echo "gfortran missing: apt-get install gfortran" >&2; exit 1; }
  echo "Building MODFLOW-2005 from $src into $peers/mf2005"
  rm -rf "$peers/mf2005"; mkdir -p "$peers"
  tar -xzf "$src" -C "$peers" --no-same-owner
  sed -i "s/DATA ACCESS\/'SEQUENTIAL'\//DATA ACCESS\/'STREAM'\//; s/DATA FORM\/'BINARY'\//DATA FORM\/'UNFORMATTED'\//" \
    "$peers/mf2005/src/openspec.inc"
  jobs=${PEER_JOBS:-3}
  (cd "$peers/mf2005/make" && { make -j"$jobs" F90=gfortran CC=gcc >/dev/null 2>&1 || make F90=gfortran CC=gcc >/dev/null; })
  [ -x "$mf" ] || { echo "MODFLOW-2005 build failed" >&2; exit 1; }
fi

load() { cut -d' ' -f1-3 /proc/loadavg; }

# One timed run pinned to the core: appends "cpu_seconds wall_seconds peak_kib"
# to the file; a failed run stops the benchmark with its console's tail.
timed() {
  local file=$1 dir=$2; shift 2
  local out; out=$(mktemp)
  if ! (cd "$dir" && /usr/bin/time -f "%U %S %e %M" -o "$out" taskset -c "$cpu" "$@"); then
    echo "run failed in $dir:" >&2; tail -n 5 "$dir/console.txt" >&2; rm -f "$out"; exit 1
  fi
  awk '{printf "%.3f %.3f %d\n", $1 + $2, $3, $4}' "$out" >> "$file"
  rm -f "$out"
}
# min, median and max of a column of numbers
stats() { sort -g | awk '{v[NR] = $1} END {
  m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
  printf "%s %s %s\n", v[1], m, v[NR] }'; }

goals=$(mktemp)
echo "Brisol: $brisol"
echo "MODFLOW-2005: $mf"
echo "core $cpu, $runs interleaved pairs a case; load average at start: $(load) ($(nproc) cores)"
for c in "${cases[@]}"; do
  dir="$root/build/bench/flow-$c"
  rm -rf "$dir"
  python3 "$model" write "$dir" "$c"
  cells=$(python3 "$model" cells "$c")
  : > "$dir/brisol.times"; : > "$dir/mf2005.times"
  for ((r = 1; r <= runs; ++r)); do
    timed "$dir/brisol.times" "$dir/brisol" sh -c "exec '$brisol' < answers.txt > console.txt"
    timed "$dir/mf2005.times" "$dir/mf2005" sh -c "exec '$mf' bench.nam > console.txt"
  done
  ratio=$(paste -d' ' "$dir/brisol.times" "$dir/mf2005.times" | awk '{print $1 / $4}' | stats)
  read -r bc_min bc bc_max < <(cut -d' ' -f1 "$dir/brisol.times" | stats)
  read -r mc_min mc mc_max < <(cut -d' ' -f1 "$dir/mf2005.times" | stats)
  bw=$(cut -d' ' -f2 "$dir/brisol.times" | stats | cut -d' ' -f2)
  mw=$(cut -d' ' -f2 "$dir/mf2005.times" | stats | cut -d' ' -f2)
  bm=$(cut -d' ' -f3 "$dir/brisol.times" | stats | cut -d' ' -f3)
  mm=$(cut -d' ' -f3 "$dir/mf2005.times" | stats | cut -d' ' -f3)
  echo "case $c: $cells cells, $runs pairs (load average $(load))"
  awk -v bc="$bc" -v bw="$bw" -v bm="$bm" -v mc="$mc" -v mw="$mw" -v mm="$mm" -v c="$cells" -v name="$c" \
      -v b0="$bc_min" -v b1="$bc_max" -v m0="$mc_min" -v m1="$mc_max" -v ratio="$ratio" 'BEGIN {
    printf "  Brisol       cpu %7.2f s (%.2f-%.2f)  wall %7.2f s  peak %7.1f MiB (%5.0f B/cell)\n", bc, b0, b1, bw, bm / 1024, bm * 1024 / c
    printf "  MODFLOW-2005 cpu %7.2f s (%.2f-%.2f)  wall %7.2f s  peak %7.1f MiB (%5.0f B/cell)\n", mc, m0, m1, mw, mm / 1024, mm * 1024 / c
    split(ratio, q, " ")
    printf "  cpu ratio Brisol / MODFLOW-2005: min %.2f, median %.2f, max %.2f\n", q[1], q[2], q[3]
    # The goals: the median ratio at most 0.5 (0.8 at 100 x 100, where
    # start-up dominates) and a peak of at most 250 B a cell, set for the
    # larger grids (at 100 x 100 the fixed memory of a program is most of it).
    g = (name == "100") ? 0.8 : 0.5
    printf "  goal cpu ratio median at most %.1f: %s\n", g, (q[2] + 0 <= g ? "met" : "not met")
    if (name != "100")
      printf "  goal peak at most 250 B/cell: %s\n", (bm * 1024 / c <= 250 ? "met" : "not met") }' | tee -a "$goals"
  python3 "$model" compare "$dir" "$c" | sed 's/^/  /' | tee -a "$goals"
done
echo "load average at end: $(load)"
echo "goals met: $(grep -c ': met$' "$goals") of $(grep -c '^  goal' "$goals")"
rm -f "$goals"
