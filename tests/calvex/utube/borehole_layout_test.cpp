// Tests of BOHRGEOM: probe types and roles by fluid and plant letters, radius
// lists, space warnings, refused layouts, and the ground grid (rings, near
// and far field, layers, initial temperatures, cell types, materials).
#include "calvex/utube/borehole_layout.h"

#include <gtest/gtest.h>

#include <cmath>

#include "utube_test_support.h"

namespace calvex {
namespace {

using test::ConsoleScript;
using test::contains;

constexpr double kDay = 86400.0;

class LayoutTest : public test::UTubeJobTest {
  protected:
    void SetUp() override {
        UTubeJobTest::SetUp();
        init();
    }

    void reset() {
        fresh_state();
        job = JobValues{};
        init();
    }

    // A probe of 100 m in a borehole of 0.1 m radius with room for every
    // layout; ten years of operation.
    void init() { test::coaxial_water_job(state.ewscom, job); }

    std::optional<common::Stop> layout(const std::string& answers = "\n\n\n\n") {
        allocate_utube_arrays(state.ewscom, a);
        a.TPEND[0] = 3650 * kDay;
        ConsoleScript console(answers);
        const auto stop = test::run_to_stop([&] { BOHRGEOM(state, job, a, 0); });
        output = console.output();
        return stop;
    }

    double ra(int i) { return a.RA[static_cast<std::size_t>(i - 1)]; }

    JobValues job;
    UTubeArrays a;
    std::string output;
};

TEST_F(LayoutTest, ProbeTypeAndRolesByFluidAndPlantLetters) {
    struct Case {
        int medium;
        const char* letters;
        int type, columns, aus, ein, km1, km2, km3;
        const char* left;  // plant letters after the layout
    };
    const Case cases[] = {
        {-1, "hz", 2, 2, 1, 2, 0, 0, 0, "he"},  {-1, "hZ", -2, 2, 2, 1, 0, 0, 0, "he"},
        {-1, "ku", 25, 2, 2, 1, 0, 0, 0, "ku"}, {-1, "hU", -25, 2, 2, 1, 0, 0, 0, "hu"},
        {-1, "og", 28, 2, 2, 1, 0, 0, 0, "oe"}, {-1, "hG", -28, 2, 1, 2, 0, 0, 0, "he"},
        {1, "hz", 3, 3, 0, 0, 1, 2, 3, "he"},   {1, "ox", 3, 3, 0, 0, 1, 2, 3, "ox"},
        {0, "kD", 4, 4, 0, 0, 2, 3, 4, "kd"},   {2, "ku", 5, 5, 1, 2, 3, 4, 5, "ku"},
        {3, "kz", 6, 5, 1, 5, 2, 3, 4, "ke"},   {1, "kZ", -6, 5, 5, 1, 2, 3, 4, "ke"},
        {1, "kr", 7, 5, 5, 4, 1, 2, 3, "ke"},   {1, "kR", -7, 5, 4, 5, 1, 2, 3, "ke"},
        {1, "kg", 8, 5, 5, 4, 1, 2, 3, "ke"},   {1, "kG", -8, 5, 4, 5, 1, 2, 3, "ke"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.medium) + " " + c.letters);
        reset();
        state.ewscom.IMEDIUM = c.medium;
        job.ANLTYP = c.letters;
        ASSERT_FALSE(layout()) << output;
        const EWSCOM& e = state.ewscom;
        EXPECT_EQ(e.KREISTYP, c.type);
        EXPECT_EQ(e.NSAEUL, c.columns);
        EXPECT_EQ(e.iringmax, c.columns);
        EXPECT_EQ(e.IAUS, c.aus);
        EXPECT_EQ(e.IEIN, c.ein);
        EXPECT_EQ(e.IKM1, c.km1);
        EXPECT_EQ(e.IKM2, c.km2);
        EXPECT_EQ(e.IKM3, c.km3);
        EXPECT_EQ(e.IKOND, c.type == 4 ? 1 : 0);
        EXPECT_EQ(job.ANLTYP, c.left);
        EXPECT_EQ(e.kmai[static_cast<std::size_t>(c.columns - 1)], 10);
        EXPECT_FALSE(contains(output, "WARNUNG")) << output;
        // The water circuit: inflow column -1 with +m, the rising one -m.
        if (c.ein > 0) {
            EXPECT_EQ(a.saeule(1, 1, c.ein), -1.0);
            EXPECT_EQ(a.saeule(18, 1, c.ein), 0.5);
            EXPECT_EQ(a.saeule(6, 7, c.aus), -0.5) << "copied into every layer";
        }
        // Refrigerant columns: 2 and 3 the flow columns, 1 the pipe wall column.
        if (c.km1 > 0) {
            EXPECT_EQ(a.saeule(1, 1, c.km1), 2.0);
            EXPECT_EQ(a.saeule(1, 1, c.km2), 3.0);
            EXPECT_EQ(a.saeule(1, 10, c.km3), 1.0);
        }
        if (c.type == 4) {
            EXPECT_EQ(a.saeule(1, 1, 1), 6.0) << "the condensation column";
        }
        EXPECT_EQ(e.ZSTEUER, -99);
        EXPECT_DOUBLE_EQ(e.FILMEFF, 1.0);
    }
}

// Probe types without a layout are refused naming the plant letters.
TEST_F(LayoutTest, TypesWithoutALayoutAreRefused) {
    struct Case {
        int medium;
        const char* letters;
    };
    for (const Case& c : {Case{-1, "hn"}, Case{1, "kU"}, Case{1, "kx"}, Case{1, "wz"}}) {
        SCOPED_TRACE(c.letters);
        reset();
        state.ewscom.IMEDIUM = c.medium;
        job.ANLTYP = c.letters;
        const auto stop = layout("\n");
        ASSERT_TRUE(stop);
        EXPECT_EQ(stop->status, common::EXIT_ERROR);
        EXPECT_TRUE(
            contains(output, " FEHLER: keine Sonde für Medium und Anlagenart/Zirkulation \"" +
                                 std::string(c.letters) + "\" möglich\n"))
            << output;
        EXPECT_TRUE(contains(output, " Weiter mit ENTER !\n"));
    }
}

TEST_F(LayoutTest, RadiusLists) {
    struct Case {
        int medium;
        const char* letters;
        double r1, rE;
        std::vector<double> list;
    };
    const Case cases[] = {
        {1, "hz", 0.01, 0.02, {0.016, 0.018, 0.02}},
        {1, "ku", 0.01, 0.05, {0.01, 0.01, 0.04, 0.045, 0.05}},
        {1, "ku", 0.028, 0.05, {0.028, 0.028, 0.042, 0.0475, 0.05}},
        {-1, "hz", 0.01, 0.04, {0.01, 0.04}},
        {1, "kd", 0.01, 0.05, {0.01, 0.04, 0.045, 0.05}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.letters) + " r1 " + std::to_string(c.r1));
        reset();
        state.ewscom.IMEDIUM = c.medium;
        job.ANLTYP = c.letters;
        job.RINNEN = c.r1;
        job.RROHR = c.rE;
        job.DWINNEN = 0.001;
        ASSERT_FALSE(layout());
        for (std::size_t i = 0; i < c.list.size(); ++i)
            EXPECT_NEAR(a.RA[i], c.list[i], 1e-8) << "entry " << i + 1;
    }
}

