// The liquid flow system end to end (assembly, compaction, solve, write-back,
// face flows) against closed forms and mass balances by hand, and single rows
// of FLOWROW1PH against their terms worked out by hand.
#include "brisol/flowsolution/flow_system.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "brisol/flowsolution/phase_fluxes.h"
#include "brisol/flowsolution/sparse_solver.h"
#include "brisol/flowsolution/two_phase_rows.h"
#include "brisol/flowsolution/unknown_numbering.h"
#include "brisol/flowsolution/write_back.h"
#include "brisol/output/obsout.h"
#include "brisol/properties/liquid_properties.h"
#include "flowsolution_fixture.h"

namespace brisol::testing {
namespace {

constexpr double G = 9.8100004196167;
constexpr double RHO = 1000.0;  // the job's constant liquid density
constexpr double ETA = 1.0E-3;

// The bits of every value of v, for comparisons bit for bit.
std::vector<std::uint64_t> bits(const std::vector<double>& v) {
    std::vector<std::uint64_t> b(v.size());
    std::memcpy(b.data(), v.data(), v.size() * sizeof(double));
    return b;
}

std::vector<std::string> read_lines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

class FlowSystemTest : public FlowSolutionTest {
  public:
    // A one-layer grid of uniform cells: extents 4 m toward the next row and
    // 10 m toward the next column, 2 m thick, centres at z = 0, k = 1e-12 m2.
    // Two layers of 2 x 3 cells between two fixed heads at opposite corners,
    // pressures varying by cell, confined storage.
    void confined_model_2x3x2() {
        model(2, 3, 2);
        ibound = {-1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, -1};
        for (std::size_t c = 0; c < 12; ++c) plold[c] = 1.3E5 + 1.0E3 * double(c % 5);
        pl = plold;
        s1.assign(12, 1.0E-4 * 40.0);
        s2.assign(12, 40.0 * 0.2);
    }
    void model(int nrow, int ncol, int nlay = 1) {
        grid(nrow, ncol, nlay);
        const auto n = std::size_t(st->STEUERCOM.NCELL);
        const int nc = st->STEUERCOM.N_comptot;
        delc.assign(n, 4.0);
        delr.assign(n, 10.0);
        thick.assign(n, 2.0);
        z.assign(n, 0.0);
        perm.assign(n, 1.0E-12);
        plold.assign(n, 2.0E5);
        pl = plold;
        conc.assign(n, 0.0);
        ones.assign(n, 1.0);
        ay.assign(n, 0.0);
        ax.assign(n, 0.0);
        az.assign(n, 0.0);
        btw.assign(n, 0.0);
        s1.assign(n, 0.0);
        s2.assign(n, 0.0);
        ibound.assign(n, 1);
        irock.assign(n, 1);
        flag.assign(n, 1);
        lists.assign(12 * n, 0);
        sa.assign(8 * n + 1, 0.0);
        ia.assign(8 * n + 1, 0);
        rhs.assign(n, 0.0);
        x0.assign(n, 0.0);
        cf.assign(3 * n, 0.0);
        gf.assign(3 * n, 0.0);
        rhsout.assign(n, 0.0);
        residual.assign(n, 0.0);
        rho.assign(n, 0.0);
        eta.assign(n, 0.0);
        x.assign(n, 0.0);
        areal.assign(n, 0.0);
        arealint.assign(n, 1);
        well.assign(std::size_t(23 + nc), 0.0);
        drain.assign(std::size_t(7 + nc), 0.0);
        river.assign(std::size_t(7 + nc), 0.0);
        ghb.assign(std::size_t(7 + nc), 0.0);
        rech = areal;
        evtr = areal;
        surf = areal;
        exdp = areal;
    }

    // The flow numbering the rows read: the row of each cell (liquid
    // model) or six neighbour lists (gas model).
    std::span<int> numbering() {
        const auto n = std::size_t(st->STEUERCOM.NCELL);
        return st->STEUERCOM.NPhase == 0 ? std::span<int>(lists).first(n) : std::span<int>(lists);
    }

    FlowSystemArrays arrays() {
        FlowSystemArrays a;
        a.geometry = {{delc, delr}, thick, z, perm};
        a.levels = {plold, pl, {}, {}, {}, {}, conc, conc};
        a.faces = {ones, ones, ones, ay, ax, az, btw};
        a.area = {rech, arealint, conc, arealint, evtr, surf, exdp, flag};
        a.S1 = s1;
        a.S2 = s2;
        a.lists = {well, drain, river, ghb};
        a.IBOUND = ibound;
        a.IROCK = irock;
        a.neighbours = numbering();
        a.SA = sa;
        a.IA = ia;
        a.rhs = rhs;
        a.x0 = x0;
        a.CF = cf;
        a.GF = gf;
        a.rhsout = rhsout;
        a.residual = residual;
        a.rho = rho;
        a.eta = eta;
        return a;
    }

    // One Picard flow iteration: numbering, assembly, solve, write-back.
    void iterate(double dt) {
        int nggg = 0, nggs = 0;
        std::vector<int> offsets(ibound.size());
        a = arrays();
        NUMUNK(*st, a.nL, ibound, numbering(), offsets, 1, {}, nggg, nggs, {}, {}, {}, 0);
        FLOWSYSTEM(*st, *pt, dt, a);
        ASSERT_EQ(st->STEUERCOM.IRETRYFLOW, 0);
        const auto n = std::size_t(a.ngg);
        std::vector<std::vector<double>> w(7, std::vector<double>(n));
        const SolverWork work{w[0], w[1], w[2], w[3], w[4], w[5], w[6]};
        std::fill(x.begin(), x.end(), 0.0);
        int code = 0;
        double xMax = 0.0, dxMax = 0.0;
        LBCGSOLVE(*st, a.ngg, rhsout, x, sa, ia, code, work, 1.0E-9, xMax, dxMax, 0.0, a.last,
                  int(sa.size()), 2000, 0, x0, 1);
        ASSERT_GE(code, 1);
        FlowChanges changes;
        LowPressureRecord low;
        std::vector<double> pl_iterate = pl;
        feldoutps(*st, 0, a.nL, 0, 0, x, pl, {}, {}, ibound, pl_iterate, {}, {}, x0, irock, {},
                  changes, low);
    }

    // Face flows toward the next column (kg per model time unit).
    std::vector<double> column_flows() {
        const auto n = ibound.size();
        std::vector<double> qrow(n), qcol(n), qlay(n), o1(n), o2(n), o3(n);
        double qfmax = 0.0, qfchange = 0.0;
        QFLUXPHASE(*st, ibound, pl, qrow, qcol, qlay, ay, ax, az, cf, gf, o1, o2, o3, qfmax, 0.0,
                   qfchange);
        return qcol;
    }

