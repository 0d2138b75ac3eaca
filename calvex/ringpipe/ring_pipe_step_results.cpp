// OUTPUT1R and the plant balance of technology r. The ground heat since the
// start is booked with the sign of W-total: positive while the ground gives
// heat to the fluid.
#include "calvex/ringpipe/ring_pipe_step_results.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "calvex/jobinput/finite_check.h"
#include "calvex/jobinput/fluid_properties.h"
#include "calvex/ringpipe/ring_pipe_arrays.h"
#include "calvex/ringpipe/ring_pipe_assembly.h"
#include "calvex/ringpipe/ring_pipe_probe_sums.h"
#include "calvex/ringpipe/ring_pipe_tables.h"
#include "calvex/utube/plant_curves.h"
#include "common/constants.h"
#include "common/one_based.h"
#include "common/stop.h"

namespace calvex::ringpipe {
using common::at;
using common::JOULE_PER_MWH;
using common::SECONDS_PER_DAY;
using common::SECONDS_PER_HOUR;

namespace {

// Turns the solved temperature field of one time step into the reported results. step_fields
// derives mean temperatures, frost and reach radii and the head temperature; OUTPUT1R does the
// same and goes on through the plant balance, the daily means, the ground energy and the tables.
// That order matters: the balance starts from the head temperature, the daily means add up its
// powers, and the ground energy needs its factor f. The accumulators, the results and EWSCOMR
// carry sums and the next heat target from step to step.
constexpr std::string_view kDatFormat = "(1P,E12.5,2X,5(1P,E11.4,2X))";

}  // namespace

// p brings in dt, code, month, Tr, Tm, TKOPF and loop_heat; results such as f, Pk and Ptot are
// filled here. Heat flows are in W up to part 10, except Pk and Pe, which are in kW from the
// start.
void plant_balance(State& state, PlantStep& p, FlrecView F, std::span<const double> liquid,
                   std::array<double, 7>& acc, RingResults& res) {
    EWSCOMR& r = state.ewscomr;
    const bool loop = r.IKOLM > 0 && r.IKOLP > 0;
    const double cw = circuit_specific_heat(state, F, liquid);
    const double Tin = r.IKOLP > 0 ? F(19, 1, r.IKOLP) : r.TINJMIN;

    // 1. Ground power.
    double P = 0.0;
    p.pressure = p.mass_flow = 0.0;
    if (loop) {
        const double Ta = F(19, 1, r.IKOLP);
        const int kind = static_cast<int>(F(1, 1, r.IKOLM));
        if (kind == -2 || kind == -4) {
            // Positive when the water comes back warmer than it went in: cw 4000, 8 °C at the
            // head, 4 °C at the inlet and a flow of 0.5 give 8000 W.
            P = cw * (p.TKOPF - Ta) * F(18, 1, r.IKOLP);
            // IMODUS 0 sets the ground power to zero while QSTRESS is below 1 and, above 10, drops
            // negative power. The other modes keep only heat put into the ground.
            if (r.IMODUS == 0) {
                r.PANTR = r.QERD = 0.0;
                if (std::abs(r.QSTRESS) < 1.0 || r.QSTRESS < 1.0) P = 0.0;
                if (r.QSTRESS > 10.0) P = std::max(0.0, P);
            } else {
                P = std::min(0.0, P);
            }
        }
        p.pressure = std::abs(F(20, 1, r.IKOLP) - F(20, 1, r.IKOLM)) / common::PA_PER_BAR;
        p.mass_flow = F(18, 1, r.IKOLP);
    }
    r.QGEOR = P;

    // 2. Air heat exchanger.
    p.f = 1.0;
    double Tc = Tin;
    if (r.TWTL > -1e9) {
        if (r.QLUFT < 0.0) {
            r.QLUFT = -1e-20;
        } else {
            const double Tr = p.Tr;
            double Tx = std::max(Tin, Tr);
            const double Qa = P > 0.0 ? r.CWTL * (r.TLUFT - Tx) : 0.0;
            if (!(P > 0.0)) Tx = Tr;
            const double Qr = r.CWTL * (r.TLUFT - Tr);
            Tc = Tx;
            // The air covers the demand alone. With P = 0, CWTL 1000, TLUFT 10 and QBEDARF 5000
            // the fluid settles at 10 - 5 = 5 °C.
            if (r.QBEDARF <= Qa || (P == 0.0 && r.QBEDARF <= Qr)) {
                r.QLUFT = r.QBEDARF - P;
                if (P == 0.0 && r.CWTL != 0.0) p.TKOPF = r.TLUFT - r.QLUFT / r.CWTL;
            } else if (r.QBEDARF <= Qa + P || r.QBEDARF <= P + Qr) {
                const double D = p.Tm - Tin;
                if (D > 0.0) {
                    // Solves CWTL * (TLUFT - Tc) + P * (Tm - Tc) / D = QBEDARF for Tc. With CWTL
                    // 1000, TLUFT 10, Tm 12, Tin 4, P 8000 and QBEDARF 10000, Tc is 6 and f is 6 /
                    // 8 = 0.75; ground 6000 and air 4000 meet the demand.
                    Tc = (r.CWTL * r.TLUFT - r.QBEDARF + p.Tm * P / D) / (P / D + r.CWTL);
                    p.f = (p.Tm - Tc) / D;
                }
                P *= p.f;
                r.QLUFT = std::min(r.CWTL * (r.TLUFT - Tc), r.QBEDARF - P);
                p.TKOPF = p.TKOPF - Tin + Tc;
            } else if (Tin < Tr) {
                p.f = p.Tm > Tin ? (p.Tm - Tr) / (p.Tm - Tin) : 1.0;
                // Warming the inlet to Tr cuts the ground power. If the air does not make up for
                // that cut, the exchanger is left out and the full ground power stays.
                if (P * p.f + Qr <= P) {
                    r.QLUFT = 0.0;
                    p.f = 1.0;
                } else {
                    P *= p.f;
                    r.QLUFT = Qr;
                    p.TKOPF = Tr;
                }
            } else if (Tin > Tr) {
                r.QLUFT = std::max(0.0, std::min(Qr, r.QBEDARF - P));
                p.TKOPF = r.QLUFT > 0.0 && r.CWTL != 0.0 ? r.TLUFT - r.QLUFT / r.CWTL : Tr;
            }
        }
    }
    r.QGEOR = P;
    double Ptot = std::max(P, 0.0) + r.QLUFT;

    // 3. Yearly reset.
    if (res.year_days > 365.0)
        res.year_days = acc[YEAR_HEAT] = acc[YEAR_DRIVE] = acc[YEAR_COLD] = 0.0;
    res.year_days += p.dt / SECONDS_PER_DAY;

    // 4. Cooling.
    p.Pk = p.Pe = 0.0;
    if (loop) {
        const std::size_t m = p.month >= 1 && p.month <= 12 ? at(p.month) : 12;
        double Q = 0.0;
        if (p.code == -4 && r.MZIRK > 0.0) {
            Q = std::max(0.0, (F(19, 1, r.IKOLP) - p.TKOPF) * cw * std::abs(F(6, 1, r.IKOLM)));
            if (r.IMODUS < 1) {
                p.Pe = -Q / 1000.0;
            } else {
                p.Pe = -r.QERD / 1000.0;
                r.QERD = 0.0;
            }
            Q -= r.QERD;
            if (r.QSTRESS > 0.0 && m < 12 && r.MONTAB2[m] > 1e-4 && r.IALLEW == 0)
                Q *= std::min(1.0, r.MONTAB2[m] / r.MONTAB1[m]);
        } else if (p.code == -3 && r.MZIRK > 0.0) {
            Q = p.loop_heat;  // the waste heat the water took, which a cap may have cut
        }
        if (r.IALLEW == 0 && m < 12) Q = std::min(Q, r.WMONAT[m]);
        if (std::abs(Q) < 1.0 || r.IMODUS > 0) Q = 0.0;
        p.Pk = -Q / 1000.0;
        if (p.code == -3) p.Pe = p.Pk;
        // Cold is booked negative: Q of 10000 W over 3600 s gives Pk = -10 and W = -0.01 MWh.
        const double W = p.Pk * p.dt / 1000.0 / SECONDS_PER_HOUR;
        acc[WKAELTE] += W;
        acc[YEAR_COLD] += W;
    }

    // 5. Heat pump.
    double Pwp = 0.0, Ts = Tin;
    if (Ptot > 1.0 && r.QGEOR > 1.0) {
        if (r.QLUFT > 0.0) Ts = std::min(p.TKOPF, Tc);
        const double lift = std::max(0.0, r.TVORLP - (Ts - r.TVERLUST));
        const double cop = COPKENN(r.KENNWPR, lift);
        // Dividing by cop - FWP makes heat over drive equal to cop once FWP * Pwp is added: Ptot
        // 6000, cop 4 and FWP 1 give Pwp 2000 and Ptot 8000.
        if (lift > 0.0) Pwp = Ptot / (cop - r.FWP);
        Ptot += r.FWP * Pwp;
    }

    // 6. Energies of the step.
    res.TVORLAUF = r.TVORLP;
    if (r.IANTRIEB == 0) r.QMOTOR = 0.0;
    if (Pwp + r.PANTR > 0.0 || r.QLUFT > 0.0) {
        if (r.IANTRIEB == 1) {
            const EngineHeat h = engine_heat(r.ETAM, Pwp + r.PANTR, r.TVORLP,
                                             Ts - r.TVERLUST, Ptot);
            r.QMOTOR = h.Qm;
            res.TVORLAUF = h.Tvorlauf;
        }
        const double Wd = (Pwp + r.PANTR) * p.dt / JOULE_PER_MWH;
        acc[WWP] += Wd;
        acc[YEAR_DRIVE] += Wd;
        const double Wh = r.IMODUS == 0 ? Ptot * p.dt / JOULE_PER_MWH : 0.0;
        acc[WTOTAL] += Wh;
        acc[YEAR_HEAT] += Wh;
    } else {
        Ptot = 0.0;
    }

    // 7. Pump.
    const double rho = STOFFE(state, 2, r.TINJMIN, liquid);
    double Pp = 0.0;
    if (loop && r.MZIRK > 0.0 && rho > 0.0) {
        // Pressure loss times volume flow: 50000 Pa, 0.5 kg/s and 1000 kg/m3 make 25 W, or 27.8 W
        // after the division. 0.9f is not exactly the double 0.9, so replacing it would shift the
        // last digits of the results.
        Pp = std::abs(F(20, 1, r.IKOLP) - F(20, 1, r.IKOLM)) * (r.MZIRK / rho) / double(0.9f);
        const double W = Pp * p.dt / JOULE_PER_MWH;
        acc[WWP] += W;
        acc[YEAR_DRIVE] += W;
        if (Ptot != 0.0) {
            Ptot += Pp;
            if (r.IMODUS == 0) {
                acc[WTOTAL] += W;
                acc[YEAR_HEAT] += W;
            }
        }
    }
    const double Pd = Pwp + r.PANTR + Pp;

    // 8. Seasonal factors.
    if (acc[YEAR_DRIVE] > 1e-10) {
        const double H = acc[YEAR_HEAT], E = acc[YEAR_DRIVE], K = acc[YEAR_COLD];
        // Cold enters K as a negative sum, so subtracting it adds to the useful energy: H 40, K
        // -10 and E 10 give 5 in total and 4 for heat alone; an ETAKW of 0.4 makes PRIMJAZ 2.
        res.ARBZTOT = (H - K) / E;
        res.ARBZWAE = H / E;
        res.PRIMJAZ = (H - K) / (E / (r.IANTRIEB == 0 ? r.ETAKW : r.ETAM));
    } else {
        res.ARBZTOT = res.ARBZWAE = res.PRIMJAZ = 0.0;
    }

    // 9. Next target.
    if (r.QGEOR > 0.0 && Pd > 0.0) {
        r.QBEDARF = r.QSTRESS;
        const double cop = (Ptot - r.QMOTOR) / Pd;
        if (cop > 0.0) {
            const double g =
                r.IANTRIEB == 0 ? 0.0 : (1.0 / r.ETAM - 1.0) * (395.0 - r.TVORLP) / 400.0;
            // The part of the heat target the ground must supply. With g 0, FWP 1 and cop 4 the
            // share is 1 - 1/4 = 0.75; a QSTRESS0 of 10000 less 1500 from the air leaves 6000.
            double Pn = (1.0 - (g + r.FWP) / (g + cop)) * r.QSTRESS0 - r.QLUFT;
            // A shortfall is made up by half: Ptot 8000 of 10000 raises Pn by 12.5 %, but only
            // while the inlet is still warmer than TINJMIN.
            if (Ptot > 0.0 && Ptot < r.QSTRESS0 && r.IKOLP > 0 && F(19, 1, r.IKOLP) > r.TINJMIN)
                Pn *= (r.QSTRESS0 / Ptot - 1.0) / 2.0 + 1.0;
            // Averaging with the old value damps the swing from one step to the next.
            r.QSTRESS = r.QSTRESS0 != 0.0 ? (r.QSTRESS + Pn) / 2.0 : Pn;
        }
    }

    // 10. Conversion to kW.
    r.QGEOVOR = r.QGEOR;
    p.Ptot = Ptot / 1000.0;
    p.Pd = Pd / 1000.0;
    r.QGEOR /= 1000.0;
    r.QLUFT /= 1000.0;
    p.Qspuel = rho > 0.0 ? 1000.0 * r.MZIRK / rho : 0.0;
    res.Tc = Tc;
}

namespace {

// Works for one call on references into the run state. Members are initialised in declaration
// order, so r and a must stay above g and F, which are built from them.
class StepResults {
  public:
    StepResults(State& state, RingPipeRun& run)
        : state_(state), r(state.ewscomr), run_(run), a(run.a), L(run.loop), g(r),
          F(a.flrec(r.kma)) {}