// Water U-tube: the equivalent radius 0.2 rB + 0.8 (r1 + w1 + r2 + w2).
TEST_F(LayoutTest, UTubeEquivalentRadiusAndItsSpaceWarning) {
    job.ANLTYP = "hu";
    job.RINNEN = job.RAUSSEN = 0.013;
    job.DWINNEN = job.DWAUSSEN = 0.003;
    job.RBOHR = 0.07;
    ASSERT_FALSE(layout());
    EXPECT_NEAR(job.RROHR, 0.0396, 1e-8);
    EXPECT_FALSE(contains(output, "WARNUNG"));
    EXPECT_NEAR(ra(3), 0.0396, 1e-8);
    EXPECT_EQ(ra(4), 0.07) << "the list ends with the borehole, no rings";

    reset();
    job.ANLTYP = "hu";
    job.RINNEN = job.RAUSSEN = 0.013;
    job.DWINNEN = job.DWAUSSEN = 0.003;
    job.RBOHR = 0.03;
    ConsoleScript typed("");
    ASSERT_FALSE(layout("\n\n"));
    EXPECT_NEAR(job.RROHR, 0.0316, 1e-8);
    const std::string warning =
        "WARNUNG: Rohr-Radien (aussen) nicht möglich (z.B. zu wenig Raum für Verfüllung) !\n"
        " Bohrloch= 3.000E-02, innerer/äußerer U-Rohrschenkel= 1.600E-02 1.600E-02 m\n";
    EXPECT_TRUE(contains(output, warning)) << output;
    EXPECT_TRUE(test::any_line_is(error_file(),
                                  " Bohrloch= 3.000E-02, innerer/äußerer "
                                  "U-Rohrschenkel= 1.600E-02 1.600E-02 m"));
    // One pause at the very end, after the material dialog.
    EXPECT_EQ(output.substr(output.size() - 20), " Weiter mit ENTER !\n");
}

