// The main program: name file, job name checks, technology question and the
// hand-over of the property records.
#include "calvex/control/heat_exchanger_main.h"

#include "calvex_test_support.h"

namespace calvex {
namespace {

using test::ConsoleScript;
using test::contains;
using test::run_to_stop;

// Checks the start of the program from the name file to the technology drivers. The job name is
// parsed into two positions, checked against length limits and stored; the technology answer then
// decides which part of the property records is handed on. The small tests call these steps one by
// one, while the MainProgramTest cases run EWSMAIN on files written into a job folder. Console
// input is scripted, and a program stop comes back as a value holding status and message, so the
// state can still be inspected afterwards.
struct ParseCase {
    std::string record;
    int LPFAD;
    int LJOB;
};

// Both results count from 1. LPFAD is the first character after the last separator and LJOB is one
// past the last character of the name: "C:\jobs\" has 8 characters and "test" 4 more, which gives
// 9 and 13. Equal values mean a path without a name, and a blank record gives LJOB = 0.
TEST(ParseJobName, FindsTheEndOfPathAndName) {
    const ParseCase cases[] = {
        {"C:\\jobs\\test", 9, 13},
        {"C:\\jobs\\test.", 9, 13},   // one final dot is dropped
        {"C:\\jobs\\test.x", 9, 15},  // an extension stays part of the name
        {"C:\\jobs\\test..", 9, 14},  // only one dot is dropped
        {"test", 1, 5},
        {"test    ", 1, 5},
        {"C:\\my jobs\\test 1", 12, 18},  // blanks inside belong to the name
        {"C:\\jobs\\", 9, 9},
        {"   ", 1, 0},
        {"jobs/probe/test", 12, 16},  // '/' separates directories too
        {"a\\b/c", 5, 6},
    };
    for (const ParseCase& c : cases) {
        // Preset to a value that no case expects, so a result left unset shows up.
        int LJOB = -9, LPFAD = -9;
        parse_job_name(c.record, LJOB, LPFAD);
        EXPECT_EQ(LPFAD, c.LPFAD) << c.record;
        EXPECT_EQ(LJOB, c.LJOB) << c.record;
    }
}

struct NameFileCase {
    const char* what;
    std::optional<std::string> content;  // nullopt: no Calvex.nam
    int status;                          // 0: accepted
    std::string console;                 // a line the console must show
    std::string job_name;                // the job name when accepted
};

// GoogleTest finds this function through the namespace of its argument, so it must stay in the
// same namespace as NameFileCase. It makes a failing case print its label instead of raw bytes.
void PrintTo(const NameFileCase& c, std::ostream* os) {
    *os << c.what;
}

const std::string kMissing =
    " Name-Datei \"Calvex.nam\" in der Programm-Directory nicht vorhanden/leer !\n";
// 3 + 55 + 1 = 59 characters, the longest path accepted here; path60 has one more and is refused.
const std::string path59 = "C:\\" + std::string(55, 'p') + "\\";  // 59 characters
const std::string path60 = "C:\\" + std::string(56, 'p') + "\\";

class NameFileTest : public test::JobFolderTest,
                     public ::testing::WithParamInterface<NameFileCase> {};

TEST_P(NameFileTest, ReadsAndChecksTheJobName) {
    const NameFileCase& c = GetParam();
    // Without content no file is written at all, which differs from the empty string, where a file
    // of length 0 exists. Both must end in the same message.
    if (c.content) test::write_file("Calvex.nam", *c.content);
    State state;
    // One Enter is available; a refused name must use it up before the run stops.
    ConsoleScript console("\n");
    const auto stop = run_to_stop([&] { set_job_name(state, read_name_file(state)); });
    if (c.status == 0) {
        ASSERT_FALSE(stop) << stop->message;
        // The stored name is padded with blanks to 180 characters, so the expected text needs the
        // same padding.
        EXPECT_EQ(state.job_name, common::fixed_length(c.job_name, 180));
        EXPECT_TRUE(state.units.is_open(UNIT_NAME_FILE));
    } else {
        ASSERT_TRUE(stop);
        EXPECT_EQ(stop->status, c.status);
        EXPECT_EQ(console.unread_lines(), 0) << "the stop waits for a typed line";
    }
    EXPECT_TRUE(contains(console.output(), c.console)) << console.output();
}

// The limits 60 and 76 in the message are the first refused values: a path of 59 and a name of 75
// pass. The printed ends are LPFAD - 1 and LJOB - 1, so a blank record shows 0 and -1. In the case
// beyond 180 characters, "test", 176 blanks and "more" make 184, since blanks inside count as part
// of the name. The accepted name of 75 ends in a carriage return, which must not be counted.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, NameFileTest,
    ::testing::Values(
        NameFileCase{"missing", std::nullopt, 1, kMissing, ""},
        NameFileCase{"empty", std::string(), 1, kMissing, ""},
        NameFileCase{"blank record", std::string("     \n"), 1,
                     " FEHLER im Namen des Jobs, siehe file Calvex.nam !\n"
                     " Ende des Pfades =   0  Ende des Namens =  -1\n",
                     ""},
        NameFileCase{"ends with a backslash", std::string("C:\\jobs\\\n"), 1,
                     " Ende des Pfades =   8  Ende des Namens =   8\n", ""},
        NameFileCase{"ends with a backslash and a dot", std::string("C:\\jobs\\.\n"), 1,
                     " Ende des Pfades =   8  Ende des Namens =   8\n", ""},
        NameFileCase{"path of 59 accepted", path59 + "x\n", 0, "", path59 + "x.dia"},
        NameFileCase{"path of 60 refused", path60 + "x\n", 1,
                     " FEHLER Name des Jobs, siehe file Calvex.nam !\n"
                     " Länge Pfadname =  60 Gesamt-Name =  61  max. Werte 60 bzw. 76 !\n",
                     ""},
        NameFileCase{"name of 75 accepted", "C:\\" + std::string(72, 'n') + "\r\n", 0, "",
                     "C:\\" + std::string(72, 'n') + ".dia"},
        NameFileCase{"name of 76 refused", "C:\\" + std::string(73, 'n') + "\n", 1,
                     " Länge Pfadname =   3 Gesamt-Name =  76  max. Werte 60 bzw. 76 !\n", ""},
        NameFileCase{"text beyond 180 characters is not cut off",
                     "test" + std::string(176, ' ') + "more\n", 1, " Gesamt-Name = 184", ""},
        NameFileCase{"only the first record counts", std::string("C:\\jobs\\test\nother\n"), 0, "",
                     "C:\\jobs\\test.dia"},
        NameFileCase{"final dot dropped", std::string("C:\\jobs\\test.\n"), 0, "",
                     "C:\\jobs\\test.dia"}));

TEST(AskTechnology, TakesTheFirstLetterInEitherCase) {
    const std::pair<const char*, char> answers[] = {
        {"U", 'u'}, {"u", 'u'}, {"unix", 'u'}, {"Ring", 'r'}};
    for (const auto& [answer, technology] : answers) {
        ConsoleScript console(test::lines({answer}));
        EXPECT_EQ(ask_technology(), technology) << answer;
    }
}

TEST(AskTechnology, AsksAgainWithTheBannerUntilUOrR) {
    // Three answers are refused before "r" is taken, so the question appears four times.
    ConsoleScript console(test::lines({"", "x", " u", "r"}));
    EXPECT_EQ(ask_technology(), 'r');
    const std::string out = console.output();
    std::size_t banners = 0;
    for (std::size_t at = out.find("#####  Simulation"); at != std::string::npos;
         at = out.find("#####  Simulation", at + 1)) {
        // The search goes on one character after the last find, so each banner is counted once.
        ++banners;
    }
    EXPECT_EQ(banners, 4u);  // an empty answer, x and " u" (its first character is a blank)
    EXPECT_TRUE(contains(out,
                         "\n\n #####  Simulation der Erdwärmegewinnung, C a l v e x, Version 1.3 "
                         "(09/2015) ##### \n"));
    EXPECT_TRUE(contains(out, "           ---  Ringrohrsonde mit Wasserzirkulation (r) ?\n"));
}

TEST(AskTechnology, StopsWhenConsoleInputEnds) {
    // The only line is refused; the next question then finds no input and must stop instead of
    // looping.
    ConsoleScript console(test::lines({"x"}));
    const auto stop = run_to_stop([] { ask_technology(); });
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->status, common::EXIT_INPUT_ENDED);
}

