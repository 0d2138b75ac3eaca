// Tests of the grid pass of SYSTEMAUFBAU: rows worked out by hand (surface
// inflow, the mean capacity across the freezing point, a known neighbour on
// the right-hand side, no vertical coupling to a bridged cell, the capacity
// of the first column outside a water U-tube), the transport terms of the
// probe columns by hand, steady radial conduction assembled, compacted
// and solved against 10 ln(r / 0.1) / ln 100, and the compacted system
// formed in place against the full-grid assembly and its compaction.
#include "calvex/utube/system_assembly.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "calvex/jobinput/property_data_file.h"
#include "calvex/utube/cell_types.h"
#include "calvex/utube/compacted_key.h"
#include "calvex/utube/field_update.h"
#include "calvex/utube/sparse_solver.h"
#include "common/simd.h"
#include "utube_test_support.h"

namespace calvex {
namespace {

class AssemblyTest : public test::UTubeJobTest {
  protected:
    // An ima x kma grid of ground cells: R 1, DR 0.5, DZ 2, rho c 2e6
    // unfrozen and 1e6 frozen, freezing point -100 (never frozen).
    void make_grid(int ima, int kma, const std::vector<int>& types) {
        EWSCOM& e = state.ewscom;
        e.ima = ima;
        e.kma = kma;
        e.NBAND = 6;
        e.nstress = 1;
        e.MAXSTEP = 1;
        e.PI = double(3.14159f);
        e.THETA = 1.0;
        allocate_utube_arrays(e, a);
        a.ZELLTYP = types;
        for (std::size_t c = 0; c < a.R.size(); ++c) {
            a.R[c] = 1.0;
            a.RA[c] = 1.25;
            a.DR[c] = 0.5;
            a.DZ[c] = 2.0;
            a.ROG[c] = 2000.0;
            a.CGW[c] = 1000.0;
            a.ROF[c] = 1000.0;
            a.CGF[c] = 1000.0;
            a.TALT[c] = 5.0;
            a.TITER[c] = 5.0;
        }
        std::fill(a.TGEFR.begin(), a.TGEFR.end(), -100.0);
        liquid = test::liquid_table(state, 1000.0);
    }
    void assemble(double dt) {
        NACHBARTAB(state.ewscom, a);
        SYSTEMAUFBAU(state, a, dt, std::vector<double>(10, 0.0), liquid);
    }
    double off_diagonal(int n, int slot) { return a.SA[a.IA[n - 1] + slot - 1]; }
    int column(int n, int slot) { return a.IA[a.IA[n - 1] + slot - 1]; }
    double volume() const { return 2.0 * state.ewscom.PI * 1.0 * 0.5 * 2.0; }