TEST_F(LayoutTest, DefaultMaterialsAndHeadRecords) {
    state.ewscom.mattab.numbers = {0, 0, 0};
    ASSERT_FALSE(layout());
    EXPECT_EQ(state.ewscom.mattab.numbers, (std::array<int, 3>{2, 1, 9}));
    EXPECT_EQ(a.saeule(24, 1, 1), 2.0);
    EXPECT_EQ(a.saeule(15, 1, 1), 2000.0);
    EXPECT_EQ(a.saeule(17, 3, 2), 0.1) << "material 1 in column 2, every layer";
    EXPECT_EQ(a.saeule(2, 1, 1), 0.002);
    EXPECT_EQ(a.saeule(2, 1, 2), 0.004);
    EXPECT_EQ(a.saeule(20, 1, 1), 0.0);
    EXPECT_DOUBLE_EQ(state.ewscom.KENNWP[0], double(7.935f));
    EXPECT_DOUBLE_EQ(state.ewscom.KENNWP[1], double(-0.0845f));
}

// ima 21, a largest pipe of 0.02 m with a wall of 0.003 m in a borehole of
// 0.06 m: one ring of equal area at sqrt(0.023^2 + (0.06^2 - 0.023^2) / 2).
TEST_F(LayoutTest, BackfillRings) {
    job.RINNEN = 0.01;
    job.RROHR = 0.02;
    job.DWROHR = 0.003;
    job.RAUSSEN = 0;
    job.RBOHR = 0.06;
    ASSERT_FALSE(layout());
    EXPECT_NEAR(ra(3), 0.045437, 1e-6);
    EXPECT_EQ(ra(4), 0.06);
    EXPECT_GT(ra(5), 0.06);
    // The backfill rings hold backfill down to the probe bottom, then nothing.
    const auto& fill = state.ewscom.mattab.rows[8];
    EXPECT_EQ(a.ROG[a.cell(4, 10)], fill[0]);
    EXPECT_EQ(a.WLF[a.cell(3, 1)], fill[2]);
    EXPECT_EQ(a.ZELLTYP[a.cell(4, 11)], 0);
    EXPECT_EQ(a.ROG[a.cell(4, 11)], 2600.0);
    EXPECT_EQ(a.ROG[a.cell(5, 1)], 2600.0);

    reset();
    job.RINNEN = 0.01;
    job.RROHR = 0.035;
    job.DWROHR = 0.003;
    job.RAUSSEN = 0;
    job.RBOHR = 0.06;
    ASSERT_FALSE(layout());
    EXPECT_EQ(ra(3), 0.06) << "a pipe wider than half the borehole: one ring";
}

// Too few radial columns for the probe and its borehole: the coaxial probe
// takes its 2 columns and the ring at the wall, the U-tube its 4 list
// entries; without a ground column left the layout stops with its message,
// a wait for Enter and status 1.
TEST_F(LayoutTest, TooFewRadialColumnsStop) {
    struct Case {
        const char* letters;
        int ima;
    };
    for (const Case& c : {Case{"hz", 2}, Case{"hz", 3}, Case{"hu", 3}, Case{"hu", 4}}) {
        SCOPED_TRACE(std::string(c.letters) + " " + std::to_string(c.ima));
        reset();
        job.ANLTYP = c.letters;
        state.ewscom.ima = c.ima;
        const auto stop = layout("\n");
        ASSERT_TRUE(stop);
        EXPECT_EQ(stop->status, common::EXIT_ERROR);
        EXPECT_TRUE(contains(output, common::console::utf8_to_cp1252(
                                         " FEHLER: zu wenige radiale Zellen (ima) für Sonde und "
                                         "Bohrloch !\n")))
            << output;
    }
}

// Borehole columns reaching beyond ima / 2 (3 of the coaxial probe, 4 of the
// U-tube, with 5 columns): no near field, and the far field starts at the
// borehole wall instead of column ima / 2, so that it keeps the radii of the
// borehole's columns; the ground columns reach the far-field radius.
TEST_F(LayoutTest, BoreholeBeyondHalfTheColumnsKeepsItsRadii) {
    struct Case {
        const char* letters;
        int V;
    };
    for (const Case& c : {Case{"hz", 3}, Case{"hu", 4}}) {
        SCOPED_TRACE(c.letters);
        reset();
        job.ANLTYP = c.letters;
        state.ewscom.ima = 5;
        ASSERT_FALSE(layout());
        EXPECT_EQ(ra(c.V), job.RBOHR);
        EXPECT_NEAR(ra(5), 51.93, 0.005);
        EXPECT_GT(ra(c.V + 1), ra(c.V));
        for (int i = 1; i <= c.V; ++i) EXPECT_EQ(a.ZELLTYP[a.cell(i, 1)], 1) << i;
        for (int i = c.V + 1; i <= 5; ++i) EXPECT_EQ(a.ZELLTYP[a.cell(i, 1)], -8888) << i;
    }
}

