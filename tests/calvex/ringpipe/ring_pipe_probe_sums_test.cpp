// The probe-file sums of technology r on hand-set ring temperatures: the
// split over the layers in proportion to the conduction from ring NKOL+1
// into NKOL, means that add up to the ground power, the ten totals in value
// and monthly mode, the exact four lines of a block, short grids and a
// period of length 0.
#include "calvex/ringpipe/ring_pipe_probe_sums.h"

#include "calvex/utube/probe_coupling_file.h"
#include "calvex_test_support.h"

namespace calvex::ringpipe {
namespace {

using test::ConsoleScript;

class ProbeSumsTest : public test::JobFolderTest {
  protected:
    // ima 15, kma kmab, JMA 4 with two cells per pipe, IRING 5, NKOL 3:
    // ring 3 at 5 °C, ring 4 at 5 + s k °C, every radial link 0.5 W/K, so
    // the layer conducts 4 x 0.5 x s k = 2 s k W.
    void grid(int kmab, double s) {
        EWSCOMR& r = state.ewscomr;
        r.ima = 15;
        r.kma = kmab;
        r.kmab = kmab;
        r.JMA = 4;
        r.njrohr = 2;
        r.IRING = 5;
        r.NKOL = 3;
        r.nstress = 2;
        r.NSONDE3D = 3;
        r.IUEWSR = UNIT_COUPLING_FILE;
        r.IALLEW = 1;
        r.NWARNR = 0;
        g = GridIndex(r);
        const std::size_t n = g.cells() + g.ring_cells();
        T.assign(n, 0.0);
        cells.assign(n, 1);
        links.assign(2 * g.cells() + 3 * g.ring_cells(), 0.5);
        for (int k = 1; k <= kmab; ++k)
            for (int j = 1; j <= 4; ++j) {
                T[g.ring(j, 3, k)] = 5.0;
                T[g.ring(j, 4, k)] = 5.0 + s * k;
            }
        sums.assign(static_cast<std::size_t>(std::max(kmab + 1, 10)) * 7, 0.0);
        samples.assign(static_cast<std::size_t>(kmab), 0);
        state.units.open_or_stop(UNIT_COUPLING_FILE, "ews.3", common::OpenStatus::replace);
    }
    double& S(int row, int column) { return sums_entry(sums, state.ewscomr.kmab, row, column); }
    void step(double Pe, double dt, double Pd, double Ptot, double arbz) {
        EWSSUMMER(state, 0, cells, links, T, sums, Pe, dt, Pd, Ptot, arbz, samples);
        EWSSUMMER(state, 1, cells, links, T, sums, Pe, dt, Pd, Ptot, arbz, samples);
    }
    std::vector<std::string> block() {
        state.units.close(UNIT_COUPLING_FILE);
        return test::read_records("ews.3");
    }

    State state;
    GridIndex g{EWSCOMR{}};
    std::vector<double> T, links, sums;
    std::vector<int> cells, samples;
    std::vector<int> MONPER{0, 0, 7, 8};
};

TEST_F(ProbeSumsTest, HeatingStepSplitsByConductionAndWritesTheBlock) {
    ConsoleScript console("");
    grid(10, 1.0);
    EWSCOMR& r = state.ewscomr;
    r.QGEOR = 11.0;  // kW; the layers conduct 2 k W, 110 W in all
    r.QMOTOR = 0.5;  // below 1: not counted
    r.QLUFT = 2.0;
    r.QERD = 500.0;
    cells[g.ring(1, 3, 1)] = 0;  // layer 1 loses one cell: 1.5 W
    step(0.0, 10.0, 3.0, 14.0, 3.5);
    const double total = 1.5 + 2.0 * 54.0;
    EXPECT_DOUBLE_EQ(S(1, 2), 1.5);
    EXPECT_DOUBLE_EQ(S(11, 2), total);
    EXPECT_DOUBLE_EQ(S(5, 1), 10.0 * 11000.0 * 10.0 / total);
    EXPECT_EQ(samples[0], 2) << "the pipe cells 2 and 4";
    double layers = 0.0;
    for (int k = 1; k <= 10; ++k) layers += S(k, 1);
    EXPECT_NEAR(layers, 11000.0 * 10.0, 1e-9);

    double tprev = 0.0;
    EWSAUSGABER(state, 10.0, tprev, sums, samples, MONPER, 1);
    EXPECT_EQ(tprev, 10.0);
    EXPECT_TRUE(std::all_of(sums.begin(), sums.end(), [](double v) { return v == 0.0; }));
    EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](int v) { return v == 0; }));
    const std::vector<std::string> lines = block();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3],
              "  Gesamt...    1.10000D+04   0.00000D+00   3.00000D+03   0.00000D+00   2.00000D+00 "
              "  1.40000D+04   3.50000D+00   5.00000D+02   1.00000D+00   0.00000D+00  ");
    EXPECT_EQ(lines[1],
              "  T-B/\xB0" "C       5.00000D+00   5.00000D+00   5.00000D+00   5.00000D+00 "
              "  5.00000D+00   5.00000D+00   5.00000D+00   5.00000D+00   5.00000D+00   5.00000D+00 "
              "  0.00000D+00  ");
    EXPECT_EQ(lines[2].substr(0, 28), "  Kaelte       0.00000D+00  ");
    // Line a: the time, then layer 1 = 1.5 / 109.5 x 11000 W, ..., the sum.
    EXPECT_EQ(lines[0].substr(0, 28), " 1.00000D+01   1.50685D+02  ");
    EXPECT_EQ(lines[0].substr(lines[0].size() - 14), " 1.10000D+04  ");
    EXPECT_EQ(lines[0].size(), 12u * 14u);
}