    void run() {
        r.QKAELTER = 0.0;
        if (r.QGEOVOR < -1e19) r.QGEOVOR = r.QGEOR;
        fields();
        balance();
        for (int k = 1; k <= r.kmai[at(r.iringmax)] && r.iringmax < r.ima; ++k)
            F(25, k, r.iringmax) = T(r.iringmax + 1, k);
        daily_sums();
        day_end();
        after_day();
        ground_energy();
        tables();
        if (r.NSONDE3D > 0) {
            for (int mode = 0; mode <= 1; ++mode)
                EWSSUMMER(state_, mode, a.IFAUS, a.LKAUS, a.TAUS, a.EWSSUM, p.Pe, p.dt, p.Pd,
                          p.Ptot, L.results.ARBZTOT, a.NTEMP);
        }
    }

    void fields() {
        angular_means();
        radii();
        reach();
        head_temperature();
    }

  private:
    State& state_;
    EWSCOMR& r;
    RingPipeRun& run_;
    RingPipeArrays& a;
    RingPipeLoop& L;
    GridIndex g;
    FlrecView F;
    PlantStep p;
    double time_ = 0;

    double& T(int i, int k) { return a.TAUS[g.cell(i, k)]; }
    double& TR(int j, int i, int k) { return a.TAUS[g.ring(j, i, k)]; }
    double& TSUMW(int i, int k) { return a.TSUMW[g.cell(i, k)]; }
    int group() const { return std::max(r.njrohr, 1); }

