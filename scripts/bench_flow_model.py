#!/usr/bin/env python3
"""The flow benchmark model for Brisol and MODFLOW-2005, and the comparison of
their results.

  bench_flow_model.py write DIR CASE    writes the model of CASE into DIR/brisol
                                        (MODFLOW-88 style input) and DIR/mf2005
                                        (BAS6, DIS, BCF6, WEL, RCH, PCG, OC)
  bench_flow_model.py compare DIR CASE  prints the solver iterations and the
                                        largest head difference over all cells
                                        after the last step
  bench_flow_model.py cells CASE        prints the number of cells

The model: two confined layers of N x N cells of 20 m (tops 0, -10, -30 m;
K 1e-4 and 2e-4 m/s; leakance 1e-7 1/s; storage coefficients 1e-4 and 2e-4);
the outer ring fixed at 50 m, start 50 m; recharge 2e-9 m/s on layer 1; four
wells pumping 0.02 m3/s from layer 2 and one injecting 0.01 m3/s into layer
1; one period of 10 days in 20 steps of factor 1.2; seconds.

The cases: N (a number) is that model on N x N cells; on 300 x 300 cells,
"steps200" takes 200 equal steps, "hetero" multiplies K of each layer by a
lognormal factor per block of 10 x 10 cells (ln-standard deviation 1, seeded:
both programs get the same field), and "thickness" starts and fixes the
heads at -4 m, inside layer 1, which Brisol then computes with its
pressure-dependent thickness (step-mode letter u) and MODFLOW-2005 as a
convertible layer (LAYCON 3 with the arithmetic-mean interblock
transmissivity, wetting off), specific yield 0.1 in layer 1
(Brisol's secondary storage coefficient SF2 is the specific yield; its SF1
is then S / SF2, so that a full cell still stores S).
"""
import math
import os
import random
import re
import struct
import sys

DX = 20.0
TOPS = (0.0, -10.0, -30.0)
K = (1.0e-4, 2.0e-4)
LEAKANCE = 1.0e-7
STORAGE = (1.0e-4, 2.0e-4)
H0 = 50.0
RECHARGE = 2.0e-9
PERIOD = 864000.0
STEPS = 20
FACTOR = 1.2
HCLOSE = 9.2e-6  # m: the 0.09 Pa solver closure of eps-P 1e-5 bar
H_PART = -4.0    # m: start and fixed head of the thickness case, inside layer 1
BLOCK = 10       # cells: side of a block of one K factor
SIGMA_LN_K = 1.0
SEED = 1234
SPECIFIC_YIELD = 0.1  # layer 1 of the thickness case


