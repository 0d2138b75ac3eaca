// Transport budget listing and series files: a run without packages against
// the listing written by hand from the formats, headings once per run also
// after the fluid budget's own, heat off and on, component-name cells.
#include "brisol/output/mass_budget.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "brisol/flowpackages/fluid_budget.h"
#include "tests/brisol/output/output_test_support.h"

namespace brisol {
namespace {

namespace fs = std::filesystem;

// Unit numbers of the listing and of run.MAS; SetUp opens them and run() passes the same two to
// MASSBUDGET, so both places must agree.
constexpr int IOUT = 16, MAS = 32019;

std::string blanks(int n) {
    return std::string(std::size_t(n), ' ');
}
std::string dashes(int n) {
    return std::string(std::size_t(n), '-');
}

// Each test starts from a budget table and totals filled by hand, so the writer is checked without
// MASSINVENT having computed anything. A test changes settings, names or table entries first, then
// calls run(), then reads the files back through lines().
class MassBudgetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = testing::fresh_scratch_dir();
        auto& sc = st->STEUERCOM;
        sc.N_ncomp = 1, sc.N_comptot = 1, sc.IHEAT = 0, sc.SECPERUNIT = 86400.0;
        // The padding of both unit texts reaches the listing: the elapsed-time line ends in "DAY "
        // with its blank, and the total masses carry "   kg".
        st->ZEITCOM.TUNIT = "DAY ";
        st->ZEITCOM.MUNIT = "  kg";
        st->ZEITCOM.CHKMAS = true;
        open(IOUT, "run.lst");
        open(MAS, "run.MAS");
        auto& b = st->BILANZCOM;
        open(b.FLOWRATEUNIT, "flowrate.dat");
        open(b.MASSFLUXUNIT, "massflux.dat");
        open(b.HEATFLUXUNIT, "heatflux.dat");
        open(b.WELLFLUXUNIT, "wellflux.dat");
        open(b.BOUNDFLUXUNIT, "boundflux.dat");
        // Constant concentration 2 in, 1 out; solute storage 0.5 in; cumulative 4, 2 and 1.
        table(6, 5) = 2.0, table(6, 6) = -1.0, table(19, 5) = 0.5;
        // Columns 1 and 2 hold the cumulative amounts in and out, columns 5 and 6 the rates; OUT
        // is stored negative in both pairs.
        table(6, 1) = 4.0, table(6, 2) = -2.0, table(19, 1) = 1.0;
        totals.RATEIN = 2.5, totals.RATEOUT = -1.0;
        // The difference as a percentage of the mean of the two magnitudes: 100 x 1.5 / 1.75 =
        // 85.7. The cumulative pair gives 100 x 3 / 3.5, the same figure, so the listing shows
        // 85.7 twice.
        totals.RATEDISC = budget_discrepancy(2.5, -1.0);
        totals.CUMIN = 5.0, totals.CUMOUT = -2.0;
        totals.CUMDISC = budget_discrepancy(5.0, -2.0);
    }
    void TearDown() override { st->units.close_all(); }
    // A failed ASSERT leaves only this helper, so SetUp goes on to the next file; GoogleTest then
    // skips the test body because a fatal failure was recorded.
    void open(int unit, const char* name) {
        ASSERT_EQ(st->units.open(unit, (dir / name).string(), common::OpenStatus::replace), 0);
    }
    // Returns a reference into BILANZCOM, so an assignment here changes the table that MASSBUDGET
    // is given.
    double& table(int t, int c) { return transport_budget(st->BILANZCOM, t, c); }
    // Stress period 1, time step 2, transport step 3, time 10: three different step numbers, so a
    // mix-up in the headings would show.
    void run() { MASSBUDGET(*st, 1, 2, 3, IOUT, MAS, 10.0, totals, names); }
    // The units stay open until TearDown, so buffered records are flushed before the file is read.
    std::vector<std::string> lines(const char* name) {
        st->units.flush_all();
        return testing::file_lines(dir / name);
    }

    std::unique_ptr<State> st = std::make_unique<State>();
    fs::path dir;
    MassTotals totals;
    std::vector<std::string> names{"Tracer", "Temperature"};
};

// A budget row of the listing. Labels come padded to 23 characters and numbers to 15, which keeps
// the IN and OUT columns aligned.
std::string row(const std::string& label, const std::string& in, const std::string& out) {
    return blanks(30) + label + ": " + in + blanks(13) + out;
}

