// The probe-and-ground time step Feldout.
#include "calvex/utube/time_step.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "calvex/jobinput/dialog_console.h"
#include "calvex/jobinput/fluid_properties.h"
#include "calvex/jobinput/job_error_file.h"
#include "calvex/utube/banded_solver.h"
#include "calvex/utube/borehole_wall.h"
#include "calvex/utube/cell_types.h"
#include "calvex/utube/field_update.h"
#include "calvex/utube/freezing.h"
#include "calvex/utube/head_conditions.h"
#include "calvex/utube/probe_update.h"
#include "calvex/utube/sparse_solver.h"
#include "calvex/utube/system_assembly.h"
#include "common/console.h"
#include "common/edit_format.h"
#include "common/kernels.h"
#include "common/simd.h"
#include "common/stop.h"

namespace calvex {

namespace {

namespace console = common::console;

constexpr int kBlocked = -99;
constexpr int kNoConvergence = -999;
constexpr int kRaisedLimit = 200;  // the most iterations a raised limit allows

constexpr std::string_view kSmallStepFormat =
    "(' ERROR: Zeitschritt sehr klein in Stressperiode ',I4,', dt = ',1P,E10.3,' s, weiter mit "
    "ENTER')";
constexpr std::string_view kIterationLineFormat =
    "(1X,'It=',I4,' AKT=',I2,' AKT-It.=',I4,' ierr=',I3,' kerr=',I3,' Diff=',1P,E10.3)";
constexpr std::string_view kWithoutUpdateFormat =
    "(1X,'OHNE akt, Stress=',I3,', Schritt=',I4,', Zeit=',1P,E12.5,', i=',I4,', k=',I4,"
    "', kamo=',I4,', Diff=',1P,D14.5,' Grd.C')";
constexpr std::string_view kLimitFormat =
    "(/,1X,'** Iteration überschritten ****, i=',I5,',  k=',I5,', Verdampfungsende k=',I5,/,"
    "' Stress=',I3,', Schritt=',I4,', It=',I4,', Diff=',1P,D14.3,' Grd.C')";
constexpr std::string_view kWithUpdateFormat =
    "(/,1X,' MIT akt, Stress=',I3,', Schritt=',I4,', Zeit=',1P,E12.5,', i=',I4,', k=',I4,"
    "', kamo=',I4,', Diff=',1P,D14.5,' Grd.C')";
constexpr std::string_view kInletFormat =
    "(/,1X,'ERROR: Keine Konvergenz der Injektionstemperatur !',/,' OHNE akt, Stress=',I3,"
    "', Schritt=',I4,', Zeit=',1P,E12.5,', i=',I4,', k=',I4,', Diff=',1P,D14.5,' Grd.C')";
constexpr std::string_view kSmallerSteps =
    " Wähle kleinere Zeitschritte oder größere Genauigkeitsschranke !";
constexpr std::string_view kFilmFormat =
    "(/,' ACHTUNG: Keine volle Auslastung der potentiellen Filmlänge erreicht, "
    "Iterationsanzahl zu gering !',/,'          Auslastung = ',1P,E9.2,' %, Iterationsanzahl = ',"
    "I5,' gesetzt !')";
constexpr std::string_view kManyIterationsFormat =
    "(' *** Iterationsanzahl sehr hoch gesetzt (=',I4,'), Prüfe Steuerung nach Temperatur !')";
constexpr std::string_view kFloodTemperatureFormat =
    "(1X,'*** W A R N U N G :  Systemtemperatur-Änderung wegen Flutpunkt, Zeit=',1P,E12.5,"
    "' d, von ',1P,E10.3,' auf ',1P,E10.3,' °C ! ')";
constexpr std::string_view kFloodPowerFormat =
    "(1X,'*** W A R N U N G :  Potentielle Leistungsverringerung wegen Flutpunkt, Zeit=',1P,"
    "E12.5,' d, von ',1P,E10.3,' auf ',1P,E10.3,' kW ! ')";
constexpr std::string_view kRangeFormat =
    "(/,1X,'ERROR in min/max.Temp (subroutine Feldout): Zeit= ',1P,E12.5,', it=',I4,', in ',I6,"
    "' Zellen',/,' Minimum: i,k =',I4,1X,I4,',  T = ',1P,E12.5,',  Tmin-zulaessig = ',1P,E12.5,"
    "' °C',/,' Maximum: i,k =',I4,1X,I4,',  T = ',1P,E12.5,',  Tmax-zulaessig = ',1P,E12.5,"
    "' °C',/,' Empfehlung:  Neuer Versuch mit kleineren Zeitschritten ! (sonst ENTER, "
    "Inkaufnahme eines gewissen Fehlers)',/)";
constexpr std::string_view kSolverFormat =
    "(1X,'WARNUNG: Gleichungslöser ohne Konvergenz (> 2000 Iterationen), Stress=',I4,"
    "', Schritt=',I5,', Zeit=',1P,E12.5,' d')";

// Where the iteration goes after one of its steps.
enum class Next { iterate, refrigerant_end, water_end };

struct Step {
    Step(State& st, UTubeRun& r, UTubeArrays& arrays, const TimeStep& step, int& it)
        : state(st), e(st.ewscom), run(r), a(arrays), s(step), iteration(it) {}

    State& state;
    EWSCOM& e;
    UTubeRun& run;
    UTubeArrays& a;
    const TimeStep& s;
    int& iteration;
    int IAKT = 0;
    int pass = 0;
    int check = 1;  // convergence check counter s: 1 before the first check
    double w = 1.0;
    double delta = 0.0;
    int idelta = 0, kdelta = 0;
    FieldUpdate clip{};
    bool solver_warned = false;
    bool solved = false;  // the arrays hold the system solved last in this pass
    // The step's first solve, and its first after an inlet move, noted in
    // their cycle starts.
    bool first_noted = false;
    bool move_noted = false;
    double solved_inlet = 0.0;  // the inlet temperature of that system (water circuit)
    bool repeated_first = false;  // the iteration repeated the last full one and TEMP stayed
    bool titer_is_temp = false;  // TITER holds TEMP since the iteration's last copy
    bool titer_from_last_step = false;  // TITER holds TEMP as the last step left them
    // The iteration records what it read (update_probe) at its last copy:
    // TITER, which the probe update, the assembly and the solve only read,
    // holds that iterate until then.
    bool recorded = false;
    // The solve's field update copied the field where TITER takes it at the
    // iteration's end (update_field).
    bool copied = false;

