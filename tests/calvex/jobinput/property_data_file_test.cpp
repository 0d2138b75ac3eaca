// The readers of the technology-u property lines: block walk, conversions,
// water mixing, date check, materials, and the checks that keep the tables
// inside their arrays.
#include "calvex/jobinput/property_data_file.h"

#include "common/constants.h"
#include "fluid_test_support.h"

namespace calvex {
namespace {

using test::ConsoleScript;
using test::contains;
using test::property_lines;

// The splitter is checked on three things at once: the words it hands back, the filler in the
// unused slots, and the changed line itself, which is shifted so that its first word stands at the
// front.
TEST(Leszeile250, SplitsAtRunsOfBlanksAndCommas) {
    struct Case {
        std::string line;
        std::vector<std::string> words;
    };
    // The cases cover leading blanks, doubled commas, an empty line, separators before the first
    // word, a number whose exponent has no letter E (the minus sign inside it must not split the
    // word), and a word of 27 characters that must come back uncut.
    const Case cases[] = {
        {"  1.5,,2.0 3", {"1.5", "2.0", "3"}},
        {"", {}},
        {",,, -4.37906-100 ,7", {"-4.37906-100", "7"}},
        {"123456789012345678901234567 8", {"123456789012345678901234567", "8"}},
    };
    for (const Case& c : cases) {
        // LESZEILE250 changes the line it is given, so each case works on a copy; the words are
        // compared with the case, which stays as written.
        std::string line = c.line;
        LineWords words;
        LESZEILE250(line, words);
        SCOPED_TRACE(c.line);
        // The loop runs over every slot of the result, not just the expected words. Slots behind
        // the last word must hold "0", so a short line reads as zeros; for the empty line that
        // means all of them.
        for (std::size_t w = 0; w < words.size(); ++w) {
            EXPECT_EQ(words[w], w < c.words.size() ? c.words[w] : "0") << w;
        }
        // However short the input, the line comes back 250 characters long. For "  1.5,,2.0 3" it
        // then begins with "1.5", because the two leading blanks are shifted out.
        EXPECT_EQ(line.size(), 250u);
        if (!c.words.empty()) {
            EXPECT_EQ(line.substr(0, c.words[0].size()), c.words[0]);
        }
    }
    // Position 250 never starts a word.
    std::string line(249, ' ');
    // The 249 blanks put the 9 exactly at position 250. It is still found as the first word, since
    // the shift to the front happens before the words are cut out.
    line += '9';
    LineWords words;
    LESZEILE250(line, words);
    EXPECT_EQ(words[0], "9");  // the shift moved it to the front
    // Here the 1 already stands at the front, so nothing is shifted and the 7 stays at position
    // 250 (1 + 248 + 1 characters). It is not taken as a word, and the second slot keeps its "0".
    std::string late = "1" + std::string(248, ' ') + "7";
    LESZEILE250(late, words);
    EXPECT_EQ(words[0], "1");
    EXPECT_EQ(words[1], "0");
}

using PropertyFileTest = test::FluidJobTest;

TEST_F(PropertyFileTest, WaterShareTurnsIntoAFractionAndMixes) {
    struct Case {
        double percent;
        double fraction;
        double density_at_10;
    };
    // At 30 percent the density is 0.3 * 1040 + 0.7 * 1000 = 1012. The other two cases lie outside
    // 0 to 100 percent and are limited: 150 becomes the fraction 1 and gives 1040, -5 becomes 0
    // and gives 1000.
    const Case cases[] = {
        {30.0, 0.3, 0.3 * 1040 + 0.7 * 1000}, {150.0, 1.0, 1040.0}, {-5.0, 0.0, 1000.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        // Each case needs its own State, because the reader replaces the percentage in PGLYKOL by
        // the fraction. A second run on the same State would take 0.3 as a percentage.
        State s;
        test::prepare_directory(s);
        s.stoffdir.PGLYKOL = c.percent;
        test::PropertyArrays a;
        const auto lines = test::fixture_lines("water_glycol.lines");
        ConsoleScript console("");
        LESSTF2(s, a.STOFFTAB, a.FLUIDTAB, MEDIUM_WATER, lines, s.ewscom.mattab,
                static_cast<int>(lines.size()));
        EXPECT_EQ(s.stoffdir.PGLYKOL, c.fraction);
        // The mixing is seen through STOFFE, which looks up column 2, the density, at 10 degrees
        // in the table that LESSTF2 has just filled.
        EXPECT_DOUBLE_EQ(STOFFE(s, 2, 10.0, a.FLUIDTAB), c.density_at_10);
        EXPECT_EQ(console.output(), "");
    }
}

TEST_F(PropertyFileTest, MaterialsOfTheJobStayAndOthersAreTaken) {
    MATTAB& m = state.ewscom.mattab;
    // Materials 1, 2 and 5 are the ones the job has chosen; their values must survive the reading.
    // Rows and names are indexed by material number minus 1.
    m.numbers = {1, 2, 5};
    // Every material first gets marker values that can be told from those of the file: 11 times
    // its number, so 99 for material 9. The checks below can then tell a kept row from one that
    // was read.
    for (int n = 0; n < MATERIAL_COUNT; ++n) {
        m.rows[static_cast<std::size_t>(n)] = {11.0 * (n + 1), 22.0, 33.0};
        m.names[static_cast<std::size_t>(n)] =
            common::fixed_length("job " + std::to_string(n + 1), 15);
    }
    ConsoleScript console("");
    // load returns the stop that ended the run, if there was one. ASSERT_FALSE therefore demands
    // that the reading went through to its end.
    ASSERT_FALSE(load(MEDIUM_WATER, test::fixture_lines("water_glycol.lines")));
    for (int n : {1, 2, 5}) {
        EXPECT_EQ(m.rows[static_cast<std::size_t>(n - 1)][0], 11.0 * n) << n;
        EXPECT_EQ(m.names[static_cast<std::size_t>(n - 1)],
                  common::fixed_length("job " + std::to_string(n), 15));
    }
    // Material 3 is not among the chosen numbers, so both its values and its name are replaced by
    // those of the file.
    EXPECT_EQ(m.rows[2], (std::array<double, 3>{1140, 1700, 0.25}));
    EXPECT_EQ(m.names[2], common::fixed_length("PA", 15));
    EXPECT_EQ(m.rows[9], (std::array<double, 3>{1500, 1000, 1.5}));
    // The record with number 0 is not taken, and no record names material 9.
    EXPECT_EQ(m.rows[8], (std::array<double, 3>{99.0, 22.0, 33.0}));
}

// The ammonia reader clears the values of the materials the job has not
// chosen before it reads the block; the chosen pipe and backfill values,
// which the job file gave, stay.
TEST_F(PropertyFileTest, AmmoniaReaderKeepsTheChosenMaterials) {
    MATTAB& m = state.ewscom.mattab;
    // The chosen numbers are deliberately not in rising order: being kept must depend on a number
    // being in the list, not on its place there.
    m.numbers = {4, 2, 10};
    for (int n = 0; n < MATERIAL_COUNT; ++n) m.rows[static_cast<std::size_t>(n)] = {7.0, 8.0, 9.0};
    std::vector<std::string> lines = test::fixture_lines("ammonia.lines");
    // Leave out the record of material 9: its values are cleared.
    for (auto it = lines.begin(); it != lines.end(); ++it) {
        if (common::trim(*it).substr(0, 2) == "9 ") {
            *it = common::fixed_length(" 0  1 1 1 'none'", PROPERTY_RECORD_LENGTH);
            break;
        }
    }
    ConsoleScript console("");
    ASSERT_FALSE(load(MEDIUM_AMMONIA, lines));
    for (int n : {2, 4, 10})
        EXPECT_EQ(m.rows[static_cast<std::size_t>(n - 1)], (std::array<double, 3>{7, 8, 9}));
    EXPECT_EQ(m.rows[0], (std::array<double, 3>{7850, 500, 50}));
    // Material 9 is neither chosen nor read, so the clearing shows as zeros. The reader LESSTF2
    // does not clear: in the test before this one the same row keeps its old 99.
    EXPECT_EQ(m.rows[8], (std::array<double, 3>{0, 0, 0}));
}

TEST_F(PropertyFileTest, DateCheck) {
    struct Case {
        std::string date;
        bool outdated;
    };
    // The first date is the one accepted. The other two are later, which shows that a newer date
    // is reported as well; the last one also has commas between its parts.
    for (const Case& c :
         {Case{"21 10 2014", false}, Case{"22 10 2014", true}, Case{"21,10,2015", true}}) {
        SCOPED_TRACE(c.date);
        State s;
        test::prepare_directory(s);
        test::PropertyArrays a;
        auto lines = test::fixture_lines("water_glycol.lines");
        lines[3] = common::fixed_length(c.date, PROPERTY_RECORD_LENGTH);
        // One typed line is on offer. The message for an outdated date waits for it and leaves 0
        // unread; an accepted date must not ask for input, so the line is still there at the end.
        ConsoleScript console("\n");
        LESSTF2(s, a.STOFFTAB, a.FLUIDTAB, MEDIUM_WATER, lines, s.ewscom.mattab,
                static_cast<int>(lines.size()));
        const std::string message =
            "\n ERROR: veraltete thermodynamische Daten in \"Calvex.stf\" !\n\n";
        EXPECT_EQ(console.output(), c.outdated ? message : "");
        EXPECT_EQ(console.unread_lines(), c.outdated ? 0 : 1);
        EXPECT_EQ(s.stoffdir.NZEILFL, 3) << "the tables are read all the same";
    }
}

// Keywords count in lower case or in capitals; a keyword in mixed case is
// ignored together with its lines, and the closing line of a table is never
// examined, even when it is a keyword line.
TEST_F(PropertyFileTest, KeywordCaseAndTheClosingLine) {
    // Builds a complete liquid table of two rows in which just the keyword and the closing line
    // vary, so a difference in the outcome can come from these two alone.
    const auto eta = [](const std::string& header, const std::string& closing) {
        return property_lines(
            {header, "2 5", "0 1000 4.2 0.6 1.0", "20 998 4.2 0.6 1.0", closing, "#eof"});
    };
    {
        ConsoleScript console("");
        ASSERT_FALSE(load(MEDIUM_WATER, eta("#ETA", "#dat")));
        EXPECT_EQ(state.stoffdir.NZEILFL, 2);
        EXPECT_EQ(console.output(), "") << "the closing #dat line was not read as a date block";
    }
    // The State is shared by both loads. Without this reset the two rows counted in the first one
    // would still stand, and the check for a complete #eta block could pass although "#Eta" was
    // ignored.
    state.stoffdir.NZEILFL = 0;
    ConsoleScript console("");
    const auto stop = load(MEDIUM_WATER, eta("#Eta", "--"));
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->status, common::EXIT_ERROR);
    EXPECT_TRUE(contains(console.output(),
                         " FEHLER: Stoffdaten \"Calvex.stf\" ohne vollständigen Block #eta für das "
                         "gewählte Medium !"));
}

TEST_F(PropertyFileTest, ReducedCoordinatesOfTheTwoReaders) {
    // pst: 369.8 K in the ammonia reader, 369.9 K in the other one.
    const auto pst = property_lines({"#pst", "1 7", "0.5 0.25 1 2 3 4 300", "--"});
    auto ammonia = test::fixture_lines("ammonia.lines");
    ammonia.insert(ammonia.begin(), pst.begin(), pst.end());
    ConsoleScript console("");
    ASSERT_FALSE(load(MEDIUM_AMMONIA, ammonia));
    PropertyTable t = slot_table(state.stoffdir, arrays.STOFFTAB, 9);
    ASSERT_EQ(t.rows, 1);
    // The file gives temperature and pressure as fractions of critical values: 0.5 * 369.8 = 184.9
    // less the Kelvin offset, and 0.25 * 42.4 * 1e5 = 1.06e6. Columns 3 and 6 come through
    // unchanged, while column 7 is multiplied by 1000.
    EXPECT_DOUBLE_EQ(t.at(1, 1), 0.5 * 369.8 - common::KELVIN_OFFSET_SINGLE);
    EXPECT_DOUBLE_EQ(t.at(1, 2), 0.25 * 42.4 * 1e5);
    EXPECT_EQ(t.at(1, 3), 1.0);
    EXPECT_EQ(t.at(1, 6), 4.0);
    EXPECT_EQ(t.at(1, 7), 300e3);

    // The second reader gets its own State and arrays, so that slot 9 cannot still hold the table
    // the ammonia reader left there.
    State s;
    test::prepare_directory(s);
    test::PropertyArrays a;
    auto water = test::fixture_lines("water_glycol.lines");
    // The extra blocks go in front of the fixture's lines, because this fixture contains #eof and
    // nothing behind that keyword is read.
    water.insert(water.begin(), pst.begin(), pst.end());
    const auto z = property_lines({"#pz0", "2 3", "0 0.5 1.0", "0.8 1.1 1.2", "--"});
    water.insert(water.begin(), z.begin(), z.end());
    LESSTF2(s, a.STOFFTAB, a.FLUIDTAB, MEDIUM_WATER, water, s.ewscom.mattab,
            static_cast<int>(water.size()));
    t = slot_table(s.stoffdir, a.STOFFTAB, 9);
    EXPECT_DOUBLE_EQ(t.at(1, 1), 0.5 * 369.9 - common::KELVIN_OFFSET_SINGLE);
    EXPECT_EQ(s.stoffdir.NZEIL[0], 0) << "pst fills slot 1 for propane only";
    // The Z grid: pressures in row 1, temperatures in column 1, the corner both.
    t = slot_table(s.stoffdir, a.STOFFTAB, 2);
    ASSERT_EQ(t.rows, 2);
    EXPECT_DOUBLE_EQ(t.at(1, 2), 0.5 * 42.4 * 1e5);
    // In the same reader the Z grid is scaled with 369.8, not with the 369.9 used for the pst
    // table, so the two factors must not be merged. The row gives 0.8 * 369.8 = 295.84 before the
    // offset is taken off.
    EXPECT_DOUBLE_EQ(t.at(2, 1), 0.8 * 369.8 - common::KELVIN_OFFSET_SINGLE);
    // The corner is 0 in the file and stays 0 under any factor, so just the negative offset is
    // left of it.
    EXPECT_DOUBLE_EQ(t.at(1, 1), -common::KELVIN_OFFSET_SINGLE);
    EXPECT_EQ(t.at(2, 3), 1.2);
}

TEST_F(PropertyFileTest, EthaneReadsItsOwnBoilingLineAndIgnoresCo2Tables) {
    // Both boiling lines have 20 rows but different contents: the #pst rows are all alike, while
    // the second column of #est rises by 0.01 per row. A mix-up of the two tables would show in
    // the values checked at the end.
    std::vector<std::string> lines = property_lines({"#pst", "20 7"});
    const std::vector<std::string> row20(
        20, common::fixed_length("0.8 0.3 0 1 2 3 100", PROPERTY_RECORD_LENGTH));
    lines.insert(lines.end(), row20.begin(), row20.end());
    for (const std::string& text : {std::string("--"), std::string("#est"), std::string("20 7")})
        lines.push_back(common::fixed_length(text, PROPERTY_RECORD_LENGTH));
    for (int r = 1; r <= 20; ++r)
        lines.push_back(common::fixed_length("0.9 " + std::to_string(0.01 * r) + " 0 1 2 3 100",
                                             PROPERTY_RECORD_LENGTH));
    for (const std::string& text : {std::string("--"), std::string("#cwe"), std::string("1 11"),
                                    std::string("1 2 3 4 5 6 7 8 9 10 11"), std::string("--")})
        lines.push_back(common::fixed_length(text, PROPERTY_RECORD_LENGTH));
    // An ethane job also needs the liquid table; without this block the load would stop with the
    // message about #eta.
    for (const std::string& line : test::liquid_block()) lines.push_back(line);
    ConsoleScript console("");
    ASSERT_FALSE(load(MEDIUM_ETHANE, lines));
    const STOFFDIR& dir = state.stoffdir;
    // Slot numbers count from 1 and NZEIL from 0: entry 8 is slot 9 with the #pst table, entry 0
    // is slot 1 with the ethane line. Different start positions show that neither has overwritten
    // the other.
    EXPECT_EQ(dir.NZEIL[8], 20);
    EXPECT_EQ(dir.NZEIL[0], 20);
    EXPECT_NE(slot_start(dir, 1), slot_start(dir, 9));
    EXPECT_EQ(dir.NZEIL[5], 0) << "cwe counts for CO2 only";
    PropertyTable t = slot_table(dir, arrays.STOFFTAB, 1);
    EXPECT_DOUBLE_EQ(t.at(1, 1), 0.9 * 305.89 - common::KELVIN_OFFSET_SINGLE);
    // Row 3 holds 0.03 in its second column, giving 0.03 * 50.102 * 1e5 = 150306.
    EXPECT_DOUBLE_EQ(t.at(3, 2), 0.03 * 50.102 * 1e5);
}

// A row of a boiling line that does not read is reported and passed over;
// the table keeps the rows that were read, together, and no row is left
// unset.
TEST_F(PropertyFileTest, UnreadableBoilingLineRowIsLeftOut) {
    // The header announces four rows, and the second has "x.6" where a number belongs.
    std::vector<std::string> lines =
        property_lines({"#cst", "4 7", "0.90 0.5 0 0 0 0 250", "0.92 x.6 0 0 0 0 240",
                        "0.95 0.7 0 0 0 0 200", "0.99 0.9 0 0 0 0 100", "--"});
    lines.push_back(common::fixed_length("#eof", PROPERTY_RECORD_LENGTH));
    state.ewscom.IMEDIUM = MEDIUM_CO2;
    ConsoleScript console("\n");
    // CO2 needs its block table too: the check stops the run after the walk.
    const auto stop = load(MEDIUM_CO2, lines);
    ASSERT_TRUE(stop);
    EXPECT_TRUE(contains(console.output(), " Error during READ in REAL*4 field " +
                                               common::fixed_length("CO2-Siedelinie", 30) + "\n"));
    EXPECT_TRUE(contains(console.output(), "ohne vollständigen Block #cwe"));
    const STOFFDIR& dir = state.stoffdir;
    // The row count is that of the rows read, 3, not the 4 of the header. The row with 0.95 has
    // moved up to second place and the last one, with 100 in column 7, to third.
    ASSERT_EQ(dir.NZEIL[0], 3);
    const PropertyTable t = slot_table(dir, arrays.STOFFTAB, 1);
    EXPECT_DOUBLE_EQ(t.at(1, 1), 0.90 * 304.21 - common::KELVIN_OFFSET_SINGLE);
    EXPECT_DOUBLE_EQ(t.at(2, 1), 0.95 * 304.21 - common::KELVIN_OFFSET_SINGLE);
    EXPECT_DOUBLE_EQ(t.at(3, 7), 100e3);
    // Three rows of seven values fill offsets 0 to 20 from the start of the slot. Offset 21 would
    // be the first value of a fourth row and must still be 0, so no copy of the last row is left
    // behind.
    EXPECT_EQ(arrays.STOFFTAB[static_cast<std::size_t>(slot_start(dir, 1) - 1 + 3 * 7)], 0.0);
}

// Faults in the property data stop the run with a message after a typed
// line, before anything is stored outside the tables.
TEST_F(PropertyFileTest, FaultsThatStopTheRun) {
    struct Case {
        const char* what;
        int medium;
        std::vector<std::string> lines;
        std::string message;
    };
    // 41 rows of 5 columns make 205 values, just over the 200 that FLUIDTAB holds. All the rows
    // are present and readable, so it is the size that stops the run.
    std::vector<std::string> big = property_lines({"#eta", "41 5"});
    for (int r = 0; r < 41; ++r)
        big.push_back(common::fixed_length(std::to_string(r) + " 1 1 1 1", 250));
    // Every job reads the density of its liquid: a refrigerant job needs the
    // liquid table too.
    std::vector<std::string> ethane = property_lines({"#est", "20 7"});
    for (int r = 1; r <= 20; ++r)
        ethane.push_back(common::fixed_length("0.9 " + std::to_string(0.01 * r) + " 0 1 2 3 100",
                                              PROPERTY_RECORD_LENGTH));
    ethane.push_back(common::fixed_length("--", PROPERTY_RECORD_LENGTH));
    std::vector<std::string> propane = property_lines({"#pst", "20 7"});
    propane.insert(propane.end(), 20,
                   common::fixed_length("0.8 0.3 0 1 2 3 100", PROPERTY_RECORD_LENGTH));
    propane.push_back(common::fixed_length("--", PROPERTY_RECORD_LENGTH));
    const Case cases[] = {
        {"ethane without a liquid table", MEDIUM_ETHANE, ethane,
         " FEHLER: Stoffdaten \"Calvex.stf\" ohne vollständigen Block #eta für das gewählte Medium "
         "!"},
        {"propane without a liquid table", MEDIUM_PROPANE, propane,
         " FEHLER: Stoffdaten \"Calvex.stf\" ohne vollständigen Block #eta für das gewählte Medium "
         "!"},
        {"liquid table larger than FLUIDTAB", MEDIUM_WATER, big,
         " FEHLER: Block #eta der Stoffdaten \"Calvex.stf\" passt nicht in die Tabelle von    200 "
         "Werten !"},
        {"saturation line with too few columns", MEDIUM_AMMONIA,
         property_lines({"#ams", "1 10", "1 2 3 4 5 6 7 8 9 10"}),
         " FEHLER: Block #ams der Stoffdaten \"Calvex.stf\" mit      1 Zeilen und  10 Spalten "
         "unzulässig !"},
        {"water table without an eta table", MEDIUM_WATER,
         property_lines({"#was", "1 5", "0 1000 4.2 0.6 1.0", "--"}),
         " FEHLER: Block #was der Stoffdaten \"Calvex.stf\" ohne passenden Block #eta davor !"},
        {"water table of another size", MEDIUM_WATER,
         property_lines(
             {"#eta", "1 5", "0 1 1 1 1", "--", "#was", "2 5", "0 1 1 1 1", "1 1 1 1 1", "--"}),
         " FEHLER: Block #was der Stoffdaten \"Calvex.stf\" ohne passenden Block #eta davor !"},
        {"table running past the last line", MEDIUM_WATER,
         property_lines({"#eta", "3 5", "0 1 1 1 1"}),
         " FEHLER: Block #eta der Stoffdaten \"Calvex.stf\" endet nach der letzten Zeile !"},
        {"unreadable row of a liquid table", MEDIUM_WATER,
         property_lines({"#eta", "1 5", "0 1 one 1 1", "--"}),
         " FEHLER beim Lesen der Stoffdaten \"Calvex.stf\", Block #eta, Zeile     3 !"},
        {"material number above 10", MEDIUM_WATER,
         property_lines({"#mat", "11 1 1 1 'x'", "1 1 1 1 'x'", "1 1 1 1 'x'", "1 1 1 1 'x'",
                         "1 1 1 1 'x'", "1 1 1 1 'x'", "1 1 1 1 'x'", "1 1 1 1 'x'", "1 1 1 1 'x'",
                         "1 1 1 1 'x'"}),
         " FEHLER beim Lesen der Stoffdaten \"Calvex.stf\", Block #mat, Zeile     2 !"},
        {"propane without its boiling line", MEDIUM_PROPANE,
         test::fixture_lines("water_glycol.lines"),
         " FEHLER: Stoffdaten \"Calvex.stf\" ohne vollständigen Block #pst für das gewählte Medium "
         "!"},
        {"ammonia dew line shorter than the boiling line", MEDIUM_AMMONIA,
         property_lines({"#ams", "2 11", "0 1 1 0 0 1 0 1 1 0 0", "9 2 1 0 0 1 0 1 1 0 0", "--",
                         "#amt", "1 11", "0 1 1 0 0 1 0 1 1 0 0", "--"}),
         " FEHLER: Stoffdaten \"Calvex.stf\" ohne vollständigen Block #amt für das gewählte Medium "
         "!"},
        // Values that are not numbers or lie outside their physical range.
        {"liquid density NaN", MEDIUM_WATER, property_lines({"#eta", "1 5", "0 nan 1 1 1", "--"}),
         " FEHLER in den Stoffdaten \"Calvex.stf\", Block eta, Zeile     3: Spalte 2 = NaN "
         "(erlaubt: > 0) !"},
        {"water viscosity 0", MEDIUM_WATER,
         property_lines(
             {"#eta", "1 5", "0 1 1 1 1", "--", "#was", "1 5", "0 1000 4.2 0.6 0", "--"}),
         " FEHLER in den Stoffdaten \"Calvex.stf\", Block was, Zeile     7: Spalte 5 = 0 "
         "(erlaubt: > 0) !"},
        {"ammonia boiling line density 0", MEDIUM_AMMONIA,
         property_lines({"#ams", "1 11", "0 1 0 0 0 1 0 1 1 0 0", "--"}),
         " FEHLER in den Stoffdaten \"Calvex.stf\", Block ams, Zeile     3: Spalte 3 = 0 "
         "(erlaubt: > 0) !"},
        {"ammonia density grid value negative", MEDIUM_AMMONIA,
         property_lines({"#amr", "2 2", "0 -10", "1 -5", "--"}),
         " FEHLER in den Stoffdaten \"Calvex.stf\", Block amr, Zeile     4: Spalte 2 = -5 "
         "(erlaubt: > 0) !"},
        {"reduced temperature of the propane boiling line 0", MEDIUM_PROPANE,
         property_lines({"#pst", "1 7", "0 0.3 0 1 2 3 100", "--"}),
         " FEHLER in den Stoffdaten \"Calvex.stf\", Block Propan-Siedelinie, Zeile     3: Spalte "
         "1 = 0 (erlaubt: > 0) !"},
        {"infinite CO2 property", MEDIUM_CO2,
         property_lines({"#cwe", "1 11", "inf 1 1 1 1 1 1 1 1 1 1", "--"}),
         " FEHLER in den Stoffdaten \"Calvex.stf\", Block CO2-Stoffwerte, Zeile     3: Spalte 1 = "
         "Infinity (erlaubt: eine endliche Zahl) !"},
        {"material conductivity 0", MEDIUM_WATER,
         property_lines({"#mat", "1 1 1 0 'x'", "0 1 1 1 'x'", "0 1 1 1 'x'", "0 1 1 1 'x'",
                         "0 1 1 1 'x'", "0 1 1 1 'x'", "0 1 1 1 'x'", "0 1 1 1 'x'", "0 1 1 1 'x'",
                         "0 1 1 1 'x'"}),
         " FEHLER in den Stoffdaten \"Calvex.stf\", Block mat, Zeile     2: "
         "Wärmeleitfähigkeit = 0 (erlaubt: > 0) !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // State and arrays are new for every case, since a table left from an earlier one could
        // satisfy a check that is meant to fail, such as the one for a missing #eta block.
        State s;
        test::prepare_directory(s);
        test::PropertyArrays a;
        ConsoleScript console("\n");
        const auto stop = test::run_to_stop([&] {
            // Ammonia has its own reader, LESSTF1; water, propane, ethane and CO2 go through
            // LESSTF2.
            if (c.medium == MEDIUM_AMMONIA) {
                LESSTF1(s, a.STOFFTAB, a.FLUIDTAB, c.medium, c.lines, s.ewscom.mattab,
                        static_cast<int>(c.lines.size()));
            } else {
                LESSTF2(s, a.STOFFTAB, a.FLUIDTAB, c.medium, c.lines, s.ewscom.mattab,
                        static_cast<int>(c.lines.size()));
            }
        });
        // This has to be an ASSERT: the next line reads through stop, which is empty when the
        // reader ran to its end.
        ASSERT_TRUE(stop);
        EXPECT_EQ(stop->status, common::EXIT_ERROR);
        // The line end is part of the comparison, so a message with further text behind it does
        // not pass.
        EXPECT_TRUE(contains(console.output(), c.message + "\n")) << console.output();
        EXPECT_EQ(console.unread_lines(), 0) << "the stop waits for a typed line";
    }
}

TEST_F(PropertyFileTest, NothingIsReadAfterTheEndKeyword) {
    ConsoleScript console("");
    ASSERT_FALSE(load(MEDIUM_WATER, test::fixture_lines("water_glycol.lines")));
    // The fixture holds a second eta block after #eof: the liquid table
    // starts at index 1 and the running index stayed behind the water table.
    EXPECT_EQ(state.stoffdir.NZEILFL, 3);
    EXPECT_DOUBLE_EQ(arrays.FLUIDTAB[0], -10.0);
    // The liquid table and the water table take 3 * 5 values each, offsets 0 to 14 and 15 to 29. A
    // second #eta block, had it been read, would have been stored from offset 30 on, so the 0
    // there shows that reading ended at #eof.
    EXPECT_EQ(arrays.FLUIDTAB[30], 0.0);
}

}  // namespace
}  // namespace calvex
