// Reaction step of the coupled step: PHRSTATE, PHRQRUN, PHRSTATE back, the
// failure and ion-balance warnings, and the pause after a number of runs.
#include "brisol/flowsolution/reaction_step.h"

#include <algorithm>
#include <cmath>

#include "brisol/flowsolution/cell_index.h"
#include "brisol/flowsolution/phase_fluxes.h"
#include "brisol/model/listing.h"
#include "brisol/transport/phreeqc_coupling.h"
#include "common/console.h"
#include "common/edit_format.h"

namespace brisol {

namespace {

// Chosen for a positive code from PHRQRUN, the next format for a negative one; both take the same
// eight values in the same order.
constexpr std::string_view FMT_FAIL_READ =
    "(/,' WARNING: PHREEQC not convergent (IPS3DM), ',I4,' times in total',/,"
    "' stress = ',I3,', step = ',I4,', time = ',1PD12.5,/,"
    "' in cell j,i,k,m =',3(I4,1X),I6,' and (maybe) in following cells with higher \"m\" !',/,"
    "' (ERROR during READ Selected Output of PHREEQC )',/,"
    "' Go on without PHREEQC-calculation in this time step !')";
constexpr std::string_view FMT_FAIL_END =
    "(/,' WARNING: PHREEQC not convergent (IPS3DM), ',I4,' times in total',/,"
    "' stress = ',I3,', step = ',I4,', time = ',1PD12.5,/,"
    "' in cell j,i,k,m =',3(I4,1X),I6,' and (maybe) in following cells with higher \"m\" !',/,"
    "' (ERROR: END/Error of Selected Output of PHREEQC )',/,"
    "' Go on without PHREEQC-calculation in this time step ?')";
constexpr std::string_view FMT_ION =
    "(/,' ******** WARNING: PHREEQC has large ion balance error (IPS3DM) ',"
    "' max. error = ',1P,E10.3)";

}  // namespace

void reaction_step(State& state, double dt) {
    auto& sc = state.STEUERCOM;
    auto& f = state.FELDDESK;
    auto& z = state.PHRQZAHL;
    if (state.SCHALTER.PHREEQCSW == 'n' || sc.n_phreeq <= 0) return;
    const PhreeqcStateFields fields{f.CONC,    f.CIMM,    f.HNEW, f.PGAS,   f.SWAT,
                                    f.FELD062, f.FELD019, f.HOLD, f.FELD032};
    PHRSTATE(state, 1, fields, 2);
    // PHRRESULT still holds the outcome of an earlier step here, so this must come before the
    // branches below overwrite it.
    z.PHRMODE = sc.PHRRESULT == 2 ? 2 : 1;
    int c = 0;
    double e = 0.0;
    PHRQRUN(state, dt, c, e);
    ++z.PHRSTEPS;

    // The current and the saved block of the PHREEQC values.
    const std::size_t p = std::size_t(std::max(0, z.NPHREEQ * sc.n_phreeq));
    // Without room for both blocks, save and restore do nothing.
    const bool blocks = p > 0 && f.PHRVALUES.size() >= 2 * p;
    auto save = [&] {
        if (blocks) std::copy_n(f.PHRVALUES.begin(), p, f.PHRVALUES.begin() + std::ptrdiff_t(p));
    };
    auto restore = [&] {
        if (blocks) std::copy_n(f.PHRVALUES.begin() + std::ptrdiff_t(p), p, f.PHRVALUES.begin());
    };
    const double limit = 10.0 * z.IONLIMIT;
    // A code of 0 is success, one below -NCELL an ion-balance warning, and any other a failure
    // whose magnitude is the cell number. With NCELL = 100, c = -40 is a failure at cell 40 and c
    // = -101 the warning.
    const bool ion = c < -sc.NCELL;
    // A run with an ion warning still becomes the saved block while its error is within the limit;
    // no path both saves and restores.
    if ((c == 0 || ion) && std::abs(e) <= limit) save();
    if (c != 0 && !ion) {
        ++sc.PHRFAILS;
        sc.PHRRESULT = 1;
        const int m = std::abs(c);
        int i = 0, j = 0, k = 0;
        // A code above NCELL names no cell, so the message then shows 0 for j, i and k.
        if (m <= sc.NCELL) CELL(m, i, j, k, sc.NROW, sc.NCOL, sc.NLAY);
        to_console_then_listing(state, c > 0 ? FMT_FAIL_READ : FMT_FAIL_END,
                                {sc.PHRFAILS, state.ZEITCOM.PERIODNO, state.NAMENCOM.STEPNO,
                                 state.ZEITCOM.SIMTIME, j, i, k, m});
        WARNNOCONV(state, sc.LSTUNIT);
        // PHRSTATE is not called with -1 on this path; only the PHREEQC values go back to the
        // saved block.
        restore();
    } else {
        ++z.PHRSTEPSOK;
        sc.PHRRESULT = 2;
        PHRSTATE(state, -1, fields, 2);
        if (ion) {
            // Overrides the 2 set above, the value that selects mode 2, although the run is
            // already counted in PHRSTEPSOK.
            sc.PHRRESULT = 1;
            to_console_then_listing(state, FMT_ION, {e});
            if (std::abs(e) > limit) restore();
        }
    }
    phreeqc_pause(state);
}

}  // namespace brisol
