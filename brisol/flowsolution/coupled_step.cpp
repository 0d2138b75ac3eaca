// The coupled time step: the part-time-step loop with its length rules, the
// P/C iteration of flow and transport, and the flow iteration with the
// damping stages of the liquid model and the step reductions of the gas and
// two-phase models.
#include "brisol/flowsolution/coupled_step.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "brisol/flowsolution/face_sections.h"
#include "brisol/flowsolution/flow_system.h"
#include "brisol/flowsolution/inactive_phase_pressure.h"
#include "brisol/flowsolution/minimum_gas_pressure.h"
#include "brisol/flowsolution/newton_rows.h"
#include "brisol/flowsolution/phase_fluxes.h"
#include "brisol/flowsolution/saturation_suppression.h"
#include "brisol/flowsolution/sparse_solver.h"
#include "brisol/flowsolution/unknown_numbering.h"
#include "brisol/flowsolution/well_terms.h"
#include "brisol/flowsolution/write_back.h"
#include "brisol/model/array_allocation.h"
#include "brisol/model/cell_widths.h"
#include "brisol/model/layer_values.h"
#include "brisol/model/listing.h"
#include "brisol/model/well_record.h"
#include "brisol/properties/cell_helpers.h"
#include "brisol/properties/gas_properties.h"
#include "brisol/properties/liquid_properties.h"
#include "common/clock.h"
#include "common/console.h"
#include "common/constants.h"
#include "common/edit_format.h"
#include "common/row_indexed_sparse.h"
#include "common/kernels.h"
#include "common/stop.h"

namespace brisol {
namespace {

namespace console = common::console;
using common::FVal;

// Flow iterations of a part step that goes on while its solutions still
// change the form of a drain, river or cell storage (the step's own limit
// holds when it is higher).
constexpr int FORM_ITERATIONS = 50;

constexpr const char* FMT_SOLVER_ERROR =
    "(/,' WARNING: Solver error > iteration error, nak/dt =,',I6,'/',1P,E10.3,',itolpno =',I2,/,"
    "' errp/eps=',E10.3,'/',E10.3,', tolp=',E10.3,', xmax/tolmax=',E10.3,'/',E10.3,/)";
constexpr const char* FMT_ACCURACY =
    "(' WARNING: Accuracy decreasing IN PRESSURE SOLVER,','ite= ',I1,',  TOLp= ',1P,E10.3,' Pa')";
constexpr const char* FMT_MAXIT =
    "(' WARNING: Maximum iteration number reached,','error = ',1P,E10.3,'Pa')";
constexpr const char* FMT_MEDIUM =
    "(' WARNING: No convergence without damping',' in pressure iteration !',/,10X,"
    "'>> medium damping !')";
constexpr const char* FMT_STRONG =
    "(' WARNING: No convergence with medium',' damping in pressure iteration !',/,10X,"
    "'>> strong damping !')";
constexpr const char* FMT_STRONG_FAILS =
    "(' WARNING: No convergence with strong',' damping in pressure iteration !',/,10X,"
    "'>> go on but WARNING !')";
constexpr const char* FMT_REDUCTION =
    "(/,' *** Time step reduction=',1P,E10.3,', time step= ',E10.3,', substeps= ',I4,"
    "', iteration type=',I2,', drysup=',I6,/,' Last Solver: It=',I7,', err=',E10.3,"
    "', max.nonlinearity error:',E10.3)";
constexpr const char* FMT_FIRST_FAILS =
    "(' WARNING: NO CONVERGENCE IN PRESSURE ITERATION, starting time step reduced ! (',1P,E10.3,"
    "'), drysup=',I6)";
constexpr const char* FMT_LATER_FAILS =
    "(' WARNING: NO CONVERGENCE IN PRESSURE ITERATION, time step =',1P,E10.3,', drysup=',I6)";
constexpr const char* FMT_CONTINUE_CHANGED =
    "(' WARNING: Continued, but NO CONVERGENCE IN PRESSURE ITERATION, time = ',1P,E10.3,"
    "', time step =',E10.3,/,' drysup=',I6,', Continue with changed drysup !')";
constexpr const char* FMT_CONTINUE =
    "(' WARNING: Continued, but NO CONVERGENCE IN PRESSURE ITERATION, time = ',1P,E10.3,"
    "', time step =',E10.3,', drysup=',I6)";
constexpr const char* FMT_LOW_GAS =
    "(/,1X,' WARNING: Gas pressure lower than 10 Pa in ',I8,' cells !',/,1X,"
    "'first cell:  k, i, j, m, ma =',5I8)";
constexpr const char* FMT_REPORT_HEAD =
    "(' ----- Pressure (flow) equation, itolp = ',I2,', Tolp=',1P,E9.2,"
    "' (f\xfcr itolp=1 in Pa) --------')";
constexpr const char* FMT_REPORT_ONE =
    "(' Solver-P: IT-p=',I3,' It-s=',I7,' dP-max=',1P,E12.5,' err-p=',E12.5,' Pa',', err-w=',"
    "E10.3)";
constexpr const char* FMT_REPORT_TWO =
    "(' Solver-P: IT-p=',I3,', It-s=',I7,', dP-max=',1P,E10.3,', error l/g=',E10.3,1X,E10.3,1X,"
    "' Pa, Sw=',E10.3,', wl/wg=',E10.3,'/',E10.3)";
constexpr const char* FMT_PC_CONVERGED =
    "(/,' CONVERGENT P/C-IT =',I3,', str/step =',I4,1X,I5,', time/step =',1P,2(E10.3,1X),"
    "', eps-P/Sw/C/T =',4(E10.3,1X))";
constexpr const char* FMT_PC_ITERATION =
    "(/,' P/C-IT =',I3,', str/step =',I4,1X,I5,', time/step =',1P,2(E10.3,1X),"
    "', eps-P/Sw/C/T =',4(E10.3,1X))";
constexpr const char* FMT_PC_FAILED =
    "(/,'WARNING: NO CONVERGENCE IN PRESSURE/CONCENTRATION-ITERATION, IT =',I3,',stress =',I4,"
    "', step =',I5,/,' time/step =',1P,2(E10.3,1X),',  eps-P/Sw/C/T =',4(E10.3,1X))";
constexpr const char* FMT_END_OF_STEP =
    "('--- End of step ',I6,', Total expense (unknowns*solveriterations+coeff.), P= ',1P,D14.7,"
    "', C= ',D14.7)";
constexpr const char* FMT_GAS_CONTENT =
    "(/,'**** WARNING: in Gas-functions \"rhog\", \"etag\" total gas content <= 0. in ',I7,"
    "' cells !')";
constexpr const char* FMT_BELOW_BOTTOM =
    "(' WARNING: heads below the cell bottoms in',I8,' cells, first cell k, i, j =',3I5,"
    "', stress period',I4,', time step',I6)";
constexpr const char* FMT_MANY_PARTS =
    "(' WARNING: more than',I7,' part time steps in time step',I6,' of stress period',I4,/,"
    "'          part time step',1P,E10.3,', reductions',I3,', restricted by ',A11,"
    "' at cell k, i, j =',3I5)";
constexpr const char* FMT_SOLUTION_NAN =
    "(' ERROR: the ',A,' pressure solution is not a number in time step',I6,' of stress period',"
    "I4,' at time',1P,E11.4,': no damping or step reduction mends it, the run stops !')";
constexpr const char* FMT_TWO_PHASE_FAILS =
    "(' ERROR: the two-phase pressure solution ',A,' at time',1P,E11.4,', part time step',E10.3)";
constexpr const char* FMT_IMMOBILE_WATER =
    "(' water at its residual saturation, without mobility and liquid storage, in',I7,"
    "' cells, first cell k, i, j =',3I5)";
constexpr const char* FMT_IMMOBILE_GAS =
    "(' gas at its residual saturation (Sw at or above 1 - Sgr), without mobility, in',I7,"
    "' cells, first cell k, i, j =',3I5)";
constexpr const char* FMT_SATURATION_OUT =
    "(' water saturation outside 0..1 in',I7,' cells, first cell k, i, j =',3I5)";
constexpr const char* FMT_NO_CAPILLARY =
    "(' capillary pressure flat or zero in',I7,' cells, first cell k, i, j =',3I5)";
constexpr const char* TXT_TWO_PHASE_STOP =
    " No step reduction mends this: the run stops. Check the capillary pressure curves and the "
    "start saturations !";
constexpr const char* TXT_STOP_OR_CONTINUE =
    "     STOP it or Continue and check the next time step results !";
constexpr const char* TXT_PART_ZERO = "part time step <= 0.,   E R R O R  ?";
constexpr const char* TXT_GOING_ON = " Simulation is going on without output for next steps !";

constexpr double G = common::GRAVITY;
// Margin of a saturation beyond 0..1 that an accepted two-phase solution may hold.
constexpr double SATURATION_MARGIN = 0.01;
// Span of a capillary-pressure column (bar) below which a curve counts as flat.
constexpr double FLAT_PC_SPAN = 1.0E-5;
constexpr double SQRT10_SINGLE = double(3.1622777f);
constexpr double SQRT10 = 3.1622776601683795;
constexpr int SOLVER_ITMAX = 2000;
// Part time steps of one time step beyond which the step says what limits them.
constexpr int MANY_PARTS = 10000;
// Growth of a two-phase part step over the one before while no reduction holds.
constexpr double TWO_PHASE_GROWTH = 10.0;

std::span<double> block(std::vector<double>& v, std::size_t n, std::size_t b) {
    VERIFY(v.size() >= (b + 1) * n, "coupled step: an array holds fewer blocks than the step reads");
    return std::span<double>(v).subspan(b * n, n);
}

double largest_change(std::span<const double> a, std::span<const double> b,
                      std::span<const int> codes, std::size_t n) {
    double d = 0.0;
    for (std::size_t c = 0; c < n; ++c)
        if (codes[c] > 0) d = std::max(d, std::fabs(a[c] - b[c]));
    return d;
}

// Active cells of a liquid of one density (rho g = `weight`) whose head lies
// below their bottom, the cells of negative code left out (by the numerics
// layer's kernel).
int count_below_bottoms(std::size_t n, const int* ib, const int* code, const double* p,
                        const double* thick, double weight) {
    return common::simd::cells_below_bottoms(ib, code, p, thick, common::ATMOSPHERIC_PRESSURE,
                                             weight, n);
}

// End test of a contracting iteration: with the change dP of this iteration
// and `before` of the one before, the ratio q = dP / before bounds the
// distance of this iterate to the limit by dP q / (1 - q). It ends the
// iteration once that lies within eps, while the iteration contracts at
// least by half.
bool contracted_within(double dP, double before, double eps) {
    if (!(before > 0.0) || !(dP < 0.5 * before)) return false;
    const double q = dP / before;
    return dP * q / (1.0 - q) <= eps;
}

// The factor alpha that brings the start alpha x of the rows' solve A y = b
// (b their residual at the old level) nearest the solution in A's energy
// norm: x . b / x . A x (0 where x . A x vanishes). For the symmetric definite
// rows of a liquid the start's error then lies at or below the old level's,
// whatever x holds. A x goes to `ax` (n values of scratch). The entries off
// the diagonal are those of `banded` where it holds them (SA the diagonals
// alone), else those of SA and IA.
double energy_start_factor(std::span<const double> SA, std::span<const int> IA,
                           const BandedEntries& banded, std::span<const double> x,
                           std::span<const double> b, int n, std::span<double> ax) {
    if (banded.n > 0)
        banded_entries_product(SA, banded, x, ax, n);
    else
        common::row_indexed_product(SA, IA, x, ax, n);
    double xb = 0.0, xAx = 0.0;
    for (int i = 0; i < n; ++i) {
        xb += x[i] * b[i];
        xAx += x[i] * ax[i];
    }
    const double alpha = xAx != 0.0 ? xb / xAx : 0.0;
    return std::isfinite(alpha) ? alpha : 0.0;
}

// A kept start factor serves the next part step of the same length while
// its solve ended within this many iterations.
constexpr int KEPT_FACTOR_ITERATIONS = 2;

// Outcome of the flow iteration of one P/C pass.
enum class Flow { ACCEPTED, NEW_PASS };

// What was wrong with the last two-phase iterate that the flow iteration refused.
enum class Refused { NONE, NOT_A_NUMBER, OUT_OF_RANGE };

// One call of the coupled step: the values kept within the call.
struct Step {
    State& st;
    PropertyTables& pt;
    CoupledStepWork& w;
    const CoupledStepServices& sv;
    int& relax;
    int& retries;
    FELDDESK& f;
    STEUERCOM& sc;
    ZEITCOM& zc;
    std::size_t n;
    int np;
    double TEND = 0.0, t = 0.0;
    double dtpart = 0.0;   // length of the current part step
    double rowdt = 0.0;    // length the flow rows receive (model time units)
    int NLOWER = 0, NKEEP = 0, NHOLD = 0, IREPORT = -1, substeps = 1;
    int nsubmax = 0, controls = 0, k = 0;
    int parts = 0;         // part time steps finished in this call
    int probe_starts = 0;  // probe-well starts of the period's first step taken
    bool continued = false;
    double epsP = 0.0, epsSw = 0.0;
    double dP = 0.0, dSw = 0.0, nonlin = 0.0;
    int last_iterations = 0;
    double last_error = 0.0, soltol = 0.0;
    int inner = 0;

