// The text tables of the technology-r field output: the scale factors as a
// table around the single-precision thresholds, a window of one layer, the
// first line carrying the factors, and the ring-space tables with their two
// headings (j1 = 25 and any other j1).
#include "calvex/ringpipe/ring_pipe_field_tables.h"

#include "calvex/ringpipe/ring_pipe_arrays.h"
#include "calvex_test_support.h"

namespace calvex::ringpipe {
namespace {

class FieldTablesTest : public test::JobFolderTest {
  protected:
    // ima 15, kma 4; ring i: radius R0 i m, layer k: depth -H k m, field 10 i + k.
    void grid(double R0, double H) {
        EWSCOMR& r = state.ewscomr;
        r.ima = 15;
        r.kma = 4;
        r.JMA = 4;
        r.IRING = 5;
        r.iringmax = 5;
        r.kmai = {};
        r.kmai[0] = 3;
        r.kmai[1] = 0;
        r.kmai[2] = 2;
        const GridIndex g(r);
        R.assign(g.cells(), 0.0);
        Z.assign(static_cast<std::size_t>(15 * 5), 0.0);
        F.assign(g.cells(), 0.0);
        RA.assign(g.cells(), 0.0);
        for (int k = 1; k <= 4; ++k)
            for (int i = 1; i <= 15; ++i) {
                R[g.cell(i, k)] = R0 * i;
                Z[g.cell(i, k)] = -H * k;
                F[g.cell(i, k)] = 10.0 * i + k;
                RA[g.cell(i, k)] = 0.5;
            }
        FL.assign(static_cast<std::size_t>(FLREC_VALUES * 4 * 6), 0.0);
        FlrecView f{FL, 4};
        for (int c = 1; c <= 5; ++c)
            for (int k = 1; k <= 4; ++k)
                for (int e = 1; e <= 26; ++e) f(e, k, c) = 100.0 * c + k + e / 100.0;
    }
    std::vector<std::string> table(int i1, int i2, int k1, int k2, int kind, double& c, double& d) {
        state.units.open_or_stop(9999, "t.dat", common::OpenStatus::replace);
        AUSGRZR(state, F, R, Z, i1, i2, k1, k2, kind, FL, 9999, c, d, RA);
        return test::read_records("t.dat");
    }
    State state;
    std::vector<double> R, Z, F, RA, FL;
};

TEST_F(FieldTablesTest, ScaleFactorsAroundTheThresholds) {
    // g = R(i2) / (Z(k1) - Z(k2)) with rings 1..10 and layers 1..2 (height H).
    const struct {
        double g;
        double c, d;
    } cases[] = {
        {0.6, 1, 1},          {0.49, 2, 1},        {0.1000001, 2, 1}, {0.1, 10, 1},  // 0.1f lies above 0.1
        {0.0500001, 10, 1},   {0.05, 20, 1},     {0.0099, 100, 1}, {0.0049, 200, 1},
        {0.00099, 1000, 1},   {5.0, 1, 1},         {5.01, 1, 2},     {10.01, 1, 10},
        {50.01, 1, 20},       {100.01, 1, 100},
    };
    for (const auto& x : cases) {
        grid(x.g / 10.0, 1.0);
        double c = 1.0, d = 1.0;
        const auto lines = table(1, 10, 1, 2, 9, c, d);
        EXPECT_EQ(c, x.c) << x.g;
        EXPECT_EQ(d, x.d) << x.g;
        ASSERT_EQ(lines.size(), 20u);
        EXPECT_EQ(lines[0].size(), 67u) << "the first line carries c and d";
        EXPECT_EQ(lines[1].size(), 41u);
    }
    grid(1.0, 1.0);
    double c = 1.0, d = 1.0;
    const auto one = table(1, 2, 3, 3, 9, c, d);
    EXPECT_EQ(c, 1.0) << "one layer: no aspect ratio";
    EXPECT_EQ(d, 1.0);
    EXPECT_EQ(one[0], common::format_line("(1X,3(1P,E12.5,2X),3X,2(1P,E10.3,1X))",
                                          {1.0, -3.0, 13.0, 1.0, 1.0}));
    c = d = 1.0;
    table(1, 10, 1, 4, 6, c, d);
    EXPECT_EQ(c, 1.0) << "kind 6 is never scaled";
}

TEST_F(FieldTablesTest, RingSpaceTables) {
    grid(0.1, 2.0);
    double c = 1.0, d = 1.0;
    const auto data = table(1, 3, 2, 4, 7, c, d);
    // blank, heading, 3 layers of space 1; blank (space 2 has no layers);
    // blank, 2 layers of space 3.
    ASSERT_EQ(data.size(), 9u);
    EXPECT_EQ(data[0], "");
    EXPECT_EQ(data[1], "  Radius,m        z,m         Daten");
    EXPECT_EQ(data[2], common::format_line("(2(1P,E12.5,2X),2X,25(1P,E10.3,1X))",
                                           {0.1, -2.0, 101.02, 101.03, 101.04}));
    EXPECT_EQ(data[5], "");
    EXPECT_EQ(data[6], "");
    const auto frost = table(1, 1, 25, 26, 7, c, d);
    // j1 = 25: z, outer radius RAUSS(iringmax) + wall of iringmax, value 25
    // in one record, value 26 in a record of its own.
    ASSERT_EQ(frost.size(), 8u);
    EXPECT_EQ(frost[1], "     z,m        Aussenradius,m  Frostradius,m");
    EXPECT_EQ(frost[2], common::format_line("(3(1P,E10.3,6X))", {-2.0, 0.5 + 501.02, 101.25}));
    EXPECT_EQ(frost[3], common::format_line("(1P,E10.3)", {101.26}));
}

// The dialog with scripted answers: an invalid letter, a blank and an
// over-long name, a window that is no number and one out of range, then an
// ASCII table, a Tecplot file, and t for the ring-space kind.
TEST_F(FieldTablesTest, DialogWithScriptedAnswers) {
    grid(1.0, 1.0);
    EWSCOMR& r = state.ewscomr;
    r.IJOBANF = 1;
    r.NKOL = 3;
    std::vector<int> flags(static_cast<std::size_t>(15 * 4), 1), ring(4 * 5 * 4, 1);
    test::ConsoleScript console(
        "x\na\n\nthis_name_is_much_too_long.dat\nf.dat\nbad line\n0 3 1 2\n1 2 1 2\n"
        "t\ng.plt\n\nn\n");
    AUSGDIAR(state, 1, F, RA, R, Z, FL, flags, ring, 9, "job.dia");
    const std::string shown = console.output();
    EXPECT_TRUE(test::contains(shown, " Nächste Speicherung von Temperatur, 2D (r,z)"));
    EXPECT_TRUE(test::contains(shown, "FEHLER: Name des Files länger als  20 Zeichen !"));
    EXPECT_TRUE(test::contains(shown, " FEHLER in Bereichsdaten, (i= 1...ima, k=1...kma)     !"));
    const auto table = test::read_records("f.dat");
    ASSERT_EQ(table.size(), 4u) << "rings 1..2, layers 1..2";
    EXPECT_EQ(table[0].size(), 67u);
    const auto plt = test::read_records("g.plt");
    ASSERT_EQ(plt.size(), 2u + 15 * 4);
    EXPECT_EQ(plt[1], " ZONE T = \"   1  \" I =   15 K =    4 J =  1 F = Point");
    test::ConsoleScript records("t\nr.dat\n1 1 25 26\nn\n");
    AUSGDIAR(state, 1, F, RA, R, Z, FL, flags, ring, 7, "job.dia");
    EXPECT_EQ(test::read_records("r.dat")[1], "     z,m        Aussenradius,m  Frostradius,m")
        << "t is an ASCII table for the ring spaces";
}

}  // namespace
}  // namespace calvex::ringpipe
