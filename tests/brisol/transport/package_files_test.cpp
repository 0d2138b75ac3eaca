// mt3d.in and the package files it names: the file-name rule, the packages in
// their order, and the stops for a missing mt3d.in, a missing basic transport
// line, a missing file and too few lines; the interactive file opener.
#include "brisol/transport/package_files.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/paths.h"
#include "tests/brisol/flowpackages/flow_test_support.h"

namespace {

using flowtest::FlowTest;
using flowtest::LISTING;
namespace fs = std::filesystem;

// Both MT3DIN and MT3DOPEN get this unit; once the pair has run through, the tests expect it to be
// closed again.
constexpr int MT3DUNIT = 99;

// Test fixture whose input directory is the test's own folder, so mt3d.in and the package files
// written by file() are the ones the calls under test find.
class PackageFiles : public FlowTest {
  protected:
    void SetUp() override {
        FlowTest::SetUp();
        state.PAKETCOM.IOUT = LISTING;
        // The closing slash matters: the expected FILEBUF is INPATH with the file name appended
        // directly, without a separator.
        state.NAMENCOM.INPATH = dir().string() + "/";
        // One more than the length of INPATH: the seven characters of "/tmp/t/" would give 8.
        state.STEUERCOM.NINPATH = int(state.NAMENCOM.INPATH.size()) + 1;
    }
    // Creates the parent directories first, so a name such as "sub.v2/model.btn" works. The
    // default text serves cases where only the existence of the file counts, and the temporary
    // stream closes the file at the end of the statement.
    void file(const std::string& name, const std::string& text = "x\n") {
        fs::create_directories((dir() / name).parent_path());
        std::ofstream(dir() / name, std::ios::binary) << text;
    }
    std::istringstream answers_, none_;  // console streams that outlive the test body
    std::ostringstream shown_;

    // Reads the next record, which is the first one only if nothing has been read from the unit
    // before. The status is checked with EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    std::string first_record(int unit) {
        std::string record;
        EXPECT_EQ(units().read_record(unit, record), common::IO_OK);
        return record;
    }
};

// The table fixes the limits of the rule: at most three characters after the dot are kept
// ("model.btnx" gives "model.btn"), fewer are accepted ("m.d"), a blank in a directory name stays
// while leading blanks go, and a dot in the directory alone does not make a file name
// ("sub.v2/model" gives "").
TEST(Mt3dFileName, TheWordWhoseFileNameHoldsADot) {
    const std::pair<const char*, const char*> cases[] = {
        {"model.btn", "model.btn"},
        {"model.btn   the basic transport file, version 2", "model.btn"},
        {"model.btnx", "model.btn"},
        {".\\model.btn", ".\\model.btn"},
        {"sub.v2/model.btn comment", "sub.v2/model.btn"},
        {"  m.dsp", "m.dsp"},
        {"my files/m.dsp", "my files/m.dsp"},
        {"m.d", "m.d"},
        {"no name here", ""},
        {"sub.v2/model", ""},
        {"", ""},
    };
    for (const auto& [line, name] : cases) EXPECT_EQ(brisol::mt3d_file_name(line), name) << line;
}