    std::vector<double> delc, delr, thick, z, perm, plold, pl, conc, ones, ay, ax, az, btw, s1, s2,
        sa, rhs, x0, cf, gf, rhsout, residual, rho, eta, x, areal, well, drain, river, ghb, rech, evtr, surf,
        exdp;
    std::vector<int> ibound, irock, flag, lists, ia, arealint;
    FlowSystemArrays a;
};

// One row of five cells between fixed pressures of 3 and 1 bar: steady
// flow gives a linear head profile and the face mass flow rho K A dh / L.
TEST_F(FlowSystemTest, SteadyRowBetweenFixedPressuresIsLinear) {
    model(1, 5);
    ibound = {-1, 1, 1, 1, -1};
    plold = {3.0E5, 2.0E5, 2.0E5, 2.0E5, 1.0E5};
    pl = plold;
    iterate(3600.0);
    EXPECT_EQ(a.ngg, 3);
    const double dp = 0.5E5;
    for (int c = 1; c <= 3; ++c) EXPECT_NEAR(pl[std::size_t(c)], 3.0E5 - c * dp, 1e-3) << c;
    // K = k rho g / eta, A = 2 m x 4 m, L = 10 m, dh = dp / (rho g).
    const double K = 1.0E-12 * RHO * G / ETA;
    const double q = RHO * K * 8.0 * (dp / (RHO * G)) / 10.0;
    const std::vector<double> qcol = column_flows();
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(qcol[std::size_t(c)], q, 1e-9 * q) << c;
    EXPECT_EQ(qcol[4], 0.0);
}

// A flow-only column of eleven cells between fixed heads of 20.387 m and
// 0 m: the steady solution falls linearly by 2.0387 m a cell, and the
// observation files and observation.dat show these heads.
TEST_F(FlowSystemTest, ColumnBetweenFixedHeadsInTheObservationFiles) {
    model(1, 11);
    ibound.assign(11, 1);
    ibound[0] = ibound[10] = -1;
    plold.assign(11, 2.0E5);
    plold[0] = 3.0E5, plold[10] = 1.0E5;
    pl = plold;
    iterate(3600.0);
    const double step = 0.2E5 / (RHO * G);  // head drop per cell
    for (int c = 0; c < 11; ++c)
        ASSERT_NEAR(pl[std::size_t(c)], 3.0E5 - c * 0.2E5, 1e-3) << c;

    st->NAMENCOM.OUTPATH = dir.string() + "/";
    st->STEUERCOM.NOUTPATH = int(st->NAMENCOM.OUTPATH.size()) + 1;
    st->SCHALTER.TRANS = 'n';
    auto& o = st->OBSTABLE;
    for (int j : {1, 6, 11}) {
        o.OBSCELL.insert(o.OBSCELL.end(), {1, 1, j});
        char name[32];
        std::snprintf(name, sizeof name, "%3d_%3d_%3d.obs", 1, 1, j);
        o.OBSNAME.push_back(name);
        o.OBSFILE.push_back(int(o.OBSNAME.size()));
    }
    st->STEUERCOM.NOBS = 3;
    ASSERT_EQ(st->units.open(st->EINHEITCOM.OBSDATUNIT, (dir / "observation.dat").string(),
                             common::OpenStatus::replace),
              0);
    const std::vector<double> qcol = column_flows();
    const auto n = std::size_t(11);
    std::vector<double> zero(n, 0.0), one(n, 1.0), work(400, 0.0), row(n + 1, 0.0), none;
    std::vector<int> noints;
    std::vector<std::string> names{"comp1"}, phrnames;
    for (double t : {1.0, 2.0})
        OBSOUT(*st, *pt, t, pl, conc, qcol, zero, zero, z, FaceAreas{ax, ay, az, {}, true}, work,
               zero, zero, zero, zero, zero, ibound, irock, conc, none, noints, none, none, none,
               none, names, phrnames, conc, flag, -1.0, thick, row);
    st->units.close_all();
    const auto dat = read_lines(dir / "observation.dat");
    ASSERT_EQ(dat.size(), 2u);
    std::istringstream in(dat[1]);
    std::vector<double> v;
    for (double x; in >> x;) v.push_back(x);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0], 2.0);
    EXPECT_NEAR(v[1], 10.0 * step, 5e-4);
    EXPECT_NEAR(v[2], 5.0 * step, 5e-4);
    EXPECT_NEAR(v[3], 0.0, 5e-4);
    const char* files[] = {"  1_  1_  1.obs", "  1_  1_  6.obs", "  1_  1_ 11.obs"};
    for (int p = 0; p < 3; ++p) {
        const auto f = read_lines(dir / files[p]);
        ASSERT_EQ(f.size(), 4u) << files[p];  // two heading lines and a row per call
        std::istringstream r(f[3]);
        double time = 0.0, h = 0.0;
        r >> time >> h;
        EXPECT_EQ(time, 2.0);
        EXPECT_NEAR(h, (10 - 5 * p) * step, 5e-3) << files[p];
    }
}

// A drain in cell 2 and a pumping well in cell 4 of that row: the balance
// of each cell by hand, and the job in days gives the pressures of the job in
// seconds.
TEST_F(FlowSystemTest, DrainAndWellBalanceAndTheTimeUnit) {
    auto job = [&](double spu) {
        model(1, 5);
        st->STEUERCOM.SECPERUNIT = spu;
        ibound = {-1, 1, 1, 1, -1};
        // Water levels within the 2 m cells: water-table storage.
        plold = {1.08E5, 1.06E5, 1.06E5, 1.06E5, 1.02E5};
        pl = plold;
        s2.assign(5, 40.0 * 0.2);
        st->PAKETCOM.WELLON = st->PAKETCOM.DRAINON = true;
        st->STEUERCOM.NWELLS = st->STEUERCOM.NDRAIN = 1;
        well[0] = 1, well[1] = 1, well[2] = 4, well[4] = -2.0E-5 * spu;
        drain[0] = 1, drain[1] = 1, drain[2] = 2, drain[3] = 0.2, drain[4] = 1.0E-5 * spu;
        iterate(3600.0);  // one hour, in seconds for the rows
        return pl;
    };
    const std::vector<double> days = job(86400.0);
    const std::vector<double> seconds = job(1.0);
    for (std::size_t c = 0; c < 5; ++c)
        EXPECT_NEAR(days[c], seconds[c], 1e-9 * std::abs(seconds[c])) << c;

    // Balance of cell 2: inflow - outflow - drain = storage change (kg/s).
    const std::vector<double> q = column_flows();
    auto head = [&](std::size_t c) { return (pl[c] - 1.0E5) / (RHO * G); };
    auto storage = [&](std::size_t c) { return 8.0 / (G * 3600.0) * (pl[c] - plold[c]); };
    const double drain_flow = 1.0E-5 * RHO * (head(1) - 0.2);
    EXPECT_GT(drain_flow, 0.0);
    EXPECT_NEAR(q[0] - q[1] - drain_flow, storage(1), 1e-9);
    EXPECT_NEAR(q[1] - q[2], storage(2), 1e-9);
    EXPECT_NEAR(q[2] - q[3] - 2.0E-5 * RHO, storage(3), 1e-9);
    EXPECT_LT(pl[3], plold[3]);
}

// A column of three layers under a fixed pressure at the top and closed at
// the bottom comes to rest hydrostatic: p grows by rho g dz per layer and no
// face carries a flow.
TEST_F(FlowSystemTest, ColumnComesToHydrostaticRest) {
    model(1, 1, 3);
    const auto n = std::size_t(3);
    thick.assign(n, 10.0);
    z = {20.0, 10.0, 0.0};
    ones.assign(n, 1.0E-13);  // direction multipliers: k / L of the layer faces
    ibound = {-1, 1, 1};
    plold = {2.0E5, 2.0E5, 2.0E5};
    pl = plold;
    iterate(86400.0);
    EXPECT_NEAR(pl[1], 2.0E5 + RHO * G * 10.0, 1e-6);
    EXPECT_NEAR(pl[2], 2.0E5 + 2.0 * RHO * G * 10.0, 1e-6);
    std::vector<double> qrow(n), qcol(n), qlay(n), o1(n), o2(n), o3(n);
    double qfmax = 0.0, qfchange = 0.0;
    QFLUXPHASE(*st, ibound, pl, qrow, qcol, qlay, ay, ax, az, cf, gf, o1, o2, o3, qfmax, 0.0,
               qfchange);
    EXPECT_LT(qfmax, 1e-12);
    EXPECT_GT(cf[2 * n], 0.0);  // the layer faces are open
}

class Row1phTest : public FlowSystemTest {
  public:
    // One cell of area 40 m2 alone, old level p_old.
    void one_cell(double p_old) {
        model(1, 1);
        plold = {p_old};
        pl = plold;
        btw = {2.0};
    }
    void rows(double dt = 100.0) {
        a = arrays();
        FLOWROW1PH(*st, *pt, dt, a);
    }
};

