// Result tables and Tecplot zones: layouts, line continuation and the point order.
#include "bhe-analytic/result_tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace {

using bhe::ANAPARAM;

// The member order matters: the scratch directory comes first, so table.dat is created inside it,
// and it is destroyed last, after the units and the console. The table is opened in the
// constructor body, once all three exist.
struct TableRun {
    bhe_test::ScratchDirectory dir;
    bhe_test::ScriptedConsole console{""};
    common::UnitTable units;
    explicit TableRun(const std::string& name) : dir(name) {
        // EXPECT rather than ASSERT, because the ASSERT macros return from the function and cannot
        // be used in a constructor.
        EXPECT_EQ(units.open(bhe::UNIT_TABLE, "table.dat", common::OpenStatus::replace), 0);
    }
    // Closes the units before reading, so that everything written is in the file. This ends the
    // output of the run: call it after the last ERGTABELLE.
    std::vector<std::string> table() {
        units.close_all();
        return bhe_test::read_lines("table.dat");
    }
};

TEST(ResultTable, ChekalyukLeavesOutTimeZero) {
    TableRun run("table_t");
    ANAPARAM p;
    p.CHOICE = 't';
    p.NT = 2;
    p.NR = 1;
    // Stored by columns: days 0 and 1, then the powers 0 and 12.3456. Only day 1 is printed, its
    // power rounded to 1.235E+01.
    const std::vector<double> result = {0, 1, 0, 12.3456}, radii = {0.075}, depths = {0}, field = {0};
    bhe::ERGTABELLE(p, run.units, radii, depths, result, field);
    const auto lines = run.table();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "   Zeit,d      Erdw\xE4rmeleistung,kW");
    EXPECT_EQ(lines[1], " 1.00000E+00   1.235E+01");
    // The console shows the banner and then the same lines.
    EXPECT_EQ(run.console.output(), "\n ***********  Ergebnisse ****************\n" + lines[0] + "\n" + lines[1] + "\n");
}

TEST(ResultTable, ProbeRowsKeepTheirTrailingBlanks) {
    TableRun run("table_u");
    ANAPARAM p;
    p.CHOICE = 'k';
    p.NT = 2;
    p.NR = 3;
    // Two rows of four columns, the days and three values. Unlike 't', this choice prints the row
    // of time 0 too, which makes three lines with the heading.
    const std::vector<double> result = {0, 1, 0, 2.5, 0, 2.5, 11.5, 11.25}, radii(3), depths(1), field(1);
    bhe::ERGTABELLE(p, run.units, radii, depths, result, field);
    const auto lines = run.table();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Zeit,d        Leistung,kW, Austritts-Temperatur, Sohlentemperatur\xB0" "C");
    EXPECT_EQ(lines[1], " 0.00000E+00   0.000E+00   0.000E+00   1.150E+01  ");
    EXPECT_EQ(lines[2], " 1.00000E+00   2.500E+00   2.500E+00   1.125E+01  ");
}

TEST(ResultTable, LongRowsContinueWith500ValuesPerLine) {
    TableRun run("table_q");
    ANAPARAM p;
    p.CHOICE = 'q';
    p.NT = 1;
    p.NR = 501;
    std::vector<double> radii(501), result(502);
    for (int k = 0; k < 501; ++k) radii[k] = 0.1 * (k + 1);
    result[0] = 1;
    for (int k = 1; k <= 501; ++k) result[k] = 10;
    // Index 501 is the 501st value after the time, the one that falls on the continuation line.
    result[501] = -1e100;  // a three-digit exponent keeps the field width
    const std::vector<double> depths = {0}, field = {0};
    bhe::ERGTABELLE(p, run.units, radii, depths, result, field);
    const auto lines = run.table();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "Zeit,d           Temperaturen bei Radien");
    // A lead of 15 characters and 500 fields of 12; the 501st radius, 0.1 * 501 = 50.1, goes alone
    // onto the next line.
    EXPECT_EQ(lines[1].size(), 15u + 500 * 12);
    EXPECT_EQ(lines[1].substr(0, 39), "   Radien,m     1.000E-01   2.000E-01  ");
    EXPECT_EQ(lines[2], " 5.010E+01  ");
    EXPECT_EQ(lines[3].size(), 14u + 500 * 12);
    EXPECT_EQ(lines[3].substr(0, 26), " 1.00000E+00   1.000E+01  ");
    // The E gives way to the third exponent digit, as in Fortran, so the number still fills 10
    // places before its two blanks.
    EXPECT_EQ(lines[4], "-1.000+100  ");
}

TEST(ResultTable, LauwerierZonesVaryTheRadiusFastest) {
    TableRun run("table_l");
    ANAPARAM p;
    p.CHOICE = 'l';
    p.NT = 1;
    p.NR = 2;
    p.NZ = 2;
    p.NSAVE = 1;
    // The zone of save 1 goes to unit UNIT_FIELD + 1, which has to be open before the tables are
    // written.
    ASSERT_EQ(run.units.open(bhe::UNIT_FIELD + 1, "zone.dat", common::OpenStatus::replace), 0);
    const std::vector<double> radii = {0.5, 1.5}, depths = {-3, 0}, result = {2, 40, 12.25};
    // FIELD2D(save, radius, depth), save fastest: radius 1 at depth 1 is 12.25.
    std::vector<double> field(9 * 2 * 2, 0.0);
    // The first dimension has room for 9 saves although NSAVE is 1, so neighbouring radii lie 9
    // elements apart and neighbouring depths 9 * 2 = 18.
    field[0] = 12.25;           // radius 1, depth -3
    field[9] = 11.0;            // radius 2, depth -3
    field[9 * 2] = 30.0;        // radius 1, depth 0
    field[9 * 3] = 20.0;        // radius 2, depth 0
    bhe::ERGTABELLE(p, run.units, radii, depths, result, field);
    const auto table = run.table();
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[1], " Z=0., Radien,m  5.000E-01   1.500E+00  ");
    EXPECT_EQ(table[2], " 2.00000E+00   4.000E+01   1.225E+01  ");
    // Read only after table() above, which closes the zone file along with the table.
    const auto zone = bhe_test::read_lines("zone.dat");
    ASSERT_EQ(zone.size(), 6u);
    EXPECT_EQ(zone[0], " VARIABLES = \"Radius\"    \"Z\"     \"Temperatur,\xB0" "C\"");
    // Counted in bytes: the degree sign is the single byte \xB0.
    EXPECT_EQ(zone[0].size(), 48u);
    EXPECT_EQ(zone[1], " ZONE T = \" 1 \" I =    2 J =    2 F = Point");
    EXPECT_EQ(zone[2], " 5.00000E-01        -3.000E+00    1.225E+01");
    EXPECT_EQ(zone[3], " 1.50000E+00        -3.000E+00    1.100E+01");
    EXPECT_EQ(zone[4], " 5.00000E-01         0.000E+00    3.000E+01");
    EXPECT_EQ(zone[5], " 1.50000E+00         0.000E+00    2.000E+01");
}

}  // namespace
