// OUTPUT1.
#include "calvex/utube/step_results.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "calvex/jobinput/dialog_console.h"
#include "calvex/jobinput/fluid_properties.h"
#include "calvex/jobinput/refrigerant_properties.h"
#include "calvex/utube/borehole_wall.h"
#include "calvex/utube/plant_curves.h"
#include "calvex/utube/probe_coupling_file.h"
#include "common/console.h"
#include "common/constants.h"
#include "common/edit_format.h"
#include "common/one_based.h"
#include "common/kernels.h"
#include "common/simd.h"

namespace calvex {
using common::at;
using common::JOULE_PER_MWH;
using common::PA_PER_BAR;
using common::SECONDS_PER_HOUR;

namespace {

// Turns the solved state of one time step into its results: head values, the split between ground
// and air, heat pump and pump power, energy totals, interval means and the rows written from them.
// An object lives for one step, and its methods hand values on through its members, so their order
// is binding. Heat flows and powers are in W up to the end of factors_and_demand, which divides
// them by 1000; what follows works in kW. Totals and interval sums outlast the step in
// ResultState, and control values for later use go back into EWSCOM.
constexpr std::string_view kNoUpperBoundary =
    " ERROR: in OUTPUT1, keine obere Randtemperatur bei Ammoniak-Injektion gegeben !";
// Heat is ground side plus drive, so with COP = (S + D) / D the drive is D = S / (COP - 1). For S
// = 30000 W and COP 4 this gives 10000 W of drive and 40000 W of heat.
constexpr double kCopOffset = 1.0;

// Keeps references only, so the records passed in must outlive it.
class Results {
  public:
    Results(State& state, UTubeRun& run, UTubeArrays& a, ResultState& r, const StepPlace& s)
        : state_(state), e(state.ewscom), run_(run), a_(a), r_(r), s_(s) {}

    void run() {
        start();
        radii();
        head_values();
        air_exchanger();
        upper_boundary();
        // The reset comes before this step is booked, so the step that passes 365 days still
        // belongs to the old year. The surplus is dropped: 365.5 becomes 0, not 0.5.
        if (r_.days > 365.0) r_.days = r_.year_drive = r_.year_heat = r_.year_cooling = 0.0;
        cooling();
        load();
        heat_pump();
        circulation_pump();
        factors_and_demand();
        interval_sums();
        interval_end();
        after_step();
        ground_heat();
        // A refrigerant probe keeps its head vapour pressure without a water loop.
        if (std::abs(Qzirk_) < 1e-10 && e.IKM1 <= 0) pressure_ = 0.0;
        fill_rows();
        // Needs the row from fill_rows, and stands before ERGWASSER, ERGDIREKT and EWSSUMME so
        // that a NaN stops the run before they receive it.
        check_step_results(state_, r_, s_);
        const int type = std::abs(e.KREISTYP);
        if (type == 2 || type > 20) {
            ERGWASSER(state_, run_, a_, r_, s_);
        } else {
            ERGDIREKT(state_, run_, a_, r_, s_);
        }
        if (e.NSONDE3D >= 1) {
            // Mode 0 is an extra call for liquid probes and types 6 to 8, made before the mode 1
            // call that follows in either case.
            if (e.IMEDIUM < 0 || type == 6 || type == 7 || type == 8)
                sums(0);
            sums(1);
        }
    }

  private:
    State& state_;
    EWSCOM& e;
    UTubeRun& run_;
    UTubeArrays& a_;
    ResultState& r_;
    const StepPlace& s_;

    // m_ is the vapour flow at the head, Th_ the head temperature, load_ a percentage. factor_ is
    // the scale the air exchanger finds for the ground heat, 1 without one.
    double head_flow_ = 0, pressure_ = 0, m_ = 0, Th_ = 0, Tf_ = 0, load_ = 0, factor_ = 1;
    // drive_hp_ is the heat pump alone and stays in W. drive_ adds the circulation pump and P_ is
    // the delivered heat; both are turned into kW later.
    double S_ = 0, Top_ = 0, Ts_ = 0, Tv_out_ = 0, drive_ = 0, drive_hp_ = 0, P_ = 0;
    double cooling_ = 0, TW_ = 0, Qzirk_ = 0, cooling_W_ = 0;

    bool loop() const { return e.IEIN > 0 && e.IAUS > 0; }
    double T(int i, int k) const { return a_.TEMP[a_.cell(i, k)]; }
    // The temperature the step's solve gave the cell (the heat books' own).
    double solved(int i, int k) const { return solved_field(a_)[a_.cell(i, k)]; }
    double& S(int f, int k, int c) { return a_.saeule(f, k, c); }
    int turn() const { return std::max(1, e.ITURN); }
    bool turned() const { return e.KREISTYP == 2 && e.ITURN > 1; }
    // IEIN is used as a column index, so callers must make sure first that it is above 0.
    double inflow() { return S(19, turn(), e.IEIN); }
    double liquid(int property, double t) { return STOFFE(state_, property, t, run_.FLUESSTAB); }