TEST_F(Row1phTest, StorageSwitchAtTheSaturatedFraction) {
    const double ws_table = 0.949999988079071;
    const double dt = 100.0;
    const double SF1 = 1.0E-4, SF2 = 0.25, A = 40.0;
    // Old pressure whose saturated fraction b / dz is exactly the switch value.
    auto p_for = [&](double ws) {
        double p = 1.0E5 + (ws * 2.0 - 1.0) * RHO * G;
        for (int i = 0; i < 100; ++i) {
            const double b = 1.0 + (p - 1.0E5) / (RHO * G);
            if (b / 2.0 == ws) break;
            p = std::nextafter(p, b / 2.0 < ws ? 1.0E9 : 0.0);
        }
        return p;
    };
    struct Case {
        double ws;
        double w;  // expected weight of the elastic storage
    };
    for (const Case c : {Case{ws_table, 0.0},
                         Case{ws_table + 1.0E-4, 1.0E-4 / 0.050000011920928955}, Case{1.0, 1.0}}) {
        SCOPED_TRACE(c.ws);
        one_cell(p_for(c.ws));
        s1 = {SF1 * A};
        s2 = {SF2 * A};
        if (c.ws == 1.0) plold = {1.0E6}, pl = plold;
        rows(dt);
        const double table = SF2 * A / (G * dt);
        // Elastic: b S1 S2 / (g A dt) per Pa for the constant density.
        const double elastic = btw[0] * SF1 * A * SF2 * A / (G * A * dt);
        EXPECT_NEAR(sa[0], -(c.w * elastic + (1.0 - c.w) * table), 1e-13 * table);
        if (c.ws == 1.0) {
            EXPECT_NEAR(sa[0], -2.0 * SF1 * SF2 * A / (G * dt), 1e-18);
            EXPECT_NEAR(rhs[0], -1.0E6 * 2.0 * SF1 * SF2 * A / (G * dt), 1e-12);
        }
        if (c.w == 0.0) {
            EXPECT_EQ(rhs[0], -table * plold[0]);
        }
        EXPECT_EQ(x0[0], plold[0]);
    }
}

TEST_F(Row1phTest, WellsByTheirRateOrTheirHead) {
    // Cell pressure 2.5 bar; the well's limit head 15 m below the cell head.
    const double p = 2.5E5;
    const double hcell = (p - 1.0E5) / (RHO * G);
    const double hw = hcell - 15.0;
    const double pw = RHO * G * hw + 1.0E5;
    struct Case {
        const char* what;
        double Q;   // m3/s, positive into the cell
        double PI;  // kg/(s Pa)
        bool head;
        double Qin = 0.0;  // the rate asked for, m3/s
    };
    const double PI_large = 14.0 / (RHO * G * 15.0);  // 14 kg/s at the limit
    // With PI 1e-6 the head flow is 0.147 kg/s: a rate cut to 1e-4 m3/s is
    // delivered, but the 0.002 m3/s asked for is not.
    for (const Case& c : {Case{"production the head can deliver", -0.002, PI_large, false},
                          Case{"production beyond the limit", -0.002, 1.0E-6, true},
                          Case{"injection beyond the limit head", 0.05, PI_large, false},
                          Case{"rate well without index", -0.002, 0.0, false},
                          Case{"rate cut by the well terms", -1.0E-4, 1.0E-6, true, -0.002},
                          Case{"rate asked for delivered", -1.0E-4, 1.0E-6, false, -1.0E-4}}) {
        SCOPED_TRACE(c.what);
        one_cell(p);
        st->PAKETCOM.WELLON = true;
        st->STEUERCOM.NWELLS = 1;
        well[0] = 1, well[1] = 1, well[2] = 1, well[3] = c.Qin, well[4] = c.Q;
        well[std::size_t(6 + 1)] = hw;
        well[std::size_t(11 + 1)] = c.PI;
        rows();
        if (c.head) {
            EXPECT_DOUBLE_EQ(sa[0], -c.PI);
            EXPECT_NEAR(rhs[0], -c.PI * pw, 1e-12);
            EXPECT_EQ(well[std::size_t(20 + 1)], 1.0);
            EXPECT_EQ(a.headwells, 1);
        } else {
            EXPECT_EQ(sa[0], 0.0);
            EXPECT_DOUBLE_EQ(rhs[0], -c.Q * RHO);
            EXPECT_EQ(a.headwells, 0);
        }
    }
    // A negative layer switches the well off.
    one_cell(p);
    st->STEUERCOM.NWELLS = 1;
    well[0] = -1, well[1] = 1, well[2] = 1, well[4] = 1.0;
    rows();
    EXPECT_EQ(rhs[0], 0.0);
}

TEST_F(Row1phTest, RiversEvapotranspirationAndBoundaries) {
    // Old head 5 m above the centre (z = 0); per model time unit of 10 s.
    const double p = 1.0E5 + 5.0 * RHO * G;
    struct Case {
        const char* what;
        double stage, bottom;
        double diag, rhs;
    };
    const double Cr = 20.0;  // per model time unit
    const double C = Cr / 10.0;
    for (const Case& c :
         {Case{"head below the river bottom: constant leakage", 8.0, 6.0, 0.0,
               -(8.0 - 6.0) * C * RHO},
          Case{"head above the stage", 4.0, 3.0, -C / G, C * ((0.0 - 4.0) * RHO - 1.0E5 / G)},
          Case{"head between bottom and stage", 7.0, 3.0, -C / G,
               C * ((0.0 - 7.0) * RHO - 1.0E5 / G)}}) {
        SCOPED_TRACE(c.what);
        one_cell(p);
        st->STEUERCOM.SECPERUNIT = 10.0;
        st->PAKETCOM.RIVERON = true;
        st->STEUERCOM.NRIVER = 1;
        river[0] = 1, river[1] = 1, river[2] = 1, river[3] = c.stage, river[4] = Cr,
        river[5] = c.bottom;
        rows();
        EXPECT_NEAR(sa[0], c.diag, 1e-15);
        EXPECT_NEAR(rhs[0], c.rhs, 1e-9);
    }
    // Evapotranspiration: a head above the surface loses rho0 Em; within the
    // extinction depth the loss falls linearly with the head.
    for (double surf_z : {3.0, 6.0}) {
        SCOPED_TRACE(surf_z);
        one_cell(p);
        st->STEUERCOM.SECPERUNIT = 10.0;
        st->PAKETCOM.EVTON = true;
        evtr = {0.5};
        surf = {surf_z};
        exdp = {4.0};
        rows();
        const double Em = 0.05;
        if (surf_z < 5.0) {
            EXPECT_EQ(sa[0], 0.0);
            EXPECT_DOUBLE_EQ(rhs[0], RHO * Em);
        } else {
            // Loss rho0 Em (h - (surf - X)) / X at h = 5: diag p + rhs form.
            const double loss = RHO * Em * (5.0 - (surf_z - 4.0)) / 4.0;
            EXPECT_NEAR(rhs[0] - sa[0] * p, loss, 1e-9);
        }
    }
    // Head-dependent boundary at 9 m: inflow C (9 - 5) rho in row form.
    one_cell(p);
    st->STEUERCOM.SECPERUNIT = 10.0;
    st->PAKETCOM.GHBON = true;
    st->STEUERCOM.NBOUND = 1;
    ghb[0] = 1, ghb[1] = 1, ghb[2] = 1, ghb[3] = 9.0, ghb[4] = Cr;
    rows();
    EXPECT_NEAR(sa[0] * p - rhs[0], C * RHO * (9.0 - 5.0), 1e-9);
}

// Drains, rivers and storage take their form at the iterate, not at the old
// level; the forms are kept, and a solution that leaves a form is counted.
TEST_F(Row1phTest, FormsAtTheIterateAndTheirChanges) {
    const double G = 9.8100004196167;
    auto p_at = [&](double h) { return 1.0E5 + h * RHO * G; };  // centre at z = 0
    const double C = 2.0;  // conductance, m2 per second
    struct Case {
        const char* what;
        bool drains;           // the list: a drain at 4 m, else a river of stage 8 m, bottom 6 m
        double h_old, h_iter;  // heads of the old level and of the iterate (m)
        bool head_form;        // the head form (C/g on the diagonal) expected
    };
    for (const Case& c : {Case{"drain, head falls below it", true, 5.0, 3.0, false},
                          Case{"drain, head rises above it", true, 3.0, 5.0, true},
                          Case{"river, head rises above the bottom", false, 5.0, 7.0, true},
                          Case{"river, head falls below the bottom", false, 7.0, 5.0, false}}) {
        SCOPED_TRACE(c.what);
        one_cell(p_at(c.h_old));
        pl = {p_at(c.h_iter)};
        std::vector<unsigned char> forms(3, 0);
        st->STEUERCOM.MXDRN = c.drains ? 1 : 0;
        st->STEUERCOM.MXRIVR = c.drains ? 0 : 1;
        if (c.drains) {
            st->PAKETCOM.DRAINON = true;
            st->STEUERCOM.NDRAIN = 1;
            drain[0] = 1, drain[1] = 1, drain[2] = 1, drain[3] = 4.0, drain[4] = C;
        } else {
            st->PAKETCOM.RIVERON = true;
            st->STEUERCOM.NRIVER = 1;
            river[0] = 1, river[1] = 1, river[2] = 1, river[3] = 8.0, river[4] = C, river[5] = 6.0;
        }
        a = arrays();
        a.forms = forms;
        FLOWROW1PH(*st, *pt, 100.0, a);
        EXPECT_NEAR(sa[0], c.head_form ? -C / G : 0.0, 1e-15);
        if (!c.head_form) {
            EXPECT_NEAR(rhs[0], c.drains ? 0.0 : -(8.0 - 6.0) * C * RHO, 1e-9);
        }
        EXPECT_EQ(forms[0], c.head_form ? 1 : 0);
        // The solution at the iterate keeps the form; back at the old level it changes.
        EXPECT_EQ(liquid_form_changes(*st, *pt, a), 0);
        pl = {p_at(c.h_old)};
        EXPECT_EQ(liquid_form_changes(*st, *pt, a), 1);
    }
}