    bool water() const { return e.IMEDIUM < 0; }
    double days() const { return a.TSTEP[static_cast<std::size_t>(s.ISTEP - 1)] / e.SEKTAG; }
    int kamo() const { return e.KFILMEND != 0 ? e.KFILMEND : e.kmai[0]; }
    std::size_t cell(int i, int k) const { return a.cell(i, k); }

    void copy(std::vector<double>& to, const std::vector<double>& from) {
        std::copy_n(from.begin(), std::max(e.NZELLEN, 0), to.begin());
    }

    void start_pass() {
        ++pass;
        solved = false;
        a.first_iteration.kept = false;
        a.first_iteration.unchanged = 0;
        // The pass history of the evaporation iteration behind the periods'
        // loads, which only a refrigerant's passes write and read.
        if (!water()) {
            const std::size_t h = static_cast<std::size_t>(e.nstress);
            std::fill(a.QPER.begin() + static_cast<std::ptrdiff_t>(std::min(h, a.QPER.size())),
                      a.QPER.end(), -1e20);
        }
        const std::size_t cells = static_cast<std::size_t>(e.NZELLEN);
        for (int k = 1; k <= e.kma; ++k)
            for (int i = e.NSAEUL + 1; i <= e.ima; ++i) a.EISDAT[cells + cell(i, k)] = 0.0;
        check = s.ISTEP == 1 ? 0 : 1;
        if (!water()) {
            if (e.MKM == 0.0 && e.MKREIS == 0.0) {
                IAKT = 1;
                check = 0;
            } else {
                IAKT = 0;
            }
            w = 1.0;
            if (!s.plant.empty() && s.plant[0] == 'k') {
                w = 0.5;
                check = 0;
            }
            if (e.KFILMPOT <= e.kmab) check = 0;
        } else {
            w = 1.0;
            IAKT = 0;
        }
        if (!water()) copy(a.TRELAX, a.TEMP);  // only a refrigerant reads the relaxed field
    }

    // Step 2.7: true when the step is too small to be iterated.
    bool small_step() {
        if (!(s.DT <= 1e-5 && e.NKLEINDT <= 0)) return false;
        write_console_and_error_file(state.units, kSmallStepFormat, {s.KPER, s.DT});
        wait_for_enter();
        e.NKLEINDT = 1;
        clip = FieldUpdate{};
        return true;
    }

    // The compacted system of the iteration; `same_system` when it is bit
    // for bit the one the arrays held, which, solved last in this pass, left
    // its solution in DXVEK.
    // `field_stays`: the solve returns the solution the last field update
    // took, and TITER holds the temperatures that update wrote. `repeat`:
    // TITER holds them, and nothing was assembled since that update, so that
    // the field stays too when the solve of the same system returns its
    // start as it came. Returns whether the field stayed.
    bool solve(bool same_system, bool field_stays = false, bool repeat = false) {
        const int ngg = e.ngg;
        a.SA[static_cast<std::size_t>(ngg)] = e.SAEND;
        // The band solve; the biconjugate-gradient solver takes the systems
        // it cannot factor.
        int iter = 0;
        const bool repeated_system = same_system && solved;
        copied = false;
        // A solve after the heat-pump control moved the inlet starts from the
        // last solution moved as the step before's solution moved with its
        // inlet.
        InletResponse& response = a.inlet_response;
        const double inlet = water() && e.IEIN >= 1 ? a.saeule(19, 1, e.IEIN) : 0.0;
        const double moved = inlet - solved_inlet;
        const bool inlet_moved = !repeated_system && water() && e.IEIN >= 1 && solved &&
                                 moved != 0.0 && std::isfinite(moved) && ngg > 0;
        const std::size_t unknowns = static_cast<std::size_t>(std::max(ngg, 0));
        double* const x = a.DXVEK.data();
        if (inlet_moved) {
            std::copy_n(x, unknowns, response.before.begin());
            if (response.n == ngg && response.pattern != 0 && response.pattern == a.band.pattern)
                for (std::size_t j = 0; j < unknowns; ++j) x[j] += moved * response.dx[j];
        }
        bool as_given = false;  // the solve returned DXVEK as it came
        // The first solve of a water probe's step, and its first after the
        // heat-pump control moved the inlet, may start where the load cycle
        // (two phases, a day) repeats.
        const bool first_of_step = !solved && iteration == 1 && pass == 1 && water() && ngg > 0;
        const bool first_move = inlet_moved && pass == 1 && first_noted && !move_noted;
        CycleStart* const cycle = first_of_step ? &a.cycle_start
                                  : first_move  ? &a.cycle_start_moved
                                                : nullptr;
        const int stride = std::max(e.ima, 0) * std::max(e.kma, 0);
        if (cycle != nullptr)
            take_cycle_start(*cycle, a.DXVEK, ngg, a.band.pattern, stride,
                             {2 * s.steps_per_phase, s.phases * s.steps_per_phase});
        first_noted = first_noted || first_of_step;
        move_noted = move_noted || first_move;
        if (solve_banded(a.band, ngg, a.SA, a.IA, a.BVEK, a.DXVEK, e.GENAU / 100.0,
                         repeated_system)) {
            as_given = a.band.x_as_given;
            if (cycle != nullptr)
                note_first_solution(*cycle, a.DXVEK, ngg, a.band.pattern, stride, true);
            if (inlet_moved) {
                for (std::size_t j = 0; j < unknowns; ++j)
                    response.dx[j] = (x[j] - response.before[j]) / moved;
                response.n = ngg;
                response.pattern = a.band.pattern;
            }
        } else {
            double xmax = 0.0, dxmax = 0.0;
            LINBCGUS(ngg, a.BVEK, a.DXVEK, 1, a.SA, a.IA, iter, solver_work(a.LINWORK, ngg),
                     e.GENAU / 100.0, xmax, dxmax);
            response.n = 0;
            if (cycle != nullptr)
                note_first_solution(*cycle, a.DXVEK, ngg, a.band.pattern, stride, false);
        }
        solved = true;
        solved_inlet = inlet;
        if (iter == kNoConvergence && !solver_warned) {
            write_error_file(state.units, kSolverFormat, {s.KPER, s.JSTEP, days()});
            ++e.NWARN;
            solver_warned = true;
        }
        field_stays = field_stays || (repeat && repeated_system && as_given);
        if (field_stays && clip.counted == ngg) {
            // The field update would write the temperatures TEMP holds: no
            // change against TITER, the same cells clipped, now in this
            // iteration.
            FieldUpdate again = clip;
            again.delta = 0.0;
            again.idelta = again.kdelta = 0;
            if (again.clipped > 0) again.clip_iteration = iteration;
            if (common::simd::verify_caches()) {
            const FieldUpdate full = FELDNEU(a.ZELLTYP, a.TEMP, a.TITER, a.XVEK, a.DXVEK,
                                             a.IMARKE, iteration, e.ima, e.kma, ngg, e.Tminn,
                                             e.Tmaxx);
            VERIFY(full.delta == again.delta && full.idelta == again.idelta &&
                       full.kdelta == again.kdelta && full.clipped == again.clipped &&
                       full.clip_iteration == again.clip_iteration &&
                       std::bit_cast<std::uint64_t>(full.lowest) ==
                           std::bit_cast<std::uint64_t>(again.lowest) &&
                       std::bit_cast<std::uint64_t>(full.highest) ==
                           std::bit_cast<std::uint64_t>(again.highest) &&
                       full.ilow == again.ilow && full.klow == again.klow &&
                       full.ihigh == again.ihigh && full.khigh == again.khigh &&
                       full.counted == again.counted,
                   "Feldout: the field update of the repeated iteration differs");
            }
            clip = again;
        } else {
            clip = update_field(ngg);
        }
        delta = clip.delta;
        idelta = clip.idelta;
        kdelta = clip.kdelta;
        return field_stays;
    }