TEST_F(MassBudgetTest, ListingOfARunWithoutPackages) {
    run();
    const std::string zero = "  0.0000000E+00";
    const std::vector<std::string> expected = {
        "",
        "",
        blanks(44) + dashes(43),
        blanks(54) + "TRANSPORT STEP NO.       3",
        blanks(41) + dashes(43),
        "",
        " TOTAL ELAPSED TIME SINCE BEGINNING OF SIMULATION =   10.00000    DAY ",
        " " + std::string(69, '.'),
        "",
        blanks(21) +
            "TIME STEP MASS RATE budget after  TRANSPORT STEP       3, TIME STEP    2, STRESS "
            "PERIOD    1",
        blanks(21) + dashes(77),
        "",
        blanks(58) + "IN [kg/time]" + blanks(17) + "OUT [kg/time]",
        blanks(54) + dashes(16) + blanks(13) + dashes(16),
        row(" CONSTANT CONCENTRATION", "  2.0000000E+00", "  1.0000000E+00"),
        row("          CONSTANT HEAD", zero, zero),
        row("       SALT DISSOLUTION", zero, zero),
        row("                  LAKES", zero, zero),
        row("  MASS STORAGE (SOLUTE)", "  5.0000000E-01", zero),
        blanks(28) + dashes(75),
        // The trailing 5X positions without writing.
        blanks(30) + "                [TOTAL]:   2.5000000E+00" + blanks(13) + "  1.0000000E+00",
        "",
        blanks(40) + "                  NET (IN - OUT):   1.5000000E+00",
        blanks(40) + "           DISCREPANCY (PERCENT):    85.7    ",
        "  " + dashes(104),
        "",
        blanks(21) +
            "TOTAL MASS BUDGET after TRANSPORT STEP       3, TIME STEP    2, STRESS PERIOD    1",
        blanks(21) + dashes(77),
        "",
        blanks(56) + "IN [kg]" + blanks(24) + "OUT [kg]",
        blanks(54) + dashes(16) + blanks(13) + dashes(16),
        row(" CONSTANT CONCENTRATION", "  4.0000000E+00", "  2.0000000E+00"),
        row("          CONSTANT HEAD", zero, zero),
        row("       SALT DISSOLUTION", zero, zero),
        row("                  LAKES", zero, zero),
        row("  MASS STORAGE (SOLUTE)", "  1.0000000E+00", zero),
        blanks(28) + dashes(75),
        blanks(30) + "                [TOTAL]:   5.0000000E+00   kg" + blanks(8) +
            "  2.0000000E+00   kg",
        "",
        blanks(40) + "                  NET (IN - OUT):   3.0000000E+00",
        blanks(40) + "           DISCREPANCY (PERCENT):    85.7    ",
    };
    // Every line is compared in order, blank lines and padding included. OUT amounts stand here
    // without their sign, although the table holds them negative.
    EXPECT_EQ(lines("run.lst"), expected);

    // The series: 3 rate and 3 cumulative columns, as stored (OUT negative).
    const auto mf = lines("massflux.dat");
    ASSERT_EQ(mf.size(), 3u);
    EXPECT_EQ(mf[0],
              "  mass-rate(kg/time):  in   -  out  ********  CUMULATIVE MASS(kg):  IN  - OUT");
    EXPECT_EQ(mf[1],
              "      Time      constant concentration           constant head            "
              "mass-storage(solute)      CONSTANT CONCENTRATION           CONSTANT HEAD        "
              "    MASS STORAGE(SOLUTE)    ");
    // Time, three IN/OUT pairs of rates and the same three cumulative. Salt dissolution and lakes
    // have rows in the listing but no columns here.
    EXPECT_EQ(testing::line_numbers(mf[2]),
              (std::vector<double>{10, 2, -1, 0, 0, 0.5, 0, 4, -2, 0, 0, 1, 0}));
    // Time, cumulative IN and OUT, their net 5 - 2 = 3, and the discrepancy in percent.
    EXPECT_EQ(testing::line_numbers(lines("run.MAS").at(0)),
              (std::vector<double>{10, 5, -2, 3, 85.7}));

    // Heat off: no heat series, wells and boundaries of the component only.
    EXPECT_TRUE(lines("heatflux.dat").empty());
    const auto wf = lines("wellflux.dat");
    // Three heading records, the first a single blank, and one row.
    ASSERT_EQ(wf.size(), 4u);
    EXPECT_EQ(wf[0], " ");
    EXPECT_EQ(wf[1],
              " ** WELLS: injected/produced mass per component(kg/time),    *** CUMULATIVE VALUES "
              "(kg) after last component -OUT" +
                  blanks(8));
    // One component's cell is 27 characters wide; it appears once for the rates and once for the
    // cumulative values.
    const std::string cell = "Tracer-IN     Tracer-OUT   ";
    EXPECT_EQ(wf[2], "      Time     " + cell + cell);
    // Time plus IN and OUT, as rate and as cumulative value, of the one component.
    EXPECT_EQ(testing::line_numbers(wf[3]).size(), 5u);
    EXPECT_EQ(st->BILANZCOM.MASSBUDSTATE, 1);
}

