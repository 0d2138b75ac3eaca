// The name file, the job file list (LESNAM), the banner and OPENINFO.
#include "brisol/control/name_file.h"

#include <algorithm>
#include <map>

#include "common/paths.h"
#include "control_test_support.h"

namespace {

using brisol_test::ControlTest;
namespace fs = std::filesystem;

// One row of the table behind LesnamTest: the files to lay out, the typed answers and what LESNAM
// must leave behind. The row is filled by position, so the order of the fields is part of the
// table's format.
struct ListCase {
    const char* name;
    std::string orvane;                        ///< contents of orvane.nam
    std::map<std::string, std::string> files;  ///< further files of the job directory
    std::string answers;                       ///< typed lines (pauses)
    int status;                                ///< exit status of the stop, -1 = no stop
    // A text counts as shown when it is part of the console output or of the stop message; order
    // and repetitions are not checked.
    std::vector<std::string> console;          ///< texts the console must show
    // May be nullptr when status and texts say enough. It also runs after an expected stop, so it
    // must not assume that the job list was read to its end.
    std::function<void(brisol::State&, const fs::path&)> check;
};

// A job in the directory job/ with its output in out/.
std::map<std::string, std::string> job_files(const std::string& list) {
    // `list` becomes the job file itself; the other entries are the inputs that kList needs plus
    // test.rho, which no record lists but which LESNAM looks for by the job name. The file
    // out/.keep makes the output directory exist before the run.
    return {{"job/test.nam", list},    {"job/test.lst", ""},       {"job/test.bas", "basic\n"},
            {"job/test.bcf", "bcf\n"}, {"job/test.rho", "#con\n"}, {"out/.keep", ""}};
}

// Must stay defined above kCases, whose initializers read it while the program starts. It ends in
// a newline and holds three records, so a record appended by a case is row 4 in the expected
// messages.
const std::string kList = "6 test.lst\n1 test.bas\n11 test.bcf\n";

// `records` counts the listing record too: 99 gives test.lst and 98 records on units 1002 to 1099.
// All of them name the same file, but the units differ, so the check for a unit used twice stays
// out of the way and only the number of records decides.
std::string numbered_list(int records) {
    std::string list = "6 test.lst\n";
    for (int i = 2; i <= records; ++i) list += std::to_string(1000 + i) + " test.bcf\n";
    return list;
}

// Cases that need more or fewer files than job_files gives build their map in a lambda called on
// the spot. An answer of "\n" serves a pause; cases with empty answers expect to get by without
// typed input.
const ListCase kCases[] = {
    {"PathsNamesAndUnits",
     "job\\test.nam  a comment after two blanks\nout\\results\n",
     job_files(kList),
     "",
     -1,
     {" The listing file output unit is    6", " job\\test.bcf has been opened on unit   11",
      " job\\test.rho has been opened on unit  600",
      "*** In/Output with VISUAL MODFLOW - shell, Go on   ! ***"},
     [](brisol::State& s, const fs::path& dir) {
         // The path keeps its closing separator, and the number beside it is its length plus one:
         // "job\" has 4 characters, so NINPATH is 5.
         EXPECT_EQ(s.NAMENCOM.INPATH, "job\\");
         EXPECT_EQ(s.STEUERCOM.NINPATH, 5);
         // Only the part up to the last separator counts, so "results" is dropped from
         // "out\results".
         EXPECT_EQ(s.NAMENCOM.OUTPATH, "out\\");
         EXPECT_EQ(s.STEUERCOM.NOUTPATH, 5);
         // Two blanks end the file name in the record; the comment behind them must not get into
         // the path.
         EXPECT_EQ(s.ZEITCOM.jobfile, "job\\test.nam");
         EXPECT_EQ(s.SCHALTER.JOBNAME, "test");
         EXPECT_EQ(s.STEUERCOM.LJOBNAME, 4);
         EXPECT_EQ(s.ZEITCOM.rhoname, "job\\test.rho");
         EXPECT_EQ(s.NAMENCOM.RESTARTNAME, "job\\test.sav");
         EXPECT_EQ(s.PAKETCOM.IOUT, 6);
         EXPECT_EQ(s.STEUERCOM.LSTUNIT, 6);
         EXPECT_EQ(s.PAKETCOM.INBAS, 1);
         EXPECT_EQ(s.STEUERCOM.SHELLMODE, 0);
         EXPECT_EQ(s.PAKETCOM.LAKEUNIT, 0);
         EXPECT_EQ(s.PAKETCOM.PHRUNIT, 0);
         EXPECT_TRUE(s.units.is_open(11));
         EXPECT_TRUE(s.units.is_open(600));
         // Unit 99 is the one handed to LESNAM for the job file. Pass 1 has to give it back,
         // whereas pass 0 leaves it open (see PassZeroOpensOnlyTheJobFile).
         EXPECT_FALSE(s.units.is_open(99));
         // The output file is named after the job and lies in the output directory, not beside the
         // inputs.
         EXPECT_TRUE(fs::exists(dir / "out/test_1.min"));
     }},
    // Capitals are lower-cased; the case-insensitive lookup finds the files.
    {"ShellModeInCapitals",
     "C:\\RUN\\TEST.MCD  further words\nC:\\RUN\\\n",
     {{"C:/RUN/TEST.MCD", "6 test.lst\n1 test.bas\n33 test.btn\n34 test.ss3\n"},
      {"C:/RUN/test.lst", ""},
      {"C:/RUN/test.bas", ""},
      {"C:/RUN/test.btn", ""},
      {"C:/RUN/test.ss3", ""},
      {"C:/RUN/test.rho", ""}},
     "",
     -1,
     {"*** In/Output with Pelko-Tarnvik, Go on     ! ***",
      " c:\\run\\test.btn has been opened on unit 2025",
      " c:\\run\\test.ss3 has been opened on unit 2029"},
     [](brisol::State& s, const fs::path&) {
         EXPECT_EQ(s.ZEITCOM.jobfile, "c:\\run\\test.mcd");
         EXPECT_EQ(s.STEUERCOM.SHELLMODE, 1);
         // In shell mode the listed numbers are replaced: 33 becomes 2025 and 34 becomes 2029. The
         // distances are 1992 and 1995, so no single offset gives both.
         EXPECT_EQ(s.PAKETCOM.BTNUNIT, 2025);
         EXPECT_EQ(s.PAKETCOM.SSMUNIT, 2029);
         EXPECT_TRUE(s.units.is_open(2025));
         EXPECT_FALSE(s.units.is_open(33));
     }},
    // The extension of the job file is taken after its last separator: the
    // dot of ".\\" does not hide ".mcd".
    {"ShellModeWithADottedPath",
     ".\\run.v2\\test.mcd\nout\\\n",
     {{"run.v2/test.mcd", "6 test.lst\n1 test.bas\n33 test.btn\n"},
      {"run.v2/test.lst", ""},
      {"run.v2/test.bas", ""},
      {"run.v2/test.btn", ""},
      {"run.v2/test.rho", ""},
      {"out/.keep", ""}},
     "",
     -1,
     {"*** In/Output with Pelko-Tarnvik, Go on     ! ***",
      " .\\run.v2\\test.btn has been opened on unit 2025"},
     [](brisol::State& s, const fs::path&) {
         EXPECT_EQ(s.STEUERCOM.SHELLMODE, 1);
         EXPECT_EQ(s.PAKETCOM.BTNUNIT, 2025);
     }},
    {"NoListingRecordStops",
     "job\\test.nam\nout\\\n",
     job_files("1 test.bas\n11 test.bcf\n"),
     "\n",
     1,
     {" ERROR in the job file list: no listing file (.lst) record, the listing file is missing !"},
     nullptr},
    {"TextPackageOnANegativeUnitStops",
     "job\\test.nam\nout\\\n",
     [] {
         // test.wel is created so that the negative unit is the reason for the stop and not a
         // missing file.
         auto f = job_files(kList + "-12 test.wel\n");
         f["job/test.wel"] = "";
         return f;
     }(),
     "\n",
     1,
     {" ERROR in the job file list: a text file on a negative (unformatted) unit    -12 !\n"
      "   row    4:    -12 test.wel\n"},
     [](brisol::State& s, const fs::path&) { EXPECT_FALSE(s.units.is_open(12)); }},
    {"UnitUsedTwiceStops",
     "job\\test.nam\nout\\\n",
     [] {
         // Both files exist, which leaves the shared unit 12 as the only cause; the message has to
         // show both rows.
         auto f = job_files(kList + "12 test.wel\n12 test.drn\n");
         f["job/test.wel"] = "";
         f["job/test.drn"] = "";
         return f;
     }(),
     "\n",
     1,
     {" ERROR in the job file list: two records open unit     12 !\n"
      "   row    4:     12 test.wel\n"
      "   row    5:     12 test.drn\n"},
     nullptr},
    // A binary file and a text file on the same unit number clash as well.
    {"BinaryAndTextFileOnOneUnitStop",
     "job\\test.nam\nout\\\n",
     job_files(kList + "-11 test.cbb\n"),
     "\n",
     1,
     {" ERROR in the job file list: two records open unit     11 !\n"
      "   row    3:     11 test.bcf\n"
      "   row    4:    -11 test.cbb\n"},
     nullptr},
    {"NegativeUnitIsBinary",
     "job\\test.nam\nout\\\n",
     [] {
         // test.cbb is deliberately not among the files: on a negative unit a file that does not
         // exist is created, while a missing text input such as test.wel stops the run.
         auto f = job_files(kList + "-45 test.cbb\n");
         return f;
     }(),
     "",
     -1,
     {" job\\test.cbb has been opened unformatted on unit 45"},
     [](brisol::State& s, const fs::path& dir) {
         // The unit is held under its absolute value, 45 for the record -45.
         EXPECT_TRUE(s.units.is_open(45));
         EXPECT_TRUE(fs::exists(dir / "job/test.cbb"));
     }},
    {"UnitZeroSkippedAndLastRecordNamesTheJob",
     "job\\test.nam\nout\\\n",
     [] {
         // ignored.xyz does not exist, so the run passes only if the record on unit 0 is skipped
         // before its file is looked for. The last record, other.bas, sets the job name, hence
         // other.rho is needed in place of test.rho.
         auto f = job_files("0 ignored.xyz\n6 test.lst\n11 test.bcf\n1 other.bas\n");
         f["job/other.bas"] = "";
         f["job/other.rho"] = "";
         return f;
     }(),
     "",
     -1,
     {" job\\other.rho has been opened on unit  600"},
     [](brisol::State& s, const fs::path&) {
         EXPECT_EQ(s.SCHALTER.JOBNAME, "other");
         EXPECT_EQ(s.ZEITCOM.rhoname, "job\\other.rho");
     }},
    {"NinetyNineRecordsEndNormally",
     "job\\test.nam\nout\\\n",
     job_files(numbered_list(99)),
     "",
     -1,
     {},
     nullptr},
    {"HundredthRecordStops",
     "job\\test.nam\nout\\\n",
     job_files(numbered_list(100)),
     "\n",
     1,
     {" ERROR in file \"modflow.in\" or \"name.mcd\" during READ FILE NAME in row =   100"},
     nullptr},
    {"UnreadableRecordStops",
     "job\\test.nam\nout\\\n",
     job_files("6 test.lst\nxx test.bas\n"),
     "\n",
     1,
     {" ERROR in file \"modflow.in\" or \"name.mcd\" during READ FILE NAME in row =     2"},
     nullptr},
    // The .bcf pause stays, then the run stops; nothing is created.
    {"MissingBcfPausesAndStops",
     "job\\test.nam\nout\\\n",
     [] {
         auto f = job_files(kList);
         f.erase("job/test.bcf");
         return f;
     }(),
     "\n",
     1,
     {" ERROR: file not existing: job\\test.bcf"},
     [](brisol::State&, const fs::path& dir) { EXPECT_FALSE(fs::exists(dir / "job/test.bcf")); }},
    {"MissingListedInputStops",
     "job\\test.nam\nout\\\n",
     job_files(kList + "12 test.wel\n"),
     "\n",
     1,
     {" ERROR: file not existing: job\\test.wel"},
     [](brisol::State&, const fs::path& dir) { EXPECT_FALSE(fs::exists(dir / "job/test.wel")); }},
    {"MissingBasicPackageStops",
     "job\\test.nam\nout\\\n",
     [] {
         auto f = job_files(kList);
         f.erase("job/test.bas");
         return f;
     }(),
     "\n",
     1,
     {" ERROR: file not existing: job\\test.bas"},
     nullptr},
    {"LakeFileSwitchesTheLakePackageOn",
     "job\\test.nam\nout\\\n",
     [] {
         auto f = job_files(kList + "77 test.lak\n");
         f["job/test.lak"] = "";
         return f;
     }(),
     "",
     -1,
     {" job\\test.lak has been opened on unit   77"},
     [](brisol::State& s, const fs::path&) {
         // LAKEUNIT becomes 590 whatever unit the record lists; the file itself stays open on 77.
         EXPECT_EQ(s.PAKETCOM.LAKEUNIT, 590);
         EXPECT_TRUE(s.units.is_open(77));
     }},
    {"MissingLakeFileLeavesTheLakePackageOff",
     "job\\test.nam\nout\\\n",
     job_files(kList + "77 test.lak\n"),
     "",
     -1,
     {" ERROR: file not existing: job\\test.lak"},
     [](brisol::State& s, const fs::path& dir) {
         // Unlike other missing inputs, the lake file is reported without a pause or a stop, and
         // the package stays at 0 as if it were not listed.
         EXPECT_EQ(s.PAKETCOM.LAKEUNIT, 0);
         EXPECT_FALSE(s.units.is_open(77));
         EXPECT_FALSE(fs::exists(dir / "job/test.lak"));
     }},
    {"MissingRhoStops",
     "job\\test.nam\nout\\\n",
     [] {
         auto f = job_files(kList);
         f.erase("job/test.rho");
         return f;
     }(),
     "\n",
     1,
     {"  ERROR: Input file not existing  ! ", " name = job\\test.rho"},
     nullptr},
    {"NoSeparatorMeansWorkingDirectory",
     "test.nam\nresults\n",
     {{"test.nam", kList}, {"test.lst", ""}, {"test.bas", ""}, {"test.bcf", ""}, {"test.rho", ""}},
     "",
     -1,
     {},
     [](brisol::State& s, const fs::path& dir) {
         EXPECT_EQ(s.NAMENCOM.INPATH, "");
         // An empty path has length 0, so the length plus one gives 1.
         EXPECT_EQ(s.STEUERCOM.NINPATH, 1);
         // "results" has no separator, so nothing of it is left as a path and the output goes to
         // the working directory.
         EXPECT_EQ(s.NAMENCOM.OUTPATH, "");
         EXPECT_EQ(s.STEUERCOM.NOUTPATH, 1);
         EXPECT_TRUE(fs::exists(dir / "test_1.min"));
     }},
    {"ForwardSlashesEndDirectories",
     "job/test.nam\nout/\n",
     job_files(kList),
     "",
     -1,
     {},
     [](brisol::State& s, const fs::path&) {
         // The separator is kept as typed; it is not turned into a backslash.
         EXPECT_EQ(s.NAMENCOM.INPATH, "job/");
         EXPECT_EQ(s.NAMENCOM.OUTPATH, "out/");
     }},
    {"MissingOutputRecordTakesTheInputPath",
     "job\\test.nam\n",
     job_files(kList),
     "\n",
     -1,
     {" ERROR or NO output path/name, SET input path/name for output too  ! ",
      " GO ON with RETURN     !"},
     [](brisol::State& s, const fs::path& dir) {
         EXPECT_EQ(s.NAMENCOM.OUTPATH, "job\\");
         EXPECT_EQ(s.STEUERCOM.NOUTPATH, 5);
         EXPECT_TRUE(fs::exists(dir / "job/test_1.min"));
     }},
    {"UnwritableOutputPathFallsBackToTheInputPath",
     "job\\test.nam\nmissing\\\n",
     job_files(kList),
     "\n",
     -1,
     {" *** ERROR in Output-path: see file \"Brisol.nam\" !",
      " Go on with RETURN with Output path = Input path  or STOP !"},
     [](brisol::State& s, const fs::path& dir) {
         // Both copies of the output path have to change together, or later files would still go
         // to the directory that cannot be written.
         EXPECT_EQ(s.NAMENCOM.OUTPATH, "job\\");
         EXPECT_EQ(s.ZEITCOM.outpath, "job\\");
         EXPECT_TRUE(fs::exists(dir / "job/test_1.min"));
         EXPECT_FALSE(fs::exists(dir / "missing"));
     }},
    {"MissingJobFileStops",
     "job\\absent.nam\nout\\\n",
     {{"out/.keep", ""}},
     "\n",
     1,
     {" ERROR: during OPEN  file job\\absent.nam"},
     nullptr},
    // The original keeps seven characters of a name without a dot; such a
    // name would open another file, so it is refused.
    {"NameCutByTheBufferIsRefused",
     "job\\test.nam\nout\\\n",
     job_files(kList + "12 longname_without_dot\n"),
     "",
     1,
     {"longname_without_dot"},
     nullptr},
};

// GoogleTest finds this overload through the namespace of ListCase and prints the name in place of
// the raw bytes of the row.
void PrintTo(const ListCase& c, std::ostream* os) {
    *os << c.name;
}

// ControlTest already brings the GoogleTest base class, so only the parameter interface is added;
// TestWithParam would bring that base a second time.
class LesnamTest : public ControlTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(LesnamTest, ReadsTheNameFileAndTheJobFileList) {
    const ListCase& c = GetParam();
    write_file("orvane.nam", c.orvane);
    for (const auto& [path, text] : c.files) write_file(path, text);
    set_answers(c.answers);
    auto& s = state();
    // run gives the exit status of a stop, or -1 when LESNAM returns. The last argument of LESNAM
    // is the pass: 1 works through the job file list, 0 ends after opening the job file.
    const int status = run([&] {
        brisol::LESNAM(s, 99, s.PAKETCOM.INBAS, s.PAKETCOM.IOUT, 10, s.ZEITCOM.rhoname,
                       s.ZEITCOM.jobfile, s.ZEITCOM.outpath, s.PAKETCOM, 1);
    });
    // An EXPECT, so that a wrong status still lets the missing texts and the state checks be
    // reported.
    EXPECT_EQ(status, c.status) << output() << stop_message_;
    for (const auto& text : c.console)
        EXPECT_TRUE(output_has(text) || stop_message_.find(text) != std::string::npos)
            << "missing: [" << text << "]\n"
            << output() << stop_message_;
    if (c.check) c.check(s, dir_);
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Lists, LesnamTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ControlTest, MissingNameFileStopsAfterAPause) {
    set_answers("\n");
    const int status = run([&] {
        auto& s = state();
        brisol::LESNAM(s, 99, s.PAKETCOM.INBAS, s.PAKETCOM.IOUT, 10, s.ZEITCOM.rhoname,
                       s.ZEITCOM.jobfile, s.ZEITCOM.outpath, s.PAKETCOM, 0);
    });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(output(), " ERROR during OPEN of name-file \"Orvane.NAM\"     !\n");
}

TEST_F(ControlTest, PassZeroOpensOnlyTheJobFile) {
    write_file("orvane.nam", "job\\test.nam\nout\\\n");
    for (const auto& [path, text] : job_files(kList)) write_file(path, text);
    auto& s = state();
    EXPECT_EQ(run([&] {
                  brisol::LESNAM(s, 99, s.PAKETCOM.INBAS, s.PAKETCOM.IOUT, 10, s.ZEITCOM.rhoname,
                                 s.ZEITCOM.jobfile, s.ZEITCOM.outpath, s.PAKETCOM, 0);
              }),
              -1);
    EXPECT_TRUE(s.units.is_open(99));
    // The list is not read in pass 0, so its listing record has opened nothing yet.
    EXPECT_FALSE(s.units.is_open(6));
    EXPECT_EQ(s.ZEITCOM.outpath, "out\\");
    EXPECT_EQ(output(), "");  // the shell-mode line belongs to pass 1
}

TEST_F(ControlTest, ListingGetsTheRecordsAfterItsOwnRecord) {
    write_file("orvane.nam", "job\\test.nam\nout\\\n");
    for (const auto& [path, text] : job_files("11 test.bcf\n6 test.lst\n1 test.bas\n"))
        write_file(path, text);
    auto& s = state();
    ASSERT_EQ(run([&] {
                  brisol::LESNAM(s, 99, s.PAKETCOM.INBAS, s.PAKETCOM.IOUT, 10, s.ZEITCOM.rhoname,
                                 s.ZEITCOM.jobfile, s.ZEITCOM.outpath, s.PAKETCOM, 1);
              }),
              -1);
    // Closing writes out what is still buffered; the listing is read back from disk on the next
    // line.
    s.units.close_all();
    const auto listing = lines_of(read_file("job/test.lst"));
    ASSERT_GE(listing.size(), 3u);
    // The .bcf record came before the listing: its report went to the console only.
    EXPECT_EQ(listing[0], " The listing file output unit is    6");
    EXPECT_EQ(listing[1], " job\\test.lst has been opened on unit    6");
    EXPECT_EQ(listing[2], " The Basic Package input unit is    1");
    EXPECT_TRUE(output_has(" job\\test.bcf has been opened on unit   11"));
}

TEST_F(ControlTest, OpeninfoForms) {
    auto& s = state();
    brisol::OPENINFO(s, 0, 7, "a.dat   ");
    brisol::OPENINFO(s, 0, -45, "b.cbb");
    // A name of blanks only is cut to one blank, not to nothing: with the blank before and the
    // blank after it, the line starts with three.
    brisol::OPENINFO(s, 0, 3, "   ");
    EXPECT_EQ(output(),
              " a.dat has been opened on unit    7\n"
              " b.cbb has been opened unformatted on unit 45\n"
              "   has been opened on unit    3\n");
}

TEST_F(ControlTest, BannerTitleAndListingBlock) {
    auto& s = state();
    brisol::BANNER(s, 0, "", "");
    EXPECT_EQ(output(), "\n\n #####  O r v a n e, version 3.2 (09/2015) ###\n\n");

    s.units.open(8, "listing.lst", common::OpenStatus::replace);
    // Drops the title of the first call, so that the last check sees only what the second call
    // prints.
    out_.str("");
    set_answers("\n");
    brisol::BANNER(s, 8, "job\\test.nam", "out\\");
    s.units.close(8);
    const auto listing = lines_of(read_file("listing.lst"));
    ASSERT_GT(listing.size(), 20u);
    EXPECT_EQ(listing[0], "");
    EXPECT_EQ(listing[1], " Orvane (3.2) for the shell of VISUAL MODFLOW (2.00) or Tarnvik ");
    // Whole records are compared, so the name needs the same fixed length of 80 that the listing
    // uses.
    const std::string in_line =
        "    Path/Name of Input-data files: " + common::fixed_length("job\\test.nam", 80);
    EXPECT_NE(std::find(listing.begin(), listing.end(), in_line), listing.end());
    EXPECT_EQ(output(), " Check units and path,  GO on with RETURN !\n");
}

}  // namespace