    Step(State& s, PropertyTables& p, CoupledStepWork& wk, const CoupledStepServices& services,
         int& rel, int& ret)
        : st(s), pt(p), w(wk), sv(services), relax(rel), retries(ret), f(s.FELDDESK),
          sc(s.STEUERCOM), zc(s.ZEITCOM), n(std::size_t(s.STEUERCOM.NCELL)),
          np(s.STEUERCOM.NPhase) {}

    int& NPCIT() { return st.STEUERCOM.NPCIT; }
    int& ISTEP() { return zc.STEPCOUNT; }
    int max_parts() const { return sc.MAXSUBSTEP > 0 ? sc.MAXSUBSTEP : 50; }
    int flow_unknowns() const { return zc.NUNKL + zc.NUNKG + zc.NUNKS; }
    bool linear_mode() const {
        return np == 0 && st.SCHALTER.STEPMODE == 'c' && !st.PAKETCOM.SOURCE7ON &&
               !st.PAKETCOM.SOURCE8ON;
    }

    std::span<double> gas() { return np >= 1 ? std::span<double>(f.PGAS) : std::span<double>(); }
    std::span<double> sat() { return np >= 2 ? std::span<double>(f.SWAT) : std::span<double>(); }

    // The copies of the concentrations in FELD064 (pass copy, iteration copy,
    // old level); a run without transport keeps none and its old level is
    // CONC itself, which no step of such a run changes.
    bool copies() const { return f.FELD064.size() >= 3 * std::size_t(sc.NCELLCOMP); }
    std::span<const double> old_concentrations() const {
        const std::size_t nc = std::size_t(sc.NCELLCOMP);
        return copies() ? std::span<const double>(f.FELD064).subspan(2 * nc, nc)
                        : std::span<const double>(f.CONC);
    }
    void copy_concentrations(std::size_t slice) {
        if (!copies()) return;
        const std::size_t nc = std::size_t(sc.NCELLCOMP);
        std::copy_n(f.CONC.begin(), nc, f.FELD064.begin() + std::ptrdiff_t(slice * nc));
    }

    FlowSystemArrays system_arrays() {
        FlowSystemArrays a;
        a.geometry = {CellWidths::of(f, sc), f.THICK, f.ZCENTRE,
                      std::span<const double>(f.PERM).first(n)};
        const std::span<const double> empty;
        a.levels = {f.HOLD, f.HNEW, np >= 1 ? std::span<double>(f.FELD032) : std::span<double>(),
                    np >= 1 ? std::span<const double>(f.PGAS) : empty,
                    np >= 2 ? std::span<const double>(f.FELD027) : empty,
                    np >= 2 ? std::span<const double>(f.SWAT) : empty, f.CONC,
                    old_concentrations()};
        const bool formed = f.faces_from_geometry;
        a.faces = {std::span<const double>(f.FELD090).first(n), f.FELD089,
                   vertical_leakance(f, sc).values,
                   formed ? std::span<double>() : block(f.COND1, n, 0),
                   formed ? std::span<double>() : block(f.COND2, n, 0),
                   formed ? std::span<double>() : block(f.COND3, n, 0),
                   f.thickness_from_codes ? std::span<double>(f.THICK)
                                          : std::span<double>(f.HINPUT)};
        a.faces.formed = formed;
        if (formed) a.faces.sections = FormedFaces::of(f, sc);
        a.faces.thin = f.thin_cells;
        // Without HINPUT the rows read THICK: they take active cells alone.
        a.faces.btw_is_thick = f.thickness_from_codes;
        a.faces.per_layer = connection_factors_per_layer(st);
        a.faces.fz_per_layer = f.leakance_per_layer;
        const std::size_t na = std::size_t(sc.NROW) * std::size_t(sc.NCOL);
        a.area = {std::span<const double>(f.RECH).first(na), std::span<const int>(f.IRCH).first(na),
                  f.CRCH, f.IAREA2, f.FELD110, f.FELD091, f.FELD109,
                  std::span<const int>(f.CELLCODES).first(n)};
        a.S1 = primary_storage(f, sc);
        a.S2 = pore_storage(f, sc);
        a.lists = {f.WELLLIST, f.DRNLIST, f.RIVLIST, f.GHBLIST};
        a.IBOUND = f.IBOUND;
        a.IROCK = f.RPDOM;
        a.neighbours = np >= 2 ? std::span<int>(f.ICELL12) : std::span<int>(f.IFACE6);
        a.nL = zc.NUNKL, a.nG = zc.NUNKG, a.nS = zc.NUNKS;
        a.SA = f.SVALUES;
        a.IA = f.ICOLIDX;
        a.rhs = w.rhs, a.x0 = w.x0, a.rhsout = w.rhsout, a.residual = w.residual;
        // The solver's search direction and residual are free while the rows
        // are built (each solve forms its residual anew).
        a.rho = w.p, a.eta = w.r;
        a.CF = f.FACE1;
        a.GF = f.FACE2;
        a.level = np == 0 && w.level_faces;
        a.forms = w.forms;
        a.kept = w.kept_rows.codes.empty() ? nullptr : &w.kept_rows;
        a.sections = w.face_sections.cells.empty() ? nullptr : &w.face_sections;
        // A liquid run without transport solves its rows in banded form
        // alone: the rows are written there.
        if (banded_liquid_rows(st)) {
            a.further = w.further;
            a.further_column = w.further_column;
        }
        return a;
    }

    void renumber() {
        w.warm_start = false;  // the solution's unknowns are numbered anew
        int count = 0, nggg = 0, nggs = 0;
        number_flow_unknowns(st, count, nggg, nggs);
        zc.NUNKL = count, zc.NUNKG = nggg, zc.NUNKS = nggs;
    }

    // The liquid's iteration base: a copy in plit, or where plit holds one
    // element (a liquid run without transport) the old level or the iterate
    // itself, which nothing writes before the write-back that reads the base
    // (the well terms put back what they move).
    bool liquid_base_current = false;
    bool liquid_base_copied() const { return w.plit.size() >= n; }
    std::span<const double> liquid_base() const {
        if (liquid_base_copied()) return w.plit;
        return liquid_base_current ? std::span<const double>() : std::span<const double>(f.HOLD);
    }
    void liquid_base_from_current() {
        if (liquid_base_copied())
            std::copy_n(f.HNEW.begin(), n, w.plit.begin());
        else
            liquid_base_current = true;
    }

    void iteration_base_from_old() {
        if (np != 1) {
            if (liquid_base_copied())
                std::copy_n(f.HOLD.begin(), n, w.plit.begin());
            else
                liquid_base_current = false;
        }
        if (np >= 1 && NPCIT() <= 0) std::copy_n(f.FELD032.begin(), n, w.pgit.begin());
        if (np >= 2) std::copy_n(f.FELD027.begin(), n, w.swit.begin());
    }

    void iteration_base_from_current() {
        if (np != 1) liquid_base_from_current();
        if (np >= 1) std::copy_n(f.PGAS.begin(), n, w.pgit.begin());
        if (np >= 2) std::copy_n(f.SWAT.begin(), n, w.swit.begin());
    }

    void report_lines(int solver_iterations, bool header) {
        if (header) console::write_formatted(FMT_REPORT_HEAD, {1, soltol});
        if (np >= 2)
            console::write_formatted(FMT_REPORT_TWO, {inner, solver_iterations, dP, nonlin, nonlin,
                                                      dSw, sc.EPSW3, sc.EPSW4});
        else
            console::write_formatted(FMT_REPORT_ONE,
                                     {inner, solver_iterations, dP, last_error, nonlin});
    }

