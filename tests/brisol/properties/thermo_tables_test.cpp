// Thermodynamic tables: THERMTAB on a fixture section, INTPOL, TSAT and STOFFA.
#include "brisol/properties/thermo_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "brisol/properties/real_gas.h"
#include "common/stop.h"
#include "property_fixture.h"

namespace brisol::testing {
namespace {

// A 3 x 3 matrix: temperatures 0 and 100 °C, pressures 1e5 and 1e6 Pa.
std::vector<double> small_table(double a, double b, double c, double d) {
    // Stored row by row: temperatures in the first row behind an unused corner, pressures in the
    // first column. a and b are the values at 1e5 Pa for 0 and 100 °C, c and d those at 1e6 Pa.
    return {0.0, 0.0, 100.0,  //
            1.0E5, a, b,      //
            1.0E6, c, d};
}

// Calls INTPOL directly on small tables. Component 3 has its own density, viscosity and critical
// point, and index 0 holds the base liquid, so a fallback value shows where it came from.
class PropsIntpolTest : public PropertyTest {
protected:
    void SetUp() override {
        PropertyTest::SetUp();
        grid(1, 1, 1, 3, false);
        // Clears all densities first, so that only the two set below can turn up in a result.
        st->STOFFDAT.DENS = {};
        st->STOFFDAT.DENS[0] = 998.0;
        st->STOFFDAT.DENS[3] = 1.95;
        st->STOFFDAT.VISC[0] = 1.0E-3;
        st->STOFFDAT.VISC[3] = 1.5E-5;
        st->STEUERCOM.IREALGAS = 0;  // Z = ZCONST = 1 in the real-gas scaling
        st->STEUERZUS.ZCONST = 1.0;
        // Index 2 is component 3: critical temperature in °C, critical pressure in Pa.
        pt->THERMO90.CRITTP[2] = {31.0, 73.8E5};
    }
    // INTPOL returns its result through the reference R. The two 3s are the size of the table, and
    // c defaults to the component prepared in SetUp.
    double intpol(int k, double T, double P, const std::vector<double>& t, int c = 3) {
        double R = 0.0;
        INTPOL(*st, *pt, R, k, T, P, t, 3, 3, c);
        return R;
    }
};

TEST_F(PropsIntpolTest, BilinearInsideAndHeldOutside) {
    // The inside point lies in the middle of both axes (50 °C and 5.5e5 Pa), so it gives the mean
    // of all four values, 25.
    const auto t = small_table(10.0, 20.0, 30.0, 40.0);
    struct Case {
        double T, P, expected;
        const char* what;
    } cases[] = {
        {50.0, 5.5E5, 25.0, "inside"},
        {0.0, 1.0E5, 10.0, "corner"},
        {50.0, 1.0E4, 15.0, "below the first pressure row: row 2 alone"},
        {150.0, 1.0E5, 20.0, "above the last temperature: last column alone"},
        {-20.0, 2.0E6, 30.0, "below the first temperature, above the last pressure"},
    };
    for (const Case& c : cases) EXPECT_NEAR(intpol(1, c.T, c.P, t), c.expected, 1e-12) << c.what;
    // Leaving the table is a normal case and writes no message.
    EXPECT_TRUE(console().empty());
}

TEST_F(PropsIntpolTest, MarkerCellGivesTheOtherColumn) {
    // D holds the marker: the interpolation along pressure gives column c1's value.
    const auto t = small_table(10.0, 20.0, 30.0, TABLE_MARKER);
    // The column at 100 °C is unusable because of the marker, so the one at 0 °C is used alone:
    // halfway between 10 and 30 is 20. No temperature weighting takes place.
    EXPECT_NEAR(intpol(1, 50.0, 5.5E5, t), 20.0, 1e-12);
    // Both columns missing: kinds 1 to 3 give 0, 4 and 6 the base liquid, 5 the component.
    const auto m = small_table(TABLE_MARKER, TABLE_MARKER, TABLE_MARKER, TABLE_MARKER);
    // Kind 2 stands for kinds 1 to 3 here.
    EXPECT_EQ(intpol(2, 50.0, 5.5E5, m), 0.0);
    EXPECT_DOUBLE_EQ(intpol(4, 50.0, 5.5E5, m), 1.0E-3);
    EXPECT_DOUBLE_EQ(intpol(5, 50.0, 5.5E5, m), 1.5E-5);
    EXPECT_DOUBLE_EQ(intpol(6, 50.0, 5.5E5, m), 998.0);
    // For a kind without a fallback the marker itself comes back, so the caller must be ready to
    // meet it.
    EXPECT_DOUBLE_EQ(intpol(8, 50.0, 5.5E5, m), TABLE_MARKER);
}

TEST_F(PropsIntpolTest, Kind7FallsBackToTheIdealGas) {
    const auto m = small_table(TABLE_MARKER, TABLE_MARKER, TABLE_MARKER, TABLE_MARKER);
    const double T = 40.0, P = 3.0E5;
    // The standard density 1.95 holds at 1e5 Pa and 273.16 K and is scaled with pressure and
    // absolute temperature: 3 * 1.95 * 273.16 / 313.16, about 5.10.
    EXPECT_NEAR(intpol(7, T, P, m), P * 1.95 / 1.0E5 * 273.16 / (T + 273.16), 1e-12);
}

// With Z = 1 the real-gas scaling reduces to the pressure ratio times the inverse ratio of
// absolute temperatures. At 150 °C and 5.5e5 Pa the edge value 30 becomes about 26.46; at 1e4 Pa
// the edge value 20 becomes about 1.76.
TEST_F(PropsIntpolTest, Kind7IsScaledByTheRealGasLawOutsideTheTable) {
    const auto t = small_table(10.0, 20.0, 30.0, 40.0);
    // Inside the box: the plain interpolation.
    EXPECT_NEAR(intpol(7, 50.0, 5.5E5, t), 25.0, 1e-12);
    // Beyond the last temperature: scaled from the table point (100 °C) to 150 °C.
    EXPECT_NEAR(intpol(7, 150.0, 5.5E5, t), 30.0 * 373.16 / 423.16, 1e-12);
    // Below the first pressure as well: the value of row 2 scaled from its pressure.
    EXPECT_NEAR(intpol(7, 150.0, 1.0E4, t), 20.0 * (1.0E4 / 1.0E5) * 373.16 / 423.16, 1e-12);
    // Kind 6 is not scaled above the critical temperature.
    EXPECT_NEAR(intpol(6, 150.0, 5.5E5, t), 30.0, 1e-12);
}

TEST_F(PropsIntpolTest, PointThatCannotBePlacedIsReported) {
    set_input("\n\n");
    const auto t = small_table(10.0, 20.0, 30.0, 40.0);
    // Any comparison with NaN is false, so no pressure row is found: the message shows j1 = 0,
    // while i1 = 2 was found for 50 °C. The result is then -1.
    EXPECT_EQ(intpol(1, 50.0, std::numeric_limits<double>::quiet_NaN(), t), -1.0);
    EXPECT_EQ(console(),
              " ERROR in subroutine INTPOL, component =   3 i1, j1, T, p =     2    0 5.000E+01        NaN\n");
    EXPECT_EQ(lines_taken(), 1);
}

// Fills THERMO90 by hand instead of through THERMTAB, so STOFFA and TSAT are tested without a
// species file. Component 1 has tables and a curve, component 2 has neither.
class PropsStoffaTest : public PropertyTest {
protected:
    void SetUp() override {
        PropertyTest::SetUp();
        grid(1, 1, 1, 2, false);
        THERMO90& th = pt->THERMO90;
        // Places not filled below read as missing values, not as zeros.
        th.GASTHERM.fill(TABLE_MARKER);
        // Component 1: seven 3 x 3 matrices; kind k holds 100 k, kind 6 holds 1000 - T.
        for (int k = 1; k <= 7; ++k) {
            // The seven matrices lie one behind the other, 9 places each, so kind 6 starts at
            // index 45.
            const int base = (k - 1) * 9;
            // Kind 6 falls linearly with temperature, so its result reveals the temperature at
            // which the table was read. The other kinds are constant.
            std::vector<double> t = k == 6 ? small_table(1000.0, 900.0, 1000.0, 900.0)
                                           : small_table(100.0 * k, 100.0 * k, 100.0 * k, 100.0 * k);
            std::copy(t.begin(), t.end(), th.GASTHERM.begin() + base);
        }
        // Places count from 1; 0 means that the component has no table.
        th.GASFIRST[0] = 1;
        th.GASI[0] = 3;
        th.GASJ[0] = 3;
        // 7 kinds * 3 * 3 places.
        th.NGASPLACES = 63;
        th.CRITTP[0] = {31.0, 73.8E5};
        // Saturation curve: 0, 50, 100 °C at 1e5, 5e5, 1e6 Pa.
        const double curve[6] = {0.0, 50.0, 100.0, 1.0E5, 5.0E5, 1.0E6};
        // The curve is stored as all temperatures first, then all pressures.
        std::copy(curve, curve + 6, th.SATTHERM.begin());
        th.SATFIRST[0] = 1;
        th.SATN[0] = 3;
        st->STOFFDAT.DENS[0] = 998.0;
    }
};

TEST_F(PropsStoffaTest, SaturationTemperature) {
    EXPECT_DOUBLE_EQ(TSAT(*st, *pt, 1, 5.0E5), 50.0);
    // 3e5 Pa is halfway between the curve points at 1e5 and 5e5 Pa, so the result is halfway
    // between 0 and 50 °C.
    EXPECT_DOUBLE_EQ(TSAT(*st, *pt, 1, 3.0E5), 25.0);
    // Both pressures lie below the first point of the curve, where its first temperature, 0 °C, is
    // held.
    EXPECT_DOUBLE_EQ(TSAT(*st, *pt, 1, 500.0), TSAT(*st, *pt, 1, 1000.0));
    EXPECT_DOUBLE_EQ(TSAT(*st, *pt, 1, 500.0), 0.0);
    EXPECT_DOUBLE_EQ(TSAT(*st, *pt, 1, 2.0E6), 100.0);
}

TEST_F(PropsStoffaTest, HeatOfVaporisationFadesAboveTheSaturationTemperature) {
    // Ts = 50 °C at 5e5 Pa.
    EXPECT_DOUBLE_EQ(STOFFA(*st, *pt, 1, 52.5, 5.0E5, 1), 50.0);
    // At 2.5 degrees above Ts half of the table value 100 was left; at 6 degrees above nothing
    // remains.
    EXPECT_DOUBLE_EQ(STOFFA(*st, *pt, 1, 56.0, 5.0E5, 1), 0.0);
    // Below Ts the value is reduced. On the curve 20 °C belongs to 1e5 + 20 / 50 * 4e5 = 2.6e5 Pa;
    // this divided by the actual pressure, times 0.5, gives 100 * 0.52 * 0.5 = 26.
    EXPECT_DOUBLE_EQ(STOFFA(*st, *pt, 1, 20.0, 5.0E5, 1), 100.0 * 2.6E5 / 5.0E5 * 0.5);
}

TEST_F(PropsStoffaTest, LiquidKindsNearSaturationAreReadFiveDegreesLower) {
    // 3 degrees below Ts the table is read at T - 5 = 42 °C; far below at T.
    EXPECT_DOUBLE_EQ(STOFFA(*st, *pt, 6, 47.0, 5.0E5, 1), 958.0);
    // 30 degrees below Ts no shift is made: 1000 - 20 = 980. The reading at 42 °C above gave 1000
    // - 42 = 958.
    EXPECT_DOUBLE_EQ(STOFFA(*st, *pt, 6, 20.0, 5.0E5, 1), 980.0);
    // Kind 5 holds 500 in every cell, so this checks the value but not the temperature used.
    EXPECT_DOUBLE_EQ(STOFFA(*st, *pt, 5, 47.0, 5.0E5, 1), 500.0);
}

TEST_F(PropsStoffaTest, ComponentWithoutTableIsReported) {
    set_input("\n");
    // For a component without a table, kind 6 falls back to the density of the base liquid, after
    // one message and one wait.
    EXPECT_DOUBLE_EQ(STOFFA(*st, *pt, 6, 20.0, 1.0E5, 2), 998.0);
    EXPECT_EQ(console(), " ERROR in STOFFA: component   2 no data existing !\n");
    EXPECT_EQ(lines_taken(), 1);
}

// The thermodynamic section of a species file, as chemspec stores it.
std::vector<std::string> thermo_section() {
    // The numbers behind the lines are those passed to THERMTAB: 1 for "##thermo" and 21 for
    // "##realga". In "0 3 3 31.0 73.8" the two 3s include the row of temperatures and the column
    // of pressures, so there are 2 of each, followed by the critical point in °C and bar.
    return {
        "##thermo",                                        // 1
        "#co2  table",                                     // 2
        "0 3 3 31.0 73.8",                                 // 3
        "0 10 1.0 2.0 3.0 1e-4 2e-5 1.25 50.0",            // 4  T 0, 10 bar
        "0 100 1.0 2.0 3.0 1e-4 2e-5 1.25 5.0",            // 5  T 0, 100 bar: supercritical pressure
        "50 10 1.0 2.0 3.0 1e-4 2e-5 1.25 50.0",           // 6  T 50 (above Tc)
        "* 50 100 missing",                                // 7
        "#s   co2",                                        // 8
        "3",                                               // 9
        "0 34.85",                                         // 10
        "10 45.02",                                        // 11
        "20 57.29",                                        // 12
        "#loe",                                            // 13
        "1 0 20 7 5 60 25 70",                             // 14 (only six values are read)
        "1 25 15 5 4 50",                                  // 15
        "1 50 10 4 3 40",                                  // 16
        "1 75 8 3 2 30",                                   // 17
        "1 100 6 2 1 20",                                  // 18
        "0.5 0 1 0.7 1 0.6",                               // 19
        "* spare",                                         // 20
        "##realga",                                        // 21
    };
}

// Runs THERMTAB on the lines above, with component 1 as a gas and components 2 and 3 as liquids.
// The component names decide how the carbon dioxide block is linked.
class PropsThermtabTest : public PropertyTest {
protected:
    void SetUp() override {
        PropertyTest::SetUp();
        grid(1, 1, 1, 3, false);
        // "(s)" marks dissolved carbon dioxide. Tests replace the name by plain "co2" to get a
        // liquid that can vaporise.
        names = {"CO2(g)", "co2(s)", "wasser"};
        st->KOMPLIST.GASLIST[0] = 1;
        st->KOMPLIST.LIQLIST[1] = 2;
        st->KOMPLIST.LIQLIST[2] = 3;
        // Table code 2 selects the real-gas block headed "# 102", that is 100 + 2.
        pt->SPECIES.GASDATA[1][GAS_TABCODE] = 2.0;
        lines = thermo_section();
    }
    // Passes 1 and 21 as the lines of "##thermo" and "##realga". A test with a section of another
    // length has to call THERMTAB itself with its own numbers.
    void run(int pass) { THERMTAB(*st, *pt, pass, names, 7, 30, lines, 0, 1, 21, 8500); }