    void angular_means() {
        const int n = group();
        for (int k = 1; k <= r.kma; ++k) {
            for (int i = 2; i <= r.IRING; ++i) {
                double s = 0.0, w = 0.0, t = 0.0;
                // T becomes the weighted mean over every n-th sector only, TSUMW the undivided sum
                // that also takes the sector before it. With n = 2 and JMA = 4 the mean uses
                // sectors 2 and 4, the sum 1 to 4.
                for (int j = n; j <= r.JMA; j += n) {
                    s += a.PHIANT[at(j)] * TR(j, i, k);
                    w += a.PHIANT[at(j)];
                    t += a.PHIANT[at(j)] * TR(j, i, k);
                    if (n > 1) t += a.PHIANT[at(j - 1)] * TR(j - 1, i, k);
                }
                if (w > 0.0) T(i, k) = s / w;
                TSUMW(i, k) = t;
            }
            T(1, k) = TSUMW(1, k) = TR(1, 1, k);
        }
    }

    // The candidate radius of the pair (T1, T2) between rings i and i + 1.
    double candidate(int i, int k, double T1, double T2, double Tx) const {
        const double R1 = a.RMITTE[g.cell(i, k)];
        // Close enough to ring i counts as a hit at its own radius. The strict comparisons below
        // then look for a crossing between the rings; 0 means none and loses against a hit in
        // std::max.
        if (std::abs(T1 - Tx) < r.GENAU / 10.0) return R1;
        if ((T1 < Tx && Tx < T2) || (T2 < Tx && Tx < T1))
            return LOGINTPOL(R1, a.RMITTE[g.cell(i + 1, k)], T1, T2, Tx);
        return 0.0;
    }