    // Reduction of the part step by f after a failed flow iteration.
    void reduce(double factor) {
        dtpart /= factor;
        rowdt = dtpart;
        const double s = std::floor(double(substeps) * std::pow(factor, NLOWER));
        substeps = int(std::clamp(s, 1.0, double(max_parts())));
        VERIFY(liquid_base_copied(), "coupled step: part step reduced without a base copy");
        STATECOPY(st, w.plit, np >= 1 ? std::span<double>(w.pgit) : std::span<double>(),
                  np >= 2 ? std::span<double>(w.swit) : std::span<double>(), f.HOLD,
                  np >= 1 ? std::span<const double>(f.FELD032) : std::span<const double>(),
                  np >= 2 ? std::span<const double>(f.FELD027) : std::span<const double>(), w.x,
                  w.acc,
                  copies() ? std::span<double>(f.FELD064).first(std::size_t(sc.NCELLCOMP))
                           : std::span<double>(f.CONC),
                  old_concentrations(), f.HNEW, gas(), sat(), f.CONC);
        NKEEP = std::min(max_parts(), substeps);
        console::write_line();
        console::write_formatted(FMT_REDUCTION, {1.0 / factor, dtpart, NKEEP, sc.ITERSCHEME,
                                                 sc.SUPPRESS, last_iterations, last_error, dP});
    }

    // Solves the assembled flow system with the retries of the solver error.
    // Returns false when the solve failed.
    bool solve(const FlowSystemArrays& a, int& iterations) {
        const double target = epsP / 10.0;
        SolverWork work = w.solver_work();
        work.throughput = a.throughput;
        work.matrix = a.kept ? a.kept->matrix : 0;
        work.offdiagonal = a.kept ? a.kept->offdiagonal : 0;
        work.factored = &w.factored;
        work.banded_entries = a.banded;
        const BandedEntries entries =
            a.banded ? banded_entries(w.further, w.further_column, a.ngg) : BandedEntries{};
        if (np >= 2 && mark_saturation_unknowns(st, a.ngg, w.saturation_unknown) > 0)
            work.saturation =
                std::span<const unsigned char>(w.saturation_unknown).first(std::size_t(a.ngg));
        if (retries == 0) soltol = st.STOFFDAT.EPSTHR[0];
        for (int t = 1;; ++t) {
            const double conv =
                retries > 0 ? st.STOFFDAT.eps_P : st.STOFFDAT.eps_P * double(std::pow(10.0f, float(t - 1)));
            // A liquid solve starts from the last one's solution, the change
            // from the old level of the previous iterate or time step: of the
            // same unknowns, and near this one's. The first solve of a part
            // step scales a change kept from an earlier part step to this
            // one's rows (a transient that levels off changes less from step
            // to step, one driven on more); a part step as long as the last
            // takes the last factor again while it left the solve little to
            // do (such a transient keeps its factor), and a moved start keeps
            // the change its rows were formed at.
            if (!w.warm_start) {
                std::fill(w.x.begin(), w.x.end(), 0.0);
                w.start_factor = -1.0;
            } else if (earlier_change && !moved_start) {
                const bool again = w.start_factor >= 0.0 && dtpart == w.warm_length;
                const double alpha =
                    again ? w.start_factor
                          : energy_start_factor(f.SVALUES, f.ICOLIDX, entries, w.x, w.rhsout,
                                                a.ngg, work.z);
                w.start_factor = alpha > 0.0 ? alpha : -1.0;
                double* const x = w.x.data();
                for (int i = 0, ng = a.ngg; i < ng; ++i) x[i] *= alpha;
            }
            earlier_change = false;
            int code = 0;
            double xMax = 0.0, dxMax = 0.0;
            const bool newton = np >= 2 && sc.ITERSCHEME > 1;
            LBCGSOLVE(st, a.ngg, newton ? w.jresidual : w.rhsout, w.x, f.SVALUES, f.ICOLIDX, code, work, soltol, xMax,
                      dxMax, conv, a.last, int(f.SVALUES.size()), SOLVER_ITMAX, 0, w.x0, 1);
            w.warm_start = np == 0 && code > 0;
            w.warm_length = dtpart;
            if (code > KEPT_FACTOR_ITERATIONS) w.start_factor = -1.0;
            sc.EXPENSEP += double(std::abs(code)) * double(a.ngg);
            iterations = code;
            last_iterations = code;
            last_error = dxMax;
            if (code <= 0) {
                st.NAMENCOM.ITERLETTERS = code == -88888 ? "solverP-NaN" : "solverP-red";
                if (code == -88888) return false;
                const bool allowed = np == 0 ? (NLOWER > 10 && sc.TWFACTOR == 0.0) : NLOWER > 11;
                if (allowed && t <= 2) {
                    const int e = w.solver_events >= 10 ? t : t - 1;
                    soltol = std::pow(10.0, e) * st.STOFFDAT.EPSTHR[0];
                    to_console_then_listing(st, FMT_ACCURACY, {t, soltol});
                    ++w.solver_events;
                    continue;
                }
                return false;
            }
            if (code >= SOLVER_ITMAX || retries >= 5) return true;
            if (dxMax > target) {
                to_console_then_listing(
                    st, FMT_SOLVER_ERROR,
                    {ISTEP(), dtpart, retries, dxMax, target, soltol, xMax, conv});
                ++retries;
                soltol = target / 10.0;
                continue;
            }
            return true;
        }
    }

    // Write-back and face flows after a solve.
    void write_back(const FlowSystemArrays& a) {
        FlowChanges ch;
        LowPressureRecord low;
        feldoutps(st, 0, a.nL, a.nG, a.nS, w.x, f.HNEW, gas(), sat(), f.IBOUND, liquid_base(),
                  w.pgit, w.swit, w.x0, f.RPDOM, w.acc, ch, low);
        w.lowp_cells = low.count;
        if (low.count > 0) lowp = low;
        // No routine reads the previous face flows: FELD035 keeps none.
        const std::span<double> none;
        double qmax = 0.0, change = 0.0;
        nonlin = 0.0;
        if (np != 1) {
            // Faces formed from the geometry are open between cells of non-zero code
            // (release_face_areas): the flows take no sections. At saturated
            // thicknesses they take the faces the rows found closed.
            const bool formed = f.faces_from_geometry;
            const bool thin = formed && !f.thin_cells.empty();
            VERIFY(!thin || !w.face_sections.closed.empty(), "face flows: closed faces not kept");
            QFLUXPHASE(st, std::span<const int>(f.IBOUND).first(n), f.HNEW, f.VYL, f.VXL, f.VZL,
                       formed ? none : block(f.COND1, n, 0), formed ? none : block(f.COND2, n, 0),
                       formed ? none : block(f.COND3, n, 0), f.FACE1, f.FACE2, none, none, none,
                       qmax, sc.EPSW3, change, np == 0 && w.level_faces,
                       thin ? w.face_sections.closed.data() : nullptr);
            qmax_liquid = qmax;
            nonlin = change;
        }
        if (np >= 1) {
            const std::span<const int> codes =
                np >= 2 ? std::span<const int>(f.IBOUND).subspan(n, n)
                        : std::span<const int>(f.IBOUND).first(n);
            const std::span<const double> cf = np >= 2 ? std::span<const double>(f.FACE1).subspan(3 * n)
                                                       : std::span<const double>(f.FACE1);
            const std::span<const double> gf = np >= 2 ? std::span<const double>(f.FACE2).subspan(3 * n)
                                                       : std::span<const double>(f.FACE2);
            QFLUXPHASE(st, codes, f.PGAS, f.VYG, f.VXG, f.VZG, block(f.COND1, n, 0),
                       block(f.COND2, n, 0), block(f.COND3, n, 0), cf, gf, none, none, none, qmax,
                       sc.EPSW4, change);
            qmax_gas = qmax;
            nonlin = std::max(nonlin, change);
        }
        dP = std::max(ch.dPL, ch.dPG);
        dSw = ch.dS;
    }

    LowPressureRecord lowp;
    double qmax_liquid = 0.0, qmax_gas = 0.0;

