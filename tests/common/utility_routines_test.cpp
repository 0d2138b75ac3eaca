// NaN test and report, filling with ones, and opening a result file for appending.
#include "common/utility_routines.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/stop.h"

namespace {

namespace fs = std::filesystem;

// Checks NANCHECK, NANCHECKN, IFILL1 and OPENAPPEND from outside: by the flag or array they set,
// the text they print, the console lines they consume and the files they leave. The tests share
// one fixture, which gives each test an empty folder, a listing file on unit 7 and string streams
// in place of the console. Most tests walk a table of cases and name the failing case in the
// message. Since one fixture serves a whole table, the loops reset the console streams, or close
// the unit, between cases.
constexpr double kQuietNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// All exponent bits set with a nonzero fraction makes a NaN; here the top fraction bit is clear,
// which marks it as signalling. The next constant has that bit and the sign bit set. A test by one
// fixed bit pattern would miss one of them.
const double kSignallingNaN = std::bit_cast<double>(std::uint64_t{0x7FF0000000000001ULL});
const double kNegativeNaN = std::bit_cast<double>(std::uint64_t{0xFFF8000000000000ULL});

class UtilityTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::path(TEST_BINARY_DIR) / (std::string("utility_") + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        common::console::redirect_for_tests(&in_, &out_);
        // A successful open returns 0. A fatal failure here keeps the test body from running
        // without its listing.
        ASSERT_EQ(units_.open(kListing, (dir_ / "job.lst").string(), common::OpenStatus::replace),
                  0);
    }
    void TearDown() override {
        // The console is detached first, because the streams it points to are members that die
        // with the fixture. The units are closed before the folder is removed, since some
        // platforms refuse to delete an open file.
        common::console::redirect_for_tests(nullptr, nullptr);
        units_.close_all();
        fs::remove_all(dir_);
    }

    std::string read_file(const fs::path& file) const {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    }

    std::string listing() {
        // The file is read through a separate stream, so records still buffered in the unit must
        // be written out first.
        units_.flush(kListing);
        return read_file(dir_ / "job.lst");
    }

    static constexpr int kListing = 7;
    fs::path dir_;
    common::UnitTable units_;
    std::istringstream in_;
    std::ostringstream out_;
    // Must stay declared after units_, which its initializer uses; members are built in
    // declaration order. The 1 is what the single-value report prints as dry cell suppression.
    common::NanReport report_{units_, kListing, 1};
};

struct NanCase {
    const char* what;
    int type;
    int ivalue;
    double avalue;
    double dvalue;
    bool found;
};

TEST_F(UtilityTest, NANCHECKCases) {
    const NanCase cases[] = {
        {"type 1 tests the integer, which is never NaN", 1, 5, kQuietNaN, kQuietNaN, false},
        {"type 8, positive infinity", 8, 0, 0.0, kInf, false},
        {"type 8, negative infinity", 8, 0, 0.0, -kInf, false},
        {"type 8, quiet NaN", 8, 0, 0.0, kQuietNaN, true},
        {"type 8, signalling NaN", 8, 0, 0.0, kSignallingNaN, true},
        {"type 8, NaN with the sign bit", 8, 0, 0.0, kNegativeNaN, true},
        {"type 8, largest and smallest values", 8, 0, 0.0, std::numeric_limits<double>::max(),
         false},
        {"type 8, denormal", 8, 0, 0.0, std::numeric_limits<double>::denorm_min(), false},
        {"type 8 does not look at avalue", 8, 0, kQuietNaN, 1.0, false},
        {"type 4, NaN", 4, 0, kQuietNaN, 1.0, true},
        {"type 4 does not look at dvalue", 4, 0, 1.0, kQuietNaN, false},
        {"any other type tests nothing", 2, 0, kQuietNaN, kQuietNaN, false},
    };
    for (const auto& c : cases) {
        out_.str("");
        bool found = !c.found;  // the result is set, whatever it held before
        common::NANCHECK(report_, c.type, 0, 0, 0, c.ivalue, c.avalue, c.dvalue, "HNEW", found, 1,
                         1);
        EXPECT_EQ(found, c.found) << c.what;
        // Output and flag must agree: text appears exactly when a NaN was found.
        EXPECT_EQ(out_.str().empty(), !c.found) << c.what;
    }
}