    void radii() {
        auto& res = L.results;
        res.FROMAX = res.FROGOK = 0.0;
        const int n = group();
        for (int k = r.kma; k >= 1; --k) {
            const double Tg = a.TGEFR[at(k)];
            double RF = 0.0, RK = 0.0;
            // Each pair of neighbouring rings is tried for two limits at once, TGEFR of the layer
            // for the frost radius and Tkenn for a second one; the largest radius wins.
            auto pair = [&](int i, double T1, double T2) {
                RF = std::max(RF, candidate(i, k, T1, T2, Tg));
                RK = std::max(RK, candidate(i, k, T1, T2, r.Tkenn));
            };
            for (int i = 2; i <= r.ima - 1; ++i) {
                if (i <= r.iringmax) {
                    for (int j = 1; j <= r.JMA; ++j) {
                        if (i == r.NKOL && j % n == 0) continue;
                        pair(i, TR(j, i, k), i < r.iringmax ? TR(j, i + 1, k) : T(i + 1, k));
                    }
                } else {
                    pair(i, T(i, k), T(i + 1, k));
                }
            }
            F(26, k, 1) = RF > 0.0 ? RF : 0.0;
            F(26, k, 2) = RK > 0.0 ? RK : 0.0;
            res.FROMAX = std::max(res.FROMAX, RF);
            if (k == 1) res.FROGOK = RF;
        }
    }

