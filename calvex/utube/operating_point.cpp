// BETRIEBSPKT.
#include "calvex/utube/operating_point.h"

#include <algorithm>
#include <cmath>

#include "calvex/jobinput/fluid_properties.h"
#include "calvex/jobinput/job_error_file.h"
#include "calvex/utube/plant_curves.h"
#include "common/edit_format.h"
#include "common/one_based.h"

namespace calvex {
using common::at;

namespace {

// Turns the power asked of the heat pump in one stress period into the heat the probe has to
// deliver and the way its columns are fed. The steps build on each other: the heat share from the
// COP or the engine, the cut by the air, the refrigerant flow from the heat that remains, then the
// head records of the columns, which are copied down to the layers below. The period's power,
// temperatures and codes have to be in the arrays before the call, and results go back into the
// same state and arrays.
constexpr std::string_view kRateFormat =
    "(' ACHTUNG: Zirkulationsrate ',1P,E10.3,' größer als 100 kg/s, Wenn nicht OK, Stop !')";

}  // namespace

OperatingPoint BETRIEBSPKT(State& state, UTubeRun& run, UTubeArrays& a, int p,
                           std::string_view plant, double lift_base) {
    EWSCOM& e = state.ewscom;
    JobValues& job = run.job;
    OperatingPoint op;
    const char circulation = plant.size() > 1 ? plant[1] : ' ';
    const bool water = e.IMEDIUM < 0;
    const bool monthly = e.IMODUS == 0;
    const bool turn = e.KREISTYP == 2 && e.ITURN > 1;
    const int ITURN = std::max(1, e.ITURN);
    // Record access by field, layer and column. Field 1 takes the head code, 18 the flow and 19
    // the temperature; flow into the probe is positive, flow out of it negative.
    auto S = [&](int f, int k, int c) -> double& { return a.saeule(f, k, c); };

    e.IFMIN = e.IFMINJOB;
    e.NKLEINDT = 0;
    if (e.IMODUS != 0 && e.IEIN > 0) {
        e.TKLIMAX = job.stress(p, 4);
        e.ZIRKRATE = job.stress(p, 5);
        S(19, ITURN, e.IEIN) = job.stress(p, 3);
        S(18, ITURN, e.IEIN) = e.ZIRKRATE;
        if (e.IAUS > 0) S(18, ITURN, e.IAUS) = -e.ZIRKRATE;
        if (turn) {
            S(19, 1, e.IEIN) = e.TVMIN;
            S(18, 1, e.IEIN) = 0.0;
        }
    }

    e.MVERD = 0.0;
    e.TVMIN = a.TKOPF[at(p)];
    const double P = a.QPER[at(p)];
    e.QSOND = P;
    e.QNENN = P;
    e.QABWAERME = a.ABWAERME[at(p)];

    const double Tf = a.TVORLAUF[at(p)];
    // With Tf = 35, DTKOPF = 5 and lift_base = 2 the lift is 28; with lift_base = 0 and TVMIN = -3
    // it is 38, and DTKOPF plays no part.
    const double dT = lift_base > 0.0 ? Tf - e.DTKOPF - lift_base : Tf - e.TVMIN;
    const double cop = p == 1 ? COPKENN(e.KENNWP, dT) : e.COPBETR;
    if (e.IANTRIEB == 0) {
        // The drive power does not come from the probe: P = 8000, a COP of 4 and XANTRIEB = 1
        // leave 6000.
        e.QSOND = (cop - e.XANTRIEB) * P / cop;
    } else {
        const double d = (1.0 / e.ETAGAS - 1.0) * (395.0 - Tf) / 400.0;
        // Engine heat lowers the demand further: ETAGAS = 0.4 and Tf = 55 give d = 1.275, so the
        // same P, COP and XANTRIEB leave about 4550.
        e.QSOND = (1.0 - (e.XANTRIEB + d) / (cop + d)) * P;
    }
    e.QSOND -= e.QLUFT;
    if (water && e.QSOND < 0.0) e.QSOND = e.QNENN;

    e.QSOND0 = e.QSOND;
    e.TLUFTSTART = -1e10;
    op.floor = std::max(e.WTLTEMP, e.TVMIN);
    // The air either covers the whole demand or leaves QSOND uncut here: 10 K above the floor with
    // WTLKAP = 300 offers 3000, which cancels a demand of 2500 but leaves one of 6000 as it is.
    // QNENN keeps the original power even when QPER is cleared.
    if (e.QSOND > 0.0 && e.TLUFT > op.floor && e.WTLKAP > 0.0) {
        const double air = (e.TLUFT - op.floor) * e.WTLKAP;
        if (air > 0.0) e.TLUFTSTART = op.floor;
        if (air >= e.QSOND) {
            e.QSOND = 0.0;
            a.QPER[at(p)] = 0.0;
        }
    }

    if (!water) {
        e.PSATPER = PVAMO(state, e.TVMIN, run.STOFFTAB);
        double pr = e.PSATPER, r = 0.0;
        TVAMO(state, pr, run.STOFFTAB, r);
        // Uses the heat left after the air cut, so a fully covered period gets no refrigerant
        // flow. Without a positive r the flow stays 0.
        if (r > 0.0) e.MVERD = std::abs(e.QSOND / r);
    }

    // A water period without load whose circulation runs (value by value;
    // the period table gives such a period a power of 1e-5 kW that only
    // marks a direction): neither heat pump nor air conditioning acts, the
    // circuit is closed over the head, the outlet flowing back into the
    // inlet (head code -3).
    const int period_code = a.IPERART[at(p)];
    // The marking power of 1e-5 kW is 0.01 W and so falls below this limit of 1 W.
    const bool circulating_without_load = water && e.IMODUS > 0 && std::abs(P) < 1.0 &&
                                          e.ZIRKRATE > 0.0 && e.IEIN > 0 && ITURN == 1;
    const int code = circulating_without_load ? -3 : period_code;
    const int columns = std::min(e.NSAEUL, MAX_PROBE_COLUMNS);
    for (int i = 1; i <= columns; ++i) {
        const int head = static_cast<int>(S(1, 1, i));
        if ((head == 1 || head == 2) && e.IKM1 > 0 && e.IKM3 > 0) {
            if (e.QSOND > 0.0 || (e.QSOND < 0.0 && (circulation == 'e' || circulation == 'u'))) {
                S(18, 1, e.IKM3) = e.MVERD;
                S(19, 1, e.IKM3) = e.TVMIN;
                S(18, 1, e.IKM1) = -e.MVERD;
            } else if (e.QSOND == 0.0) {
                S(18, 1, e.IKM3) = 0.0;
                S(18, 1, e.IKM1) = 0.0;
                const double Th = a.TEMP[a.cell(e.IKM1, 1)];
                S(19, 1, e.IKM3) = Th;
                S(19, 1, e.IKM1) = Th;
            } else if (circulation == 'd') {
                // The refrigerant runs the other way here, entering through IKM1 at TVMAX.
                S(18, 1, e.IKM3) = 0.0;
                S(18, 1, e.IKM1) = e.MVERD;
                S(19, 1, e.IKM1) = e.TVMAX;
            }
        } else if (head <= 0 && i == e.IAUS && e.IEIN > 0) {
            S(1, 1, i) = code;
            S(18, 1, i) = -e.ZIRKRATE;
            S(6, 1, i) = -e.ZIRKRATE;
            // The head is cleared before the rate is set at ITURN. When ITURN is 1 both lines
            // address the same record, and the reverse order would wipe out the rate.
            S(18, 1, e.IEIN) = 0.0;
            S(18, ITURN, e.IEIN) = e.ZIRKRATE;
            if (code == 0) {
                S(1, ITURN, e.IEIN) = 0.0;
                S(18, ITURN, e.IEIN) = 0.0;
                S(18, 1, i) = 0.0;
                const int last = std::max(1, e.kmai[static_cast<std::size_t>(i - 1)]);
                S(21, last, i) = 0.0;
            } else if (code == -4 || code == -2) {
                S(1, ITURN, e.IEIN) = -1.0;
                if (code == -4 || turn) S(19, ITURN, e.IEIN) = e.TKLIMAX;
            } else if (code == -3) {
                S(1, 1, e.IEIN) = -1.0;
                S(19, ITURN, e.IEIN) = a.TEMP[a.cell(e.IAUS, 1)];
            }
        }
    }
    // Every layer takes over the code and the flow of its column's head (or
    // ITURN) record, once the head records of both water columns are set.
    for (int i = 1; i <= columns; ++i) {
        // Layer whose record is handed down. With ITURN = 4 in the inlet column, layers 2 and 3
        // copy the head, and layers 5 and below copy layer 4, where the water enters.
        const int first = water && turn && i == e.IEIN ? ITURN : 1;
        for (int k = 2; k <= e.kmai[static_cast<std::size_t>(i - 1)]; ++k) {
            if (k < first) {
                S(1, k, i) = S(1, 1, i);
                S(18, k, i) = S(18, 1, i);
            } else if (k > first) {
                S(1, k, i) = S(1, first, i);
                S(18, k, i) = S(18, first, i);
            }
        }
    }

    op.outlet_flow = 0.0;
    if (std::abs(e.ZIRKRATE) > 100.0)
        write_console_and_error_file(state.units, common::format_line(kRateFormat, {e.ZIRKRATE}));

    if (water) {
        e.KOPFCODE = code;
        e.MWASSER = e.ZIRKRATE;
        if (e.QSOND == 0.0 && monthly) {
            e.KOPFCODE = 0;
            e.MWASSER = 0.0;
        }
        if (e.IEIN > 0) {
            if (e.IMODUS < 0) {
                e.TEIN = S(19, 1, e.IEIN);
                e.TMAXS = e.TEIN;
            } else {
                S(19, ITURN, e.IEIN) = turn ? e.TKLIMAX : e.TVMIN;
                e.TEIN = e.TVMIN;
                e.TMAXS = e.TVMIN;
            }
        }
    } else {
        if (e.QSOND != 0.0 && e.IKM3 > 0) op.outlet_flow = S(18, 1, e.IKM3);
        if (e.QSOND > 0.0) {
            e.KOPFCODE = circulation == 'e' ? code : 0;
            e.MWASSER = circulation == 'e' ? e.ZIRKRATE : 0.0;
        } else if (e.QSOND < 0.0) {
            if (circulation == 'e' || circulation == 'u') {
                e.KOPFCODE = code;
                e.MWASSER = e.ZIRKRATE;
            } else if (circulation == 'd') {
                if (e.IKM1 > 0) op.outlet_flow = S(18, 1, e.IKM1);
                e.KOPFCODE = 0;
                e.MWASSER = 0.0;
            }
        }
    }
    if (e.IEIN > 0 && e.IAUS > 0 && e.KOPFCODE == -4 &&
        e.IEIN <= static_cast<int>(a.ROLLE.size()))
        a.ROLLE[static_cast<std::size_t>(e.IEIN - 1)] = 1;

    e.monthly_value = 0.0;
    if (monthly) {
        const int month = a.JAHRMONAT.empty() ? 0 : a.JAHRMONAT[static_cast<std::size_t>(e.nstress) + at(p)];
        if (month >= 1 && month <= 12) e.monthly_value = e.KUEHLMON[static_cast<std::size_t>(month - 1)];
    }
    // Taken after the branches above, so a circuit put to rest there gives 0 and not ZIRKRATE.
    e.MNOM = e.MWASSER;
    e.LASTSUMME = e.THETA0;
    e.LASTZAHL = 1;
    e.NTIEF = 0;
    return op;
}

}  // namespace calvex