TEST_F(UtilityTest, NANCHECKReportGoesToConsoleThenListingWithoutWaiting) {
    // This line must still be unread after the call; the last check reads it back to prove that
    // nothing was consumed.
    in_.str("typed\n");
    bool found = false;
    common::NANCHECK(report_, 8, 0, 0, 0, 0, 0.0, kQuietNaN, "xvector", found, 3, 1234);
    EXPECT_TRUE(found);
    const std::string expected =
        " ERROR: NAN in kc-array =  3  xvector             , type =    8, number=  1234,"
        " dry cell suppression =    1\n\n";
    EXPECT_EQ(out_.str(), expected);
    EXPECT_EQ(listing(), expected);
    EXPECT_EQ(common::console::read_line(), "typed") << "NANCHECK must not wait";
}

struct NanArrayCase {
    const char* what;
    int type;
    int count;
    int reported;  ///< index reported; 0 when nothing is found
};

// Indexes are reported from 1: in a, infinity at 2 is passed over and the NaN at 3 is reported,
// not the one at 4. With count 2 the same array yields nothing.
TEST_F(UtilityTest, NANCHECKNCases) {
    const std::vector<int> ints = {1, 2, 3};
    const std::vector<double> a = {1.0, kInf, kQuietNaN, kQuietNaN};
    const std::vector<double> d = {kQuietNaN, 2.0, kSignallingNaN};
    const NanArrayCase cases[] = {
        {"type 4 reports the first NaN", 4, 4, 3},
        {"type 4, the count stops before the NaN", 4, 2, 0},
        {"type 8, NaN at the first element", 8, 3, 1},
        {"count 0 tests nothing", 8, 0, 0},
        {"negative count tests nothing", 4, -1, 0},
        {"type 1, integers", 1, 3, 0},
        {"another type", 3, 3, 0},
    };
    for (const auto& c : cases) {
        out_.str("");
        // Replacing the text does not reset the stream's state flags, so they are cleared
        // separately.
        in_.clear();
        in_.str("line 1\nline 2\n");
        common::console::redirect_for_tests(&in_, &out_);
        bool found = c.reported == 0;
        // The same count goes into all three length arguments. In the first case it is 4 while
        // ints and d hold 3 elements, so just the array chosen by the type may be read that far.
        common::NANCHECKN(report_, c.type, c.count, c.count, c.count, ints, a, d, "PRESSURE", found,
                          12);
        EXPECT_EQ(found, c.reported != 0) << c.what;
        if (c.reported == 0) {
            EXPECT_EQ(out_.str(), "") << c.what;
            EXPECT_EQ(common::console::read_line(), "line 1") << c.what << ": no pause";
            continue;
        }
        char number[8];
        // The index is right-aligned in six columns, so 3 becomes five blanks and a 3; with the
        // terminating null that fits the buffer of 8.
        std::snprintf(number, sizeof number, "%6d", c.reported);
        const std::string expected = " ERROR: NAN in kc-array = 12  PRESSURE            , type = "
                                     "   " + std::to_string(c.type) + ", number=" + number +
                                     "\n\n";
        EXPECT_EQ(out_.str(), expected) << c.what;
        // The listing is searched rather than compared whole, because it keeps the reports of
        // earlier cases while out_ is emptied for each one.
        EXPECT_NE(listing().find(expected), std::string::npos) << c.what;
        EXPECT_EQ(common::console::read_line(), "line 2") << c.what << ": pause takes one line";
    }
}

TEST_F(UtilityTest, NANCHECKNPauseAtEndOfInputGoesOn) {
    // in_ is left empty, so the pause after the report meets the end of input at once and must
    // return instead of waiting or failing.
    const std::vector<double> d = {kQuietNaN};
    bool found = false;
    common::NANCHECKN(report_, 8, 0, 0, 1, {}, {}, d, "CONC", found, 1);
    EXPECT_TRUE(found);
    EXPECT_TRUE(common::console::input_ended());
}

struct FillCase {
    int n;
    int m;
    std::vector<int> expected;
};

// The first n times m elements become 1: 3 by 2 changes six of the eight and leaves two sevens. A
// zero or negative product changes nothing.
TEST_F(UtilityTest, IFILL1Cases) {
    const FillCase cases[] = {
        {3, 2, {1, 1, 1, 1, 1, 1, 7, 7}},
        {4, 2, {1, 1, 1, 1, 1, 1, 1, 1}},
        {1, 1, {1, 7, 7, 7, 7, 7, 7, 7}},
        {0, 5, {7, 7, 7, 7, 7, 7, 7, 7}},
        {5, 0, {7, 7, 7, 7, 7, 7, 7, 7}},
        {-2, 3, {7, 7, 7, 7, 7, 7, 7, 7}},
    };
    for (const auto& c : cases) {
        std::vector<int> array(8, 7);
        common::IFILL1(array, c.n, c.m);
        EXPECT_EQ(array, c.expected) << "n " << c.n << ", m " << c.m;
    }
}