    UTubeArrays a;
    std::vector<double> liquid;
};

TEST_F(AssemblyTest, SurfaceCellWithoutConductionGainsTenWattsPerSquareMetre) {
    make_grid(1, 1, {8888});
    assemble(100.0);
    const double c = volume() * 2e6;
    EXPECT_DOUBLE_EQ(a.SA[0], -c / 100.0);
    const double t = a.BVEK[0] / a.SA[0];  // the row solved
    EXPECT_NEAR(c / 100.0 * (t - 5.0), 10.0 * 2.0 * state.ewscom.PI * 1.0 * 0.5, 1e-9);
    EXPECT_EQ(a.IA[0], 3);
    EXPECT_EQ(a.IA[1], 8);
    EXPECT_EQ(a.XVEK[0], 5.0);
}

TEST_F(AssemblyTest, MeanCapacityAcrossTheFreezingPoint) {
    make_grid(1, 1, {1});
    a.TGEFR[0] = 0.0;
    a.TALT[0] = 1.0;    // unfrozen: 2e6
    a.TITER[0] = -1.0;  // frozen: 1e6
    assemble(10.0);
    EXPECT_DOUBLE_EQ(a.SA[0], -volume() * 1.5e6 / 10.0);
    EXPECT_DOUBLE_EQ(a.BVEK[0], -volume() * 1.5e6 / 10.0 * 1.0);  // no surface inflow for code 1
}

TEST_F(AssemblyTest, KnownNeighbourGoesToTheRightHandSide) {
    // Row 1: an active neighbour outward (2), a known one below (-999 at 7 C)
    // and a bridged one below cell 2, which gets no vertical coupling.
    make_grid(2, 2, {1, 1, -999, -11});
    const std::size_t nz = 4;
    a.LEITW[0] = 3.0;       // radial (1,1)-(2,1)
    a.LEITW[nz + 0] = 4.0;  // vertical (1,1)-(1,2)
    a.LEITW[nz + 1] = 6.0;  // vertical (2,1)-(2,2)
    a.TITER[2] = 7.0;
    assemble(1.0);
    const double cap = volume() * 2e6;
    EXPECT_DOUBLE_EQ(a.SA[0], -cap - 3.0 - 4.0);
    EXPECT_DOUBLE_EQ(a.BVEK[0], -cap * 5.0 - 4.0 * 7.0);
    EXPECT_EQ(off_diagonal(1, 3), 3.0);
    EXPECT_EQ(column(1, 3), 2);
    EXPECT_EQ(off_diagonal(1, 4), 0.0);  // no entry for the known cell
    EXPECT_EQ(column(1, 4), 0);
    EXPECT_DOUBLE_EQ(a.SA[1], -cap - 3.0);  // nothing from the bridged cell below
    EXPECT_DOUBLE_EQ(a.BVEK[1], -cap * 5.0);
    EXPECT_EQ(a.SA[2], 0.0);  // inactive rows stay zero, five slots each
    EXPECT_EQ(a.IA[3], a.IA[2] + 5);
    EXPECT_EQ(a.IA[4], a.IA[3] + 5);
}

TEST_F(AssemblyTest, SidewaysKnownAndBridgedNeighbours) {
    // One layer: a known cell at 7 C, an active one, a bridged one, an
    // active one. Sideways the known cell goes to the right-hand side and the
    // bridged one couples the two active cells over its face.
    make_grid(4, 1, {-999, 1, -11, 1});
    a.LEITW[0] = 2.0;  // radial (1,1)-(2,1)
    a.LEITW[1] = 3.0;  // (2,1)-(3,1)
    a.LEITW[2] = 5.0;  // (3,1)-(4,1)
    a.TITER[0] = 7.0;
    assemble(1.0);
    const double cap = volume() * 2e6;
    EXPECT_DOUBLE_EQ(a.SA[1], -cap - 2.0 - 3.0);
    EXPECT_DOUBLE_EQ(a.BVEK[1], -cap * 5.0 - 2.0 * 7.0);
    EXPECT_EQ(off_diagonal(2, 2), 0.0);  // no entry for the known cell
    EXPECT_EQ(column(2, 2), 0);
    EXPECT_EQ(off_diagonal(2, 3), 3.0);
    EXPECT_EQ(column(2, 3), 2);  // the unknown of cell 4
    EXPECT_DOUBLE_EQ(a.SA[3], -cap - 5.0);
    EXPECT_DOUBLE_EQ(a.BVEK[3], -cap * 5.0);
    EXPECT_EQ(off_diagonal(4, 2), 5.0);
    EXPECT_EQ(column(4, 2), 1);  // the unknown of cell 2
}

TEST_F(AssemblyTest, FirstColumnOutsideAWaterUTube) {
    make_grid(3, 1, {1, 1, 1});
    EWSCOM& e = state.ewscom;
    e.KREISTYP = 25;
    e.NSAEUL = 2;
    e.IEIN = 1;
    e.IAUS = 2;
    e.kmai = {1, 1, 0, 0, 0};
    a.RA = {0.02, 0.02, 0.06};
    a.R[2] = 0.04;
    a.DR[2] = 0.04;
    for (int col = 1; col <= 2; ++col) a.saeule(2, 1, col) = 0.003;  // pipe walls
    // RPAAR of the two pipes, after the two slices of LEITW.
    a.LEITW[6 + 0] = 0.7;
    a.LEITW[6 + 1] = 0.9;
    assemble(50.0);
    const double pi = e.PI;
    const double v = 2.0 * pi * 0.04 * 0.04 * 2.0;
    const double sa = 0.02 * 0.02 * 2.0, sb = 0.06 * 0.06;
    const double vn = v - pi * 2.0 * (2.0 * 0.023 * 0.023);
    const double cap = vn * (1000.0 * 4200.0 * sa + 2e6 * (sb - sa)) / sb;
    EXPECT_NEAR(a.SA[2], -cap / 50.0 - 0.9 - 0.7, 1e-9);
    EXPECT_NEAR(a.BVEK[2], -cap / 50.0 * 5.0, 1e-9);
    EXPECT_EQ(off_diagonal(3, 2), 0.9);  // inner: pipe column 2
    EXPECT_EQ(column(3, 2), 2);
    EXPECT_EQ(off_diagonal(3, 1), 0.7);  // additional: pipe column 1
    EXPECT_EQ(column(3, 1), 1);
    // A water pipe cell: V rho c of the water.
    const double vp = 2.0 * pi * 1.0 * 0.5 * 2.0;
    EXPECT_NEAR(a.SA[0], -vp * 1000.0 * 4200.0 / 50.0 - 0.7, 1e-6);

    // The column's own code above 0: no storage term.
    a.saeule(1, 1, 3) = 1.0;
    assemble(50.0);
    EXPECT_NEAR(a.SA[2], -0.9 - 0.7, 1e-12);
}

// The transport pass on a coaxial water probe of two layers: inflow column
// 1, rising column 2, ground columns 3 to 5; a liquid of cp 4190 J/(kg K).
class TransportTest : public AssemblyTest {
  protected:
    void coaxial(int head_code, double flow, int ima = 5) {
        std::vector<int> types(static_cast<std::size_t>(3 * ima), 1);
        types[static_cast<std::size_t>(2 * ima)] = types[static_cast<std::size_t>(2 * ima + 1)] =
            0;  // nothing below the probe columns
        make_grid(ima, 3, types);
        EWSCOM& e = state.ewscom;
        e.KREISTYP = 2;
        e.NSAEUL = 2;
        e.IEIN = 1;
        e.IAUS = 2;
        e.ITURN = 1;
        e.kmab = 2;
        e.nstress = 1;
        e.kmai = {2, 2, 0, 0, 0};
        liquid[4] = liquid[5] = 4190.0;
        for (int k = 1; k <= 2; ++k) {
            a.saeule(1, k, 1) = -1.0;
            a.saeule(1, k, 2) = head_code;
            a.saeule(6, k, 1) = flow;
            a.saeule(6, k, 2) = -flow;
        }
        a.saeule(19, 1, 1) = 10.0;
        std::fill(a.LEITW.begin(), a.LEITW.end(), 1.0);
    }
    // Row n of the assembly with the flow `flow` less the row without flow.
    struct Row {
        double diagonal, rhs;
        std::vector<double> slots;
    };
    Row row(int n) {
        Row r{a.SA[static_cast<std::size_t>(n - 1)], a.BVEK[static_cast<std::size_t>(n - 1)], {}};
        for (int s = 0; s <= 4; ++s) r.slots.push_back(off_diagonal(n, s));
        return r;
    }
    void compacted_system_against_the_full_path(int ima, int medium, bool edges);
    Row difference(int head_code, int n, const std::function<void()>& setup = [] {}) {
        coaxial(head_code, 0.0);
        setup();
        assemble(100.0);
        const Row without = row(n);
        coaxial(head_code, 1.0);
        setup();
        assemble(100.0);
        Row with = row(n);
        with.diagonal -= without.diagonal;
        with.rhs -= without.rhs;
        for (int s = 0; s <= 4; ++s) with.slots[s] -= without.slots[s];
        return with;
    }
};

TEST_F(TransportTest, PrescribedInflowTemperature) {
    const Row d = difference(-2, 1);
    EXPECT_DOUBLE_EQ(d.rhs, -41900.0) << "G = 4190 W/K at 10 C";
    EXPECT_DOUBLE_EQ(d.diagonal, -4190.0) << "the outflow downward";
    EXPECT_EQ(d.slots, (std::vector<double>{0, 0, 0, 0, 0}));
    // The cell below takes it from above; the rising column from below and the turn.
    const Row below = difference(-2, 6);
    EXPECT_DOUBLE_EQ(below.slots[0], 4190.0);
    EXPECT_DOUBLE_EQ(below.diagonal, -4190.0);
    const Row turn = difference(-2, 7);
    EXPECT_DOUBLE_EQ(turn.diagonal, -4190.0);
    EXPECT_DOUBLE_EQ(turn.slots[4], 4190.0);
    EXPECT_EQ(column(7, 4), 6) << "the bottom cell of the inflow column";
    const Row top = difference(-2, 2);
    EXPECT_DOUBLE_EQ(top.diagonal, -4190.0);
    EXPECT_DOUBLE_EQ(top.slots[4], 4190.0);
}

TEST_F(TransportTest, CircuitClosedOverTheHead) {
    const Row d = difference(-3, 1);
    EXPECT_EQ(d.rhs, 0.0) << "no prescribed temperature";
    EXPECT_DOUBLE_EQ(d.slots[0], 4190.0);
    EXPECT_EQ(column(1, 0), 2) << "the head cell of the rising column";
}

TEST_F(TransportTest, WasteHeatOnlyBelowTheMeanGroundTemperature) {
    struct Case {
        double ground;
        double rhs;
    };
    for (const Case c : {Case{5.0, 0.0}, Case{5.5, -500.0}, Case{4.0, 0.0}}) {
        const Row d = difference(-3, 1, [&] {
            state.ewscom.QMOTOR = 500.0;
            for (int k = 1; k <= 2; ++k) a.TALT[a.cell(5, k)] = c.ground;
        });
        EXPECT_DOUBLE_EQ(d.rhs, c.rhs) << c.ground;
        EXPECT_EQ(state.ewscom.QKLIMA, c.ground);
    }
}

TEST_F(TransportTest, AirConditioningLimit) {
    // Tout 12 C at the head, TKLIMAX 16 C: Q = 4 K x 4190 W/K = 16760 W.
    struct Case {
        int modus;
        double qsond, cooling_hours, heating_hours, limit;
        double x, qklima;
    };
    const double Q = 16760.0;
    const Case cases[] = {
        {1, 100.0, 0, 0, 0, 0.0, Q},          {1, -100.0, 0, 0, 0, Q, Q},
        {0, 0.0, 1, 1, 1e5, 0.0, Q},          {0, 100.0, 1e-5, 1, 1e5, 0.0, Q},
        {0, 100.0, 1, 2, 1e5, Q / 2, Q / 2},  {0, 100.0, 2, 1, -1.0, 0.0, Q},
        {0, 100.0, 1, 1, 1000.0, 1000.0, Q},  {0, -100.0, 1, 1, 1e5, Q, Q},
        {0, -100.0, 1, 1, 1000.0, 1000.0, Q}, {0, -100.0, 1, 1, 0.0, 0.0, Q},
    };
    for (const Case& c : cases) {
        const Row d = difference(-4, 1, [&] {
            EWSCOM& e = state.ewscom;
            e.MKREIS = 1.0;
            e.TKLIMAX = 16.0;
            e.IMODUS = c.modus;
            e.QSOND = c.qsond;
            a.JAHRMONAT = {2026, 7};
            e.AuslastungKaelte[6] = c.cooling_hours;
            e.AuslastungWaerme[6] = c.heating_hours;
            e.KUEHLMON[6] = c.limit;
            a.TITER[a.cell(2, 1)] = 12.0;
        });
        EXPECT_NEAR(d.rhs, -12.0 * 4190.0 - c.x, 1e-9) << c.modus << " " << c.qsond << " " << c.limit;
        EXPECT_NEAR(state.ewscom.QKLIMA, c.qklima, 1e-9);
    }
}

TEST_F(TransportTest, OuterRefrigerantColumnKeepsItsGridRow) {
    std::vector<double> propane(40000, 0.0), fluid(200, 0.0);
    test::prepare_directory(state);
    state.ewscom.IMEDIUM = 1;
    const auto lines = test::propane_lines();
    ASSERT_FALSE(test::run_to_stop([&] {
        LESSTF2(state, propane, fluid, 1, lines, state.ewscom.mattab, static_cast<int>(lines.size()));
    }));
    const auto rows = [&](double flow) {
        coaxial(-2, 0.0);
        EWSCOM& e = state.ewscom;
        e.IMEDIUM = 1;
        e.KREISTYP = 6;
        e.IEIN = e.IAUS = 0;
        e.IKM1 = 1;
        e.IKM3 = 2;
        for (int k = 1; k <= 2; ++k) {
            a.saeule(1, k, 1) = 2.0;
            a.saeule(1, k, 2) = 1.0;
            for (int f : {18, 21, 12, 13}) a.saeule(f, k, 2) = flow;
        }
        // Column 1 below NSAEUL is a transport column; keep its flows at 0.
        NACHBARTAB(state.ewscom, a);
        SYSTEMAUFBAU(state, a, 100.0, propane, liquid);
        return std::vector<double>(a.SA.begin(), a.SA.begin() + 15 + 5 * 15 + 1);
    };
    EXPECT_EQ(rows(0.0), rows(0.5));
}

// The compacted system formed in place, against SYSTEMAUFBAU and the
// compaction of its full-grid storage, bit for bit, through a sequence of
// changes on the coaxial probe with a known cell, a surface cell and a
// bridged ground cell: new old temperatures, cells freezing, another flow,
// nothing changed at all (reported as the same system), a
// cell made inactive and a changed neighbour coupling (each a new pattern);
// and, as a water probe's assembly may leave the system standing when it
// would read the same, the inputs its key lists (the inlet temperature, a
// known cell's temperature, a face, the step length, the liquid table, a
// layer's freezing point, the month, a scalar of the job, a wall thickness, a
// fluid code and the outlet's temperature under air conditioning; each is
// shown to differ from the kept key, and those this probe's rows do not
// depend on form the same system again) and two it does not (an active
// cell's latest temperature that stays above freezing, a record of the fluid
// side). The outlet's fluid code switching between the heat pump (-2) and
// the circuit closed over the head (-3), back and forth, takes back the
// neighbour tables, the plan and the rows of the code before (their stamps);
// a third code (0, no bottom turn) and a return to the code two switches back
// make them anew. After each, the rows listed for the solver as those whose
// couplings may differ hold every coupling that does. On a grid of 5
// columns, and on one of 12, whose
// wider ground holds rows formed four side by side; for water and for a
// refrigerant code; on the wide and on the plain kernels. The rows outside
// the direct ones are formed on their own, and through the full-grid storage
// in the assembly that does not compare.
TEST_F(TransportTest, CompactedSystemFormedInPlaceIsTheFullPathBitForBit) {
    for (const common::simd::Path path : {common::simd::Path::wide, common::simd::Path::plain})
        for (const int medium : {-1, 0})
            for (const auto& [ima, edges] : {std::pair{5, false}, std::pair{12, false},
                                             std::pair{12, true}}) {
                const common::simd::ForcedPath forced(path);
                SCOPED_TRACE(std::to_string(ima) + " columns, medium " + std::to_string(medium) +
                             (edges ? ", an inactive and a known cell more" : "") +
                             (common::simd::wide() ? ", wide kernels" : ", plain kernels"));
                compacted_system_against_the_full_path(ima, medium, edges);
            }
}

// `edges`: an inactive cell in the middle layer and a known one in the top
// layer besides, so that rows without an inner face and rows below a known
// cell are formed too.
void TransportTest::compacted_system_against_the_full_path(int ima, int medium, bool edges) {
    coaxial(-2, 1.0, ima);
    EWSCOM& e = state.ewscom;
    e.IMEDIUM = medium;
    a.ZELLTYP[a.cell(5, 1)] = 8888;  // surface cell
    a.ZELLTYP[a.cell(4, 3)] = -999;  // known cell at 7 C
    a.TITER[a.cell(4, 3)] = 7.0;
    a.ZELLTYP[a.cell(4, 2)] = -11;   // bridged: (3, 2) and (5, 2) couple over it
    // Values of all binary digits, so that a changed order of sums shows.
    for (std::size_t n = 0; n < a.LEITW.size(); ++n)
        a.LEITW[n] = 1.0 + 0.37 * std::sin(1.3 * static_cast<double>(n));
    for (std::size_t n = 0; n < a.TALT.size(); ++n)
        a.TALT[n] = a.TITER[n] = 5.0 + 3.1 * std::sin(0.7 * static_cast<double>(n));
    a.TITER[a.cell(4, 3)] = 7.0;
    if (edges) {
        a.ZELLTYP[a.cell(8, 2)] = 0;     // inactive: no face toward it
        a.ZELLTYP[a.cell(10, 1)] = -999;  // known above an unknown at 6 C
        a.TITER[a.cell(10, 1)] = 6.0;
    }
    std::fill(a.TGEFR.begin(), a.TGEFR.end(), 0.0);
    a.JAHRMONAT.assign(4, 1);
    double dt = 100.0;
    struct Change {
        const char* what;
        std::function<void()> apply;
        bool same;   // the compacted system is the one before
        bool keyed;  // an input the key of a water probe's kept system lists changed
        // The change whose neighbour tables and plan these inputs had
        // (-1: none), and whether they are taken back (their stamps) or made
        // anew.
        int inputs_of = -1;
        bool taken_back = false;
    };
    const auto outlet = [&](double code) { return [&a = a, code] { a.saeule(1, 1, 2) = code; }; };
    const Change changes[] = {
        {"first", [] {}, false, false},
        {"nothing changed", [] {}, true, false},
        {"new old temperatures", [&] { for (double& t : a.TALT) t += 0.25; }, false, true},
        {"cells freezing", [&] {
             a.TITER[a.cell(3, 3)] = -1.0;
             a.TALT[a.cell(5, 2)] = -2.0;
         }, false, true},
        {"another flow", [&] {
             for (int k = 1; k <= 2; ++k) {
                 a.saeule(6, k, 1) = 0.7;
                 a.saeule(6, k, 2) = -0.7;
             }
         }, false, true},
        {"nothing changed again", [] {}, true, false},
        {"the inlet temperature", [&] { a.saeule(19, 1, 1) = 11.0; }, false, true},
        {"a known cell's temperature", [&] { a.TITER[a.cell(4, 3)] = 7.5; }, false, true},
        {"a face", [&] { a.LEITW[a.cell(ima - 1, 2)] *= 1.1; }, false, true},
        // The couplings of a group of rows stand while its faces do.
        {"a radial face inside the ground", [&] { a.LEITW[a.cell(ima - 3, 2)] *= 0.9; }, false, true},
        {"a vertical face inside the ground",
         [&] { a.LEITW[static_cast<std::size_t>(3 * ima) + a.cell(ima - 2, 1)] *= 1.2; }, false, true},
        {"the radial face back", [&] { a.LEITW[a.cell(ima - 3, 2)] /= 0.9; }, false, true},
        {"an active cell's latest temperature, above freezing still",
         [&] { a.TITER[a.cell(5, 3)] += 0.5; }, true, false},
        {"a record of the fluid side the assembly does not read",
         [&] { a.saeule(22, 2, 1) = 3.3; }, true, false},
        {"the step length", [&] { dt = 150.0; }, false, true},
        // The storage terms over the step length are kept for the last two.
        {"the step length before, whose storage terms over it are kept", [&] { dt = 100.0; },
         false, true},
        {"a third step length, in place of the one not used last", [&] { dt = 125.0; }, false, true},
        {"the second step length, no longer kept", [&] { dt = 150.0; }, false, true},
        {"the liquid's specific heat in its table", [&] { liquid[4] = liquid[5] = 4000.0; }, false, true},
        {"the freezing point of a layer", [&] { a.TGEFR[2] = 6.0; }, false, true},
        {"the month of the period", [&] { a.JAHRMONAT[std::size_t(e.nstress)] = 7; }, true, true},
        {"a scalar of the job, the probe's heat", [&] { e.QSOND += 10.0; }, true, true},
        {"a pipe's wall thickness", [&] { a.saeule(2, 2, 1) += 0.001; }, true, true},
        {"a fluid code: the rising column air-conditioned", [&] {
             for (int k = 1; k <= 2; ++k) a.saeule(1, k, 2) = -4.0;
         }, false, true},
        {"the outlet's latest temperature, which air conditioning reads",
         [&] { a.TITER[a.cell(e.IAUS, 1)] += 0.5; }, true, true},
        {"the rising column back on the heat pump", [&] {
             for (int k = 1; k <= 2; ++k) a.saeule(1, k, 2) = -2.0;
         }, false, true},
        {"nothing changed after those", [] {}, true, false},
        {"a cell made inactive", [&] { a.ZELLTYP[a.cell(3, 3)] = 0; }, false, false},
        {"a coupling across the bridged cell undone", [&] { a.ZELLTYP[a.cell(4, 2)] = 1; }, false, false},
        {"the circuit closed over the head", outlet(-3.0), false, true},
        {"the heat pump again", outlet(-2.0), false, true, 28, true},
        {"nothing changed after taking back", [] {}, true, false},
        {"closed over the head again", outlet(-3.0), false, true, 29, true},
        {"the heat pump once more", outlet(-2.0), false, true, 28, true},
        {"closed over the head once more", outlet(-3.0), false, true, 29, true},
        {"no bottom turn", outlet(0.0), false, true},
        {"the heat pump, two switches back", outlet(-2.0), false, true, 28, false},
        {"no bottom turn again", outlet(0.0), false, true, 35, true},
    };
    std::vector<long> tables_stamp, plan_stamp;
    long direct_calls = 0, straight_calls = 0, interior = 0, other = 0, groups = 0, mixed = 0;
    // The rows outside the groups by their faces (inner, outer, upper,
    // lower; 0 none, 1 a compacted entry, 3 a known neighbour), without
    // surface inflow, formed one by one or four side by side in mixed
    // groups: those of the edges and below a known layer.
    std::map<std::array<int, 4>, long> single_faces;
    for (const Change& c : changes) {
        c.apply();
        // A water probe's assembly passes the forming only while every input
        // its key lists stands as it was kept.
        if (e.IMEDIUM < 0 && a.compacted.inputs_kept) {
            EXPECT_EQ(assembly::inputs_of(e, a, dt, 1, a.TITER, std::vector<double>(10, 0.0), liquid,
                                          false),
                      !c.keyed)
                << c.what << ": the key";
        }
        update_neighbour_tables(e, a);
        UTubeArrays full = a;
        NACHBARTAB(e, full);  // the full path makes its own tables
        SYSTEMAUFBAU(state, full, dt, std::vector<double>(10, 0.0), liquid);
        const double QKLIMA = state.ewscom.QKLIMA;
        compact_system_residual(full.compaction, full.IA, full.SA, full.XVEK, full.BVEK, full.ZELLTYP,
                                ima, 3, e.ngg);
        const long plans = a.compaction.made;
        // The assembly that does not compare forms the same system, its rows
        // outside the direct ones through the full-grid storage.
        UTubeArrays quick = a;
        quick.compacted.straight = false;
        assemble_compacted(state, quick, dt, std::vector<double>(10, 0.0), liquid, 1, {}, false);
        const std::vector<double> SA_before = a.SA;
        const std::vector<int> IA_before = a.IA;
        const bool same = assemble_compacted(state, a, dt, std::vector<double>(10, 0.0), liquid);
        // The rows the solver is told may differ hold every coupling that
        // does: the others are bit for bit those before, in their places.
        if (a.band.changed_count >= 0) {
            std::vector<bool> listed(static_cast<std::size_t>(e.ngg), false);
            for (int l = 0; l < a.band.changed_count; ++l)
                listed[static_cast<std::size_t>(a.band.changed_rows[static_cast<std::size_t>(l)])] = true;
            for (int j = 0; j < e.ngg; ++j) {
                if (listed[static_cast<std::size_t>(j)]) continue;
                for (int p = a.IA[static_cast<std::size_t>(j)] - 1; p < a.IA[static_cast<std::size_t>(j) + 1] - 1;
                     ++p) {
                    EXPECT_EQ(a.IA[static_cast<std::size_t>(p)], IA_before[static_cast<std::size_t>(p)])
                        << c.what << ", unknown " << j;
                    EXPECT_EQ(std::bit_cast<std::uint64_t>(a.SA[static_cast<std::size_t>(p)]),
                              std::bit_cast<std::uint64_t>(SA_before[static_cast<std::size_t>(p)]))
                        << c.what << ", unlisted unknown " << j;
                }
            }
        }
        if (a.compaction.made == plans && a.compacted.direct_rows > 0) ++direct_calls;
        if (a.compaction.made == plans && a.compacted.straight) ++straight_calls;
        for (int r = 0; r < a.compacted.direct_rows; ++r)
            ++(a.compacted.direct[static_cast<std::size_t>(r)].interior ? interior : other);
        groups += a.compacted.group_count;
        mixed += a.compacted.mixed_count;
        const auto count_faces = [&](int r) {
            const CompactedRows::Direct& row = a.compacted.direct[static_cast<std::size_t>(r)];
            if (!row.surface && !row.interior)
                ++single_faces[{row.link[0], row.link[1], row.link[2], row.link[3]}];
        };
        for (int q = 0; q < a.compacted.single_count; ++q)
            count_faces(a.compacted.single[static_cast<std::size_t>(q)]);
        for (int q = 0; q < a.compacted.mixed_count; ++q)
            for (int l = 0; l < 4; ++l) count_faces(a.compacted.mixed[static_cast<std::size_t>(q)].r + l);
        const int n = e.ngg;
        const std::size_t stored = static_cast<std::size_t>(full.IA[static_cast<std::size_t>(n)] - 1);
        EXPECT_EQ(same, c.same) << c.what;
        for (const UTubeArrays* got : {&a, &quick}) {
            EXPECT_EQ(std::vector<int>(got->IA.begin(), got->IA.begin() + stored),
                      std::vector<int>(full.IA.begin(), full.IA.begin() + stored))
                << c.what;
            for (std::size_t p = 0; p < stored; ++p) {
                if (p == static_cast<std::size_t>(n)) continue;  // the other solver's step factor
                EXPECT_EQ(std::bit_cast<std::uint64_t>(got->SA[p]),
                          std::bit_cast<std::uint64_t>(full.SA[p]))
                    << c.what << ", position " << p;
            }
            for (int j = 0; j < n; ++j) {
                EXPECT_EQ(std::bit_cast<std::uint64_t>(got->BVEK[j]),
                          std::bit_cast<std::uint64_t>(full.BVEK[j]))
                    << c.what << ", unknown " << j;
                EXPECT_EQ(got->XVEK[j], full.XVEK[j]) << c.what << ", unknown " << j;
            }
        }
        EXPECT_EQ(state.ewscom.QKLIMA, QKLIMA) << c.what;
        tables_stamp.push_back(a.tables.built);
        plan_stamp.push_back(a.compaction.made);
        if (c.inputs_of >= 0) {
            const std::size_t of = static_cast<std::size_t>(c.inputs_of);
            EXPECT_EQ(a.tables.built == tables_stamp[of], c.taken_back) << c.what;
            EXPECT_EQ(a.compaction.made == plan_stamp[of], c.taken_back) << c.what;
        }
    }
    EXPECT_GE(direct_calls, 5) << "the rows formed in place, not by the full path";
    EXPECT_GE(straight_calls, 5) << "the probe columns' rows formed on their own";
    EXPECT_GT(interior, 0) << "rows coupled on all four faces";
    EXPECT_GT(other, 0) << "rows with a known neighbour, the surface or a grid border";
    if (ima >= 12 && !edges) {
        EXPECT_GT(groups, 0) << "rows formed four side by side";
    }
    if (ima >= 12) {
        EXPECT_GT(mixed, 0) << "rows of several faces formed four side by side";
    }
    if (edges) {
        for (const std::array<int, 4>& faces : std::vector<std::array<int, 4>>{
                 {1, 0, 1, 1}, {0, 1, 1, 1}, {1, 1, 3, 1}, {1, 1, 1, 0}})
            EXPECT_GT(single_faces[faces], 0)
                << "rows with faces " << faces[0] << faces[1] << faces[2] << faces[3];
    }
}

// One layer of radial cells from 0.1 to 10 m (logarithmic), the end cells
// known at 0 and 10 C, a step of 1e12 s: assembled, compacted and solved, the
// nodes follow 10 ln(r / 0.1) / ln 100 (5 K at r = 1 m).
TEST_F(AssemblyTest, SteadyRadialConduction) {
    const int ima = 9;
    std::vector<int> types(ima, 1);
    types[0] = types[ima - 1] = -1000;
    make_grid(ima, 1, types);
    for (int i = 0; i < ima; ++i) {
        a.R[i] = 0.1 * std::pow(100.0, i / double(ima - 1));
        a.RA[i] = 0.1 * std::pow(100.0, (i + 0.5) / double(ima - 1));
        a.DR[i] = a.RA[i] - (i == 0 ? 0.05 : a.RA[i - 1]);
        a.WLG[i] = a.WLF[i] = 2.0;
        a.ROG[i] = 1.0;  // rho c 1000: the storage left after 1e12 s is below 1e-7 K
        a.TITER[i] = a.TALT[i] = 3.0;
    }
    a.TITER[0] = 0.0;
    a.TITER[ima - 1] = 10.0;
    LEITWERT(state.ewscom, a, a.TITER);
    for (int i = 0; i + 1 < ima; ++i) a.LEITW[i] = 1.0 / a.LEITW[i];  // as conductances
    assemble(1e12);
    const int ngg = state.ewscom.ngg;
    ASSERT_EQ(ngg, ima - 2);
    VERDI(a.IA, a.SA, a.XVEK, a.BVEK, a.ZELLTYP, ima, 1, ngg);
    a.SA[ngg] = 1.0;
    std::vector<double> t(a.XVEK.begin(), a.XVEK.begin() + ngg);
    int iter = 0;
    double xmax = 0, dxmax = 0;
    LINBCGUS(ngg, a.BVEK, t, 1, a.SA, a.IA, iter, solver_work(a.LINWORK, ngg), 1e-12, xmax, dxmax);
    ASSERT_GT(iter, 0);
    for (int j = 1; j <= ngg; ++j) {
        EXPECT_NEAR(t[j - 1], 10.0 * std::log(a.R[j] / 0.1) / std::log(100.0), 1e-6) << j;
    }
    EXPECT_NEAR(t[3], 5.0, 1e-6);
}

}  // namespace
}  // namespace calvex