TEST_F(MassBudgetTest, HeadingsOncePerRunAlsoAfterTheFluidBudgets) {
    // The fluid budget writes flowrate.dat's header first and leaves -1.
    std::array<std::string, 20> names20{};
    names20[0] = "LIQUID:  STORAGE";
    std::array<std::array<double, 4>, 20> values{};
    FLUIDBUDGET(*st, IOUT, 2, names20, values, 2, 1, 3, 10.0, st->BILANZCOM.MASSBUDSTATE);
    // The -1 must not count as headings already written: the first run() below still has to put
    // them into the transport series, and the second must not.
    EXPECT_EQ(st->BILANZCOM.MASSBUDSTATE, -1);
    run();
    run();
    EXPECT_EQ(lines("massflux.dat").size(), 4u);  // two heading records, two rows
    EXPECT_EQ(lines("boundflux.dat").size(), 4u);
    EXPECT_EQ(lines("wellflux.dat").size(), 5u);
    EXPECT_EQ(st->BILANZCOM.MASSBUDSTATE, 1);
}

TEST_F(MassBudgetTest, HeadingsOncePerRunAsTheFirstSeriesWriter) {
    // Guards the premise of the test: no series writer has run yet, so the state is still 0.
    ASSERT_EQ(st->BILANZCOM.MASSBUDSTATE, 0);
    run();
    EXPECT_EQ(st->BILANZCOM.MASSBUDSTATE, 1);
    run();
    EXPECT_EQ(lines("massflux.dat").size(), 4u);
    EXPECT_EQ(lines("wellflux.dat").size(), 5u);
}

// Only "Na" remains of the name, and the cell is padded back to 27 characters so that the columns
// keep their places.
TEST_F(MassBudgetTest, ComponentNameCutAtItsFirstBlank) {
    names = {"Na Cl solution", "Temperature"};
    run();
    const std::string cell = "Na-IN         Na-OUT       ";
    EXPECT_EQ(lines("boundflux.dat").at(1), "      Time     " + cell + cell);
}

TEST_F(MassBudgetTest, HeatBudgetsInMegawattsAndMegajoules) {
    auto& sc = st->STEUERCOM;
    // Temperature becomes the second component, after the one solute.
    sc.N_comptot = 2, sc.IHEAT = 1;
    st->ZEITCOM.CHKMAS = false;
    // Fluid heat storage 8.64e4 MJ per day in: 1 MW.
    table(19, 9) = 86400.0, table(19, 3) = 5.0;
    totals.HRATEIN = 86400.0, totals.HCUMIN = 5.0;
    run();
    const auto lst = lines("run.lst");
    // SECPERUNIT is 86400, so 86400 MJ per day over 86400 s is 1 MJ/s, which is 1 MW.
    const std::string mw = row("   HEAT STORAGE (FLUID)", "  1.0000000E+00", "  0.0000000E+00");
    EXPECT_NE(std::find(lst.begin(), lst.end(), mw), lst.end());
    // The degree sign is the single byte B0. The literal is split before the C because C is a hex
    // digit and would otherwise be read as part of the escape.
    EXPECT_NE(std::find(lst.begin(), lst.end(),
                        "        Base temperature = 0\xB0"
                        "C" +
                            blanks(28) + "IN [MW]" + blanks(25) + "OUT [MW]"),
              lst.end());
    const auto hf = lines("heatflux.dat");
    ASSERT_EQ(hf.size(), 3u);
    EXPECT_EQ(hf[0],
              " heat rate(MW):  in  - out,  CUMULATIVE HEAT(MJ): IN  - OUT, base temperature in "
              "wells =  0.00E+00\xB0"
              "C");
    // Rate columns of constant temperature, constant head, the two storages, then cumulative.
    EXPECT_EQ(testing::line_numbers(hf[2]),
              (std::vector<double>{10, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0}));
    // The wells heading holds the temperature's cell and the heat-pump titles.
    EXPECT_EQ(lines("wellflux.dat").at(2).substr(15, 27 * 2 + 40),
              "Tracer-IN     Tracer-OUT     heat(IN)_-_heat(OUT)(MJ) "
              "heatpump-OUT   el.power       COP       ");
}

}  // namespace
}  // namespace brisol