    void start() {
        cooling_ = 0.0;
        head_flow_ = 0.0;
        if (e.IKM3 > 0) head_flow_ = S(18, std::clamp(e.KFILM0 + 1, 1, e.kma), e.IKM3);
        // Replaces the value read from column IKM3 when both columns exist. With neither, the flow
        // stays exactly 0, which head_values tests for.
        if (e.IKMZ > 0) head_flow_ = S(18, 1, e.IKMZ);
    }

    // Largest radii at which layer k passes the temperatures tx and ty: the
    // radius of a cell within a tenth of the accuracy bound of it, or the
    // one interpolated between two cells on either side of it.
    void radii_of(int k, double tx, double ty, double& rx, double& ry) const {
        const double tol = e.GENAU / 10.0;
        const std::size_t layer = a_.cell(1, k);
        const double* const T = a_.TEMP.data() + layer;
        const double* const R = a_.R.data() + layer;
        double bx = 0.0, by = 0.0;
        // Returns 0 where the temperature is not passed, so the maximum formed by the caller
        // ignores the pair. The strict comparisons also mean that two equal temperatures are never
        // interpolated.
        const auto passing = [&](int i, double T1, double T2, double Tx) {
            if (std::abs(T1 - Tx) < tol) return R[i - 1];
            if ((T1 < Tx && Tx < T2) || (T2 < Tx && Tx < T1))
                return LOGINTPOL(R[i - 1], R[i], T1, T2, Tx);
            return 0.0;
        };
        // A temperature more than twice the tolerance outside the range of
        // the layer's cells passes no cell.
        double lo = HUGE_VAL, hi = -HUGE_VAL;
        const int count = e.ima - e.NSAEUL;
        // The paired loop needs at least four cells, because its last block is moved back to start
        // at count - 4.
        if (count >= 4) {
            // Four running bounds of each kind side by side, each t < lo ? t
            // : lo and t > hi ? t : hi, the last four cells taken again where
            // the cells are not a multiple of four: none holds a NaN, and the
            // order of the cells changes neither the bounds nor the tests
            // below.
            using common::simd::load2;
            using common::simd::Pair;
            const double* const first = T + e.NSAEUL;
            Pair l0 = {lo, lo}, l1 = l0, h0 = {hi, hi}, h1 = h0;
            for (int c = 0; c < count; c += 4) {
                // With 10 cells the blocks start at 0, 4 and 6; the step after the last one gives
                // 10 and ends the loop.
                if (c + 4 > count) c = count - 4;
                const Pair t0 = load2(first + c), t1 = load2(first + c + 2);
                l0 = t0 < l0 ? t0 : l0;
                l1 = t1 < l1 ? t1 : l1;
                h0 = t0 > h0 ? t0 : h0;
                h1 = t1 > h1 ? t1 : h1;
            }
            const Pair l = l0 < l1 ? l0 : l1, h = h0 > h1 ? h0 : h1;
            lo = l[0] < l[1] ? l[0] : l[1];
            hi = h[0] > h[1] ? h[0] : h[1];
        } else {
            for (int i = e.NSAEUL + 1; i <= e.ima; ++i) {
                const double t = T[i - 1];
                lo = t < lo ? t : lo;
                hi = t > hi ? t : hi;
            }
        }
        // The margin of two tolerances is wider than the one tolerance passing accepts, so a cell
        // that would match is not ruled out. A tolerance of 0 switches the shortcut off.
        const auto outside = [&](double Tx) {
            return tol > 0.0 && (Tx < lo - 2.0 * tol || Tx > hi + 2.0 * tol);
        };
        const bool x_passes = !outside(tx), y_passes = !outside(ty);
        // The scan runs on after a hit because the outermost passage is wanted. It ends at ima - 1
        // since each pair reads cell i + 1.
        for (int i = e.NSAEUL + 1; i <= e.ima - 1 && (x_passes || y_passes); ++i) {
            const double T1 = T[i - 1], T2 = T[i];
            if (x_passes) bx = std::max(bx, passing(i, T1, T2, tx));
            if (y_passes) by = std::max(by, passing(i, T1, T2, ty));
        }
        rx = bx;
        ry = by;
    }

    // True when neither Tkenn nor any layer's TGEFR lies within twice the
    // tolerance of radii_of of the range of all layers' ground cells: each
    // is then outside the range of every layer, where radii_of finds no
    // radius (0 for both).
    bool no_layer_passes() const {
        const double tol = e.GENAU / 10.0;
        // False here only means that nothing could be ruled out; radii then searches layer by
        // layer.
        if (!(tol > 0.0) || e.NSAEUL < 0 || e.ima <= e.NSAEUL || e.kma < 1) return false;
        double lo = 0.0, hi = 0.0;
        const std::size_t first = a_.cell(e.NSAEUL + 1, 1);
        const std::size_t stride = a_.cell(1, 2) - a_.cell(1, 1);
        common::simd::rows_range(a_.TEMP.data() + first, stride,
                                 static_cast<std::size_t>(e.ima - e.NSAEUL),
                                 static_cast<std::size_t>(e.kma), lo, hi);
        const auto outside = [&](double Tx) { return Tx < lo - 2.0 * tol || Tx > hi + 2.0 * tol; };
        if (!outside(e.Tkenn)) return false;
        for (int k = 1; k <= e.kma; ++k)
            if (!outside(a_.TGEFR[at(k)])) return false;
        return true;
    }

