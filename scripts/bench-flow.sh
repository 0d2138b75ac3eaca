#!/usr/bin/env bash
# Flow benchmark: Brisol against MODFLOW-2005 on the same confined model of two
# layers of N x N cells (scripts/bench_flow_model.py writes both inputs), for
# N = 100, 300 and 500 or the sizes given as arguments. Prints per size both
# programs' CPU and wall times (medians of BENCH_RUNS runs each, taken in
# turn), their ratio, peak memory, solver iterations and the largest head
# difference after the last step. A benchmark, not a test.
#   bash scripts/bench-flow.sh [N ...]
# MODFLOW-2005 is built once under build/peers/ from MF2005_SRC (default
# ../shared/peers/mf2005-src.tar.gz beside the repository) with gfortran.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100 300 500)
runs=${BENCH_RUNS:-3}
brisol="$root/build/release/brisol/brisol"
[ -x "$brisol" ] || { echo "Brisol not built: cmake --preset release && cmake --build --preset release" >&2; exit 1; }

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

# One timed run: "cpu_seconds wall_seconds peak_kib" of the command in dir.
timed() {
  local dir=$1; shift
  local out; out=$(mktemp)
  (cd "$dir" && /usr/bin/time -f "%U %S %e %M" -o "$out" "$@") || true
  awk '{printf "%.3f %.3f %d\n", $1 + $2, $3, $4}' "$out"
  rm -f "$out"
}
median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

for n in "${sizes[@]}"; do
  dir="$root/build/bench/flow-$n"
  rm -rf "$dir"
  python3 "$root/scripts/bench_flow_model.py" write "$dir" "$n"
  : > "$dir/brisol.times"; : > "$dir/mf2005.times"
  for ((r = 1; r <= runs; ++r)); do
    timed "$dir/brisol" sh -c "exec '$brisol' < answers.txt > console.txt" >> "$dir/brisol.times"
    timed "$dir/mf2005" sh -c "exec '$mf' bench.nam > console.txt" >> "$dir/mf2005.times"
  done
  bc=$(cut -d' ' -f1 "$dir/brisol.times" | median); bw=$(cut -d' ' -f2 "$dir/brisol.times" | median)
  bm=$(cut -d' ' -f3 "$dir/brisol.times" | median)
  mc=$(cut -d' ' -f1 "$dir/mf2005.times" | median); mw=$(cut -d' ' -f2 "$dir/mf2005.times" | median)
  mm=$(cut -d' ' -f3 "$dir/mf2005.times" | median)
  echo "grid $n x $n x 2 ($((2 * n * n)) cells), medians of $runs runs each"
  awk -v bc="$bc" -v bw="$bw" -v bm="$bm" -v mc="$mc" -v mw="$mw" -v mm="$mm" -v n="$n" 'BEGIN {
    c = 2 * n * n
    printf "  Brisol       cpu %7.2f s  wall %7.2f s  peak %7.1f MiB (%5.0f B/cell)\n", bc, bw, bm / 1024, bm * 1024 / c
    printf "  MODFLOW-2005 cpu %7.2f s  wall %7.2f s  peak %7.1f MiB (%5.0f B/cell)\n", mc, mw, mm / 1024, mm * 1024 / c
    printf "  ratio Brisol / MODFLOW-2005: cpu %.2f, wall %.2f\n", bc / mc, bw / mw }'
  python3 "$root/scripts/bench_flow_model.py" compare "$dir" "$n" | sed 's/^/  /'
done
