// FACEUPWIND, the two-phase water rows and the gas rows against values worked
// out by hand, the faces of FLOWROW1PH and the closed form of steady gas flow.
#include "brisol/flowsolution/two_phase_rows.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "brisol/flowsolution/phase_fluxes.h"
#include "brisol/properties/saturation_tables.h"
#include "two_phase_fixture.h"

namespace brisol::testing {
namespace {

// The face value: the upstream cell's, moved toward the downstream one by
// min(r, (1 + r) / 4, 1), r the ratio of the value's change into the upstream
// cell to its change across the face; the pressures only choose the upstream
// cell.
TEST_F(TwoPhaseTest, FaceUpwindTable) {
    struct Case {
        const char* what;
        int nrow, ncol, nlay;
        std::vector<double> p, v;
        std::vector<int> codes;
        int i, j, k;  // the face's cell with the direction negated
        int upstream_only;
        double expected;
    };
    const std::vector<double> even = {0.1, 0.2, 0.3, 0.4};
    const std::vector<double> falling = {4e5, 3e5, 2e5, 1e5}, rising = {1e5, 2e5, 3e5, 4e5};
    const std::vector<int> all = {1, 1, 1, 1};
    const Case cases[] = {
        {"pure upstream, m upstream", 1, 4, 1, falling, even, all, 1, -2, 1, -1, 0.2},
        {"pure upstream, n upstream", 1, 4, 1, rising, even, all, 1, -2, 1, -1, 0.3},
        {"even change of the value, m upstream: the mean", 1, 4, 1, falling, even, all, 1, -2, 1,
         0, 0.25},
        {"even change of the value, n upstream: the mean", 1, 4, 1, rising, even, all, 1, -2, 1, 0,
         0.25},
        {"steeper pressure gradient behind, even values: still the mean", 1, 4, 1,
         {5e5, 3e5, 2e5, 1e5}, even, all, 1, -2, 1, 0, 0.25},
        {"twice the change behind: r = 2, (1 + r) / 4", 1, 4, 1, falling, {0.1, 0.3, 0.4, 0.5},
         all, 1, -2, 1, 0, 0.3 + 0.75 * 0.1},
        {"four times the change behind: the downstream value", 1, 4, 1, falling,
         {0.1, 0.5, 0.6, 0.7}, all, 1, -2, 1, 0, 0.6},
        {"a tenth of the change behind: r", 1, 4, 1, falling, {0.45, 0.5, 1.0, 1.5}, all, 1, -2,
         1, 0, 0.5 + 0.1 * 0.5},
        {"upstream cell at an extreme (r < 0): its own value", 1, 4, 1, falling,
         {0.3, 0.2, 0.4, 0.5}, all, 1, -2, 1, 0, 0.2},
        {"no mobility upstream and behind: none on the face", 1, 4, 1, falling,
         {0.0, 0.0, 0.5, 0.6}, all, 1, -2, 1, 0, 0.0},
        {"no mobility upstream, some behind: none on the face", 1, 4, 1, falling,
         {0.2, 0.0, 0.5, 0.6}, all, 1, -2, 1, 0, 0.0},
        {"zero potential difference: the cell's value", 1, 4, 1, {2e5, 2e5, 1e5, 2e5}, even, all,
         1, -1, 1, 0, 0.1},
        {"upstream in the first column", 1, 4, 1, falling, even, all, 1, -1, 1, 0, 0.1},
        {"upstream in the first row", 4, 1, 1, falling, even, all, -1, 1, 1, 0, 0.1},
        {"upstream in the last column", 1, 4, 1, rising, even, all, 1, -3, 1, 0, 0.4},
        {"inactive cell behind the upstream cell", 1, 4, 1, falling, even, {0, 1, 1, 1}, 1, -2, 1,
         0, 0.2},
        {"fixed cell downstream", 1, 4, 1, falling, even, {1, 1, -1, 1}, 1, -2, 1, 0, 0.2},
        {"no face selected", 1, 4, 1, falling, even, all, 1, 3, 1, 0, 0.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        model(c.nrow, c.ncol, c.nlay);
        st->STEUERCOM.UPWIND2PH = c.upstream_only;
        double r = -1.0;
        FACEUPWIND(*st, r, c.i, c.j, c.k, c.codes, c.p, c.v, delc, delr, thick, z, 1000.0);
        EXPECT_NEAR(r, c.expected, 1e-15);
    }
    const std::vector<double>& v = even;
    // Layers: the potential includes gravity. Hydrostatic pressures give no
    // gradient; 1 bar more below makes the lower cell upstream, in the last layer.
    model(1, 1, 3);
    const std::vector<double> hyd = {2e5, 2e5 + 1000.0 * G * 2.0, 2e5 + 1000.0 * G * 4.0};
    double r = -1.0;
    FACEUPWIND(*st, r, 1, 1, -1, all, hyd, v, delc, delr, thick, z, 1000.0);
    EXPECT_EQ(r, 0.1);
    std::vector<double> up = hyd;
    up[2] += 1e5;
    FACEUPWIND(*st, r, 1, 1, -2, all, up, v, delc, delr, thick, z, 1000.0);
    EXPECT_EQ(r, 0.3);
}

// Each face takes the limited relative permeability of the cells' own: a
// cell whose gas is held at its residual saturation (Sw 0.95 = 1 - Sgr, krg
// 0) sends none on, however mobile the gas on either side, while its water
// face carries the upstream krl 1. The mean of the two saturations (0.625)
// would have given the gas face krg 0.37.
TEST_F(TwoPhaseTest, CellWithoutGasMobilitySendsNoGas) {
    model(1, 3, 1);
    domain({{0.1, 1.0, 0.0, 0.0}, {0.95, 0.0, 1.0, 0.0}, {1.0, 0.0, 1.0, 0.0}}, 0.1, 0.95);
    sw = {0.5, 0.95, 0.3};
    pl = {2.4E5, 2.2E5, 2.0E5};
    pg = pl;
    number();
    a = arrays();
    FLOWROWLIQ(*st, *pt, 100.0, a);
    FLOWROWGAS(*st, *pt, 100.0, a, 1);
    // Faces toward the next column: block 0 of each phase (gas 3 NCELL on).
    const double unit = 2.0 * 1.0E-24 / (10.0 * 1.0E-12 + 10.0 * 1.0E-12) * 1.0 * 8.0;
    EXPECT_NEAR(cf[1], unit * RHOW / ETAW, 1e-12 * unit * RHOW / ETAW);  // krl 1
    EXPECT_EQ(cf[9 + 1], 0.0);                                           // gas 2 -> 3
    EXPECT_GT(cf[9 + 0], 0.0);                                           // gas 1 -> 2 enters
}

// A cell at the grid edge has no cell behind it: what wells inject there
// stands in its place, half a cell behind the centre, at the saturation of
// the injected phase alone (water at SWGAS 0.95, gas at SWRES 0.1), so r =
// 2 (kr_1 - kr_in) / (kr_2 - kr_1). A cell fed by neither phase alone, or
// only drained, keeps its own relative permeability (r = 0).
TEST_F(TwoPhaseTest, EdgeCellTakesTheInjectedFluidBehindIt) {
    struct Case {
        const char* what;
        double water, gas;   // well rates (m3/s) into cell 1
        double in;           // saturation behind cell 1, or -1: none
    };
    const Case cases[] = {
        {"no well", 0.0, 0.0, -1.0},
        {"water injected", 1.0E-4, 0.0, 0.95},
        {"gas injected", 0.0, 1.0E-4, 0.1},
        {"water and gas injected", 1.0E-4, 1.0E-4, -1.0},
        {"water produced", -1.0E-4, 0.0, -1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        model(1, 3, 1);
        sw = {0.5, 0.4, 0.3};
        pl = {2.4E5, 2.2E5, 2.0E5};
        pg = pl;
        st->PAKETCOM.WELLON = true;
        st->STEUERCOM.NWELLS = 1;
        well = {1, 1, 1, 0, c.water, 0, c.gas, 0, 0, 0, 0, 0,
                0, 0, 0, 0, 0,       0, 0,     0, 0, 0, 0, 0};
        number();
        a = arrays();
        FLOWROWLIQ(*st, *pt, 100.0, a);
        FLOWROWGAS(*st, *pt, 100.0, a, 1);
        const double unit = 2.0 * 1.0E-24 / (10.0 * 1.0E-12 + 10.0 * 1.0E-12) * 1.0 * 8.0;
        const auto face = [&](double k1, double k2, double kin) {
            const double r = c.in < 0.0 ? 0.0 : 2.0 * (k1 - kin) / (k2 - k1);
            return r > 0.0 ? k1 + std::min({r, 0.25 * (1.0 + r), 1.0}) * (k2 - k1) : k1;
        };
        const double krl1 = krl(*st, *pt, 1, 0.5), krl2 = krl(*st, *pt, 1, 0.4);
        const double krg1 = krg(*st, *pt, 1, 0.5), krg2 = krg(*st, *pt, 1, 0.4);
        const double in = std::max(c.in, 0.0);
        const double wl = face(krl1, krl2, krl(*st, *pt, 1, in));
        const double wg = face(krg1, krg2, krg(*st, *pt, 1, in));
        EXPECT_NEAR(cf[0] / (unit * RHOW / ETAW), wl, 1e-12);
        EXPECT_NEAR(cf[9] / (unit * RHOG * 2.3 / ETAG), wg, 1e-12);  // gas at 2.3 bar
        // The steep rise toward the injected water moves the face more than
        // halfway to the downstream cell (r > 1).
        if (std::string(c.what) == "water injected") {
            EXPECT_GT((wl - krl1) / (krl2 - krl1), 0.5);
        }
    }
}

// With kr = 1 the water faces are those of the single-phase rows.
TEST_F(TwoPhaseTest, WaterFacesWithUnitKrAreTheSinglePhaseFaces) {
    model(2, 2, 2);
    domain({{0.0, 1.0, 1.0, 0.2}, {1.0, 1.0, 1.0, 0.1}}, 0.05, 0.95);
    perm = {1e-12, 2e-12, 5e-13, 1e-12, 3e-12, 1e-12, 2e-12, 4e-13};
    delc = {4.0, 6.0, 4.0, 6.0, 4.0, 6.0, 4.0, 6.0};
    pl = {2.0e5, 2.1e5, 1.9e5, 2.05e5, 2.3e5, 2.2e5, 2.25e5, 2.4e5};
    number();
    a = arrays();
    FLOWROWLIQ(*st, *pt, 100.0, a);
    const std::vector<double> two_phase(cf.begin(), cf.begin() + 24);
    std::fill(cf.begin(), cf.end(), 0.0);
    a = arrays();
    FLOWROW1PH(*st, *pt, 100.0, a);
    int faces = 0;
    for (std::size_t k = 0; k < 24; ++k) {
        EXPECT_NEAR(two_phase[k], cf[k], 1e-14 * std::abs(cf[k])) << k;
        faces += cf[k] > 0.0 ? 1 : 0;
    }
    EXPECT_EQ(faces, 12);
}

// One cell: storage and saturation coupling by hand, and the row balances
// at the old level.
TEST_F(TwoPhaseTest, WaterStorageAndSaturationCouplingOfOneCell) {
    model(1, 1, 1);
    const double dt = 100.0;
    s1 = {1.0E-4 * 40.0};
    sw = {0.6};
    number();
    a = arrays();
    FLOWROWLIQ(*st, *pt, dt, a);
    const double E = 1.0E-4 * 40.0 / (RHOW * G * 40.0) * RHOW;
    const double W = 2.0 * 10.0 * (0.6 + 0.5) / 2.0 * E / dt;
    const double K = RHOW * 2.0 * 10.0 / dt;
    EXPECT_NEAR(sa[0], -W, 1e-15);
    EXPECT_NEAR(rhs[0], -W * 2.0E5 - 0.5 * K, 1e-9);
    EXPECT_EQ(ia[0], 3 + 2);
    EXPECT_EQ(ia[1], 5 + 7);
    EXPECT_DOUBLE_EQ(sa[5 + 6 - 1], -1.0E-5 * K);
    EXPECT_EQ(ia[5 + 6 - 1], 3);  // the saturation unknown behind the liquid and gas ones
    EXPECT_EQ(x0[0], 2.0E5);
    // At the old level the row balances: storage change 0.
    EXPECT_NEAR(sa[0] * 2.0E5 + sa[10] * 0.5 / 1.0E-5 - rhs[0], 0.0, 1e-9);
}

// Well, river and time-unit cases of the water row of one cell at 2 bar
// (gas 2.2 bar, S = 0.5: krl = 0.2, Pc = 0.5 bar), no storage.
TEST_F(TwoPhaseTest, WaterRowBoundaries) {
    struct Case {
        const char* what;
        double layer, Q, v, PI;
        int icontrol;
        bool limit;
    };
    const Case wells[] = {
        {"negative layer: a pressure in Pa", -1, -0.01, 1.5e5, 1e-6, 0, true},
        {"positive controlling index: a rate well", -1, -0.01, 1.5e5, 1e-6, 1, false},
        {"limited well that meets its rate", -1, -0.01, 1.5e5, 1e-3, 0, false},
        {"positive layer: a head", 1, -0.01, 3.0, 1e-6, 0, true},
    };
    for (const Case& c : wells) {
        SCOPED_TRACE(c.what);
        model(1, 1, 1);
        s2 = {0.0};
        st->PAKETCOM.WELLON = true;
        st->STEUERCOM.NWELLS = 1;
        st->STOFFDAT.ICONTROL = c.icontrol;
        well = {c.layer, 1, 1, 0, c.Q, 0, 0, c.v, 0, 0, 0, 0,
                c.PI,    0, 0, 0, 0,   0, 0, 0,   0, 0, 0, 0};
        number();
        a = arrays();
        FLOWROWLIQ(*st, *pt, 100.0, a);
        const double pw = c.layer > 0 ? (c.v - 0.0) * G * RHOW + 1.0E5 : c.v;
        if (c.limit) {
            EXPECT_DOUBLE_EQ(sa[0], -c.PI);
            EXPECT_DOUBLE_EQ(rhs[0], -c.PI * pw);
            EXPECT_EQ(a.headwells, 1);
            EXPECT_EQ(well[21], 1.0);
        } else {
            EXPECT_EQ(sa[0], 0.0);
            EXPECT_DOUBLE_EQ(rhs[0], -c.Q * RHOW);
            EXPECT_EQ(a.headwells, 0);
        }
    }
    // River between the corrected bottom and the corrected stage: inflow with kr = 1.
    const double ho = 1.0E5 / (RHOW * G), hc = 0.5E5 / (RHOW * G);
    struct River {
        const char* what;
        double stage, bottom, kr;
        bool constant;
    };
    for (const River& r :
         {River{"between bottom and stage: kr = 1", ho + hc + 2.0, ho + hc - 1.0, 1.0, false},
          River{"stage below the head: outflow with kr", ho + hc - 2.0, 0.0, 0.2, false},
          River{"bottom above the head: constant", ho + hc + 4.0, ho + hc + 1.0, 0.0, true}}) {
        SCOPED_TRACE(r.what);
        model(1, 1, 1);
        s2 = {0.0};
        st->PAKETCOM.RIVERON = true;
        st->STEUERCOM.NRIVER = 1;
        const double C = 2.0E-4;
        river = {1, 1, 1, r.stage, C, r.bottom, 0, 0};
        number();
        a = arrays();
        FLOWROWLIQ(*st, *pt, 100.0, a);
        if (r.constant) {
            EXPECT_EQ(sa[0], 0.0);
            EXPECT_NEAR(rhs[0], -(r.stage - r.bottom) * C * RHOW, 1e-12);
        } else {
            EXPECT_NEAR(sa[0], -r.kr * C / G, 1e-18);
            EXPECT_NEAR(rhs[0], (RHOW * (0.0 - (r.stage - hc)) - 1.0E5 / G) * C * r.kr, 1e-9);
        }
    }
}

// A well rate, a drain and a boundary conductance per day in a model in days
// give the rows of the same model in seconds.
TEST_F(TwoPhaseTest, ListValuesPerModelTimeUnitEnterPerSecond) {
    auto rows = [&](double spu) {
        model(1, 2, 1);
        st->STEUERCOM.SECPERUNIT = spu;
        st->PAKETCOM.WELLON = st->PAKETCOM.DRAINON = st->PAKETCOM.GHBON = true;
        st->STEUERCOM.NWELLS = st->STEUERCOM.NDRAIN = st->STEUERCOM.NBOUND = 1;
        well = {1, 1,         1,          0, -0.002 * spu,
                0, 0.3 * spu, 5.0,        0, 0,
                0, 0,         1e-7 * spu, 0, 0,
                0, 0,         0,          0, 0,
                0, 0,         0,          0};
        drain = {1, 1, 2, -20.0, 3e-5 * spu, 0, 0, 0};
        ghb = {1, 1, 2, 40.0, 2e-5 * spu, 0, 0, 0};
        number();
        a = arrays();
        FLOWROWLIQ(*st, *pt, 3600.0, a);
        FLOWROWGAS(*st, *pt, 3600.0, a, 1);
        return std::make_pair(sa, rhs);
    };
    const auto days = rows(86400.0);
    const auto seconds = rows(1.0);
    for (std::size_t k = 0; k < seconds.first.size(); ++k)
        EXPECT_NEAR(days.first[k], seconds.first[k], 1e-12 * std::abs(seconds.first[k])) << k;
    for (std::size_t k = 0; k < seconds.second.size(); ++k)
        EXPECT_NEAR(days.second[k], seconds.second[k], 1e-12 * std::abs(seconds.second[k])) << k;
    EXPECT_NE(seconds.second[0], 0.0);
    EXPECT_NE(seconds.second[2], 0.0);
}

// The gas rows of the gas model hold the storage of gas-filled pores: each
// row sums to -E with E = porosity V (d rho / d p) / dt, the ideal gas giving
// d rho / d p = RHOG / 1e5 at 0 °C; the start vector is the old level.
TEST_F(TwoPhaseTest, GasModelRowsHoldTheGasStorage) {
    model(1, 3, 1, 1);
    pgold = {1.0E5, 5.0E5, 2.0E5};
    pg = {3.0E5, 3.0E5, 3.0E5};
    number();
    a = arrays();
    FLOWROWGAS(*st, *pt, 10.0, a, 0);
    EXPECT_EQ(ia[0], 5);
    const double E = 0.25 * 80.0 * RHOG / 1.0E5 / 10.0;
    for (int m = 1; m <= 3; ++m) {
        const auto r = std::size_t(m - 1);
        double sum = sa[r];
        for (int k = ia[r]; k < ia[r + 1]; ++k) sum += sa[std::size_t(k - 1)];
        EXPECT_NEAR(sum, -E, 1e-9 * E) << m;
        EXPECT_NEAR(rhs[r], -pgold[r] * E, 1e-9 * pgold[r] * E) << m;
        EXPECT_EQ(x0[r], pgold[r]) << m;
        EXPECT_EQ(ia[r + 1] - ia[r], 6);
    }
    // The face conductance: k A / (eta L) rho, rho = p RHOG / 1e5 at 0 °C.
    const double C = 1.0E-12 * 8.0 / (ETAG * 10.0) * 3.0E5 * RHOG / 1.0E5;
    EXPECT_NEAR(cf[0], C, 1e-12 * C);
}

// Head-dependent boundaries: a negative layer acts on the gas rows only, a
// positive one on the water rows only; a gas well with a positive layer is a
// rate well, with a negative layer and an index a pressure well.
TEST_F(TwoPhaseTest, GasRowBoundaries) {
    auto assemble_rows = [&] {
        number();
        a = arrays();
        FLOWROWLIQ(*st, *pt, 100.0, a);
        FLOWROWGAS(*st, *pt, 100.0, a, 1);
    };
    model(1, 1, 1);
    assemble_rows();
    const std::vector<double> sa0 = sa, rhs0 = rhs;
    const double C = 3.0E-3;
    for (double layer : {-1.0, 1.0}) {
        SCOPED_TRACE(layer);
        model(1, 1, 1);
        st->PAKETCOM.GHBON = true;
        st->STEUERCOM.NBOUND = 1;
        ghb = {layer, 1, 1, 1.5, C, 0, 0, 0};
        assemble_rows();
        if (layer < 0) {
            EXPECT_EQ(sa[0], sa0[0]);
            EXPECT_EQ(rhs[0], rhs0[0]);
            EXPECT_NEAR(sa[1] - sa0[1], -C * 1.0E-5 * RHOG, 1e-18);
            EXPECT_NEAR(rhs[1] - rhs0[1], -C * 2.5 * RHOG, 1e-12);
        } else {
            EXPECT_EQ(sa[1], sa0[1]);
            EXPECT_EQ(rhs[1], rhs0[1]);
            EXPECT_NE(sa[0], sa0[0]);
        }
    }
    for (double layer : {1.0, -1.0}) {
        SCOPED_TRACE(layer);
        model(1, 1, 1);
        st->PAKETCOM.WELLON = true;
        st->STEUERCOM.NWELLS = 1;
        const double PI = 1.0E-7, q = 0.01;
        well = {layer, 1, 1, 0, 0, 0, q, 1.0E5, 0, 0, 0, 0, PI, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        assemble_rows();
        if (layer > 0) {
            EXPECT_EQ(sa[1], sa0[1]);
            EXPECT_NEAR(rhs[1] - rhs0[1], -q * RHOG, 1e-15);
        } else {
            EXPECT_NEAR(sa[1] - sa0[1], -PI, 1e-20);
            EXPECT_NEAR(rhs[1] - rhs0[1], -PI * 1.0E5, 1e-12);
            EXPECT_EQ(well[21], 1.0);
        }
        EXPECT_EQ(sa[0], sa0[0]);
        EXPECT_EQ(rhs[0], rhs0[0]);
    }
}

// Sorting gas entries whose columns already increase keeps the storage; a
// suppressed cell's gas row carries its saturation on the diagonal and its
// pressure coefficient in the column of its water unknown.
TEST_F(TwoPhaseTest, GasRowStorageSortedAndSuppressed) {
    auto storage = [&](int sort) {
        model(2, 2, 2);
        pg = {2.2e5, 2.3e5, 2.1e5, 2.2e5, 2.4e5, 2.2e5, 2.3e5, 2.2e5};
        number();
        a = arrays();
        a.sortgas = sort;
        FLOWROWLIQ(*st, *pt, 100.0, a);
        FLOWROWGAS(*st, *pt, 100.0, a, 1);
        return std::make_pair(sa, ia);
    };
    const auto off = storage(0);
    const auto on = storage(1);
    EXPECT_EQ(off.first, on.first);
    EXPECT_EQ(off.second, on.second);

    model(1, 2, 1);
    irock = {1, -1, 1, -1, 0, 0};
    const double dt = 100.0;
    number();
    EXPECT_EQ(a.nL, 2);
    a = arrays();
    FLOWROWLIQ(*st, *pt, dt, a);
    FLOWROWGAS(*st, *pt, dt, a, 1);
    const int r = 2 + 2;  // gas row of cell 2
    const int q = ia[std::size_t(r - 1)];
    const double rbar = 2.2E5 * RHOG / 1.0E5;
    const double Kg = rbar * 2.0 * 10.0 / dt;
    EXPECT_DOUBLE_EQ(sa[std::size_t(r - 1)], 1.0E-5 * Kg);
    EXPECT_EQ(ia[std::size_t(q + 6 - 1)], 2);  // the water unknown of cell 2
    // The pressure coefficient: the gas compressibility of the gas share and the face.
    const double Eg = (1.0 - 0.5) * (RHOG / 1.0E5) * 2.0 * 10.0 / dt;
    EXPECT_NEAR(sa[std::size_t(q + 6 - 1)], -Eg - cf[6], 1e-9 * Eg);
    EXPECT_EQ(ia[std::size_t(q + 2 - 1)], 2 + 1);  // previous column: the gas unknown of cell 1
    EXPECT_DOUBLE_EQ(x0[std::size_t(r - 1)], 0.5 / 1.0E-5);
    // Its water row couples to that saturation unknown (gas unknown 2).
    EXPECT_EQ(ia[std::size_t(ia[1] + 6 - 1)], 2 + 2);
}

// A row of gas cells between two fixed pressures comes to the steady state
// of the ideal gas: p^2 linear along the row (a step of 1e12 s makes the
// storage negligible).
TEST_F(TwoPhaseTest, SteadyGasRowSquaresAreLinear) {
    model(1, 6, 1, 1);
    const double p0 = 5.0E5, p1 = 1.0E5;
    pgold = {p0, 3.0E5, 3.0E5, 3.0E5, 3.0E5, p1};
    pg = pgold;
    for (std::size_t c : {std::size_t(0), std::size_t(5)}) ibound[c] = ibound[6 + c] = -1;
    number();
    std::vector<double> acc;
    double change = 1.0;
    int it = 0;
    while (change > 1.0E-6 && it < 200) {
        assemble(1.0E12);
        change = solve_and_write(rhsout, acc);
        ++it;
    }
    EXPECT_LT(it, 200);
    for (int c = 0; c < 6; ++c) {
        const double expected2 = p0 * p0 + (p1 * p1 - p0 * p0) * c / 5.0;
        EXPECT_NEAR(pg[std::size_t(c)], std::sqrt(expected2), 1e-3) << c;
    }
    // Every face carries the same mass flow k A rho_1 / (2 eta L p_1) (p0^2 - p1^2) / 5.
    std::vector<double> qr(6), qc(6), ql(6), o1(6), o2(6), o3(6);
    double qmax = 0.0, qchange = 0.0;
    QFLUXPHASE(*st, std::span<const int>(ibound).subspan(6, 6), pg, qr, qc, ql, ay, ax, az, cf, gf,
               o1, o2, o3, qmax, 0.0, qchange);
    const double q = 1.0E-12 * 8.0 / (ETAG * 10.0) * RHOG / 1.0E5 / 2.0 * (p0 * p0 - p1 * p1) / 5.0;
    for (int c = 0; c < 5; ++c) EXPECT_NEAR(qc[std::size_t(c)], q, 1e-6 * q) << c;
}

}  // namespace
}  // namespace brisol::testing
