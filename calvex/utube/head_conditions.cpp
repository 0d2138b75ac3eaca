// Head conditions and circulation control of a time step.
#include "calvex/utube/head_conditions.h"

#include <algorithm>
#include <cmath>

#include "calvex/jobinput/fluid_properties.h"
#include "calvex/jobinput/job_error_file.h"
#include "common/console.h"
#include "common/edit_format.h"

namespace calvex {

namespace {

// ZSTEUER value that stops the later steps of a phase from imposing circulation. It also matches
// none of the values circulation_control tests, so no flow is adjusted while it stands.
constexpr int kBlocked = -99;
// Single-precision values widened to double: 0.1f is about 0.1000000015, not 0.1. Plain double
// literals would shift the thresholds slightly.
const double kHundredth = double(0.01f);
const double kTenth = double(0.1f);
const double kNine = double(0.9f);
const double kEleven = double(1.1f);

// Takes four values in this order: time in days, outlet temperature, limit temperature, new rate.
// The two formats below take the same order, so the lists passed to report must keep it.
constexpr std::string_view kAirConditioningFormat =
    "(/,' ACHTUNG: Zeit=',1P,E10.3,' d, Zirkulationsrate verkleinert wegen zu hoher "
    "Vorlauftemperatur der Klimananlage !',/,' Taustritt=',1P,E9.2,', Tmax=',1P,E9.2,"
    "', neue Zirkulationsrate=',1P,E9.2,' l/s')";
constexpr std::string_view kRaiseFormat =
    "(/,' ACHTUNG: Zeit=',1P,E10.3,' d, Zirkulationsrate vergrößert wegen zu hoher "
    "Ansaugtemperatur der Wärmepumpe !',/,' Taustritt=',1P,E9.2,', Tmin=',1P,E9.2,"
    "', neue Zirkulationsrate=',1P,E9.2,' l/s')";
constexpr std::string_view kLowerFormat =
    "(/,' ACHTUNG: Zeit=',1P,E10.3,' d, Zirkulationsrate verkleinert wegen zu geringer "
    "Ansaugtemperatur der Wärmepumpe !',/,' Taustritt=',1P,E9.2,', Tmin=',1P,E9.2,"
    "', neue Zirkulationsrate=',1P,E9.2,' l/s')";

// Scales the flow by QSOND / QNENN once the load is more than about 1 percent below nominal: QNENN
// 5000 and QSOND 3000 give 0.6 of the flow. A load above nominal is not scaled up.
double part_load(const EWSCOM& e, double flow) {
    if (e.QNENN - e.QSOND > kHundredth * e.QNENN) return flow * e.QSOND / e.QNENN;
    return flow;
}

// The two mass flows are equal with opposite signs, inflow positive and outflow negative, so the
// circuit stays balanced. TEIN must be settled before the call, because it is stored here as the
// entry temperature.
void water_head_records(EWSCOM& e, UTubeArrays& a, double mass) {
    if (e.IAUS < 1 || e.IEIN < 1 || e.ITURN < 1) return;  // no water circuit
    a.saeule(18, e.ITURN, e.IEIN) = mass;
    a.saeule(18, 1, e.IAUS) = -mass;
    a.saeule(19, e.ITURN, e.IEIN) = e.TEIN;
}

void report(State& state, std::string_view format, std::initializer_list<common::FVal> v) {
    write_console_and_error_file(state.units, format, v);
    ++state.ewscom.NWARN;
}

}  // namespace

// Writes MKM into the refrigerant columns and, for |KREISTYP| of 5 or more, `water` into every
// layer of the column pair IEIN and IAUS. With copy_head_code the code already in layer 1 of IAUS
// is spread downwards, so the caller must have set it; otherwise `code` overwrites layer 1 too.
void refrigerant_head_records(EWSCOM& e, UTubeArrays& a, const std::string& plant, int code,
                              double water, bool copy_head_code) {
    const int k0 = e.KFILM0 + 1;
    if (e.IKM3 >= 1 && k0 <= e.kma) a.saeule(18, k0, e.IKM3) = e.MKM;
    if (e.IKM1 >= 1 && k0 <= e.kma)
        a.saeule(18, k0, e.IKM1) = e.QSOND < 0.0 && plant.size() > 1 && plant[1] == 'd' ? e.MKM
                                                                                      : -e.MKM;
    if (e.IKMZ > 0) a.saeule(18, 1, e.IKMZ) = e.MKM;
    if (std::abs(e.KREISTYP) < 5 || e.IAUS < 1 || e.IEIN < 1) return;
    const int n = e.kmai[static_cast<std::size_t>(e.IAUS - 1)];
    const double head = a.saeule(1, 1, e.IAUS);
    for (int k = 1; k <= n; ++k) {
        a.saeule(1, k, e.IAUS) = copy_head_code ? head : code;
        a.saeule(1, k, e.IEIN) = -1.0;
        for (int f : {18, 21, 6}) {
            a.saeule(f, k, e.IEIN) = water;
            a.saeule(f, k, e.IAUS) = -water;
        }
    }
}

// Adjusts MKREIS from the outlet temperature, for head codes -4 and -2 only. ZSTEUER 0 lets the
// temperatures decide, while -6, 12 and 2 force a branch. IAUS and IEIN must be at least 1, which
// the caller checks.
void circulation_control(State& state, UTubeArrays& a, std::span<const double> FLUESSTAB,
                         int c, double time) {
    EWSCOM& e = state.ewscom;
    if (e.MKREIS <= 0.0) return;
    const double tout = a.TEMP[a.cell(e.IAUS, 1)];
    const double days = time / e.SEKTAG;
    auto litres = [&](double m) { return m * 1000.0 / STOFFE(state, 2, tout, FLUESSTAB); };
    bool controlled = false;
    if (c == -4) {
        const bool control = e.ZSTEUER == 0
                                 ? e.TKLIMAX >= tout && e.TKLIMAX - tout < 6.0
                                 : e.ZSTEUER == -6;
        if (control) {
            // The rate shrinks linearly with the margin to TKLIMAX: a margin of 3.5 K gives half
            // of MNOM. The floor of a tenth also catches a negative margin, possible when ZSTEUER
            // is -6.
            const double m = std::max((e.TKLIMAX - tout) * e.MNOM / 7.0, kTenth * e.MNOM);
            // MKREIS still holds the previous rate here, so the warning must come before the
            // assignment. It appears only for a drop of more than 10 percent.
            if (m < e.MNOM && m < 0.9 * e.MKREIS)
                report(state, kAirConditioningFormat, {days, tout, e.TKLIMAX, litres(m)});
            e.MKREIS = m;
            controlled = true;
        }
    } else if (c == -2) {
        const double tin = a.saeule(19, e.ITURN, e.IEIN);
        const double spread = tout - tin;
        const bool raise = e.ZSTEUER == 12 || (e.ZSTEUER == 0 && spread > 12.0);
        const bool lower =
            !raise && (e.ZSTEUER == 2 || (e.ZSTEUER == 0 && tin <= tout && spread < 2.0));
        if (raise) {
            // Keeps flow times spread constant while aiming at 10 K: 15 K at 0.4 becomes 0.6,
            // since 15 * 0.4 = 10 * 0.6. Twice MNOM is the ceiling.
            const double m = std::min(spread * e.MWASSER / 10.0, 2.0 * e.MNOM);
            if (m > e.MNOM && m > kEleven * e.MKREIS)
                report(state, kRaiseFormat, {days, tout, tin, litres(m)});
            e.MKREIS = m;
            controlled = true;
        } else if (lower) {
            // The same balance aimed at 3 K: a spread of 1.5 K halves MWASSER, but never below a
            // tenth of MNOM.
            const double m = std::max(spread * e.MWASSER / 3.0, kTenth * e.MNOM);
            if (m < e.MNOM && m < kNine * e.MKREIS)
                report(state, kLowerFormat, {days, tout, tin, litres(m)});
            e.MKREIS = m;
            controlled = true;
        }
    }
    // Carries the new rate into later steps, since head_conditions starts MKREIS from MWASSER
    // again.
    if (controlled) e.MWASSER = e.MKREIS;
}

void clear_interval_sums(ResultState& r, bool gated) {
    r.sum1.fill(0.0);
    r.n1 = 0;
    if (!gated) return;
    r.sum2.fill(0.0);
    r.n2 = 0;
    r.sum3 = 0.0;
    r.n3 = 0;
}

// Sets flows, head codes and entry temperature for one step and returns the head code. A nonzero
// IMODUS takes a fixed route that leaves NPHSCHRITT alone; otherwise NPHSCHRITT 0 decides between
// rest and operation for the phase, and the other steps only carry the circulation on.
int head_conditions(State& state, UTubeArrays& a, const HeadStep& s, int& NPHSCHRITT) {
    EWSCOM& e = state.ewscom;
    const bool water = e.IMEDIUM < 0;
    int c = 0;
    if (e.IMODUS != 0) {
        e.MKM = part_load(e, s.period_flow);
        if (water && e.IAUS >= 1 && e.IEIN >= 1) {
            e.MKREIS = e.MWASSER;
            if (e.QSOND > 10.0 && a.saeule(19, 1, e.IAUS) < e.TEIN - kTenth) {
                ++e.NTIEF;
                // From the fourth counted step on the circulation stops, but only in steps that
                // meet the condition, as MKREIS was just reset from MWASSER.
                if (e.NTIEF >= 4) e.MKREIS = 0.0;
            }
            // Without demand the water returns as it leaves the probe.
            if (std::abs(e.QSOND) < 1.0 && e.KOPFCODE != -4) e.TEIN = a.TITER[a.cell(e.IAUS, 1)];
            water_head_records(e, a, e.MKREIS);
            // Has to follow the call above, which writes the mass flow into this same entry.
            if (e.ITURN > 1) a.saeule(18, e.ITURN, e.IEIN) = 0.0;
            e.ZSTEUER = kBlocked;
        } else if (!water) {
            e.MKREIS = e.MWASSER;
            refrigerant_head_records(e, a, s.plant, e.KOPFCODE, e.MWASSER, false);
            e.NVERT = e.MKM > 0.0 ? -1 : 0;
        } else {
            e.MKREIS = e.MWASSER;  // a water probe without a circuit: nothing enters
            e.ZSTEUER = kBlocked;
        }
        return e.KOPFCODE;
    }

    // n1 is the first step of the last phase: 6 phases of 4 steps give 21.
    const int d = s.steps_per_phase, n1 = (s.phases - 1) * d + 1;
    if (s.NTAGSCHRITT <= n1) e.NEINSCHALT = 0;
    const std::size_t month = static_cast<std::size_t>(
        std::clamp(a.JAHRMONAT[static_cast<std::size_t>(e.nstress + s.KPER - 1)], 1, 12) - 1);
    if (NPHSCHRITT == 0) {
        const double g = a.TKOPF[static_cast<std::size_t>(e.nstress + s.KPER - 1)];
        if (s.results != nullptr)
            clear_interval_sums(*s.results, g <= 0.0 || s.NTAGSCHRITT <= (s.phases - 3) * d);
        const int sw = e.IPHLISTE;
        // IPHPOS counts from 1; a position outside the list reads as 0 and so means neither rest
        // nor listed operation.
        const double v = e.IPHPOS >= 1 && e.IPHPOS <= static_cast<int>(a.PHASENLISTE.size())
                             ? a.PHASENLISTE[static_cast<std::size_t>(e.IPHPOS - 1)]
                             : 0.0;
        const bool rest = sw >= 1 && v > 1.0;
        const bool operating =
            !rest && ((sw < 0 && v > 1.0) || (e.ZSTEUER != 0 && e.ZSTEUER != kBlocked));
        if (rest) {
            e.MKM = 0.0;
            c = e.KOPFCODE;
            e.QLUFT = -1e-20;
            if (!water) {
                const int k0 = e.KFILM0 + 1;
                if (e.IKM3 >= 1 && k0 <= e.kma) a.saeule(18, k0, e.IKM3) = 0.0;
                if (e.IKM1 >= 1 && k0 <= e.kma) a.saeule(18, k0, e.IKM1) = 0.0;
                if (e.IKMZ > 0) a.saeule(18, 1, e.IKMZ) = 0.0;
                e.MKREIS = 0.0;
                e.NVERT = 0;
                if (std::abs(e.KREISTYP) >= 5 && e.IAUS >= 1 && e.IEIN >= 1) {
                    for (int k = 1; k <= e.kmai[static_cast<std::size_t>(e.IAUS - 1)]; ++k)
                        for (int f : {6, 21, 18}) a.saeule(f, k, e.IAUS) = a.saeule(f, k, e.IEIN) = 0.0;
                }
            } else if (e.IAUS >= 1 && e.IEIN >= 1) {
                e.MKREIS = 0.0;
                a.saeule(1, 1, e.IAUS) = -3.0;
                a.saeule(18, e.ITURN, e.IEIN) = 0.0;
                a.saeule(18, 1, e.IAUS) = 0.0;
                a.saeule(19, e.ITURN, e.IEIN) = e.TEIN;
                // Sends the remaining steps of this phase to the branch that returns 0 without
                // touching the flows.
                e.ZSTEUER = kBlocked;
                e.NSTARTVERT = 1;
                c = -3;
            }
        } else if (operating) {
            if (g > 0.0) {
                if (e.IAUS < 1) {
                    c = 0;  // MKM keeps its value
                } else {
                    c = e.KOPFCODE;
                    e.MKREIS = e.MWASSER;
                    e.QLUFT = 0.0;
                    // With g above 0 the flow MKM starts only in step n1; other steps keep it at
                    // zero.
                    if (s.NTAGSCHRITT != n1) {
                        e.MKM = 0.0;
                        a.saeule(1, 1, e.IAUS) = e.KOPFCODE;
                    } else {
                        ++e.NEINSCHALT;
                        e.MKM = s.period_flow;
                        if (water) {
                            a.saeule(1, 1, e.IAUS) = -2.0;
                            c = -2;
                            // circulation_control reads this record as the entry temperature, so
                            // it must be current before that call.
                            a.saeule(19, e.ITURN, e.IEIN) = e.TEIN;
                        } else {
                            a.saeule(1, 1, e.IAUS) = -3.0;
                            c = -3;
                        }
                    }
                }
            } else {
                e.MKM = part_load(e, s.period_flow);
                e.MKREIS = e.MWASSER;
                c = e.KOPFCODE;
                e.QLUFT = 0.0;
            }
            if (water && e.IAUS >= 1 && e.IEIN >= 1) {
                // Comes before the records are written, because it may change MKREIS.
                circulation_control(state, a, s.FLUESSTAB, c, s.time);
                if (std::abs(e.QSOND) < 1.0 && c != -4) e.TEIN = a.TITER[a.cell(e.IAUS, 1)];
                a.saeule(1, 1, e.IAUS) = c;
                water_head_records(e, a, e.MKREIS);
            } else if (!water) {
                e.NVERT = e.MKM == 0.0 ? 0 : -1;
                refrigerant_head_records(e, a, s.plant, c, e.MKREIS, true);
            }
        }
        // Flipping the sign makes listed phases with a value above 1 alternate between rest and
        // operation.
        if (sw != 0 && v > 1.0) e.IPHLISTE = -sw;
        ++NPHSCHRITT;
    } else {
        if (NPHSCHRITT < 0 || e.ZSTEUER == 0 || e.ZSTEUER == kBlocked || e.IAUS < 1 ||
            e.IEIN < 1) {
            c = 0;
        } else {
            e.MKM = s.period_flow;
            e.MKREIS = e.MWASSER;
            if (std::abs(e.QSOND) < 1.0) e.TEIN = a.TITER[a.cell(e.IAUS, 1)];
            a.saeule(1, 1, e.IAUS) = 0.0;
            water_head_records(e, a, e.MWASSER);
            c = 0;
        }
        // A negative count also climbs, so -2 delays the next phase decision by two steps.
        ++NPHSCHRITT;
    }
    e.KUEHLMON[month] = e.monthly_value;
    return c;
}

}  // namespace calvex
