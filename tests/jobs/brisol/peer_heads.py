#!/usr/bin/env python3
"""Heads of MODFLOW-2005's formatted head file (HEAD SAVE FORMAT (10E20.12) LABEL)
at the given cells, one line per saved time: time, then the heads.

  peer_heads.py m.hds FIRST LAST   cells FIRST..LAST (1-based, layer 1, in cell order)
"""
import sys

def records(path):
    lines = open(path).read().splitlines()
    k = 0
    while k < len(lines):
        head = lines[k].split()
        total, ncol, nrow = float(head[3]), int(head[5]), int(head[6])
        k += 1
        vals = []
        while len(vals) < ncol * nrow:
            vals += [float(x) for x in lines[k].split()]
            k += 1
        yield total, vals

if __name__ == "__main__":
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    first, last = int(sys.argv[2]), int(sys.argv[3])
    print("# MODFLOW-2005 heads (m): time (s), then cells %d..%d" % (first, last))
    for t, v in records(sys.argv[1]):
        print("%.6e " % t + " ".join("%.9e" % h for h in v[first - 1:last]))
