// The time-step driver: one call per time step, with the period opening, the
// start-time dialog of the first call, the coupled step, the head fields, the
// budgets in their order, the restart save, the print stop and the level copies.
#include "brisol/control/time_step_driver.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "brisol/control/closing_start_up.h"
#include "brisol/control/finite_state.h"
#include "brisol/control/cell_property_update.h"
#include "brisol/control/step_output_control.h"
#include "brisol/control/surface_heat_limiter.h"
#include "brisol/flowpackages/bcf2_budget.h"
#include "brisol/flowpackages/chd1.h"
#include "brisol/flowpackages/fluid_budget.h"
#include "brisol/flowpackages/rch1.h"
#include "brisol/flowpackages/stress_input.h"
#include "brisol/flowsolution/face_sections.h"
#include "brisol/flowsolution/reaction_step.h"
#include "brisol/flowsolution/well_terms.h"
#include "brisol/model/batch_answers.h"
#include "brisol/model/array_allocation.h"
#include "brisol/model/cell_widths.h"
#include "brisol/model/layer_values.h"
#include "brisol/model/listing.h"
#include "brisol/model/restart_file.h"
#include "brisol/output/mass_budget.h"
#include "brisol/output/mass_inventory.h"
#include "brisol/output/minmaxout.h"
#include "brisol/output/obsout.h"
#include "brisol/output/tecplot_dialog.h"
#include "brisol/output/zonebudget.h"
#include "brisol/transport/transport_budget.h"
#include "brisol/properties/gas_properties.h"
#include "brisol/properties/liquid_properties.h"
#include "brisol/transport/excluded_cells.h"
#include "brisol/transport/probe_files.h"
#include "brisol/transport/ssm1.h"
#include "brisol/transport/stress_blocks.h"
#include "brisol/transport/value_ranges.h"
#include "common/console.h"
#include "common/constants.h"
#include "common/edit_format.h"
#include "common/kernels.h"
#include "common/list_input.h"
#include "common/lower_case.h"
#include "common/stop.h"