    void radii() {
        // The largest radius is held apart from the records while the
        // layers' values are written (which could alias it).
        double fro_max = 0.0;
        r_.FRO_GOK = 0.0;
        const bool none = no_layer_passes();
        for (int k = e.kma; k >= 1; --k) {
            double frost = 0.0, kenn = 0.0;
            // When the search is skipped both radii stay 0 and are still written below, so that
            // values of an earlier step do not remain in field 26.
            if (!none) radii_of(k, a_.TGEFR[at(k)], e.Tkenn, frost, kenn);
            if (e.NSAEUL >= 1) S(26, k, 1) = std::max(0.0, frost);
            if (e.NSAEUL >= 2) S(26, k, 2) = std::max(0.0, kenn);
            fro_max = std::max(fro_max, frost);
            if (k == 1) r_.FRO_GOK = frost;
        }
        r_.FRO_max = fro_max;
        r_.RW_1K = 0.0;
        // one_kelvin_radius divides by kmab, hence the guard.
        if (e.kmab > 0) r_.RW_1K = one_kelvin_radius();
    }

    // The radius of the outermost column whose cells of layers 1 .. kmab
    // differ from TEMP0 by 1 K on average, 0 when none does; the sums of four
    // columns formed side by side, each layer by layer as before.
    double one_kelvin_radius() const {
        const double* const T0 = a_.TEMP0.data();
        const double* const T = a_.TEMP.data();
        int i = e.ima;
        // Works inwards from the rim. With ima 10 and NSAEUL 2 the blocks are columns 7 to 10 and
        // 3 to 6; testing c from 3 down to 0 returns the outermost column first.
        for (; i - 3 >= e.NSAEUL + 1; i -= 4) {
            double sum[4] = {0.0, 0.0, 0.0, 0.0};
            for (int k = 1; k <= e.kmab; ++k) {
                const std::size_t n = a_.cell(i - 3, k);
                for (std::size_t c = 0; c < 4; ++c) sum[c] += std::abs(T0[n + c] - T[n + c]);
            }
            for (int c = 3; c >= 0; --c)
                if (sum[c] / e.kmab >= 1.0) return a_.R[a_.cell(i - 3 + c, 1)];
        }
        // Takes the up to three innermost columns that do not fill a block.
        for (; i >= e.NSAEUL + 1; --i) {
            double sum = 0.0;
            for (int k = 1; k <= e.kmab; ++k) {
                const std::size_t n = a_.cell(i, k);
                sum += std::abs(T0[n] - T[n]);
            }
            if (sum / e.kmab >= 1.0) return a_.R[a_.cell(i, 1)];
        }
        return 0.0;
    }