    // The field update of a solve. Where the grid is the whole field it
    // copies the field it leaves to where TITER takes it at the iteration's
    // end (the record's storage when the iteration recorded its iterate,
    // else TITER itself), and notes in the record whether the next
    // iteration's readers would tell that field from the recorded iterate.
    FieldUpdate update_field(int ngg) {
        const std::size_t cells = static_cast<std::size_t>(std::max(e.ima, 0)) *
                                  static_cast<std::size_t>(std::max(e.kma, 0));
        FirstIteration& f = a.first_iteration;
        if (e.NZELLEN < 0 || static_cast<std::size_t>(e.NZELLEN) != cells ||
            a.TITER.size() < cells || f.T.size() < cells ||
            a.TGEFR.size() < static_cast<std::size_t>(std::max(e.kma, 0)))
            return FELDNEU(a.ZELLTYP, a.TEMP, a.TITER, a.XVEK, a.DXVEK, a.IMARKE, iteration,
                           e.ima, e.kma, ngg, e.Tminn, e.Tmaxx);
        const bool verify = common::simd::verify_caches();
        // Verifying, the record holds its own copy of the iterate: TITER is
        // updated in place, once checked to hold the iterate still.
        if (recorded && verify)
            VERIFY(std::memcmp(a.TITER.data(), f.T.data(), cells * sizeof(double)) == 0,
                   "Feldout: the iteration changed the iterate it recorded");
        double warmest = -HUGE_VAL;
        for (int k = 0; k < e.kma; ++k)
            warmest = std::max(warmest, a.TGEFR[static_cast<std::size_t>(k)]);
        bool unchanged = false;
        const FieldUpdate r = update_field_copying(
            a.ZELLTYP, a.TEMP, a.TITER, a.XVEK, a.DXVEK, a.IMARKE, iteration, e.ima, e.kma, ngg,
            e.Tminn, e.Tmaxx, recorded && !verify ? f.T : a.TITER, warmest, unchanged);
        copied = true;
        f.unchanged = recorded && unchanged ? iteration : 0;
        return r;
    }

    // TITER takes the field the field update copied: the record's storage,
    // which then gives the record the iterate TITER held.
    void take_copied_field() {
        if (recorded && !common::simd::verify_caches()) std::swap(a.TITER, a.first_iteration.T);
        recorded = false;
        VERIFY(!common::simd::verify_caches() ||
                   std::memcmp(a.TITER.data(), a.TEMP.data(),
                               static_cast<std::size_t>(std::max(e.NZELLEN, 0)) * sizeof(double)) ==
                       0,
               "Feldout: the field update's copy differs from TEMP");
    }

    // The specific heat with which the water circuit carries heat in the
    // step: the mean at the old temperatures of the two head cells, each
    // limited to TVMIN .. 1000 (0 without a water circuit).
    void circuit_specific_heat() {
        e.CWKREIS = 0.0;
        if (e.IEIN < 1 || e.IAUS < 1 || e.NSAEUL < 1) return;
        auto limited = [&](int c) {
            return std::min(1000.0, std::max(e.TVMIN, a.TALT[cell(c, 1)]));
        };
        e.CWKREIS = (STOFFE(state, 3, limited(e.IEIN), run.FLUESSTAB) +
                     STOFFE(state, 3, limited(e.IAUS), run.FLUESSTAB)) /
                    2.0;
    }

    // Step 3.15: the inlet temperature toward the demanded heat flow P.
    Next inlet_control(double P) {
        if (iteration < 2 || !water() || e.MKREIS <= 0.0 || e.IMODUS < 0) return Next::iterate;
        const double C = e.MKREIS * e.CWKREIS;
        double& tin_record = a.saeule(19, 1, e.IEIN);
        const bool converged = delta <= e.GENAU;
        if (P > 1.0) {
            if (e.IFMIN == 0) {
                const double tout = a.TEMP[cell(e.IAUS, 1)], tin = tin_record;
                const double Q = (tout - tin) * C;
                if (std::abs(std::abs(Q) - P) < double(0.05f) * P && tin >= e.TVMIN) {
                    e.TEIN = tin;
                    if (converged) return Next::water_end;
                } else if (P > std::abs(Q)) {
                    if (tin > e.TVMIN) {
                        e.TEIN = Q <= 0.0 ? e.TVMIN
                                          : std::max(e.TVMIN, std::min(e.TMAXS, tout - P / C));
                    } else {
                        if (converged && e.TEIN == e.TVMIN) return Next::water_end;
                        e.TEIN = e.TVMIN;
                    }
                } else if (std::abs(Q) > P) {
                    e.TEIN = std::max(std::max(e.TVMIN, std::min(e.TMAXS, tout - P / C)),
                                      std::min(e.TMAXS, tin));
                }
                tin_record = std::max(e.TEIN, e.TVMIN);
                return Next::iterate;
            }
            if (e.IFMIN == 1 && e.ZSTEUER == kBlocked) {
                e.TEIN = e.TVMIN;
                tin_record = e.TVMIN;
                if (converged && iteration > 1) return Next::water_end;
            }
            return Next::iterate;
        }
        // No demand: the inlet follows the outlet until the two agree within
        // the accuracy bound, so that the circulation takes nothing out of
        // the ground.
        const double tout = a.TITER[cell(e.IAUS, 1)];
        if (converged && iteration > 1 && std::abs(tout - tin_record) <= e.GENAU)
            return Next::water_end;
        e.IFMIN = 1;
        e.TEIN = tout;
        tin_record = e.TEIN;
        return Next::iterate;
    }