// A full cell (2 m, level 3 m above its top) drawn to 0.5 m below its top in
// one step stores elastically down to the top and as a water table below it;
// a cell at half its thickness that rises 1 m above its top stores as a water
// table up to the top and elastically above it. Stored mass per step over
// the row form (rhs - diag p) dt, by hand.
TEST_F(Row1phTest, StorageAcrossTheTopSplitsAtTheTop) {
    const double G = 9.8100004196167;
    const double dt = 100.0, SF1 = 1.0E-4, SF2 = 0.25, A = 40.0;
    auto p_level = [&](double above_top) { return 1.0E5 + (1.0 + above_top) * RHO * G; };
    const double table = SF2 * A / (G * dt);                // per Pa and second
    const double elastic = 2.0 * SF1 * SF2 * A / (G * dt);  // full cell, constant density
    const double p_top = p_level(0.0);
    struct Case {
        const char* what;
        double old_above, new_above;  // level above the top (m), old and iterate
        double stored;                // kg/s by hand
    };
    const double fall = elastic * (p_top - p_level(3.0)) + table * (p_level(-0.5) - p_top);
    const double rise = table * (p_top - p_level(-1.0)) + elastic * (p_level(1.0) - p_top);
    for (const Case& c : {Case{"falls through the top", 3.0, -0.5, fall},
                          Case{"rises through the top", -1.0, 1.0, rise}}) {
        SCOPED_TRACE(c.what);
        one_cell(p_level(c.old_above));
        btw = {2.0};
        s1 = {SF1 * A};
        s2 = {SF2 * A};
        pl = {p_level(c.new_above)};
        std::vector<unsigned char> forms(1, 0);
        a = arrays();
        a.forms = forms;
        FLOWROW1PH(*st, *pt, dt, a);
        EXPECT_NEAR(rhs[0] - sa[0] * pl[0], c.stored, 1e-9 * std::abs(c.stored));
        EXPECT_NE(forms[0], 0);
        // The same row form holds across the iterate's side of the top.
        const double p2 = c.new_above < 0.0 ? p_level(-0.25) : p_level(0.5);
        pl = {p2};
        EXPECT_EQ(liquid_form_changes(*st, *pt, a), 0);
        pl = {p_level(c.old_above)};
        EXPECT_EQ(liquid_form_changes(*st, *pt, a), 1);
        // An inactive cell counts no change.
        ibound[0] = 0;
        EXPECT_EQ(liquid_form_changes(*st, *pt, a), 0);
    }
}

TEST_F(Row1phTest, RechargeAndTheConcentrationChange) {
    // Dissolved carbon dioxide as component 1: the density follows the concentration.
    auto salt = [&] {
        st->STOFFDAT.ICO2 = 1;
        st->STOFFDAT.MAXFRAC[1] = 0.2;
        st->KOMPLIST.LIQLIST[0] = 1;
    };
    // Mass change at constant pressure when the concentration changed.
    one_cell(1.0E5);  // half full: water-table storage
    salt();
    st->SCHALTER.TRANS = 'y';
    s2 = {10.0};
    std::vector<double> cold = {0.0};
    conc = {0.1};
    a = arrays();
    a.levels.Cold = cold;
    FLOWROW1PH(*st, *pt, 100.0, a);
    const double rho_new = rhol(*st, *pt, plold, 1, conc);
    const double rho_old = rhol(*st, *pt, plold, 1, cold);
    ASSERT_NE(rho_new, rho_old);
    const double table = 10.0 / (G * 100.0);
    EXPECT_NEAR(rhs[0], -table * 1.0E5 + (rho_new - rho_old) * 10.0 * 2.0 / 100.0, 1e-9);

    // Recharge into the layer its layer array names, per model time unit of
    // 10 s: inflow R rho, with the recharge water's density where R > 0.
    struct Case {
        double R;
        int layer;
        int flag;
        double crch;
    };
    for (const Case& c : {Case{5.0, 2, 1, 0.1}, Case{5.0, 2, 0, 0.1}, Case{-5.0, 2, 1, 0.1},
                          Case{5.0, 1, 1, 0.1}}) {
        SCOPED_TRACE(::testing::Message() << c.R << " " << c.layer << " " << c.flag);
        model(1, 1, 2);
        salt();
        conc.assign(2, 0.1);
        flag = {c.flag, c.flag};
        st->STEUERCOM.SECPERUNIT = 10.0;
        st->PAKETCOM.RCHON = true;
        rech = {c.R};
        arealint = {c.layer};
        std::vector<double> crch = {c.crch};
        a = arrays();
        a.area.CRCH = crch;
        FLOWROW1PH(*st, *pt, 100.0, a);
        const double cell_rho = rhol(*st, *pt, pl, 2, conc);
        const double water_rho = rhol0(*st, *pt, pl, 1, crch);
        ASSERT_NE(cell_rho, water_rho);
        const double rho = (c.R > 0.0 && c.flag != 0) ? water_rho : cell_rho;
        const int cell = c.layer - 1;
        EXPECT_NEAR(rhs[std::size_t(cell)], -c.R / 10.0 * rho, 1e-9);
        EXPECT_EQ(rhs[std::size_t(1 - cell)], 0.0);
    }
}

TEST_F(Row1phTest, InactiveCellKeepsAnEmptyRow) {
    model(1, 3);
    ibound = {1, 0, 1};
    lists.assign(36, 7);
    rows();
    EXPECT_EQ(ia[0], 5);
    EXPECT_EQ(ia[1], 11);
    EXPECT_EQ(ia[2], 17);
    EXPECT_EQ(ia[3], 23);
    EXPECT_EQ(sa[1], 0.0);
    EXPECT_EQ(rhs[1], 0.0);
    for (int k = 11; k < 17; ++k) {
        EXPECT_EQ(sa[std::size_t(k - 1)], 0.0);
        EXPECT_EQ(ia[std::size_t(k - 1)], 0);
    }
    // No face toward the inactive cell: rows 1 and 3 carry no entries at all.
    for (int k = 5; k < 23; ++k) EXPECT_EQ(sa[std::size_t(k - 1)], 0.0) << k;
}