// One table of mt3d.in files: which files open on which units, and the name
// the buffer keeps (the file opened last).
TEST_F(PackageFiles, Mt3dInOpensTheNamedFiles) {
    struct Case {
        const char* what;
        std::string mt3d;
        std::vector<std::string> files;
        std::array<bool, 4> switches;  // advection, dispersion, mixing, reactions
        std::vector<std::pair<int, std::string>> opened;  // unit, first record of its file
        std::string last;                                 // file name after the input path
    };
    // Empty braces for the switches turn all four packages off. The units do not rise with the
    // order of the lines: mixing comes before reactions in mt3d.in but opens on 2029, reactions on
    // 2028. The first case also needs the name in lower case, since only model.btn is written.
    const Case cases[] = {
        {"MODEL.BTN on line 3",
         "c transport files\nheading\nMODEL.BTN\n",
         {"model.btn"},
         {},
         {{2025, "model.btn"}},
         "model.btn"},
        {"a name with a comment",
         "model.btn   basic transport\n",
         {"model.btn"},
         {},
         {{2025, "model.btn"}},
         "model.btn"},
        {"a name in the input directory written .\\",
         ".\\model.btn\n",
         {"model.btn"},
         {},
         {{2025, "model.btn"}},
         ".\\model.btn"},
        {"a dotted directory",
         "sub.v2/model.btn\n",
         {"sub.v2/model.btn"},
         {},
         {{2025, "sub.v2/model.btn"}},
         "sub.v2/model.btn"},
        {"advection off, dispersion on; m.dsp after model.btn",
         "model.btn\nm.dsp\n",
         {"model.btn", "m.dsp"},
         {false, true, false, false},
         {{2025, "model.btn"}, {2027, "m.dsp"}},
         "m.dsp"},
        {"all four packages in their order",
         "x.btn\na.adv\nd.dsp\ns.ssm\nr.rct\n",
         {"x.btn", "a.adv", "d.dsp", "s.ssm", "r.rct"},
         {true, true, true, true},
         {{2025, "x.btn"}, {2026, "a.adv"}, {2027, "d.dsp"}, {2029, "s.ssm"}, {2028, "r.rct"}},
         "r.rct"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        file("mt3d.in", c.mt3d);
        // Each file holds its own name as its first record, so reading that record back shows
        // which file was opened on a unit.
        for (const std::string& f : c.files) file(f, f + "\n");
        brisol::MT3DIN(state, MT3DUNIT);
        brisol::MT3DOPEN(state, MT3DUNIT, c.switches);
        EXPECT_FALSE(units().is_open(MT3DUNIT));
        for (const auto& [unit, first] : c.opened) EXPECT_EQ(first_record(unit), first) << unit;
        EXPECT_EQ(state.NAMENCOM.FILEBUF, state.NAMENCOM.INPATH + c.last);
        // The cases share one state and one folder, so the whole range of package units is closed
        // before the next case opens them again.
        for (int u = 2025; u <= 2029; ++u) units().close(u);
        fs::remove_all(dir() / "sub.v2");
    }
}

TEST_F(PackageFiles, Mt3dInErrorsStop) {
    struct Case {
        const char* what;
        std::string mt3d;  // "" = no mt3d.in
        std::vector<std::string> files;
        std::array<bool, 4> switches;
        std::vector<std::string> console;  // the last console records (the stop message last)
    };
    const std::string in = dir().string() + "/";
    // The order of the cases matters because package files stay in the folder from one case to the
    // next. The third case needs model.btn to be absent and the fourth creates it; the fourth
    // needs m.adv to be absent and the fifth creates it.
    const Case cases[] = {
        {"mt3d.in missing",
         "",
         {},
         {},
         {" ERROR: File not found", " name = " + common::fixed_length(in + "mt3d.in", 80)}},
        {"no basic transport line",
         "model.dsp\nmodel.adv\n",
         {},
         {},
         {" ERROR: file \"*.btn\" NOT in \"MT3D.IN\"     !"}},
        {"a missing basic transport file",
         "heading\nmodel.btn\n",
         {},
         {},
         {" ERROR in mt3d.in, line 2: the basic transport file cannot be opened: file not found: " +
          in + "model.btn"}},
        {"a missing package file",
         "model.btn\nm.adv\n",
         {"model.btn"},
         {true, false, false, false},
         {" ERROR in mt3d.in, line 2: the advection file cannot be opened: file not found: " + in +
          "m.adv"}},
        {"too few lines",
         "model.btn\nm.adv\n",
         {"model.btn", "m.adv"},
         {true, false, true, false},
         {" ERROR in mt3d.in, line 3: end of file; no line names the sink and source mixing file"}},
        {"a package line without a file name",
         "model.btn\nreactions file\n",
         {"model.btn"},
         {false, false, false, true},
         {" ERROR in mt3d.in, line 2: no file name (a name with \".\") of the chemical reaction "
          "file in "
          "\"reactions file\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the file of the previous case; otherwise a case with empty text would find an
        // old mt3d.in.
        fs::remove(dir() / "mt3d.in");
        if (!c.mt3d.empty()) file("mt3d.in", c.mt3d);
        for (const std::string& f : c.files) file(f);
        // The console record list grows over all cases, so its present length marks where the
        // records of this case begin.
        const std::size_t before = console().size();
        const common::Stop stop = expect_stop([&] {
            brisol::MT3DIN(state, MT3DUNIT);
            brisol::MT3DOPEN(state, MT3DUNIT, c.switches);
        });
        EXPECT_EQ(stop.status, common::EXIT_ERROR);
        std::vector<std::string> shown = console();
        shown.erase(shown.begin(), shown.begin() + std::ptrdiff_t(before));
        // A stop may carry its text in the exception instead of printing it; appending it lets one
        // expected list cover both ways.
        if (!stop.message.empty()) shown.push_back(stop.message);
        EXPECT_EQ(shown, c.console);
        units().close_all();
        // close_all has closed the listing as well, so it is opened anew for the next case. ASSERT
        // ends the test if that fails, since the later cases count on this unit.
        ASSERT_EQ(
            units().open(LISTING, (dir() / "listing.lst").string(), common::OpenStatus::replace),
            0);
    }
}

TEST_F(PackageFiles, InteractiveOpenerAsksUntilAFileOpens) {
    file("inflow.dat", "first record\n");
    // Three answers for three rounds: an empty line, a name that does not exist, and the full path
    // that opens. The first two each bring an error and a new request.
    answers_.str("\nmissing.dat\n" + (dir() / "inflow.dat").string() + "\n");
    std::ostringstream& shown = shown_;
    common::console::redirect_for_tests(&answers_, &shown);
    EXPECT_EQ(brisol::open_file_interactively(state, 44, ""), (dir() / "inflow.dat").string());
    EXPECT_EQ(first_record(44), "first record");
    EXPECT_EQ(flowtest::text_records(shown.str()),
              (std::vector<std::string>{" Enter Name of Formatted File for Unit  44",
                                        " Error: File Name Not Given.", " Please Try Again =>",
                                        " Error: File Cannot Be Found or Opened => missing.dat",
                                        " Please Try Again =>"}));
    // From here the input is empty, so the first question meets the end of input and stops. The
    // output still goes to the same stream, which is why only its last record is compared.
    common::console::redirect_for_tests(&none_, &shown);
    EXPECT_EQ(
        expect_stop([&] { brisol::open_file_interactively(state, -45, "probe data"); }).status,
        common::EXIT_INPUT_ENDED);
    EXPECT_EQ(flowtest::text_records(shown.str()).back(),
              " Enter Name for probe data                    ");
    // Unit 0 stops with its own message even though the input is empty, not with the end-of-input
    // stop of the call before.
    const common::Stop stop = expect_stop([&] { brisol::open_file_interactively(state, 0, ""); });
    EXPECT_EQ(stop.message, "Error: File Cannot Opened on Unit 0.");
}

}  // namespace