    void head_values() {
        pressure_ = e.IKM1 > 0 ? S(20, 1, e.IKM1) / PA_PER_BAR : 0.0;
        if (e.IMEDIUM >= 0) {
            // Flow out of the head is negative in field 18: -0.02 gives m_ = 0.02, while a
            // positive value counts as no vapour flow.
            m_ = e.IKM1 > 0 ? std::max(0.0, -S(18, 1, e.IKM1)) : 0.0;
            Th_ = m_ > 0.0 && e.IKM1 > 0 ? T(e.IKM1, 1) : T(std::min(e.IKM3 + 1, e.ima), 1);
            Tf_ = e.IKM3 > 0 ? T(e.IKM3, 1) : 0.0;
            // Adds the heat of the vapour's rise above the film temperature, flow times specific
            // heat times difference. A QIST of 0 is left at 0, so a resting probe gains nothing.
            if (e.QIST != 0.0 && Th_ > Tf_ && e.IKM1 > 0) {
                double t = 0.5 * (Th_ + Tf_), p = S(20, 1, e.IKM1);
                e.QIST += STOFFA(state_, 5, t, p, run_.STOFFTAB, 1) * m_ * (Th_ - Tf_);
            }
        } else {
            m_ = 0.0;
            Th_ = e.IAUS > 0 ? T(e.IAUS, 1) : T(e.NSAEUL + 1, 1);
            Tf_ = 0.0;
            if (loop()) {
                // The code in the outlet column's first row tells how the step was run. A code not
                // handled below leaves QIST as it is while fluid circulates.
                const int head = static_cast<int>(S(1, 1, e.IAUS));
                // The heat the fluid carried out of the ground from inflow
                // temperature Tin to the head, with its sign, at the specific
                // heat the step's system carried it with.
                const auto carried = [&](double Tin) {
                    if (e.CWKREIS > 0.0) return e.CWKREIS * e.MKREIS * (Th_ - Tin);
                    // The clamp applies only to the temperatures used for the property lookup; the
                    // heat itself uses the real difference. Specific heats of 4000 and 4200 at 0.5
                    // kg/s and 3 K give 4100 * 0.5 * 3 = 6150 W.
                    const double T1 = std::clamp(Th_, e.TVMIN, 1000.0);
                    const double T2 = std::clamp(Tin, e.TVMIN, 1000.0);
                    return (liquid(3, T1) + liquid(3, T2)) / 2.0 * e.MKREIS * (Th_ - Tin);
                };
                if (head == -2) {
                    const double Tin = inflow();
                    e.QIST = carried(Tin);
                    if (std::abs(e.QSOND) < 1.0) e.QIST = 0.0;
                    if (e.ZSTEUER != -99) {
                        const double spread = Th_ - Tin;
                        e.ZSTEUER = 0;
                        if (e.IMODUS == 0 && e.QIST > 0.0)
                            e.ZSTEUER = spread < 2.0 ? 2 : spread > 12.0 ? 12 : 0;
                    }
                    // Must follow the setting of QIST, since a QIST of 0 makes it return with
                    // QFILM = 0.
                    potential_ground_power();
                } else if (head == -4 && e.MKREIS > 0.0) {
                    // The fluid enters as the air conditioning left it.
                    e.QIST = carried(e.cooled_inflow);
                    e.QFILM = 0.0;
                } else if (head == -3 || e.MKREIS <= 0.0) {
                    // A rest step: no circulation, no delivered heat (the
                    // previous step's value is already in kW).
                    e.QIST = 0.0;
                    e.QFILM = 0.0;
                }
                pressure_ = std::abs(S(20, 1, e.IEIN) - S(20, 1, e.IAUS)) / PA_PER_BAR;
                if (turned())
                    pressure_ = std::abs(S(4, turn(), e.IEIN) - S(20, 1, e.IAUS)) / PA_PER_BAR;
            }
            load_ = 100.0;
        }
        // Without any head flow a refrigerant probe delivers nothing, whatever QIST the solve
        // left.
        if (e.IMEDIUM >= 0 && head_flow_ == 0.0) {
            e.QIST = 0.0;
            e.QUEBERH = 0.0;
        }
    }

    // Ground power at TVMIN into the column beside the loop: the backfill of
    // a U-tube (both legs), else the first column outside the loop columns.
    void potential_ground_power() {
        e.QFILM = 0.0;
        if (e.QIST == 0.0) return;
        const int type = std::abs(e.KREISTYP);
        // Types 25 and 28 have a fixed column; otherwise it is the one outside the outer loop
        // column, so IEIN 1 and IAUS 2 give 3.
        const int b = type == 25 || type == 28 ? 3 : std::max(e.IEIN, e.IAUS) + 1;
        if (b > e.ima) return;
        const int rows = std::min(e.kmab, e.kma);
        for (int k = 1; k <= rows; ++k) {
            double C = 0.0;
            if (type == 25) {
                // The leg conductances lie behind two blocks of NZELLEN values, in pairs per
                // layer: with 100 cells, layer 3 uses elements 204 and 205.
                const std::size_t base = static_cast<std::size_t>(2 * e.NZELLEN) + 2 * at(k);
                C = a_.LEITW[base] + a_.LEITW[base + 1];
            } else {
                // A cell's LEITW value couples it to the next column outwards, so the link into
                // column b is stored at b - 1.
                C = a_.LEITW[a_.cell(b - 1, k)];
            }
            e.QFILM += (T(b, k) - e.TVMIN) * C;
        }
    }

