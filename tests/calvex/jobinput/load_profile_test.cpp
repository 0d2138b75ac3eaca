// LESAUSL and FELDAUSL: the monthly load profile of <job>.inp.
#include "calvex/jobinput/load_profile.h"

#include "fluid_test_support.h"

namespace calvex {
namespace {

using test::ConsoleScript;
using test::contains;

// Runs LESAUSL against small job.inp files and checks the stored load profiles, the console text,
// the error file and the block codes. Profiles hold hours per day divided by 24, one value per
// month. SetUp fills both with known values, lesausl() writes the input and runs the reader, and
// months() and all() build the expected arrays with the same division, so exact comparison of
// doubles works.
class LoadProfileTest : public test::JobFolderTest {
  protected:
    void SetUp() override {
        JobFolderTest::SetUp();
        test::set_job(state, "job");
        test::open_error_file(state);
        // The start values are 12 h and 6 h a day, and IANLSW is not zero, so a test can tell a
        // field that was written from one left alone.
        state.ewscom.AuslastungWaerme.fill(0.5);
        state.ewscom.AuslastungKaelte.fill(0.25);
        state.ewscom.IANLSW = 6;
    }
    // Returns the Stop if the reader ended the run, otherwise an empty optional. The count starts
    // at -1 so that a later 0 must have come from LESAUSL.
    std::optional<common::Stop> lesausl(const std::string& text) {
        test::write_file("job.inp", text);
        count = -1;
        return test::run_to_stop([&] { LESAUSL(state, codes, count, UNIT_ADDITIONAL_INPUT); });
    }
    // Months are given as 1 to 12 and must stay in that range, as they index the array directly.
    // For example {10, 4} puts 4 / 24 into m[9].
    static std::array<double, 12> months(std::initializer_list<std::pair<int, double>> given) {
        std::array<double, 12> m;
        m.fill(LOAD_NOT_GIVEN);
        for (const auto& [month, hours] : given)
            m[static_cast<std::size_t>(month - 1)] = hours / 24.0;
        return m;
    }
    static std::array<double, 12> all(double hours) {
        std::array<double, 12> m;
        m.fill(hours / 24.0);
        return m;
    }

    State state;
    std::array<int, 40> codes{};
    int count = 0;
};

const std::string kHeatingNotice =
    " ACHTUNG: Daten in Feld: " + common::fixed_length("law-ausLAstung Wärme, täglich, h", 50) +
    " eingelesen     !";
const std::string kGoOn = "   Weiter mit ENTER !";

TEST_F(LoadProfileTest, OneLineForTheWholeYear) {
    ConsoleScript console("\n");
    ASSERT_FALSE(lesausl("#law-Auslastung Waerme\n1 12 8\n"));
    EXPECT_EQ(state.ewscom.AuslastungWaerme, all(8.0));
    EXPECT_EQ(state.ewscom.AuslastungKaelte, all(6.0)) << "the cooling profile is not touched";
    EXPECT_EQ(count, 1);
    EXPECT_EQ(codes[27], 28);
    EXPECT_EQ(state.ewscom.IANLSW, 0);
    EXPECT_EQ(console.output(), kHeatingNotice + "\n" + kGoOn + "\n");
    EXPECT_EQ(console.unread_lines(), 0);
    EXPECT_FALSE(state.units.is_open(UNIT_ADDITIONAL_INPUT));
}

// Months left out are reported on the console and in <job>.err, and hold
// -1e-5.
TEST_F(LoadProfileTest, MissingMonths) {
    // Both empty lines must be consumed, although the ENTER prompt is expected only once in the
    // output.
    ConsoleScript console("\n\n");
    ASSERT_FALSE(lesausl("#LAW\n1 6 8\n10 12 4\n"));
    EXPECT_EQ(state.ewscom.AuslastungWaerme,
              months({{1, 8}, {2, 8}, {3, 8}, {4, 8}, {5, 8}, {6, 8}, {10, 4}, {11, 4}, {12, 4}}));
    // July to September are in neither range, hence 3 missing months.
    const std::string message = " ERROR in Feld: " + common::fixed_length("AuslastungWaerme", 30) +
                                ", es fehlen  3 Monatsangaben !";
    EXPECT_EQ(console.output(), message + "\n" + kHeatingNotice + "\n" + kGoOn + "\n");
    EXPECT_EQ(test::error_file(state), std::vector<std::string>{message});
    EXPECT_EQ(console.unread_lines(), 0);
}

TEST_F(LoadProfileTest, HoursAreLimitedAndBadLinesReported) {
    struct Case {
        std::string line;
        std::array<double, 12> expected;
        bool message;
    };
    // Zero hours become 0.00024 h, a fraction of 0.00001, and 24 becomes 23.99, both without a
    // message; 30 is clipped to the same 23.99 but reported. With the reversed range 6 to 3, only
    // month 6 gets the 5 h. A start month of 0 still fills the whole year. An unreadable line is
    // reported, and the good lines before or after it still count.
    const Case cases[] = {
        {"1 12 0", all(0.00024), false},
        {"1 12 24", all(23.99), false},
        {"1 12 30", all(23.99), true},
        {"6 3 5\n1 5 1\n7 12 1",
         months({{1, 1},
                 {2, 1},
                 {3, 1},
                 {4, 1},
                 {5, 1},
                 {6, 5},
                 {7, 1},
                 {8, 1},
                 {9, 1},
                 {10, 1},
                 {11, 1},
                 {12, 1}}),
         true},
        {"0 12 2", all(2.0), true},
        {"x 12 2\n1 12 3", all(3.0), true},
        {"1 12 3\n5 y", all(3.0), true},
    };
    // SetUp runs once for the whole test, so each case starts with the state the previous one
    // left.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ConsoleScript console("");
        ASSERT_FALSE(lesausl("#lak\n" + c.line + "\n"));
        EXPECT_EQ(state.ewscom.AuslastungKaelte, c.expected);
        const std::string message =
            " Error during READ in REAL*4 field " + common::fixed_length("AuslastungKaelte", 30);
        // Comparing with the flag also proves that the message is absent where none is due.
        EXPECT_EQ(contains(console.output(), message + "\n"), c.message) << console.output();
        EXPECT_EQ(codes[28], 29);
    }
}

// Hours outside 0..24 are clipped (above); hours that are not a number stop
// the reader with its message naming the file and the line.
TEST_F(LoadProfileTest, HoursThatAreNotANumberStop) {
    ConsoleScript console("\n");
    const auto stop = lesausl("#law\n1 6 8\n7 12 nan\n");
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->status, common::EXIT_ERROR);
    EXPECT_TRUE(contains(console.output(),
                         " Lesefehler in FELDAUSL: Datei job.inp, Zeile        3: AuslastungWaerme "
                         "= NaN (erlaubt: eine endliche Zahl)\n"))
        << console.output();
}