namespace brisol {
using common::lower_letter;

namespace {

namespace console = common::console;
using common::FVal;

constexpr const char* FMT_FLOW_ONLY =
    "(/,' **** ATTENTION: ONLY flow simulation due to START TIME greater than actual time !')";
constexpr const char* FMT_CONTINUING =
    "(/,' **** ATTENTION: Continuing job with saved data, start time = ',1P,E12.5,'!',/,"
    "' Change of start time (y,N) ?  (if \"y\": input new start time !')";
constexpr const char* FMT_NEW_START = "(' New start time = ',1P,E10.3)";
constexpr const char* FMT_NO_TRANSPORT_START =
    "(/,' WARNING: You have started without a \"start time for transport simulation\" !',/,"
    "'          The velocity distribution can be \"not smooth\" and can lead to a large error in',"
    "' concentrations/temperature',/,' If necessary, include a short time without transport "
    "simulation for smoothing the velocity !',/,'   Go on with RETURN, wait for next information !')";
constexpr const char* FMT_TOTALWELL = "(1P,E13.6,2X,600(1P,E10.3,2X))";
constexpr const char* FMT_PHREEQC_FAILS =
    "(' ***** WARNING: PHREEQC failed in ',I4,' of total ',I5,' calls !  *******')";
constexpr const char* FMT_FORGOT =
    "(/,3X,'Stress =',I4,',  Did you forget any output (y/N) ?   - if YES, then try again !')";
constexpr const char* FMT_LAST_FORGOT =
    "(/,3X,'Last stress:  Did you forget any output (y/N) ?   - if YES, then try again !')";
constexpr const char* FMT_NEXT_STOP =
    "(1X,'Now.STRESS period = ',I4,', max.stress period = ',I4,/,"
    "' INTERRUPT after stress period-no. ? (no < ',I4,' == STOP at last stress period) ')";
constexpr const char* TXT_STARTED = "  Simulation started, wait for next information !";
constexpr const char* TXT_GOING_ON = "  Simulation is going on, wait for next information !";
constexpr const char* TXT_GO_ON = "     Go on with RETURN !";
constexpr const char* TXT_TIME_ERROR = "ERROR in time-management (NEXT) !";
constexpr const char* ET_LABEL = "_             ET";
constexpr double G = common::GRAVITY;
using common::ATMOSPHERIC_PRESSURE;
using common::FRESH_WATER_WEIGHT;

std::size_t cells(const State& st) { return std::size_t(st.STEUERCOM.NCELL); }

// A time step or a run of more part steps than these (the Courant or step
// control cuts the steps that fine) is a long run; the listing and the
// console say so once.
constexpr int LONG_STEP_PARTS = 10000;
constexpr int LONG_RUN_PARTS = 100000;
constexpr std::string_view FMT_LONG_STEP =
    "(' NOTE: time step',I6,' of stress period',I5,' takes more than',I7,' part steps (part "
    "step',1PE10.3,' of a step of',1PE10.3,'): the run will take long !')";
constexpr std::string_view FMT_LONG_RUN =
    "(' NOTE: by time step',I6,' of stress period',I5,' the run has taken',I7,' part steps (part "
    "step',1PE10.3,' of a step of',1PE10.3,'): the run will take long !')";

std::span<double> slice(std::vector<double>& v, std::size_t n, std::size_t b) {
    return std::span<double>(v).subspan(b * n, n);
}

// A level copy of the concentrations; a run without transport keeps none
// (one element) and its levels are CONC itself, which none of its steps changes.
std::span<const double> level(const FELDDESK& f, const std::vector<double>& copy) {
    return copy.size() >= f.CONC.size() ? std::span<const double>(copy)
                                        : std::span<const double>(f.CONC);
}

// One character typed at the keyboard (A1), lower-cased; blank at end of input.
char typed_letter() {
    const std::string a = console::read_answer();
    return a.empty() ? ' ' : lower_letter(a[0]);
}

BudgetTable budget_table(State& st) {
    return BudgetTable{st.ZEITCOM.BILNAM, st.ZEITCOM.BILVAL, st.ZEITCOM.NBIL};
}

// Storage, constant-head and zone budget of one phase from the model arrays:
// current levels against the start-of-step copies the level copies leave
// (liquid_step_start liquid, FELD031 gas, FELD026 saturation, FELD065 concentrations);
// faces VYL/VXL/VZL and VYG/VXG/VZG, gas codes in block 2 of IBOUND (two-phase).
BCF2BudgetArrays bcf2_arrays(State& s, TimeStepDriver& d, char phase) {
    FELDDESK& f = s.FELDDESK;
    const auto& sc = s.STEUERCOM;
    const std::size_t n = cells(s);
    const int np = sc.NPhase;
    const bool gas = phase == 'g';
    const std::span<const int> ib(f.IBOUND);
    BCF2BudgetArrays a;
    a.IBOUND = gas && np >= 2 ? ib.subspan(n, n) : ib.first(n);
    if (np >= 2) a.IBOUNDOTHER = gas ? ib.first(n) : ib.subspan(n, n);
    a.P = gas ? std::span<const double>(f.PGAS) : std::span<const double>(f.HNEW);
    a.Pold = gas ? std::span<double>(f.FELD031) : liquid_step_start(f);
    if (np >= 2) a.SW = f.SWAT, a.SWold = f.FELD026, a.SWINV = f.SWAT;
    a.widths = CellWidths::of(f, s.STEUERCOM), a.THICK = f.THICK;
    a.SC1 = primary_storage(f, s.STEUERCOM);
    a.SC2 = pore_storage(f, s.STEUERCOM);
    a.HSAT = saturated_thickness(f);
    a.PORO = transport_porosity(f, s.STEUERCOM);
    a.densflag = std::span<const int>(f.CELLCODES).first(n);
    a.C = f.CONC, a.Cold = level(f, f.FELD065), a.CIM = f.CIMM, a.IMFRAC = f.PORIMM;
    a.IROCK = f.RPDOM;
    if (gas) a.QROW = f.VYG, a.QCOL = f.VXG, a.QLAY = f.VZG;
    else a.QROW = f.VYL, a.QCOL = f.VXL, a.QLAY = f.VZL;
    a.CROW = f.PHASECONC1, a.CCOL = f.PHASECONC2, a.CLAY = f.PHASECONC3;
    a.ZONECODE = std::span<const int>(f.FELD128).subspan(n, n);
    a.ZONEFLAG = f.BUDZONEIDX;
    a.BUDTAB = f.BUDTAB;
    a.BSUM = f.FELD013;
    a.CSUM = d.zone_csum;
    a.CHMASS = std::span<const double>(d.head_masses).subspan(gas ? 2 : 0, 2);
    return a;
}

void bcf2_budget_adapter(State& s, TimeStepDriver& d, int mode, char phase) {
    BCF2BudgetArrays a = bcf2_arrays(s, d, phase);
    BCF2BUDGET(s, *s.properties, mode, phase, budget_table(s), a, s.ZEITCOM.STEPLEN,
               s.NAMENCOM.STEPNO, s.ZEITCOM.PERIODNO);
}

void package_terms(State& s, BudgetTable table, double dt, std::span<const double> head,
                   std::span<const double> drn, std::span<const double> riv,
                   std::span<const double> ghb);

// The constant-head masses of one finished part step of length dt, per phase:
// the step's budget books their sum, not its last part step's rates.
void fluid_part_step(State& s, TimeStepDriver& d, double dt) {
    const int np = s.STEUERCOM.NPhase;
    for (const char phase : {'l', 'g'}) {
        if ((phase == 'l' && np == 1) || (phase == 'g' && np < 1)) continue;
        double in = 0.0, out = 0.0;
        constant_head_flows(s, bcf2_arrays(s, d, phase), in, out);
        const std::size_t k = phase == 'g' ? 2 : 0;
        d.head_masses[k] += in * dt;
        d.head_masses[k + 1] += out * dt;
    }
    if (s.STEUERCOM.ISS != 0) return;
    // The package terms: the cumulative columns of the part-step table add up
    // each part step's masses. The lists hold the boundary flows of the last
    // iteration's start; the rows took them at the part step's end levels, so
    // the budget takes them there too, from copies of the lists.
    FELDDESK& f = s.FELDDESK;
    const auto copy = [](const std::vector<double>& from, std::vector<double>& to) {
        if (to.size() != from.size()) to.resize(from.size());
        std::copy(from.begin(), from.end(), to.begin());
    };
    copy(f.DRNLIST, d.part_drn);
    copy(f.RIVLIST, d.part_riv);
    copy(f.GHBLIST, d.part_ghb);
    copy(f.GHBLIST2, d.part_ghb2);
    boundary_terms(s, *s.properties, f.ZCENTRE, f.HNEW, f.IBOUND, f.CONC, d.part_drn, d.part_riv,
                   d.part_ghb, f.CELLCODES, f.RPDOM, f.SWAT, f.PGAS, f.FELD032, f.FELD027,
                   d.part_ghb2);
    // Gas boundaries keep the conductance their rows took.
    const std::size_t len = std::size_t(7 + s.STEUERCOM.N_comptot);
    for (std::size_t r = 0; s.PAKETCOM.GHBON && r < std::size_t(s.STEUERCOM.NBOUND); ++r) {
        double* row = &d.part_ghb[r * len];
        if (row[0] >= 0.0) continue;
        const auto& sc = s.STEUERCOM;
        const int k = -int(row[0]), i = int(row[1]), j = int(row[2]);
        const auto c = std::size_t(j - 1 + ((k - 1) * sc.NROW + i - 1) * sc.NCOL);
        row[5] = (row[3] + 1.0 - f.PGAS[c] / common::PA_PER_BAR) * f.GHBLIST[r * len + 4];
    }
    // The part step's heads go where the step's own head field goes after the
    // coupled step: nothing reads FELD049 while the part steps run.
    head_fields(s, f.FELD049, {}, {});
    d.part_heads = s.STEUERCOM.NPhase == 0;
    d.part_nbil = 1;
    package_terms(s, BudgetTable{d.part_names, d.part_terms, d.part_nbil}, dt, f.FELD049,
                  d.part_drn, d.part_riv, d.part_ghb);
    d.part_time += dt;
}

// ---- adapters of the stress-period services to the transport routines -------

void ssm1rp_adapter(State& s, int unit, int iout, int kper) {
    FELDDESK& f = s.FELDDESK;
    SSM1RP(s, unit, iout, kper, f.CRCH, f.FELD116, f.WELLLIST, f.GHBLIST, f.DRNLIST, f.RIVLIST, {},
           f.CELLCODES, f.CONC, f.FELD065, {}, {}, {}, {}, {});
}

void ipins4_adapter(State& s, int kper, int nper) {
    FELDDESK& f = s.FELDDESK;
    const std::size_t n = cells(s);
    // The fracture codes, the third block of the cell codes, exist with the
    // per-cell property update alone.
    const std::span<int> frac = f.CELLCODES.size() >= 3 * n
                                    ? std::span<int>(f.CELLCODES).subspan(2 * n, n)
                                    : std::span<int>();
    IPINS4(s, kper, nper, f.WELLLIST, f.GHBLIST, f.DRNLIST, f.RIVLIST, f.CRCH, f.FELD116, {},
           s.ZEITCOM.rhoname, f.BUFF, frac, CellWidths::of(f, s.STEUERCOM), f.CONC, f.ICELLWK);
}

// Computed flows of the boundary and river records (field 6 and 7 of the lists).
// The characteristic concentrations serve the transport alone: a run that
// never transports, nor restarts, neither forms them nor reads the cells'
// concentrations for them.
void srccmean_adapter(State& s) {
    FELDDESK& f = s.FELDDESK;
    const auto& sc = s.STEUERCOM;
    const std::string& sw = s.NAMENCOM.RESTARTSW;
    const char restart = sw.empty() ? 'n' : lower_letter(sw[0]);
    if (!transport_arrays_needed(s) && !run_transports(s) && restart != 'w' && restart != 'r')
        return;
    const std::size_t w = std::size_t(7 + sc.N_comptot);
    std::vector<double> bnd(std::size_t(std::max(1, sc.NBOUND)), 0.0);
    std::vector<double> riv(std::size_t(std::max(1, sc.NRIVER)), 0.0);
    for (int r = 0; r < sc.NBOUND; ++r) bnd[std::size_t(r)] = f.GHBLIST[std::size_t(r) * w + 5];
    for (int r = 0; r < sc.NRIVER; ++r) riv[std::size_t(r)] = f.RIVLIST[std::size_t(r) * w + 6];
    const std::size_t na = std::size_t(sc.NROW) * std::size_t(sc.NCOL);
    SRCCMEAN(s, f.CONC, std::span<const double>(f.RECH).first(na),
             std::span<const int>(f.IRCH).first(na), f.CRCH, f.FELD110, f.IAREA2, f.FELD116,
             f.IBOUND, f.CELLCODES, f.WELLLIST, f.GHBLIST, bnd, f.RIVLIST, riv);
}

// ---- services of the coupled step ------------------------------------------------

// Time-variant constant heads and cyclic recharge for the part step ending at `tend`.
void package_updates(State& s, double tend, double dtpart) {
    FELDDESK& f = s.FELDDESK;
    const auto& sc = s.STEUERCOM;
    const auto& pk = s.PAKETCOM;
    if (pk.IUNIT[19] > 0 && sc.NCHDS > 0 && sc.MXCHD > 0) {
        // Level 3 (FELD048), which nothing reads, holds one element: HOLD again.
        const std::span<double> start = liquid_step_start(f);
        VERIFY(!start.empty(), "constant heads: the start-of-step level lies nowhere");
        FieldLevels liquid{f.HNEW, f.FELD049, f.HOLD, start, f.HOLD};
        FieldLevels gas{f.PGAS, f.FELD032, f.FELD031, f.FELD030, f.FELD029};
        FieldLevels sat{f.SWAT, f.FELD027, f.FELD026, f.FELD025, f.FELD024};
        CHD1HEAD(s, sc.NCHDS, std::span<const double>(f.CHDLIST).first(7 * std::size_t(sc.MXCHD)),
                 f.IBOUND, liquid, s.ZEITCOM.PERLENGTH, s.ZEITCOM.PERTIM + dtpart, sc.NCOL,
                 sc.NROW, sc.NLAY, f.CONC, f.CELLCODES, f.ZCENTRE, sc.NPhase, sat, sc.NCELL, gas,
                 sc.DOMLETTER, f.RPDOM, f.CONC2, sc.HNOFLO);
    }
    if (pk.RCHON && (s.ZEITCOM.INRECH == 99 || s.ZEITCOM.INRECH == -99)) {
        const std::size_t na = std::size_t(sc.NROW) * std::size_t(sc.NCOL);
        const std::span<double> rech(f.RECH);
        RCH1CYCLIC(rech.first(na), sc.NROW, sc.NCOL, rech.subspan(na, na), s.ZEITCOM.YEARPOS,
                   sc.SECPERUNIT, dtpart, tend);
    }
}

// The cell inventory of the transported masses: initial 1 takes the current
// state as both levels, otherwise the start-of-step copies the level copies
// leave (liquid_step_start liquid, FELD031 gas, FELD026 saturation, FELD065 and FELD018
// concentrations) are the old level of the step; FELD017, the immobile values
// at the start of the last part step, is not.
void mass_inventory(State& s, TimeStepDriver& d, int initial) {
    FELDDESK& f = s.FELDDESK;
    const auto& sc = s.STEUERCOM;
    const std::size_t n = cells(s);
    const bool first = initial == 1;
    MassInventArrays a;
    VERIFY(f.widths_per_cell, "mass inventory: cell widths not held per cell");
    a.DX = f.DXCELL, a.DY = f.DYCELL, a.DZ = f.THICK;
    a.PORO = cell_values(f.FELD106, f.porosity_per_cell, n);
    a.PORIM = f.PORIMM;
    if (sc.NPhase >= 2) a.S = f.SWAT, a.So = first ? f.SWAT : f.FELD026, a.St = f.SWAT;
    a.PL = f.HNEW, a.PLold = first ? std::span<double>(f.HNEW) : liquid_step_start(f);
    if (sc.NPhase >= 1) a.PG = f.PGAS, a.PGold = first ? f.PGAS : f.FELD031;
    a.Cn = f.CONC, a.Co = first ? f.CONC : f.FELD065;
    a.CIMn = f.CIMM, a.CIMo = first ? f.CIMM : f.FELD018;
    a.R = f.CONC2;
    a.EXCH = f.DIMTRANS;
    a.BULKDENS = f.BULKDENS;
    a.CPM = f.SORP2, a.CPW = f.SORP1;
    a.CODES = f.CELLCODES;
    a.ZONECODE = std::span<const int>(f.FELD128).subspan(n, n);
    a.ZONEFLAG = f.BUDZONEIDX;
    a.BUDTAB = f.BUDTAB;
    if (f.HEATWK.size() >= n) a.LATENT = std::span<const double>(f.HEATWK).first(n);
    a.SP1 = f.SORP1, a.SP2 = f.SORP2;
    // The rates of the step arrive weighted part step by part step: weights 1
    // here, and the previous-part rates of columns 7, 8, 11, 12 are kept.
    const auto previous = std::array{s.BILANZCOM.TRANSBIL[2], s.BILANZCOM.TRANSBIL[3],
                                     s.BILANZCOM.TRANSHEATPREV[0], s.BILANZCOM.TRANSHEATPREV[1]};
    MASSINVENT(s, *s.properties, initial, a, s.STOFFDAT.ICO2, s.STOFFDAT.ICONTROL, 0,
               s.ZEITCOM.STEPLEN, d.mass_totals);
    s.BILANZCOM.TRANSBIL[2] = previous[0], s.BILANZCOM.TRANSBIL[3] = previous[1];
    s.BILANZCOM.TRANSHEATPREV[0] = previous[2], s.BILANZCOM.TRANSHEATPREV[1] = previous[3];
    if (first) d.inventory_step = 0;
}

// Fills the cells excluded from transport in one cell field of quantity q
// (0: a field of its own, taken with the liquid codes): mode 0 from the
// advective face values of q (PHASECONC1..3), mode 1 from the neighbours'
// values of the field itself.
void fill_field(State& s, std::span<double> field, int q, int mode) {
    FELDDESK& f = s.FELDDESK;
    const auto& sc = s.STEUERCOM;
    const std::size_t n = cells(s);
    const bool two = sc.NPhase >= 2;
    const bool temperature = q > sc.N_ncomp;
    const std::size_t b = std::size_t(std::max(0, q - 1)) * n;
    const std::span<const int> code = std::span<const int>(f.CELLCODES).subspan(temperature ? n : 0, n);
    std::span<const double> fr, fc, fl;
    if (mode == 0 && q > 0)
        fr = std::span<const double>(f.PHASECONC1).subspan(b, n),
        fc = std::span<const double>(f.PHASECONC2).subspan(b, n),
        fl = std::span<const double>(f.PHASECONC3).subspan(b, n);
    SUPPFILL(s, field, fr, fc, fl, f.VYL, f.VXL, f.VZL, std::span<const int>(f.IBOUND).first(n), q,
             mode, code, two ? std::span<const double>(f.VYG) : std::span<const double>(),
             two ? std::span<const double>(f.VXG) : std::span<const double>(),
             two ? std::span<const double>(f.VZG) : std::span<const double>());
}

// Every component and the temperature slice of a concentration field.
void fill_excluded(State& s, std::vector<double>& conc, int mode) {
    const std::size_t n = cells(s);
    for (int q = 1; q <= s.STEUERCOM.N_comptot; ++q)
        fill_field(s, slice(conc, n, std::size_t(q - 1)), q, mode);
}

// The PHREEQC results of the output writers: the PHREEQC quantities
// (namephreeq) with their values per PHREEQC cell; empty without PHREEQC.
struct PhreeqcResults {
    std::span<const std::string> names;
    std::span<const double> values;  ///< quantity q of PHREEQC cell r at (q-1)*cells + r
    std::span<const int> cells;
};

PhreeqcResults phreeqc_results(const State& s) {
    const FELDDESK& f = s.FELDDESK;
    const std::size_t np = std::size_t(std::max(0, s.STEUERCOM.n_phreeq));
    const std::size_t nq =
        std::min(std::size_t(std::max(0, s.PHRQZAHL.NPHREEQ)), f.namephreeq.size());
    if (s.SCHALTER.PHREEQCSW != 'y' || np == 0 || nq == 0 || f.PHRVALUES.size() < nq * np ||
        f.PHRCELLS.size() < np)
        return {};
    return {std::span<const std::string>(f.namephreeq).first(nq),
            std::span<const double>(f.PHRVALUES).first(nq * np),
            std::span<const int>(f.PHRCELLS).first(np)};
}

void observation(State& s, TimeStepDriver& d, double time) {
    FELDDESK& f = s.FELDDESK;
    const std::size_t n = cells(s);
    // The fill is for the output only: the concentrations are kept and restored.
    check_finite_state(s, "before the observation output");
    const bool trans = s.SCHALTER.TRANS == 'y';
    if (trans) {
        std::copy_n(f.CONC.begin(), d.conc_saved.size(), d.conc_saved.begin());
        fill_excluded(s, f.CONC, 0);
    }
    const PhreeqcResults phr = phreeqc_results(s);
    // The x faces of the observation rows lie towards the next row (VYL and the
    // row-face areas), the y faces towards the next column (VXL).
    const FaceAreas areas = FaceAreas::of(f, s.STEUERCOM);
    OBSOUT(s, *s.properties, time, f.HNEW, f.CONC, f.VYL, f.VXL, f.VZL, f.ZCENTRE, areas,
           d.obs_work, f.SWAT,
           f.VYG, f.VXG, f.VZG, f.PGAS, f.IBOUND, f.RPDOM, f.CIMM, phr.values, phr.cells, f.DRNLIST,
           f.RIVLIST, f.GHBLIST, f.WELLLIST, f.COMPNAMES, phr.names, f.CONC,
           std::span<const int>(f.CELLCODES).first(n), s.ZEITCOM.CINACT, f.THICK, d.obs_row);
    if (trans) std::copy(d.conc_saved.begin(), d.conc_saved.end(), f.CONC.begin());
}

// Minimum files after the part steps of a transport step.
void minmax_files(State& s, double time, double dt) {
    FELDDESK& f = s.FELDDESK;
    const std::size_t n = cells(s);
    const std::size_t na = std::size_t(s.STEUERCOM.NROW) * std::size_t(s.STEUERCOM.NCOL);
    check_finite_state(s, "before the minimum files");
    MINMAXOUT(s, *s.properties, time, dt, f.CONC, f.HNEW, f.VYL, f.VXL, f.VZL, f.DXCELL, f.DYCELL,
              f.HINPUT, f.FELD039, f.CELLCODES, std::span<const int>(f.FELD128).first(n),
              std::span<const double>(f.RECH).first(na), std::span<const int>(f.IRCH).first(na),
              f.WELLLIST, f.DRNLIST, f.RIVLIST, f.GHBLIST, s.ZEITCOM.NUNKL, s.ZEITCOM.NUNKH,
              s.ZEITCOM.PERIODNO, s.NAMENCOM.STEPNO);
}

void budget_part_step(State& s, TimeStepDriver& d, double dt);

void coupled_step(State& s, TimeStepDriver& d) {
    CoupledStepServices sv;
    sv.package_updates = [&s](double tend, double dt) { package_updates(s, tend, dt); };
    sv.transport = [&s, &d](CoupledStepState& cs) { return run_transport(s, d.transport, cs); };
    sv.observation = [&s, &d](double time) { observation(s, d, time); };
    sv.minmax = [&s](double time, double dt) { minmax_files(s, time, dt); };
    sv.reaction = [&s, &d]() {
        d.part_heads = false;
        reaction_step(s, s.ZEITCOM.STEPLEN);
    };
    sv.part_end = [&s, &d](double dt) {
        fluid_part_step(s, d, dt);
        budget_part_step(s, d, dt);
        const bool long_step = ++d.step_parts == LONG_STEP_PARTS;
        const bool long_run = ++d.run_parts == LONG_RUN_PARTS;
        if ((long_step || long_run) && !d.long_run_noted) {
            d.long_run_noted = true;
            to_listing_then_console(s, s.PAKETCOM.IOUT, long_step ? FMT_LONG_STEP : FMT_LONG_RUN,
                                    {s.NAMENCOM.STEPNO, s.ZEITCOM.PERIODNO,
                                     long_step ? LONG_STEP_PARTS : LONG_RUN_PARTS, dt,
                                     s.ZEITCOM.STEPLEN});
        }
    };
    d.step_parts = 0;
    IPS3DM(s, *s.properties, d.work, sv, d.period_indicator, d.solver_retries);
}

// ---- the steps of NEXT ------------------------------------------------------------

void open_period(State& s, TimeStepDriver& d) {
    ZEITCOM& zc = s.ZEITCOM;
    FELDDESK& f = s.FELDDESK;
    zc.PERIODNO += 1;
    d.stress_input(s);
    // The period's lists and boundaries drive a change of their own: its
    // first liquid solve starts from the old level, not the last one's change.
    d.work.warm_start = false;
    d.period_indicator = zc.PERIODNO == 1 ? -2 : 0;
    if (s.SCHALTER.TRANS == 'y') {
        const std::size_t na = std::size_t(s.STEUERCOM.NROW) * std::size_t(s.STEUERCOM.NCOL);
        INJCMAX(s, zc.PERIODNO, f.CONC, std::span<const double>(f.RECH).first(na),
                std::span<const int>(f.IRCH).first(na), f.CRCH, f.CELLCODES, f.WELLLIST);
    }
    if (s.STEUERCOM.NTOTWELL > 0 && s.STEUERCOM.NWELLS > 0)
        WELLPMEAN(s, *s.properties, 0, f.WELLWORK, f.WELLLIST, f.SWAT, f.RPDOM, f.THICK, f.HNEW,
                  f.PGAS, f.CONC, f.IBOUND, f.CELLCODES, f.ZCENTRE, f.DIFFUS, f.PERM, 0.0);
    well_terms_of_state(s, *s.properties, d.work, 0);
}

void start_time_dialog(State& s, TimeStepDriver& d) {
    ZEITCOM& zc = s.ZEITCOM;
    STOFFDAT& sd = s.STOFFDAT;
    const int lst = s.STEUERCOM.LSTUNIT;
    if (zc.RESTARTTIME <= 0.0) {
        if (sd.TRANSSTART > 0.0 && sd.TRANSSTART > zc.SIMTIME) {
            to_console_then_listing(s, FMT_FLOW_ONLY, {});
            d.inventory_step = 0;
        }
    } else {
        write_listing(s, lst, common::format_records(FMT_CONTINUING, {zc.RESTARTTIME}));
        for (;;) {
            console::write_formatted(FMT_CONTINUING, {zc.RESTARTTIME});
            const char a = typed_letter();
            if (a != 'y') break;
            double t = 0.0;
            // A start time that is not a number is asked again.
            if (common::read_answer_list(console::read_required(), {common::ReadTarget(t)}) != 0 ||
                !std::isfinite(t)) {
                console::ask_again();
                continue;
            }
            zc.RESTARTTIME = t;
            to_console_then_listing(s, FMT_NEW_START, {t});
            console::write_line(common::list_directed_line({TXT_GO_ON}));
            wait_for_line();
            break;
        }
        if (sd.TRANSSTART > 0.0 && zc.RESTARTTIME > sd.TRANSSTART) sd.TRANSSTART = 0.0;
        zc.SIMTIME += zc.RESTARTTIME;
        d.inventory_step = 0;
    }
    if (zc.STEPCOUNT != 0 || s.PAKETCOM.IUNIT[0] <= 0) return;
    const bool warn = s.SCHALTER.TRANS != 'n' &&
                      ((sd.TRANSSTART <= 0.0 && zc.RESTARTTIME <= 0.0) ||
                       (zc.RESTARTTIME > 0.0 && zc.RESTARTTIME < sd.TRANSSTART));
    if (warn) {
        to_console_then_listing(s, FMT_NO_TRANSPORT_START, {});
        wait_for_line();
    } else {
        console::write_line(common::list_directed_line({TXT_STARTED}));
    }
    // Initial budgets: the inventories at the start of the first step.
    std::fill(s.FELDDESK.FELD013.begin(), s.FELDDESK.FELD013.end(), 0.0);
    std::fill(d.well_row.begin(), d.well_row.end(), 0.0);
    std::fill(s.FELDDESK.BUDTAB.begin(), s.FELDDESK.BUDTAB.end(), 0.0);
    const int np = s.STEUERCOM.NPhase;
    if (np == 0 && s.SCHALTER.TRANS != 'y') {
        // The saturated thickness of the start state (the start-up computes it for transport).
        // Sections formed from the geometry are not stored (release_face_areas),
        // nor is a saturated thickness taken from the codes: nothing is formed then.
        FELDDESK& fd = s.FELDDESK;
        const std::size_t n = cells(s);
        // Formed at saturated thicknesses, the sections take HINPUT and the thin
        // cells' bits alone (FELDDESK::thin_cells).
        const bool thin = !fd.thin_cells.empty();
        const std::span<double> none;
        if (!fd.faces_from_geometry || thin)
            TRANSPART(s, *s.properties, CellWidths::of(fd, s.STEUERCOM), fd.THICK, fd.CONC,
                      fd.HNEW, thin ? none : slice(fd.COND1, n, 0),
                      thin ? none : slice(fd.COND2, n, 0), thin ? none : slice(fd.COND3, n, 0),
                      std::span<const int>(fd.CELLCODES).first(n), fd.IBOUND,
                      saturated_thickness(fd), fd.HOLD, fd.CONC, 0, fd.SWAT, fd.RPDOM, fd.PERM,
                      s.STEUERCOM.NINCREMENT, nullptr, fd.thin_cells);
        flow_inputs_changed(s);
    }
    if (np != 1) d.face_budget(s, 1, 'l');
    if (np >= 1) d.face_budget(s, 1, 'g');
    if (s.SCHALTER.TRANS == 'y') mass_inventory(s, d, 1);
    const FELDDESK& f = s.FELDDESK;
    (void)f;
    // The zone budget of the start (ZONEBUDGET's own first call writes its headings).
    // it runs at SIMTIME - STEPLEN, the start of the first step.
    // (called through the same arrays as the step's zone budget)
    for (auto& v : s.ZEITCOM.BILVAL) v = {0.0, 0.0, 0.0, 0.0};
    for (auto& r : s.BILANZCOM.TRANSBIL) r.fill(0.0);
}

void zone_budget(State& s, TimeStepDriver& d, double time) {
    FELDDESK& f = s.FELDDESK;
    const auto& sc = s.STEUERCOM;
    const std::size_t n = cells(s);
    const bool heat = sc.IHEAT > 0 && sc.N_comptot > sc.N_ncomp;
    const std::size_t tslice = std::size_t(std::max(0, sc.N_comptot - 1));
    const std::span<const double> T1 = heat ? slice(f.CONC, n, tslice) : std::span<double>(f.CONC).first(n);
    const std::span<const double> T2 = heat ? slice(f.FELD065, n, tslice) : std::span<double>(f.CONC).first(n);
    double swmean = 1.0;
    if (sc.NPhase >= 2) {
        double a = 0.0, b = 0.0;
        for (std::size_t c = 0; c < n; ++c)
            if (f.IBOUND[c] > 0) a += f.THICK[c] * f.SWAT[c], b += f.THICK[c];
        swmean = b > 0.0 ? a / b : 0.0;
    }
    // The face conductances of the temperature's last assembly (conduction
    // and thermal dispersion), as the heat budget of the step takes them.
    const bool kept = heat && d.transport.cond.size() >= 3 * n * std::size_t(sc.N_comptot);
    const std::span<const double> KT =
        kept ? d.transport.conductances(sc.N_comptot, n) : std::span<const double>();
    ZONEBUDGET(s, time, f.BUDTAB, sc.LSTUNIT, s.STOFFDAT.ICO2, s.EINHEITCOM.BUDZONEUNIT0,
               std::span<const int>(f.FELD128).subspan(n, n), f.BUDZONEIDX, f.COMPNAMES, T1, T2,
               KT, std::span<const int>(f.CELLCODES).subspan(n, n), swmean);
}

// The package terms, wells to head-dependent boundaries, over a time of dt:
// the drain, river and boundary flows of the lists drn, riv and ghb, the
// drain, river and ET tests on `head`.
void package_terms(State& s, BudgetTable table, double dt, std::span<const double> head,
                   std::span<const double> drn, std::span<const double> riv,
                   std::span<const double> ghb) {
    FELDDESK& f = s.FELDDESK;
    const auto& sc = s.STEUERCOM;
    const auto& pk = s.PAKETCOM;
    const auto& iu = pk.IUNIT;
    PropertyTables& pt = *s.properties;
    if (iu[1] > 0 && pk.WELLON)
        WEL1BUDGET(s, pt, sc.NWELLS, f.WELLLIST, f.IBOUND, dt, table, f.HNEW, f.PGAS, f.CONC);
    if (iu[2] > 0 && pk.DRAINON)
        DRN1BUDGET(s, pt, sc.NDRAIN, drn, f.IBOUND, dt, table, f.HNEW, head);
    if (iu[7] > 0 && pk.RCHON)
        RCH1BUDGET(s, pt, pk.NRCHOP, f.RECH, f.IRCH, f.IBOUND, dt, table, f.HNEW, f.CONC, f.CRCH);
    if (iu[4] > 0 && pk.EVTON) et_budget(s, table, head, dt);
    if ((iu[3] > 0 || pk.LAKEUNIT > 0) && pk.RIVERON)
        RIV1BUDGET(s, pt, sc.NRIVER, riv, f.IBOUND, dt, table, f.HNEW, head, f.CONC);
    if (iu[6] > 0 && pk.GHBON)
        GHB1BUDGET(s, pt, sc.NBOUND, ghb, f.IBOUND, dt, table, f.HNEW, f.CONC);
}

void flow_budgets(State& s, TimeStepDriver& d) {
    FELDDESK& f = s.FELDDESK;
    const auto& sc = s.STEUERCOM;
    const auto& iu = s.PAKETCOM.IUNIT;
    const double dt = s.ZEITCOM.STEPLEN;
    std::fill(f.FELD013.begin(), f.FELD013.end(), 0.0);
    std::fill(d.well_row.begin(), d.well_row.end(), 0.0);
    s.ZEITCOM.NBIL = 1;
    if (iu[0] > 0) {
        if (sc.NPhase != 1) d.face_budget(s, 0, 'l');
        if (sc.NPhase >= 1) d.face_budget(s, 0, 'g');
    }
    d.head_masses.fill(0.0);
    // A transient step books what its part steps moved through the packages,
    // a steady state its end rates.
    if (sc.ISS == 0 && d.part_time > 0.0 && d.part_nbil > 1) {
        for (int t = 0; t + 1 < d.part_nbil; ++t) {
            const auto& v = d.part_terms[std::size_t(t)];
            add_budget_term(budget_table(s), d.part_names[std::size_t(t)].c_str(), v[0] / dt,
                            v[1] / dt, dt);
        }
    } else {
        package_terms(s, budget_table(s), dt, f.FELD049, f.DRNLIST, f.RIVLIST, f.GHBLIST);
    }
    for (auto& v : d.part_terms) v.fill(0.0);
    d.part_nbil = 1;
    d.part_time = 0.0;
}

void fluid_budget_and_summary(State& s) {
    ZEITCOM& zc = s.ZEITCOM;
    const int iout = s.PAKETCOM.IOUT;
    const int kstp = s.NAMENCOM.STEPNO;
    if (s.BILANZCOM.BUDFLAG == 1) {
        FLUIDBUDGET(s, iout, zc.NBIL, zc.BILNAM, zc.BILVAL, kstp, zc.PERIODNO, zc.STEPCOUNT,
                    zc.SIMTIME, s.BILANZCOM.MASSBUDSTATE);
        TIMESUMMARY(s, kstp, zc.PERIODNO, zc.STEPLEN, zc.PERTIM, zc.SIMTIME, s.STEUERCOM.ITMUNI,
                    iout, s.STEUERCOM.EXPENSEP, s.STEUERCOM.EXPENSEC);
        write_listing(s, iout, "1");
    }
}

void totalwell_row(State& s, TimeStepDriver& d) {
    const int groups = s.STEUERZUS.MAXWELLNO;
    if (groups <= 0) return;
    const auto& rec = s.FELDDESK.WELLWORK;
    std::fill(d.well_row.begin(), d.well_row.end(), 0.0);
    d.well_row[0] = s.ZEITCOM.SIMTIME;
    std::vector<FVal> values{d.well_row[0]};
    for (int g = 0; g < groups && std::size_t(g + 1) * 9 <= rec.size(); ++g) {
        const double* r = &rec[std::size_t(g) * 9];
        const double v[6] = {r[5], r[6], r[7], r[8], r[3] / common::PA_PER_BAR, std::fabs(r[4])};
        for (int i = 0; i < 6; ++i) d.well_row[std::size_t(1 + 6 * g + i)] = v[i];
    }
    for (std::size_t i = 1; i < d.well_row.size(); ++i) values.emplace_back(d.well_row[i]);
    s.units.write(s.EINHEITCOM.TOTALWELLUNIT, FMT_TOTALWELL, values);
}

// The budget entries of quantity ic in one phase from the arrays the transport
// pass left: face values of PHASECONC1..3 (next row, column, layer), its own
// dispersion conductances of its last assembly, the storage pair of STOFFDAT.
SsmPhaseArgs ssm_args(State& s, TimeStepDriver& d, int ic, char phase, int offset, double dt) {
    FELDDESK& f = s.FELDDESK;
    const auto& sc = s.STEUERCOM;
    const auto& zc = s.ZEITCOM;
    const std::size_t n = cells(s), q = std::size_t(ic - 1);
    const bool gas = phase == 'g';
    const std::size_t start = std::size_t(offset - 1);
    auto from_start = [&](const std::vector<int>& v) {
        return std::span<const int>(v).subspan(v.size() >= start + n ? start : 0, n);
    };
    SsmPhaseArgs a;
    a.c = ic, a.offset = offset, a.phase = phase;
    a.DELT = dt, a.time = zc.SIMTIME;
    a.delr = f.DYCELL, a.delc = f.DXCELL, a.thick = f.THICK, a.zcentre = f.ZCENTRE;
    a.conc = f.CONC, a.retard = f.CONC2, a.rate = f.RATE1;
    a.decay = zc.IREACT > 0 ? 1 : 0;
    if (gas) a.qr = f.VYG, a.qc = f.VXG, a.ql = f.VZG;
    else a.qr = f.VYL, a.qc = f.VXL, a.ql = f.VZL;
    a.fr = slice(f.PHASECONC1, n, q), a.fc = slice(f.PHASECONC2, n, q);
    a.fl = slice(f.PHASECONC3, n, q);
    // Face conductances of the last assembly of this quantity: the mass
    // equation keeps the column faces first, the heat equation the row faces.
    const bool heat = ic > sc.N_ncomp;
    const std::span<const double> cond = d.transport.conductances(ic, n);
    a.dc = cond.subspan(heat ? n : 0, n), a.dr = cond.subspan(heat ? 0 : n, n);
    a.dl = cond.subspan(2 * n, n);
    a.pressure = gas ? std::span<const double>(f.PGAS) : std::span<const double>(f.HNEW);
    a.PG = f.PGAS;
    a.density = gas ? rhog : rhol;
    a.icbund = from_start(f.CELLCODES), a.ibound = from_start(f.IBOUND);
    a.icbund_heat = std::span<const int>(f.CELLCODES).subspan(f.CELLCODES.size() >= 2 * n ? n : 0, n);
    const std::size_t na = std::size_t(sc.NROW) * std::size_t(sc.NCOL);
    a.rech = std::span<const double>(f.RECH).first(na), a.irch = f.IRCH, a.crch = f.CRCH;
    a.evtr = f.FELD110, a.surf = f.FELD091, a.exdp = f.FELD109, a.ievt = f.IAREA2;
    a.cevt = f.FELD116;
    a.well = f.WELLLIST, a.drain = f.DRNLIST, a.river = f.RIVLIST, a.ghb = f.GHBLIST;
    a.sp1 = f.SORP1;
    a.probeunit = s.BILANZCOM.PROBEUNIT > 0 ? s.BILANZCOM.PROBEUNIT : -1;
    a.ewsper = f.PROBEPER;
    a.probes = s.STEUERZUS.NPROBE;
    a.kper = zc.PERIODNO, a.kstp = s.NAMENCOM.STEPNO, a.nstp = zc.NSTEPS;
    a.perlen = zc.PERLENGTH;
    a.work = d.probe_work;
    return a;
}

// Kinds 1, 2, 5 and 6 of TRANSBIL: the rate columns 5, 6, 9, 10 of the table.
constexpr std::size_t RATE_KINDS[4] = {0, 1, 4, 5};

// The phase calls of quantity ic (a liquid call, then a gas call for a gas
// component or the gas heat of a multi-phase model), with concentrations conc.
void ssm_phases(State& s, TimeStepDriver& d, int ic, double dt, std::span<const double> conc,
                bool fixed_only) {
    const auto& sc = s.STEUERCOM;
    const auto q = std::size_t(ic - 1);
    const bool liquid = (ic <= sc.N_ncomp && s.KOMPLIST.LIQLIST[q] == ic) ||
                        s.KOMPLIST.SOLIDLIST[q] == ic || ic > sc.N_ncomp;
    int offset = 1;
    SsmPhaseArgs a;
    if (liquid) {
        a = ssm_args(s, d, ic, 'l', offset, dt);
        a.probeunit = -1;  // the probe rows follow once at the end of the step
        a.conc = conc, a.fixed_only = fixed_only;
        SSMPHASE(s, *s.properties, a);
        if (ic > sc.N_ncomp && sc.NPhase > 0) offset = sc.NCELL + 1;
    }
    const bool gas = ic <= sc.N_ncomp && s.KOMPLIST.GASLIST[q] == ic;
    if (gas || offset > 1) {
        a = ssm_args(s, d, ic, 'g', offset, dt);
        a.probeunit = -1;
        a.conc = conc, a.fixed_only = fixed_only;
        SSMPHASE(s, *s.properties, a);
    }
}

// The exchange with fixed-value cells at the old level of the first part step
// (the concentrations of the step's start with the part step's face values and
// conductances) as the previous rates of term 6: the transport rows weight it
// by cno between the two levels, and the first part step has no predecessor.
void fixed_exchange_at_start(State& s, TimeStepDriver& d, double dt) {
    BILANZCOM& b = s.BILANZCOM;
    const auto& sc = s.STEUERCOM;
    const std::vector<double>& old = s.FELDDESK.FELD065;
    if (old.size() < s.FELDDESK.CONC.size()) return;
    const auto fix = b.QFIXIN, fixout = b.QFIXOUT;
    for (const std::size_t kind : RATE_KINDS) b.TRANSBIL[kind].fill(0.0);
    for (int ic = 1; ic <= sc.N_comptot; ++ic)
        if (ic != s.STOFFDAT.ICO2) ssm_phases(s, d, ic, dt, old, true);
    weight_budget_term(b, 6, 1.0);  // previous := the old-level rates
    b.QFIXIN = fix, b.QFIXOUT = fixout;
}

// The transport budget of one finished part step of length dt: SSMPHASE for
// every quantity and phase, then its rates summed times dt. Booking once per
// step would take the rates of the step's end for all its part steps.
void budget_part_step(State& s, TimeStepDriver& d, double dt) {
    if (s.SCHALTER.TRANS != 'y') {
        d.inventory_step = 0;
        return;
    }
    BILANZCOM& b = s.BILANZCOM;
    const auto& sc = s.STEUERCOM;
    if (d.inventory_step == 0) fixed_exchange_at_start(s, d, dt);
    for (const std::size_t kind : RATE_KINDS) b.TRANSBIL[kind].fill(0.0);
    for (int ic = 1; ic <= sc.N_comptot; ++ic) {
        if (ic == s.STOFFDAT.ICO2) continue;
        ssm_phases(s, d, ic, dt, s.FELDDESK.CONC, false);
        const auto q = std::size_t(ic - 1);
        d.part_qsums[0][q] += b.QFIXIN[q] * dt, d.part_qsums[1][q] += b.QFIXOUT[q] * dt;
        d.part_qsums[2][q] += b.QWIN[q] * dt, d.part_qsums[3][q] += b.QWOUT[q] * dt;
    }
    // The transport rows take sources, sinks and the outflow of fixed-pressure
    // cells at the part step's new level and weight the exchange with
    // fixed-value cells by cno between its two levels: that term alone is
    // weighted against the previous part step (the first against the step's start).
    weight_budget_term(b, 6, sc.cno);
    // The cross-dispersion terms of the part step's solves: a row's source is
    // the negative of what they added to its right-hand side. What they bring
    // in or take out net is exchanged with fixed-value cells (term 6).
    for (int ic = 1; ic <= sc.N_comptot; ++ic) {
        if (ic == s.STOFFDAT.ICO2) continue;
        const auto q = std::size_t(ic - 1);
        const bool heat = ic > sc.N_ncomp;
        const double x = -b.QCROSS[q];
        b.QCROSS[q] = 0.0;
        if (x == 0.0) continue;
        const double scale = heat ? 1.0 / 1.0E6 / sc.SECPERUNIT : 1.0;
        if (x > 0.0) {
            b.TRANSBIL[heat ? 4 : 0][5] += x;
            d.part_qsums[0][q] += x * scale * dt;
        } else {
            b.TRANSBIL[heat ? 5 : 1][5] += x;
            d.part_qsums[1][q] -= x * scale * dt;
        }
    }
    // The mass that clipping into the admissible range gave or took in the
    // part step: booked with the exchange with fixed values (term 6), as
    // neither the rows nor any boundary carried it.
    for (int ic = 1; ic <= sc.N_ncomp; ++ic) {
        const auto q = std::size_t(ic - 1);
        const double mass = b.QCLIP[q];
        b.QCLIP[q] = 0.0;
        if (mass == 0.0 || dt <= 0.0) continue;
        if (mass > 0.0) {
            b.TRANSBIL[0][5] += mass / dt;
            d.part_qsums[0][q] += mass;
        } else {
            b.TRANSBIL[1][5] += mass / dt;
            d.part_qsums[1][q] -= mass;
        }
    }
    d.inventory_step = 1;
    for (std::size_t k = 0; k < 4; ++k)
        for (std::size_t t = 0; t < 22; ++t) d.part_sums[k][t] += b.TRANSBIL[RATE_KINDS[k]][t] * dt;
}

// The step's transport budget: the mean rates of its part steps, the probe
// rows at the end of a period, the inventory with its storage terms and totals,
// and the listing and series.
void transport_budgets(State& s, TimeStepDriver& d) {
    std::fill(s.FELDDESK.BUFF.begin(), s.FELDDESK.BUFF.begin() + std::ptrdiff_t(cells(s)), 0.0);
    BILANZCOM& b = s.BILANZCOM;
    const auto& sc = s.STEUERCOM;
    const double dt = s.ZEITCOM.STEPLEN;
    // What the reaction step after the part steps clipped (negative totals
    // back from PHREEQC as none), booked as the part steps book theirs.
    for (int ic = 1; ic <= sc.N_ncomp; ++ic) {
        const auto q = std::size_t(ic - 1);
        const double mass = b.QCLIP[q];
        b.QCLIP[q] = 0.0;
        if (mass > 0.0) d.part_sums[0][5] += mass, d.part_qsums[0][q] += mass;
        else if (mass < 0.0) d.part_sums[1][5] += mass, d.part_qsums[1][q] -= mass;
    }
    for (std::size_t k = 0; k < 4; ++k)
        for (std::size_t t = 0; t < 22; ++t) {
            b.TRANSBIL[RATE_KINDS[k]][t] = dt > 0.0 ? d.part_sums[k][t] / dt : 0.0;
            d.part_sums[k][t] = 0.0;
        }
    for (std::size_t q = 0; q < std::size_t(sc.N_comptot); ++q) {
        double* rates[4] = {&b.QFIXIN[q], &b.QFIXOUT[q], &b.QWIN[q], &b.QWOUT[q]};
        for (std::size_t k = 0; k < 4; ++k) {
            *rates[k] = dt > 0.0 ? d.part_qsums[k][q] / dt : 0.0;
            d.part_qsums[k][q] = 0.0;
        }
    }
    if (s.PAKETCOM.WELLON && sc.N_comptot > sc.N_ncomp && s.BILANZCOM.PROBEUNIT > 0)
        ssm_probe_results(s, ssm_args(s, d, sc.N_comptot, 'l', 1, dt));
    mass_inventory(s, d, 0);
    MASSBUDGET(s, s.ZEITCOM.PERIODNO, s.NAMENCOM.STEPNO, s.ZEITCOM.STEPCOUNT, s.PAKETCOM.IOUT,
               s.EINHEITCOM.MASUNIT, s.ZEITCOM.SIMTIME, d.mass_totals, s.FELDDESK.COMPNAMES);
}

void restart_save(State& s) {
    const std::string& sw = s.NAMENCOM.RESTARTSW;
    if (sw.empty() || sw[0] != 'w') return;
    const int u = s.EINHEITCOM.RESTARTUNIT;
    int unit = s.NAMENCOM.STEPNO >= s.ZEITCOM.NSTEPS ? u : -u - 1;
    double time = s.ZEITCOM.SIMTIME;
    SAVFILE(s, unit, s.ZEITCOM.PERIODNO, time, s.NAMENCOM.STEPNO);
}

void level_copies(State& s) {
    FELDDESK& f = s.FELDDESK;
    const auto& sc = s.STEUERCOM;
    std::copy(f.HNEW.begin(), f.HNEW.end(), f.FELD049.begin());
    // A run whose HOLD keeps the step's start level moves it on here, after
    // the step's readers; FELD050 is not written.
    if (f.hold_keeps_step_start) {
        hold_next_step_start(f);
    } else {
        std::copy(f.HNEW.begin(), f.HNEW.end(), f.FELD050.begin());
    }
    if (sc.NPhase > 0) {
        std::copy(f.PGAS.begin(), f.PGAS.end(), f.FELD029.begin());
        std::copy(f.PGAS.begin(), f.PGAS.end(), f.FELD031.begin());
    }
    if (sc.NPhase >= 2) {
        std::copy(f.SWAT.begin(), f.SWAT.end(), f.FELD024.begin());
        std::copy(f.SWAT.begin(), f.SWAT.end(), f.FELD026.begin());
    }
    if (s.SCHALTER.TRANS == 'y') {
        std::copy_n(f.FELD062.begin(), std::min(f.FELD062.size(), f.FELD045.size()), f.FELD045.begin());
        std::copy_n(f.CONC.begin(), std::min(f.CONC.size(), f.FELD065.size()), f.FELD065.begin());
        if (sc.IDUAL == 1) {
            std::copy_n(f.CIMM.begin(), std::min(f.CIMM.size(), f.FELD018.size()), f.FELD018.begin());
            std::copy_n(f.CIMM.begin(), std::min(f.CIMM.size(), f.FELD017.size()), f.FELD017.begin());
        }
    }
}

void time_check(State& s) {
    const int step = s.NAMENCOM.STEPNO;
    if (step > s.ZEITCOM.NSTEPS || step <= 0) {
        console::write_line(common::list_directed_line({TXT_TIME_ERROR}));
        wait_for_line();
        // Going on would repeat the error at every step (a period length
        // that overflows its field reads as a huge step count).
        common::stop_run(common::EXIT_ERROR,
                         "time step " + std::to_string(step) + " outside 1.." +
                             std::to_string(s.ZEITCOM.NSTEPS) + " of stress period " +
                             std::to_string(s.ZEITCOM.PERIODNO) +
                             ": check PERLEN, NSTP and TSMULT of the period record (F10.0,I10,F10.0)");
    }
}

}  // namespace

void release_retardation_factors(State& s) {
    const std::string& sw = s.NAMENCOM.RESTARTSW;
    const char restart = sw.empty() ? 'n' : lower_letter(sw[0]);
    if (!shared_solver_vectors(s) || restart == 'w' || restart == 'r' || !s.properties) return;
    FELDDESK& f = s.FELDDESK;
    if (!fixed_liquid(s, *s.properties, f.HNEW, f.CONC).fixed) return;
    std::vector<double>(1, 0.0).swap(f.CONC2);
}

TimeStepDriver::TimeStepDriver(State& state) {
    const auto& sc = state.STEUERCOM;
    const std::size_t n = std::size_t(std::max(1, sc.NCELL));
    release_retardation_factors(state);
    release_unwritten_pages(state);
    release_start_up_scratch(state);
    compact_cell_widths(state);
    compact_layer_values(state);
    compact_leakance(state);
    release_uniform_start_values(state);
    release_full_thickness(state);
    release_rock_domains(state);
    release_face_areas(state);
    release_step_start_level(state);
    size_coupled_step_work(state, work);
    bind_transport(state, work, transport);
    well_row.assign(std::size_t(6 * std::max(0, state.STEUERZUS.MAXWELLNO) + 1), 0.0);
    // Observation values serve a run that transports.
    const bool transports = run_transports(state);
    obs_work.assign(transports ? std::size_t(std::max(1, sc.NCELLCOMP)) + n : 1, 0.0);
    obs_row.assign(std::size_t(std::max(0, sc.NOBS)) + 1, 0.0);  // the time, then one head per point
    tec_work = work.output_work;
    tec_x.assign(std::size_t(std::max(1, sc.NROW)), 0.0);
    tec_y.assign(std::size_t(std::max(1, sc.NCOL)), 0.0);
    // The column counts of the concentration layer files: a run that transports.
    tec_counts.assign(transports ? n : 1, 0.0);
    conc_saved.assign(transports ? std::size_t(std::max(0, sc.NCELLCOMP)) : 1, 0.0);
    probe_work.assign(std::size_t(5 * std::max(0, state.STEUERZUS.NPROBE)), 0.0);
    part_drn = state.FELDDESK.DRNLIST, part_riv = state.FELDDESK.RIVLIST;
    part_ghb = state.FELDDESK.GHBLIST, part_ghb2 = state.FELDDESK.GHBLIST2;
    stress.ssm1rp = ssm1rp_adapter;
    stress.ipins4 = ipins4_adapter;
    stress.srccmean = srccmean_adapter;
    stress.q3d_lesen = probes::q3d_lesen;
    stress_input = [this](State& s) { STRESSINPUT(s, stress); };
    coupled_step = ::brisol::coupled_step;
    zone_csum.assign(std::size_t(9 * std::max(0, std::min(sc.MAXBUDGET, 9)) *
                                 std::max(0, sc.N_comptot)),
                     0.0);
    face_budget = [this](State& s, int initial, char phase) {
        bcf2_budget_adapter(s, *this, initial, phase);
    };
}

void head_fields(State& s) { head_fields(s, s.FELDDESK.FELD049, s.FELDDESK.BUFF, s.FELDDESK.SYSVEC8); }

namespace {

// The heads of a single-phase liquid of one density: `plain` is rho g of the
// cells without transport code, `coded` that of the others (the same value
// once the liquid is fixed; both are kept so that every head divides by the
// product the cell's own density gives), by the numerics layer's kernel.
void fixed_liquid_heads(std::size_t n, const int* ib, const int* codes, const double* zc,
                        const double* p, double plain, double coded, double hno, double* h) {
    common::simd::liquid_heads(ib, codes, zc, p, ATMOSPHERIC_PRESSURE, plain, coded, hno, h, n);
}

void fresh_water_heads(std::size_t n, const int* ib, const double* zc, const double* p, double hno,
                       double* h) {
    common::simd::liquid_heads(ib, nullptr, zc, p, ATMOSPHERIC_PRESSURE, FRESH_WATER_WEIGHT,
                               FRESH_WATER_WEIGHT, hno, h, n);
}

}  // namespace

void head_fields(State& s, std::span<double> head, std::span<double> prev, std::span<double> fresh) {
    FELDDESK& f = s.FELDDESK;
    const auto& sc = s.STEUERCOM;
    PropertyTables& pt = *s.properties;
    const std::size_t n = cells(s);
    const double hno = sc.HNOFLO;
    const bool with_prev = !prev.empty(), with_fresh = !fresh.empty();
    const double rw = s.STOFFDAT.DENS[0];
    // A fixed liquid has one density at both levels.
    const FixedLiquid fl =
        sc.NPhase == 1 ? FixedLiquid{} : fixed_liquid(s, pt, f.HNEW, f.CONC);
    const auto liquid = [&](int m, std::span<const double> C) {
        return fl.fixed ? fl.rho : rhol(s, pt, f.HNEW, m, C);
    };
    const std::span<const double> previous = level(f, f.FELD045);
    const std::span<const double> start = liquid_step_start(f);
    if (sc.NPhase == 0 && fl.fixed) {
        VERIFY(head.size() >= n && (!with_prev || prev.size() >= n) &&
                   (!with_fresh || fresh.size() >= n) && f.IBOUND.size() >= n &&
                   f.ZCENTRE.size() >= n && f.HNEW.size() >= n &&
                   (!with_prev || start.size() >= n) &&
                   f.CELLCODES.size() >= n,
               "head fields: arrays shorter than the grid");
        const double plain = rw * G, coded = fl.rho * G;
        fixed_liquid_heads(n, f.IBOUND.data(), f.CELLCODES.data(), f.ZCENTRE.data(),
                           f.HNEW.data(), plain, coded, hno, head.data());
        if (with_prev)
            fixed_liquid_heads(n, f.IBOUND.data(), f.CELLCODES.data(), f.ZCENTRE.data(),
                               start.data(), plain, coded, hno, prev.data());
        if (with_fresh)
            fresh_water_heads(n, f.IBOUND.data(), f.ZCENTRE.data(), f.HNEW.data(), hno,
                              fresh.data());
        return;
    }
    if (sc.NPhase == 0) {
        // One pass; the arrays are read through local pointers, which the
        // stores into the fields cannot move.
        VERIFY(head.size() >= n && (!with_prev || prev.size() >= n) &&
                   (!with_fresh || fresh.size() >= n) && f.IBOUND.size() >= n &&
                   f.ZCENTRE.size() >= n && f.HNEW.size() >= n &&
                   (!with_prev || start.size() >= n) &&
                   f.CELLCODES.size() >= n,
               "head fields: arrays shorter than the grid");
        const int* const ib = f.IBOUND.data();
        const int* const codes = f.CELLCODES.data();
        const double* const zc = f.ZCENTRE.data();
        const double* const p = f.HNEW.data();
        const double* const p_prev = start.data();
        double* const h = head.data();
        double* const hp = with_prev ? prev.data() : nullptr;
        double* const hf = with_fresh ? fresh.data() : nullptr;
        for (std::size_t c = 0; c < n; ++c) {
            if (ib[c] == 0) {
                h[c] = hno;
                if (with_prev) hp[c] = hno;
                if (with_fresh) hf[c] = hno;
                continue;
            }
            const int m = int(c) + 1;
            const double z = zc[c];
            double rho = rw, rho0 = rw;
            if (codes[c] != 0) {
                rho = liquid(m, f.CONC);
                if (with_prev) rho0 = liquid(m, previous);
            }
            h[c] = (p[c] - ATMOSPHERIC_PRESSURE) / (rho * G) + z;
            if (with_prev) hp[c] = (p_prev[c] - ATMOSPHERIC_PRESSURE) / (rho0 * G) + z;
            if (with_fresh) hf[c] = (p[c] - ATMOSPHERIC_PRESSURE) / FRESH_WATER_WEIGHT + z;
        }
        return;
    }
    std::fill_n(head.begin(), n, hno);
    if (with_prev) std::fill_n(prev.begin(), n, hno);
    if (with_fresh) std::fill_n(fresh.begin(), n, hno);
    if (sc.NPhase == 1) return;
    const std::size_t layer = std::size_t(sc.NROW) * std::size_t(sc.NCOL);
    for (std::size_t c = 0; c < n; ++c) {
        const int code = f.IBOUND[c];
        if (code == 0) continue;
        const int m = int(c) + 1;
        const double z = f.ZCENTRE[c];
        auto swgas = [&](std::size_t cc) {
            const int d = std::max(1, std::abs(f.RPDOM[cc]));
            return pt.SATTAB.SWGAS[std::size_t(d - 1)];
        };
        if (code < 0) {
            if (f.SWAT[c] >= swgas(c))
                head[c] = (f.HNEW[c] - ATMOSPHERIC_PRESSURE) / (G * liquid(m, f.CONC)) + z;
            continue;
        }
        for (std::size_t cc = c % layer; cc < n; cc += layer) {
            if (f.IBOUND[cc] > 0 && f.SWAT[cc] >= swgas(cc)) {
                const int mm = int(cc) + 1;
                const double dp = f.HNEW[cc] - ATMOSPHERIC_PRESSURE;
                head[c] = dp / (G * liquid(mm, f.CONC)) + f.ZCENTRE[cc];
                if (with_fresh) fresh[c] = dp / FRESH_WATER_WEIGHT + f.ZCENTRE[cc];
                break;
            }
        }
    }
}

void et_budget(State& s, BudgetTable table, std::span<const double> head, double DELT) {
    const FELDDESK& f = s.FELDDESK;
    const auto& sc = s.STEUERCOM;
    const std::size_t layer = std::size_t(sc.NROW) * std::size_t(sc.NCOL);
    const double rho1 = s.STOFFDAT.DENS[0];
    const int option = s.PAKETCOM.NEVTOP;
    double out = 0.0;
    for (std::size_t a = 0; a < layer; ++a) {
        const int k = option == 2 || option == 3 ? f.IAREA2[a] : 1;
        if (k < 1 || k > sc.NLAY) continue;
        const std::size_t c = std::size_t(k - 1) * layer + a;
        if (f.IBOUND[c] <= 0) continue;
        const double h = head[c], S = f.FELD091[a], X = f.FELD109[a], R = f.FELD110[a];
        double q = 0.0;
        if (h >= S) q = -rho1 * R;
        else if (S - h >= X) q = 0.0;
        else q = -rho1 * R * (1.0 - (S - h) / X);
        out -= q;
    }
    add_budget_term(table, ET_LABEL, 0.0, out, DELT);
}

void next_print_stop(State& s) {
    auto& sc = s.STEUERCOM;
    const int kper = s.ZEITCOM.PERIODNO, nper = s.ZEITCOM.NPERmod;
    int value = ask_period_number(
        s,
        [&] {
            console::write_formatted(FMT_NEXT_STOP, {kper, nper, kper + 1});
        },
        false);
    if (value > nper || value <= kper) value = nper;
    sc.PRINTSTOP = value;
    if (sc.IBATCH == 0) batch_record(s, {value, "          ! next PRINT-STOP (stress period)"});
}

void print_stop_dialog(State& s, TimeStepDriver& d) {
    FELDDESK& f = s.FELDDESK;
    auto& sc = s.STEUERCOM;
    PropertyTables& pt = *s.properties;
    const std::size_t n = cells(s);
    console::write_line();
    for (;;) {
        TecplotDialogInputs in;
        in.unit = s.EINHEITCOM.TECUNIT;
        in.period = s.ZEITCOM.PERIODNO;
        in.row_centre = f.DELC;
        in.col_centre = f.DELR;
        in.zcentre = f.ZCENTRE;
        TecplotFields& tf = in.fields;
        tf.NROW = sc.NROW, tf.NCOL = sc.NCOL, tf.NLAY = sc.NLAY;
        tf.codes = f.IBOUND;
        // The last layer has no face below: its areas, zeros, are left unread.
        const std::size_t plane = std::size_t(sc.NROW) * std::size_t(sc.NCOL);
        const FormedFaces formed =
            f.faces_from_geometry ? FormedFaces::of(f, sc) : FormedFaces{};
        if (f.faces_from_geometry) {
            tf.formed = &formed;
        } else {
            tf.area_row = slice(f.COND1, n, 0), tf.area_col = slice(f.COND2, n, 0),
            tf.area_lay = slice(f.COND3, n, 0).first(n - std::min(plane, n));
        }
        tf.pl = f.HNEW, tf.pg = f.PGAS, tf.Sw = f.SWAT, tf.h = f.FELD049, tf.hfresh = f.SYSVEC8;
        tf.ql_row = f.VYL, tf.ql_col = f.VXL, tf.ql_lay = f.VZL;
        tf.qg_row = f.VYG, tf.qg_col = f.VXG, tf.qg_lay = f.VZG;
        tf.start = f.STRT;
        if (sc.IHEAT > 0 && sc.N_comptot > sc.N_ncomp)
            tf.T = slice(f.CONC, n, std::size_t(sc.N_comptot - 1));
        tf.perm_h = std::span<const double>(f.PERM).first(n);
        tf.leak_v = vertical_leakance(f, sc);
        tf.dz = f.THICK;
        tf.porosity = transport_porosity(f, sc);
        tf.tu = sc.SECPERUNIT;
        // A fixed liquid has one density in every cell: the concentrations are not read.
        const FixedLiquid fl = fixed_liquid(s, pt, f.HNEW, f.CONC);
        tf.rho_l = [&s, &pt, &f, fl](int m) {
            return fl.fixed ? fl.rho : rhol(s, pt, f.HNEW, m, f.CONC);
        };
        tf.rho_g = [&s, &pt, &f](int m) { return rhog(s, pt, f.PGAS, m, f.CONC); };
        in.columns.ncomp = sc.N_ncomp;
        in.columns.Ncomptot = sc.N_comptot;
        in.columns.immobile = sc.IDUAL;
        in.columns.lists = &s.KOMPLIST;
        in.columns.COMPNAMES = f.COMPNAMES;
        in.columns.C = f.FELD062;
        in.columns.Cim = f.CIMM;
        const PhreeqcResults phr = phreeqc_results(s);
        in.columns.phreeqc = !phr.names.empty();
        in.columns.phreeqc_names = phr.names;
        in.columns.phreeqc_cells = phr.cells;
        in.columns.R = phr.values;
        in.work = d.tec_work;
        in.x = d.tec_x, in.y = d.tec_y, in.counts = d.tec_counts;
        in.axis_code = sc.ORDERCODE;
        char answer = ' ';
        std::string name;
        auto run = [&](int kind) {
            in.kind = kind;
            TECPLOTOUT(s, in, answer, name);
            return answer != 'e';
        };
        bool go = true;
        if (sc.NPhase == 0) go = run(1);
        else if (sc.NPhase == 1) go = run(11);
        else {
            std::copy_n(f.SWAT.begin(), n, f.BUFF.begin());
            fill_field(s, std::span<double>(f.BUFF).first(n), 0, 1);
            go = run(2);
        }
        if (go && s.SCHALTER.TRANS == 'y') {
            std::fill(f.BUFF.begin(), f.BUFF.end(), 0.0);
            std::copy_n(f.CONC.begin(), std::min(f.CONC.size(), f.FELD062.size()), f.FELD062.begin());
            fill_excluded(s, f.FELD062, 1);
            go = run(3);
            if (go && sc.N_comptot > sc.N_ncomp) go = run(4);
        }
        if (go) run(5);
        // The forgotten-output question (shown in the last period too).
        char reply = 'n';
        for (;;) {
            if (s.SCHALTER.TRANS == 'y' && s.SCHALTER.PHREEQCSW == 'y' && sc.PHRFAILS > 0) {
                to_console_then_listing(s, FMT_PHREEQC_FAILS, {sc.PHRFAILS, s.PHRQZAHL.PHRCALLS});
            }
            console::write_formatted(FMT_FORGOT, {s.ZEITCOM.PERIODNO});
            if (sc.IBATCH != 0) {
                int type = 3, iv = 0;
                double rv = 0.0;
                char cv = ' ';
                BATCHREAD(s, type, iv, rv, cv);
                if (type == -1) continue;
                reply = lower_letter(cv) == 'y' ? 'y' : 'n';
            } else {
                reply = typed_letter() == 'y' ? 'y' : 'n';
                batch_record(s, {std::string(1, reply), "                     Forget Output ?"});
            }
            break;
        }
        if (reply == 'n' && s.ZEITCOM.PERIODNO >= s.ZEITCOM.NPERmod) {
            console::write_formatted(FMT_LAST_FORGOT, {});
            reply = typed_letter() == 'y' ? 'y' : 'n';
        }
        if (reply != 'y') break;
    }
}

void NEXT(State& s, TimeStepDriver& d) {
    ZEITCOM& zc = s.ZEITCOM;
    NAMENCOM& nc = s.NAMENCOM;
    STEUERCOM& sc = s.STEUERCOM;
    // 1. Entry.
    s.STEUERZUS.SWITCHCOUNT = 0;
    // 2. A new stress period.
    if (nc.STEPNO == 0 && zc.PERIODNO < zc.NPERmod) open_period(s, d);
    // 3. Per-cell property update.
    if (sc.JOBCTL == 99) cell_property_update(s);
    // 4. Advance the step.
    nc.STEPNO += 1;
    if (nc.STEPNO > 1) zc.STEPLEN *= zc.STEPMULT;
    s.TEMPKON.STEPLENT = zc.STEPLEN;
    zc.SIMTIME += zc.STEPLEN;
    // 5. The first call of the run.
    if (zc.STEPCOUNT <= 0) start_time_dialog(s, d);
    if (zc.STEPCOUNT == 0 && s.PAKETCOM.IUNIT[0] > 0) zone_budget(s, d, zc.SIMTIME - zc.STEPLEN);
    // 6. Ground-surface heat-flux limiter.
    if (sc.IHEAT > 0 && zc.GROUNDHEAT == 'y') surface_heat_limiter(s);
    // 7. Progress note.
    if (zc.STEPCOUNT > 0) console::write_line(common::list_directed_line({TXT_GOING_ON}));
    // 8. The coupled step.
    zc.RESTARTTIME = 0.0;
    nc.ITERLETTERS = "no restrict";
    d.part_heads = false;
    d.coupled_step(s, d);
    // 9. Output control.
    int ocunit = s.PAKETCOM.IUNIT[11], iout = s.PAKETCOM.IOUT, nlay = sc.NLAY;
    int step = nc.STEPNO;
    OCDEFAULT(zc.NSTEPS, step, zc.CONVFLAG, s.FELDDESK.LAYINFO, nlay, s.BILANZCOM.BUDFLAG,
              s.BILANZCOM.CBCFLAG, s.BILANZCOM.HDFLAG, ocunit, iout);
    s.PAKETCOM.IUNIT[11] = ocunit;
    // 10 - 16. Head fields and budgets; a solution or budget that holds a
    // NaN or Infinity stops the run before any of it is written.
    check_finite_state(s, "after the coupled step");
    form_step_start_level(s);
    // The head field; the fresh-water heads serve the print-stop output alone
    // and nothing reads the previous step's heads.
    const bool print_stop = zc.PERIODNO == sc.PRINTSTOP && nc.STEPNO >= zc.NSTEPS;
    // The heads the last part step formed are those of the current state.
    if (print_stop || !d.part_heads)
        head_fields(s, s.FELDDESK.FELD049, {},
                    print_stop ? std::span<double>(s.FELDDESK.SYSVEC8) : std::span<double>());
    flow_budgets(s, d);
    check_finite_budget(s);
    fluid_budget_and_summary(s);
    totalwell_row(s, d);
    if (s.SCHALTER.TRANS == 'y') transport_budgets(s, d);
    zone_budget(s, d, zc.SIMTIME);
    // 17, 18. Restart save and print stop.
    restart_save(s);
    if (print_stop) print_stop_dialog(s, d);
    // 19 - 22. Level copies, the time check and the next print stop.
    level_copies(s);
    time_check(s);
    if (zc.PERIODNO == sc.PRINTSTOP && nc.STEPNO == zc.NSTEPS && zc.PERIODNO < zc.NPERmod)
        next_print_stop(s);
    time_check(s);
    // 23. End of the period or the run.
    if (nc.STEPNO >= zc.NSTEPS) {
        if (zc.PERIODNO < zc.NPERmod) {
            nc.STEPNO = 0;
            nc.HEATTIME2 = 1.0;
        } else {
            nc.STEPNO = -1;
        }
    }
}

}  // namespace brisol