    // The flow iteration of one P/C pass (set-up, inner iteration, ladder).
    Flow flow_iteration() {
        int stage = 1;
        // Set-up of the pass.
        epsP = st.STOFFDAT.eps_P * (relax < 0 ? std::pow(10.0, -relax) : 1.0);
        if (np == 0) {
            if (linear_mode()) epsP = double(1.0E20f);
            const char tw = st.SCHALTER.TWEIGHT;
            stage = tw == 'm' ? 2 : tw == 's' ? 3 : (ISTEP() == 0 ? 3 : 1);
            sc.TWFACTOR = stage == 1 ? 1.0 : stage == 2 ? double(0.3f) : 0.0;
        } else {
            sc.TWFACTOR = 1.0;
        }
    suppression_and_numbering:
        if (np >= 2 && (NPCIT() < 2 || st.STEUERZUS.SWITCHCOUNT > 0)) {
            iteration_base_from_old();
            if (sc.SUPPRESS0 > 0) {
                // Newton iteration lifts every suppression while the part
                // step is longer than the flow's own Courant limit, until
                // the part step has been continued with a changed switch.
                const bool lift = sc.ITERSCHEME >= 2 && dtpart > w.control.DTFLOWLIM && !continued;
                SATSUPPRESS(st, pt, lift ? -99 : sc.SUPPRESS);
            }
            renumber();
        } else if (np == 0 && st.STEUERZUS.SWITCHCOUNT > 0) {
            renumber();
        }
        if (NPCIT() < 2) iteration_base_from_old();
        if (moved_start && NPCIT() < 2) liquid_base_from_current();
        int limit = std::max(1, sc.STEPCONTROL);
        if (np >= 2 && sc.ITERSCHEME > 1) limit = std::max(1, limit / 2);
        inner = 0;
        double last_dP = 0.0;  // change of the iteration before, 0 at a (re)start
        for (;;) {
            if (++inner == 1) last_dP = 0.0;
            well_terms_of_state(st, pt, w, 0);
            if (np == 0 && ISTEP() > 0) w.dry_cells = dry_cell_check(st);
            FlowSystemArrays a = system_arrays();
            const double dt_seconds = rowdt * sc.SECPERUNIT;
            do {
                FLOWSYSTEM(st, pt, dt_seconds, a);
            } while (sc.IRETRYFLOW > 0);
            if (np >= 2 && sc.ITERSCHEME > 1) {
                // The accumulated increment is the jacobi correction; a later
                // P/C pass goes on from the iterate it left.
                JacobiArrays jw{w.jperturb, w.jresidual, w.acc,   w.jwork1, w.jwork2,
                                w.jwork3,   w.jrecord,   f.HNEW,  f.PGAS,   f.SWAT,
                                f.RPDOM};
                jacobi(st, pt, dt_seconds, NPCIT() < 2 ? inner : inner + 1, a, jw);
            } else if (np >= 2) {
                std::fill(w.x.begin() + std::ptrdiff_t(std::min(w.x.size(), std::size_t(sc.NUNK))),
                          w.x.end(), 0.0);
            }
            int iterations = 0;
            bool solved = a.ngg > 0 ? solve(a, iterations) : true;
            refused = !solved && np >= 2 && last_iterations == -88888 ? Refused::NOT_A_NUMBER
                                                                      : Refused::NONE;
            if (solved) {
                if (a.ngg > 0) write_back(a);
                else dP = dSw = nonlin = 0.0;
                // A two-phase iterate with saturations outside 0..1 is refused like
                // a failed solve: the ladder shortens the part step.
                if (np >= 2 && a.ngg > 0 && !iterate_in_range()) {
                    refused = Refused::OUT_OF_RANGE;
                    st.NAMENCOM.ITERLETTERS = "solverP-red";
                    solved = false;
                }
            }
            if (!solved) inner = 10000000;
            if (ISTEP() == 0) report_lines(iterations, inner == 1);
            if (np >= 2 && ISTEP() > 0) {
                epsP = st.STOFFDAT.eps_P;
                epsSw = st.STOFFDAT.eps_P * st.STOFFDAT.eps_Sw;
            }
            // Drains, rivers and storage take their form on the iterate: a
            // step whose solution changed a form is solved again on it.
            const int switched = solved && a.ngg > 0 ? liquid_form_changes(st, pt, a) : 0;
            bool converged = solved && dP <= epsP && nonlin <= sc.COUPLTOL && switched == 0;
            if (np == 0 && solved && !converged && nonlin <= sc.COUPLTOL && switched == 0)
                converged = contracted_within(dP, last_dP, epsP);
            last_dP = solved ? dP : 0.0;
            if (np >= 2) converged = converged && dSw <= epsSw;
            // The iteration base takes the iterate unless it is accepted in a
            // liquid run without transport: there the next reader of the base
            // is the next part step, which sets it from the old level, or the
            // next P/C pass, which takes it after the pass.
            if (solved && !(converged && np == 0 && !run_transports(st)))
                iteration_base_from_current();
            if (converged) {
                // The iteration bases hold the accepted iterate already, or
                // nothing reads them before they are set again.
                accepted(false);
                return Flow::ACCEPTED;
            }
            if (inner < limit || (switched > 0 && inner < FORM_ITERATIONS)) continue;
            // The ladder.
            if (np == 0) {
                IREPORT = 0;
                console::write_formatted(FMT_MAXIT, {dP});
                if (stage == 1) {
                    to_console_then_listing(st, FMT_MEDIUM, {});
                    sc.TWFACTOR = double(0.3f);
                    stage = 2;
                } else if (stage == 2) {
                    to_console_then_listing(st, FMT_STRONG, {});
                    sc.TWFACTOR = 0.0;
                    stage = 3;
                } else {
                    to_console_then_listing(st, FMT_STRONG_FAILS, {});
                    if (last_iterations == -88888) stop_on_nan_solution("liquid");
                    to_console_then_listing(st, FMT_MAXIT, {dP});
                    WARNNOCONV(st, sc.LSTUNIT);
                    break;
                }
                iteration_base_from_old();
                inner = 0;
                continue;
            }
            ++NLOWER;
            IREPORT = np >= 2 ? -1 : 0;
            const double factor = NLOWER <= 4 ? SQRT10 : 10.0;
            if (NLOWER == 1) substeps = 1;
            if (np >= 2 && dP <= epsP && dSw <= epsSw && soltol > last_error && NLOWER > 5) {
                soltol /= factor;
                ++retries;
            }
            if (np == 1) {
                if (NLOWER <= 12 && ISTEP() > 0) {
                    reduce(factor);
                    if (NPCIT() < 2) iteration_base_from_old();
                    inner = 0;
                    continue;
                }
                if (last_iterations == -88888) stop_on_nan_solution("gas");
                break;  // accepted (the low-pressure warning follows)
            }
            // Two-phase models.
            if (ISTEP() == 0 || (ISTEP() == 1 && NLOWER > 12)) {
                console::write_formatted(FMT_FIRST_FAILS, {dtpart, sc.SUPPRESS});
                if (ISTEP() == 0 && relax <= 0) {
                    // Once the tolerance has been loosened ten times the typed
                    // answer is waited for and the part step goes on as it is.
                    if (relax > -10) {
                        --relax;
                        if (relax > -10) return Flow::NEW_PASS;
                    }
                    console::write_line(common::list_directed_line({TXT_STOP_OR_CONTINUE}));
                    wait_for_line();
                }
            } else if (NLOWER <= 12) {
                reduce(factor);
                if (NPCIT() < 2) iteration_base_from_old();
                inner = 0;
                continue;
            } else {
                console::write_formatted(FMT_LATER_FAILS, {dtpart, sc.SUPPRESS});
            }
            if (!continued && sc.SUPPRESS > 0) {
                to_console_then_listing(st, FMT_CONTINUE_CHANGED, {t, dtpart, sc.SUPPRESS});
                sc.SUPPRESS = -sc.SUPPRESS;
                epsP = st.STOFFDAT.eps_P;
                continued = true;
                iteration_base_from_old();
                // The pass starts again with the suppression and the numbering
                // of the changed switch.
                goto suppression_and_numbering;
            }
            // A refused iterate cannot be continued with, nor a part step too
            // short to end the time step: the run stops.
            if (refused != Refused::NONE || too_short(dtpart)) two_phase_stop(false);
            to_console_then_listing(st, FMT_CONTINUE, {t, dtpart, sc.SUPPRESS});
            WARNNOCONV(st, sc.LSTUNIT);
            break;
        }
        accepted(true);
        return Flow::ACCEPTED;
    }

    // The accepted iterate; `rebase` when the iteration bases are still to take it.
    void accepted(bool rebase) {
        if (np >= 2 && NLOWER > 0 && too_short(dtpart)) two_phase_stop(true);
        if (w.lowp_cells > 0)
            to_console_then_listing(
                st, FMT_LOW_GAS,
                {lowp.count, lowp.layer, lowp.row, lowp.column, lowp.cell, lowp.unknown});
        if (relax <= 0) {
            sc.ITERSCHEME = sc.ITERSCHEME0;
            IREPORT = -1;
            relax = 10;
        }
        if (rebase) iteration_base_from_current();
        phreeqc_gas_state_from_current();
        st.TEMPKON.STEPLENT = dtpart;
        if (np != 1 && sc.EPSW3 >= 0.0) sc.EPSW3 = qmax_liquid / 1000.0;
        if (np >= 1 && sc.EPSW4 >= 0.0) sc.EPSW4 = qmax_gas / 1000.0;
        if (const int kept = kept_wells(); kept > 0) well_terms_of_state(st, pt, w, kept);
        if (sc.NTOTWELL > 0 && sc.NWELLS > 0)
            WELLPMEAN(st, pt, -1, f.WELLWORK, f.WELLLIST, f.SWAT, f.RPDOM, f.THICK, f.HNEW, f.PGAS,
                      f.CONC, f.IBOUND, f.CELLCODES, f.ZCENTRE, heat_conductivity(), f.PERM, dtpart);
        if (np >= 2) st.BILANZCOM.SWMEAN = mean_saturation();
        if (np >= 2) warn_short_production_wells(st, pt, w.shortperiod);
    }

    // Wells whose conductances the flow rows kept frozen: their terms are renewed.
    int kept_wells() {
        const WellFields wf{sc.N_comptot};
        int kept = 0;
        for (int r = 1; r <= sc.NWELLS; ++r)
            if (std::size_t(r) * std::size_t(wf.length()) <= f.WELLLIST.size() &&
                wf.at(f.WELLLIST, r, wf.WKEEP()) > 0.0)
                ++kept;
        return kept;
    }

    // Mean water saturation of the active cells, weighted by thickness x SC2.
    double mean_saturation() const {
        double sw = 0.0, sum = 0.0;
        const LayerValues S2 = pore_storage(f, sc);
        for (std::size_t c = 0; c < n; ++c) {
            if (f.IBOUND[c] <= 0) continue;
            const double g = f.THICK[c] * S2[c];
            sw += g * f.SWAT[c];
            sum += g;
        }
        return sum != 0.0 ? sw / sum : 0.0;
    }

    // PHREEQC gas state (one value per cell): the accepted gas pressure of a
    // fixed-volume gas phase, the accepted saturation of a fixed-pressure one.
    bool phreeqc_gas_cells() const {
        return st.SCHALTER.PHREEQCSW != 'n' && sc.n_phreeq > 0 && f.PHRCELLWK.size() >= n;
    }
    void phreeqc_gas_state_from_current() {
        if (!phreeqc_gas_cells()) return;
        const int mode = st.PHRQZAHL.GASMODE;
        if (mode == 2 && np >= 1) std::copy_n(f.PGAS.begin(), n, f.PHRCELLWK.begin());
        if (mode == 1 && np >= 2) std::copy_n(f.SWAT.begin(), n, f.PHRCELLWK.begin());
    }

    std::span<const double> heat_conductivity() {
        const std::size_t nc = std::size_t(sc.NCELLCOMP);
        if (sc.IHEAT > 0 && f.DIFFUS.size() >= nc) return std::span<const double>(f.DIFFUS).subspan(nc - n, n);
        return std::span<const double>(f.DIFFUS).first(std::min(n, f.DIFFUS.size()));
    }

    CourantArrays courant_arrays() {
        CourantArrays a;
        a.PORO = transport_porosity(f, sc);
        // The retardation factors; one element where a run released them.
        a.SORB = std::span<const double>(f.CONC2).first(
            std::min(f.CONC2.size(), std::size_t(sc.NCELLCOMP)));
        a.widths = CellWidths::of(f, sc), a.BOT = f.THICK;
        a.QLROW = f.VYL, a.QLCOL = f.VXL, a.QLLAY = f.VZL;
        if (np >= 1) a.QGROW = f.VYG, a.QGCOL = f.VXG, a.QGLAY = f.VZG;
        a.IBOUND = f.IBOUND;
        a.ICODE = f.CELLCODES;
        a.SW = f.SWAT;
        a.PVF = pore_storage(f, sc);
        a.IROCK = f.RPDOM;
        a.PL = f.HNEW, a.PG = f.PGAS;
        a.CONC = f.CONC;
        const std::size_t na = std::size_t(sc.NROW) * std::size_t(sc.NCOL);
        a.RECH = std::span<const double>(f.RECH).first(na);
        a.IRCH = std::span<const int>(f.IRCH).first(na);
        a.CRCH = f.CRCH;
        a.WELL = f.WELLLIST, a.DRAI = f.DRNLIST, a.RIVR = f.RIVLIST, a.BNDS = f.GHBLIST;
        a.PROBEHEAT = f.PROBEDATA;
        a.ICOUR = w.ICOUR, a.ZMARK = w.zmark, a.WORK = w.courant_work;
        return a;
    }

