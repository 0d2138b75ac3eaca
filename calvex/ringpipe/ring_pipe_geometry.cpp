// BOHRGEOMR. Rings 1..NKOL lie inside the borehole (1 the inside of the
// central pipe, NKOL the ring of pipes); the near field grows by one factor
// up to ring ima/2, the far field by another out to three diffusion lengths.
// All rings share the layers, which grow below the probe towards three probe
// lengths.
#include "calvex/ringpipe/ring_pipe_geometry.h"

#include <algorithm>
#include <cmath>

#include "calvex/jobinput/dialog_console.h"
#include "calvex/jobinput/job_error_file.h"
#include "calvex/ringpipe/ring_pipe_materials.h"
#include "common/console.h"
#include "common/edit_format.h"
#include "common/lower_case.h"
#include "common/one_based.h"
#include "common/stop.h"

namespace calvex::ringpipe {
using common::at;

namespace {

// Builds the start state of a ring-pipe run: waste heat of the periods, ring radii, materials,
// fluid column records, ground properties, layers, start temperatures and cell flags. BOHRGEOMR
// calls the steps in a fixed order, since defaults() clears the column numbers that materials()
// sets, ground() needs the material numbers checked there, and layers() needs the complete radii
// R. When FLAG_MAT is set, only the waste heat and material steps run and the grid stays as it is.
constexpr const char* kGeometryFormat =
    "(/,' ACHTUNG:  Abstand Bohrlochradius - Ringrohr-Aussen = ',1PE8.1,' mm !',/,"
    "'           r-Bohrloch, r-Ring, r-Ringrohr, r-Innen = ',4(1PE8.1,1X),' mm',/,"
    "'           (Bohrlochradius entspricht immer Aussenradius von i = ',I2,')')";
constexpr std::string_view kCheckGeometry =
    " Prüfe die Geometrie, wenn OK, dann weiter mit ENTER !";
constexpr double kGradient = double(0.033f);  // K/m below the probe bottom
constexpr double kCopC1 = double(7.935f);
constexpr double kCopC2 = double(-0.0845f);
constexpr int kFlagInactive = -8888;
constexpr std::array<int, 3> kDefaultMaterials = {2, 2, 9};

// A keyword counts as set when its entry holds its own number, so entry 5 must hold 5.
bool flag_set(const RingPipeRun& run, int flag) { return run.keywords[at(flag)] == flag; }

// Step 2: the waste heat of every period.
void waste_heat(EWSCOMR& r, RingPipeRun& run) {
    RingPipeArrays& a = run.a;
    const int n = r.nstress;
    const auto& M = run.job.MONKG;
    for (int p = 1; p <= n; ++p) {
        double& Q = a.QPER[at(p)];
        // With IALLEW each negative load becomes waste heat: -5000 is stored as 5000 in QABWPER,
        // and the load itself is replaced by the marker value.
        if (r.IALLEW != 0) {
            // A period turned in an earlier call keeps its waste heat.
            if (Q < 0.0 && Q != WASTE_HEAT_PERIOD_LOAD) {
                a.QABWPER[at(p)] = -Q;
                a.IBETR[at(p)] = -3;
                Q = WASTE_HEAT_PERIOD_LOAD;
            }
        } else if (flag_set(run, FLAG_ABW)) {
            // The second half of MONPER gives the calendar month of each period. Outside the
            // months M[0] to M[1] the waste heat is 0; inside them, only a tiny negative load
            // above -1e-5 calls for the monthly value, and other loads leave QABWPER untouched.
            const int m = a.MONPER[static_cast<std::size_t>(n) + at(p)];
            if (m < M[0] || m > M[1]) {
                a.QABWPER[at(p)] = 0.0;
            } else if (Q > -1e-5 && Q < 0.0 && m >= 1 && m <= 12) {
                a.QABWPER[at(p)] = a.QABWMON[at(m)];
                a.IBETR[at(p)] = -3;
            }
        } else {
            a.QABWPER[at(p)] = r.QABW;
        }
    }
}

// Step 4: the record's defaults.
void defaults(EWSCOMR& r, RingPipeJob& job) {
    r.KENNWPR = {kCopC1, kCopC2, 0.0};
    r.KSTEUER = r.ISTLEIST == 1 ? 0 : -99;
    r.ISTLEIST0 = r.ISTLEIST;
    r.iringmax = r.IRING;
    const char inlet = job.ANLTYP[1];
    // Any letter but i counts as z. The sign of ISTROEM later decides in materials() which column
    // takes the inflow: -25 sends it down the ring of pipes and back up the centre.
    if (inlet == 'i' || inlet == 'I') {
        r.ISTROEM = -25;
        job.ANLTYP[1] = 'i';
    } else {
        r.ISTROEM = 25;
        job.ANLTYP[1] = 'z';
    }
    common::LOWERN(job.ANLTYP, 2);
    for (int i = 1; i <= r.iringmax; ++i) r.kmai[at(i)] = r.kmab;
    r.IKOLM = r.IKOLP = r.IRROHR = r.IZROHR = r.IVERD = r.IHEISS = 0;
}

// Step 5: the radii of layer 1 inside the borehole and in the near field.
void near_field(State& state, const RingPipeJob& job, std::vector<double>& R) {
    EWSCOMR& r = state.ewscomr;
    const int N = r.NKOL;
    const double rB = job.RBOHR, rci = job.RZENTI, sc = job.DWZENT;
    const double D = job.DRING, dR = job.DAEINZ;
    r.RRING = D / 2.0;
    R[at(1)] = rci;
    R[at(N)] = rB;
    // The inner edge of the pipe ring plus a tenth of a pipe diameter: a ring of 0.1 m with pipes
    // of 0.02 m gives 0.04 + 0.002 = 0.042 m.
    R[at(N - 1)] = (D - dR) / 2.0 + dR / 10.0;
    double distance = rB - (dR + D) / 2.0;
    // Rounding noise around a pipe that just touches the borehole wall must not count as an
    // overlap.
    if (std::abs(distance) < 1e-5) distance = 0.0;
    write_console_and_error_file(state.units, kGeometryFormat,
                                 {1000.0 * distance, 1000.0 * rB, 1000.0 * D / 2.0,
                                  1000.0 * dR / 2.0, 1000.0 * (rci + sc), N});
    if (distance < 0.0 || R[at(N - 1)] <= R[at(N - 2)] + sc) {
        common::console::write_line(kCheckGeometry);
        wait_for_enter();
    }
    // Equal steps in the logarithm give a constant growth factor: from 0.042 m to 0.075 m with
    // IRING = 8 the step is 0.58 / 4 = 0.145, a factor of 1.156. IRING must exceed NKOL + 1, or
    // the divisor is not positive.
    const double step = std::log(rB / R[at(N - 1)]) / (r.IRING - N - 1);
    for (int i = N; i <= r.ima / 2 - 1; ++i) R[at(i + 1)] = std::exp(std::log(R[at(i)]) + step);
}

// Step 6: the material part and the fluid column records.
void materials(State& state, RingPipeRun& run) {
    EWSCOMR& r = state.ewscomr;
    const RingPipeJob& job = run.job;
    r.IZROHR = 1;
    r.IRROHR = r.NKOL;
    const auto valid = [](int n) { return n >= 1 && n <= RING_MATERIALS; };
    // One number out of range resets all three, so {3, 0, 9} becomes {2, 2, 9}.
    if (!std::all_of(r.MATNRR.begin(), r.MATNRR.end(), valid)) r.MATNRR = kDefaultMaterials;
    if (r.ISTROEM == -25) {
        r.IKOLM = 1;
        r.IKOLP = r.NKOL;
    } else {
        r.IKOLM = r.NKOL;
        r.IKOLP = 1;
    }
    MATDIAR(state, r.MATNRR[0], r.MATNRR[1], r.MATNRR[2]);
    FlrecView f = run.a.flrec(r.kma);
    const auto& central = r.MATDATR[at(r.MATNRR[0])];
    const auto& pipes = r.MATDATR[at(r.MATNRR[1])];
    // The markers that AUSGDIAR reads back to tell inflow from outflow.
    f(1, 1, r.IKOLP) = -1.0;
    f(1, 1, r.IKOLM) = -2.0;
    f(2, 1, 1) = job.DWZENT;
    for (int e = 0; e < 3; ++e) f(15 + e, 1, 1) = central[static_cast<std::size_t>(e)];
    f(24, 1, 1) = r.MATNRR[0];
    f(2, 1, r.NKOL) = job.DWEINZ;
    f(7, 1, r.NKOL) = job.DAEINZ;
    for (int e = 0; e < 3; ++e) f(15 + e, 1, r.NKOL) = pipes[static_cast<std::size_t>(e)];
    f(24, 1, r.NKOL) = r.MATNRR[1];
    f(20, 1, r.IKOLM) = 0.0;
    for (int e : {6, 18, 21}) {
        f(e, 1, r.IKOLM) = -r.ZIRKRATE;
        f(e, 1, r.IKOLP) = r.ZIRKRATE;
    }
    // Layer 1 serves as the pattern for the deeper layers, so whatever all layers should share
    // must be set above this loop. Value 26 is not copied.
    for (int c = 1; c <= r.iringmax; ++c)
        for (int k = 2; k <= r.kma; ++k)
            for (int e = 1; e <= 25; ++e) f(e, k, c) = f(e, 1, c);
}

// Step 7: rock everywhere, backfill in the borehole down to the probe bottom.
void ground(EWSCOMR& r, const RingPipeJob& job, RingPipeArrays& a) {
    const GridIndex g(r);
    for (std::size_t c = 0; c < g.cells(); ++c) {
        a.LAMU[c] = job.WLGU;
        a.LAMF[c] = job.WLGF;
        a.DICHTU[c] = job.ROGU;
        a.DICHTF[c] = job.ROGF;
        a.SPWU[c] = job.CGU;
        a.SPWF[c] = job.CGF;
        a.PORR[c] = job.PORG;
    }
    const auto& fill = r.MATDATR[at(r.MATNRR[2])];
    // Overwrites the rock set above, so this loop must come second. Both property sets get the
    // same numbers, so backfill does not differ between them.
    for (int k = 1; k <= r.kmab; ++k) {
        for (int i = 1; i <= std::min(r.ima, r.NKOL); ++i) {
            const std::size_t c = g.cell(i, k);
            a.DICHTU[c] = a.DICHTF[c] = fill[0];
            a.SPWU[c] = a.SPWF[c] = fill[1];
            a.LAMU[c] = a.LAMF[c] = fill[2];
        }
    }
    std::fill(a.TGEFR.begin(), a.TGEFR.end(), 0.0);
}

// The start flag of ring-region cell (j, i, k).
int ring_flag(const EWSCOMR& r, int j, int i, int k) {
    // The layer just below the probe, if the grid reaches that deep. With kmab = 20 and kma = 30
    // it is layer 21, where rings 1 to NKOL get 0. In ring 1 the layers other than the first keep
    // only cell j = 1, the one WUEFLUIDR reads for the central pipe.
    const bool bottom = k == r.kmab + 1 && r.kmab < r.kma;
    if (i == 1) {
        if (k == 1) return 1;
        if (bottom) return 0;
        return j == 1 ? 1 : 0;
    }
    if (i <= r.NKOL) return bottom ? 0 : 1;
    if (i == r.NKOL + 1) return 1;
    return k == 1 ? kFlagInactive : 1;
}

// Steps 9 and 10: layers, start temperatures, radii of every layer, flags.
void layers(State& state, const RingPipeJob& job, RingPipeArrays& a, const std::vector<double>& R) {
    EWSCOMR& r = state.ewscomr;
    const GridIndex g(r);
    const double D = job.SONDL, Ts = job.TOBER, Tb = job.TSOHLE;
    const double inner_wall = job.RZENTI + job.DWZENT;
    double tmin = r.TMINR, tmax = r.TMAXR;
    for (int i = 1; i <= r.ima; ++i) {
        double dz = D / r.kmab;
        double top = 0.0;
        bool growing = false;
        for (int k = 1; k <= r.kma; ++k) {
            const std::size_t c = g.cell(i, k);
            a.DZ[c] = dz;
            a.ZMITTE[g.depth(i, k)] = top - dz / 2.0;
            const double layer_top = top;
            top -= dz;
            // Along the probe the temperature is taken at the layer's top edge: with 8 to 12
            // degrees over 100 m in 10 layers, layer 6 starts at 50 m and gets 10. Below, the
            // gradient counts from the centre of layer kmab, whose depth an earlier pass has
            // stored: layer 11 lies 10 m deeper and gets 12.33.
            a.TAUS[c] = k <= r.kmab ? Ts + (Tb - Ts) / D * std::abs(layer_top)
                                    : Tb + kGradient * (a.ZMITTE[g.depth(i, r.kmab)] -
                                                        a.ZMITTE[g.depth(i, k)]);
            tmin = std::min(tmin, a.TAUS[c]);
            tmax = std::max(tmax, a.TAUS[c]);
            if (growing) {
                dz *= 1.5;
            } else if (k >= r.kmab + (r.kma - r.kmab) / 2 && r.kma - k >= 1) {
                // Finds the first thickness of a series growing by 1.5 that fills the n remaining
                // layers. For D = 100, kmab = 10 and kma = 16, layer 13 ends at 130 m and dzg =
                // 165 * 0.5 / 2.375 = 34.7; the last layers measure 34.7, 52.1 and 78.2 m and end
                // at 295 m. The condition n >= 1 avoids dividing by zero.
                const int n = r.kma - k;
                const double dzg = (3.0 * D - std::abs(top) - dz / 2.0) * 0.5 / (std::pow(1.5, n) - 1.0);
                if (dz <= dzg) {
                    dz = dzg;
                    growing = true;
                }
            }
            // Ring 2 begins outside the wall of the central pipe, so that wall belongs to no ring.
            // With an inner wall of 0.023 m and R = 0.042 m its width is 0.019 m.
            const double previous = i == 1 ? 0.0 : i == 2 ? inner_wall : R[at(i - 1)];
            a.RAUSS[c] = R[at(i)];
            a.DRAD[c] = R[at(i)] - previous;
            a.RMITTE[c] = R[at(i)] - a.DRAD[c] / 2.0;
            a.IFAUS[c] = i <= r.IRING ? 0 : k == 1 ? kFlagInactive : 1;
            if (i <= r.IRING) {
                for (int j = 1; j <= r.JMA; ++j) {
                    a.TAUS[g.ring(j, i, k)] = a.TAUS[c];
                    a.IFAUS[g.ring(j, i, k)] = 0;
                }
            }
        }
    }
    // Replaces the zeros just written; ring cells beyond ring ima / 2 keep 0.
    for (int i = 1; i <= std::min(r.IRING, r.ima / 2); ++i)
        for (int k = 1; k <= r.kma; ++k)
            for (int j = 1; j <= r.JMA; ++j) a.IFAUS[g.ring(j, i, k)] = ring_flag(r, j, i, k);
    r.TMAXR = std::max({tmax, r.TINJMIN, r.TKLIMAX2});
    r.TMINR = std::min({tmin, r.TINJMIN, r.TKLIMAX2});
    if (r.ITMAXR < 1) r.ITMAXR = 10;
    if (r.GENAU <= 0.0) r.GENAU = 0.1;
    r.FIMPL = 1.0;
    r.IKOLP0 = r.IKOLP;
    r.IKOLM0 = r.IKOLM;
}

}  // namespace

void BOHRGEOMR(State& state, RingPipeRun& run) {
    EWSCOMR& r = state.ewscomr;
    RingPipeJob& job = run.job;
    RingPipeArrays& a = run.a;
    // Three columns are a condition, not a default: near_field() and layers() count on ring 1
    // being the central pipe, ring 2 the space around it and ring 3 the pipes.
    VERIFY(r.ima >= 15 && r.kmab >= 1 && r.kma >= r.kmab && r.NKOL == 3,
           "BOHRGEOMR: grid outside the ring-pipe layout");
    r.QKUEHL = std::abs(r.QKUEHL);
    r.QABW0 = r.QABW;
    waste_heat(r, run);
    const bool mat = flag_set(run, FLAG_MAT);
    std::vector<double> R(static_cast<std::size_t>(r.ima), 0.0);
    if (!mat) {
        defaults(r, job);
        near_field(state, job, R);
    }
    materials(state, run);
    if (mat) return;
    ground(r, job, a);

    // Step 8: the far field out to three diffusion lengths of the last period end.
    const int h = r.ima / 2;
    const double diffusivity = job.WLGU / (job.ROGU * job.CGU);
    const double t = r.nstress >= 1 ? a.TPEREND[at(r.nstress)] : 0.0;
    // With a diffusivity of 1e-6 m2/s and a year of 3.15e7 s the outer radius is 3 * 5.6 = 16.8 m.
    // Three times the near-field radius is the least, so the rings still grow when no period is
    // given and t is 0.
    const double outer = std::max(3.0 * R[at(h)], 3.0 * std::sqrt(diffusivity * t));
    const double step = std::log(outer / R[at(h)]) / std::max(r.ima - h, 1);
    for (int i = h; i <= r.ima - 1; ++i) R[at(i + 1)] = std::exp(std::log(R[at(i)]) + step);
    layers(state, job, a, R);
}

}  // namespace calvex::ringpipe
