// feldout. Cells are walked layer by layer, row by row, column fastest; the
// running number of system cells selects the element of the dense vectors.
// IVAPGAS, the vapour of the vaporable component, is STOFFDAT.IGASPART.
#include "brisol/flowsolution/transport_write_back.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "brisol/model/listing.h"
#include "brisol/properties/property_access.h"
#include "common/console.h"
#include "common/edit_format.h"
#include "common/stop.h"

namespace brisol {

// The liquid list is asked first, so a component that stands in both lists gets class 1. The
// vapour is recognised before CO2, and a quantity beyond N_ncomp leaves with 0 before either list
// is read.
int transport_phase_class(const State& st, int q, int phaserule) {
    const STEUERCOM& sc = st.STEUERCOM;
    if (phaserule != 0 || (sc.NPhase != 2 && sc.NPhase != 3) || q > sc.N_ncomp) return 0;
    if (props::in_liquid_list(st, q)) return 1;
    if (!props::in_gas_list(st, q)) return 0;
    const int ivapgas = st.STOFFDAT.IGASPART;
    if (q == ivapgas) return props::NGASCOMP(st) == 1 ? -2 : 0;
    if (q == st.STOFFDAT.ICO2) return 0;
    return 2;
}

void feldout(const State& st, int /*mode*/, int ngg, std::span<const double> x,
             std::span<double> field, std::span<const int> code, std::span<double> prev,
             std::span<const int> excl, std::span<const double> x0, double& dmax,
             double& dsigned, int q, std::span<const double> sw, int phaserule) {
    const STEUERCOM& sc = st.STEUERCOM;
    const int cls = transport_phase_class(st, q, phaserule);
    const bool single_gas = props::NGASCOMP(st) == 1;
    const double swlim = sc.SWLIM;
    dmax = 0.0;
    dsigned = 0.0;
    int e = 0;
    for (std::size_t m = 0; m < std::size_t(sc.NCELL); ++m) {
        // This skip must match the numbering of the unknowns: e moves on only for cells that pass
        // it, so one cell too many or too few would give the later cells a neighbour's correction.
        if (code[m] < 1 || (excl[m] < 0 && q <= sc.N_ncomp)) continue;
        double t = x[std::size_t(e)] + x0[std::size_t(e)];
        ++e;
        if (std::abs(t) < 1.0e-99) t = 0.0;
        switch (cls) {
        case 2:
            if (single_gas) t = prev[m] = 1.0;
            // Setting t and prev together makes the change 0, which keeps the phase rule out of
            // the convergence test. This test stands second so that a water-filled cell ends at 0
            // even for the single gas.
            if (sw[m] > 0.999999) t = prev[m] = 0.0;
            break;
        case -2:
            if (sw[m] >= swlim) t = prev[m] = 0.0;
            else t = std::clamp(t, 0.0, 1.0);
            break;
        case 1:
            if (sw[m] < 1.0 - swlim) t = prev[m] = 0.0;
            break;
        default: break;
        }
        field[m] = t;
        const double change = std::abs(t - prev[m]);
        if (change > dmax) {
            dmax = change;
            dsigned = t - prev[m];
        }
    }
    // The field is already written when a wrong count is noticed.
    if (e != ngg) {
        common::console::write_line(common::list_directed_line({"Zaehl-Fehler in feldout "}));
        common::console::write_line(common::list_directed_line({"  ngg=", ngg, "  m=", e}));
        wait_for_line();
        common::stop_run(common::EXIT_ERROR);
    }
}

}  // namespace brisol
