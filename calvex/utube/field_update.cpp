// Compaction, residual and field update of the ground-field system; all in
// place in the storage of the assembly (1-based positions: p is p - 1).
#include "calvex/utube/field_update.h"

#include <cmath>
#include <utility>

#include "common/console.h"

namespace calvex {
namespace {

void wait_for_line() {
    (void)common::console::read_line();
}

// Drops out-of-range columns and sums repeated ones of row j (entries from
// `start` to before `end`), writing from w on; returns the next free position.
int compact_row(std::span<int> IA, std::span<double> SA, int start, int end, int ngg, int w) {
    for (int p = start; p < end; ++p) {
        const int c = IA[p - 1];
        if (c < 1 || c > ngg) continue;
        double v = SA[p - 1];
        for (int q = p + 1; q < end; ++q) {
            if (IA[q - 1] == c) {
                v += SA[q - 1];
                IA[q - 1] = -1;
            }
        }
        SA[w - 1] = v;
        IA[w - 1] = c;
        ++w;
    }
    return w;
}

// Moves the entry with the largest remaining column to the end, repeatedly.
void sort_row(std::span<int> IA, std::span<double> SA, int start, int end) {
    for (int last = end - 1; last > start; --last) {
        int big = start;
        for (int p = start + 1; p <= last; ++p) {
            if (IA[p - 1] > IA[big - 1]) big = p;
        }
        std::swap(IA[big - 1], IA[last - 1]);
        std::swap(SA[big - 1], SA[last - 1]);
    }
}

}  // namespace

void VERDI(std::span<int> IA, std::span<double> SA, std::span<double> XVEK, std::span<double> BVEK,
           std::span<const int> ZELLTYP, int ima, int kma, int ngg) {
    const int cells = ima * kma;
    int m = 0;
    for (int b = 1; b <= cells; ++b) {
        if (ZELLTYP[b - 1] <= 0) continue;
        ++m;
        XVEK[m - 1] = XVEK[b - 1];
        BVEK[m - 1] = BVEK[b - 1];
        SA[m - 1] = SA[b - 1];
        IA[m - 1] = IA[b - 1];
    }
    IA[m] = IA[cells - 1] + 5;
    if (m != ngg) {
        common::console::write_list({"VERDI - ERROR, ma >< ngg, ma=", m, "  ngg=", ngg});
        wait_for_line();
    }
    int w = ngg + 2;
    for (int j = 1; j <= ngg; ++j) {
        const int start = IA[j - 1];
        const int end = IA[j];
        IA[j - 1] = w;
        w = compact_row(IA, SA, start, end, ngg, w);
    }
    IA[ngg] = w;
    for (int j = 1; j <= ngg; ++j) sort_row(IA, SA, IA[j - 1], IA[j]);
}

void residual(std::span<const int> IA, std::span<const double> SA, std::span<const double> XVEK,
              std::span<double> BVEK, int ngg) {
    for (int j = 1; j <= ngg; ++j) {
        BVEK[j - 1] -= SA[j - 1] * XVEK[j - 1];
        for (int p = IA[j - 1]; p < IA[j]; ++p) BVEK[j - 1] -= SA[p - 1] * XVEK[IA[p - 1] - 1];
    }
}

FieldUpdate FELDNEU(std::span<const int> ZELLTYP, std::span<double> TEMP,
                    std::span<const double> TITER, std::span<const double> XVEK,
                    std::span<const double> DXVEK, std::span<const int> IMARKE, int iteration,
                    int ima, int kma, int ngg, double Tminn, double Tmaxx) {
    FieldUpdate r;
    r.lowest = Tminn;
    r.highest = Tmaxx;
    int j = 0;
    for (int k = 1; k <= kma; ++k) {
        for (int i = 1; i <= ima; ++i) {
            const int n = (k - 1) * ima + i - 1;
            if (ZELLTYP[n] <= 0) continue;
            ++j;
            double t = XVEK[j - 1] + DXVEK[j - 1];
            if (t < Tminn) {
                ++r.clipped;
                r.clip_iteration = iteration;
                if (t < r.lowest) {
                    r.lowest = t;
                    r.ilow = i;
                    r.klow = k;
                }
                t = Tminn;
            } else if (t > Tmaxx) {
                ++r.clipped;
                r.clip_iteration = iteration;
                if (t > r.highest) {
                    r.highest = t;
                    r.ihigh = i;
                    r.khigh = k;
                }
                t = Tmaxx;
            }
            TEMP[n] = t;
            const double change = std::abs(t - TITER[n]);
            if (change > r.delta && ZELLTYP[n] == IMARKE[n]) {
                r.delta = change;
                r.idelta = i;
                r.kdelta = k;
            }
        }
    }
    if (j != ngg) {
        common::console::write_list({" Zaehl-Fehler in feldout "});
        common::console::write_list({"  ngg=", ngg});
        common::console::write_list({"  m=", j});
        wait_for_line();
    }
    return r;
}

void NANZAEHL(double x, int& count) {
    if (std::isnan(x)) ++count;
}

}  // namespace calvex