// Capillary rows of a 1 x 4 two-phase grid: cell 1 two-phase with a linear
// capillary curve, cell 2 gas only, cell 3 liquid only, cell 4 two-phase with
// a flat curve at 0.5 bar. Gas unknowns are numbered over every cell with a gas code.
TEST_F(FlowSystemTest, CapillaryRows) {
    model(1, 4);
    st->STEUERCOM.NPhase = 2;
    st->STOFFDAT.PSCALE = 1.0E-5;
    SATTAB& t = pt->SATTAB;
    t.NDATASET = 2;
    t.TABSW[0] = 0.2, t.TABSW[1] = 1.0, t.TABPC[0] = 1.0, t.TABPC[1] = 0.2;  // bar
    t.TABSW[2] = 0.2, t.TABSW[3] = 1.0, t.TABPC[2] = 0.5, t.TABPC[3] = 0.5;
    t.TABFIRST[0] = 1, t.TABLAST[0] = 2, t.TABFIRST[1] = 3, t.TABLAST[1] = 4;
    t.SWRES[0] = t.SWRES[1] = 0.2;
    t.SWGAS[0] = t.SWGAS[1] = 1.0;
    ibound.assign(5 * 12, 0);
    const std::vector<int> liq = {1, 0, 1, 1}, gas = {1, 1, 0, 1};
    for (std::size_t c = 0; c < 4; ++c) ibound[c] = liq[c], ibound[4 + c] = gas[c];
    irock = {1, 1, 1, 2};
    const std::vector<double> sw = {0.6, 0.5, 0.5, 0.6}, swold = {0.55, 0.5, 0.5, 0.65},
                              pg = {2.0E5, 2.0E5, 2.0E5, 2.0E5};
    sa.assign(200, 0.0);
    ia.assign(200, 0);
    rhs.assign(12, 0.0);
    x0.assign(12, 0.0);
    a = arrays();
    a.levels.SW = sw;
    a.levels.SWold = swold;
    a.levels.PG = pg;
    a.nL = 3;
    ia[8] = 100;  // start of the capillary rows, behind the water and gas rows
    capillary_rows(*st, *pt, a);
    // Cell 1: Pc = 0.6 bar at Sw = 0.6, slope 1 bar per unit saturation.
    EXPECT_NEAR(sa[8], 1.0E-5 * 1.0E5, 1e-6);
    EXPECT_NEAR(rhs[8], 0.6E5 + 0.6 * 1.0E5, 1e-3);
    EXPECT_DOUBLE_EQ(x0[8], 0.55 / 1.0E-5);
    EXPECT_EQ(sa[99], -1.0);
    EXPECT_EQ(ia[99], 1);  // liquid unknown 1
    EXPECT_EQ(sa[100], 1.0);
    EXPECT_EQ(ia[100], 3 + 1);  // gas unknown 4
    // Cells 2 and 3: empty rows advancing by 2.
    EXPECT_EQ(ia[9], 102);
    EXPECT_EQ(ia[10], 104);
    EXPECT_EQ(sa[9], 0.0);
    EXPECT_EQ(sa[10], 0.0);
    EXPECT_EQ(ia[101], 0);
    // Cell 4: flat curve, the smallest slope and its capillary pressure of
    // 0.5 bar (pg - pl stays 0.5 bar, not 0); its gas unknown is the third
    // (cells 1, 2 and 4 carry one).
    EXPECT_EQ(sa[11], 1.0E-5 * 1.0E-10);
    EXPECT_NEAR(rhs[11], 0.5E5 + 0.6 * 1.0E-10, 1e-9);
    EXPECT_EQ(ia[105], 3);
    EXPECT_EQ(ia[106], 3 + 3);
    EXPECT_EQ(ia[12], 108);
}

// Connection factors of one value a layer (FaceFactors::per_layer, a grid
// without barriers) give the rows, right-hand sides and face terms of the
// same factors held a cell, bit for bit.
TEST_F(FlowSystemTest, ConnectionFactorsOfALayerGiveTheRowsOfFactorsPerCell) {
    struct Rows {
        std::vector<double> sa, rhs, cf, gf;
        std::vector<int> ia;
    };
    auto build = [&](bool per_layer) {
        confined_model_2x3x2();
        z = {1, 1, 1, 1, 1, 1, -1, -1, -1, -1, -1, -1};
        ay.assign(12, 20.0), ax.assign(12, 8.0), az.assign(12, 40.0);
        for (std::size_t c = 0; c < 12; ++c) perm[c] = 1.0E-12 * double(1 + c % 4);
        st->SCHALTER.SOLVER = "pcg ";
        const std::vector<double> layer_fy = {1.0, 0.75}, layer_fx = {0.5, 3.0};
        std::vector<double> fy, fx;
        if (per_layer) {
            fy = layer_fy, fx = layer_fx;
        } else {
            for (std::size_t c = 0; c < 12; ++c)
                fy.push_back(layer_fy[c / 6]), fx.push_back(layer_fx[c / 6]);
        }
        int nggg = 0, nggs = 0;
        std::vector<int> offsets(ibound.size());
        a = arrays();
        a.faces.fy = fy, a.faces.fx = fx, a.faces.per_layer = per_layer;
        NUMUNK(*st, a.nL, ibound, numbering(), offsets, 1, {}, nggg, nggs, {}, {}, {}, 0);
        FLOWSYSTEM(*st, *pt, 600.0, a);
        return Rows{sa, rhs, cf, gf, ia};
    };
    const Rows cells = build(false);
    const Rows layers = build(true);
    EXPECT_NE(cells.cf, std::vector<double>(cells.cf.size(), 0.0));
    EXPECT_EQ(layers.sa, cells.sa);
    EXPECT_EQ(layers.rhs, cells.rhs);
    EXPECT_EQ(layers.cf, cells.cf);
    EXPECT_EQ(layers.gf, cells.gf);
    EXPECT_EQ(layers.ia, cells.ia);
}

// Widths held one a row and one a column (CellWidths::per_cell off) give the
// rows, bit for bit, of the same widths spread over every cell: the storage
// terms by blocks of cells that run across rows and layers, and the faces.
TEST_F(FlowSystemTest, WidthsPerRowAndColumnGiveTheRowsOfWidthsPerCell) {
    struct Rows {
        std::vector<double> sa, rhs, x0, cf, gf;
        std::vector<int> ia;
    };
    const std::vector<double> rows = {4.0, 7.5, 2.0, 11.0, 3.25};
    std::vector<double> columns;
    for (int j = 0; j < 14; ++j) columns.push_back(1.0 + 0.75 * double(j % 5) + double(j / 5));
    auto build = [&](bool per_cell) {
        model(5, 14, 2);
        const std::size_t n = 140;
        for (std::size_t c = 0; c < n; ++c) {
            delc[c] = rows[c / 14 % 5], delr[c] = columns[c % 14];
            plold[c] = 1.3E5 + 1.0E3 * double(c % 9);
            pl[c] = plold[c] + 40.0 * double(c % 4);
            perm[c] = 1.0E-12 * double(1 + c % 4);
            z[c] = c < 70 ? 1.0 : -1.0;
            s1[c] = 1.0E-4 * delc[c] * delr[c];
            s2[c] = 0.2 * delc[c] * delr[c];
            btw[c] = thick[c];
        }
        ibound[0] = ibound[139] = -1;
        ibound[17] = 0;
        ay.assign(n, 20.0), ax.assign(n, 8.0), az.assign(n, 40.0);
        st->SCHALTER.SOLVER = "pcg ";
        int nggg = 0, nggs = 0;
        std::vector<int> offsets(ibound.size());
        a = arrays();
        if (!per_cell) a.geometry.widths = CellWidths{rows, columns, 14, 5, false};
        NUMUNK(*st, a.nL, ibound, numbering(), offsets, 1, {}, nggg, nggs, {}, {}, {}, 0);
        FLOWSYSTEM(*st, *pt, 600.0, a);
        return Rows{sa, rhs, x0, cf, gf, ia};
    };
    const Rows cells = build(true);
    const Rows compact = build(false);
    EXPECT_NE(cells.cf, std::vector<double>(cells.cf.size(), 0.0));
    EXPECT_EQ(bits(compact.sa), bits(cells.sa));
    EXPECT_EQ(bits(compact.rhs), bits(cells.rhs));
    EXPECT_EQ(bits(compact.x0), bits(cells.x0));
    EXPECT_EQ(bits(compact.cf), bits(cells.cf));
    EXPECT_EQ(bits(compact.gf), bits(cells.gf));
    EXPECT_EQ(compact.ia, cells.ia);
}