    void pass_copies() {
        if (np != 1 && w.plpass.size() >= n) std::copy_n(f.HNEW.begin(), n, w.plpass.begin());
        if (np >= 1) std::copy_n(f.PGAS.begin(), n, w.pgpass.begin());
        if (np >= 2) std::copy_n(f.FELD025.begin(), n, f.FELD025.begin() + std::ptrdiff_t(n));
        copy_concentrations(0);
    }

    // Inactive-phase pressures of the part step, into the current level, the
    // old level, the iteration base and the pass copy of each pressure.
    void inactive_phase_pressures() {
        const std::span<const int> ib(f.IBOUND);
        PCAPFACE(st, pt, f.HNEW, f.HOLD, w.plit, w.plpass, ib.first(n), {}, f.PGAS, f.FELD032,
                 w.pgit, w.pgpass, f.SWAT, ib.subspan(n, n), f.RPDOM, {}, f.CONC);
    }

    // Two-phase post-processing by the evaporation switch of the job: the
    // minimum gas pressure (-1, 2) and the evaporation by leaving gas (1, 2);
    // then the first saturation block takes the processed saturations.
    void two_phase_post_processing() {
        const int ev = st.STEUERZUS.EVAPSWITCH;
        if (ev < 0 || ev == 2) {
            const std::span<const int> codes(f.CELLCODES);
            const std::span<const int> tflag =
                codes.size() >= 2 * n ? codes.subspan(n, n) : std::span<const int>();
            PGASMIN(st, pt, f.HNEW, f.PGAS, f.SWAT, f.CONC, f.RPDOM, w.plit, w.pgit, w.swit,
                    std::span<const int>(f.IBOUND).first(n), tflag);
        }
        if (ev > 0) evaporation();
        std::copy_n(f.SWAT.begin(), n, f.FELD025.begin());
        std::fill(w.phase_dp.begin(), w.phase_dp.end(), 0.0);  // no phase change of this state yet
    }

    // Pore water taken up by the gas that leaves the second-lowest layer
    // upward (face gas mass flow over the gas density, per model time unit):
    // the mean saturation falls by the water held at saturation humidity.
    void evaporation() {
        const std::size_t layer = std::size_t(sc.NROW) * std::size_t(sc.NCOL);
        const LayerValues poro = transport_porosity(f, sc);
        const std::span<const int> tcode = std::span<const int>(f.CELLCODES).first(n);
        double V = 0.0, VS = 0.0, G = 0.0;
        double T = st.TEMPKON.TCONST;
        const bool heat = sc.IHEAT > 0 && sc.N_comptot > sc.N_ncomp && st.SCHALTER.TRANS == 'y';
        for (std::size_t c = 0; c < n; ++c) {
            if (f.IBOUND[c] <= 0) continue;
            const double v = f.DYCELL[c] * f.DXCELL[c] * f.THICK[c] * poro[c];
            V += v;
            VS += v * f.SWAT[c];
            if (sc.NLAY > 1 && c / layer == std::size_t(sc.NLAY - 2)) {
                const double rho = rhog(st, pt, f.PGAS, int(c) + 1, f.CONC);
                if (rho > 0.0) G += std::max(0.0, -dtpart * f.VZG[c] / rho);
            }
            if (heat && tcode[c] > 0)
                T = f.CONC[std::size_t(sc.N_comptot - 1) * n + c];
        }
        const double rho1 = st.STOFFDAT.DENS[1] > 0.0 ? st.STOFFDAT.DENS[1] : st.STOFFDAT.DENS[0];
        if (V <= 0.0 || rho1 <= 0.0) return;
        const double dT = T - 10.0;
        const double W = (9.5 + double(0.47f) * dT + double(0.0275f) * dT * dT) *
                         double(0.001f) / rho1 * G;
        const double S0 = std::clamp(VS / V, 0.0, 1.0);
        const double S1 = std::clamp((VS - W) / V, 0.0, 1.0);
        if (S0 <= 0.0) return;
        for (std::size_t c = 0; c < n; ++c) {
            if (f.IBOUND[c] <= 0) continue;
            f.SWAT[c] *= S1 / S0;
            w.swit[c] *= S1 / S0;
        }
    }

    // Single-phase liquid runs: active cells whose head lies below their
    // bottom keep their confined rows; the step says how many and where.
    void heads_below_bottoms() {
        if (np != 0) return;
        const std::span<const int> code = std::span<const int>(f.CELLCODES).first(n);
        const FixedLiquid fl = fixed_liquid(st, pt, f.HNEW, f.CONC);
        int count = 0;
        std::size_t first = 0;
        if (fl.fixed) {
            // One weight for all cells: the cells are counted without a
            // branch, and the first one is looked for only when there is one.
            if (fl.rho <= 0.0) return;
            const double weight = fl.rho * G;
            count = count_below_bottoms(n, f.IBOUND.data(), code.data(), f.HNEW.data(),
                                        f.THICK.data(), weight);
            if (count == 0) return;
            for (std::size_t c = 0; c < n; ++c)
                if (f.IBOUND[c] > 0 && code[c] >= 0 &&
                    !((f.HNEW[c] - common::ATMOSPHERIC_PRESSURE) / weight + 0.5 * f.THICK[c] >= 0.0)) {
                    first = c;
                    break;
                }
        }
        for (std::size_t c = 0; !fl.fixed && c < n; ++c) {
            if (f.IBOUND[c] <= 0 || code[c] < 0) continue;
            const double rho = fl.fixed ? fl.rho : rhol(st, pt, f.HNEW, int(c) + 1, f.CONC);
            const double dp = f.HNEW[c] - common::ATMOSPHERIC_PRESSURE;
            if (rho <= 0.0 || dp / (rho * G) + 0.5 * f.THICK[c] >= 0.0) continue;
            if (count++ == 0) first = c;
        }
        if (count == 0) return;
        const std::size_t area = std::size_t(sc.NROW) * std::size_t(sc.NCOL);
        const int k = int(first / area) + 1, i = int(first % area) / sc.NCOL + 1,
                  j = int(first % area) % sc.NCOL + 1;
        to_console_then_listing(st, FMT_BELOW_BOTTOM,
                                {count, k, i, j, zc.PERIODNO, st.NAMENCOM.STEPNO});
    }

    // A part step the rest of the time step would need more than 2^31 times
    // (the step control stops at that count).
    bool too_short(double dt) const {
        return (TEND - t) / dt > double(std::numeric_limits<std::int32_t>::max());
    }

    // Cells that take part in both phases.
    bool two_phase_cell(std::size_t c) const { return f.IBOUND[c] > 0 && f.IBOUND[n + c] > 0; }

    struct Cells {
        int count = 0;
        std::size_t first = 0;
        void add(std::size_t c) {
            if (count++ == 0) first = c;
        }
    };
    Cells outside;  // cells of the last refused iterate outside 0..1
    Refused refused = Refused::NONE;

    // Whether every two-phase cell of the iterate holds a saturation within
    // 0..1 (and the margin); otherwise the iterate goes back to its base, so
    // that the current fields stay those of a valid iterate.
    bool iterate_in_range() {
        outside = Cells{};
        for (std::size_t c = 0; c < n; ++c)
            if (two_phase_cell(c) &&
                !(f.SWAT[c] >= -SATURATION_MARGIN && f.SWAT[c] <= 1.0 + SATURATION_MARGIN))
                outside.add(c);
        if (outside.count == 0) return true;
        std::copy_n(w.plit.begin(), n, f.HNEW.begin());
        std::copy_n(w.pgit.begin(), n, f.PGAS.begin());
        std::copy_n(w.swit.begin(), n, f.SWAT.begin());
        return false;
    }

    // Stop of a two-phase run after the ladder: the last iterate was refused or
    // did not converge, or (`accepted`) it converged at a part step too short
    // to end the time step. Names the cause, a refused iterate's cells outside
    // 0..1, the last accepted state's cells of water at its residual saturation
    // without liquid storage (a pressure row without diagonal) or of gas at its
    // residual saturation, and the cells whose capillary pressure is flat.
    // A single-phase step whose last solve gave NaN would go on with the old
    // pressures as its solution: the run stops, naming the step.
    [[noreturn]] void stop_on_nan_solution(const char* phase) {
        to_console_then_listing(st, FMT_SOLUTION_NAN,
                                {std::string(phase), st.NAMENCOM.STEPNO, zc.PERIODNO, TEND});
        common::stop_run(common::EXIT_ERROR);
    }