    std::vector<std::string> names;
    std::vector<std::string> lines;
};

TEST_F(PropsThermtabTest, CountPassCountsPlacesAndLinksDissolvedCarbonDioxide) {
    run(0);
    // 7 kinds of 3 x 3 places; the curve below needs 2 values for each of its 3 points.
    EXPECT_EQ(pt->THERMO90.NGASCOUNT, 63);
    EXPECT_EQ(pt->THERMO90.NSATCOUNT, 6);
    EXPECT_EQ(st->STEUERCOM.NTHGAS, 63);
    EXPECT_EQ(st->STEUERCOM.NTHSAT, 6);
    // ICO2 holds a component number: the liquid "co2(s)" is component 2.
    EXPECT_EQ(st->STOFFDAT.ICO2, 2);
    EXPECT_EQ(st->KOMPLIST.GASLIST[1], 1);  // the gas component of the block
    EXPECT_EQ(st->STEUERCOM.ICOMPBOTH, 0);
}

TEST_F(PropsThermtabTest, VaporableLiquidIsLinkedBothWays) {
    // Without "(s)" the liquid counts as vaporable, so ICO2 stays 0 and the pair links are set
    // instead.
    names[1] = "co2";
    run(0);
    EXPECT_EQ(st->STOFFDAT.ICO2, 0);
    EXPECT_EQ(st->STEUERCOM.ICOMPBOTH, 1);
    // PAIRLINK is indexed from 0 and holds component numbers: liquid 2 points to gas 1, and gas 1
    // back to liquid 2.
    EXPECT_EQ(pt->THERMO90.PAIRLINK[1], 1);
    EXPECT_EQ(pt->THERMO90.PAIRLINK[0], 2);
}

TEST_F(PropsThermtabTest, TwoVaporableLiquidsStopTheRun) {
    names[1] = "co2";
    // Text behind the name does not prevent the match, so this is the second vaporable liquid.
    names[2] = "co2 fluid";
    open_listing();
    set_input("\n");
    try {
        run(0);
        FAIL() << "no stop";
    } catch (const common::Stop& stop) {
        EXPECT_EQ(stop.status, common::EXIT_ERROR);
    }
    const std::string message = "\n ***** ERROR: more than 1 vaporable component !\n"
                                " STOP and check the component names in *.rho !\n";
    EXPECT_EQ(console(), message);
    EXPECT_EQ(listing_text(), message);
    EXPECT_EQ(lines_taken(), 1);
}

TEST_F(PropsThermtabTest, FillPassStoresTheSevenKindsAndTheCurves) {
    // The real-gas factors are read from the open unit and not from the stored lines, so they need
    // a file. Block "# 105" belongs to no component here and must not be taken.
    write_file(dir / "species.dat",
               "x\n##realga\n* real-gas factor of code 2\n# 102\n5 3\n0 0 100\n1 0.99 0.995\n"
               "10 0.9 0.95\n50 0.7 0.8\n100 0.5 0.6\n# 105\n2 2\n0 0\n1 1\n#eof\n");
    ASSERT_EQ(st->units.open(8500, (dir / "species.dat").string(), common::OpenStatus::old_file), 0);
    set_input("\n");
    // The count pass comes first, then the fill pass on the same lines.
    run(0);
    run(1);
    EXPECT_EQ(lines_taken(), 0) << console();
    EXPECT_NE(console().find(" Thermodynamical data have been red successfully in     21 rows !"),
              std::string::npos);
    const THERMO90& th = pt->THERMO90;
    EXPECT_DOUBLE_EQ(th.CRITTP[0][0], 31.0);
    EXPECT_DOUBLE_EQ(th.CRITTP[0][1], 73.8E5);
    ASSERT_EQ(th.GASFIRST[0], 1);
    // Finds a place from kind, row and column, all counted from 1. It holds only for a 3 x 3 table
    // that starts at place 1, which is why GASFIRST is asserted just before.
    auto at = [&](int kind, int row, int col) {
        return th.GASTHERM[std::size_t((kind - 1) * 9 + (row - 1) * 3 + (col - 1))];
    };
    EXPECT_DOUBLE_EQ(at(1, 1, 2), 0.0);     // temperatures in row 1
    EXPECT_DOUBLE_EQ(at(1, 1, 3), 50.0);
    EXPECT_DOUBLE_EQ(at(4, 2, 1), 10.0E5);  // pressures in column 1
    EXPECT_DOUBLE_EQ(at(4, 3, 1), 100.0E5);
    // 0 °C, 10 bar: kinds from the columns.
    EXPECT_DOUBLE_EQ(at(1, 2, 2), 1000.0);
    // The file's 2.0 is stored times 1000; the two viscosities below are stored unchanged.
    EXPECT_DOUBLE_EQ(at(2, 2, 2), 2000.0);
    EXPECT_DOUBLE_EQ(at(3, 2, 2), 3000.0);
    EXPECT_DOUBLE_EQ(at(4, 2, 2), 1.0E-4);
    EXPECT_DOUBLE_EQ(at(5, 2, 2), 2.0E-5);
    // Densities come from the specific volumes in the file: 1000 / 1.25 = 800 for the liquid and 1
    // / 50 = 0.02 for the gas.
    EXPECT_DOUBLE_EQ(at(6, 2, 2), 800.0);
    EXPECT_DOUBLE_EQ(at(7, 2, 2), 0.02);
    // 0 °C, 100 bar (above the critical pressure): the liquid kinds take the gas columns.
    EXPECT_DOUBLE_EQ(at(2, 3, 2), 3000.0);
    EXPECT_DOUBLE_EQ(at(4, 3, 2), 2.0E-5);
    // The gas volume 5.0 of that line gives 1 / 5 = 0.2, where the liquid column would have given
    // 800.
    EXPECT_DOUBLE_EQ(at(6, 3, 2), 0.2);
    // 50 °C is above the critical temperature: no heat of vaporisation.
    EXPECT_DOUBLE_EQ(at(1, 2, 3), 0.0);
    // The commented line keeps the marker.
    EXPECT_DOUBLE_EQ(at(6, 3, 3), TABLE_MARKER);
    // Saturation curve in Pa.
    ASSERT_EQ(th.SATN[0], 3);
    // The three temperatures come first, so offset 4 is the second pressure, 45.02 bar.
    EXPECT_DOUBLE_EQ(th.SATTHERM[std::size_t(th.SATFIRST[0] - 1 + 4)], 45.02E5);
    // 40 bar lies between the first two points of the curve, which gives about 5.06 °C.
    EXPECT_NEAR(TSAT(*st, *pt, 1, 40.0E5), 10.0 * (40.0 - 34.85) / (45.02 - 34.85), 1e-12);
    // Solubility coefficients (carbon dioxide is dissolved).
    EXPECT_DOUBLE_EQ(th.SOLCOEF[0][2], 20.0);
    // The sixth value of the sixth line. The seventh and eighth values in the first line of "#loe"
    // are not read.
    EXPECT_DOUBLE_EQ(th.SOLCOEF[5][5], 0.6);
    // The real-gas table of code 2 (block "# 102"): 3 columns, 5 rows, pressures in Pa.
    const auto& idx = pt->SPECIES.GASTABIDX[0];
    EXPECT_EQ(idx[ZG_COLS], 3);
    EXPECT_EQ(idx[ZG_LAST] - idx[ZG_FIRST] + 1, 15);
    // Rows of 3 places: 3 * 4 skips four rows, so this is the first place of the fifth row, its
    // pressure of 100 bar.
    EXPECT_DOUBLE_EQ(pt->ZGTABFELD.ZGVALUES[std::size_t(idx[ZG_FIRST] - 1 + 3 * 4)], 100.0E5);
}

// A pressure-temperature table larger than THERMO90 (7 x 100 x 40 places of
// 27000) and a real-gas table larger than ZGTABFELD (200 x 101 of 20000) are
// reported and store nothing.
TEST_F(PropsThermtabTest, TablesBeyondTheirStoreAreReportedAndNotStored) {
    // The size in the block heading alone decides the places needed: 7 * 100 * 40 = 28000. No data
    // lines have to follow.
    lines = {"##thermo", "#co2  table", "0 100 40 31.0 73.8", "* no data lines", "##realga"};
    // 200 * 101 = 20200 places, just above the 20000 available.
    write_file(dir / "species.dat", "x\n##realga\n# 102\n200 101\n#eof\n");
    ASSERT_EQ(st->units.open(8500, (dir / "species.dat").string(), common::OpenStatus::old_file), 0);
    set_input("\n\n\n\n");
    THERMTAB(*st, *pt, 0, names, 7, 10, lines, 0, 1, 5, 8500);
    // The numbers are needed and available places, first for the curves, then for the gas tables.
    // Without a curve the need is still given as 1.
    EXPECT_NE(console().find(" ERROR: Dimension IZSAT1 or IZGAS1 in \"THERMO90\" too small, "
                             "sat 1+2, gas 1+2 =     1  1500 28000 27000"),
              std::string::npos)
        << console();
    // The fill pass is run in spite of the message and has to leave the table out by itself.
    THERMTAB(*st, *pt, 1, names, 7, 10, lines, 0, 1, 5, 8500);
    const THERMO90& th = pt->THERMO90;
    // A first place of 0 makes the component count as one without a table.
    EXPECT_EQ(th.GASFIRST[0], 0);
    EXPECT_EQ(th.NGASPLACES, 0);
    // The whole store is checked, so a table written in part would show as well.
    EXPECT_TRUE(std::all_of(th.GASTHERM.begin(), th.GASTHERM.end(),
                            [](double v) { return v == TABLE_MARKER; }));
    EXPECT_NE(console().find(" ERROR: Not enough memory space for real gas factors, maximum=20000, "
                             "needed=  20200\n Correct the program in \"eingabe90\", zgtab !"),
              std::string::npos)
        << console();
    EXPECT_EQ(pt->SPECIES.GASTABIDX[0][ZG_COLS], 0);
    EXPECT_EQ(pt->ZGTABFELD.NZGPLACES, 0);
}

TEST_F(PropsThermtabTest, MissingGasTablesGiveNoDimensionMessage) {
    // A section with a saturation curve but no pressure-temperature table.
    lines = {"##thermo", "#s   co2", "2", "0 34.85", "10 45.02", "* spare", "##realga"};
    set_input("\n");
    THERMTAB(*st, *pt, 0, names, 7, 10, lines, 0, 1, 7, 8500);
    THERMTAB(*st, *pt, 1, names, 7, 10, lines, 0, 1, 7, 8500);
    EXPECT_EQ(console().find("ERROR"), std::string::npos) << console();
    // At least one place is requested even when no table exists.
    EXPECT_EQ(st->STEUERCOM.NTHGAS, 1);
    // The curve is stored although the gas table is missing.
    EXPECT_EQ(pt->THERMO90.SATN[0], 2);
}

}  // namespace
}  // namespace brisol::testing
