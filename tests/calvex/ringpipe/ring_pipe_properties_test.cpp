// LESSTFR on property lines made for the test: the mixing by the share, the
// unit conversions, the keyword rules, the material slots and the refused
// tables; LESTAB8R, LESTAB3R and INTPOLR on small tables worked by hand.
#include "calvex/ringpipe/ring_pipe_properties.h"

#include <vector>

#include "calvex_test_support.h"
#include "common/stop.h"

namespace calvex::ringpipe {
namespace {

using test::ConsoleScript;
using test::contains;

// Two rows of five columns: glycol and water, so every mixed value is easy
// to work out: eta row i, column c >= 2 = 10 (c - 1) + i, water 100 more.
std::vector<std::string> property_lines() {
    return {"c Stoffdaten",        "#dat Datum",         "21 10 2014",     "c ende",
            "#eta Glykol",  "2 5",                "0 11 21 31 41",  "10 12 22 32 42",
            "c ende eta",          "#was Wasser",        "2 5",            "0,111 121 131 141",
            "10 112 122 132 142",  "c ende was",         "#mat Materialien",
            "  1 950 1900 0.42 7e-06 'PE-HD'",           "c Kommentar",
            "  2 940 2000 0.38 7e-06 'PE-Xa'",           "  0 1 1 1 1 'Null'",
            "  5 7900 500 15 1.5e-05 'Edelstahl'",       "#eof",
            "  6 8930 385 390 1.5e-06 'Kupfer'"};
}

class LesstfrTest : public ::testing::Test {
  protected:
    std::optional<common::Stop> read(const std::vector<std::string>& lines, double share,
                                     std::array<int, 3> kept = {2, 0, 0},
                                     const std::string& answers = "") {
        state.stoffdir.IDATUM = {21, 10, 2014};
        state.stoffdir.PGLYKOL = share;
        STOFFR.assign(200, 0.0);
        data = {};
        names = {};
        data[1] = {1, 2, 3, 4};
        ConsoleScript console(answers);
        auto stop = test::run_to_stop([&] {
            LESSTFR(state, lines, static_cast<int>(lines.size()), STOFFR, data, names, kept[0],
                    kept[1], kept[2]);
        });
        output = console.output();
        return stop;
    }
    double at(int i, int c) const { return STOFFR[static_cast<std::size_t>((i - 1) + (c - 1) * 2)]; }
    State state;
    std::vector<double> STOFFR;
    MaterialData data;
    MaterialNames names;
    std::string output;
};

TEST_F(LesstfrTest, SharesConversionsAndMixing) {
    const struct {
        double share, fraction;
    } cases[] = {{0, 0}, {100, 1}, {-5, 0}, {150, 1}, {25, 0.25}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.share);
        ASSERT_FALSE(read(property_lines(), c.share));
        EXPECT_EQ(state.stoffdir.PGLYKOL, c.fraction) << "the share becomes a fraction";
        EXPECT_EQ(state.stoffdir.NZEILFL, 2);
        EXPECT_EQ(state.stoffdir.NSPALTFL, 5);
        const double F = c.fraction;
        for (int i = 1; i <= 2; ++i) {
            const double t = i == 1 ? 0.0 : 10.0;
            EXPECT_EQ(at(i, 1), t);
            EXPECT_DOUBLE_EQ(at(i, 2), F * (10 + i) + (1 - F) * (110 + i));
            EXPECT_DOUBLE_EQ(at(i, 3), 1000.0 * (F * (20 + i) + (1 - F) * (120 + i)));
            EXPECT_DOUBLE_EQ(at(i, 4), F * (30 + i) + (1 - F) * (130 + i));
            const double mPas = double(0.001f);
            EXPECT_DOUBLE_EQ(at(i, 5), F * (40 + i) * mPas + (1 - F) * (140 + i) * mPas);
        }
    }
    EXPECT_FALSE(contains(output, "ERROR"));
}

TEST_F(LesstfrTest, MaterialsKeywordsAndEnd) {
    ASSERT_FALSE(read(property_lines(), 0, {2, 0, 0}));
    EXPECT_EQ(data[0], (std::array<double, 4>{950, 1900, 0.42, 7e-06}));
    EXPECT_EQ(common::trim_right(names[0]), "PE-HD");
    EXPECT_EQ(data[1], (std::array<double, 4>{1, 2, 3, 4})) << "a selected material is kept";
    EXPECT_EQ(data[4], (std::array<double, 4>{7900, 500, 15, 1.5e-05}));
    EXPECT_EQ(data[5], (std::array<double, 4>{})) << "#eof ends the block and the reading";

    // A mixed-case keyword is passed over like an unknown one.
    std::vector<std::string> mixed = property_lines();
    mixed[14] = "#Mat Materialien";
    ASSERT_FALSE(read(mixed, 0));
    EXPECT_EQ(data[0], (std::array<double, 4>{})) << "no material read";

    // A keyword right after a block's last row is never seen: the water block
    // is lost and the table stays the unmixed, unconverted eta table.
    const std::vector<std::string> lines = {"#eta", "2 5", "0 11 21 31 41", "10 12 22 32 42",
                                            "#was", "c", "#eof"};
    ASSERT_FALSE(read(lines, 0));
    EXPECT_EQ(at(1, 3), 21.0);
    EXPECT_EQ(at(1, 5), 41.0);
}

TEST_F(LesstfrTest, WrongDateWarnsAndGoesOn) {
    std::vector<std::string> lines = property_lines();
    lines[2] = "1 1 2000";
    ASSERT_FALSE(read(lines, 0, {2, 0, 0}, "\n"));
    EXPECT_TRUE(contains(output, "\n ERROR: falsche thermodynamische Daten in \"Calvex.stf\" !\n\n"));
    EXPECT_EQ(state.stoffdir.NZEILFL, 2) << "the tables are read all the same";
}

TEST_F(LesstfrTest, MaterialNumberAboveTenIsSkipped) {
    std::vector<std::string> lines = property_lines();
    lines[18] = " 11 1 1 1 1 'Elf'";
    ASSERT_FALSE(read(lines, 0));
    EXPECT_TRUE(contains(output, "WARNUNG: Materialnummer     11"));
    EXPECT_EQ(state.ewscomr.NWARNR, 1);
}

TEST_F(LesstfrTest, Refusals) {
    const auto change = [](int index, std::string text) {
        std::vector<std::string> lines = property_lines();
        lines[static_cast<std::size_t>(index)] = std::move(text);
        return lines;
    };
    std::vector<std::string> second_eta = property_lines();
    second_eta.insert(second_eta.begin() + 14, {"#eta zweite", "2 5", "0 1 1 1 1", "1 1 1 1 1", "c"});
    const std::vector<std::string> all = property_lines();
    const std::vector<std::string> materials_only(all.begin() + 14, all.end());
    const struct {
        std::vector<std::string> lines;
        std::string reason;
    } cases[] = {
        {change(5, "2 4"), "weniger als 5 Spalten"},
        {change(10, "3 5"), "Wassertabelle passt nicht"},
        {change(5, "30 5"), "Tabelle reicht über das Ende"},
        {change(5, "2 101"), "Tabellen grösser als 200 Werte"},
        {change(11, "0 111 x 131 141"), "Wert nicht lesbar"},
        {change(15, "  1 950 1900 abc 7e-06 'PE-HD'"), "Wert nicht lesbar"},
        {change(15, "  1 950 1900"), "Wert nicht lesbar"},
        {second_eta, "zweite Ethanol/Glykol-Tabelle"},
        // Values that are not numbers or lie outside their physical range,
        // and property lines without any liquid table.
        {change(6, "0 nan 21 31 41"), "Zeile        7: Spalte 2 = NaN (erlaubt: > 0)"},
        {change(11, "0,111 121 0 141"), "Zeile       12: Spalte 4 = 0 (erlaubt: > 0)"},
        {change(15, "  1 950 -1900 0.42 7e-06 'PE-HD'"),
         "Zeile       16: spez.Wärme = -1900 (erlaubt: > 0)"},
        {change(15, "  1 950 1900 0.42 -1 'PE-HD'"),
         "Zeile       16: Rauhigkeit = -1 (erlaubt: >= 0)"},
        {materials_only, "keine Ethanol/Glykol-Tabelle #eta"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        const auto stop = read(c.lines, 0, {2, 0, 0}, "\n");
        ASSERT_TRUE(stop);
        EXPECT_EQ(stop->status, common::EXIT_ERROR);
        EXPECT_TRUE(contains(output, " Lesefehler in LESSTFR: Datei Calvex.stf, Zeile "));
        EXPECT_TRUE(contains(output, c.reason));
    }
}

TEST(RingPipeTables, Lestab8rAndLestab3r) {
    const std::vector<std::string> lines = {"1 2 3", "4 x 6", "7 8", "1 2", "3 4", "5 6", "7 8"};
    std::vector<double> t(6, -1.0);
    int line = 1;
    ConsoleScript console("\n");
    LESTAB8R(t, "Ethanol", line, 3, 2, lines);
    EXPECT_EQ(line, 4);
    // Column after column: row 2 does not read (its first value stays), row
    // 3 has more values than columns.
    EXPECT_EQ(t, (std::vector<double>{1, 4, 7, 2, -1, 8}));
    EXPECT_TRUE(contains(console.output(), "Error during READ in REAL*8 field Ethanol\n"));

    std::vector<double> a(8, 0.0);
    line = 4;
    LESTAB3R(a, "Block", line, 2, 2, 2, lines);
    EXPECT_EQ(line, 8);
    // A(j, v, b) at (j-1) + 2 (v-1) + 4 (b-1).
    EXPECT_EQ(a, (std::vector<double>{1, 3, 2, 4, 5, 7, 6, 8}));
}

// A 3 x 3 table: temperatures 0 and 10 °C, pressures 1 and 3 bar.
TEST(RingPipeTables, IntpolrByHand) {
    const std::vector<double> table = {0, 1, 3, 0, 10, 30, 10, 20, 40};
    double v = 0.0;
    // At 5 °C and 2 bar: rows 15 and 35, so 25.
    INTPOLR(4, v, 5.0, 2e5, table, 3, 3);
    EXPECT_DOUBLE_EQ(v, 25000.0) << "kinds 3 to 5 times 1000";
    INTPOLR(2, v, 5.0, 2e5, table, 3, 3);
    EXPECT_DOUBLE_EQ(v, 25.0);
    // Density beyond the table: the end value scaled as an ideal gas.
    INTPOLR(2, v, 20.0, 6e5, table, 3, 3);
    const double K = double(273.16f);
    EXPECT_DOUBLE_EQ(v, 40.0 * 6.0 / 3.0 * (10.0 + K) / (20.0 + K));
    INTPOLR(2, v, -10.0, 0.5e5, table, 3, 3);
    EXPECT_DOUBLE_EQ(v, 10.0 * 0.5 * (0.0 + K) / (-10.0 + K));

    const std::vector<double> descending = {0, 1, 3, 10, 10, 30, 0, 20, 40};
    ConsoleScript console("\n");
    INTPOLR(2, v, 5.0, 2e5, descending, 3, 3);
    EXPECT_TRUE(contains(console.output(), "ERROR in INTPOL, p1>p2 oder T1>T2 !"));
}

}  // namespace
}  // namespace calvex::ringpipe