    // A water probe's outer iteration whose probe faces (no film column) are
    // written over by its probe update, on the latest iterate: the iterations
    // whose first is recorded.
    bool recorded_kind() const {
        return water() && IAKT == 0 && e.NSAEUL >= 1 && e.IKM3 < 1 &&
               !(e.IAUS >= 1 && static_cast<int>(a.saeule(1, 1, e.IAUS)) == -4);
    }

    // The inlet's values the probe update reads of the heat-pump control,
    // bit for bit those the record holds.
    bool inlet_as_recorded(const FirstIteration& f) {
        const double inlet = e.IEIN >= 1 ? a.saeule(19, 1, e.IEIN) : 0.0;
        return std::bit_cast<std::uint64_t>(inlet) == std::bit_cast<std::uint64_t>(f.inlet) &&
               std::bit_cast<std::uint64_t>(e.TEIN) == std::bit_cast<std::uint64_t>(f.TEIN) &&
               e.IFMIN == f.IFMIN;
    }

    // Whether the outer iteration would repeat the last one that updated the
    // probe in full, but for the fluid columns. A water probe's probe update
    // and assembly take the liquid's properties at the old temperatures; of
    // the iterate they read which cells lie above the freezing point of their
    // layer and of the layer above, and the temperatures of the cells that
    // are no unknowns (the known ones, compared bit for bit, with those of no
    // cell) and, of the probe cells, the values the fluid columns copy. With
    // those as that iteration read them, no bridged cell and the inlet as the
    // heat-pump control left it then, the faces, the neighbour tables and the
    // system come out as that iteration left them: the system is the one just
    // solved. The first iteration's fluid side has a pass of its own: it is
    // repeated by the second only.
    // `but_inlet`: it would, but for the inlet the heat-pump control moved
    // since.
    enum class Repeat { none, all, but_inlet };
    Repeat repeat_of_last_full_iteration(std::span<const double> T) {
        const FirstIteration& f = a.first_iteration;
        if (iteration < 2 || !f.kept || f.iteration != iteration - 1 || !recorded_kind())
            return Repeat::none;
        // The last iteration's field update may have found the answer.
        const bool unchanged = f.unchanged == f.iteration;
        if (!unchanged || common::simd::verify_caches()) {
            const bool differs = iterate_differs(a.ZELLTYP.data(), T.data(), f.T.data(),
                                                 a.TGEFR.data(), static_cast<std::size_t>(e.ima),
                                                 e.kma);
            VERIFY(!unchanged || !differs,
                   "Feldout: the iterate differs where the field update found it unchanged");
            if (differs) return Repeat::none;
        }
        return inlet_as_recorded(f) ? Repeat::all : Repeat::but_inlet;
    }

    // The probe update of an iteration; one of a recorded kind keeps what it
    // read and left.
    void update_probe(const ProbeUpdateStep& ps, std::span<double> T) {
        FirstIteration& f = a.first_iteration;
        const bool record = recorded_kind();
        f.kept = false;
        f.unchanged = 0;
        // A probe whose columns carry no code above 0 (no refrigerant
        // role) reads the iterate only: the record takes it over at the
        // iteration's end (the debug build copies it now and compares then).
        recorded = record && iterate_only_read();
        if (record && (!recorded || common::simd::verify_caches()))
            std::copy(T.begin(), T.end(), f.T.begin());
        probe_update(state, a, ps, T, IAKT);
        if (!record) return;
        // The cell types it left into the record, and none bridged, in one pass.
        f.kept = !common::simd::copy_finding(a.ZELLTYP.data(), f.ZELLTYP.data(), a.ZELLTYP.size(),
                                             BRIDGED_CELL);
        f.iteration = iteration;
        f.inlet = e.IEIN >= 1 ? a.saeule(19, 1, e.IEIN) : 0.0;
        f.TEIN = e.TEIN;
        f.IFMIN = e.IFMIN;
        if (common::simd::verify_caches()) std::copy(a.LEITW.begin(), a.LEITW.end(), f.LEITW.begin());
    }

    // Whether the probe update leaves the iterate as it stands: a water
    // probe's columns give the fluid the roles of the water circuit only.
    bool iterate_only_read() {
        const int ns = std::min(e.NSAEUL, SAEULE_COLUMNS);
        for (int c = 1; c <= ns; ++c)
            if (static_cast<int>(a.saeule(1, 1, c)) > 0) return false;
        return true;
    }

    // The iterate of an iteration that recorded it goes to the record: TITER
    // takes the record's storage, into which the field is copied next.
    void keep_recorded_iterate() {
        if (!recorded) return;
        recorded = false;
        FirstIteration& f = a.first_iteration;
        if (common::simd::verify_caches()) {
            VERIFY(std::memcmp(a.TITER.data(), f.T.data(), a.TITER.size() * sizeof(double)) == 0,
                   "Feldout: the iteration changed the iterate it recorded");
            return;
        }
        std::swap(a.TITER, f.T);
    }