// Totals 9 and 10 in value and monthly mode, and cooling steps: a rows of
// cases worked out by hand; each period lasts 100 s with one step.
TEST_F(ProbeSumsTest, PeriodTotalsNineAndTen) {
    ConsoleScript console("");
    const struct {
        int IALLEW, IMODUS, IHEIZN;
        double QGEOR, Pe;
        double t9, t10, t2;
    } cases[] = {
        {1, 0, 0, 2.0, 0.0, 1.0, 0.0, 0.0},
        {1, -1, 0, 0.0, -3.0, 0.0, 1.0, -3000.0},
        {0, 0, 0, 2.0, 0.0, 0.4, 0.0, 0.0},
        {0, -1, 0, 0.0, -3.0, 0.0, 0.8, -3000.0},
        {0, -1, 1, 0.0, -3.0, 0.0, 0.6000000000000001, -3000.0},
        {0, 1, 0, 0.0, -3.0, 0.0, 0.0, 0.0},  // heating in a cooling period: no total 2
    };
    for (const auto& c : cases) {
        grid(10, c.Pe < 0.0 ? -1.0 : 1.0);
        EWSCOMR& r = state.ewscomr;
        r.IALLEW = c.IALLEW;
        r.IMODUS = c.IMODUS;
        r.IHEIZN = c.IHEIZN;
        r.QGEOR = c.QGEOR;
        r.MONTAB1[6] = 0.4;
        r.MONTAB2[6] = 0.8;
        step(c.Pe, 100.0, 0.0, 0.0, 0.0);
        if (c.Pe < 0.0 && c.IMODUS < 1) {
            double layers = 0.0;
            for (int k = 1; k <= 10; ++k) layers += S(k, 5);
            EXPECT_NEAR(layers, 1000.0 * c.Pe * 100.0, 1e-9) << "cooling split";
        }
        double tprev = 0.0;
        EWSAUSGABER(state, 100.0, tprev, sums, samples, MONPER, 1);
        const std::vector<std::string> lines = block();
        ASSERT_EQ(lines.size(), 4u);
        auto total = [&](int n) { return std::stod(lines[3].substr(14 * n, 12).replace(8, 1, "E")); };
        EXPECT_DOUBLE_EQ(total(2), c.t2);
        EXPECT_NEAR(total(9), c.t9, 1e-12) << c.IALLEW << c.IMODUS;
        EXPECT_NEAR(total(10), c.t10, 1e-12) << c.IALLEW << c.IMODUS << c.IHEIZN;
    }
}

TEST_F(ProbeSumsTest, PeriodOfLengthZeroCarriesTheRawSums) {
    ConsoleScript console("");
    grid(10, 1.0);
    state.ewscomr.QGEOR = 1.1;
    step(0.0, 5.0, 0.0, 0.0, 0.0);
    double tprev = 50.0;
    EWSAUSGABER(state, 50.0, tprev, sums, samples, MONPER, 1);
    const std::vector<std::string> lines = block();
    EXPECT_EQ(lines[0].substr(0, 28), " 5.00000D+01   1.00000D+02  ") << "2 W/110 W x 1100 W x 5 s";
    EXPECT_EQ(lines[1].substr(14, 12), " 0.00000D+00") << "no mean temperature without a span";
    EXPECT_EQ(lines[3].substr(14, 12), " 5.50000D+03");
}

TEST_F(ProbeSumsTest, ShortGridsWarnAndRefuse) {
    {
        ConsoleScript console("\n\n");
        grid(8, 1.0);
        state.ewscomr.QGEOR = 1.0;
        step(0.0, 5.0, 0.0, 0.0, 0.0);
        EXPECT_EQ(state.ewscomr.NWARNR, 2) << "the warning comes at every call";
        EXPECT_TRUE(test::contains(console.output(), "WARNUNG: Anzahl EWS-Schichten < 9"))
            << console.output();
        double tprev = 0.0;
        EWSAUSGABER(state, 86400.0, tprev, sums, samples, MONPER, 1);
        EXPECT_EQ(state.ewscomr.NWARNR, 3);
        EXPECT_TRUE(test::contains(console.output(), " Zeit:  1.000E+00 d, EWS-Datei kann nur"));
        EXPECT_NE(S(1, 7), 0.0) << "the sums stay";
        EXPECT_TRUE(block().empty());
    }
    {
        ConsoleScript console("");
        grid(10, 1.0);
        state.ewscomr.QGEOR = 1.0;
        step(0.0, 5.0, 0.0, 0.0, 0.0);
        EXPECT_EQ(state.ewscomr.NWARNR, 0);
        grid(9, 1.0);
        state.ewscomr.QGEOR = 1.0;
        step(0.0, 5.0, 0.0, 0.0, 0.0);
        EXPECT_EQ(state.ewscomr.NWARNR, 0) << "nine layers sum without a warning";
        double t9 = 0.0;
        EWSAUSGABER(state, 5.0, t9, sums, samples, MONPER, 1);
        EXPECT_EQ(state.ewscomr.NWARNR, 1) << "but every block is refused";
        block();
        grid(10, 1.0);
        state.ewscomr.QGEOR = 1.0;
        step(0.0, 5.0, 0.0, 0.0, 0.0);
        state.ewscomr.NSONDE3D = 0;
        double tprev = 0.0;
        EWSAUSGABER(state, 5.0, tprev, sums, samples, MONPER, 1);
        EXPECT_EQ(tprev, 0.0) << "no probe file: nothing is touched";
        EXPECT_NE(S(1, 7), 0.0);
    }
}

}  // namespace
}  // namespace calvex::ringpipe