// Storage held one value a layer (LayerValues per layer) gives the rows, bit
// for bit, of the same storage spread over every cell: the storage terms by
// blocks of cells that run across the layers, and the cells whose iterate
// splits the storage form, on a grid of cell widths per cell.
TEST_F(FlowSystemTest, StoragePerLayerGivesTheRowsOfStoragePerCell) {
    struct Rows {
        std::vector<double> sa, rhs, x0;
    };
    const std::vector<double> s1_layers = {2.0E-3, 5.0E-2}, s2_layers = {40.0, 0.0};
    auto build = [&](bool per_cell) {
        model(5, 14, 2);
        const std::size_t n = 140;
        for (std::size_t c = 0; c < n; ++c) {
            plold[c] = 1.3E5 + 1.0E3 * double(c % 9);
            // Some iterates fall below the top of their cell (the form splits).
            pl[c] = plold[c] + (c % 11 == 0 ? -1.0E5 : 40.0 * double(c % 4));
            perm[c] = 1.0E-12 * double(1 + c % 4);
            z[c] = c < 70 ? 1.0 : -1.0;
            s1[c] = s1_layers[c / 70];
            s2[c] = s2_layers[c / 70];
            btw[c] = thick[c];
        }
        ibound[0] = ibound[139] = -1;
        ibound[17] = 0;
        ay.assign(n, 20.0), ax.assign(n, 8.0), az.assign(n, 40.0);
        st->SCHALTER.SOLVER = "pcg ";
        int nggg = 0, nggs = 0;
        std::vector<int> offsets(ibound.size());
        a = arrays();
        if (!per_cell) {
            a.S1 = LayerValues(s1_layers, 70, false);
            a.S2 = LayerValues(s2_layers, 70, false);
        }
        NUMUNK(*st, a.nL, ibound, numbering(), offsets, 1, {}, nggg, nggs, {}, {}, {}, 0);
        FLOWSYSTEM(*st, *pt, 600.0, a);
        return Rows{sa, rhs, x0};
    };
    const Rows cells = build(true);
    const Rows compact = build(false);
    EXPECT_NE(cells.rhs, std::vector<double>(cells.rhs.size(), 0.0));
    EXPECT_EQ(bits(compact.sa), bits(cells.sa));
    EXPECT_EQ(bits(compact.rhs), bits(cells.rhs));
    EXPECT_EQ(bits(compact.x0), bits(cells.x0));
}

// The liquid rows form their columns from the row of each cell at the
// grid's offsets: the stored slots of every active row (layer above,
// previous row, previous column, next column, next row, layer below) hold
// the entries of the six neighbour lists NUMUNK numbers for the same codes,
// inactive and fixed cells and the grid's edges among them.
TEST_F(FlowSystemTest, RowColumnsAreTheEntriesOfTheSixNeighbourLists) {
    model(2, 3, 2);
    ibound = {-1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, -1};
    st->SCHALTER.SOLVER = "pcg ";
    const std::size_t n = 12;
    int nggg = 0, nggs = 0, count = 0;
    std::vector<int> six(6 * n, -5), offsets(n);
    NUMUNK(*st, count, ibound, six, offsets, 1, {}, nggg, nggs, {}, {}, {}, 0);
    a = arrays();
    NUMUNK(*st, a.nL, ibound, numbering(), offsets, 1, {}, nggg, nggs, {}, {}, {}, 0);
    EXPECT_EQ(a.nL, count);
    FLOWSYSTEM(*st, *pt, 600.0, a);
    const int list_of_slot[6] = {5, 1, 3, 4, 2, 6};
    for (std::size_t c = 0; c < n; ++c) {
        if (ibound[c] <= 0) continue;
        for (int slot = 0; slot < 6; ++slot)
            EXPECT_EQ(ia[n + 1 + 6 * c + std::size_t(slot)],
                      six[std::size_t(list_of_slot[slot] - 1) * n + c])
                << c << " " << slot;
    }
}

// Regression guard: the liquid rows FLOWSYSTEM writes compacted for "lbcg"
// (a well, a drain and a head-dependent boundary, two of them in one row, an
// inactive and a fixed-pressure cell) equal the rows of FLOWROW1PH compacted
// by VERDIL, value for value, with the same residuals, for a Picard and a
// Newton system (which keeps its zero values).
TEST_F(FlowSystemTest, CompactedRowsEqualTheRowsVerdilCompacts) {
    struct System {
        std::vector<double> sa, rhs, x0, rhsout, residual;
        std::vector<int> ia;
        int ngg = 0, last = 0;
        double expense = 0.0;
    };
    auto build = [&](int scheme, bool compacted) {
        model(2, 3, 2);
        st->STEUERCOM.ITERSCHEME = scheme;
        ibound = {-1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, -1};
        for (std::size_t c = 0; c < 12; ++c) plold[c] = 1.3E5 + 1.0E3 * double(c % 5);
        pl = plold;
        pl[4] += 50.0;
        s1.assign(12, 1.0E-4 * 40.0);
        s2.assign(12, 40.0 * 0.2);
        z = {1, 1, 1, 1, 1, 1, -1, -1, -1, -1, -1, -1};
        st->PAKETCOM.WELLON = st->PAKETCOM.DRAINON = st->PAKETCOM.GHBON = true;
        st->STEUERCOM.NWELLS = st->STEUERCOM.NDRAIN = st->STEUERCOM.NBOUND = 1;
        well[0] = 1, well[1] = 2, well[2] = 2, well[4] = -2.0E-4;
        drain[0] = 2, drain[1] = 1, drain[2] = 3, drain[3] = -1.5, drain[4] = 1.0E-5;
        ghb[0] = 1, ghb[1] = 2, ghb[2] = 2, ghb[3] = 2.5, ghb[4] = 2.0E-6;
        st->SCHALTER.SOLVER = compacted ? "lbcg" : "pcg ";
        int nggg = 0, nggs = 0;
        std::vector<int> offsets(ibound.size());
        a = arrays();
        NUMUNK(*st, a.nL, ibound, numbering(), offsets, 1, {}, nggg, nggs, {}, {}, {}, 0);
        const double before = st->STEUERCOM.EXPENSEP;
        FLOWSYSTEM(*st, *pt, 600.0, a);
        if (!compacted) {
            a.ngg = a.nL + a.nG + a.nS;
            VERDIL(*st, a.SA, a.IA, a.IBOUND, a.ngg, a.rhs, {}, 7, a.x0, 1, a.last, 1, a.nL, a.nG,
                   a.nS, a.IROCK, 0, a.rhsout, a.neighbours, {}, a.IBOUND, a.residual);
        }
        EXPECT_EQ(st->STEUERCOM.IRETRYFLOW, 0);
        const auto rows = std::size_t(a.ngg);
        sa[rows] = 0.0;  // position ngg + 1 of the storage is a gap no row reads
        return System{{sa.begin(), sa.begin() + a.last},
                      {rhs.begin(), rhs.begin() + std::ptrdiff_t(rows)},
                      {x0.begin(), x0.begin() + std::ptrdiff_t(rows)},
                      {rhsout.begin(), rhsout.begin() + std::ptrdiff_t(rows)},
                      {residual.begin(), residual.begin() + std::ptrdiff_t(rows)},
                      {ia.begin(), ia.begin() + a.last},
                      a.ngg,
                      a.last,
                      st->STEUERCOM.EXPENSEP - before};
    };
    for (int scheme : {1, 2}) {
        const System want = build(scheme, false);
        const System got = build(scheme, true);
        EXPECT_EQ(got.ngg, 9) << scheme;
        EXPECT_EQ(got.ngg, want.ngg) << scheme;
        EXPECT_EQ(got.last, want.last) << scheme;
        EXPECT_EQ(got.sa, want.sa) << scheme;
        EXPECT_EQ(got.ia, want.ia) << scheme;
        EXPECT_EQ(got.rhs, want.rhs) << scheme;
        EXPECT_EQ(got.x0, want.x0) << scheme;
        EXPECT_EQ(got.rhsout, want.rhsout) << scheme;
        EXPECT_EQ(got.residual, want.residual) << scheme;
        EXPECT_EQ(got.expense, want.expense) << scheme;
    }
}

// Level faces: the faces to the next row and column join cells of the same
// elevation bits (layers may differ), finite, in a liquid model.
TEST_F(FlowSystemTest, LevelFacesAreThoseOfEqualElevationBits) {
    struct Case {
        const char* name;
        std::size_t cell;
        double value;
        int nphase;
        bool level;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"layers of one elevation each", 0, 1.0, 0, true},
        {"a cell raised", 4, 1.5, 0, false},
        {"a cell of the last row and column raised", 5, 1.5, 0, false},
        {"negative zero beside zero", 7, -0.0, 0, false},
        {"an infinite layer", 99, inf, 0, false},
        {"a gas model", 0, 1.0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model(2, 3, 2);
        st->STEUERCOM.NPhase = c.nphase;
        z = {1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0};
        if (c.cell < z.size()) z[c.cell] = c.value;
        if (c.cell == 99) std::fill(z.begin() + 6, z.end(), inf);
        EXPECT_EQ(level_faces(*st, z), c.level);
    }
}