    void air_exchanger() {
        factor_ = 1.0;
        Top_ = r_.floor;
        // A start temperature of -1e9 or less means that there is no air exchanger. The negated
        // test treats NaN the same way.
        if (!(e.TLUFTSTART > -1e9)) return;
        if (e.QLUFT < 0.0) {
            // The tiny negative value keeps the sign that leads into this branch but adds
            // practically nothing to the sum.
            e.QLUFT = -1e-20;
            S_ = e.QIST + e.QLUFT;
            return;
        }
        const bool water = e.IMEDIUM < 0;
        const double Te = water ? (e.IEIN > 0 ? inflow() : e.TVMIN) : Th_;
        const double Tg = 0.5 * (T(e.ima, 1) + T(e.ima, std::max(1, e.kmab)));
        const double F = r_.floor;
        Top_ = e.QIST > 0.0 ? std::max(Te, F) : F;
        // A is the air heat at the present operating temperature, B the heat at the floor
        // temperature, and D the demand. The cases below are tried in order: air alone, ground and
        // air together, then neither enough.
        const double A = e.QIST > 0.0 ? e.WTLKAP * (e.TLUFT - Top_) : 0.0;
        const double B = e.WTLKAP * (e.TLUFT - F);
        const double D = e.QSOND0;
        if (A >= D || (e.QIST == 0.0 && B >= D)) {
            e.QLUFT = D - e.QIST;
            if (!water) Th_ = Top_;
            else if (e.QIST == 0.0 && e.WTLKAP != 0.0) Th_ = e.TLUFT - e.QLUFT / e.WTLKAP;
        } else if (e.QIST + A >= D || e.QIST + B >= D) {
            const double dTg = Tg - Te;
            if (dTg > 0.0) {
                // Treats the ground as a conductance and solves Kg * (Tg - Top) + WTLKAP * (TLUFT
                // - Top) = D. With Tg 12, Te 4, QIST 4000, WTLKAP 1000, TLUFT 8 and D 5000, Kg is
                // 500, Top_ is 6 and factor_ is 0.75: 3000 W from the ground and 2000 W from the
                // air.
                const double Kg = e.QIST / dTg;
                Top_ = (e.WTLKAP * e.TLUFT - D + Kg * Tg) / (Kg + e.WTLKAP);
                factor_ = (Tg - Top_) / dTg;
            }
            e.QIST *= factor_;
            e.QLUFT = std::min(e.WTLKAP * (e.TLUFT - Top_), D - e.QIST);
            // For a liquid the head temperature moves by as much as the inflow rises from TVMIN to
            // Top_; a refrigerant takes Top_ itself.
            Th_ = water ? Th_ - e.TVMIN + Top_ : Top_;
        } else if (Te > F) {
            e.QLUFT = std::max(0.0, std::min(B, D - e.QIST));
            Th_ = e.QLUFT > 0.0 && e.WTLKAP != 0.0 ? e.TLUFT - e.QLUFT / e.WTLKAP : F;
        } else if (F > Te) {
            factor_ = Tg > Te ? (Tg - F) / (Tg - Te) : 1.0;
            // Going up to the floor temperature costs ground heat, so it is done only if the air
            // gives more than is lost. With factor 0.75 and 4000 W, B must exceed 1000 W.
            if (e.QIST * factor_ + B > e.QIST) {
                e.QLUFT = B;
                e.QIST *= factor_;
                Th_ = F;
            } else {
                e.QLUFT = 0.0;
            }
        }
    }

    void upper_boundary() {
        S_ = e.QIST + e.QLUFT;
        // Only reports and waits for the key; the step is then evaluated to its end.
        if (e.IKM1 > 0 && static_cast<int>(S(1, 1, e.IKM1)) == 4 && e.IKMZ == 0) {
            common::console::write_line(kNoUpperBoundary);
            wait_for_enter();
        }
    }

    void cooling() {
        const int code = a_.IPERART[at(s_.KPER)];
        double power = 0.0;
        double difference = 0.0;
        if (loop() && e.MKREIS > 0.0 && (code == -4 || code == -2)) {
            difference = e.TKLIMAX - T(e.IAUS, 1);
            // The cooling is the heat the fluid carried from the air
            // conditioning into the ground (the monthly shares and limits of
            // the cooling are those its inflow took); a step of the heat pump
            // gives none.
            const int head = static_cast<int>(S(1, 1, e.IAUS));
            // Heat carried into the ground makes QIST negative, so -3000 W is 3000 W of cooling
            // power.
            power = head == -4 ? std::max(0.0, -e.QIST) : 0.0;
        }
        // The marker -99 is kept. Otherwise -6 is set when cooling runs above 1 W and the outlet
        // is less than 5 K below TKLIMAX, as with 16 against 20.
        if (e.ZSTEUER != -99) {
            e.ZSTEUER = 0;
            if (power > 1.0 && difference < 5.0) e.ZSTEUER = -6;
        }
        cooling_W_ = power;
        cooling_ = -power / 1000.0;
        // Cooling is booked as a negative energy: -3 kW for 3600 s adds -0.003 MWh.
        r_.W_kaelte += cooling_ * s_.DT / 1000.0 / SECONDS_PER_HOUR;
        r_.year_cooling += cooling_ * s_.DT / 1000.0 / SECONDS_PER_HOUR;
    }

    void load() {
        if (e.IMEDIUM >= 0) {
            load_ = e.LFILMPOT > 0.0 ? e.LFILM / e.LFILMPOT * 100.0 : 0.0;
            if (e.IKM1 > 0 && S(18, 1, e.IKM1) >= 0.0 &&
                (e.QABWAERME == 0.0 || S(18, 1, e.IKM1) == 0.0))
                load_ = 0.0;
        }
        TW_ = loop() ? T(e.IAUS, 1) : 0.0;
        r_.Ausl = e.IMEDIUM >= 0 ? load_ : 100.0;
        if (e.NSAEUL >= 1 && e.NSAEUL < e.ima) {
            const int c = e.NSAEUL;
            for (int k = 1; k <= e.kmai[at(c)]; ++k) S(25, k, c) = T(c + 1, k);
        }
        double l = r_.Ausl;
        // A load of 0 or above 100 counts as full load in the running mean, while Ausl keeps the
        // value set above.
        if (l <= 0.0 || l > 100.0) l = 100.0;
        if (e.IMEDIUM >= 0) load_ = l;
        if (l > 0.05) {
            e.LASTSUMME += l / 100.0;
            ++e.LASTZAHL;
            // The mean load share is held between THETA0 and 0.99, with THETA0 winning if it is
            // the larger: loads of 60 and 80 give 0.7.
            e.FKERN = std::max(e.THETA0, std::min(0.99, e.LASTSUMME / e.LASTZAHL));
        }
    }