// The marker is record m and goes to neither technology. With n = 411 and m = 11, u gets records
// 12 to 411, n - m = 400 of them, and r gets records 1 to 10, m - 1 = 10.
TEST(RecordsForTechnology, UGetsTheRecordsAfterTheMarkerRBeforeIt) {
    PropertyLineTable table;
    for (int i = 1; i <= 411; ++i) table.records.push_back(std::to_string(i));
    table.n = 411;
    table.m = 11;
    int count = 0;
    auto u = records_for_technology(table, 'u', count);
    EXPECT_EQ(count, 400);
    ASSERT_EQ(u.size(), 400u);
    EXPECT_EQ(u.front(), "12");
    EXPECT_EQ(u.back(), "411");
    auto r = records_for_technology(table, 'r', count);
    EXPECT_EQ(count, 10);
    ASSERT_EQ(r.size(), 10u);
    EXPECT_EQ(r.front(), "1");
    EXPECT_EQ(r.back(), "10");

    table.m = 0;  // no marker: u gets everything, r the count -1 and nothing
    EXPECT_EQ(records_for_technology(table, 'u', count).size(), 411u);
    EXPECT_EQ(count, 411);
    EXPECT_TRUE(records_for_technology(table, 'r', count).empty());
    EXPECT_EQ(count, -1);
}