TEST_F(LayoutTest, GridRadiiLayersAndInitialState) {
    ASSERT_FALSE(layout());
    const int ima = 21;
    // Far field: 3 sqrt(2.1 / (2600 * 850) * 3650 d) = 51.93 m.
    EXPECT_NEAR(ra(ima), 51.93, 0.005);
    EXPECT_NEAR(a.RA[a.cell(ima, 16)], ra(ima), 0);
    for (int i = 2; i <= ima; ++i) EXPECT_GT(ra(i), ra(i - 1)) << i;
    // Layer 6 has its top at 50 m: 10 + 3 * 50 / 100 = 11.5 °C.
    EXPECT_DOUBLE_EQ(a.TEMP[a.cell(8, 6)], 11.5);
    EXPECT_DOUBLE_EQ(a.ZKO[a.cell(1, 6)], -55.0);
    // Layer 12: node 20 m below the node of layer 10 (95 m).
    EXPECT_DOUBLE_EQ(a.ZKO[a.cell(1, 12)], -115.0);
    EXPECT_NEAR(a.TEMP[a.cell(1, 12)], 13.66, 1e-6);
    // Layers 11..13 keep 10 m, then 14..16 grow by 1.5 to end at 3 L - dz / 2.
    double bottom = 0.0;
    for (int k = 1; k <= 16; ++k) bottom += a.DZ[a.cell(3, k)];
    EXPECT_NEAR(bottom, 295.0, 1e-9);
    EXPECT_EQ(a.DZ[a.cell(1, 13)], 10.0);
    EXPECT_NEAR(a.DZ[a.cell(1, 16)] / a.DZ[a.cell(1, 15)], 1.5, 1e-12);
    EXPECT_NEAR(a.DZ[a.cell(1, 14)], 165.0 / 4.75, 1e-9);
    // Cell types: ground columns -8888 at the top, probe columns end at the bottom.
    for (int i = 5; i <= ima; ++i) EXPECT_EQ(a.ZELLTYP[a.cell(i, 1)], -8888) << i;
    EXPECT_EQ(a.ZELLTYP[a.cell(5, 2)], 1);
    EXPECT_EQ(a.ZELLTYP[a.cell(1, 10)], 1);
    EXPECT_EQ(a.ZELLTYP[a.cell(1, 11)], 0);
    // Widths: column 2 starts behind the wall of column 1.
    EXPECT_DOUBLE_EQ(a.DR[a.cell(2, 1)], 0.04 - 0.012);
    EXPECT_DOUBLE_EQ(a.R[a.cell(2, 1)], 0.04 - 0.5 * 0.028);
    EXPECT_EQ(a.DR[a.cell(1, 1)], 0.01);
    // Temperature range and presets.
    EXPECT_EQ(state.ewscom.Tminn, -3.0);
    EXPECT_EQ(state.ewscom.Tmaxx, a.TEMP[a.cell(1, 16)]) << "the deepest cell, above TKLIMAX";
    EXPECT_GT(state.ewscom.Tmaxx, 16.0);
    EXPECT_EQ(state.ewscom.ITMAX, 10);
    EXPECT_EQ(state.ewscom.THETA, 1.0);
    EXPECT_EQ(state.ewscom.GENAU, 0.1);
    EXPECT_EQ(state.ewscom.FKERN, 0.5);
    EXPECT_EQ(state.ewscom.THETA0, 0.5);
    EXPECT_EQ(state.ewscom.LASTSUMME, 0.5);
    EXPECT_EQ(state.ewscom.LASTZAHL, 1);
}

TEST_F(LayoutTest, NoLayersBelowTheProbe) {
    state.ewscom.kma = 10;
    ASSERT_FALSE(layout());
    double bottom = 0.0;
    for (int k = 1; k <= 10; ++k) bottom += a.DZ[a.cell(1, k)];
    EXPECT_NEAR(bottom, 100.0, 1e-12);
}

// The second layout after the additional input renews the probe columns only.
TEST_F(LayoutTest, SecondCallKeepsTheGrid) {
    ASSERT_FALSE(layout());
    a.TEMP[0] = 99.0;
    a.saeule(1, 1, 1) = 7.0;
    const double outer = ra(21);
    ConsoleScript console("\n");
    ASSERT_FALSE(test::run_to_stop([&] { BOHRGEOM(state, job, a, REQUEST_PROBE_ONLY); }));
    EXPECT_EQ(a.TEMP[0], 99.0);
    EXPECT_EQ(ra(21), outer);
    EXPECT_EQ(a.saeule(1, 1, 1), 0.0) << "the head record again";
    EXPECT_EQ(state.ewscom.KREISTYP, 2);
}

}  // namespace
}  // namespace calvex
