// Heat of well water in the budget: the heat-pump COP and electricity, a COP
// of 1 or less taken back, and the rows of ews_total.dat and ews_alle.dat
// against their edit formats worked out by hand (a trailing X writes no blank).
#include <gtest/gtest.h>

#include <vector>

#include "brisol/transport/probe_field_rows.h"

namespace {

TEST(ProbeFieldRows, HeatPumpCop) {
    EXPECT_DOUBLE_EQ(brisol::heat_pump_cop(0.0, 10.0, 0.0),
                     8.859999656677246 - 10.0 * 0.10339999943971634);
    EXPECT_NEAR(brisol::heat_pump_cop(5.0, 10.0, 5.0), 7.826, 1e-6);
}

TEST(ProbeFieldRows, HeatPumpWellBooksPumpHeatAndElectricity) {
    brisol::BILANZCOM b;
    double ro = 0, eo = 0, ri = 0, ei = 0;
    // Produced water 10 K below T0 + Tr: P = 1e6 W taken from it.
    const int n = brisol::book_well_heat(b, 1, 1.0e6, 86400.0, 1.0, true, 0.0, 10.0, 0.0, ro, eo,
                                         ri, ei);
    const double cop = 8.859999656677246 - 10.0 * 0.10339999943971634;
    const double pel = 1.0e6 / (cop - 1.0);
    EXPECT_EQ(n, 1);
    EXPECT_NEAR(b.QWIN[0], 0.0, 1e-15);  // taken back
    EXPECT_NEAR(b.EWIN[0], 0.0, 1e-15);
    EXPECT_NEAR(b.HPPEL, pel / 1e6, 1e-12);
    EXPECT_NEAR(b.HPQ, -(1.0e6 + pel) / 1e6, 1e-12);
    EXPECT_NEAR(b.HPCOPT, (1.0e6 + pel) / pel, 1e-9);
    EXPECT_EQ(ri, 1.0e6);
    // A COP of 1 or less: taken back, nothing for the pump.
    brisol::BILANZCOM c;
    EXPECT_EQ(brisol::book_well_heat(c, 1, 1.0e6, 1.0, 1.0, true, -80.0, 10.0, 0.0, ro, eo, ri, ei), 0);
    EXPECT_NEAR(c.QWIN[0], 0.0, 1e-15);
    EXPECT_EQ(c.HPPEL, 0.0);
    // Water not colder than T0 + Tr: an ordinary production well.
    brisol::BILANZCOM d;
    EXPECT_EQ(brisol::book_well_heat(d, 1, -2.0e6, 1.0, 1.0, true, 20.0, 10.0, 0.0, ro, eo, ri, ei), 0);
    EXPECT_NEAR(d.QWOUT[0], -2.0, 1e-12);
    EXPECT_EQ(ro, -2.0e6);
}

TEST(ProbeFieldRows, RowsInTheirFormats) {
    const std::vector<double> nine = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(brisol::ews_total_row(86400.0, nine),
              " 8.640000E+04   1.000E+00  2.000E+00  3.000E+00  4.000E+00  5.000E+00  6.000E+00"
              "  7.000E+00  8.000E+00  9.000E+00");
    const std::vector<double> five = {-1.5, 0, 2.25, 1e-3, 7};
    EXPECT_EQ(brisol::ews_alle_row(1.0, five),
              " 1.000000E+00     -1.500E+00  0.000E+00  2.250E+00  1.000E-03  7.000E+00");
}

}  // namespace