    void heat_pump() {
        const double Tv = a_.TVORLAUF[at(s_.KPER)];
        e.QMOTOR = 0.0;
        drive_hp_ = 0.0;
        if (S_ > 1.0) {
            if (e.IMEDIUM >= 0) {
                Ts_ = Tf_ - e.DTKOPF;
            } else {
                Ts_ = (e.IEIN > 0 ? inflow() : e.TVMIN) - e.DTKOPF;
            }
            // With air heat in use the source is the colder of head and operating temperature,
            // which gives the larger lift.
            if (e.QLUFT > 0.0) Ts_ = std::min(Th_, Top_) - e.DTKOPF;
            e.DTHUB = std::max(0.0, Tv - Ts_);
            const double cop = COPKENN(e.KENNWP, e.DTHUB);
            if (e.DTHUB > 0.0) drive_hp_ = S_ / (cop - kCopOffset);
        } else {
            e.DTHUB = 0.0;
            Ts_ = 0.0;
        }
        // A turned probe runs without heat pump drive, so P_ below equals S_.
        if (turned()) drive_hp_ = 0.0;
        P_ = S_ + kCopOffset * drive_hp_;
        r_.days += s_.DT / e.SEKTAG;
        Tv_out_ = Tv;
        if (e.QIST > 0.0 || e.QLUFT > 0.0) {
            const double energy = drive_hp_ * s_.DT / JOULE_PER_MWH;
            if (e.IANTRIEB != 0 && P_ != 0.0) engine(Tv);
            r_.W_wp += energy;
            r_.year_drive += energy;
            // With NSTARTVERT above 0 the heat stays out of the totals, but the drive energy has
            // already been booked.
            if (e.NSTARTVERT <= 0) {
                r_.W_total += P_ * s_.DT / JOULE_PER_MWH;
                r_.year_heat += P_ * s_.DT / JOULE_PER_MWH;
            }
        } else {
            P_ = 0.0;
        }
        drive_ = drive_hp_;
    }

    void engine(double Tv) {
        const EngineHeat h = engine_heat(e.ETAGAS, drive_hp_, Tv, Ts_, P_);
        e.QMOTOR = h.Qm;
        Tv_out_ = h.Tvorlauf;
    }

    void circulation_pump() {
        Qzirk_ = 0.0;
        const double rho = liquid(2, e.TVMIN);
        if (e.IMEDIUM < 0 && rho > 0.0) Qzirk_ = 1000.0 * e.MKREIS / rho;
        if (!loop() || e.MKREIS <= 0.0 || rho <= 0.0) return;
        // Volume flow divided by 0.9, so that pressure difference times q is the drive power:
        // 50000 Pa at 0.5 kg/s and 1000 kg/m3 give about 27.8 W.
        const double q = e.MKREIS / rho / 0.9;
        const double head = turned() ? S(4, turn(), e.IEIN) : S(20, 1, e.IEIN);
        const double pump = std::abs(head - S(20, 1, e.IAUS)) * q;
        const double energy = pump * s_.DT / JOULE_PER_MWH;
        r_.W_wp += energy;
        r_.year_drive += energy;
        // The pump's power counts as delivered heat only when the step delivers heat at all; its
        // drive energy is booked either way.
        if (P_ != 0.0) {
            P_ += pump;
            if (e.NSTARTVERT <= 0) {
                r_.W_total += energy;
                r_.year_heat += energy;
            }
        }
        drive_ += pump;
    }