    // The probe update, the assembly and the solve of an iteration.
    void probe_and_solve(ProbeUpdateStep& ps, std::span<double> T) {
        repeated_first = false;
        recorded = false;
        const Repeat repeat = repeat_of_last_full_iteration(T);
        if (repeat == Repeat::but_inlet && repeat_fluid_side(state, a, ps, T, IAKT)) {
            // Only the inlet moved: of the probe update the fluid columns'
            // copies change, the faces (which read no inlet temperature) and,
            // with the same cell types, the neighbour tables stay as the last
            // full iteration left them. The system differs in the inlet's
            // terms: it is assembled and solved. The next iteration may
            // repeat this one.
            FirstIteration& f = a.first_iteration;
            if (std::equal(a.ZELLTYP.begin(), a.ZELLTYP.end(), f.ZELLTYP.begin())) {
                if (common::simd::verify_caches()) {
                    probe_faces(state, a, ps, T);
                    VERIFY(std::memcmp(a.LEITW.data(), f.LEITW.data(),
                                       a.LEITW.size() * sizeof(double)) == 0,
                           "Feldout: the faces changed with the inlet");
                }
                f.iteration = iteration;
                f.unchanged = 0;
                f.inlet = e.IEIN >= 1 ? a.saeule(19, 1, e.IEIN) : 0.0;
                f.TEIN = e.TEIN;
                f.IFMIN = e.IFMIN;
            } else {
                probe_faces(state, a, ps, T);
            }
        } else if (repeat == Repeat::all) {
            if (!repeat_fluid_side(state, a, ps, T, IAKT)) probe_fluid_side(state, a, ps, T, IAKT);
            if (std::equal(a.ZELLTYP.begin(), a.ZELLTYP.end(), a.first_iteration.ZELLTYP.begin())) {
                if (common::simd::verify_caches()) {
                // Verifying (the debug build, CALVEX_VERIFY_CACHES=1), the
                // iteration is made all the same and checked to repeat the last
                // full one.
                const int ngg = e.ngg;
                const double qklima = e.QKLIMA, given = e.cooled_inflow;
                probe_faces(state, a, ps, T);
                const bool same = assemble_compacted(state, a, ps.DT, ps.STOFFTAB, ps.FLUESSTAB,
                                                     ps.KPER, T, solved, false);
                VERIFY(same && e.ngg == ngg &&
                           std::bit_cast<std::uint64_t>(e.QKLIMA) ==
                               std::bit_cast<std::uint64_t>(qklima) &&
                           std::bit_cast<std::uint64_t>(e.cooled_inflow) ==
                               std::bit_cast<std::uint64_t>(given) &&
                           std::memcmp(a.LEITW.data(), a.first_iteration.LEITW.data(),
                                       a.LEITW.size() * sizeof(double)) == 0,
                       "Feldout: the iteration did not repeat the last full one");
                }
                // A solve that settled returns its solution as it stands, and
                // one whose first residual accepts it does too: the field
                // update then writes the temperatures TEMP (and TITER) hold.
                const bool stays = solve(true, a.band.settled, true);
                VERIFY(!common::simd::verify_caches() || !stays ||
                           std::memcmp(a.TITER.data(), a.TEMP.data(),
                                       a.TEMP.size() * sizeof(double)) == 0,
                       "Feldout: the repeated iteration changed the field");
                repeated_first = stays;
                // It leaves what that one left: the next may repeat it too.
                a.first_iteration.iteration = iteration;
                a.first_iteration.unchanged = 0;
                return;
            }
            probe_faces(state, a, ps, T);
        } else {
            update_probe(ps, T);
        }
        // Only a system solved before in this pass can be the same. The
        // first iteration of a recorded kind keeps no inputs of its
        // assembly: the second, which would compare with them, repeats it.
        const bool keep = !(iteration == 1 && a.first_iteration.kept);
        solve(assemble_compacted(state, a, ps.DT, ps.STOFFTAB, ps.FLUESSTAB, ps.KPER, T, solved,
                                 keep));
    }

    // Steps 3.1 to 3.16; returns false when the step returns at once.
    bool iterate(Next& out) {
        iteration = 1;
        titer_is_temp = titer_from_last_step;
        titer_from_last_step = false;
        VERIFY(!titer_is_temp || !common::simd::verify_caches() ||
                   std::memcmp(a.TITER.data(), a.TEMP.data(),
                               static_cast<std::size_t>(std::max(e.NZELLEN, 0)) * sizeof(double)) ==
                       0,
               "Feldout: TITER does not hold TEMP at the start of the step");
        probed_delta = 0.0;
        if (e.ITMAX <= 0) return limit(out);
        ProbeUpdateStep ps{s.DT, s.KPER, s.JSTEP, a.TSTEP[static_cast<std::size_t>(s.ISTEP - 1)],
                           1, s.plant, run.STOFFTAB, run.FLUESSTAB};
        while (iteration <= e.ITMAX) {
            const double f = e.BETRSTD;
            if (f > double(0.999f) && (1.0 - f) * 172800.0 / s.steps_per_phase > s.DT)
                return false;
            // From the second iteration on TITER still holds TEMP.
            if (!titer_is_temp) copy(a.TITER, a.TEMP);
            titer_is_temp = false;
            ps.iteration = iteration;
            const std::span<double> T =
                IAKT != 0 ? std::span<double>(a.TALT) : std::span<double>(a.TITER);
            const bool probed = !(IAKT != 0 && iteration > e.ITMAX - 2);
            if (IAKT != 0) keep_last_step_temperature(a);  // the probe update writes TALT
            probe_and_solve(ps, T);
            // The relaxed field is read only by a refrigerant's film and
            // boiling; a water probe's (relaxed by 1) is taken from TEMP
            // anew at the start of each pass.
            if (!water()) VRELAX(a.TEMP, a.TRELAX, w, a.TRELAX, e.NZELLEN);
            if (!repeated_first) {
                if (copied) {
                    take_copied_field();
                } else {
                    keep_recorded_iterate();
                    copy(a.TITER, a.TEMP);
                }
            }
            titer_is_temp = true;
            const double P = std::abs(e.QSOND);
            if (e.IKM3 > 0) {
                for (int k = 1; k <= e.kmai[static_cast<std::size_t>(e.IKM3 - 1)]; ++k)
                    for (int c : {e.IKM3, e.IKM2, e.IKM1})
                        if (c >= 1 && a.ZELLTYP[cell(c, k)] < -5000) a.ZELLTYP[cell(c, k)] += 10000;
            }
            if (e.ITMAXA >= 1)
                console::write_formatted(kIterationLineFormat,
                                         {iteration, IAKT, e.ITERV, idelta, kdelta, delta});
            const int head = e.IAUS >= 1 ? static_cast<int>(a.saeule(1, 1, e.IAUS)) : 0;
            Next next = Next::iterate;
            bool control = false;
            if (!water() && !probed && delta <= e.GENAU && probed_delta > e.GENAU &&
                limit_before == 0 && e.ITMAX < kRaisedLimit) {
                // The iterations without probe update solve the system of
                // the last update again: they show no change though film and
                // ground had not settled. The limit doubles once in the step
                // and the probe is updated again.
                limit_before = e.ITMAX;
                e.ITMAX = std::min(2 * e.ITMAX, kRaisedLimit);
                ++iteration;
                continue;
            }
            if (probed) probed_delta = delta;
            if (delta <= e.GENAU) {
                if (check != 0 && IAKT != e.IKONV && IAKT >= 1 && e.ITMAXA <= 0 &&
                    (!water() || IAKT >= 2))
                    write_error_file(state.units, kWithoutUpdateFormat,
                                     {s.KPER, s.JSTEP, days(), idelta, kdelta, kamo(), delta});
                if (!water()) {
                    next = Next::refrigerant_end;
                } else if (e.IMODUS < 0 || e.MKREIS == 0.0 || head == -3 || head == -4) {
                    next = Next::water_end;
                } else {
                    control = e.ITURN <= 1;
                }
            } else if (water() && e.MKREIS != 0.0 && head != -3 && head != -4) {
                // The air conditioning (head code -4) gives the inflow its
                // temperature: no heat-pump control of the inlet.
                control = e.ITURN <= 1;
            }
            if (control) next = inlet_control(P);
            if (next != Next::iterate) {
                out = next;
                return true;
            }
            ++iteration;
        }
        return limit(out);
    }

