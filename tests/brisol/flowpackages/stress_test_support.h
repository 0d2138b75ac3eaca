// Fixture of the stress-period input tests: a grid of NLAY x NROW x NCOL
// cells with the model arrays allocated as the start-up allocates them, the
// package maxima set and every cell active.
#pragma once

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "brisol/model/array_allocation.h"
#include "flow_test_support.h"

namespace flowtest {

/// Integers of 10 columns each, as one record with its line end.
inline std::string i10(std::initializer_list<int> values) {
    std::string record;
    char field[16];
    for (int v : values) {
        std::snprintf(field, sizeof field, "%10d", v);
        record += field;
    }
    return record + "\n";
}

/// A record of fields of 10 columns: the texts as given, right-aligned.
inline std::string f10(std::initializer_list<const char*> fields) {
    std::string record;
    char field[16];
    for (const char* f : fields) {
        std::snprintf(field, sizeof field, "%10s", f);
        record += field;
    }
    return record + "\n";
}

/// Package maxima of the test grid.
struct Maxima {
    int wells = 4, drains = 3, bounds = 3, rivers = 6, chd = 10, cal = 2;
};

class StressTest : public FlowTest {
  protected:
    /// Sets the grid and the phase model and allocates the arrays (N_comptot 2:
    /// one component and the temperature).
    void grid(int nlay, int nrow, int ncol, int nphase = 0, Maxima maxima = Maxima()) {
        auto& sc = state.STEUERCOM;
        sc.NLAY = nlay;
        sc.NROW = nrow;
        sc.NCOL = ncol;
        sc.NCELL = nlay * nrow * ncol;
        sc.N_ncomp = 1;
        sc.IHEAT = 1;
        sc.N_comptot = 2;
        sc.IDUAL = 0;
        sc.NPhase = nphase;
        sc.NCELLCOMP = sc.NCELL * sc.N_comptot;
        sc.MXWELL = maxima.wells;
        sc.MXDRN = maxima.drains;
        sc.MXBND = maxima.bounds;
        sc.MXRIVR = maxima.rivers;
        sc.MXCHD = maxima.chd;
        sc.NCALPT = maxima.cal;
        state.STEUERZUS.NLAYCOPY = nlay;
        state.ZEITCOM.NPERmod = 3;
        state.PAKETCOM.IOUT = LISTING;
        state.PAKETCOM.IUNIT[1] = 1;  // so that the well list is allocated
        brisol::allocate_common_arrays(state);
        brisol::allocate_well_arrays(state, 0);
        brisol::allocate_boundary_lists(state);
        brisol::allocate_phase_arrays(state);
        state.PAKETCOM.IUNIT[1] = 0;
        std::fill(state.FELDDESK.IBOUND.begin(), state.FELDDESK.IBOUND.end(), 1);
    }

    /// Field `field` (1-based) of entry n (1-based) of a list of `width` reals per entry.
    static double entry(const std::vector<double>& list, int width, int n, int field) {
        return list[std::size_t((n - 1) * width + field - 1)];
    }
};

}  // namespace flowtest