    void reach() {
        const int n = group();
        L.results.RW1K = 0.0;
        // Goes inward from the outermost ring and stops at the first whose mean change against
        // TANF reaches 1 K: 0.4 K in ring 30 and 1.2 K in ring 29 give the radius of ring 29. If
        // none does, RW1K stays 0.
        for (int i = r.ima; i >= 2; --i) {
            double s = 0.0;
            int c = 0;
            for (int k = 1; k <= r.kmab; ++k) {
                const double T0 = a.TANF[g.cell(i, k)];
                if (i > r.iringmax) {
                    s += std::abs(T0 - T(i, k));
                    ++c;
                    continue;
                }
                for (int j = 1; j <= r.JMA; ++j) {
                    if (i == r.NKOL && j % n == 0) continue;
                    s += std::abs(T0 - TR(j, i, k));
                    ++c;
                }
            }
            if (c > 0 && s / c >= 1.0) {
                L.results.RW1K = a.RMITTE[g.cell(i, 1)];
                return;
            }
        }
    }

    void head_temperature() {
        // Layer 2 is read when MZIRK is 0, layer 1 otherwise; a grid of one layer limits both to
        // 1.
        const int l = std::min(r.MZIRK == 0.0 ? 2 : 1, r.kma);
        L.TKOPF = T(r.iringmax, l);
        if (r.IKOLM > 0) L.TKOPF = TR(r.ISTROEM == 25 ? group() : 1, r.IKOLM, l);
    }

    void balance() {
        const int K = L.KPER;
        const std::size_t ns = static_cast<std::size_t>(r.nstress);
        time_ = a.ZEITV[at(L.ITZEIT)];
        p.dt = L.DT;
        p.code = a.IBETR[at(K)];
        // The months stand behind the first nstress entries of MONPER. A shorter array gives month
        // 0, which plant_balance treats as none.
        const std::size_t mi = ns + at(K);
        p.month = mi < a.MONPER.size() ? a.MONPER[mi] : 0;
        p.Tr = L.inlet_limit;
        p.Tm = (T(r.ima, 1) + T(r.ima, std::max(1, r.kmab))) / 2.0;
        p.TKOPF = L.TKOPF;
        p.loop_heat = L.loop_heat;
        plant_balance(state_, p, F, a.STOFFR, L.accumulators, L.results);
        L.TKOPF = p.TKOPF;
    }