TEST_F(LoadProfileTest, BothBlocksAndASecondHeatingBlock) {
    ConsoleScript console("\n");
    ASSERT_FALSE(lesausl("#law\n1 12 8\n#lak\n1 12 2\n#law\n1 11 6\n"));
    // Repeated blocks count each time, not once per profile.
    EXPECT_EQ(count, 3);
    std::array<double, 12> heating = all(6.0);
    // The second heating block starts afresh: December is not given there, and the 8 h from the
    // first block do not survive.
    heating[11] = LOAD_NOT_GIVEN;
    EXPECT_EQ(state.ewscom.AuslastungWaerme, heating);
    EXPECT_EQ(state.ewscom.AuslastungKaelte, all(2.0));
    EXPECT_EQ(codes[27], 28);
    EXPECT_EQ(codes[28], 29);
    EXPECT_EQ(test::occurrences(console.output(), " ACHTUNG: Daten in Feld: "), 2);
    EXPECT_EQ(test::occurrences(console.output(), kGoOn), 1);
}

TEST_F(LoadProfileTest, OtherBlocksAndLinesAfterTheEndArePassedOver) {
    ConsoleScript console("");
    // The #law block after #eof would store 8 h; the 0.5 from SetUp shows it was not read.
    ASSERT_FALSE(lesausl("c comment\n#wlg\n1 4 1 3 2.5\n#ite\n10 0.1 0.5\n#eof\n#law\n1 12 8\n"));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(state.ewscom.AuslastungWaerme[0], 0.5);
    EXPECT_EQ(state.ewscom.IANLSW, 6);
    EXPECT_EQ(codes[27], 0);
    EXPECT_EQ(console.output(), "");
}

TEST_F(LoadProfileTest, MissingFileStopsTheRun) {
    ConsoleScript console("\n");
    count = -1;
    // LESAUSL is called directly because lesausl() would create job.inp first.
    const auto stop =
        test::run_to_stop([&] { LESAUSL(state, codes, count, UNIT_ADDITIONAL_INPUT); });
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->status, common::EXIT_ERROR);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(console.output(),
              "  FEHLER: Zusätzliche Input-Datei job.inp nicht vorhanden      !\n");
}

}  // namespace
}  // namespace calvex