    void two_phase_stop(bool accepted) {
        Cells immobile, trapped, flat;
        const SATTAB& tab = pt.SATTAB;
        // Flat domains: the span of the data rows (the added rows step the
        // pressure by 10 %).
        std::array<bool, MAXDOMAINS> flat_domain{};
        for (int d = 1; d <= std::min(tab.NDATASET, MAXDOMAINS); ++d) {
            double lo = 1.0E30, hi = -1.0E30;
            const std::size_t k = std::size_t(d - 1);
            for (int r = std::max(tab.TABFIRST[k] + 1, 1); r <= tab.TABLAST[k] - 1; ++r) {
                lo = std::min(lo, tab.TABPC[std::size_t(r - 1)]);
                hi = std::max(hi, tab.TABPC[std::size_t(r - 1)]);
            }
            flat_domain[k] = hi - lo <= FLAT_PC_SPAN;
        }
        const LayerValues S1 = primary_storage(f, sc);
        for (std::size_t c = 0; c < n; ++c) {
            if (!two_phase_cell(c)) continue;
            const int d = std::abs(f.RPDOM[c]);
            if (d < 1 || d > std::min(tab.NDATASET, MAXDOMAINS)) continue;
            if (f.FELD027[c] <= tab.SWRES[std::size_t(d - 1)] && S1[c] <= 0.0 &&
                drhodp(st, pt, f.HOLD, int(c) + 1, f.CONC, 'l') == 0.0)
                immobile.add(c);
            if (f.FELD027[c] >= tab.SWGAS[std::size_t(d - 1)]) trapped.add(c);
            if (f.RPDOM[c] < 0 || flat_domain[std::size_t(d - 1)]) flat.add(c);
        }
        const std::size_t area = std::size_t(sc.NROW) * std::size_t(sc.NCOL);
        const auto line = [&](const char* format, const Cells& cells) {
            if (cells.count == 0) return;
            const std::size_t c = cells.first;
            to_console_then_listing(st, format,
                                    {cells.count, int(c / area) + 1, int(c % area) / sc.NCOL + 1,
                                     int(c % area) % sc.NCOL + 1});
        };
        const char* cause = accepted ? "needs part steps too short to end the time step"
                            : refused == Refused::NOT_A_NUMBER ? "is not a number"
                            : refused == Refused::OUT_OF_RANGE ? "holds impossible saturations"
                                                               : "does not converge";
        to_console_then_listing(st, FMT_TWO_PHASE_FAILS, {std::string(cause), t, dtpart});
        line(FMT_IMMOBILE_WATER, immobile);
        line(FMT_IMMOBILE_GAS, trapped);
        if (!accepted && refused == Refused::OUT_OF_RANGE) line(FMT_SATURATION_OUT, outside);
        line(FMT_NO_CAPILLARY, flat);
        to_console_then_listing(st, TXT_TWO_PHASE_STOP);
        common::stop_run(common::EXIT_ERROR);
    }

    // A time step whose part steps pass MANY_PARTS names, once, the part step,
    // its reductions and the process and cell of the last step control.
    void many_parts() {
        if (++parts != MANY_PARTS + 1) return;
        const auto& c = w.control.ICRITCELL;
        std::string cause = st.NAMENCOM.ITERLETTERS;
        cause.resize(11, ' ');
        to_console_then_listing(
            st, FMT_MANY_PARTS,
            {MANY_PARTS, st.NAMENCOM.STEPNO, zc.PERIODNO, dtpart, NLOWER, cause, c[2], c[0], c[1]});
    }

    // A liquid whose rows depend on the iterate (pressure-dependent
    // thickness, drain, river and storage forms) starts the flow iteration of
    // a part step from the old level moved on by the change of the last
    // solution (x), shrunk in proportion to a shorter part step but never
    // enlarged: a diffusive transient changes less per unit time as it goes
    // on. The iteration's first change is measured from that start.
    bool moved_start = false;
    bool earlier_change = false;  ///< x holds the change of an earlier part step's solve
    void extrapolated_start() {
        earlier_change = w.warm_start;
        moved_start = np == 0 && !linear_mode() && st.SCHALTER.FLOWALL != 's' && w.warm_start &&
                      ISTEP() > 0 && w.warm_length > 0.0;
        if (!moved_start) return;
        const double r = std::min(dtpart / w.warm_length, 1.0);
        std::size_t j = 0;
        for (std::size_t c = 0; c < n; ++c)
            if (f.IBOUND[c] > 0) f.HNEW[c] = f.HOLD[c] + r * w.x[j++];
    }