    // Step 4: the iteration limit reached.
    bool limit(Next& out) {
        if (delta > e.GENAU && !water() && check != 0) {
            if (IAKT >= 1)
                console::write_formatted(kLimitFormat, {idelta, kdelta, kamo(), s.KPER, s.JSTEP,
                                                        iteration - 1, delta});
            write_error_file(state.units, kWithUpdateFormat,
                             {s.KPER, s.JSTEP, days(), idelta, kdelta, kamo(), delta});
        }
        if (IAKT == 0) {
            // TALT, which the repeated pass takes for the iterate, goes back
            // to the last step's end (where it stands for TLETZT it holds it).
            if (a.tletzt_in_talt) {
                keep_last_step_temperature(a);
            } else {
                copy(a.TALT, a.TLETZT);
            }
            copy(a.TITER, a.TALT);
            titer_is_temp = false;
            IAKT = 1;
            repeated = true;
            return true;
        }
        if (check == 0) {
            if (water() && e.IFMIN == 0 && e.MKREIS > 0.0) {
                write_console_and_error_file(state.units, kInletFormat,
                                             {s.KPER, s.JSTEP, days(), idelta, kdelta, delta});
                ++e.NWARN;
                if (delta > 10.0 * e.GENAU) {
                    console::write_line(kSmallerSteps);
                    wait_for_enter_at_terminal();
                }
            }
            out = water() ? Next::water_end : Next::refrigerant_end;
            return true;
        }
        if (water()) {
            out = Next::water_end;
            return true;
        }
        write_console_and_error_file(state.units,
                                     common::list_directed_line(
                                         {"ERROR: Keine Sonden-Aktualisierung, trotzdem",
                                          " schlechte Konvergenz     !"}));
        ++e.NWARN;
        out = Next::refrigerant_end;
        return true;
    }
    bool repeated = false;
    double probed_delta = 0.0;  // the change of the last iteration with probe update
    int limit_before = 0;       // ITMAX before the step raised it (0: not raised)

    // The step's own raise of the iteration limit undone.
    void restore_limit() {
        if (limit_before > 0) e.ITMAX = limit_before;
        limit_before = 0;
    }

    void film_check() {
        if (!(e.IFMIN == 0 && std::abs(e.QIST) > 1.0) || e.IKM3 < 1) return;
        const int n = e.kmai[static_cast<std::size_t>(e.IKM3 - 1)];
        if (e.LFILMREQ < e.LFILMPOT - 2.0 * a.DZ[cell(e.IKM3, std::max(n, 1))]) {
            e.ITMAX = std::min(2 * e.ITMAX, 200);
            const double u = e.LFILMPOT <= 0.0 ? 0.0 : e.LFILMREQ / e.LFILMPOT * 100.0;
            write_console_and_error_file(state.units, kFilmFormat, {u, e.ITMAX});
            ++e.NWARN;
        }
        if (e.ITMAX > 999) console::write_formatted(kManyIterationsFormat, {e.ITMAX});
    }

    // Flood-point message limit: at most about two messages per period.
    bool flood_message_allowed() {
        const int h = a.NSTEP[static_cast<std::size_t>(s.KPER - 1)] / 2;
        const bool allowed = (e.NFLUTMELD == 0 && s.JSTEP < h) || e.NFLUTMELD > h;
        if (allowed) {
            e.NFLUTMELD = 1;
        } else {
            ++e.NFLUTMELD;
        }
        return allowed;
    }