struct AppendCase {
    const char* what;
    const char* name;      ///< the 20-character name as passed
    const char* file;      ///< the file it denotes in the output directory
    const char* initial;   ///< content before (nullptr: missing)
    const char* expected;  ///< content after appending "new"
};

TEST_F(UtilityTest, OPENAPPENDCases) {
    const AppendCase cases[] = {
        {"three records: appends after the third", "1_2_3.obs           ", "1_2_3.obs",
         "r1\nr2\nr3\n", "r1\nr2\nr3\nnew\n"},
        {"missing: created empty", "4_5_6.obs           ", "4_5_6.obs", nullptr, "new\n"},
        {"the name ends three characters after its first dot", "a.obs.extra", "a.obs",
         "old\n", "old\nnew\n"},
        {"a name without a dot is taken whole", "plain               ", "plain", nullptr,
         "new\n"},
        {"a last record without line end is kept whole", "last.obs", "last.obs", "r1\nr2",
         "r1\nr2\nnew\n"},
    };
    fs::create_directories(dir_ / "out");
    // OUTPATH as the name file leaves it: 80 characters, the path ending in a
    // separator, NOUTPATH the position after it.
    const std::string path = (dir_ / "out").string() + "\\";
    const std::string outpath = path + std::string(20, ' ');
    // Counted from 1, so a path of 12 characters gives 13. The blanks from there on must not enter
    // the file name.
    const int noutpath = static_cast<int>(path.size()) + 1;
    for (const auto& c : cases) {
        const fs::path file = dir_ / "out" / c.file;
        if (c.initial) std::ofstream(file, std::ios::binary) << c.initial;
        // Success is -1 here, unlike the 0 of the unit table's own open.
        EXPECT_EQ(common::OPENAPPEND(units_, 1011, c.name, outpath, noutpath), -1) << c.what;
        ASSERT_TRUE(units_.is_open(1011)) << c.what;
        EXPECT_EQ(units_.unit_of(file.string()), 1011) << c.what;
        // Opening alone must not alter the file: even the unterminated "r1\nr2" gains its line end
        // no earlier than the write.
        EXPECT_EQ(read_file(file), c.initial ? c.initial : "") << c.what << ": before writing";
        units_.write_record(1011, "new");
        // Closing brings the record to disk before the comparison and frees unit 1011 for the next
        // case.
        units_.close(1011);
        EXPECT_EQ(read_file(file), c.expected) << c.what;
    }
}

TEST_F(UtilityTest, OPENAPPENDKeepsRecordsBeyondOneMillion) {
    const fs::path file = dir_ / "big.obs";
    const std::size_t records = 1'000'003;
    {
        // The inner scope closes this stream, so the whole file is on disk before it is opened for
        // appending.
        std::ofstream out(file, std::ios::binary);
        std::string all;
        all.reserve(records * 2);
        for (std::size_t i = 0; i < records; ++i) all += "7\n";
        out << all;
    }
    const std::string outpath = dir_.string() + "/";
    EXPECT_EQ(common::OPENAPPEND(units_, 1012, "big.obs", outpath,
                                 static_cast<int>(outpath.size()) + 1),
              -1);
    units_.write_record(1012, "appended");
    units_.close(1012);
    // Two bytes per record give 2,000,006, plus 9 for the new record: 2,000,015. A lost or
    // overwritten record would change the size.
    EXPECT_EQ(fs::file_size(file), records * 2 + std::string("appended\n").size());
    std::ifstream in(file, std::ios::binary);
    // Nine bytes back from the end is the first letter of "appended" plus its line end, which
    // getline drops.
    in.seekg(-9, std::ios::end);
    std::string tail;
    std::getline(in, tail);
    EXPECT_EQ(tail, "appended");
}

TEST_F(UtilityTest, OPENAPPENDFailingOpenStopsTheRun) {
    // These folders are not created, so the open cannot succeed.
    const std::string outpath = (dir_ / "no" / "such").string() + "/";
    try {
        common::OPENAPPEND(units_, 1013, "x.obs", outpath, static_cast<int>(outpath.size()) + 1);
        // Reached if the call returns normally; an exception of another type passes the handler
        // and fails the test as well.
        FAIL() << "no stop";
    } catch (const common::Stop& stop) {
        EXPECT_EQ(stop.status, common::EXIT_ERROR);
        EXPECT_NE(stop.message.find("ERROR: cannot open file " + outpath + "x.obs on unit 1013"),
                  std::string::npos)
            << stop.message;
    }
}

}  // namespace