// Face values that the rows neither write nor read, their pages left with
// the system: the faces below the last layer (conductances and gravity
// terms), and for level rows (FlowSystemArrays::level) the gravity terms of
// the faces to the next row and column. Rows assembled over any values there
// give the bits of rows over the zeros, stored and compacted, and the values
// stay.
TEST_F(FlowSystemTest, FacesTheRowsLeaveAloneAreNeitherReadNorWritten) {
    struct Rows {
        std::vector<double> sa, rhs, residual, cf, gf;
    };
    struct Case {
        const char* name;
        bool level;            // level rows
        std::size_t from, to;  // the face values left alone (of 3 N)
        bool conductances;     // those of the conductances too, not only the gravity terms
    };
    const std::size_t n = 12, layer = 6;
    const Case cases[] = {
        {"faces below the last layer", false, 2 * n + n - layer, 3 * n, true},
        {"level rows' row and column faces", true, 0, 2 * n, false},
    };
    auto build = [&](const Case& t, bool compacted, bool level, double value) {
        model(2, 3, 2);
        ibound = {-1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, -1};
        for (std::size_t c = 0; c < n; ++c) plold[c] = 1.3E5 + 1.0E3 * double(c % 5);
        pl = plold;
        pl[4] += 50.0;
        s1.assign(n, 1.0E-4 * 40.0);
        s2.assign(n, 40.0 * 0.2);
        z = {1, 1, 1, 1, 1, 1, -1, -1, -1, -1, -1, -1};
        EXPECT_TRUE(level_faces(*st, z));
        for (std::size_t f = t.from; f < t.to; ++f) {
            gf[f] = value;
            if (t.conductances) cf[f] = value;
        }
        st->SCHALTER.SOLVER = compacted ? "lbcg" : "pcg ";
        int nggg = 0, nggs = 0;
        std::vector<int> offsets(ibound.size());
        a = arrays();
        a.level = level;
        NUMUNK(*st, a.nL, ibound, numbering(), offsets, 1, {}, nggg, nggs, {}, {}, {}, 0);
        FLOWSYSTEM(*st, *pt, 600.0, a);
        for (std::size_t f = t.from; f < t.to; ++f) {
            EXPECT_EQ(gf[f], value) << f;
            gf[f] = 0.0;
            if (t.conductances) {
                EXPECT_EQ(cf[f], value) << f;
                cf[f] = 0.0;
            }
        }
        return Rows{{sa.begin(), sa.begin() + std::ptrdiff_t(n)}, rhs, residual, cf, gf};
    };
    for (const Case& t : cases)
    for (const bool compacted : {false, true}) {
        SCOPED_TRACE(std::string(t.name) + (compacted ? ", compacted" : ", stored"));
        const Rows want = build(t, compacted, false, 0.0);
        const Rows got = build(t, compacted, t.level, 7.5);
        EXPECT_EQ(bits(got.sa), bits(want.sa));
        EXPECT_EQ(bits(got.rhs), bits(want.rhs));
        EXPECT_EQ(bits(got.residual), bits(want.residual));
        EXPECT_EQ(bits(got.cf), bits(want.cf));
        EXPECT_EQ(bits(got.gf), bits(want.gf));
    }
}

