// The PHREEQC template: its line count (limit 99999 lines, read errors), its
// loading with the "-file" line and the reactant tags of KINETICS blocks, the
// refusal of a template without a SOLUTION block, and the exchange folder in
// the output directory as the name file writes it.
#include "brisol/transport/phreeqc_template.h"

#include <gtest/gtest.h>

#include "tests/brisol/transport/phreeqc_fixture.h"

namespace brisol_test {
namespace {

using namespace brisol;

struct TemplateJob : PhreeqcJob {
    explicit TemplateJob(const std::string& name)
        : PhreeqcJob(name, 1, {"Ca", "C"}, {0.04008, 0.01201}) {}
    int open(const std::string& text) {
        test_files::write_file(dir / "job.phr", text);
        return state.units.open(580, (dir / "job.phr").string(), common::OpenStatus::old_file);
    }
};

TEST(PhreeqcTemplate, LineCountUpTo99999) {
    for (int lines : {99999, 100000}) {
        TemplateJob job("count" + std::to_string(lines));
        std::string text;
        for (int i = 0; i < lines; ++i) text += "# line\n";
        ASSERT_EQ(job.open(text), 0);
        int L = -1;
        const int stop = job.stops([&] { PHRLINES(job.state, 580, L); });
        if (lines == 99999) {
            EXPECT_EQ(stop, -1);
            EXPECT_EQ(L, 99999);
            std::string first;
            EXPECT_EQ(job.state.units.read_record(580, first), common::IO_OK);  // rewound
        } else {
            EXPECT_EQ(stop, common::EXIT_ERROR);
            EXPECT_NE(job.out.str().find(" ERROR: File \"name.phr\" has not reached the end !"),
                      std::string::npos);
        }
    }
}

TEST(PhreeqcTemplate, ReadErrorKeepsTheRecordsBeforeIt) {
    TemplateJob job("readerror");
    // Reading this process's memory from address 0 fails at the first record.
    if (job.state.units.open(580, "/proc/self/mem", common::OpenStatus::old_file) != 0)
        GTEST_SKIP() << "no /proc/self/mem here";
    int L = -1;
    PHRLINES(job.state, 580, L);
    EXPECT_EQ(L, 0);
    EXPECT_NE(job.out.str().find("ERROR during READ file \"name.phr\" !, row =            1"),
              std::string::npos)
        << job.out.str();
}

TEST(PhreeqcTemplate, FileLineAndReactantTags) {
    TemplateJob job("tags");
    const std::string text =
        "SELECTED_OUTPUT\n"
        "   -File  results/my.sel  # a comment that goes\n"
        "  -totals Ca C   # mentions -file later on the line\n"
        "SOLUTION 1\n"
        "KINETICS 1\n"
        "Calcite\n"
        "  -m zzzz1\n"
        "  -parms 1 2\n"
        "kinetics 2\n"
        "Dolomite\n"
        "  -M0 zzzz2" +
        std::string(50, ' ') +
        "old text in the tag columns\n"
        "  -m 1.0\n"
        "END\n";
    ASSERT_EQ(job.open(text), 0);
    int L = 0;
    PHRLINES(job.state, 580, L);
    ASSERT_EQ(L, 13);
    std::vector<std::string> lines(2 * std::size_t(L));
    std::string sel, input;
    job.state.PHRQZAHL.PHRDIR.clear();
    job.state.NAMENCOM.OUTPATH = job.dir.string() + "/";
    job.state.STEUERCOM.NOUTPATH = int(job.state.NAMENCOM.OUTPATH.size()) + 1;
    PHRTEMPLATE(job.state, 580, L, lines, sel, input);
    EXPECT_EQ(sel, "temp.sel");
    EXPECT_EQ(input, "temp.phrq");
    // The exchange folder: private, in the output directory, announced once.
    const fs::path folder = job.state.PHRQZAHL.PHRDIR;
    EXPECT_EQ(folder.parent_path(), job.dir);
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_NE(job.out.str().find(" PHREEQC exchange folder: \"" + folder.string() + "\""),
              std::string::npos);
    auto trimmed = [](std::string s) { return s.erase(s.find_last_not_of(' ') + 1); };
    EXPECT_EQ(trimmed(lines[1]), "-file               temp.sel");
    EXPECT_EQ(trimmed(lines[2]), "  -totals Ca C   # mentions -file later on the line");
    EXPECT_EQ(trimmed(lines[6]), "  -m zzzz1" + std::string(38, ' ') + "! Calcite");
    EXPECT_EQ(trimmed(lines[10]), "  -M0 zzzz2" + std::string(37, ' ') + "! Dolomite");
    EXPECT_EQ(trimmed(lines[11]), "  -m 1.0");  // no placeholder: no tag
    EXPECT_EQ(trimmed(lines[7]), "  -parms 1 2");
    for (std::size_t i = std::size_t(L); i < lines.size(); ++i)
        EXPECT_EQ(lines[i], std::string(100, ' '));
}

// The output directory is taken as every file name is: "\\" separates
// directories and a component is found without regard to case; ".\\", the
// name file's usual output path, is the working directory.
TEST(PhreeqcTemplate, ExchangeFolderInTheOutputDirectoryAsWritten) {
    struct Case {
        const char* what;
        std::string outpath;  // relative to the job folder, which is the working directory
        const char* folder;   // where the exchange folder is made
    };
    const std::vector<Case> cases = {
        {"dot backslash", ".\\", ""},
        {"blank", "", ""},
        {"sub folder, other case", "Results\\Chem\\", "results/chem"},
    };
    for (const auto& k : cases) {
        TemplateJob job("folder");
        fs::create_directories(job.dir / "results/chem");
        const fs::path before = fs::current_path();
        fs::current_path(job.dir);
        job.state.PHRQZAHL.PHRDIR.clear();
        job.state.NAMENCOM.OUTPATH = k.outpath;
        job.state.STEUERCOM.NOUTPATH = int(k.outpath.size()) + 1;
        const int stop = job.stops([&] { make_exchange_folder(job.state); });
        fs::current_path(before);
        ASSERT_EQ(stop, -1) << k.what << job.out.str();
        const fs::path folder = job.state.PHRQZAHL.PHRDIR;
        EXPECT_TRUE(folder.is_absolute()) << k.what;
        EXPECT_EQ(fs::canonical(folder.parent_path()), fs::canonical(job.dir / k.folder))
            << k.what << " " << folder;
        EXPECT_TRUE(fs::is_directory(folder)) << k.what;
        EXPECT_EQ(folder.filename().string().rfind("phreeqc.", 0), 0u) << k.what;
    }
}

// Every PHREEQC cell's block starts at a SOLUTION line: a template without
// one (an empty one too) is refused with its message and a stop.
TEST(PhreeqcTemplate, TemplateWithoutASolutionBlockIsRefused) {
    const std::vector<std::pair<std::vector<std::string>, bool>> cases = {
        {{}, false},
        {{"SELECTED_OUTPUT", "  -file temp.sel", "END"}, false},
        {{"# SOLUTION 1 written in a comment", "  Ca xxxx1  # solution", "END"}, false},
        {{"SOLUTION_MASTER_SPECIES", "  Xex  Xex+  0  Xex  10", "END"}, false},
        {{"TITLE x", "   solution 1", "  Ca xxxx1", "END"}, true},
    };
    for (const auto& [lines, accepted] : cases) {
        TemplateJob job("nosolution");
        const int stop = job.stops([&] { require_solution_block(lines); });
        const std::string first = lines.empty() ? "(empty)" : lines[0];
        EXPECT_EQ(stop, accepted ? -1 : common::EXIT_ERROR) << first;
        EXPECT_EQ(job.out.str().find(" ERROR: File \"name.phr\" has no SOLUTION block !") !=
                      std::string::npos,
                  !accepted)
            << first << job.out.str();
    }
}

}  // namespace
}  // namespace brisol_test