class MainProgramTest : public test::JobFolderTest {};

TEST_F(MainProgramTest, HandsTechnologyUToItsDriver) {
    test::write_file("Calvex.nam", "C:\\jobs\\test\n");
    test::write_property_file("Calvex.stf", {"r1", "###2D-Daten", "u1", "u2"});
    State state;
    // The driver asks where the job comes from; the job folder does not exist.
    ConsoleScript console(test::lines({"u", "f", ""}));
    const auto stop = run_to_stop([&] { EWSMAIN(state); });
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->status, common::EXIT_ERROR);
    EXPECT_TRUE(contains(console.output(),
                         " Input der Default = Standard-Eingabedaten im Dialog (D) oder\n"
                         " von File (f):     C:\\jobs\\test.dia ?\n"))
        << console.output();
    EXPECT_EQ(state.stoffdir.IDATUM, (std::array<int, 3>{21, 10, 2014}));
    EXPECT_EQ(state.ewscom.LPFAD, 9);
    EXPECT_EQ(state.ewscom.LJOB, 13);
    // The marker is the second of the four records, counted from 1.
    EXPECT_EQ(state.property_lines.m, 2);
    ASSERT_EQ(state.TEXTTAB.size(), 10u);
    EXPECT_EQ(state.TEXTTAB[0], std::string(80, ' '));
    const std::string out = console.output();
    EXPECT_TRUE(contains(out, "   -- Thermodynamik der Systemfluide mit Phasenwechsel,\n"));
    EXPECT_TRUE(contains(out, "\n " + std::string(106, '-') +
                                  "\n\n"
                                  " ACHTUNG: Geforderte Wärmeleistung ist immer Gesamtleistung "
                                  "Erdwärme + Wärmepumpe !\n\n"
                                  " Job-Name : C:\\jobs\\test\n"));
}

TEST_F(MainProgramTest, HandsTechnologyRToItsDriver) {
    test::write_file("Calvex.nam", "ring\n");
    // The marker is the first record, so m = 1 and technology r gets 0 records. That still starts
    // the driver, unlike a missing marker, where the count would be -1.
    test::write_property_file("Calvex.stf", {"###2D-Daten"});
    State state;
    ConsoleScript console(test::lines({"R"}));
    const auto stop = run_to_stop([&] { EWSMAIN(state); });
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->status, common::EXIT_INPUT_ENDED) << "the dialog asks until input ends";
    const std::string out = console.output();
    EXPECT_TRUE(contains(out, " von File (f):   ring.dia ?\n"));
    EXPECT_TRUE(contains(
        out,
        "   ZIRKULATIONS - Technologie mit Wasser, Sole oder Kältegemische für Ringrohrsonden \n"));
    EXPECT_FALSE(contains(out, "Thermodynamik"));
    EXPECT_TRUE(contains(out, " Job-Name : ring\n"));
}

// A property data file without the marker: technology r has no data and stops,
// technology u warns and takes every record.
TEST_F(MainProgramTest, PropertyFileWithoutMarker) {
    test::write_file("Calvex.nam", "job\n");
    test::write_property_file("Calvex.stf", {"u1", "u2"});
    {
        State state;
        ConsoleScript console(test::lines({"r"}));
        const auto stop = run_to_stop([&] { EWSMAIN(state); });
        ASSERT_TRUE(stop);
        EXPECT_EQ(stop->status, common::EXIT_ERROR);
        EXPECT_EQ(stop->message,
                  " FEHLER: Stoffdatei \"Calvex.stf\" ohne Marke \"###2D-Daten\"  !");
    }
    {
        // A fresh State, so nothing the stopped run left behind reaches this one.
        State state;
        ConsoleScript console(test::lines({"u", "f", ""}));
        const auto stop = run_to_stop([&] { EWSMAIN(state); });
        ASSERT_TRUE(stop);
        EXPECT_EQ(stop->status, common::EXIT_ERROR);
        EXPECT_TRUE(contains(console.output(), " WARNUNG: Stoffdatei \"Calvex.stf\" ohne Marke"));
        // Reaching the missing job file shows that the run went on after the warning.
        EXPECT_TRUE(contains(console.output(), " ERROR: File not existing: job.dia"));
    }
}

}  // namespace
}  // namespace calvex