// Regression guard of the kept rows: an assembly after one of these changes
// gives, with the rows kept from the assembly before, the bits of an
// assembly without kept rows (rows, residuals, faces, pivots and solution), and
// reuses what it may: the faces where their inputs stand, the factorisation
// where the matrix stands too, and the kept diagonals where no list term lies
// on a diagonal (a draining drain does) and the step length stands. Rows
// written into the solver's banded arrays (SA then holding the diagonals
// alone), kept or not, give the same bits.
TEST_F(FlowSystemTest, KeptRowsGiveTheBitsOfAFreshAssembly) {
    // PARTLY_FULL: a cell's old level lies in the elastic range but below its
    // top, so that its storage diagonal follows the old level, which moves.
    // DRAIN_CONDUCTANCE: the drain's term on its diagonal changes, the faces
    // and cell terms stand.
    enum class Change {
        NONE, STEP, ITERATE, PERM, DRY_CELL, NEW_WELL, PARTLY_FULL, DRAIN_CONDUCTANCE
    };
    struct Case {
        Change change;
        bool drain;        // a draining drain (a term on its row's diagonal)
        bool faces_kept;   // the second assembly keeps the faces
        bool same_matrix;  // and hands the solver the matrix of the first
        bool diagonals;    // and takes the kept diagonals
    };
    const Case cases[] = {
        {Change::NONE, true, true, true, false},       {Change::STEP, true, true, false, false},
        {Change::ITERATE, true, true, true, false},    {Change::PERM, true, false, false, false},
        {Change::DRY_CELL, true, false, false, false}, {Change::NEW_WELL, true, true, true, false},
        {Change::NONE, false, true, true, true},       {Change::STEP, false, true, false, false},
        {Change::ITERATE, false, true, true, true},    {Change::PERM, false, false, false, false},
        {Change::NEW_WELL, false, true, true, true},    {Change::PARTLY_FULL, false, true, false, false},
        {Change::DRAIN_CONDUCTANCE, true, true, false, false},
    };
    struct Outcome {
        std::vector<double> sa, rhs, x0, rhsout, residual, cf, gf, ay, ax, az, btw, x, pivots;
        std::vector<int> ia;
        bool reused = false, banded = false, diagonals = false;
        unsigned long long first = 0, second = 0;  // matrix generations
    };
    auto bits = [](const std::vector<double>& u, const std::vector<double>& v) {
        return u.size() == v.size() &&
               std::memcmp(u.data(), v.data(), u.size() * sizeof(double)) == 0;
    };
    auto run = [&](Change change, bool drains, bool keep, bool banded) {
        confined_model_2x3x2();
        z = {1, 1, 1, 1, 1, 1, -1, -1, -1, -1, -1, -1};
        for (std::size_t c = 0; c < 12; ++c) perm[c] = 1.0E-8 * double(1 + c % 3);
        st->PAKETCOM.WELLON = true;
        st->PAKETCOM.DRAINON = drains;
        st->STEUERCOM.NWELLS = st->STEUERCOM.NDRAIN = st->STEUERCOM.MXDRN = 1;
        const auto len = std::size_t(23 + st->STEUERCOM.N_comptot);
        well.assign(2 * len, 0.0);
        well[0] = 1, well[1] = 2, well[2] = 2, well[4] = -2.0E-4;
        well[len] = 2, well[len + 1] = 1, well[len + 2] = 3, well[len + 4] = -1.0E-4;
        drain[0] = 2, drain[1] = 1, drain[2] = 3, drain[3] = -1.5, drain[4] = 1.0E-5;
        st->SCHALTER.SOLVER = "lbcg";
        if (change == Change::PARTLY_FULL) {
            // A level about 0.96 m above the centre of a cell 2 m thick.
            plold[4] = pl[4] = 1.0E5 + 0.96 * 1000.0 * 9.81;
        }
        FlowRowsKept kept;
        kept.codes.assign(keep ? 12 : 0, 0);
        kept.terms.assign(keep ? 3 : 0, {});  // two wells and a drain
        kept.fixed_nearby.assign(keep ? 12 : 0, 0);
        std::vector<unsigned char> forms(
            std::size_t(st->STEUERCOM.MXDRN + st->STEUERCOM.MXRIVR + st->STEUERCOM.NCELL), 0);
        Outcome out;
        // The solver's work, which keeps its factorisation from one solve to the next.
        std::vector<std::vector<double>> w(7, std::vector<double>(12));
        std::vector<double> next(12), further(4 * 12);
        std::vector<int> further_column(4 * 12 + 2);
        SolverWork work{w[0], w[1], w[2], w[3], w[4], w[5], w[6], next, further, further_column};
        FactorNote factored;
        work.factored = &factored;
        int code = 0;
        auto assemble_and_solve = [&](double dt) {
            const int nl = a.nL;
            a = arrays();
            a.nL = nl;
            if (keep) a.kept = &kept;
            a.forms = forms;
            if (banded) a.further = further, a.further_column = further_column;
            FLOWSYSTEM(*st, *pt, dt, a);
            work.matrix = kept.matrix;
            work.offdiagonal = kept.offdiagonal;
            work.banded_entries = a.banded;
            std::fill(x.begin(), x.end(), 0.0);
            double xMax = 0.0, dxMax = 0.0;
            LBCGSOLVE(*st, a.ngg, rhsout, x, sa, ia, code, work, 1.0E-9, xMax, dxMax, 0.0, a.last,
                      int(sa.size()), 2000, 0, x0, 1);
        };
        auto number = [&]() {
            int nggg = 0, nggs = 0;
            std::vector<int> offsets(ibound.size());
            NUMUNK(*st, a.nL, ibound, numbering(), offsets, 1, {}, nggg, nggs, {}, {}, {}, 0);
        };
        number();
        assemble_and_solve(600.0);
        out.first = kept.matrix;
        double dt = 600.0;
        switch (change) {
            case Change::NONE: break;
            case Change::STEP: dt = 720.0; break;
            case Change::ITERATE: pl[4] += 50.0, pl[7] -= 20.0; break;
            case Change::PERM:
                perm[5] *= 2.0;
                flow_inputs_changed(*st);
                break;
            case Change::DRY_CELL:
                ibound[3] = 0;
                number();
                break;
            case Change::NEW_WELL: st->STEUERCOM.NWELLS = 2; break;
            case Change::PARTLY_FULL:  // a new old level, the cell still partly full
                plold[4] += 50.0;
                pl[4] = plold[4];
                break;
            case Change::DRAIN_CONDUCTANCE: drain[4] *= 2.0; break;
        }
        assemble_and_solve(dt);
        out.reused = a.reuse;
        out.banded = a.banded;
        out.diagonals = kept.diagonals_taken;
        out.second = kept.matrix;
        EXPECT_GE(code, 1);
        const auto rows = std::ptrdiff_t(a.ngg);
        // The diagonals (the banded arrays hold the rest of a banded system).
        out.sa.assign(sa.begin(), sa.begin() + (banded ? rows : a.last));
        if (!banded) out.ia.assign(ia.begin(), ia.begin() + a.last);
        out.rhs.assign(rhs.begin(), rhs.begin() + rows);
        out.x0.assign(x0.begin(), x0.begin() + rows);
        out.rhsout.assign(rhsout.begin(), rhsout.begin() + rows);
        out.residual.assign(residual.begin(), residual.begin() + rows);
        out.x.assign(x.begin(), x.begin() + rows);
        // The pivots of the banded arrays (a symmetric system of seven-point
        // rows is solved there, whether its rows were stored or not).
        out.pivots.assign(further.begin() + 2 * rows, further.begin() + 3 * rows);
        out.cf = cf, out.gf = gf, out.ay = ay, out.ax = ax, out.az = az, out.btw = btw;
        return out;
    };
    for (const Case& k : cases) {
        const int i = int(k.change) + (k.drain ? 0 : 10);
        const Outcome fresh = run(k.change, k.drain, false, false);
        Outcome rows_diagonals = fresh;
        rows_diagonals.sa.resize(fresh.rhs.size());
        EXPECT_FALSE(fresh.banded) << i;
        for (const bool banded : {false, true}) {
            SCOPED_TRACE(banded ? "banded arrays" : "row storage");
            const Outcome kept = run(k.change, k.drain, true, banded);
            const Outcome& want = banded ? rows_diagonals : fresh;
            EXPECT_FALSE(fresh.reused) << i;
            EXPECT_EQ(kept.banded, banded) << i;
            EXPECT_EQ(kept.reused, k.faces_kept) << i;
            EXPECT_NE(kept.first, 0u) << i;
            EXPECT_EQ(kept.second == kept.first, k.same_matrix) << i;
            EXPECT_EQ(kept.diagonals, k.diagonals) << i;
            if (!banded) {
                EXPECT_EQ(kept.ia, fresh.ia) << i;
            }
            for (auto [u, v] : {std::pair{&kept.sa, &want.sa}, {&kept.rhs, &fresh.rhs},
                                {&kept.x0, &fresh.x0}, {&kept.rhsout, &fresh.rhsout},
                                {&kept.residual, &fresh.residual}, {&kept.cf, &fresh.cf},
                                {&kept.gf, &fresh.gf}, {&kept.ay, &fresh.ay}, {&kept.ax, &fresh.ax},
                                {&kept.az, &fresh.az}, {&kept.btw, &fresh.btw},
                                {&kept.x, &fresh.x}, {&kept.pivots, &fresh.pivots}})
                EXPECT_TRUE(bits(*u, *v)) << i;
            if (banded) {
                const Outcome unkept = run(k.change, k.drain, false, true);
                EXPECT_FALSE(unkept.reused) << i;
                EXPECT_TRUE(bits(unkept.x, fresh.x) && bits(unkept.residual, fresh.residual) &&
                            bits(unkept.pivots, fresh.pivots))
                    << i;
            }
        }
    }
}

// A cell switched off after the numbering fails the count check: rows
// stored in SA and IA (compacted by VERDIL) and rows written into the
// solver's banded arrays alone (SA the diagonals, IA one element) alike
// number the unknowns anew and ask for the assembly again, which then gives
// both the same system.
TEST_F(FlowSystemTest, ACountThatFailsNumbersAnewWithOrWithoutStoredRows) {
    struct Outcome {
        int retry = 0, nL = 0, ngg = 0;
        std::vector<int> lists;
        std::vector<double> rhsout, residual, diagonals;
    };
    auto run = [&](bool banded) {
        confined_model_2x3x2();
        st->SCHALTER.SOLVER = "lbcg";
        std::vector<double> further(4 * 12);
        std::vector<int> further_column(4 * 12 + 2);
        if (banded) sa.assign(12, 0.0), ia.assign(1, 0);
        a = arrays();
        if (banded) a.further = further, a.further_column = further_column;
        int nggg = 0, nggs = 0;
        std::vector<int> offsets(ibound.size());
        NUMUNK(*st, a.nL, ibound, numbering(), offsets, 1, {}, nggg, nggs, {}, {}, {}, 0);
        ibound[4] = 0;
        FLOWSYSTEM(*st, *pt, 600.0, a);
        Outcome out;
        out.retry = st->STEUERCOM.IRETRYFLOW;
        out.nL = a.nL;
        out.lists = lists;
        FLOWSYSTEM(*st, *pt, 600.0, a);
        EXPECT_EQ(st->STEUERCOM.IRETRYFLOW, 0);
        EXPECT_EQ(a.banded, banded);
        out.ngg = a.ngg;
        const auto rows = std::ptrdiff_t(a.ngg);
        out.rhsout.assign(rhsout.begin(), rhsout.begin() + rows);
        out.residual.assign(residual.begin(), residual.begin() + rows);
        out.diagonals.assign(sa.begin(), sa.begin() + rows);
        return out;
    };
    const Outcome stored = run(false);
    const Outcome banded = run(true);
    EXPECT_EQ(stored.retry, 1);
    EXPECT_EQ(stored.nL, 9);
    EXPECT_EQ(stored.ngg, 9);
    EXPECT_EQ(banded.retry, stored.retry);
    EXPECT_EQ(banded.nL, stored.nL);
    EXPECT_EQ(banded.ngg, stored.ngg);
    EXPECT_EQ(banded.lists, stored.lists);
    EXPECT_EQ(banded.rhsout, stored.rhsout);
    EXPECT_EQ(banded.residual, stored.residual);
    EXPECT_EQ(banded.diagonals, stored.diagonals);
}

TEST_F(FlowSystemTest, AnotherSolverNameLeavesTheSystemUncompacted) {
    model(1, 3);
    st->SCHALTER.SOLVER = "pcg ";
    a = arrays();
    a.nL = 3;
    a.ngg = -4;
    const double before = st->STEUERCOM.EXPENSEP;
    FLOWSYSTEM(*st, *pt, 1.0, a);
    EXPECT_EQ(a.ngg, -4);
    EXPECT_EQ(ia[3], 5 + 18);  // three rows of six slots
    EXPECT_EQ(st->STEUERCOM.EXPENSEP - before, 3.0);
}

}  // namespace
}  // namespace brisol::testing
