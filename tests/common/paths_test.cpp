// File names written for a case-blind file system with '\' separators.
#include "common/paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/stop.h"

namespace fs = std::filesystem;

namespace {

// A fresh directory tree, made the current directory for the test:
//   sub/file.dat, sub/Deep/data.TXT, Both.dat and both.dat.
class PathTree : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = fs::current_path();
        root_ = fs::path(TEST_BINARY_DIR) /
                ("paths_test_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "sub" / "Deep");
        write(root_ / "sub" / "file.dat", "sub file\n");
        write(root_ / "sub" / "Deep" / "data.TXT", "deep\n");
        write(root_ / "Both.dat", "upper\n");
        write(root_ / "both.dat", "lower\n");
        fs::current_path(root_);
    }
    void TearDown() override {
        fs::current_path(saved_);
        fs::remove_all(root_);
    }
    static void write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }
    static std::string contents(const fs::path& p) {
        std::ifstream in(p);
        std::string line;
        std::getline(in, line);
        return line;
    }

    fs::path saved_;
    fs::path root_;
};

TEST_F(PathTree, NameFromAnInputOpensTheFileInAnyCase) {
    fs::path p = common::resolve_path("Sub\\File.DAT");
    EXPECT_EQ(p, fs::path("sub/file.dat"));
    EXPECT_EQ(contents(p), "sub file");
}

TEST_F(PathTree, ResolvesEachComponent) {
    struct Case {
        std::string written;
        fs::path expected;
    };
    const std::string root = root_.string();
    const Case cases[] = {
        {"SUB/deep\\DATA.txt", "sub/Deep/data.TXT"},          // mixed separators
        {"sub\\file.dat   ", "sub/file.dat"},                 // trailing blanks of a CHARACTER name
        {".\\SUB\\.\\File.dat", "./sub/./file.dat"},          // '.' components kept
        {"sub\\deep\\..\\FILE.DAT", "sub/Deep/../file.dat"},  // '..' goes back up
        {root + "\\SUB\\FILE.dat", root_ / "sub" / "file.dat"},  // absolute name
        {"SUB\\", "sub/"},                                       // a directory with its separator
        {"Both.dat", "Both.dat"},                                // as written when it exists
        {"both.dat", "both.dat"},
        {"BOTH.DAT", "Both.dat"},  // of two matches the first in byte order
    };
    for (const Case& c : cases) EXPECT_EQ(common::resolve_path(c.written), c.expected) << c.written;
}

// A name that does not exist keeps its existing directories matched, so that a
// new file lands in the directory that is there instead of a second one.
TEST_F(PathTree, MissingNameKeepsTheExistingDirectories) {
    EXPECT_EQ(common::resolve_path("SUB\\Deep\\new.out"), fs::path("sub/Deep/new.out"));
    EXPECT_EQ(common::resolve_path("SUB\\Missing\\Sub\\x.txt"), fs::path("sub/Missing/Sub/x.txt"));
    EXPECT_EQ(common::resolve_path("New.dat"), fs::path("New.dat"));
    EXPECT_EQ(common::resolve_path(""), fs::path());
    EXPECT_EQ(common::resolve_path("   "), fs::path());

    fs::path created = common::resolve_path("Sub\\Result.LST");
    write(created, "made\n");
    EXPECT_TRUE(fs::exists(root_ / "sub" / "Result.LST"));
    EXPECT_FALSE(fs::exists(root_ / "Sub"));
}

// The data folder lies beside the executable's folder, wherever the run starts.
TEST_F(PathTree, InstalledDataFolderLiesBesideTheProgramsFolder) {
    const fs::path expected = (fs::path(TEST_BINARY_DIR) / ".." / "share" / "calvex").lexically_normal();
    EXPECT_EQ(common::installed_data_folder("calvex"), expected);
    fs::current_path(root_ / "sub" / "Deep");
    EXPECT_EQ(common::installed_data_folder("calvex"), expected);
}

TEST(NormalizeSeparators, TurnsBackslashesAndDropsTrailingBlanks) {
    EXPECT_EQ(common::normalize_separators("c:\\job\\run.rho  "), "c:/job/run.rho");
    EXPECT_EQ(common::normalize_separators("a/b\\c"), "a/b/c");
    EXPECT_EQ(common::normalize_separators(" lead"), " lead");
    EXPECT_EQ(common::normalize_separators(""), "");
}

TEST(CheckNameLength, RefusesANameThatDoesNotFit) {
    const std::string fits(80, 'a');
    EXPECT_NO_THROW(common::check_name_length(fits, 80, "output path"));
    EXPECT_NO_THROW(common::check_name_length(fits + "    ", 80, "output path"));
    const std::string long_name = "results/" + std::string(73, 'x');  // 81 characters
    try {
        common::check_name_length(long_name + "  ", 80, "output path");
        FAIL() << "an 81-character name was accepted";
    } catch (const common::Stop& stop) {
        EXPECT_EQ(stop.status, 1);
        EXPECT_EQ(stop.message,
                  "ERROR: file name longer than 80 characters (output path): " + long_name);
    }
}

TEST(TrimAndFixedLength, AsFortranTexts) {
    EXPECT_EQ(common::trim_right("ab c  "), "ab c");
    EXPECT_EQ(common::trim_right("   "), "");
    EXPECT_EQ(common::trim_right("\tx\t "), "\tx\t");  // only blanks are trailing blanks
    EXPECT_EQ(common::trim("  ab c  "), "ab c");
    EXPECT_EQ(common::trim(""), "");
    EXPECT_EQ(common::fixed_length("abc", 5), "abc  ");
    EXPECT_EQ(common::fixed_length("abcdef", 4), "abcd");
    EXPECT_EQ(common::fixed_length("abc", 0), "");
    EXPECT_EQ(common::fixed_length("", 3), "   ");
}

}  // namespace