    // Step 5.4: true when the step is to be repeated from step 2.
    bool flood_point() {
        if (water() || e.IKM1 <= 0 || e.NFLUT < 1 || e.QFLUT <= 0.0) return false;
        const double P = e.QSOND, Tp = e.TVPER;
        const int n = pass;
        enum { RAISE, REDUCE, SWITCH, END } action = END;
        double Tnew = Tp;
        if (P > e.QFLUT) {
            if (e.IFMIN == 0) {
                Tnew = e.TVMIN > Tp ? e.TVMIN - (e.TVMIN - Tp) * 0.5 : Tp;
                action = n >= e.ITMAX ? SWITCH : RAISE;
            } else {
                action = n < e.ITMAX ? REDUCE : END;
            }
        } else if (n >= e.ITMAX) {
            action = e.IFMIN != 0 ? END : SWITCH;
        } else if (e.IFMIN != 0) {
            action = REDUCE;
        } else {
            Tnew = Tp;
            action = RAISE;
        }
        if (action == RAISE) {
            if (P <= e.QIST) {
                action = END;
            } else {
                if (n == 1 && std::abs(Tnew - e.TVMIN) > double(0.1f) && flood_message_allowed()) {
                    write_console_and_error_file(state.units, kFloodTemperatureFormat,
                                                 {days(), e.TVMIN, Tnew});
                    ++e.NWARN;
                }
                if (Tnew > Tp + 1.0) {
                    e.TVMIN = Tnew;
                    return true;
                }
                action = SWITCH;
            }
        }
        if (action == REDUCE) {
            if (e.IFMIN != 1) {
                action = END;
            } else {
                const double f = P <= 0.0 ? 1.0 : e.QFLUT / P;
                if (n == 1 && P > e.QFLUT && flood_message_allowed()) {
                    const auto records =
                        common::format_records(kFloodPowerFormat, {days(), P / 1000.0, e.QFLUT / 1000.0});
                    for (const std::string& r : records) write_error_file(state.units, r);
                    for (const std::string& r : records) console::write_line(r);
                    ++e.NWARN;
                }
                if (f >= 1.0) {
                    action = END;
                } else {
                    e.QSOND = f * P;
                    e.MKM *= f;
                    if (e.IMODUS == 0) {
                        const std::size_t at = static_cast<std::size_t>(e.nstress + s.KPER - 1);
                        const int mo = std::clamp(a.JAHRMONAT[at], 1, 12);
                        e.KUEHLMON[static_cast<std::size_t>(mo - 1)] *= f;
                    }
                    e.MKREIS = e.MWASSER;
                    e.NFLUT = 0;
                    refrigerant_head_records(e, a, s.plant, e.KOPFCODE, e.MWASSER, false);
                    return true;
                }
            }
        }
        if (action == SWITCH) {
            e.IFMIN = 1;
            e.TVMIN = Tp;
            return true;
        }
        e.NFLUT = 0;
        return false;
    }

    void end_of_step() {
        console::write_line_unflushed();
        // TITER holds the solved field until the freezing state writes it:
        // the solved temperatures are taken from it where the surface cells
        // or the freezing state change TEMP, else they are TEMP's.
        const bool verify = common::simd::verify_caches();
        const std::size_t nz = static_cast<std::size_t>(std::max(e.NZELLEN, 0));
        VERIFY(!verify || std::memcmp(a.TITER.data(), a.TEMP.data(), nz * sizeof(double)) == 0,
               "Feldout: TITER does not hold TEMP at the end of the step");
        if (verify) copy(a.solved_temperature, a.TEMP);
        const double sensible = borehole_sensible_rise(e, a);
        const double latent = borehole_latent_heat(e, a);
        if (clip.clipped > 0 && clip.clip_iteration >= e.ITMAX) {
            write_console_and_error_file(
                state.units, kRangeFormat,
                {days(), clip.clip_iteration, clip.clipped, clip.ilow, clip.klow, clip.lowest,
                 e.Tminn, clip.ihigh, clip.khigh, clip.highest, e.Tmaxx});
            ++e.NWARN;
            wait_for_enter();
        }
        const bool surface_wrote = surface_cells(e, a, s.DT, run.ENERGSUM);
        // The restart save at the period's end writes every cell's inflow.
        const bool saved = run.restart == 's' &&
                           s.JSTEP == a.NSTEP[static_cast<std::size_t>(s.KPER - 1)];
        // A freezing state that changed no cell leaves the latent heat as it
        // was, and the temperatures as the surface cells (of the top layer
        // only) left them: the update rise sums the top layer.
        const bool moved = freezing_state(e, a, s.DT, saved,
                                          std::span<double>(a.solved_temperature).first(nz));
        if (surface_wrote && !moved) copy(a.solved_temperature, a.TITER);
        a.solved_in_temp = !surface_wrote && !moved;
        const double latent_after = moved ? borehole_latent_heat(e, a) : latent;
        // The update rise sums where TEMP left the solved temperatures: none
        // where they are TEMP's.
        const double update_rise =
            a.solved_in_temp ? 0.0 : borehole_update_rise(e, a, moved ? e.kma : 1);
        VERIFY(!verify || !a.solved_in_temp ||
                   (std::memcmp(a.solved_temperature.data(), a.TEMP.data(), nz * sizeof(double)) ==
                        0 &&
                    std::bit_cast<std::uint64_t>(borehole_update_rise(e, a, e.kma)) ==
                        std::bit_cast<std::uint64_t>(update_rise)),
               "Feldout: the step's end changed a temperature it did not report");
        if (!moved && common::simd::verify_caches())
            VERIFY(std::bit_cast<std::uint64_t>(borehole_latent_heat(e, a)) ==
                           std::bit_cast<std::uint64_t>(latent_after) &&
                       std::bit_cast<std::uint64_t>(borehole_update_rise(e, a)) ==
                           std::bit_cast<std::uint64_t>(update_rise),
                   "Feldout: the borehole sums changed without a freezing change");
        e.WBOHRLOCH = -(sensible + latent_after - latent + update_rise);
        if (common::simd::verify_caches()) (void)last_step_temperature(a);  // checks TALT
        copy(a.TALT, a.TEMP);
        // A water probe's TLETZT is TALT until TALT is written (whose
        // writers keep it first): no copy of its own.
        a.tletzt_in_talt = water();
        if (!a.tletzt_in_talt || common::simd::verify_caches()) copy(a.TLETZT, a.TEMP);
        // TITER held TEMP before the surface cells and the freezing state;
        // the latter keeps the two alike, the former writes cells of the top
        // layer only.
        if (e.ima >= 1 && e.kma >= 1)
            std::copy_n(a.TEMP.begin(), e.ima, a.TITER.begin());
        a.titer_holds_temp = true;
        if (e.NSTARTVERT > 0) e.NSTARTVERT = 0;
        if (e.ZSTEUER != kBlocked) e.ZSTEUER = 0;
    }