    void daily_sums() {
        if (r.IALLEW != 0) return;
        ++r.NTAG1;
        r.SUMPGEO += r.QGEOR;
        r.SUMTKOPF += L.TKOPF;
        r.SUMPWP += p.Pd;
        r.SUMPTOT += p.Ptot;
        r.SUMTVORL += L.results.TVORLAUF;
        if (L.NSCHRZ < 2) L.results.day_lock = 0;
        if (r.IMODUS < 1 && L.results.day_lock == 0) {
            const std::size_t pi = static_cast<std::size_t>(r.nstress) + at(L.KPER);
            // The lock takes effect from the next step, as the sums below still run. With NZYK 4
            // and SCHRITTZ 10, step 20 is the last one counted until an NSCHRZ below 2 clears the
            // lock.
            if (pi < a.PERWERT.size() && a.PERWERT[pi] > 0.0 &&
                L.NSCHRZ == (L.NZYK - 2) * r.SCHRITTZ)
                L.results.day_lock = 1;
            r.SUMPKAELT += p.Pk;
            r.SUMTKOPF2 += L.TKOPF;
            ++r.NTAG2;
            if (p.Qspuel > 0.0) {
                r.SUMQSPUEL += p.Qspuel;
                ++r.NTAG3;
            }
        }
    }

    void day_end() {
        if (L.day_counter > 0) return;
        if (r.IALLEW == 0) {
            // Clears the count it is given, so the shared NTAG1 goes in as the copy c and only the
            // last of its five sums gets the real counter.
            auto mean = [](double& s, int& n) {
                if (n > 0) {
                    s /= n;
                    n = 0;
                }
            };
            const int n1 = r.NTAG1;
            int c = n1;
            mean(r.SUMPGEO, c); c = n1;
            mean(r.SUMTKOPF, c); c = n1;
            mean(r.SUMPWP, c); c = n1;
            mean(r.SUMPTOT, c); c = n1;
            mean(r.SUMTVORL, r.NTAG1);
            c = r.NTAG2;
            mean(r.SUMPKAELT, c);
            mean(r.SUMTKOPF2, r.NTAG2);
            mean(r.SUMQSPUEL, r.NTAG3);
        } else {
            r.SUMPGEO = r.QGEOR;
            r.SUMTKOPF = r.SUMTKOPF2 = L.TKOPF;
            r.SUMPWP = p.Pd;
            r.SUMPTOT = p.Ptot;
            r.SUMTVORL = L.results.TVORLAUF;
            r.SUMPKAELT = p.Pk;
            r.SUMQSPUEL = p.Qspuel;
        }
        const double cold = std::min(-1e-20, r.SUMPKAELT);
        if (L.ITZEIT >= 2)
            state_.units.write(
                UNIT_RING_DAT, kDatFormat,
                {time_ / SECONDS_PER_DAY, r.SUMPGEO, r.SUMTKOPF, 100.0, p.mass_flow, r.PROBEMAX});
        // The count is also the next free index. When the arrays are full, the day is left out and
        // the count stands still.
        const std::size_t n = static_cast<std::size_t>(L.day_series_count);
        if (n < a.day_days.size() && 3 * n + 2 < a.day_values.size()) {
            ++L.day_series_count;
            a.day_days[n] = time_ / SECONDS_PER_DAY;
            a.day_values[3 * n] = std::max(1e-20, r.SUMPGEO);
            a.day_values[3 * n + 1] = r.SUMTKOPF;
            a.day_values[3 * n + 2] = cold;
        }
    }

    // The day's head temperature becomes that of the circulating water. Only
    // at a day end: SUMTKOPF is still a running sum at the other steps.
    void after_day() {
        if (r.IKOLM > 0 && r.IKOLP > 0) {
            if (L.day_counter <= 0) r.SUMTKOPF = r.SUMTKOPF2;
            r.SUMQSPUEL = p.Qspuel;
        } else {
            // Without both loop columns the top layer of ring IVERD + 1 serves as head
            // temperature, at day ends and between them.
            r.SUMTKOPF = T(r.IVERD + 1, 1);
            L.TKOPF = r.SUMTKOPF;
        }
    }

