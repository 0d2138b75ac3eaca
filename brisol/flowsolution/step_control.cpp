// Time-step control of the coupled step: the number and length of the part
// time steps of one flow time step and the time-step report.
#include "brisol/flowsolution/step_control.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "brisol/model/listing.h"
#include "common/console.h"
#include "common/constants.h"
#include "common/edit_format.h"
#include "common/stop.h"

namespace brisol {
namespace {

namespace console = common::console;
using common::FVal;

// The A9 and A25 fields match the widths to which report() pads the iteration type and the
// dry-cell text; change both places together.
constexpr const char* FMT_HEAD = "(A,' stress period= ',I3,',  time step= ',I5,', IT= ',A9,1X,A25)";
constexpr const char* FMT_STEP =
    "(' intern step=',I8,'  initial time=',1P,E10.3,'  end time=',E10.3,A,E8.1,"
    "' s, CPU-total= ',E10.3,' h')";
constexpr const char* FMT_COURANT1 =
    "(' Dt-total=',1P,E10.3,', Courant step=',E10.3,', step-lowering=',I3,', part-Dt=',E10.3)";
constexpr const char* FMT_COURANT2 = "(' total Courant=',1P,E10.3,', eff.Courant=',E10.3,A,I12,' /',I4)";
constexpr const char* FMT_CELL =
    "(' Time step controlling cell GRID: k i j =',3(I4,1X),', in process/phase = ',A11)";
constexpr const char* FMT_UNKNOWNS = "(' Total unknowns in all phases  =',I8)";
constexpr const char* FMT_SUPPRESSION =
    "(' COURANT suppression in:',I6,'(Input-), ',I6,'(Velocity-), ',I6,'(Zero-) cells')";
constexpr const char* FMT_VELCELL = "('    critical velocity suppressed GRID-cell, k i j =',3(I4,1X))";
constexpr const char* FMT_TOO_MANY0 =
    "(' ####  TOO MANY PART TIME STEPS ( > 1.E30)',/,' N =',1P,E10.3,'  critical cell (k,i,j)=',"
    "3I4,1X,'maximum flow rate=',E10.3)";
constexpr const char* FMT_TOO_MANY1 =
    "(' ####  TOO MANY PART TIME STEPS ( > 1.E30)',/,' N =',1P,E10.3,'  critical cell-REF:',I2,"
    "'  (k,i,j)=',3I4,'  maximum flow rate=',E10.3)";
constexpr const char* TXT_DT_ERROR = "**********  ERROR, time step <= 0 !!!!! ";
constexpr const char* TXT_NEGLECT = " All active cells ZERO-suppressed, Neglect suppression !";
constexpr const char* TXT_ZERO_ERROR = " ERROR in ZERO suppression !";
constexpr const char* TXT_TOO_LARGE = " Number of subtime steps too large, check the job input !";
constexpr const char* FMT_PART_STEP_CAUSE =
    "('          part time step',1P,E10.3,', reductions',I3,', restricted by ',A11,"
    "' at cell k, i, j =',3I5)";

// Threshold of the too-large message and upper bound of NKEEP in report(). It lies below the
// 32-bit limit at which STEPCONTROL stops the run, so a count of 200000000 can be reported as too
// large and still be used.
constexpr long long NKEEP_CAP = 100000000;

// The resize cuts as well as fills: a text longer than n loses its end, so the report columns
// hold.
std::string pad(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

std::string iteration_type(const State& st) {
    if (st.STEUERCOM.NPhase <= 1) return "Picard,";
    switch (st.STEUERCOM.ITERSCHEME) {
        case 2: return "Newton-N,";
        case 3: return "Newton-D,";
        case 4: return "Newton-S,";
        default: return "Picard,";
    }
}

// The order of the tests matters: an active suppression state wins over the SUPPRESS setting, and
// a run with one phase leaves the field blank.
std::string dry_cell_state(const State& st, int idrysup) {
    if (st.STEUERCOM.NPhase <= 1) return "";
    if (idrysup > 0) return "Dry cell suppression";
    if (st.STEUERCOM.SUPPRESS < 1) return "No dry cell suppression";
    return "Temporarely no dry suppr.";
}

const char* unit_text(int itmuni) {
    switch (itmuni) {
        case 5: return " a, CPU-step= ";
        case 4: return " d, CPU-step= ";
        case 3: return " h, CPU-step= ";
        case 2: return " min, CPU-step= ";
        case 1: return " s, CPU-step= ";
        default: return ", CPU-step= ";
    }
}

// The time-step report of step 7; `count` is the part-step count of the call.
void report(State& st, StepControlValues& v, double DT, double CSTEP, long long count) {
    const auto& sc = st.STEUERCOM;
    const bool flow_only = st.SCHALTER.TRANS == 'n' && sc.NPhase <= 1;
    console::write_line();
    console::write_line(common::format_line(
        FMT_HEAD, {st.SCHALTER.TRANS == 'n' ? " ** Time step control, only flow **"
                                            : " ** Time step control **,",
                   v.KPER, v.KSTP, pad(iteration_type(st), 9), pad(dry_cell_state(st, v.IDRYSUP), 25)}));
    // The zeros are stored, not just printed. Step 5 of a later STEPCONTROL call replaces values
    // that are still zero with the allowed Courant number.
    if (flow_only) v.COUREFF = v.COURTOT = 0.0;
    const double hours = (v.CPUNOW - st.ZEITCOM.CPUSTART) / common::SECONDS_PER_HOUR;
    console::write_line(common::format_line(
        FMT_STEP, {v.ISTEP, v.TSTART, v.TEND, unit_text(sc.ITMUNI), v.CPUSTEP, hours}));
    if (v.NLOWER <= 0 && count > NKEEP_CAP) {
        console::write_line(common::list_directed_line({TXT_TOO_LARGE}));
        console::write_line(common::list_directed_line({}));
    }
    // The minimum is taken in long long and lies within the cap, so the cast back to int cannot
    // overflow. An NKEEP of 0 stays 0 here; the Courant line prints it as 1.
    v.NKEEP = int(std::min<long long>({(long long)v.NKEEP, (long long)v.NSUB, NKEEP_CAP}));
    console::write_line(common::format_line(FMT_COURANT1, {DT, CSTEP, v.NLOWER, v.DTPART}));
    const char* label = (v.IFIXSTEP == 0 && v.NHOLD <= 0)
                            ? ", max.number of sub-timesteps / interval="
                            : ", no.of accepted sub-timesteps / interval=";
    console::write_line(common::format_line(
        FMT_COURANT2, {v.COURTOT, v.COUREFF, label, count, std::max(1, v.NKEEP)}));
    if (flow_only) return;
    // With a fixed part step the cell and the velocity count of the last report made without one
    // stay in place and are printed again.
    if (v.IFIXSTEP == 0) {
        v.KEPTCELL = v.ICRITCELL;
        v.NSUPVEL0 = v.NSUPVEL;
    }
    // This is a reference, so "no restrict" is written back to the state. It replaces a flow or
    // concentration process name when no controlling cell is recorded, that is, when row, column
    // and layer are all 0.
    std::string& crit = st.NAMENCOM.ITERLETTERS;
    if (v.KEPTCELL[0] == 0 && v.KEPTCELL[1] == 0 && v.KEPTCELL[2] == 0 &&
        (crit.find("flow") != std::string::npos || crit.find("conc") != std::string::npos))
        crit = "no restrict";
    // Cells are stored as row, column, layer but printed as k, i, j, hence the index order 2, 0,
    // 1.
    console::write_line(common::format_line(
        FMT_CELL, {v.KEPTCELL[2], v.KEPTCELL[0], v.KEPTCELL[1], pad(crit, 11)}));
    console::write_line(common::format_line(FMT_UNKNOWNS, {v.NUNKNOWN}));
    if (st.SCHALTER.TRANS != 'n') {
        console::write_line(
            common::format_line(FMT_SUPPRESSION, {v.NSUPIN, v.NSUPVEL, v.NSUPZERO}));
        if (v.NSUPVEL > 0 && v.IFIXSTEP == 0)
            console::write_line(common::format_line(
                FMT_VELCELL, {v.IVELCELL[2], v.IVELCELL[0], v.IVELCELL[1]}));
    }
}

}  // namespace

// The limit comes from the kept DTLIM, from the whole interval or from COURANTNUM, depending on
// the state of the caller. Its ratio to the interval gives the part-step count, and DTPART, NSUB
// and DTLIM are set from that. The loop body is repeated in one case, when step 3 restarts the
// calculation with IPASS set back to 1.
void STEPCONTROL(State& st, PropertyTables& pt, StepControlValues& v, const CourantArrays& a) {
    const auto& sc = st.STEUERCOM;
    const double COURSUP = sc.TSTEPCTL;
    const double CRALLOW = st.STOFFDAT.COURANT;
    const int NPCIT = st.STEUERCOM.NPCIT;
    for (;;) {
        // 1. The interval.
        const double DT = v.TEND - v.TSTART;
        // The return leaves NSUB, DTPART and DTLIM as the caller passed them.
        if (DT <= 0.0) {
            console::write_line(common::list_directed_line({TXT_DT_ERROR}));
            wait_for_line();
            return;
        }
        // 2. The Courant limit.
        CourantLimit lim;
        bool computed = false;
        // With NPCIT above 1 the division of the interval stands: NSUB and DTPART are not touched,
        // the kept limit is reported, and the report is printed whatever the cycle says.
        if (NPCIT > 1) {
            lim.C = lim.CSTEP = v.DTFLOWLIM = v.DTLIM;
            v.IREPORT = -1;
            report(st, v, DT, lim.CSTEP, v.NSUB);
            return;
        }
        // While part steps under the previous limit remain, DTLIM is reused and COURANTNUM is not
        // called. As computed stays false, step 3 is passed over too.
        if (v.NKEEP > 0) {
            lim.C = lim.CSTEP = v.DTFLOWLIM = v.DTLIM;
        } else if (sc.NPhase >= 2) {
            v.DTPART = v.DTFLOWLIM = lim.C = lim.CSTEP = DT;
            COURANTNUM(st, pt, DT, v, lim, a);
            computed = true;
        } else if (v.NHOLD > 0 || st.SCHALTER.TRANS == 'n' || (COURSUP >= 0.0 && v.IFIXSTEP != 0)) {
            v.DTPART = v.DTFLOWLIM = lim.C = lim.CSTEP = DT;
        } else {
            // The printed Courant step and the flow limit start at 1.0E20 here, not at DT, while
            // the working limit C starts at the whole interval.
            v.DTFLOWLIM = lim.CSTEP = 1.0E20;
            lim.C = DT;
            COURANTNUM(st, pt, DT, v, lim, a);
            computed = true;
        }
        const double CU = lim.C;
        // 3. Every active cell excluded by the zero suppression.
        if (computed && sc.NPhase <= 1 && st.SCHALTER.TRANS != 'n' && sc.N_ncomp == sc.N_comptot &&
            v.NHOLD == 0 && lim.NACTIVE > 0 && lim.NACTIVE <= v.NSUPZERO) {
            to_listing_then_console(st, TXT_NEGLECT);
            // A later part step is calculated again as if it were the first. IPASS is lowered
            // before the restart because this same test decides whether to restart.
            if (v.IPASS > 1) {
                v.IPASS = 1;
                continue;
            }
            to_listing_then_console(st, TXT_ZERO_ERROR);
            wait_for_line();
        }
        // 4. Part time step and count.
        if (v.DTPART <= 0.0 || lim.C <= 0.0) v.DTPART = DT;
        // The smallest of the three limits governs, and the floor of 1.0E-25 keeps the division
        // below from hitting zero. With DT = 10, DTLIM = 4, C = 3 and DTPART = 10, M is 3 and NR
        // is 3.33.
        const double M = std::max(1.0E-25, std::min({v.DTLIM, lim.C, v.DTPART}));
        const double NR = DT / M;
        // This is a message alone; the run goes on to the 32-bit test below, which decides on the
        // stop.
        if (v.NLOWER <= 0 && sc.ITERSCHEME <= 1 && NR > 1.0E9) {
            const auto& c = v.ICRITCELL;
            const auto records =
                c[3] == 0 ? common::format_records(FMT_TOO_MANY0, {NR, c[2], c[0], c[1], v.QMAXFLOW})
                          : common::format_records(FMT_TOO_MANY1,
                                                   {NR, c[3], c[2], c[0], c[1], v.QMAXFLOW});
            to_listing_then_console(st, records);
        }
        long long count = 1;
        // An overshoot of the limit by less than about 10 percent is accepted to save a second
        // part step: NR = 1.05 gives one step of length DT.
        if (NR < double(1.1f)) {
            v.DTPART = DT;
        } else {
            // The negated test also catches NaN. Such values must not reach llround, whose result
            // would not fit; the largest count sends them to the stop below.
            if (!(NR < 9.0E18)) count = std::numeric_limits<long long>::max();
            else {
                // The count is rounded up once NR exceeds a whole number by more than about 0.1:
                // 3.05 gives 3, while 3.33 gives 4 and, for DT = 10, part steps of 2.5.
                const long long N0 = std::llround(NR);
                count = (double(N0) - NR <= double(-0.1f)) ? N0 + 1 : N0;
            }
            // The minimum keeps the division from lengthening a DTPART that is already shorter.
            v.DTPART = std::min(DT / double(count), v.DTPART);
        }
        // A count beyond 32 bits would wrap into a wrong division of the step;
        // the stop names what set the part step and where.
        if (count > std::numeric_limits<std::int32_t>::max()) {
            std::string cause = st.NAMENCOM.ITERLETTERS;
            cause.resize(11, ' ');
            const auto& c = v.ICRITCELL;
            const std::string records[] = {
                common::list_directed_line({TXT_TOO_LARGE}),
                common::format_line(FMT_PART_STEP_CAUSE, {M, v.NLOWER, cause, c[2], c[0], c[1]})};
            to_listing_then_console(st, records);
            common::stop_run(common::EXIT_ERROR);
        }
        // The stop above makes this narrowing cast exact.
        v.NSUB = int(count);
        // The accepted length becomes the limit that the NKEEP branch reuses in the next call.
        v.DTLIM = v.DTPART;
        // 5. Rescaling of the Courant numbers.
        if (!(v.NHOLD > 0 || (COURSUP >= 0.0 && v.IFIXSTEP != 0)) && CU > 0.0) {
            // The Courant numbers belong to a step of length CU and grow linearly with the step:
            // with CU = 5 and DTPART = 2.5 both are halved.
            v.COUREFF = v.COUREFF * v.DTPART / CU;
            v.COURTOT = v.COURTOT * v.DTPART / CU;
        }
        if (v.COUREFF <= 0.0) v.COUREFF = CRALLOW;
        if (v.COURTOT <= 0.0) v.COURTOT = CRALLOW;
        // 6. Report cycle.
        if (count == 1 || v.IREPORT >= 9) v.IREPORT = -1;
        // Without a due report the call ends here, with the step values already set.
        if (v.IREPORT != -1) return;
        report(st, v, DT, lim.CSTEP, count);
        return;
    }
}

}  // namespace brisol
