// transport_pass and its failure ladder. Messages go to the console, and
// those the run must keep also to the listing (STEUERCOM.LSTUNIT).
#include "brisol/flowsolution/transport_pass.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "brisol/flowsolution/phase_fluxes.h"
#include "brisol/model/listing.h"
#include "brisol/properties/liquid_properties.h"
#include "brisol/properties/property_access.h"
#include "common/console.h"
#include "common/edit_format.h"
#include "common/paths.h"

namespace brisol {
namespace {

namespace console = common::console;

// The freezing iteration of a temperature solve: the largest change of the
// phase relation accepted (K) and the solves at most.
constexpr double LATENT_TOL = 1.0e-6;
constexpr int LATENT_ROUNDS = 50;

constexpr std::string_view FMT_BANNER = "(1X,A,I3,3X,A,A,I7,A)";
constexpr std::string_view FMT_TEXT = "(1X,A)";
constexpr std::string_view FMT_REPORT = "(1X,A,I3,A,I7,A,1PE12.5,A,1PE12.5,A,I3)";
constexpr std::string_view FMT_REPORT_NEG = "(1X,A,I3,A,I7,A,1PE12.5,A,1PE12.5,A,I3,A,I6,A,I6,A)";
constexpr std::string_view FMT_REPORT_T = "(1X,A,I3,A,I7,A,1PE12.5,A,1PE12.5,A,A)";
constexpr std::string_view FMT_ACCURACY = "(1X,A,A,I1,A,1PE10.3,A,I3)";
constexpr std::string_view FMT_NOCONV = "(1X,A,A,I3)";
constexpr std::string_view FMT_CONTINUED = "(1X,A,1PE10.3,A,1PE10.3)";
constexpr std::string_view FMT_REDUCTION = "(1X,A,1PE10.3,A,1PE10.3,A,I4,A,I2,A,I6)";
constexpr std::string_view FMT_LAST_SOLVER = "(1X,A,I7,A,1PE10.3,A,1PE10.3)";
constexpr std::string_view FMT_ERROR_STAGE = "(1X,A,A,1PE12.5,A,1PE12.5,A,A,I3)";
constexpr std::string_view FMT_ERROR_LAST = "(1X,A,I5,A,1PE12.5,A,1PE12.5,A,A,I3)";
constexpr std::string_view FMT_BOUNDS_TIME = "(1X,A,A,1PE12.5)";
constexpr std::string_view FMT_BOUNDS_LAST = "(1X,A,A,I5,A,1PE12.5)";
constexpr std::string_view FMT_WORST = "(A,3I5,2X,3(1PE12.5,1X),A,I3)";
constexpr std::string_view FMT_TOTAL_IT = "(20X,A,I4,A,I6,A,I6,A)";
constexpr std::string_view FMT_TOTAL_MAX = "(20X,A,I6,A,1PE12.5,A,I6,A,I6,A,1PE12.5,A)";

// Names are cut or filled to exactly 30 characters so that the banner columns line up.
std::string first30(const std::string& name) {
    std::string s = name.substr(0, std::min<std::size_t>(30, name.size()));
    s.resize(30, ' ');
    return s;
}

// The cascade stage's warning of a component without a range check.
void error_stage(State& st, const CoupledStepState& cs, int stage, int m, int ngg, double err) {
    // Stages count from 1, so the tables are read at stage - 1. Stage 4 has no entry and takes the
    // branch that announces acceptance.
    static constexpr std::string_view ORDINAL[3] = {"FIRST", "SECOND", "THIRD"};
    static constexpr std::string_view NOW[3] = {
        " Now 0.25-WEIGHTING of cross dispersion !",
        " Now 0.0-WEIGHTING (explicit) of cross dispersion !",
        " Now neglecting of cross dispersion in all cells !"};
    if (stage <= 3) {
        to_console_then_listing(
            st, FMT_ERROR_STAGE,
            {"WARNING: After " + std::string(ORDINAL[stage - 1]) + " full iteration",
             " at time = ", cs.time, ", error = ", err, " kg/kg", ", Comp.=", m});
        to_console_then_listing(st, NOW[stage - 1]);
    } else {
        to_console_then_listing(st, FMT_ERROR_LAST,
                                {"WARNING: After FOURTH full iteration: NAK = ", ngg, " at time = ",
                                 cs.time, ", error = ", err, " kg/kg", ", Comp.=", m});
        to_console_then_listing(st, " Now ACCEPTION of the erroneous concentrations !");
    }
    to_console_then_listing(st, "");
}

// The cascade stage's warning of a range-checked component.
void bounds_stage(State& st, const CoupledStepState& cs, int stage, bool iterated, int m, int ngg,
                  const RangeResult& worst) {
    // The texts must match what next_stage in transport_pass sets for the same stage. With
    // iterated cross dispersion, stage 1 goes to dropping the implicit weight, so the ordinals of
    // stage 2 differ between the two modes.
    std::string first, now;
    switch (stage) {
    case 1:
        if (iterated) {
            to_console_then_listing(
                st, FMT_BOUNDS_TIME,
                {"WARNING: Iteration of CROSS DISPERSION failed", " at time = ", cs.time});
            now = " Now EXPLICIT handling of cross dispersion !";
        } else {
            to_console_then_listing(st, FMT_BOUNDS_TIME,
                                    {"WARNING: After full iteration: most-nonadmissible",
                                     " concentration at time = ", cs.time});
            now = " Now neglecting cross dispersion in NON-ADMISSIBLE, SUPPRESSED cells only !";
        }
        break;
    case 2:
        to_console_then_listing(st, FMT_BOUNDS_TIME,
                                {iterated ? "WARNING: After SECOND full iteration: most-"
                                          : "WARNING: After FIRST full iteration: most-",
                                 "nonadmissible concentration at time = ", cs.time});
        now = " Now neglecting cross dispersion in ALL UPWIND-WEIGHTED cells !";
        break;
    case 3:
        to_console_then_listing(st, FMT_BOUNDS_TIME,
                                {"WARNING: After SECOND full iteration: most-",
                                 "nonadmissible concentration at time = ", cs.time});
        now = " Now FULL NEGLECTING of cross dispersion in all cells !";
        break;
    default:
        to_console_then_listing(
            st, FMT_BOUNDS_LAST,
            {"WARNING: After THIRD full iteration: most-",
             "nonadmissible concentration at NAK= ", ngg, ", time = ", cs.time});
        now = " Now ACCEPTION of the nonadmissible concentrations !";
        break;
    }
    to_console_then_listing(st, FMT_WORST,
                            {" j,i,k, c, cnmin/max =", worst.col, worst.row, worst.lay, worst.value,
                             worst.lower, worst.upper, ", Comp.=", m});
    to_console_then_listing(st, now);
    to_console_then_listing(st, "");
}

}  // namespace

// Each call counts one more reduction in NLOWER. Up to the tenth, the part step is shortened and
// the caller is told to start the pass again; from the eleventh on, the failure is booked in
// noconv and the run continues with the step unchanged. The outcome is therefore "reduced" for a
// repeat and "done" for going on.
TransportOutcome transport_failure(State& st, CoupledStepState& cs, const TransportServices& sv,
                                   int q, int code, double error, double dcmax) {
    to_console_then_listing(st, FMT_NOCONV,
                            {"WARNING: NO CONVERGENCE IN CONCENTRATION ITERATION", ", Comp.=", q});
    // The code -88888 selects the NaN label; other failure codes, including the one from the
    // freezing iteration, are labelled as a plain reduction.
    cs.CRITPROC = code == -88888 ? "solverC-NaN" : "solverC-red";
    ++cs.NLOWER;
    if (cs.NLOWER > 10) {
        to_console_then_listing(
            st, FMT_CONTINUED,
            {"WARNING: Continued, but NO CONVERGENCE IN CONCENTRATION ITERATION, time = ", cs.time,
             ", time step =", cs.DTPART});
        ++cs.noconv;
        WARNNOCONV(st, st.STEUERCOM.LSTUNIT);
        return TransportOutcome::done;
    }
    // The first reduction divides by 10 and later ones by the square root of 10, so two of them
    // make another factor of 10. A step of 1 becomes 0.1, 0.0316, 0.01 and so on, down to about
    // 3.2E-6 after ten.
    const double f = cs.NLOWER == 1 ? 10.0 : 3.1622776601683795;
    cs.DTPART /= f;
    // The factor is cut to a whole number, 10 or 3, and MAXSUBSTEP may lower the NKEEP taken from
    // it. The printed reduction is 1/10 or 1/3, while DTPART itself was divided by the exact
    // factor.
    const int substeps = std::max(1, int(f));
    sv.restore();
    cs.NKEEP = std::min(st.STEUERCOM.MAXSUBSTEP, substeps);
    console::write_line();
    console::write_formatted(
        FMT_REDUCTION,
        {"*** Time step reduction=", double(float(1.0 / substeps)), ", time step= ", cs.DTPART,
         ", substeps= ", cs.NKEEP, ", iteration type=", st.STEUERCOM.ITERSCHEME, ", drysup=", 0});
    console::write_formatted(FMT_LAST_SOLVER, {"Last Solver: It=", code, ", err=", error,
                                               ", max.nonlinearity error:", dcmax});
    return TransportOutcome::reduced;
}

// For each component the pass assembles the system, adds the cross dispersion, solves, writes back
// and checks the values, then accepts them, iterates or moves to the next stage of a cascade. With
// total suppression each component gets a single accepted solve per pass, and the range checks
// come after all components, repeating the pass while further cells are marked. A "reduced"
// outcome leaves at once from the middle of the loops, so the rest of the pass, including gas
// normalisation, is not done for that step.
TransportOutcome transport_pass(State& st, CoupledStepState& cs, const TransportServices& sv) {
    STEUERCOM& sc = st.STEUERCOM;
    const char trans = st.SCHALTER.TRANS;
    if (trans == 'n') return TransportOutcome::done;
    const int ntot = sc.N_comptot, ncomp = sc.N_ncomp, cells = sc.NCELL;
    for (int q = 1; q <= ntot; ++q) sv.storage(q);
    // The pass starts from the old level: only its own clipping is booked.
    st.BILANZCOM.QCLIP.fill(0.0);
    // The count stays 0 unless TRANS is 'y', which makes the loop skip the dissolved components
    // while the temperature may still be solved.
    int ncompunk = 0;
    if (trans == 'y') {
        ncompunk = sv.number_components();
        if (cs.NPCIT <= 1) sv.take_old_level();
    }
    const bool total = cs.negupwind == 0;
    // This range call before the first pass uses iteration index 0, and its counts are dropped.
    if (total)
        for (int q = 1; q <= ncomp; ++q) (void)sv.range(q, 0);
    const bool iterated = st.SCHALTER.DISPLETTER == 'i';
    // At least one iteration is forced, since a MAXITER of 0 would leave the component loop
    // without a solve.
    const int maxiter = std::max(1, sc.MAXITER);
    // This is the closure used when the cross dispersion is explicit. No further iteration is
    // needed then, so practically any finite change passes.
    const double loose = double(1.0e20f);
    // Largest change over all components and passes so far. It is not reset between passes and
    // serves the failure and warning messages.
    double pass_change = 0.0;
    for (int pass = 1;; ++pass) {
        if (sv.share_faces) sv.share_faces();
        for (int m = 1; m <= ntot; ++m) {
            // The conditional yields a string by value, and binding it to the const reference
            // keeps it alive for the loop body. A component beyond the end of the name list gets
            // an empty name.
            const std::string& name = st.FELDDESK.COMPNAMES.size() >= std::size_t(m)
                                          ? st.FELDDESK.COMPNAMES[std::size_t(m - 1)]
                                          : std::string();
            // The complement component is not solved for; its values come from sv.complement()
            // whenever the leading component has changed.
            if (common::trim(name) == "nocomp" || (cs.leading > 0 && m == cs.complement)) continue;
            const bool heat = m > ncomp;
            int ngg = ncompunk;
            if (heat) {
                if (sc.NPhase >= 2 && st.STOFFDAT.IGASPART > 0) sv.phase_change();
                // The flag goes in as ntot and is read back after the call. A negative value
                // solves in any case, a positive one needs temperature unknowns, and 0 needs
                // component unknowns: flag = 0 with ncompunk = 0 skips the solve even if nheat is
                // 5.
                int flag = ntot;
                const int nheat = sv.number_temperature(flag);
                const bool go = flag < 0 || (flag > 0 && nheat > 0) || (flag == 0 && ncompunk > 0);
                if (!go) {
                    // No temperature unknown left, as when every cell is held at
                    // its freezing temperature: the assembly still gives the wells'
                    // heat and the conductances, and the cells in phase change go on
                    // exchanging their latent heat.
                    if (nheat == 0) {
                        sv.assemble(m, 1);
                        sv.freeze();
                    }
                    continue;
                }
                ngg = nheat;
            } else if (ncompunk <= 0) {
                continue;
            } else if (sc.IDUAL == 1 && st.KOMPLIST.LIQLIST[std::size_t(m - 1)] == m) {
                ngg = 2 * ncompunk;  // the immobile block follows the mobile unknowns
            }
            const double tol = st.STOFFDAT.EPS[std::size_t(m - 1)];
            // This refers to the stored solver tolerance, so it carries over to later calls. It is
            // lowered here but not raised: with tol = 1E-3 a component value of 1E-2 becomes 1E-4,
            // while 1E-6 stays.
            double& running = cs.soltol[std::size_t(m - 1)];
            if (heat) running = std::min(tol * 1.0e-6, running);
            else if (running > 0.1 * tol) running = 0.1 * tol;
            // The lists map a component to phase 1 (liquid, also used for heat), 2 (gas) or 3
            // (solid). A component found in none of them is skipped.
            int phase = 0;
            if (heat || st.KOMPLIST.LIQLIST[std::size_t(m - 1)] == m) phase = 1;
            else if (st.KOMPLIST.GASLIST[std::size_t(m - 1)] == m) phase = 2;
            else if (st.KOMPLIST.SOLIDLIST[std::size_t(m - 1)] == m) phase = 3;
            else continue;
            // Weight of the cross dispersion: above 0 it is called in each iteration, at 0 it is
            // handled explicitly with one call at the start of a stage.
            double weight = iterated ? 0.5 : 0.0;
            if (cs.IREPORT == 0)
                console::write_formatted(FMT_BANNER,
                                         {"----- Component ", m, first30(name),
                                          ",  Number of Unknowns = ", ngg, "   ---------"});
            if (total && m == 1 && pass == 1 && cs.IREPORT == 0)
                console::write_formatted(
                    FMT_TEXT, {"----- All components with TOTAL NEGATIVE UPWIND suppression "});
            // A gas phase with one component needs no equation, since its share is fixed by the
            // phase being present.
            if (phase == 2 && props::NGASCOMP(st) == 1) {
                sv.single_gas(m);
                continue;
            }
            if (phase == 3) {
                // These values follow from the dissolved partner by the isotherm, so no system is
                // solved for them.
                sv.third_list(m);
                sv.renew_copy(m);
                continue;
            }
            // A BOUNDLIST entry of 0 means the component is range-checked and takes the bounds
            // cascade. Heat and the remaining components are judged by their largest change and
            // take the error cascade.
            const bool ranged = !heat && st.KOMPLIST.BOUNDLIST[std::size_t(m - 1)] == 0;
            // This state belongs to one component. The stage counts cascade steps, the level tells
            // the cross service how much of the cross dispersion to neglect, and clean counts
            // successive solves with no value out of range.
            int stage = 0, level = 1, clean = 0, latent_rounds = 0;
            bool next_component = false, same = false;
            // No value, code or flow has changed since the last cross call.
            bool untouched = false;
            TransportSolve solved;
            RangeResult counts;
            // The next stage of the bounds cascade: true when it accepts the values.
            auto next_stage = [&] {
                ++stage;
                if (cs.IREPORT == 0) bounds_stage(st, cs, stage, iterated, m, ngg, counts);
                // Stage 4 accepts the values as they are. The non-convergence is booked whether or
                // not the report cycle prints the warning.
                if (stage > 3) {
                    WARNNOCONV(st, sc.LSTUNIT);
                    if (cs.leading > 0) sv.complement();
                    return true;
                }
                // An iterated run first drops the weight from 0.5 to 0 at level 1, then goes to
                // levels 3 and 4. A run that is explicit from the start takes levels 2, 3 and 4
                // instead.
                if (stage == 1 && iterated) weight = 0.0;
                else level = stage + 1;
                return false;
            };
            // Setting g to 0 before continuing makes the increment start the count again at 1. The
            // restarts are bounded by the stage and latent-round counters, except for the one
            // after compact, which relies on compact returning 0 in the end.
            for (int g = 1; g <= maxiter && !next_component; ++g) {
                // After a solve that changed nothing the assembly would repeat
                // itself: only the cross dispersion of the next stage differs.
                const bool reused = same && !heat && sv.reuse;
                if (reused) {
                    sv.reuse(m);
                } else {
                    sv.assemble(m, phase);
                    sc.EXPENSEC += 3.0 * cells;
                }
                // The permission to reuse holds for one iteration; a later stage must earn it
                // again.
                same = false;
                // Level 4 has no cross dispersion at all. Below that, an explicit term is
                // evaluated in the first iteration of a stage and then stays as it is.
                const bool call = level <= 3 && (g == 1 || weight != 0.0);
                // When nothing has moved since the last cross call, regate is tried first; if it
                // is absent or returns false, the full cross call is made.
                if (!(untouched && sv.regate && sv.regate(m, g, weight, level, call)))
                    sv.cross(m, g, weight, level, call);
                // The solve that follows may change the values, so the mark is cleared here and
                // set again only on the path that skips the solve.
                untouched = false;
                if (call) sc.EXPENSEC += 3.0 * cells;
                // A stage whose cross dispersion moves no value by more than the
                // last solve's closure would only repeat that solve: its values
                // stand, and the cascade goes on.
                if (reused && counts.outside > 0 && sv.settled && sv.settled(m, solved.error)) {
                    // The counts still describe the last real solve, which is why the cascade can
                    // go on without a new one. No cell was newly marked by this stage, so that
                    // number is zeroed for the warning texts and the unchanged test.
                    sv.keep_solved_cross(m);
                    counts.marked = 0;
                    if (next_stage()) break;
                    same = true;
                    untouched = true;
                    g = 0;
                    continue;
                }
                // A positive return means the system was altered, so the assembly has to be done
                // again from iteration 1.
                if (sv.compact(m, ngg) > 0) {
                    g = 0;
                    continue;
                }
                double soltol = running;
                // Up to three attempts are made, with both tolerances ten times looser each time.
                // With tol = 1E-3 and running = 1E-4 the third uses 1E-1 and 1E-2. The looser
                // value is local, so the next solve starts again from the stored tolerance.
                for (int t = 0;; ++t) {
                    solved = sv.solve(m, ngg, tol * double(float(std::pow(10.0, t))), soltol);
                    sc.EXPENSEC += std::abs(solved.code) * double(ngg);
                    if (solved.code >= 0) break;
                    // The NaN code ends the attempts at once, since it is not treated as a matter
                    // of accuracy.
                    if (solved.code == -88888 || t + 1 > 2) {
                        if (transport_failure(st, cs, sv, m, solved.code, solved.error, pass_change) ==
                            TransportOutcome::reduced)
                            return TransportOutcome::reduced;
                        next_component = true;
                        break;
                    }
                    cs.CRITPROC = "solverC-red";
                    cs.solvertest = 1;
                    soltol = std::pow(10.0, t + 1) * running;
                    const std::string line = common::format_line(
                        FMT_ACCURACY, {"WARNING: Accuracy decreasing IN CONCENTRATION",
                                       " SOLVER, ite= ", t + 1, ",  TOLc= ", soltol, ", Comp.=", m});
                    // The first loosening goes to the console alone; the second is also kept in
                    // the listing.
                    if (t + 1 >= 2)
                        to_console_then_listing(st, line);
                    else console::write_line(line);
                }
                // After a failure that the ladder lets pass, the component is left before
                // write_back, so the failed solution is not taken over.
                if (next_component) break;
                // The order below matters: the values are written, the complement follows the
                // leading component, the range check sees both, and the copy is renewed last so
                // that it holds the checked values.
                const double dmax = sv.write_back(m, ngg);
                pass_change = std::max(pass_change, dmax);
                if (m == cs.leading) sv.complement();
                // Fresh counts keep heat and total-suppression runs from carrying over the numbers
                // of an earlier iteration.
                counts = RangeResult{};
                if (!total && ranged) {
                    counts = sv.range(m, g);
                    // The complement is formed again after the range check, so that it agrees with
                    // the values as the check left them.
                    if (cs.leading > 0) sv.complement();
                    clean = counts.outside == 0 ? clean + 1 : 0;
                }
                sv.renew_copy(m);
                if (cs.IREPORT == 0) {
                    if (heat)
                        console::write_formatted(
                            FMT_REPORT_T,
                            {"Solver-C: IT-t=", g, " It-s=", solved.code, " dT-max=", dmax,
                             " error=", solved.error, " K", ", Comp.= temperature"});
                    else if (!total)
                        console::write_formatted(
                            FMT_REPORT_NEG,
                            {"Solver-C: IT-c=", g, " It-s=", solved.code, " dC-max=", dmax,
                             " error=", solved.error, ", Comp.=", m, ", NEGconc.= ", counts.outside,
                             ", delta-NEG.UPWIND in", counts.marked, " cells"});
                    else
                        console::write_formatted(
                            FMT_REPORT, {"Solver-C: IT-c=", g, " It-s=", solved.code,
                                         " dC-max=", dmax, " error=", solved.error, ", Comp.=", m});
                }
                // The latent heat of freezing: the solve is repeated until the
                // phase relation no longer changes the temperatures it gives.
                if (heat && sv.latent) {
                    const double moved = sv.latent();
                    // The threshold follows the solver error so that the loop does not chase
                    // noise: an error of 1E-8 K gives 1E-6 K, an error of 1E-6 K gives 1E-5 K.
                    if (moved > std::max(LATENT_TOL, 10.0 * solved.error)) {
                        // The first 49 rounds over the threshold repeat the solve; the 50th goes
                        // to the failure ladder, with the negative round limit in place of a
                        // solver code.
                        if (++latent_rounds < LATENT_ROUNDS) {
                            g = 0;
                            continue;
                        }
                        if (transport_failure(st, cs, sv, m, -LATENT_ROUNDS, moved, pass_change) ==
                            TransportOutcome::reduced)
                            return TransportOutcome::reduced;
                    }
                }
                const double bound = weight != 0.0 ? tol : loose;
                // Total suppression judges the values after all components are solved, so one
                // solve is enough here.
                if (total) break;
                if (ranged) {
                    if (clean > 0 && dmax <= bound) {
                        // Clipping changes values, so the copy and the complement are both brought
                        // up to date before the component is left.
                        sv.clip(m);
                        sv.renew_copy(m);
                        if (cs.leading > 0) sv.complement();
                        break;
                    }
                    // A solve whose largest change lies within the solver's own
                    // closure and that suppressed no further cell hands the next
                    // iteration the system it has just solved: iterating on cannot
                    // make the values admissible, so the cascade goes on at once.
                    const bool unchanged = counts.marked == 0 && dmax <= solved.error;
                    // Ordinary iteration goes on while iterations remain and the last solve still
                    // changed something.
                    if (g < maxiter && !unchanged) continue;
                    // The bounds cascade.
                    if (next_stage()) break;
                    // Reuse of the assembled system is allowed only if the last solve left the
                    // values unchanged; after a stage reached by running out of iterations the
                    // system is assembled again.
                    same = unchanged;
                    g = 0;
                } else {
                    // With explicit cross dispersion the bound is the loose one, so the first
                    // solve normally ends here. The tolerance counts only while the weight is
                    // above 0.
                    if (dmax <= bound) break;
                    if (g < maxiter) continue;
                    // The error cascade.
                    ++stage;
                    if (cs.IREPORT == 0) error_stage(st, cs, stage, m, ngg, dmax);
                    // A fourth failure accepts the values by leaving the loop; unlike the bounds
                    // cascade, this path does not call WARNNOCONV.
                    if (stage > 3) break;
                    // The weight goes from 0.5 to 0.25 and then to 0; the third stage leaves out
                    // the cross dispersion altogether.
                    if (stage == 1) weight = 0.25;
                    else if (stage == 2) weight = 0.0;
                    else level = 4;
                    g = 0;
                }
            }
            // The freezing step runs once the temperature is final, also when the solve was given
            // up and the run continued.
            if (heat) sv.freeze();
        }
        const int ngas = props::NGASCOMP(st);
        // With two gases and a leading component the complement already closes the sum, so scaling
        // is left out for that case.
        if ((ngas > 2 || (ngas == 2 && cs.leading == 0)) && sc.NPhase >= 1) sv.normalise_gas();
        if (!total) break;
        // The total negative-upwind suppression over all components.
        int neg = 0, delta = 0;
        for (int q = 1; q <= ncomp; ++q) {
            // The index 100 + pass, for instance 101 after the first pass, marks this as the check
            // at the end of a pass.
            const RangeResult r = sv.range(q, 100 + pass);
            neg += r.outside;
            delta += r.marked;
        }
        // Another pass is worthwhile only if this one marked further cells. Values still out of
        // range with no new mark end the loop and are clipped below.
        if (delta == 0 || pass >= maxiter) {
            // Stopping at the iteration limit with cells still being marked is reported whatever
            // the report cycle is.
            if (delta > 0) {
                console::write_line();
                console::write_line(" WARNING: Total NEG.UPWIND not convergent !");
                console::write_formatted(FMT_TOTAL_MAX,
                                         {" Step= ", st.NAMENCOM.STEPNO, ", Time= ", cs.time,
                                          ", NEGconc= ", neg, ", delta-TOTAL NEG.UPWIND= ", delta,
                                          ",DC-error= ", 100.0 * pass_change, " %"});
            } else if (cs.IREPORT == 0) {
                console::write_formatted(FMT_TOTAL_IT,
                                         {"IT =", pass, ", NEGconc.= ", neg,
                                          ", delta-Total NEG.UPWIND in ", delta, " cells"});
            }
            for (int q = 1; q <= ncomp; ++q) {
                // Components without a range check are not clipped.
                if (st.KOMPLIST.BOUNDLIST[std::size_t(q - 1)] != 0) continue;
                sv.clip(q);
                sv.renew_copy(q);
            }
            break;
        }
        if (cs.IREPORT == 0)
            console::write_formatted(
                FMT_TOTAL_IT, {"IT =", pass, ", NEGconc.= ", neg, ", delta-Total NEG.UPWIND in ",
                               delta, " cells"});
    }
    return TransportOutcome::done;
}

void third_list_values(const State& st, PropertyTables& pt, int q, int isotherm, int kinetic,
                       double dt, std::span<double> conc, std::span<const double> concim,
                       std::span<const double> sp1, std::span<const double> sp2,
                       std::span<const double> rate, std::span<const double> pliq,
                       std::span<const int> code, std::span<const int> phreeqc) {
    const std::size_t n = std::size_t(st.STEUERCOM.NCELL);
    // A negative LIQLIST entry of a solid component names its dissolved partner: -2 means
    // component 2. Zero or a positive entry has no partner, and conc is left untouched.
    const int l = -st.KOMPLIST.LIQLIST[std::size_t(q - 1)];
    if (l < 1) return;
    // Component slices lie one after another, so with n = 100 component 3 starts at index 200.
    const std::size_t sq = std::size_t(q - 1) * n, sl = std::size_t(l - 1) * n;
    // A fixed liquid has its one density in every cell and state.
    const FixedLiquid fixed = fixed_liquid(st, pt, pliq, conc);
    for (std::size_t m = 0; m < n; ++m) {
        // Inactive cells keep their values, as do cells with a non-zero phreeqc mark; an empty
        // phreeqc span marks none.
        if (code[m] == 0 || (!phreeqc.empty() && phreeqc[m] != 0)) continue;
        // In dual-porosity runs the solid is in balance with the immobile water where that holds a
        // non-zero concentration, and otherwise with the mobile water.
        const bool immobile = st.STEUERCOM.IDUAL == 1 && concim[sl + m] != 0.0;
        const std::span<const double> from = immobile ? concim : std::span<const double>(conc);
        const double c = from[sl + m];
        // The density function counts cells from 1, hence the + 1. It must read the same water as
        // the concentration, so it gets the chosen span.
        const double rho = fixed.fixed ? fixed.rho : rhol(st, pt, pliq, int(m) + 1, from);
        const double k1 = sp1[sq + m], k2 = sp2[sq + m];
        // An isotherm code other than 1, 2 or 3 leaves 0, which is then stored.
        double v = 0.0;
        // Linear sorption, proportional to the mass concentration c * rho.
        if (isotherm == 1) v = c * k1 * rho;
        else if (isotherm == 2) v = k1 * std::pow(c, k2);
        else if (isotherm == 3) v = k1 * c * rho / (k2 * c * rho + 1.0);
        // An implicit first-order decay over the step: dt = 10 and a rate of 0.1 halve the value.
        // Cells with a negative code are held and not reduced.
        if (kinetic == 1 && code[m] > 0) v /= dt * rate[sq + m] + 1.0;
        conc[sq + m] = v;
    }
}

// The single gas has share 1 wherever gas can be present and 0 in fully saturated cells. In a run
// with one phase sw is not read, so it may be empty there.
void single_gas_values(const State& st, int q, std::span<double> conc, std::span<const double> sw,
                       std::span<const int> code) {
    const std::size_t n = std::size_t(st.STEUERCOM.NCELL), sq = std::size_t(q - 1) * n;
    const bool two = st.STEUERCOM.NPhase >= 2;
    for (std::size_t m = 0; m < n; ++m)
        if (code[m] != 0) conc[sq + m] = !two || sw[m] < 1.0 ? 1.0 : 0.0;
}

// Scales the gas shares of each active cell so that they add up to 1, separately in conc and
// second. Cells with practically no gas phase are cleared instead, and this is signalled to the
// caller through the sign of DTPART.
void normalise_gas_values(const State& st, std::span<double> conc, std::span<double> second,
                          std::span<const double> sw, std::span<const int> code, double& DTPART) {
    const STEUERCOM& sc = st.STEUERCOM;
    const std::size_t n = std::size_t(sc.NCELL);
    const bool two = sc.NPhase >= 2;
    if (sc.NPhase < 1) return;
    for (std::size_t m = 0; m < n; ++m) {
        // Cells with a negative code are left alone as well as inactive ones, so prescribed shares
        // are not rescaled.
        if (code[m] <= 0) continue;
        if (two && sw[m] > 0.999999) {
            for (int g = 1; g <= sc.N_ncomp; ++g)
                if (props::in_gas_list(st, g) && g != st.STOFFDAT.IGASPART) {
                    conc[std::size_t(g - 1) * n + m] = 0.0;
                    // The sign is the signal and the length is kept. Taking the absolute value
                    // first keeps the sign negative when several cells or gases come here.
                    DTPART = -std::abs(DTPART);
                }
            // No scaling follows, as the sum would hold at most the IGASPART share; second is not
            // changed in such a cell.
            continue;
        }
        for (std::span<double> c : {conc, second}) {
            // The second array is optional, and an empty span is passed over.
            if (c.empty()) continue;
            double sum = 0.0;
            for (int g = 1; g <= sc.N_ncomp; ++g)
                if (props::in_gas_list(st, g)) sum += c[std::size_t(g - 1) * n + m];
            // A sum near zero is not divided by, so such shares stay as they are. Shares of 0.6
            // and 0.2 add up to 0.8 and become 0.75 and 0.25.
            if (sum > 1.0e-10)
                for (int g = 1; g <= sc.N_ncomp; ++g)
                    if (props::in_gas_list(st, g)) c[std::size_t(g - 1) * n + m] /= sum;
        }
    }
}

}  // namespace brisol