    void run();
};

void Step::run() {
    auto& sch = st.SCHALTER;
    auto& v = w.control;
    // 1. Entry.
    retries = 0;
    NHOLD = 0;
    IREPORT = -1;
    if (linear_mode()) sc.COUPLTOL = double(1.0E20f);
    sc.ITERSCHEME = sc.ITERSCHEME0;
    sc.SUPPRESS = sc.SUPPRESS0;
    sc.TWFACTOR = 1.0;
    TEND = zc.SIMTIME;
    t = TEND - zc.STEPLEN;
    v.DTLIM = zc.STEPLEN;
    v.DTFLOWLIM = double(1.0E-20f);
    int outcount = 0, cadence = 1;
    bool restart_rule = false;
    double proposal = 0.0;
    bool grown = false, last_part = false;
    k = 0;
    for (;;) {  // 2. Part-time-step loop.
        ++k;
        if (k == 1) {
            proposal = st.TEMPKON.STEPLENT;
            // A two-phase time step starts from the last accepted part step of
            // the run, grown as within a step, not from the untried whole step.
            if (np >= 2 && ISTEP() > 0 && w.last_part_step > 0.0) {
                proposal = std::min(proposal, TWO_PHASE_GROWTH * w.last_part_step);
                st.TEMPKON.STEPLENT = proposal;
            }
        } else if (NKEEP > 0) {
            // A kept length never reaches past the end of the time step.
            proposal = std::min(st.TEMPKON.STEPLENT, TEND - t);
            --NKEEP;
        } else {
            const double r = TEND - t, prev = st.TEMPKON.STEPLENT;
            grown = true;
            proposal = r;
            if (NLOWER > 0 && r >= 4.0 * prev) proposal = SQRT10_SINGLE * prev;
            else if (NLOWER == 0 && prev > 0.0 && np >= 2 && r > TWO_PHASE_GROWTH * prev)
                proposal = TWO_PHASE_GROWTH * prev;
            NLOWER = 0;
            NKEEP = 0;
            sc.SUPPRESS = sc.SUPPRESS0;
            sc.ITERSCHEME = sc.ITERSCHEME0;
            continued = false;
        }
        if (k > 1) {
            if (np >= 2 || nsubmax < 4 || controls < 3) {
                NHOLD = 0;
            } else if (NHOLD < 0 && NKEEP < 0) {
                NHOLD = nsubmax <= 10 ? 0 : nsubmax <= 50 ? 2 : nsubmax <= 100 ? 5 : 9;
            }
        }
        // After an accepted part step the growth rule caps the next one, not
        // the last length: the step control then takes the Courant limit.
        if (grown && NHOLD <= 0) v.DTLIM = proposal;
        grown = false;
        restart_rule = false;
        bool skip_solution = false;
        adopt_phase_change_state(st, w);
    part_start:
        // 3. Start of a part time step.
        epsSw = st.STOFFDAT.eps_P * st.STOFFDAT.eps_Sw;
        v.IFIXSTEP = 0;
        if (ISTEP() <= 0 && relax <= 0 && !restart_rule) {
            dtpart = flow_unknowns() > 0 ? proposal * std::pow(10.0, relax) : proposal;
            rowdt = dtpart;
            sc.ITERSCHEME = -std::abs(sc.ITERSCHEME0);
        } else if (sch.FLOWALL == 's') {
            // The rows of a steady state take a long step; the bookkeeping keeps the proposal.
            // The part step is fixed only without transport: the transport of a
            // steady flow still keeps every part step within the Courant limit.
            dtpart = proposal;
            rowdt = 1000000.0 * proposal;
            v.IFIXSTEP = sch.TRANS == 'y' ? 0 : 1;
        } else if (sch.FLOWALL == 'g' && np < 2) {
            dtpart = rowdt = TEND - t;
            if (k > 1) {
                v.IFIXSTEP = 1;
                skip_solution = true;
            }
        } else {
            dtpart = rowdt = proposal;
        }
        pass_copies();
        if (sv.package_updates) sv.package_updates(t + dtpart, dtpart);
        if (np >= 2) inactive_phase_pressures();
        if (np > 0)
            TRANSPART(st, pt, CellWidths::of(f, sc), f.THICK, f.CONC, f.HNEW, block(f.COND1, n, 0),
                      block(f.COND2, n, 0), block(f.COND3, n, 0),
                      std::span<const int>(f.CELLCODES).first(n), f.IBOUND, f.HINPUT, f.HOLD,
                      f.CONC, 0, f.SWAT, f.RPDOM, f.PERM, sc.NINCREMENT);
        extrapolated_start();
        NPCIT() = std::min(NPCIT(), 0);
        double tnew = t + dtpart;
        bool first_pass = true;
        double dC = 0.0, dT = 0.0;
        // 4. The P/C iteration.
        for (; !skip_solution;) {
            if (NPCIT() >= 0) ++NPCIT();
            if (flow_iteration() == Flow::NEW_PASS) {
                k = 0;
                goto next_pass;
            }
            // 5. Part-time-step control.
            if (restart_rule && NPCIT() <= 0) {
                v.NSUB = int(std::ceil((TEND - t) / dtpart));
                proposal = dtpart;
            } else {
                ISTEP() = std::max(ISTEP(), 1);
                v.TSTART = t, v.TEND = TEND;
                v.DTPART = dtpart;
                v.NKEEP = NKEEP, v.ISTEP = ISTEP(), v.IREPORT = IREPORT, v.NLOWER = NLOWER;
                v.NHOLD = NHOLD, v.IPASS = k, v.IDRYSUP = sc.SUPPRESS;
                v.KPER = zc.PERIODNO, v.KSTP = st.NAMENCOM.STEPNO;
                v.NUNKNOWN = flow_unknowns();
                v.CPUNOW = common::cpu_time_seconds();
                v.CPUSTEP = v.CPUNOW - zc.CPUSTEP;
                zc.CPUSTEP = v.CPUNOW;
                STEPCONTROL(st, pt, v, courant_arrays());
                NKEEP = v.NKEEP, IREPORT = v.IREPORT;
                if (v.IPASS != k) k = v.IPASS;
                proposal = v.DTPART;
                // The first step of a period with probe wells starts from the
                // last length (twice at most), under 't' at 1/100 of the rest;
                // neither lifts the Courant limit of the step control.
                if (st.STEUERZUS.NPROBE > 0 && st.NAMENCOM.STEPNO == 1 && probe_starts < 2) {
                    ++probe_starts;
                    proposal = std::min(proposal, st.TEMPKON.STEPLENT);
                    if (sch.FLOWALL == 't') proposal = std::min(proposal, (TEND - t) / 100.0);
                }
            }
            nsubmax = std::max(nsubmax, v.NSUB);
            ++controls;
            w.dry_cells = 0;
            if (sc.TSTEPCTL != 0.0) --NHOLD;
            if (proposal <= 0.0) {
                to_console_then_listing(st, common::list_directed_line({TXT_PART_ZERO}));
                wait_for_line();
                proposal = zc.STEPLEN / 1000.0;
                v.NSUB = 1;
            }
            const double L = st.TEMPKON.STEPLENT;
            if (std::fabs(proposal - L) > double(0.1f) * L) {
                if (proposal < L) {
                    if (proposal >= TEND - t) {
                        // The rest of the time step: one part step ends it, where
                        // an even division of L would leave a remainder to divide again.
                        NKEEP = 0;
                        st.TEMPKON.STEPLENT = proposal;
                    } else {
                        int m = std::max(NKEEP, int(L / proposal));
                        if (L > proposal * double(float(m))) ++m;
                        NKEEP = std::min(max_parts(), m);
                        st.TEMPKON.STEPLENT = L / double(m);
                    }
                    proposal = st.TEMPKON.STEPLENT;
                    IREPORT = -1;
                    restart_rule = true;
                    // The pressures go back to the old level before the shorter part step.
                    std::copy_n(f.HOLD.begin(), n, f.HNEW.begin());
                    goto part_start;
                }
                ++relax;
            }
            if (first_pass) {
                tnew = t + dtpart;
                zc.PERTIM += dtpart;
                cadence = std::max(1, (v.NSUB + k) / 10);
                if (sch.TRANS == 'n' && np <= 1) cadence = 1;
            }
            if (v.NSUB == 1 || IREPORT >= 9) IREPORT = -1;
            ++IREPORT;
            ++ISTEP();
            // 6. Transport switch by time.
            if (st.STOFFDAT.TRANSSTART > 0.0)
                sch.TRANS = (st.STOFFDAT.TRANSSTART < TEND && st.STOFFDAT.TRANSSTART <= t) ? 'y' : 'n';
            if (IREPORT == 0 && flow_unknowns() > 0 && ISTEP() > 1) report_lines(last_iterations, true);
            if (np == 2) two_phase_post_processing();
            if (sch.TRANS == 'y' && sv.transport) {
                CoupledStepState cs{dtpart, NKEEP, NLOWER, st.NAMENCOM.ITERLETTERS};
                cs.IREPORT = IREPORT, cs.NPCIT = NPCIT(), cs.time = t;
                if (sv.transport(cs)) {
                    // The shortened part step starts its P/C pass again with the flow iteration.
                    zc.PERTIM -= tnew - t;
                    rowdt = dtpart;
                    first_pass = true;
                    continue;
                }
            }
            if (NPCIT() < 1) {
                copy_concentrations(0);
                break;
            }
            // Changes of the pass against the pass copies.
            const std::span<const int> codes = std::span<const int>(f.IBOUND).first(n);
            double dPp = 0.0, dSp = 0.0;
            if (np != 1) dPp = largest_change(f.HNEW, w.plpass, codes, n);
            if (np >= 1) dPp = std::max(dPp, largest_change(f.PGAS, w.pgpass, codes, n));
            if (np >= 2)
                dSp = largest_change(f.SWAT, std::span<const double>(f.FELD025).subspan(n, n), codes, n);
            dC = dT = 0.0;
            if (sch.TRANS == 'y') {
                const std::span<const int> tc = std::span<const int>(f.CELLCODES).first(n);
                for (int c = 1; c <= sc.N_ncomp; ++c)
                    dC = std::max(dC, largest_change(block(f.CONC, n, std::size_t(c - 1)),
                                                     block(f.FELD064, n, std::size_t(c - 1)), tc, n));
                if (sc.IHEAT > 0 && sc.N_comptot > sc.N_ncomp)
                    dT = largest_change(block(f.CONC, n, std::size_t(sc.N_comptot - 1)),
                                        block(f.FELD064, n, std::size_t(sc.N_comptot - 1)),
                                        std::span<const int>(f.CELLCODES).subspan(n, n), n);
            }
            pass_copies();
            iteration_base_from_current();
            int sum = 0;
            if (dPp > 10.0 * st.STOFFDAT.eps_P) sum += 1;
            if (np >= 2 && dSp > 10.0 * epsSw) sum += 10;
            if (dC > 10.0 * st.STOFFDAT.EPSMIN) sum += 100;
            if (sc.IHEAT > 0 && dT > 5.0 * st.STOFFDAT.EPS[std::size_t(std::max(0, sc.N_comptot - 1))])
                sum += 1000;
            const int kper = zc.PERIODNO, kstp = st.NAMENCOM.STEPNO;
            if (sum == 0) {
                if (IREPORT == 0)
                    console::write_formatted(FMT_PC_CONVERGED,
                                             {NPCIT(), kper, kstp, t, dtpart, dPp, dSp, dC, dT});
                break;
            }
            if (NPCIT() < sc.STEPCONTROL) {
                if (IREPORT == 0)
                    console::write_formatted(FMT_PC_ITERATION,
                                             {NPCIT(), kper, kstp, t, dtpart, dPp, dSp, dC, dT});
                first_pass = false;
                continue;
            }
            to_console_then_listing(st, FMT_PC_FAILED,
                                    {NPCIT(), kper, kstp, t, dtpart, dPp, dSp, dC, dT});
            wait_for_line();
            break;
        }
        if (skip_solution) {
            tnew = t + dtpart;
            zc.PERTIM += dtpart;
        }
        // 8. End of the part time step.
        if (sv.part_end) sv.part_end(dtpart);
        if (pt.NGASEMPTY > 0) {
            to_console_then_listing(st, FMT_GAS_CONTENT, {pt.NGASEMPTY});
            pt.NGASEMPTY = 0;
        }
        // Every n-th part step and the last one of the time step write the
        // observation rows, so that no time step ends without them.
        many_parts();
        last_part = !(tnew < TEND - dtpart / 100.0);
        if (++outcount >= cadence || sc.OBSALLSTEPS == 1 || last_part) {
            if (sv.observation) sv.observation(tnew);
            outcount = 0;
        }
        // A run whose HOLD keeps the step's start level leaves it there after
        // the last part step (the level copies move it on once the step's
        // budgets have read it); a part step before it hands the start level
        // on first (keep_step_start_level).
        if (np != 1 && f.hold_keeps_step_start && !last_part) keep_step_start_level(f, n);
        if (np != 1 && !(f.hold_keeps_step_start && last_part))
            std::copy_n(f.HNEW.begin(), n, f.HOLD.begin());
        if (phreeqc_gas_cells() && st.PHRQZAHL.GASMODE == 2 && np >= 1)
            std::copy_n(f.PHRCELLWK.begin(), n, f.PGAS.begin());
        if (np >= 1) std::copy_n(f.PGAS.begin(), n, f.FELD032.begin());
        if (phreeqc_gas_cells() && st.PHRQZAHL.GASMODE == 1 && np >= 2)
            std::copy_n(f.PHRCELLWK.begin(), n, f.SWAT.begin());
        if (np >= 2) std::copy_n(f.SWAT.begin(), n, f.FELD027.begin());
        copy_concentrations(2);
        if (IREPORT == 0)
            console::write_formatted(FMT_END_OF_STEP, {ISTEP() - 1, sc.EXPENSEP, sc.EXPENSEC});
        w.DTPARTCUR = dtpart;
        // The rest that ends a time step does not shorten the kept length.
        if (!last_part || dtpart > w.last_part_step) w.last_part_step = dtpart;
        if (np <= 1 || st.STOFFDAT.IGASPART <= 0) copy_concentrations(1);
        if (!last_part) {
            t = tnew;
            if (IREPORT == 0) console::write_line(TXT_GOING_ON);
            continue;
        }
        t = TEND;
        break;
    next_pass:;
    }
    heads_below_bottoms();
    // 9. After the part steps.
    if (sch.TRANS == 'y') {
        if (sv.minmax) sv.minmax(t, dtpart);
        if (sv.reaction) sv.reaction();
    }
}

}  // namespace

void size_coupled_step_work(State& st, CoupledStepWork& w) {
    // The velocities and the solver's rows and vectors held back during the
    // start-up take their lengths before the step binds them.
    populate_step_arrays(st);
    const auto& sc = st.STEUERCOM;
    FELDDESK& f = st.FELDDESK;
    const std::size_t n = std::size_t(sc.NCELL);
    const std::size_t nunk = std::size_t(std::max(sc.NUNK, sc.NCELL));
    const int np = sc.NPhase;
    // A liquid run without transport solves symmetric systems only: the
    // conjugate-gradient iteration needs no shadow vectors.
    const bool shadows = np != 0 || st.SCHALTER.TRANS == 'y' || st.STOFFDAT.TRANSSTART > 0.0;
    // A liquid run without transport shares its solver vectors: while the
    // coupled step runs, BUFF and SYSVEC8 (the previous and fresh-water head
    // fields, formed after it) hold the search direction and residual (the
    // densities and viscosities while the rows are built), FELD049 (the head
    // field, formed again at each part step's end) the preconditioned
    // residual; the right-hand side, read while the rows are built, lies in
    // the banded system's place, which only the solve uses. The rows'
    // residual, in which the compacted rows hold their diagonals while the
    // right-hand side handed to the solver holds the rows' numbers, is read
    // while the rows are built alone: it lies in the preconditioned
    // residual's place.
    const bool shared = shared_solver_vectors(st) && nunk == n && f.BUFF.size() >= n &&
                        f.SYSVEC8.size() >= n && f.FELD049.size() >= n;
    // The table's vectors of the flow system, one value per unknown (SYSVEC6
    // two where the shadow search direction is needed, its second half); the
    // two-phase SYSAUX holds two.
    for (auto* v : {&f.SYSVEC2, &f.SYSVEC3, &f.SYSVEC5})
        if (v->size() < nunk) v->assign(nunk, 0.0);
    if (!shared)
        for (auto* v : {&f.SYSVEC1, &f.SYSVEC4, &f.SYSVEC7, &f.SYSAUX})
            if (v->size() < nunk) v->assign(nunk, 0.0);
    const std::size_t directions = shared ? 1 : shadows ? 2 * nunk : nunk;
    if (f.SYSVEC6.size() < directions) f.SYSVEC6.assign(directions, 0.0);
    // A liquid run that stores its rows (one that transports, known only
    // after the allocation) has them at full length.
    if (np == 0 && !banded_liquid_rows(st)) {
        const std::size_t rows = 7 * n + 1;
        if (f.SVALUES.size() < rows) f.SVALUES.resize(rows, 0.0);
        if (f.ICOLIDX.size() < rows) f.ICOLIDX.resize(rows, 0);
    }
    // Rows written into the banded arrays alone are solved there, whose
    // pivots are their own: the row storage's inverse pivots are not needed.
    w.pivots.assign(banded_liquid_rows(st) ? 1 : nunk, 0.0);
    w.saturation_unknown.assign(np >= 2 ? nunk : 0, 0);
    w.acc.assign(np >= 2 ? nunk : 1, 0.0);
    // The pass copy of the liquid pressure serves the P/C iteration of a run
    // that transports and the inactive-phase pressures of two-phase models.
    const bool passes = np >= 2 || sc.NPCIT >= 0 || run_transports(st);
    w.plpass.assign(passes ? n : 1, 0.0);
    // A liquid run without transport takes the old level or the iterate as
    // its iteration base (Step::liquid_base).
    w.plit.assign(np == 0 && !run_transports(st) ? 1 : n, 0.0);
    w.pgpass.assign(np >= 1 ? n : 1, 0.0);
    w.pgit.assign(np >= 1 ? n : 1, 0.0);
    w.swit.assign(np >= 2 ? n : 1, 0.0);
    w.phase_dp.assign(np >= 2 && st.STOFFDAT.IGASPART > 0 ? n : 1, 0.0);
    w.forms.assign(np == 0 ? std::size_t(std::max(sc.MXDRN, 0) + std::max(sc.MXRIVR, 0)) + n : 0, 0);
    // Rows are kept where they may be (rows_keepable): compacted liquid rows
    // without transport whose faces take the full cell thickness.
    const bool keeps = np == 0 && !run_transports(st) && st.SCHALTER.STEPMODE != 'u' &&
                       st.SCHALTER.SOLVER == "lbcg";
    w.kept_rows = FlowRowsKept{};
    w.kept_rows.codes.assign(keeps ? n : 0, 0);
    // Each list entry puts at most one term on a diagonal.
    const auto list_terms = std::size_t(std::max(sc.MXWELL, 0) + std::max(sc.MXDRN, 0) +
                                        std::max(sc.MXRIVR, 0) + std::max(sc.MXBND, 0));
    w.kept_rows.terms.assign(keeps ? list_terms : 0, {});
    w.kept_rows.fixed_nearby.assign(keeps ? n : 0, 0);
    w.level_faces = level_faces(st, f.ZCENTRE);
    w.face_sections = FaceSectionsKept{};
    w.face_sections.cells.assign(np == 0 && st.SCHALTER.STEPMODE == 'u' ? n : 0, 0);
    const bool formed = np == 0 && f.faces_from_geometry && !f.thin_cells.empty();
    w.face_sections.closed.assign(formed ? 3 * ((n + 63) / 64) : 0, 0);
    w.factored = FactorNote{};
    // The scratch: the Courant slices where the step control forms Courant
    // numbers (two-phase models, or a run that transports), the banded form
    // of a symmetric system (single-phase flow) and the value counts of the
    // Tecplot concentration files (a run that transports; the flow files form
    // their values cell by cell).
    const std::size_t courant = np >= 2 || run_transports(st) ? 8 * n : 1;
    const std::size_t band = np <= 1 ? nunk : 1;
    const std::size_t output = run_transports(st) ? n : 1;
    w.scratch.assign(std::max({courant, 5 * band, output}), 0.0);
    w.courant_work = std::span<double>(w.scratch).first(courant);
    w.next = std::span<double>(w.scratch).first(band);
    w.further = std::span<double>(w.scratch).subspan(band, 4 * band);
    w.output_work = std::span<double>(w.scratch).first(output);
    const auto first = [nunk](std::vector<double>& v) { return std::span<double>(v).first(nunk); };
    w.x0 = first(f.SYSVEC2);
    w.rhsout = first(f.SYSVEC3);
    w.x = first(f.SYSVEC5);
    if (shared) {
        w.rhs = w.next;
        w.p = first(f.BUFF);
        w.r = first(f.SYSVEC8);
        w.z = first(f.FELD049);
        w.residual = w.z;
    } else {
        w.residual = first(f.SYSVEC4);
        w.rhs = first(f.SYSVEC1);
        w.p = first(f.SYSVEC6);
        w.r = first(f.SYSVEC7);
        w.z = first(f.SYSAUX);
    }
    w.pt = shadows ? std::span<double>(f.SYSVEC6).subspan(nunk, nunk) : std::span<double>();
    for (auto* v : {&w.rt, &w.zt}) v->assign(shadows ? nunk : 1, 0.0);
    // The further columns' pages that the banded rows never write (their
    // second slots in the first and last layers) take no memory.
    w.further_column.assign(4 * band + 2, 0);
    release_zero_pages_of(w.further_column);
    for (auto* v : {&w.jperturb, &w.jresidual}) v->assign(np >= 2 ? nunk : 1, 0.0);
    for (auto* v : {&w.jwork1, &w.jwork2, &w.jwork3}) v->assign(24, 0.0);
    w.jrecord.assign(14, 0.0);
    w.zmark.assign(courant > 1 ? n : 1, 0);
    w.ICOUR.assign(courant > 1 ? n : 1, 0);
    w.doublet.assign(std::size_t(std::max(1, sc.MXWELL)), 0.0);
    w.errperiod.assign(std::size_t(std::max(1, sc.MXWELL)), 0);
    w.shortperiod.assign(std::size_t(std::max(1, sc.MXWELL)), 0);
}

void adopt_phase_change_state(State& st, CoupledStepWork& w) {
    if (st.STEUERCOM.NPhase < 2 || st.STOFFDAT.IGASPART <= 0) return;
    FELDDESK& f = st.FELDDESK;
    const std::size_t n = std::size_t(st.STEUERCOM.NCELL);
    const std::size_t nc = std::size_t(st.STEUERCOM.NCELLCOMP);
    for (std::vector<double>* s : {&f.SWAT, &f.FELD027, &w.swit})
        std::copy_n(f.FELD025.begin(), n, s->begin());
    // The iteration copy of the concentrations is that same slice.
    std::copy_n(f.FELD064.begin() + std::ptrdiff_t(nc), nc, f.CONC.begin());
    // The gas that took or gave the moved mass holds it at a changed
    // pressure; the liquid pressure follows, so that the capillary pressure
    // stays; a cell whose pressure is held keeps it.
    if (w.phase_dp.size() < n) return;
    const bool gas_codes = f.IBOUND.size() >= 2 * n;
    for (std::size_t c = 0; c < n; ++c) {
        const double dp = w.phase_dp[c];
        w.phase_dp[c] = 0.0;
        if (dp == 0.0) continue;
        if (!gas_codes || f.IBOUND[n + c] > 0)
            for (std::vector<double>* p : {&f.PGAS, &f.FELD032, &w.pgit}) (*p)[c] += dp;
        if (f.IBOUND[c] > 0)
            for (std::vector<double>* p : {&f.HNEW, &f.HOLD, &w.plit}) (*p)[c] += dp;
    }
}

void well_terms_of_state(State& st, PropertyTables& pt, CoupledStepWork& w, int refresh) {
    FELDDESK& f = st.FELDDESK;
    const std::size_t n = std::size_t(st.STEUERCOM.NCELL);
    const std::size_t nc = std::size_t(st.STEUERCOM.NCELLCOMP);
    const std::span<const double> heat =
        st.STEUERCOM.IHEAT > 0 && f.DIFFUS.size() >= nc
            ? std::span<const double>(f.DIFFUS).subspan(nc - n, n)
            : std::span<const double>(f.DIFFUS);
    WELLTERMS(st, pt, f.ZCENTRE, f.HNEW, f.IBOUND, f.CONC, f.DRNLIST, f.RIVLIST, f.GHBLIST,
              f.CELLCODES, f.WELLLIST, f.FELD062, f.FELD065, CellWidths::of(f, st.STEUERCOM),
              f.THICK, saturated_thickness(f),
              f.RPDOM, f.SWAT, f.PGAS, f.FELD032, f.PERM, f.FELD027, f.GHBLIST2, f.FELD064,
              std::span<const int>(f.FELD128).first(n), heat, refresh, f.WELLWORK,
              vertical_leakance(f, st.STEUERCOM),
              w.doublet, w.errperiod);
}

int dry_cell_check(State& st) {
    FELDDESK& f = st.FELDDESK;
    const STEUERCOM& sc = st.STEUERCOM;
    const std::size_t n = std::size_t(sc.NCELL);
    const std::size_t area = std::size_t(sc.NROW) * std::size_t(sc.NCOL);
    const std::span<int> code = std::span<int>(f.CELLCODES).first(n);
    const std::span<int> mark = std::span<int>(f.FELD128).first(n);
    // The uppermost active layer of each column: block 1 of IRCH the current
    // number, block 2 the number the stress-period input found (layer 1 of
    // recharge option 1, which does not store it).
    const bool planes = st.PAKETCOM.RCHON && f.IRCH.size() >= 2 * area;
    const std::span<int> top = planes ? std::span<int>(f.IRCH).first(area) : std::span<int>();
    if (planes && st.PAKETCOM.NRCHOP == 1)
        std::fill(top.begin(), top.end(), 1);
    else if (planes)
        std::copy_n(f.IRCH.begin() + std::ptrdiff_t(area), area, top.begin());
    // Most passes switch nothing: the numerics layer's scan tells them.
    // Cells with IBOUND != 0 alone are tested: where HINPUT is not held their
    // saturated thickness is THICK.
    const double* const hsat = f.thickness_from_codes ? f.THICK.data() : f.HINPUT.data();
    VERIFY(f.IBOUND.size() >= n && f.THICK.size() >= n &&
               (f.thickness_from_codes || f.HINPUT.size() >= n),
           "dry_cell_check: cell arrays shorter than the grid");
    // Until a cell has been marked the marks are all 0: they are not read
    // (their pages stay with the system).
    bool& marked = st.STEUERZUS.dry_cells_marked;
    if (!common::simd::dry_cells_may_switch(f.IBOUND.data(), code.data(),
                                            marked ? mark.data() : nullptr, hsat,
                                            f.THICK.data(), double(0.01f), n))
        return 0;
    // A cell's mark is read and written for that cell alone: marks set in
    // this pass lie behind it.
    const bool read_marks = marked;
    int switches = 0;
    for (std::size_t c = 0; c < n; ++c) {
        if (f.IBOUND[c] == 0 || code[c] == 0) continue;
        const int m = int(c) + 1;
        const bool dried = read_marks && mark[c] == -2;
        if (code[c] < 0 && dried) {
            code[c] = m;
            ++switches;
        }
        if (code[c] > 0 && hsat[c] <= double(0.01f) * f.THICK[c]) {
            code[c] = -m;
            mark[c] = -2;
            marked = true;
            ++switches;
            const int layer = int(c / area) + 1;
            if (planes && top[c % area] == layer) top[c % area] = std::min(layer + 1, sc.NLAY);
        } else if (dried && code[c] > 0) {
            mark[c] = 0;
        }
    }
    return switches;
}

void IPS3DM(State& st, PropertyTables& pt, CoupledStepWork& w, const CoupledStepServices& sv,
            int& relax, int& retries) {
    Step step(st, pt, w, sv, relax, retries);
    step.run();
}

}  // namespace brisol