    void run_step(int& NPHSCHRITT) {
        titer_from_last_step = a.titer_holds_temp;
        a.titer_holds_temp = false;
        ++a.properties.step;  // the liquid properties kept by the last step's assemblies go
        if (e.NFLUT > 0) e.NFLUT = 0;
        e.IKONV = 0;
        e.WBOHRLOCH = 0.0;
        circuit_specific_heat();
        HeadStep head{s.KPER, s.period_flow, s.NTAGSCHRITT, s.phases, s.steps_per_phase,
                      a.TSTEP[static_cast<std::size_t>(s.ISTEP - 1)], s.plant, run.FLUESSTAB,
                      s.results};
        head_conditions(state, a, head, NPHSCHRITT);
        for (;;) {
            start_pass();
            Next next = Next::water_end;
            bool iterated = false;
            for (;;) {
                if (small_step()) break;
                repeated = false;
                const bool stepped = iterate(next);
                restore_limit();
                if (!stepped) {  // a rest step: nothing else happens
                    copy(a.solved_temperature, a.TEMP);
                    a.solved_in_temp = false;
                    return;
                }
                if (repeated) continue;      // the repeated pass without probe update
                iterated = true;
                break;
            }
            if (!iterated) {
                // A pass that was not iterated (a very small step) left TITER
                // as it found it: it takes TEMP, which the end of the step
                // and the next step's first iteration take it to hold.
                copy(a.TITER, a.TEMP);
                break;
            }
            if (next == Next::refrigerant_end) film_check();
            if (e.NVERT >= 0 && e.IKM3 > 0 && e.IKM3 == e.NSAEUL) {
                for (int k = 1; k <= e.kmai[static_cast<std::size_t>(e.IKM3 - 1)]; ++k)
                    for (int i = 1; i <= e.IKM3; ++i)
                        a.TEMP[cell(i, k)] = a.TEMP[cell(e.IKM3 + 1, k)];
                titer_is_temp = false;
            }
            if (!titer_is_temp) copy(a.TITER, a.TEMP);
            if (!flood_point()) break;
        }
        end_of_step();
    }
};

// The ring row of the step `back` first solves before the current one, or
// -1 when it holds no solution of n unknowns of that pattern.
int cycle_row(const CycleStart& c, int back, int n, long pattern) {
    if (back <= 0 || back >= CycleStart::kDepth || back > c.steps) return -1;
    const int r = static_cast<int>((c.steps - back) % CycleStart::kDepth);
    const std::size_t i = static_cast<std::size_t>(r);
    return c.n[i] == n && c.pattern[i] == pattern ? r : -1;
}

// Start i of the current step: the solution found, or the first solution
// of the row that start's cycle ago moved by what the solution found
// changed since; into `to` when not null, and its largest difference from
// x (when not null) into `miss`. False when that row holds none.
bool cycle_start(const CycleStart& c, int i, int n, long pattern, std::size_t stride,
                 const double* x, double* to, double& miss) {
    const double* found =
        c.found.data() + static_cast<std::size_t>(c.steps % CycleStart::kDepth) * stride;
    if (c.lag[static_cast<std::size_t>(i)] == 0) {
        miss = common::simd::moved_start(found, nullptr, nullptr, x, to, n);
        return true;
    }
    const int r = cycle_row(c, c.lag[static_cast<std::size_t>(i)], n, pattern);
    if (r < 0) return false;
    const double* first = c.first.data() + static_cast<std::size_t>(r) * stride;
    const double* then = c.found.data() + static_cast<std::size_t>(r) * stride;
    miss = common::simd::moved_start(first, found, then, x, to, n);
    return true;
}

}  // namespace

void take_cycle_start(CycleStart& c, std::span<double> x, int n, long pattern, int stride,
                      const std::array<int, CycleStart::kLags - 1>& cycles) {
    const std::size_t w = static_cast<std::size_t>(stride);
    const std::size_t row = static_cast<std::size_t>(c.steps % CycleStart::kDepth);
    std::copy_n(x.begin(), n, c.found.begin() + static_cast<std::ptrdiff_t>(row * w));
    c.n[row] = 0;  // no first solution yet
    c.lag[0] = 0;
    for (std::size_t i = 1; i < CycleStart::kLags; ++i) c.lag[i] = cycles[i - 1];
    double unused = 0.0;
    if (pattern == 0 || c.taken == 0 ||
        !cycle_start(c, c.taken, n, pattern, w, nullptr, x.data(), unused))
        c.taken = 0;
}

void note_first_solution(CycleStart& c, std::span<const double> x, int n, long pattern,
                         int stride, bool solved) {
    const std::size_t w = static_cast<std::size_t>(stride);
    const std::size_t row = static_cast<std::size_t>(c.steps % CycleStart::kDepth);
    c.taken = 0;
    if (solved && pattern != 0) {
        std::copy_n(x.begin(), n, c.first.begin() + static_cast<std::ptrdiff_t>(row * w));
        c.n[row] = n;
        c.pattern[row] = pattern;
        // Each start measured against the solution; of starts as near, the
        // first. While no cycle's row holds a solution, the solution found
        // is the only start: it is taken unmeasured.
        c.miss.fill(HUGE_VAL);
        bool rival = false;
        for (int i = 1; i < CycleStart::kLags; ++i)
            rival = rival || c.lag[static_cast<std::size_t>(i)] == 0 ||
                    cycle_row(c, c.lag[static_cast<std::size_t>(i)], n, pattern) >= 0;
        double least = HUGE_VAL;
        for (int i = 0; i < (rival ? CycleStart::kLags : 0); ++i) {
            double miss = HUGE_VAL;
            if (!cycle_start(c, i, n, pattern, w, x.data(), nullptr, miss)) miss = HUGE_VAL;
            c.miss[static_cast<std::size_t>(i)] = miss;
            if (miss < least) {
                least = miss;
                c.taken = i;
            }
        }
    }
    ++c.steps;
}

void skip_cycle_step(CycleStart& c) {
    c.n[static_cast<std::size_t>(c.steps % CycleStart::kDepth)] = 0;
    c.taken = 0;
    ++c.steps;
}

void Feldout(State& state, UTubeRun& run, UTubeArrays& a, const TimeStep& s, int& iteration,
             int& NPHSCHRITT) {
    Step step(state, run, a, s, iteration);
    step.run_step(NPHSCHRITT);
    // The rows of the two cycle starts stand for the same steps.
    if (step.first_noted && !step.move_noted) skip_cycle_step(a.cycle_start_moved);
}

}  // namespace calvex