    void factors_and_demand() {
        const double Tv = a_.TVORLAUF[at(s_.KPER)];
        // Until drive energy has been booked the yearly factors keep their former values, which
        // avoids a division by 0.
        if (r_.year_drive > 1e-10) {
            const double H = r_.year_heat, E = r_.year_drive, K = r_.year_cooling;
            r_.JAZ_heat = H / E;
            // K is negative, so subtracting it adds the cooling: H 40, K -5 and E 10 give 4.5 here
            // and 4 for heat alone.
            r_.JAZ_total = (H - K) / E;
            r_.JAZ_primary = (H - K) / (E / (e.IANTRIEB == 0 ? e.ETAEL : e.ETAGAS));
        }
        if (e.QIST > 0.0 && drive_hp_ > 0.0) {
            e.COPBETR = P_ / drive_hp_;
            e.COPWP = (P_ - e.QMOTOR) / drive_hp_;
            if (e.COPWP > 0.0) {
                const double d =
                    e.IANTRIEB == 0 ? 0.0 : (1.0 / e.ETAGAS - 1.0) * (395.0 - Tv) / 400.0;
                // With electric drive d is 0, and COPWP 4 asks the ground for 1 - 1/4 of QNENN:
                // 30000 W of 40000 W, less the air heat.
                double demand = (1.0 - (d + 1.0) / (d + e.COPWP)) * e.QNENN - e.QLUFT;
                // Half the relative shortfall is added: QNENN 40000 against P_ 32000 gives a
                // factor of 1.125.
                if (P_ > 0.0 && e.QNENN > P_) demand *= 1.0 + 0.5 * (e.QNENN / P_ - 1.0);
                e.QSOND = demand;
                e.QSOND0 = demand;
            } else if (e.QNENN != 0.0) {
                e.QSOND = (e.QSOND + e.QSOND0) / 2.0;
            }
        } else {
            e.COPBETR = r_.JAZ_heat;
            e.COPWP = r_.JAZ_total;
        }
        // Saved before the division because EWSSUMME is handed the drive in W. The performance
        // factors above also need P_ and drive_hp_ in the same unit.
        drive_W_ = drive_;
        P_ /= 1000.0;
        drive_ /= 1000.0;
        e.QFILM /= 1000.0;
        e.QIST /= 1000.0;
        e.QLUFT /= 1000.0;
    }
    double drive_W_ = 0;

    void interval_sums() {
        if (e.IMODUS != 0) return;
        const std::array<double, 5> v{e.QIST, Th_, drive_, P_, e.QFILM};
        for (std::size_t i = 0; i < 5; ++i) r_.sum1[i] += v[i];
        ++r_.n1;
        // A missing entry counts as 0, and a gate of 0 or less lets every step into the second
        // group of sums.
        const double gate = a_.TKOPF.size() > static_cast<std::size_t>(e.nstress) + at(s_.KPER)
                                ? a_.TKOPF[static_cast<std::size_t>(e.nstress) + at(s_.KPER)]
                                : 0.0;
        bool second = gate <= 0.0;
        if (!second) {
            const int q = s_.phases, sp = s_.steps_per_period, j = s_.NTAGSCHRITT;
            // Only the third phase from the end counts: 8 phases of 10 steps take steps 51 to 60.
            second = j > (q - 3) * sp && j <= (q - 2) * sp;
        }
        if (!second) return;
        r_.sum2[0] += Tv_out_;
        r_.sum2[1] += cooling_;
        r_.sum2[2] += TW_;
        ++r_.n2;
        // Has its own counter, so steps without circulation do not lower the mean flow.
        if (Qzirk_ > 0.0) {
            r_.sum3 += Qzirk_;
            ++r_.n3;
        }
    }

    void interval_end() {
        if (s_.NREST > 0) return;
        ResultRow& m = r_.interval;
        if (e.IMODUS != 0) {
            m.Pgeoth = e.QIST;
            m.Tkopf = Th_;
            m.Pwp = drive_;
            m.Ptotal = P_;
            m.Pgeopot = e.QFILM;
            m.Tvorlauf = Tv_out_;
            m.Pkaelte = cooling_;
            m.TWkopf = TW_;
            m.Qzirk = Qzirk_;
        } else {
            // With no samples the sum, still 0, is returned instead of dividing by 0.
            auto mean = [](double sum, int n) { return n > 0 ? sum / n : sum; };
            m.Pgeoth = mean(r_.sum1[0], r_.n1);
            m.Tkopf = mean(r_.sum1[1], r_.n1);
            m.Pwp = mean(r_.sum1[2], r_.n1);
            m.Ptotal = mean(r_.sum1[3], r_.n1);
            m.Pgeopot = mean(r_.sum1[4], r_.n1);
            m.Tvorlauf = mean(r_.sum2[0], r_.n2);
            m.Pkaelte = mean(r_.sum2[1], r_.n2);
            m.TWkopf = mean(r_.sum2[2], r_.n2);
            m.Qzirk = mean(r_.sum3, r_.n3);
            // Cleared only after the means are formed, so that the next interval starts from
            // nothing.
            r_.sum1.fill(0.0);
            r_.sum2.fill(0.0);
            r_.sum3 = 0.0;
            r_.n1 = r_.n2 = r_.n3 = 0;
        }
        if (s_.ISTEP > 1)
            write_dat_row({s_.time / e.SEKTAG, m.Pgeoth, m.Tkopf, load_, m_, e.MFLUT});
        const std::size_t n = static_cast<std::size_t>(r_.history);
        // Both arrays must have room for the interval, one time and three values. Once one is
        // full, later intervals are no longer stored and the count stands still.
        if (n < a_.SCHRITTERG.size() && 3 * n + 2 < a_.SCHRITTERG3.size()) {
            ++r_.history;
            a_.SCHRITTERG[n] = s_.time / e.SEKTAG;
            // The tiny bounds keep the stored ground heat above 0 and a stored cooling value below
            // 0.
            a_.SCHRITTERG3[3 * n] = std::max(1e-20, m.Pgeoth);
            a_.SCHRITTERG3[3 * n + 1] = m.Tkopf;
            const bool k_plant = !s_.plant.empty() && s_.plant[0] == 'k' && loop();
            const double third =
                e.IMEDIUM < 0 || k_plant ? std::min(-1e-20, m.Pkaelte) : load_;
            a_.SCHRITTERG3[3 * n + 2] = third;
            if (third != 0.0) r_.history_last = s_.NTAGSCHRITT;
        }
    }