    // The ground heat of the step, MWh: what passed the borehole wall and
    // what the borehole's own fill, pipes and fluid gave up, that is the
    // heat the fluid carried (the time step reads it off the solved field).
    void ground_energy() { L.accumulators[WERD] += L.borehole_heat / JOULE_PER_MWH * p.f; }

    // A value of the step's row or a run or yearly sum that is NaN or
    // Infinity stops the run before a table receives it.
    void check_values(const RingStepValues& v) {
        const std::array<StepValue, 21> values = {{
            {"Druck (bar)", v.pressure},
            {"Erdwärmeleistung QGEOR (kW)", v.Pgeoth},
            {"Antriebsleistung (kW)", v.Pwp},
            {"Heizleistung (kW)", v.Ptotal},
            {"Kopftemperatur (°C)", v.Tkopf},
            {"Vorlauftemperatur (°C)", v.Tvorlauf},
            {"Kälteleistung (kW)", v.Pkaelte},
            {"Umlaufmenge (l/s)", v.Qspuel},
            {"Wärme gesamt (MWh)", v.Wtotal},
            {"Wärme aus dem Erdreich (MWh)", v.Werd},
            {"Kälte (MWh)", v.Wkaelte},
            {"Antriebsenergie (MWh)", v.Wwp},
            {"Frostradius (m)", v.FROmax},
            {"Reichweite 1 K (m)", v.RW1K},
            {"Frostradius GOK (m)", v.FROGOK},
            {"Jahresarbeitszahl", v.ARBZTOT},
            {"Jahresarbeitszahl Wärme", v.ARBZWAE},
            {"Primärenergie-Jahresarbeitszahl", v.PRIMJAZ},
            {"Jahreswärme (MWh)", L.accumulators[YEAR_HEAT]},
            {"Jahresantriebsenergie (MWh)", L.accumulators[YEAR_DRIVE]},
            {"Jahreskälte (MWh)", L.accumulators[YEAR_COLD]},
        }};
        check_step_values(state_.units, values, L.KPER, L.KSCHR);
    }

    void tables() {
        // Small values become zero only after the energies have been booked, so the accumulators
        // keep the full amounts.
        if (p.pressure < 1e-4 || r.MZIRK <= 0.0 || std::abs(p.Qspuel) < 1e-10) p.pressure = 0.0;
        if (std::abs(p.Pk) < 0.001) p.Pk = 0.0;
        if (std::abs(r.SUMPKAELT) < 0.001) r.SUMPKAELT = 0.0;
        const auto& acc = L.accumulators;
        const auto& res = L.results;
        RingStepValues v;
        v.pressure = p.pressure;
        v.Pgeoth = r.QGEOR;
        v.Pwp = p.Pd;
        v.Ptotal = p.Ptot;
        v.Tkopf = L.TKOPF;
        v.Tvorlauf = res.TVORLAUF;
        v.Pkaelte = p.Pk;
        v.Qspuel = p.Qspuel;
        v.Wtotal = acc[WTOTAL];
        v.Werd = acc[WERD];
        v.Wkaelte = acc[WKAELTE];
        v.FROmax = res.FROMAX;
        v.RW1K = res.RW1K;
        v.Wwp = acc[WWP];
        v.ARBZTOT = res.ARBZTOT;
        v.ARBZWAE = res.ARBZWAE;
        v.FROGOK = res.FROGOK;
        v.PRIMJAZ = res.PRIMJAZ;
        check_values(v);
        RingStepPlace s;
        s.ITZEIT = L.ITZEIT;
        s.day_end = L.day_counter;
        s.time = time_;
        s.KSCHR = L.KSCHR;
        s.period_steps = a.NSCHRP[at(L.KPER)];
        s.month = p.month >= 1 && p.month <= 12 ? p.month : 0;
        ERGWASSERR(state_, s, v, state_.job_name);
    }
};

}  // namespace

// Books no energies, so a repeated call on the same field changes no sum.
void step_fields(State& state, RingPipeRun& run) {
    StepResults results(state, run);
    results.fields();
}

// Adds to the accumulators and the daily sums, so a second call for the same time step would count
// it twice.
void OUTPUT1R(State& state, RingPipeRun& run) {
    StepResults results(state, run);
    results.run();
}

}  // namespace calvex::ringpipe
