// The ring-pipe time step. The system is built on the raw cell numbering,
// compacted to the active cells and solved for the correction against the
// start-of-step temperatures; all scratch lies in the driver's arrays.
#include "calvex/ringpipe/ring_pipe_time_step.h"

#include <algorithm>
#include <cmath>

#include "calvex/jobinput/dialog_console.h"
#include "calvex/jobinput/fluid_properties.h"
#include "calvex/jobinput/job_error_file.h"
#include "calvex/ringpipe/ring_pipe_assembly.h"
#include "calvex/ringpipe/ring_pipe_heat_pump.h"
#include "calvex/ringpipe/ring_pipe_links.h"
#include "calvex/ringpipe/ring_pipe_phase_change.h"
#include "calvex/ringpipe/ring_pipe_solver.h"
#include "common/console.h"
#include "common/edit_format.h"
#include "common/one_based.h"
#include "common/stop.h"

namespace calvex::ringpipe {
using common::at;

namespace {

// Widened from single precision: k01 is 0.10000000149..., not 0.1, so comparisons against these
// constants use the float's value.
constexpr double k01 = double(0.1f), k0999 = double(0.999f), k001 = double(0.01f);

constexpr const char* kIteration3D =
    "(1X,'It=',I4,' AKT=',I3,' It.-solver=',I5,' jerr=',I3,' ierr=',I3,' kerr=',I3,' Diff=',1PE10.3)";
constexpr const char* kIteration2D =
    "(1X,'It=',I4,' AKT=',I2,' It.-solver=',I5,' ierr=',I3,' kerr=',I3,' Diff=',1PE10.3)";
constexpr const char* kNoConvergence =
    "(/,1X,'ERROR: Keine Konvergenz der Injektionstemperatur !',/,' OHNE akt, Stress=',I3,', Schritt=',I4,"
    "', Zeit=',1PE12.5,', i=',I4,', k=',I4,', Diff=',1PD14.5,' Grd.C')";
// Takes 13 values in this order: time, iteration, cell count, then j, i, k, temperature and bound
// of the minimum and the same five of the maximum. The two-dimensional text below has no j and
// takes 11.
constexpr const char* kRange3D =
    "(/,1X,'ERROR in min/max.Temp (subroutine Feldout): Zeit= ',1PE12.5,', it=',I4,', in ',I6,' Zellen',/,"
    "' Minimum: j,i,k =',I4,1X,I4,1X,I4,',  T = ',1PE12.5,',  Tmin-zulaessig = ',1PE12.5,' °C',/,"
    "' Maximum: j,i,k =',I4,1X,I4,1X,I4,',  T = ',1PE12.5,',  Tmax-zulaessig = ',1PE12.5,' °C',/,"
    "' Empfehlung:  Neuer Versuch mit kleineren Zeitschritten ! (sonst ENTER, Inkaufnahme eines gewissen "
    "Fehlers)',/)";
constexpr const char* kRange2D =
    "(/,1X,'ERROR in min/max.Temp (subroutine Feldout): Zeit= ',1PE12.5,', it=',I4,', in ',I6,' Zellen',/,"
    "' Minimum: i,k =',I4,1X,I4,',  T = ',1PE12.5,',  Tmin-zulaessig = ',1PE12.5,' °C',/,"
    "' Maximum: i,k =',I4,1X,I4,',  T = ',1PE12.5,',  Tmax-zulaessig = ',1PE12.5,' °C',/,"
    "' Empfehlung:  Neuer Versuch mit kleineren Zeitschritten ! (sonst ENTER, Inkaufnahme eines gewissen "
    "Fehlers)',/)";
constexpr const char* kSmallStep =
    "(' ERROR: Zeitschritt sehr klein in Stressperiode ',I4,', dt = ',1PE10.3,' s, weiter mit ENTER')";

// Visits the cells in system order: f(j, i, k, position in TAUS/IFAUS).
template <class F>
void each_cell(const EWSCOMR& r, F&& f) {
    // The order is k outermost, then i, then j. With IRING 2, JMA 4 and ima 5 a layer gives 2*4 +
    // 3 = 11 visits. solve_step_system and new_temperatures both number the unknowns by counting
    // along this order, so a change here must suit both.
    const GridIndex g(r);
    for (int k = 1; k <= r.kma; ++k)
        for (int i = 1; i <= r.ima; ++i)
            for (int j = 1; j <= (i <= r.IRING ? r.JMA : 1); ++j)
                f(j, i, k, i <= r.IRING ? g.ring(j, i, k) : g.cell(i, k));
}

// Per-call values of the iteration.
struct Iteration {
    // Set afresh by new_temperatures after each solve and compared with GENAU by the control and
    // the warnings.
    double change = 0.0;  // largest change of the last iteration
    int jerr = 0, ierr = 0, kerr = 0;
    int clamped = 0, clamp_it = 0;  // cells clamped in the last solve and its iteration
    // Start at the admissible bounds in each solve and move only when a cell lies outside them; a
    // cell index still 0 means that this bound was not passed.
    double tmin = 0, tmax = 0;
    int jmin = 0, imin = 0, kmin = 0, jmax = 0, imax = 0, kmax = 0;
    double Qp = 0.0;                  // Qk of the previous iteration (cooling delivery)
    // Set only in the step where operating_state works out Tstar; the struct is made anew for each
    // call of FeldoutR.
    bool have_Tstar = false;
    double Tstar = 0.0;
    bool have_pair = false;         // heating control: inflow and heat of the last iteration
    double Ti_prev = 0.0, Qc_prev = 0.0, Cs = 0.0;
};

}  // namespace

// Leaves NTAG2, SUMPKAELT and SUMTKOPF2 alone: operating_state clears those by a rule of its own.
void clear_daily_sums(EWSCOMR& r) {
    r.NTAG1 = r.NTAG3 = 0;
    r.SUMPGEO = r.SUMTKOPF = r.SUMPWP = r.SUMPTOT = r.SUMTVORL = r.SUMQSPUEL = 0.0;
}

namespace {

// Step 1: the operating state of the loop.
void operating_state(State& state, RingPipeRun& run, Iteration& s) {
    // Three cases follow: value mode (IALLEW not 0) decides the flow in each step, the first step
    // of a monthly segment (NZSCHR 0) sets up flow, inflow and mode, and later steps of the
    // segment keep that set-up.
    EWSCOMR& r = state.ewscomr;
    RingPipeArrays& a = run.a;
    RingPipeLoop& L = run.loop;
    FlrecView f = a.flrec(r.kma);
    const auto c = [&](double T) { return STOFFE(state, 3, T, a.STOFFR); };
    const int M = r.IKOLM, P = r.IKOLP;
    r.PANTR = 0.0;
    // The day line reports the mean over the whole day: its sums start
    // afresh with the day, not with each segment of it.
    if (r.IALLEW == 0 && L.day_start) clear_daily_sums(r);
    if (r.IALLEW != 0) {
        r.QERD = 0.0;
        f(19, 1, P) = r.TINJ;
        bool off = false;
        // NRUECK counts the steps in which the return is more than 0.1 K colder than the inflow
        // although heat is asked for. Three such steps are tolerated and the fourth stops the
        // flow; nothing in this function sets the count back.
        if (r.QSTRESS > 10.0 && f(19, 1, M) < r.TINJ - k01) off = ++r.NRUECK > 3;
        r.MZIRK = off ? 0.0 : r.MZIRK0;
        L.ISTATUS = r.ISTATR;
    } else if (L.NZSCHR != 0) {
        r.QERD = 0.0;
    } else {
        // The sign of IZYKL tells which half of the cycle comes next, and each half flips it: -2
        // runs the loop and leaves 2, the next segment pauses and leaves -2 again. 0 means no
        // cycling.
        const int m = r.IZYKL;
        const double X = r.IZYKPOS >= 1 ? a.ZYKTAB[at(r.IZYKPOS)] : 0.0;
        // The values of the periods stand behind the first nstress entries: with 12 periods,
        // period 2 reads entry 14. MONPER is read the same way below.
        const double v = a.PERWERT[at(L.KPER) + static_cast<std::size_t>(r.nstress)];
        if (m == 0 || X <= 1.0) {
            r.QERD = 0.0;
            r.IMODUS = 0;
        } else if (m > 0) {
            L.ISTATUS = -3;
            r.QLUFT = -1e-20;
            r.QERD = 0.0;
            r.MZIRK = 0.0;
            r.IMODUS = 0;
            r.IZYKL = -m;
        } else {
            r.MZIRK = r.MZIRK0;
            L.ISTATUS = r.ISTATR;
            r.QLUFT = 0.0;
            if (r.QSTRESS > 0.0) {
                r.QERD = 0.0;
                // Extraction starts from the coldest admissible inflow; injection_control then
                // raises it until the heat taken matches the load.
                r.TINJ = r.TINJMIN;
                r.IMODUS = 0;
            } else if (r.QSTRESS == 0.0) {
                r.QERD = 0.0;
                r.IMODUS = 0;
            } else {
                r.IMODUS = 0;
                r.TINJ = r.TKLIMAX;
                s.have_Tstar = true;
                s.Tstar = r.TKLIMAX;
                double Qn = 0.0;
                if (r.QSTRESS < -1.0 && r.MZIRK > 0.0) {
                    r.QERD = 0.0;
                    const double To = f(19, 1, M);
                    const double cm = (c(To) + c(r.TKLIMAX)) / 2.0;
                    LASTCOP(r, r.PANTR, r.QSTRESS0, r.TVORLP, To, cm, r.MZIRK, r.QERD);
                    // The inflow that would carry QERD, but not below TINJMIN; Qn is the heat that
                    // remains at that limit. With To 10, MZIRK * cm 2000 and QERD -20000 the
                    // inflow would be 0; a TINJMIN of 4 gives Qn = -6 * 2000 = -12000 and scales
                    // PANTR by 0.6.
                    s.Tstar = std::max(r.TINJMIN, r.QERD / cm / r.MZIRK + To);
                    Qn = (s.Tstar - To) * r.MZIRK * cm;
                    if (r.QERD != 0.0) r.PANTR *= std::min(1.0, Qn / r.QERD);
                } else if (r.QSTRESS < -1.0) {
                    r.QERD = 0.0;
                    r.PANTR = 0.0;
                }
                if (v == 0.0) {
                    r.QERD = 0.0;
                    r.IMODUS = 0;
                } else {
                    r.QERD = Qn;
                    if (v < 0.0) {
                        r.TINJ = r.TKLIMAX;
                        r.QERDALT = 0.0;
                        r.IMODUS = -1;
                    } else if (L.NSCHRZ == (L.NZYK - 1) * r.SCHRITTZ + 1) {
                        r.IMODUS = 1;
                        r.TINJ = s.Tstar;
                    }
                }
            }
            r.IZYKL = -m;
        }
        if (r.QSTRESS < 0.0) {
            // A positive v keeps the second set of daily sums over the last two cycles: with NZYK
            // 10 and SCHRITTZ 24 from step 193 on. Before that they are cleared at each segment
            // start, so that the sums hold the end of the run only.
            const bool keep = (v > 0.0 && L.NSCHRZ > (L.NZYK - 2) * r.SCHRITTZ) ||
                              (r.IMODUS > 0 && v != 0.0 && L.NSCHRZ > (L.NZYK - 3) * r.SCHRITTZ);
            if (!keep) {
                r.NTAG2 = 0;
                r.SUMPKAELT = r.SUMTKOPF2 = 0.0;
            }
        }
    }
    f(1, 1, M) = r.ISTATR;
    f(18, 1, P) = r.MZIRK;
    // The same rate with the opposite sign: what enters the loop at column P leaves it at column
    // M.
    f(18, 1, M) = -r.MZIRK;
    f(19, 1, P) = r.TINJ;
    // Counted after the branches above, which recognise the first step of a segment by the 0.
    ++L.NZSCHR;
    if (r.IALLEW == 0) {
        const int month = a.MONPER[at(L.KPER) + static_cast<std::size_t>(r.nstress)];
        if (month >= 1 && month <= 12) r.WMONAT[at(month)] = r.WMON;
    }
    const GridIndex g(r);
    for (int k = 1; k <= r.kma; ++k)
        for (int i = r.iringmax + 1; i <= r.ima; ++i) a.QLATA[g.latent_outer(i, k, 2)] = 0.0;
}

// The top fluid cell of the return column: the central pipe, or the first
// ring pipe (every angular cell j = njrohr, 2 njrohr, ... of ring NKOL holds
// a pipe; the other cells of that ring are backfill).
std::size_t outflow_cell(const EWSCOMR& r) {
    // The ring numbering applies only when the grid has angular cells (JMA above 1); otherwise the
    // plane cell of the column is the outflow.
    const GridIndex g(r);
    if (r.JMA > 1 && r.IKOLM == r.NKOL) return g.ring(r.njrohr, r.IKOLM, 1);
    if (r.JMA > 1 && r.IKOLM == 1) return g.ring(1, 1, 1);
    return g.cell(r.IKOLM, 1);
}

// The top temperature of the return column, as the value-mode check takes it.
double return_top(const EWSCOMR& r, const RingPipeArrays& a) { return a.TAUS[outflow_cell(r)]; }

// Step 4: the injection-temperature control; true when the iteration is done.
bool injection_control(State& state, RingPipeRun& run, Iteration& s, int IT) {
    EWSCOMR& r = state.ewscomr;
    RingPipeArrays& a = run.a;
    const GridIndex g(r);
    FlrecView f = a.flrec(r.kma);
    const auto c = [&](double T) { return STOFFE(state, 3, T, a.STOFFR); };
    const int M = r.IKOLM, P = r.IKOLP;
    // Judges the field only. The branches below also ask that the inflow suits the load, and a
    // false return makes FeldoutR assemble and solve once more with the inflow left in f(19, 1,
    // P).
    const bool converged = s.change <= r.GENAU;
    if (!converged && r.MZIRK == 0.0) return false;
    // Without flow, in the closed water loop or with next to no load there is no inflow to adjust,
    // so a converged field is enough. The small load waits for a second iteration.
    if (converged && (r.MZIRK == 0.0 || run.loop.ISTATUS == -3 || (IT > 1 && std::abs(r.QSTRESS) < 1.0)))
        return true;
    if (r.MZIRK < 0.0) return false;
    const double Cw = r.MZIRK * circuit_specific_heat(state, f, a.STOFFR);
    const double To_ring = a.TAUS[outflow_cell(r)];
    if (r.QSTRESS > 1.0 && r.ISTLEIST == 0) {
        const double Ti = f(19, 1, P), Qc = (To_ring - Ti) * Cw, Q = std::abs(r.QSTRESS);
        // The heat taken falls by Cs for every kelvin the inflow rises: Cw
        // less the part the outflow follows the inflow, as the last two
        // iterations of this step measured it (Cw before that).
        if (!s.have_pair) {
            s.Cs = Cw;
        } else if (std::abs(Ti - s.Ti_prev) > 1e-9) {
            // Secant slope from two iterations. With Cw 2000, an inflow raised from 4 to 5.5 and a
            // heat that fell from 8000 to 6500, d is 1500 / 1.5 = 1000.
            const double d = -(Qc - s.Qc_prev) / (Ti - s.Ti_prev);
            // The floor of 5 % of Cw bounds the next inflow step when the outflow follows the
            // inflow almost fully; a slope of the wrong sign falls back to Cw.
            s.Cs = d > 0.0 ? std::clamp(d, 0.05 * Cw, Cw) : Cw;
        }
        s.have_pair = true;
        s.Ti_prev = Ti;
        s.Qc_prev = Qc;
        const double Cs = s.Cs;
        // A heat within 1 % of the load keeps the inflow, but the iteration goes on until the
        // field has converged as well.
        if (std::abs(std::abs(Qc) - Q) < k001 * Q && Ti >= r.TINJMIN) {
            r.TINJ = Ti;
            if (converged) return true;
        } else if (Q < std::abs(Qc)) {
            // Too much heat is taken, so the inflow rises. Continuing the slope example with a
            // load of 5000: 5.5 + (6500 - 5000) / 1000 = 7.
            r.TINJ = std::max({r.TINJMIN, Ti + (Qc - Q) / Cs, std::min(Ti, r.TINJ0)});
        } else if (Q > std::abs(Qc)) {
            if (Ti <= r.TINJMIN) {
                // The inflow is already at its lower limit and the load still not met: the step
                // ends with the smaller heat, as no colder inflow is allowed.
                if (converged && r.TINJ == r.TINJMIN) return true;
                r.TINJ = r.TINJMIN;
            } else if (Qc > 0.0) {
                r.TINJ = std::min(std::max(r.TINJMIN, Ti + (Qc - Q) / Cs), std::max(r.TINJ0, Ti));
            } else {
                r.TINJ = r.TINJMIN;
            }
        }
        // TOPOW meets the new inflow only in the next iteration, hence the false below even if the
        // field had converged.
        f(19, 1, P) = std::max(r.TINJ, r.TINJMIN);
        return false;
    }
    if (r.QSTRESS > 1.0) {
        if (r.ISTLEIST != 1) return false;
        r.TINJ = r.TINJMIN;
        f(19, 1, P) = r.TINJMIN;
        // The first iteration may have been solved with another inflow, so its convergence does
        // not count.
        return converged && IT > 1;
    }
    if (r.QSTRESS > 0.0) return converged;
    if (r.QSTRESS >= -0.001 || r.IMODUS == 0) {
        if (r.QSTRESS0 < -1.0 && r.IMODUS == 0 && r.QSTRESS < 0.0) {
            const double To = To_ring;
            const double cm = (c(f(19, 1, M)) + c(f(19, 1, P))) / 2.0;
            const double T0 = r.TINJ;
            const double Qk = r.MZIRK * (To - r.TINJ) * cm;
            const double Qp = s.Qp;
            s.Qp = Qk;
            // At the upper inflow limit less cooling than asked for is accepted, because the
            // inflow may not go beyond TKLIMAX.
            if (Qk > r.QSTRESS0 && r.TINJ >= r.TKLIMAX) {
                if (converged) return true;
                r.TINJ = r.TKLIMAX;
            } else if (std::abs(Qk - r.QSTRESS0) > std::abs(r.QSTRESS0) / 100.0) {
                // Qk = 0 leaves TINJ as it is.
                if (Qk != 0.0) r.TINJ = To - std::abs(r.QSTRESS0 / Qk) * (To - r.TINJ);
            }
            // Three tests together: the field has converged, the inflow moved by less than 0.1 K
            // and the delivery changed by less than 1 % of the load since the iteration before.
            if (converged && std::abs(r.TINJ - T0) < k01 && std::abs(Qk - Qp) < std::abs(r.QSTRESS0) / 100.0)
                return true;
            r.QERD = 0.0;
            r.PANTR = 0.0;
            f(19, 1, P) = r.TINJ;
            return false;
        }
        r.QERD = 0.0;
        r.PANTR = 0.0;
        return converged;
    }
    // Heat pump within a cooling period.
    if (std::abs(r.QSTRESS) <= 1.0) {
        r.QERD = 0.0;
        r.PANTR = 0.0;
        r.TINJ = s.have_Tstar ? s.Tstar : 0.0;
        if (converged) return true;
        f(19, 1, P) = r.TINJ;
        return false;
    }
    const double Tx = a.TAUS[outflow_cell(r)];
    bool done = false;
    if (r.IMODUS < 0) {
        const double cm = (c(f(19, 1, M)) + c(r.TVORLP)) / 2.0;
        LASTCOP(r, r.PANTR, r.QSTRESS0, r.TVORLP, Tx, cm, r.MZIRK, r.QERD);
        const double Tn = std::max(r.QERD / cm / r.MZIRK + Tx, r.TINJMIN);
        // Both heats are negative here, so the larger one is the smaller amount: QERD is cut to
        // what the water can carry down to TINJMIN, and PANTR in the same ratio.
        const double Qn = std::min(0.0, (Tn - Tx) * r.MZIRK * cm);
        if (r.QERD < 0.0) {
            r.PANTR *= std::min(1.0, std::max(r.QERD, Qn) / r.QERD);
            r.QERD = std::max(r.QERD, Qn);
        }
        // In this mode the inflow stays at TKLIMAX, so the iteration is judged by the heat: QERD
        // may differ by at most 1 % from the value of the last iteration, kept in QERDALT.
        done = converged && std::abs(r.QERD - r.QERDALT) <= std::abs(r.QERD) / 100.0;
        if (!done) {
            r.TINJ = r.TKLIMAX;
            r.QERDALT = r.QERD;
        }
    } else {
        const double cm = (c(f(19, 1, M)) + c(r.TKLIMAX)) / 2.0;
        LASTCOP(r, r.PANTR, r.QVERD, r.TVORLP, Tx, cm, r.MZIRK, r.QERD);
        double Tn = r.QERD / cm / r.MZIRK + Tx;
        if (Tn < r.TINJMIN) {
            // At the lower limit the heat follows from the inflow instead of the reverse, and
            // PANTR is reduced in the same ratio.
            Tn = r.TINJMIN;
            if (r.QERD < 0.0) {
                const double Qq = r.MZIRK * cm * (r.TINJMIN - Tx);
                r.PANTR *= std::min(1.0, Qq / r.QERD);
                r.QERD = Qq;
            }
        }
        done = converged && std::abs(Tn - r.TINJ) < 2.0 * r.GENAU;
        if (!done) {
            r.TINJ = Tn;
            r.IHEIZN = 1;
        }
    }
    // Written only when another iteration follows, so that an accepted step keeps the inflow its
    // field was solved with.
    if (!done) f(19, 1, P) = r.TINJ;
    return done;
}

// Step 3.7 and 3.8: new temperatures from the correction, clamped, folded.
int new_temperatures(const EWSCOMR& r, RingPipeArrays& a, Iteration& s, int IT) {
    const GridIndex g(r);
    s.change = 0.0;
    s.clamped = 0;
    s.tmin = r.TMINR;
    s.tmax = r.TMAXR;
    s.jmin = s.imin = s.kmin = s.jmax = s.imax = s.kmax = 0;
    int m = 0;
    each_cell(r, [&](int j, int i, int k, std::size_t q) {
        // Must be the same test as in the compaction of solve_step_system: m then names the same
        // unknown in X and X0. On the axis (i = 1) the angular cells are one point, of which only
        // j = 1 is solved.
        if (a.IFAUS[q] <= 0 || (i == 1 && j > 1)) return;
        ++m;
        // X holds the correction, not the temperature, so the start value X0 of the unknown is
        // added back.
        double T = a.X0[at(m)] + a.X[at(m)];
        if (T < r.TMINR || T > r.TMAXR) {
            ++s.clamped;
            s.clamp_it = IT;
            if (T < s.tmin) {
                s.tmin = T;
                s.jmin = j, s.imin = i, s.kmin = k;
            }
            if (T > s.tmax) {
                s.tmax = T;
                s.jmax = j, s.imax = i, s.kmax = k;
            }
            T = std::clamp(T, r.TMINR, r.TMAXR);
        }
        a.TAUS[q] = T;
        const double d = std::abs(T - a.TAUSIT0[q]);
        // Ring column NKOL - 1 is left out of the convergence measure; its cells get new
        // temperatures but cannot prolong the iteration.
        if (!(i <= r.IRING && i == r.NKOL - 1) && d > s.change) {
            s.change = d;
            s.jerr = j, s.ierr = i, s.kerr = k;
        }
    });
    if (r.IRING > 0) {
        for (int k = 1; k <= r.kma; ++k) {
            // Brings the ring cells back to the plane field, one value per column and layer. The
            // axis cells with j above 1 were not solved, so j = 1 stands for them.
            a.TAUS[g.cell(1, k)] = a.TAUS[g.ring(1, 1, k)];
            for (int i = 2; i <= r.IRING; ++i) {
                double v = 0.0;
                if (i == r.NKOL) {
                    // The pipe column takes the pipe cell itself, since a mean would mix the water
                    // with the backfill. Other columns take the plain mean: 10, 11, 12 and 15 give
                    // 12.
                    v = a.TAUS[g.ring(r.njrohr, i, k)];
                } else {
                    for (int j = 1; j <= r.JMA; ++j) v += a.TAUS[g.ring(j, i, k)];
                    v /= r.JMA;
                }
                a.TAUS[g.cell(i, k)] = v;
            }
        }
    }
    return m;
}

}  // namespace

int solve_step_system(State& state, RingPipeArrays& a) {
    // Row-indexed sparse storage, counted from 1: A(1..N) holds the diagonals, the other entries
    // lie from N + 2 on, and IA(row) to IA(row + 1) - 1 are the places of a row, with the column
    // in IA and the value in A.
    const EWSCOMR& r = state.ewscomr;
    const int N = r.N;
    const auto A = [&](int p) -> double& { return a.A[at(p)]; };
    const auto IA = [&](int p) -> int& { return a.IA[at(p)]; };
    // Compaction to the active cells (rows move only towards the front).
    int m = 0, raw = 0;
    each_cell(r, [&](int j, int i, int, std::size_t q) {
        ++raw;
        // m never exceeds raw, so a row is written only onto a place already read: with raw row 2
        // inactive, raw row 3 moves to 2. The column numbers are not changed here and must already
        // count active cells.
        if (a.IFAUS[q] <= 0 || (i == 1 && j > 1)) return;
        ++m;
        a.B[at(m)] = a.B[at(raw)];
        a.X0[at(m)] = a.X0[at(raw)];
        A(m) = A(raw);
        IA(m) = IA(raw);
    });
    // The last active row has no successor to mark its end, so its four slots are closed here.
    if (m >= 1) IA(m + 1) = IA(m) + 4;
    if (m != N) {
        common::console::write_list({"VERDI - ERROR, ma >< ngg, ma=", m, "  ngg=", N});
        (void)common::console::read_line();
    }
    // Row clean-up: merge equal columns, drop columns outside 1..N, keep the
    // rows contiguous from N + 2 on, sort each row by descending column.
    int w = N + 2, first = IA(1);
    for (int row = 1; row <= N; ++row) {
        // Read before the next pass overwrites IA(row + 1); first carries the old start onward.
        // The range reaches to the next active row, so slots of skipped cells in between drop out
        // only if their column lies outside 1..N.
        const int last = IA(row + 1);
        IA(row) = w;
        const int start = w;
        for (int p = first; p < last; ++p) {
            const int col = IA(p);
            if (col < 1 || col > N) continue;
            const double v = A(p);
            int q = start;
            while (q < w && IA(q) != col) ++q;
            if (q < w) {
                // Two links to the same neighbour become one entry: columns 7, 3, 7 with values 1,
                // 2, 4 end as 7 with 5 and 3 with 2.
                A(q) += v;
            } else {
                A(w) = v;
                IA(w) = col;
                ++w;
            }
        }
        for (int p = start + 1; p < w; ++p)
            for (int q = p; q > start && IA(q) > IA(q - 1); --q) {
                std::swap(A(q), A(q - 1));
                std::swap(IA(q), IA(q - 1));
            }
        first = last;
    }
    // One past the last entry; the loop below and the solver need it to find the end of row N.
    IA(N + 1) = w;
    // Correction form and solve.
    for (int row = 1; row <= N; ++row) {
        // Turns A T = B into A d = B - A X0 for the correction d. For a single row with A 2, X0 3
        // and B 10 the right-hand side becomes 4, d is 2 and the temperature 5.
        double sum = A(row) * a.X0[at(row)];
        for (int p = IA(row); p < IA(row + 1); ++p) sum += A(p) * a.X0[at(IA(p))];
        a.B[at(row)] -= sum;
    }
    // Place N + 1 belongs to no row in this storage, so it is free to carry SCHRITTF along.
    A(N + 1) = r.SCHRITTF;
    std::fill_n(a.X.begin(), static_cast<std::size_t>(N), 0.0);
    // Six scratch vectors are cut from solver_work, which must therefore hold at least 6 * NVEKR
    // values.
    const std::size_t nv = static_cast<std::size_t>(r.NVEKR);
    std::span<double> work(a.solver_work);
    int ITER = 0;
    double XMAX = 0.0, ERR = 0.0;
    LINBCGU(N, a.B, a.X, 1, a.A, a.IA, ITER, work.subspan(0, nv), work.subspan(nv, nv),
            work.subspan(2 * nv, nv), work.subspan(3 * nv, nv), work.subspan(4 * nv, nv),
            work.subspan(5 * nv, nv), r.GENAU / 100.0, XMAX, ERR);
    // Biconjugate gradients can stall or break down on the loop's upwind
    // couplings (fine layers, long steps): such a system is solved again by
    // the stabilised form, whose iterations then stand for the solve.
    if (ITER == -999 || ITER == LINBCGU_BREAKDOWN) {
        // Solved to GENAU / 100 like the first attempt, so that the solver's error stays well
        // below the change the outer iteration looks for. A negative result leaves the failure
        // code in ITER, and FeldoutR warns by it.
        const int again = solve_stabilised(N, a.B, a.X, a.A, a.IA, work.subspan(0, nv), work.subspan(nv, nv),
                                           work.subspan(2 * nv, nv), work.subspan(3 * nv, nv),
                                           work.subspan(4 * nv, nv), work.subspan(5 * nv, nv),
                                           r.GENAU / 100.0);
        if (again >= 0) ITER = again;
    }
    return ITER;
}

void FeldoutR(State& state, RingPipeRun& run) {
    EWSCOMR& r = state.ewscomr;
    RingPipeArrays& a = run.a;
    RingPipeLoop& L = run.loop;
    const GridIndex g(r);
    L.DT = a.ZEITV[at(L.ITZEIT)] - L.previous_time;
    const double DT = L.DT;
    Iteration s;
    operating_state(state, run, s);

    int AKT = 1;
    // In the first iteration the change is thus measured against the start of the step, later
    // against the iterate before.
    std::copy(a.TAUS.begin(), a.TAUS.end(), a.TAUSIT0.begin());
    const double now = a.ZEITV[at(L.ITZEIT)];
    bool iterate = true;
    // A tiny step is reported once per run of IKLEIN and passed over without a solve; with IKLEIN
    // at 1, later tiny steps are solved as long as DT is positive.
    if (DT <= 1e-5 && r.IKLEIN <= 0) {
        const common::FVal v[] = {L.KPER, DT};
        write_console_and_error_file(state.units, kSmallStep, v);
        (void)common::console::read_line();
        r.IKLEIN = 1;
        iterate = false;
    } else if (DT <= 0.0) {
        iterate = false;
    }
    // The closed water loop: the head's waste heat, while it would take the
    // inflow beyond the admissible range, is cut to what the water takes up
    // to that range's bound (decided at the step's start and, once the
    // iterate passes it, for the rest of the step).
    const bool closed_loop = L.ISTATUS == -3 && r.MZIRK > 0.0;
    double cap = kNoInflowCap;
    const auto check_cap = [&](const std::vector<double>& T) {
        // NaN stands for no cap. Once set, the cap stays for the rest of the step, and the result
        // is true only in the call that sets it.
        if (!closed_loop || !std::isnan(cap)) return false;
        const double Tr = return_top_temperature(r, T);
        // The inflow the full waste heat would give. With a return of 30, a rate of 1, a specific
        // heat of 4200 and QABW0 42000 it is 40; a TMAXR of 35 then becomes the cap.
        const double Tin = Tr + r.QABW0 / (r.MZIRK * STOFFE(state, 3, Tr, a.STOFFR));
        if (Tin > r.TMAXR) cap = r.TMAXR;
        if (Tin < r.TMINR) cap = r.TMINR;
        return !std::isnan(cap);
    };
    L.loop_heat = 0.0;
    L.borehole_heat = 0.0;
    check_cap(a.TAUSALT);
    bool warned = false;
    while (iterate) {
        bool done = false;
        s.Qp = 0.0;
        for (L.IT = 1; L.IT <= r.ITMAXR && !done; ++L.IT) {
            // Leaves the whole function: the books, the phase change and the end copies below are
            // skipped too.
            if (r.BETRSTD > k0999 && (1.0 - r.BETRSTD) * 172800.0 / r.SCHRITTZ > DT) return;
            std::copy(a.TAUS.begin(), a.TAUS.end(), a.TAUSIT.begin());
            TOPOW(state, a, DT, L.IT, AKT, L.ISTATUS, cap);
            const int ITER = solve_step_system(state, a);
            // Reported once per step however many iterations fail; the iteration goes on with the
            // correction the solver left.
            if ((ITER == LINBCGU_BREAKDOWN || ITER == -999) && !warned) {
                warned = true;
                const common::FVal v[] = {ITER, L.KPER, L.KSCHR};
                write_console_and_error_file(state.units, kSolverWarning, v);
                ++r.NWARNR;
            }
            const int stored = new_temperatures(r, a, s, L.IT);
            if (stored != r.N) {
                common::console::write_line(" Zaehl-Fehler in feldout.for ");
                common::console::write_list({"  ngg=", r.N, "  m=", stored});
                common::stop_run(common::EXIT_ERROR, "");
            }
            std::copy(a.TAUS.begin(), a.TAUS.end(), a.TAUSIT0.begin());
            std::copy(a.TAUS.begin(), a.TAUS.end(), a.TAUSIT.begin());
            if (r.ITANZ >= 1) {
                if (r.IRING > 0)
                    common::console::write_formatted(kIteration3D,
                                                     {L.IT, AKT, ITER, s.jerr, s.ierr, s.kerr, s.change});
                else
                    common::console::write_formatted(kIteration2D, {L.IT, AKT, ITER, s.ierr, s.kerr, s.change});
            }
            const bool capped_now = check_cap(a.TAUS);
            // injection_control is called first so that it always adjusts the inflow. A cap found
            // just now forces another iteration, because this field was solved without it.
            done = injection_control(state, run, s, L.IT) && !capped_now;
            if (done) break;
        }
        if (!done && r.MZIRK > 0.0 && s.change > r.GENAU) {
            const common::FVal v[] = {L.KPER, L.KSCHR, now / r.SEKTAG, s.ierr, s.kerr, s.change};
            write_console_and_error_file(state.units, kNoConvergence, v);
            ++r.NWARNR;
            if (s.change > 10.0 * r.GENAU) {
                common::console::write_line(" Wähle kleinere Zeitschritte oder größere Genauigkeitsschranke !");
                wait_for_enter_at_terminal();
            }
        }
        iterate = false;
        // With the inflow no colder than the return the loop would take no heat, so the flow is
        // stopped and the step repeated from its start temperatures. MZIRK is then 0, which keeps
        // this condition from holding again.
        if (r.IALLEW != 0 && r.QSTRESS > 10.0 && r.MZIRK > 0.0 && r.TINJ >= return_top(r, a)) {
            r.MZIRK = 0.0;
            std::copy(a.TAUSALT.begin(), a.TAUSALT.end(), a.TAUS.begin());
            iterate = true;
        }
    }
    // A loop that runs out leaves IT one too high: with ITMAXR 20 it stands at 21 and is brought
    // back to 20.
    L.IT = std::min(L.IT, std::max(r.ITMAXR, 1));
    if (closed_loop && DT > 1e-5 && r.MZIRK > 0.0 && L.IT >= 1) {
        L.loop_heat = loop_head_heat(state, a, cap);
        // Kept side by side as heat over time; the two sums drift apart by what the cap withheld.
        L.waste_heat_asked += r.QABW0 * DT;
        L.waste_heat_given += L.loop_heat * DT;
    }

    // The books of the step take the field as the solve left it, before the
    // phase-change bookkeeping moves cells to their freezing temperature.
    if (DT > 0.0) L.borehole_heat = borehole_fluid_heat(state, a, DT);

    // Clamping in earlier iterations is harmless if later ones come back into range; only cells
    // still clamped in the last allowed iteration of an unconverged step are reported.
    if (s.change > r.GENAU && s.clamped > 0 && s.clamp_it >= r.ITMAXR) {
        // Both extremes must lie outside the rings for the short text. If only one bound was
        // passed, the other index is 0 and, with rings present, the text with j is used.
        const bool flat = r.IRING <= 0 || (s.imin > r.IRING && s.imax > r.IRING);
        if (flat) {
            const common::FVal v[] = {now / r.SEKTAG, s.clamp_it, s.clamped, s.imin, s.kmin, s.tmin, r.TMINR,
                                      s.imax, s.kmax, s.tmax, r.TMAXR};
            write_console_and_error_file(state.units, kRange2D, v);
        } else {
            const common::FVal v[] = {now / r.SEKTAG, s.clamp_it, s.clamped, s.jmin, s.imin, s.kmin, s.tmin,
                                      r.TMINR, s.jmax, s.imax, s.kmax, s.tmax, r.TMAXR};
            write_console_and_error_file(state.units, kRange3D, v);
        }
        ++r.NWARNR;
    }

    surface_ice_cells(r, a, DT, L.QEISSUM);
    freezing_and_thawing(r, a, DT);
    std::copy(a.TAUS.begin(), a.TAUS.end(), a.TAUSV.begin());
    // The next step starts from this field, after the phase change, so the copies must follow the
    // two calls above.
    std::copy(a.TAUS.begin(), a.TAUS.end(), a.TAUSALT.begin());
    (void)g;
}

}  // namespace calvex::ringpipe