    // A row of <job>.dat (kDatRowFields), through its kept record.
    void write_dat_row(const std::array<double, 6>& v) {
        state_.units.write_record(UNIT_RESULTS_DAT, r_.dat_record.write(v));
    }

    void after_step() {
        e.QUEBERH /= 1000.0;
        e.QWAND /= 1000.0;
        r_.Ausl *= e.FILMEFF;
        // Modes below 0 keep the head values as they are; only the unit changes and the load
        // factor above apply to them.
        if (e.IMODUS < 0) return;
        auto head_water = [&]() {
            if (loop()) {
                Th_ = TW_;
                r_.interval.Tkopf = r_.interval.TWkopf;
                r_.interval.Qzirk = Qzirk_;
            } else if (e.IKM3 > 0) {
                Th_ = T(e.IKM3, 1);
                r_.interval.Tkopf = Th_;
            }
        };
        if (e.IMEDIUM < 0) {
            head_water();
        } else if (e.QIST + e.QLUFT <= 0.001) {
            // In kW the limit is 1 W. Below it a refrigerant step is shown as a rest, and the
            // interval row is corrected too, which is why this runs after interval_end.
            e.QIST = 0.0;
            r_.interval.Pgeoth = 0.0;
            m_ = 0.0;
            P_ = 0.0;
            r_.interval.Ptotal = 0.0;
            if (e.IKM1 > 0) pressure_ = S(20, 1, e.IKM1) / PA_PER_BAR;
            head_water();
        }
    }

    // Heat drawn from the ground since the start, booked with the sign of
    // W-total (positive while the ground gives heat): what passed the
    // borehole wall and what the borehole's own fill, pipes and fluid gave
    // up, so that a step books the heat the fluid carried.
    void ground_heat() {
        const BoreholeWall wall = borehole_wall(e);
        const int ca = wall.inside, cb = wall.ground;
        if (ca < 1 || cb > e.ima) return;
        double heat = e.WBOHRLOCH;
        for (int l = 1; l <= std::min(e.kmab, e.kma); ++l) {
            // A layer counts only if the cells on both sides of the wall have a type other than 0.
            if (a_.ZELLTYP[a_.cell(ca, l)] == 0 || a_.ZELLTYP[a_.cell(cb, l)] == 0) continue;
            // Conductance times time times difference gives joules, positive when the ground is
            // warmer: 20 W/K over 3600 s and 2 K is 144000 J.
            heat += a_.LEITW[a_.cell(ca, l)] * s_.DT * (solved(cb, l) - solved(ca, l));
        }
        r_.W_erdreich += heat / JOULE_PER_MWH * factor_;
    }

    // Runs after after_step, so the row holds kW values with rest steps already set to 0.
    void fill_rows() {
        ResultRow& w = r_.step;
        w.pressure = pressure_;
        w.Qdampf = m_;
        w.Pgeoth = e.QIST;
        w.Pwp = drive_;
        w.Ptotal = P_;
        w.Tkopf = Th_;
        w.Tvorlauf = Tv_out_;
        w.Pgeopot = e.QFILM;
        w.Pkaelte = cooling_;
        w.TWkopf = TW_;
        w.Qzirk = Qzirk_;
        // The interval row carries the current pressure and vapour flow.
        r_.interval.pressure = pressure_;
        r_.interval.Qdampf = m_;
    }

    void sums(int mode) {
        const std::size_t nz = static_cast<std::size_t>(e.NZELLEN);
        // EWSSUMME receives two parts of LEITW, the first nz values and those from 2 * nz on, so
        // the array must hold at least 2 * nz.
        std::span<const double> leitw(a_.LEITW);
        EWSSUMME(state_, mode, a_.ZELLTYP, leitw.subspan(0, nz), solved_field(a_),
                 a_.EWSSUMTAB, cooling_, s_.DT, drive_W_, P_, r_.JAZ_total,
                 leitw.subspan(2 * nz));
    }
};

}  // namespace

// The totals, day count and interval sums live in r, so the same record must be passed for each
// step of a run.
void OUTPUT1(State& state, UTubeRun& run, UTubeArrays& a, ResultState& r, const StepPlace& s) {
    Results results(state, run, a, r, s);
    results.run();
}

}  // namespace calvex