class Case:
    """Grid size, time steps and variant of one benchmark case."""

    def __init__(self, name):
        self.name = name
        self.n, self.steps, self.factor = 300, STEPS, FACTOR
        self.hetero = self.thickness = False
        self.h0 = H0
        if name.isdigit():
            self.n = int(name)
        elif name == "steps200":
            self.steps, self.factor = 200, 1.0
        elif name == "hetero":
            self.hetero = True
        elif name == "thickness":
            self.thickness, self.h0 = True, H_PART
        else:
            raise SystemExit("unknown case " + name + " (N, steps200, hetero or thickness)")

    def k_fields(self):
        """K per layer, cell order (rows of columns), None for a uniform layer."""
        if not self.hetero:
            return [None, None]
        n, rng = self.n, random.Random(SEED)
        nb = (n + BLOCK - 1) // BLOCK
        fields = []
        for k in range(2):
            blocks = [math.exp(rng.gauss(0.0, SIGMA_LN_K)) for _ in range(nb * nb)]
            fields.append([K[k] * blocks[(i // BLOCK) * nb + j // BLOCK]
                           for i in range(n) for j in range(n)])
        return fields


def wells(n):
    """(layer, row, column, rate m3/s) of the five wells."""
    a, b, c = n // 4 + 1, n // 2 + 1, (3 * n) // 4 + 1
    return [(2, a, a, -0.02), (2, a, c, -0.02), (2, c, a, -0.02), (2, c, c, -0.02),
            (1, b, b, 0.01)]


def ibound_rows(n):
    for i in range(n):
        if i in (0, n - 1):
            yield [-1] * n
        else:
            yield [-1] + [1] * (n - 2) + [-1]


def fixed_rows(values, per_line, width):
    """Records of `per_line` integers of `width` columns (a format like (25I3))."""
    out = []
    for k in range(0, len(values), per_line):
        out.append("".join(f"{v:{width}d}" for v in values[k:k + per_line]))
    return out


def write(path, text_lines):
    with open(path, "w") as f:
        f.write("\n".join(text_lines) + "\n")


def brisol_job(d, case):
    n = case.n
    os.makedirs(d, exist_ok=True)
    bas = ["Flow benchmark (%s): two layers of %d x %d cells of 20 m" % (case.name, n, n),
           "Brisol benchmark job, seconds",
           f"{2:10d}{n:10d}{n:10d}{1:10d}{1:10d}",
           " 11 12  0  0  0  0  0 18  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0",
           f"{0:10d}{0:10d}"]
    for _ in range(2):
        bas.append(f"{1:10d}{1:10d}{'(25I3)':20s}{-1:10d}")
        for row in ibound_rows(n):
            bas += fixed_rows(row, 25, 3)
    bas.append("   -999.99")
    for _ in range(2):
        bas.append(f"{0:10d}{case.h0:10.1f}{'':20s}{-1:10d}")
    bas.append(f"{PERIOD:10.1f}{case.steps:10d}{case.factor:10.1f}")
    write(os.path.join(d, "job.bas"), bas)

    def const(v, label=""):
        return f"{0:10d}{v:10.3E}{'':20s}{-1:10d}{label}"

    def array(values):  # read from the BCF file itself (unit 11), each row from a new record
        out = [f"{11:10d}{1.0:10.3E}{'(10E13.6)':20s}{-1:10d}"]
        for i in range(0, len(values), n):
            row = values[i:i + n]
            out += ["".join(f"{v:13.6E}" for v in row[k:k + 10]) for k in range(0, n, 10)]
        return out
    kf = case.k_fields()
    bcf = [f"{0:10d}{0:10d}{-1.0e30:10.1E}{0:10d}{1.0:10.1f}{1:10d}{0:10d}", " 3 3",
           const(1.0), const(DX), const(DX)]
    for k in range(2):
        sf2 = SPECIFIC_YIELD if case.thickness and k == 0 else 1.0
        bcf.append(const(STORAGE[k] / sf2))  # primary storage (S / SF2)
        if kf[k] is None:
            bcf.append(const(K[k]))          # hydraulic conductivity along rows
        else:
            bcf += array(kf[k])
        bcf.append(const(TOPS[k + 1]))       # bottom
        if k == 0:
            bcf.append(const(LEAKANCE))      # vertical leakance to layer 2
        bcf.append(const(sf2))               # secondary storage: specific yield
        bcf.append(const(TOPS[k]))           # top
    write(os.path.join(d, "job.bcf"), bcf)

    wl = wells(n)
    wel = [f"{len(wl):10d}{0:10d}", f"{len(wl):10d}"]
    wel += [f"{k:10d}{i:10d}{j:10d}{q:10.3f}" for k, i, j, q in wl]
    write(os.path.join(d, "job.wel"), wel)
    write(os.path.join(d, "job.rch"),
          [f"{1:10d}{0:10d}", f"{0:10d}{0:10d}", const(RECHARGE)])

    btn = ["Flow benchmark", "Basic transport: flow only", f"{2:10d}{n:10d}{n:10d}{1:10d}",
           " SEC M KG", " F F F F", " 3 3", f"{0:10d}{DX:10.1f}", f"{0:10d}{DX:10.1f}",
           f"{0:10d}{0.0:10.1f}", f"{0:10d}{10.0:10.1f}", f"{0:10d}{20.0:10.1f}",
           f"{0:10d}{0.3:10.2f}", f"{0:10d}{0.3:10.2f}", f"{0:10d}{1:10d}", f"{0:10d}{1:10d}",
           f"{0:10d}{0.0:10.1f}", f"{0:10d}{0.0:10.1f}", "   -999.99",
           f"{0:10d}{0:10d}{0:10d}{0:10d}", f"{0:10d}", f"{1:10d}",
           f"{2:10d}{n // 4 + 1:10d}{n // 4 + 1:10d}", "         F"]
    write(os.path.join(d, "job.btn"), btn)
    write(os.path.join(d, "mt3d.in"), ["job.btn"])
    write(os.path.join(d, "job.nam"),
          [" 6   job.lst", " 1   job.bas", " 11  job.bcf", " 12  job.wel", " 18  job.rch"])
    write(os.path.join(d, "orvane.nam"), ["job.nam", ".\\"])
    write(os.path.join(d, "job.rho"),
          ["c Flow benchmark, flow only", "#con-control",
           "n t u n n" if case.thickness else "n t c n n", "1 n m l 0 0. 0. 10. 0. 0. 1.",
           "#nam-Names of Components", "1 tracer l",
           "#eps-accuracies", "1.E-5 1. 0. 0.", "i 1.E-3", "#eof-end of file"])
    # The answers, replayed from an active batch control file: no restart
    # files; at the print stop the heads of both layers go to a Tecplot 3D
    # file, then the run ends. The pauses take an empty line each.
    batch = [
        'ACTIVE batch control Brisol, (inactive batch), replace "INACTIVE" through "ACTIVE" for activating    !',
        " 0.                                    ! Start time in sec.",
        "n  ! Write/Read pressure,velocity,saturation",
        "n  ! Write/Read concentrations,temperature",
        "nn  ! Write/Read gas pressure, water saturation, gas velocity, save all stress",
        " n             Initial HYDROSTATIC conditions (y) or NOT (N) ?",
        " n             Discontinuous layer, separate layers (y/n) ? ",
        " n             Vertical leakage",
        " i            Conductivity calculation",
        "n  ! Crank-Nicholson factors",
        "a        ------ Porosity overwrite, f=FLOW, t=TRANSPORT, a=NOTHING",
        " n  Dominating phase l/g/n, if capital (L/G/N): UPWIND in 2-phase flow",
        " P    Picard/Newton-N,S,D-iteration, capital=no suppression",
        "           1                Next Stop after stress period ?",
        "                    ! Heat exchange at ground",
        " n                  ! EWS-interruption if under/overflow of temperature",
        " t                                  ! TECPLOT-3D-2D/1D",
        " heads_3d.dat                                ! file-name",
        "          -1           2                        ! Tecplot, from layer k1 to k2",
        " e                                  ! TECPLOT-3D-2D/1D",
        " n                     Forget Output ?"]
    write(os.path.join(d, "batch.con"), batch)
    write(os.path.join(d, "answers.txt"), [""] * 20)


def mf2005_job(d, case):
    n = case.n
    os.makedirs(d, exist_ok=True)
    write(os.path.join(d, "bench.nam"),
          ["LIST 10 bench.lst", "BAS6 11 bench.bas", "DIS 12 bench.dis", "BCF6 13 bench.bcf",
           "WEL 14 bench.wel", "RCH 15 bench.rch", "PCG 16 bench.pcg", "OC 17 bench.oc",
           "DATA(BINARY) 30 bench.hds REPLACE"])
    bas = ["# flow benchmark " + case.name, "# two layers", "FREE"]
    for _ in range(2):
        bas.append("INTERNAL 1 (FREE) -1")
        for row in ibound_rows(n):
            bas.append(" ".join(str(v) for v in row))
    bas.append("-999.99")
    for _ in range(2):
        bas.append(f"CONSTANT {case.h0}")
    write(os.path.join(d, "bench.bas"), bas)
    dis = [f"2 {n} {n} 1 1 2", "0 0", f"CONSTANT {DX}", f"CONSTANT {DX}"]
    dis += [f"CONSTANT {t}" for t in TOPS]
    dis.append(f"{PERIOD} {case.steps} {case.factor} TR")
    write(os.path.join(d, "bench.dis"), dis)
    # Layer 1 of the thickness case is convertible (LAYCON 3): HY, then the
    # specific yield; otherwise both layers are confined: transmissivity.
    # Its interblock transmissivity is the arithmetic mean (code 13), as
    # Brisol's face of two partly saturated cells takes the arithmetic mean
    # of their saturated cross-sections (MODFLOW's harmonic default leaves
    # up to 8 mm beside the injection well, whose cell fills to above its top).
    bcf = ["0 -1.0E30 0 1.0 1 0", "13 0" if case.thickness else "0 0", "CONSTANT 1.0"]
    kf = case.k_fields()
    for k in range(2):
        convertible = case.thickness and k == 0
        thick = 1.0 if convertible else TOPS[k] - TOPS[k + 1]
        bcf.append(f"CONSTANT {STORAGE[k]}")
        if kf[k] is None:
            bcf.append(f"CONSTANT {K[k] * thick}")
        else:
            bcf.append("INTERNAL 1.0 (FREE) -1")
            bcf += [" ".join(f"{v * thick:.6E}" for v in kf[k][i * n:(i + 1) * n]) for i in range(n)]
        if k == 0:
            bcf.append(f"CONSTANT {LEAKANCE}")
        if convertible:
            bcf.append(f"CONSTANT {SPECIFIC_YIELD}")
    write(os.path.join(d, "bench.bcf"), bcf)
    wl = wells(n)
    write(os.path.join(d, "bench.wel"),
          [f"{len(wl)} 0", f"{len(wl)}"] + [f"{k} {i} {j} {q}" for k, i, j, q in wl])
    write(os.path.join(d, "bench.rch"), ["1 0", "1", f"CONSTANT {RECHARGE}"])
    # Closure: head change HCLOSE, residual RCLOSE in m3/s (loose: the head
    # change decides, as in Brisol's change criterion).
    write(os.path.join(d, "bench.pcg"), ["200 1000 1", f"{HCLOSE} 1.0E-2 1.0 2 0 0 1.0"])
    write(os.path.join(d, "bench.oc"),
          ["HEAD SAVE UNIT 30", f"PERIOD 1 STEP {case.steps}", "SAVE HEAD"])


def mf2005_heads(path):
    """Heads per layer of the last records of a binary (stream) head file."""
    data = open(path, "rb").read()
    heads = {}
    pos = 0
    while pos + 44 <= len(data):
        ncol, nrow, ilay = struct.unpack_from("<iii", data, pos + 32)
        pos += 44
        heads[ilay] = struct.unpack_from("<%df" % (ncol * nrow), data, pos)
        pos += 4 * ncol * nrow
    return heads


def brisol_heads(path):
    """Rows of the last zone of a Tecplot 3D file and the column of the head."""
    lines = open(path, encoding="latin-1").read().splitlines()
    zones = [k for k, l in enumerate(lines) if l.lstrip().upper().startswith("ZONE")]
    if not zones:
        raise SystemExit("no zone in " + path)
    names = re.findall(r'"([^"]*)"', " ".join(lines[:zones[0]]))
    col = [k for k, name in enumerate(names) if name.strip().lower().startswith("hydr-head")]
    if not col:
        raise SystemExit("no head column in " + path)
    rows = []
    for l in lines[zones[-1] + 1:]:
        try:
            rows.append([float(x) for x in l.split()])
        except ValueError:
            break
    return rows, col[0]


def iterations_of_mf2005(path):
    """PCG iterations of all time steps in the listing."""
    text = open(path, encoding="latin-1").read()
    return sum(int(m) for m in re.findall(r"(\d+)\s+TOTAL ITERATIONS", text))


def iterations_of_brisol(path):
    """Solver iterations of the console's report lines (one per solve; the
    first part step of the run reports its solve twice, word for word)."""
    total, last = 0, None
    for line in open(path, encoding="latin-1"):
        if "Solver-P:" not in line:
            continue
        if line != last:
            total += abs(int(re.search(r"It-s=\s*(-?\d+)", line).group(1)))
        last = line
    return total


def compare(d, case):
    n = case.n
    mf = mf2005_heads(os.path.join(d, "mf2005", "bench.hds"))
    rows, col = brisol_heads(os.path.join(d, "brisol", "heads_3d.dat"))
    worst, where = 0.0, None
    # Tecplot rows: x, y, z then the quantities, cells in cell order per layer.
    if len(rows) < 2 * n * n:
        raise SystemExit("Brisol's head file holds %d rows, %d expected" % (len(rows), 2 * n * n))
    for k in range(2):
        for m in range(n * n):
            hb = rows[k * n * n + m][col]
            hm = mf[k + 1][m]
            d_ = abs(hb - hm)
            if d_ > worst:
                worst, where = d_, (k + 1, m // n + 1, m % n + 1, hb, hm)
    print("solver iterations: Brisol %d, MODFLOW-2005 %d" %
          (iterations_of_brisol(os.path.join(d, "brisol", "console.txt")),
           iterations_of_mf2005(os.path.join(d, "mf2005", "bench.lst"))))
    print("largest head difference %.3e m at (layer, row, column) = %s" %
          (worst, where[:3] if where else "-"))
    print("goal heads within 1e-3 m of MODFLOW-2005's: %s" % ("met" if worst <= 1e-3 else "not met"))


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "cells":
        print(2 * Case(sys.argv[2]).n ** 2)
        sys.exit(0)
    if len(sys.argv) != 4 or sys.argv[1] not in ("write", "compare"):
        raise SystemExit(__doc__)
    d, case = sys.argv[2], Case(sys.argv[3])
    if sys.argv[1] == "write":
        brisol_job(os.path.join(d, "brisol"), case)
        mf2005_job(os.path.join(d, "mf2005"), case)
    else:
        compare(d, case)
