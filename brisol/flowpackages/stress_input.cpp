// The stress-period input driver and its own steps (dispersivity, banner,
// period record); the package steps live beside their packages.
#include "brisol/flowpackages/stress_input.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "brisol/flowpackages/cal1.h"
#include "brisol/flowpackages/chd1.h"
#include "brisol/flowpackages/drn1.h"
#include "brisol/flowpackages/evt1.h"
#include "brisol/flowpackages/ghb1.h"
#include "brisol/flowpackages/package_input.h"
#include "brisol/flowpackages/rch1.h"
#include "brisol/flowpackages/riv1.h"
#include "brisol/flowpackages/stress_lists.h"
#include "brisol/flowpackages/wel1.h"
#include "brisol/model/listing.h"
#include "brisol/model/value_check.h"
#include "common/console.h"
#include "common/stop.h"

namespace brisol {

namespace {
constexpr std::string_view FMT_DISPERSIVITY =
    "(/1X,'Stress =',I4,' Path dependent dispersivity with maximum',' path length =',1PE10.3/"
    "1X,'source point (x,y,z)',' = ',3(1PE10.3,2X))";
constexpr std::string_view FMT_BANNER =
    "(//35X,62('+')/55X,'STRESS PERIOD NO.',I5.3/35X,62('+')/' ')";
constexpr std::string_view FMT_PERIOD_RECORD = "(F10.0,I10,F10.0)";
constexpr std::string_view FMT_PERIOD =
    "('1',51X,'STRESS PERIOD NO.',I4,', LENGTH =',G15.7/52X,46('-')//52X,'NUMBER OF TIME "
    "STEPS =',I6//53X,'MULTIPLIER FOR DELT =',F10.3//50X,'INITIAL TIME STEP SIZE =',G15.7)";
constexpr std::string_view FMT_NO_STEPS =
    "(' ERROR in stress period',I4,': NSTP =',I6,', at least one time step is needed !')";
constexpr int RESTART_LOAD_UNIT = 5205;
/// A period of more steps than this is a long run; the listing and the console say so.
constexpr int LONG_PERIOD_STEPS = 10000;
constexpr std::string_view FMT_LONG_PERIOD =
    "(' NOTE: stress period',I5,' has',I11,' time steps: the run will take long !')";
}  // namespace

void path_dispersivity(State& state) {
    auto& sc = state.STEUERCOM;
    auto& f = state.FELDDESK;
    const int kper = state.ZEITCOM.PERIODNO;
    const int nper = state.ZEITCOM.NPERmod;
    // FELD090 holds the pat table behind its first NCELL values, the periods of one value side by
    // side. With NPERmod 3 in period 2, x0 comes from 0-based element NCELL + 1 and L from NCELL +
    // 10.
    const std::size_t n = std::size_t(sc.NCELL);
    // Value c of period k of the pat table at element NCELL + (c - 1) x NPERmod + k.
    for (int c = 1; c <= 4; ++c)
        sc.PATCURRENT[std::size_t(c - 1)] = f.FELD090[n + std::size_t((c - 1) * nper + kper - 1)];
    const auto [x0, y0, z0, L] = sc.PATCURRENT;
    // PATCURRENT is already refreshed when the routine leaves here. The negated comparison also
    // turns away a NaN, so the division by L below sees only a positive length.
    if (state.SCHALTER.TRANS == 'n' || !(L > 0.0)) return;
    const auto records = common::format_records(FMT_DISPERSIVITY, {kper, L, x0, y0, z0});
    for (const auto& r : records) state.units.write_record(state.PAKETCOM.IOUT, r);
    for (const auto& r : records) common::console::write_line(r);
    for (int k = 1; k <= sc.NLAY; ++k)
        for (int i = 1; i <= sc.NROW; ++i)
            for (int j = 1; j <= sc.NCOL; ++j) {
                const std::size_t m = cell_index(sc.NCOL, sc.NROW, k, i, j);
                // DELC and DELR serve as coordinates here: the row index picks the x distance and
                // the column index the y distance.
                const double dx = f.DELC[std::size_t(i - 1)] - x0;
                const double dy = f.DELR[std::size_t(j - 1)] - y0;
                const double dz = f.ZCENTRE[m] - z0;
                const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
                // Plane 2 (offset n) is only read, so the scaling starts from the same value in
                // each period and does not build up. With L = 100, a cell at r = 25 gets a quarter
                // of plane 2, and one at r = 400 the full value.
                f.ALDISP[m] = f.ALDISP[n + m] * std::min(L, r) / L;
            }
}

void period_banner(State& state) {
    state.units.write(state.PAKETCOM.IOUT, FMT_BANNER, {state.ZEITCOM.PERIODNO});
}

// The record is read into locals, and ZEITCOM takes them over only after the checks. The period
// number must already be set, since messages and listing quote it.
void period_record(State& state) {
    auto& zc = state.ZEITCOM;
    const int IOUT = state.PAKETCOM.IOUT;
    double perlen = 0.0, tsmult = 0.0;
    int nstp = 0;
    read_package_values(state, IOUT, "STRESSINPUT", state.PAKETCOM.INBAS, FMT_PERIOD_RECORD,
                        {perlen, nstp, tsmult});
    // This has to come before the first step length, which divides by nstp.
    if (nstp < 1) {
        stop_after_listing(state, IOUT, common::format_line(FMT_NO_STEPS, {zc.PERIODNO, nstp}));
    }
    const InputPlace place{"STRESSINPUT", state.PAKETCOM.INBAS};
    // A time unit of zero or less counts as one second, which keeps the quotient for the upper
    // bound of PERLEN defined.
    const double secperunit = state.STEUERCOM.SECPERUNIT > 0.0 ? state.STEUERCOM.SECPERUNIT : 1.0;
    check_input_value(state, IOUT, place, "period length PERLEN", perlen, POSITIVE);
    check_input_value(state, IOUT, place, "step multiplier TSMULT", tsmult, POSITIVE);
    check_input_value(state, IOUT, place, "period length PERLEN", perlen,
                      upper_bound(LONGEST_TIME_SECONDS / secperunit, "a million years"));
    check_input_value(state, IOUT, place, "step multiplier TSMULT", tsmult, STEP_MULTIPLIER_BOUND);
    double delt = perlen / nstp;
    // The steps form a geometric series that must add up to perlen. For perlen 70, 3 steps and
    // multiplier 2 this gives 70 x (-1) / (-7) = 10, and 10 + 20 + 40 = 70. A multiplier of
    // exactly 1 would give 0 / 0, hence the equal steps above.
    if (tsmult != 1.0) delt = perlen * (1.0 - tsmult) / (1.0 - std::pow(tsmult, nstp));
    // A multiplier whose power over the steps overflows leaves no first step.
    check_input_value(state, IOUT, place, "first time step length of PERLEN, NSTP and TSMULT", delt,
                      POSITIVE);
    // A long period is only announced; the run goes on.
    if (nstp > LONG_PERIOD_STEPS)
        to_listing_then_console(state, IOUT, FMT_LONG_PERIOD, {zc.PERIODNO, nstp});
    zc.PERLENGTH = perlen;
    zc.NSTEPS = nstp;
    zc.STEPMULT = tsmult;
    zc.STEPLEN = delt;
    state.units.write(IOUT, FMT_PERIOD, {zc.PERIODNO, perlen, nstp, tsmult, delt});
    zc.PERTIM = 0.0;
}

// The order matters: the period-start copies precede the package readers, the well list precedes
// the steps that test its counts, and the period record precedes the probe-file reader, which
// needs the period length.
void STRESSINPUT(State& state, const StressServices& services) {
    VERIFY(services.savfile && services.ssm1rp && services.ipins4 && services.srccmean &&
               services.q3d_lesen,
           "stress-period services not bound");
    // A period's input may switch cells and replace lists and arrays the face terms read.
    flow_inputs_changed(state);
    auto& sc = state.STEUERCOM;
    auto& zc = state.ZEITCOM;
    auto& pk = state.PAKETCOM;
    auto& sz = state.STEUERZUS;
    auto& f = state.FELDDESK;
    const auto& iu = pk.IUNIT;  // iu[k - 1] is IUNIT(k)
    const int kper = zc.PERIODNO;
    const std::size_t n = std::size_t(sc.NCELL);

    path_dispersivity(state);

    // Restart load: the saved time goes to RESTARTTIME, the step to a scratch value.
    zc.RESTARTTIME = 0.0;
    // An empty switch reads as a blank and so means no restart load.
    const char restart = state.NAMENCOM.RESTARTSW.empty() ? ' ' : state.NAMENCOM.RESTARTSW[0];
    if (restart == 'r' || restart == 'R') {
        int step = 0;
        services.savfile(state, RESTART_LOAD_UNIT, zc.RESTARTTIME, step);
    }

    // Period-start copies of a two-phase run: the saturation into its first
    // companion, the concentrations into the second half of FELD064.
    if (sc.NPhase == 2) {
        // The copy is taken before the constant-head reader below, which is handed both SWAT and
        // FELD027.
        std::copy_n(f.SWAT.begin(), n, f.FELD027.begin());
        if (state.SCHALTER.TRANS == 'y') {
            // FELD064 must have room for 2 x NCELLCOMP values; with NCELLCOMP = 500 the copy fills
            // elements 500 to 999.
            const std::size_t nc = std::size_t(sc.NCELLCOMP);
            std::copy_n(f.CONC.begin(), nc, f.FELD064.begin() + std::ptrdiff_t(nc));
        }
    }

    // A unit number of zero or less means the package is off, and its list and counts are left
    // alone.
    if (iu[1] > 0)
        WEL1STRESS(state, f.WELLLIST, sc.NWELLS, sc.MXWELL, iu[1], pk.IOUT, sc.N_comptot, kper,
                   state.SCHALTER.TRANS, sc.NPhase, sc.IHEAT, sc.NTOTWELL,
                   state.BILANZCOM.PROBEUNIT, sz.NPROBEPER, sz.NPROBE, sc.NROW, sc.NCOL, sc.NLAY,
                   CellWidths::of(f, sc));
    if (iu[2] > 0) drain_stress_step(state);
    if (iu[7] > 0) recharge_stress_step(state);
    if (iu[4] > 0) evapotranspiration_stress_step(state);
    if (iu[3] > 0)
        RIV1STRESS(state, f.RIVLIST, sc.NRIVER, sc.MXRIVR, iu[3], pk.IOUT, sc.N_comptot, sc.NLAKE);
    if (iu[6] > 0) head_boundary_stress_step(state);
    // Both a unit and a positive maximum are needed, since the maximum sizes the two parts of
    // CHDLIST cut out below.
    if (iu[19] > 0 && sc.MXCHD > 0) {
        // CHDLIST carries two blocks one behind the other, 7 and then 8 reals per possible entry.
        // With MXCHD = 10 they cover elements 0 to 69 and 70 to 149, so the array needs at least
        // 15 x MXCHD reals.
        const std::size_t mx = std::size_t(sc.MXCHD);
        const std::span<double> chd(f.CHDLIST);
        const std::span<int> codes(f.CELLCODES);
        CHD1RP(state, chd.first(7 * mx), sc.NCHDS, sc.MXCHD, f.IBOUND, sc.NCOL, sc.NROW, sc.NLAY,
               iu[19], pk.IOUT, sc.NPhase, sc.NCELL, sz.SWITCHCOUNT,
               std::span<int>(f.FELD128).first(n), f.SWAT, f.HNEW, f.HOLD, f.CONC, f.CONC2,
               state.STOFFDAT.DENS, codes.first(n), f.ZCENTRE, f.PGAS, f.FELD032,
               {f.FELD027, f.FELD026, f.FELD025, f.FELD024}, chd.subspan(7 * mx, 8 * mx));
    }
    if (iu[21] > 0) calibration_points_step(state);
    period_banner(state);
    if (zc.SSMON && pk.SSMUNIT > 0) services.ssm1rp(state, pk.SSMUNIT, pk.IOUT, kper);
    // NWELLS is the count after this period's well input, so a period that brings the first wells
    // already triggers the call.
    if (sc.IHEAT == 1 || sc.N_ncomp > 1 || sc.NWELLS > 0 || sc.JOBCTL == 99)
        services.ipins4(state, kper, zc.NPERmod);
    services.srccmean(state);
    period_record(state);
    // NPROBEPER was set by WEL1STRESS above, or kept from an earlier period when the list is
    // reused. PERLENGTH comes from the record just read, so this call cannot move ahead of
    // period_record.
    if (iu[1] > 0 && sz.NPROBEPER > 0)
        services.q3d_lesen(state, pk.IOUT, zc.NPERmod, kper, zc.PERLENGTH);
}

}  // namespace brisol
