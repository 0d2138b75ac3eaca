// The unit table: sequential record semantics (backspace, truncation on write),
// open statuses, stops that keep every written record, binary streams and CRLF.
#include "common/units.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/stop.h"

namespace {

namespace fs = std::filesystem;
using common::Form;
using common::OpenStatus;
using common::Position;

// Gives each test a directory of its own, named after the test, a fresh unit table and a captured
// console. Tests that go through run_main use a local table instead of units_, because run_main
// closes the units of the table it is given.
class UnitsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::path(TEST_BINARY_DIR) / (std::string("units_") + info->name());
        // Files left by an interrupted run would change the outcome of tests that expect a name to
        // be missing, so the directory is emptied first.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        common::console::redirect_for_tests(&in_, &out_);
    }
    void TearDown() override {
        common::console::redirect_for_tests(nullptr, nullptr);
        // Units a test left open are closed while their directory still exists; only then is the
        // tree removed.
        units_.close_all();
        fs::remove_all(dir_);
    }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    void write_file(const std::string& name, const std::string& bytes) const {
        // The temporary stream is destroyed at the end of this statement, so the bytes are in the
        // file before a unit opens it. Existing content is replaced, and binary mode keeps CR and
        // LF as given.
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }

    std::string read_file(const std::string& name) const {
        std::ifstream in(dir_ / name, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    }

    // The Stop thrown by `action`, or a Stop with status -1 when there was none.
    template <class F>
    static common::Stop stop_of(F action) {
        // Only a Stop is caught; another exception passes through and fails the test. The status
        // -1 matches no expected status, so an action that did not stop fails at the caller's
        // comparison.
        try {
            action();
        } catch (const common::Stop& stop) {
            return stop;
        }
        return common::Stop{-1, "no stop"};
    }

    fs::path dir_;
    common::UnitTable units_;
    std::istringstream in_;
    std::ostringstream out_;
};

// A sequence of operations on one formatted unit and what it leaves:
// "w:text" writes a record, "r" reads one (logged, "<end>" at the end of the
// file), "R" rewinds, "B" backspaces.
struct SequenceCase {
    const char* what;
    // An empty string still creates the file, so the open finds an existing file of zero bytes.
    std::string initial;  ///< file content before the open (unknown status)
    std::vector<std::string> ops;
    // The separator makes empty records visible: reading "a", an empty record twice and then "b"
    // gives "a|||b|".
    std::string reads;  ///< the records read, each followed by '|'
    std::string file;   ///< the file afterwards
};

TEST_F(UnitsTest, SequentialRecordSemantics) {
    // Two different letters show which record a backspace reached: after both are read, two
    // backspaces must lead to the x record again, not to the middle of either one.
    const std::string long_x(5000, 'x'), long_y(5000, 'y');
    // In the first case the reads of a and b leave the unit behind b, and the backspace puts it
    // before b. Writing X there drops both b and c, which leaves "a\nX\n". Once a read has met the
    // end of the file, a backspace steps back over the end only and not over the last record. So
    // in the append case c lands behind b, and in the case after it the next read meets the end
    // again.
    const SequenceCase cases[] = {
        {"a write after backspace truncates there", "",
         {"w:a", "w:b", "w:c", "R", "r", "r", "B", "w:X"}, "a|b|", "a\nX\n"},
        {"a write after a read truncates behind the record read", "a\nb\nc\n",
         {"r", "w:X"}, "a|", "a\nX\n"},
        {"a write after rewind leaves only the new record", "a\nb\n", {"w:X"}, "", "X\n"},
        {"read to the end, backspace and write appends", "a\nb\n",
         {"r", "r", "r", "B", "w:c"}, "a|b|<end>|", "a\nb\nc\n"},
        {"the end stays the end after backspace", "a\n", {"r", "r", "B", "r"},
         "a|<end>|<end>|", "a\n"},
        {"backspace after a write rereads that record", "",
         {"w:a", "w:b", "B", "r", "r"}, "b|<end>|", "a\nb\n"},
        {"two backspaces", "", {"w:a", "w:b", "w:c", "B", "B", "r"}, "b|", "a\nb\nc\n"},
        {"backspace at the start stays there", "a\nb\n", {"B", "r"}, "a|", "a\nb\n"},
        {"backspace over an empty record", "a\n\nb\n", {"r", "r", "B", "r", "r"}, "a|||b|",
         "a\n\nb\n"},
        {"CRLF records and backspace over one", "a\r\nb\r\n", {"r", "r", "B", "r", "r"},
         "a|b|b|<end>|", "a\r\nb\r\n"},
        {"a last record without line end is read and ended by the next write", "a\nb",
         {"r", "r", "w:c"}, "a|b|", "a\nb\nc\n"},
        {"backspace over records longer than the scan buffer", long_x + "\n" + long_y + "\n",
         {"r", "r", "B", "B", "r"}, long_x + "|" + long_y + "|" + long_x + "|",
         long_x + "\n" + long_y + "\n"},
    };
    for (const auto& c : cases) {
        write_file("seq.txt", c.initial);
        ASSERT_EQ(units_.open(20, path("seq.txt")), 0) << units_.last_error();
        std::string reads, record;
        for (const std::string& op : c.ops) {
            // With a start position of 0, rfind can match only at the front, so this asks whether
            // the operation begins with "w:". The text behind these two characters is the record.
            if (op.rfind("w:", 0) == 0) {
                units_.write_record(20, op.substr(2));
            } else if (op == "r") {
                // The end of the file is logged as a word, which keeps it apart from an empty
                // record. The value of record is not used in that case.
                reads += units_.read_record(20, record) == common::IO_END ? "<end>" : record;
                reads += '|';
            } else if (op == "R") {
                units_.rewind(20);
            } else if (op == "B") {
                units_.backspace(20);
            }
        }
        // The close comes before the comparison because written records may still sit in a buffer.
        // It also frees the file for the next case, which writes seq.txt anew.
        units_.close(20);
        EXPECT_EQ(reads, c.reads) << c.what;
        EXPECT_EQ(read_file("seq.txt"), c.file) << c.what;
    }
}

TEST_F(UnitsTest, StopAfterWritesLeavesEveryRecordOnDisk) {
    common::UnitTable units;
    // The body ends by a thrown Stop and closes nothing itself, so the complete files checked
    // below depend on run_main closing both units. The listing comes to 24893 bytes and the binary
    // file to 16000.
    const int status = common::run_main(units, [&] {
        units.open_or_stop(30, path("listing.lst"), OpenStatus::replace);
        units.open_or_stop(31, path("state.sav"), OpenStatus::replace, Form::binary);
        for (int i = 1; i <= 2000; ++i) units.write_record(30, " record " + std::to_string(i));
        // The type of the argument sets the number of bytes written: 8 for a double, where a plain
        // i would write 4.
        for (int i = 1; i <= 2000; ++i) units.write_value(31, double(i));
        common::stop_run(1, " ERROR: stopped after writing");
    });
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(units.is_open(30));
    EXPECT_FALSE(units.is_open(31));
    EXPECT_EQ(out_.str(), " ERROR: stopped after writing\n Program finished.\n");

    std::ifstream listing(dir_ / "listing.lst");
    std::string line, last;
    int count = 0;
    while (std::getline(listing, line)) {
        ++count;
        last = line;
    }
    // The count finds a lost record and the last line a cut one; a buffer that was not written out
    // would show up in either.
    EXPECT_EQ(count, 2000);
    EXPECT_EQ(last, " record 2000");
    EXPECT_EQ(fs::file_size(dir_ / "state.sav"), 2000 * sizeof(double));
}

TEST_F(UnitsTest, OtherExceptionAlsoKeepsTheRecords) {
    common::UnitTable units;
    const int status = common::run_main(units, [&] {
        units.open_or_stop(30, path("out.dat"), OpenStatus::unknown);
        units.write_record(30, "kept");
        // This exception is not a Stop, so it takes a different way out of the body; the record
        // must reach the disk all the same.
        throw std::runtime_error("unexpected");
    });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(read_file("out.dat"), "kept\n");
}

TEST_F(UnitsTest, MissingOldInputIsAnErrorAndCreatesNothing) {
    const std::string name = path("missing.bas");
    // A plain open reports failure by a nonzero result and leaves the reason in last_error. It
    // does not throw, unlike open_or_stop below.
    EXPECT_NE(units_.open(11, name, OpenStatus::old_file), 0);
    EXPECT_EQ(units_.last_error(), "file not found: " + name);
    EXPECT_FALSE(units_.is_open(11));
    EXPECT_FALSE(fs::exists(name));

    // The name is passed with trailing blanks, as from a fixed-length text, but the message must
    // show it without them, both in its own part and in the reason taken over from the open.
    const common::Stop stop =
        stop_of([&] { units_.open_or_stop(12, name + "   ", OpenStatus::old_file); });
    EXPECT_EQ(stop.status, common::EXIT_ERROR);
    EXPECT_EQ(stop.message,
              "ERROR: cannot open file " + name + " on unit 12: file not found: " + name);
    EXPECT_FALSE(fs::exists(name));
}

TEST_F(UnitsTest, OpenOrStopInsideRunMainGivesStatusOneAndTheMessage) {
    common::UnitTable units;
    const std::string name = path("job.rho");
    const int status =
        common::run_main(units, [&] { units.open_or_stop(600, name, OpenStatus::old_file); });
    EXPECT_EQ(status, 1);
    // The stop message goes to the console before the end-of-run line, and the reason from the
    // failed open is part of it.
    EXPECT_EQ(out_.str(), "ERROR: cannot open file " + name + " on unit 600: file not found: " +
                              name + "\n Program finished.\n");
}

struct StatusCase {
    const char* what;
    OpenStatus status;
    bool exists_before;
    bool opens;
    // For an open that is refused nothing is read, so the empty string in those rows is not
    // compared.
    const char* first_read;  ///< record read right after the open ("<end>": none)
    const char* after;       ///< file content after open, read and close ("-": absent)
};

TEST_F(UnitsTest, OpenStatuses) {
    const StatusCase cases[] = {
        {"old, existing: at its start", OpenStatus::old_file, true, true, "one", "one\ntwo\n"},
        {"old, missing", OpenStatus::old_file, false, false, "", "-"},
        {"new, missing: created", OpenStatus::new_file, false, true, "<end>", ""},
        {"new, existing: refused, left alone", OpenStatus::new_file, true, false, "",
         "one\ntwo\n"},
        {"replace, existing: emptied", OpenStatus::replace, true, true, "<end>", ""},
        {"replace, missing: created", OpenStatus::replace, false, true, "<end>", ""},
        {"unknown, existing: at its start", OpenStatus::unknown, true, true, "one",
         "one\ntwo\n"},
        {"unknown, missing: created", OpenStatus::unknown, false, true, "<end>", ""},
    };
    for (const auto& c : cases) {
        // Each case sets up its own starting state, since the case before may have left f.txt
        // behind. Removing a missing file is no error.
        fs::remove(dir_ / "f.txt");
        if (c.exists_before) write_file("f.txt", "one\ntwo\n");
        const int rc = units_.open(40, path("f.txt"), c.status);
        EXPECT_EQ(rc == 0, c.opens) << c.what << ": " << units_.last_error();
        if (rc == 0) {
            std::string record;
            const int io = units_.read_record(40, record);
            // A freshly created or emptied file gives the end at once, while an existing one
            // opened at its start gives "one".
            EXPECT_EQ(io == common::IO_END ? "<end>" : record, c.first_read) << c.what;
            units_.close(40);
        } else {
            EXPECT_FALSE(units_.last_error().empty()) << c.what;
        }
        // A missing file must be told apart from an empty one: read_file returns an empty string
        // for both, so absence is checked through the file system.
        if (std::string(c.after) == "-") {
            EXPECT_FALSE(fs::exists(dir_ / "f.txt")) << c.what;
        } else {
            EXPECT_EQ(read_file("f.txt"), c.after) << c.what;
        }
    }
    // The last case of the table created f.txt and left it there, which is why a new-file open
    // must now be refused.
    EXPECT_NE(units_.open(40, path("f.txt"), OpenStatus::new_file), 0);
    EXPECT_EQ(units_.last_error(), "file already exists: " + path("f.txt"));
    // Unknown status creates a missing file, but it neither opens a directory nor creates missing
    // parent directories.
    EXPECT_NE(units_.open(40, dir_.string(), OpenStatus::unknown), 0);
    EXPECT_NE(units_.open(40, path("no/such/dir/f.txt"), OpenStatus::unknown), 0);
    EXPECT_FALSE(units_.is_open(40));
}

TEST_F(UnitsTest, AppendPositionKeepsTheRecordsAndEndsAnOpenLastRecord) {
    write_file("obs.dat", "a\nb");
    ASSERT_EQ(units_.open(50, path("obs.dat"), OpenStatus::unknown, Form::formatted,
                          Position::append),
              0);
    // The file ends in "b" without a line end. This first write has to end that record before
    // adding its own, or the result would be "bc"; the second write finds a finished record and
    // adds no empty line.
    units_.write_record(50, "c");
    units_.write_record(50, "d");
    units_.close(50);
    EXPECT_EQ(read_file("obs.dat"), "a\nb\nc\nd\n");
}

TEST_F(UnitsTest, ScratchFileRoundTripAndNoName) {
    // A scratch unit is opened without a name, and file_of then has none to give. The unit can
    // still be written, rewound and read like a named one.
    ASSERT_EQ(units_.open(60, "", OpenStatus::scratch), 0);
    EXPECT_FALSE(units_.file_of(60).has_value());
    units_.write_record(60, "temp 1");
    units_.write_record(60, "temp 2");
    units_.rewind(60);
    std::string record;
    ASSERT_EQ(units_.read_record(60, record), common::IO_OK);
    EXPECT_EQ(record, "temp 1");
    units_.close(60);
    // Checked after the close: the scratch unit has left no file in the test's directory.
    EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(UnitsTest, BinaryRoundTripIsLittleEndianWithoutMarkers) {
    ASSERT_EQ(units_.open(70, path("state.bin"), OpenStatus::replace, Form::binary), 0);
    // Four different bytes make the order visible: stored low byte first, this number reads 04 03
    // 02 01 in the file.
    const std::int32_t number = 0x01020304;
    const double value = -2.5;
    units_.write_value(70, number);
    units_.write_value(70, value);
    units_.write_bytes(70, "abc", 3);
    // Reading back needs the position at the start, and the reads must follow the order and sizes
    // of the writes, 4, 8 and 3 bytes, since nothing in the file marks where a value begins.
    units_.rewind(70);
    std::int32_t number_back = 0;
    double value_back = 0.0;
    char text[3] = {};
    EXPECT_EQ(units_.read_value(70, number_back), common::IO_OK);
    EXPECT_EQ(units_.read_value(70, value_back), common::IO_OK);
    EXPECT_EQ(units_.read_bytes(70, text, 3), common::IO_OK);
    EXPECT_EQ(number_back, number);
    EXPECT_EQ(value_back, value);
    EXPECT_EQ(std::string(text, 3), "abc");
    double beyond = 0.0;
    EXPECT_EQ(units_.read_value(70, beyond), common::IO_END);
    units_.close(70);

    const std::string bytes = read_file("state.bin");
    // The sizes add up to 15 bytes, so there is no room for record lengths before or after a
    // value.
    ASSERT_EQ(bytes.size(), 4u + 8u + 3u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x04\x03\x02\x01", 4));
    double stored = 0.0;
    // The double begins at offset 4, which is not a multiple of 8, so its bytes are copied rather
    // than read through a pointer.
    std::memcpy(&stored, bytes.data() + 4, 8);
    EXPECT_EQ(stored, -2.5);

    // Rewritten from its start, the file holds only the new bytes.
    ASSERT_EQ(units_.open(70, path("state.bin"), OpenStatus::unknown, Form::binary), 0);
    // The 15-byte file is opened at its start, and the first write cuts off what lay behind it: 4
    // bytes remain, not 4 new ones followed by 11 old ones.
    units_.write_value(70, number);
    units_.close(70);
    EXPECT_EQ(fs::file_size(dir_ / "state.bin"), 4u);
    // A short read at the end is the end of the file.
    ASSERT_EQ(units_.open(70, path("state.bin"), OpenStatus::old_file, Form::binary), 0);
    // Four bytes are left where eight are asked for, and this counts as the end of the file rather
    // than as an error of its own.
    EXPECT_EQ(units_.read_value(70, beyond), common::IO_END);
}

TEST_F(UnitsTest, UsingAUnitThatIsNotOpenIsABug) {
    std::string record;
    // Each operation is wrapped in a function so that stop_of can run it and hand back its Stop.
    // Unit 77 is not opened in this test.
    const std::vector<std::pair<const char*, std::function<void()>>> uses = {
        {"read_record", [&] { units_.read_record(77, record); }},
        {"write_record", [&] { units_.write_record(77, "x"); }},
        {"rewind", [&] { units_.rewind(77); }},
        {"backspace", [&] { units_.backspace(77); }},
        {"write_bytes", [&] { units_.write_bytes(77, "x", 1); }},
        {"flush", [&] { units_.flush(77); }},
    };
    for (const auto& [what, use] : uses) {
        const common::Stop stop = stop_of(use);
        EXPECT_EQ(stop.status, common::EXIT_ERROR) << what;
        EXPECT_NE(stop.message.find("unit 77 is not open"), std::string::npos)
            << what << ": " << stop.message;
    }
    EXPECT_NO_THROW(units_.close(77));  // closing a closed unit does nothing
}

TEST_F(UnitsTest, InquireByFileAndReopenOfAUnit) {
    write_file("a.dat", "A\n");
    write_file("b.dat", "B\n");
    ASSERT_EQ(units_.open(10, path("a.dat")), 0);
    EXPECT_EQ(units_.unit_of(path("a.dat")), 10);
    // The lookup goes by the file and not by the spelling of its name: a path with a "." component
    // in it finds the same unit.
    EXPECT_EQ(units_.unit_of((dir_ / "." / "a.dat").string()), 10);
    EXPECT_EQ(units_.unit_of(path("b.dat")), std::nullopt);
    EXPECT_EQ(units_.file_of(10), fs::weakly_canonical(dir_ / "a.dat"));

    ASSERT_EQ(units_.open(10, path("b.dat")), 0);  // the unit is closed and reopened
    EXPECT_EQ(units_.unit_of(path("a.dat")), std::nullopt);
    EXPECT_EQ(units_.unit_of(path("b.dat")), 10);
    std::string record;
    // Reading "B" shows that the reopened unit starts in the new file and keeps nothing of the one
    // it was connected to before.
    ASSERT_EQ(units_.read_record(10, record), common::IO_OK);
    EXPECT_EQ(record, "B");

    EXPECT_TRUE(common::UnitTable::exists(path("a.dat")));
    EXPECT_TRUE(common::UnitTable::exists(path("a.dat") + "    "));  // blank-padded name
    EXPECT_FALSE(common::UnitTable::exists(path("c.dat")));
    EXPECT_FALSE(common::UnitTable::exists(dir_.string()));  // a directory is no file
    EXPECT_FALSE(common::UnitTable::exists("   "));
}

TEST_F(UnitsTest, NamesWrittenForTheOriginalPlatformOpen) {
    fs::create_directories(dir_ / "Sub");
    write_file("Sub/File.DAT", "found\n");
    // Both the case and the separators differ from the name on disk, Sub/File.DAT. The existence
    // check and the open must resolve it alike, and the unit is then found under the name on disk.
    const std::string written = dir_.string() + "\\sub\\file.dat";
    EXPECT_TRUE(common::UnitTable::exists(written));
    ASSERT_EQ(units_.open(15, written, OpenStatus::old_file), 0) << units_.last_error();
    EXPECT_EQ(units_.unit_of(path("Sub/File.DAT")), 15);
    std::string record;
    ASSERT_EQ(units_.read_record(15, record), common::IO_OK);
    EXPECT_EQ(record, "found");
}

TEST_F(UnitsTest, CloseWithDeleteRemovesTheFile) {
    ASSERT_EQ(units_.open(16, path("gone.tmp"), OpenStatus::replace), 0);
    units_.write_record(16, "x");
    // The second argument asks for the file to be deleted with the close; without it, a named file
    // stays.
    units_.close(16, true);
    EXPECT_FALSE(fs::exists(dir_ / "gone.tmp"));
    EXPECT_FALSE(units_.is_open(16));
}

TEST_F(UnitsTest, FormattedAndListDirectedReadsAndWrites) {
    ASSERT_EQ(units_.open(17, path("fmt.dat"), OpenStatus::replace), 0);
    // I5 gives "   42" and F8.2 gives "    3.14", a first record of 13 characters. Only two
    // decimals are stored, so the read below returns 3.14.
    units_.write(17, "(I5,F8.2)", {42, 3.14159});
    units_.write(17, "(2I3)", {1, 2, 3});  // reversion: a second record
    // Written as plain text for the list-directed read further down: a comma and blanks separate
    // the values, D marks the exponent, and the quotes enclose a text.
    units_.write_record(17, "  7, 2.5D1  'name'");
    units_.rewind(17);
    int i = 0;
    double x = 0.0;
    // The field holds a decimal point, which takes precedence over the zero decimals of F8.0. The
    // widths 5 and 8 match those used for writing.
    EXPECT_EQ(units_.read(17, "(I5,F8.0)", {i, x}), common::IO_OK);
    EXPECT_EQ(i, 42);
    EXPECT_DOUBLE_EQ(x, 3.14);
    std::string record;
    EXPECT_EQ(units_.read_record(17, record), common::IO_OK);
    EXPECT_EQ(record, "  1  2");
    EXPECT_EQ(units_.read_record(17, record), common::IO_OK);
    EXPECT_EQ(record, "  3");
    std::string text;
    // The values are split by separators and not by column: 7 goes to i, 2.5D1 becomes 25.0, and
    // the text arrives without its quotes.
    EXPECT_EQ(units_.read_list(17, {i, x, text}), common::IO_OK);
    EXPECT_EQ(i, 7);
    EXPECT_DOUBLE_EQ(x, 25.0);
    EXPECT_EQ(text, "name");
    // All four records have been read, so a list that still needs a value meets the end of the
    // file.
    EXPECT_EQ(units_.read_list(17, {i}), common::IO_END);
    units_.close(17);
    EXPECT_EQ(read_file("fmt.dat"), "   42    3.14\n  1  2\n  3\n  7, 2.5D1  'name'\n");
}

TEST_F(UnitsTest, WriteProtectedInputIsReadAndAWriteStops) {
    // Root may write to a file whatever its permission bits say, so the stop expected below would
    // not happen.
    if (::geteuid() == 0) GTEST_SKIP() << "write protection does not hold for root";
    write_file("ro.dat", "only\n");
    fs::permissions(dir_ / "ro.dat", fs::perms::owner_read);
    ASSERT_EQ(units_.open(18, path("ro.dat"), OpenStatus::old_file), 0) << units_.last_error();
    std::string record;
    EXPECT_EQ(units_.read_record(18, record), common::IO_OK);
    EXPECT_EQ(record, "only");
    // The open itself succeeded, since reading is allowed; the missing write permission matters
    // only once a record is written.
    const common::Stop stop = stop_of([&] { units_.write_record(18, "x"); });
    EXPECT_EQ(stop.status, common::EXIT_ERROR);
    EXPECT_NE(stop.message.find("write-protected"), std::string::npos) << stop.message;
    units_.close(18);
    fs::permissions(dir_ / "ro.dat", fs::perms::owner_all);
    EXPECT_EQ(read_file("ro.dat"), "only\n");
}

// A file on a full device: the records sit in the stream's buffer until the
// close or flush writes them, and that write fails. Each way of ending the
// file is a write error naming it; run_main turns a normal end into status 1.
TEST_F(UnitsTest, RecordsThatCannotBeWrittenOnCloseOrFlushAreAWriteError) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no full device on this machine";
    const std::string message =
        "ERROR: cannot write to file /dev/full on unit 12: No space left on device";
    // The four ways share one table because they must give the same message. The two that act on
    // all units need unit 12 to be the one with an unwritten record.
    const std::pair<const char*, std::function<void()>> endings[] = {
        {"close", [&] { units_.close(12); }},
        {"flush", [&] { units_.flush(12); }},
        {"flush_all", [&] { units_.flush_all(); }},
        {"close_all", [&] { units_.close_all(); }},
    };
    for (const auto& [what, end] : endings) {
        SCOPED_TRACE(what);
        ASSERT_EQ(units_.open(12, "/dev/full", OpenStatus::replace), 0) << units_.last_error();
        // This write succeeds, as the short record fits in the buffer. The device refuses the data
        // only when the buffer is written out by the ending under test.
        units_.write_record(12, " a record that only the buffer holds");
        const common::Stop stop = stop_of(end);
        EXPECT_EQ(stop.status, common::EXIT_ERROR);
        EXPECT_EQ(stop.message, message);
        units_.close_all();  // a failed write is reported once, not again here
        EXPECT_FALSE(units_.is_open(12));
    }

    common::UnitTable units;
    // The body returns normally, and the failure appears only while run_main closes the units. The
    // result must then change from 0 to the error status.
    const int status = common::run_main(units, [&] {
        units.open_or_stop(13, path("kept.dat"), OpenStatus::replace);
        units.write_record(13, "kept");
        units.open_or_stop(12, "/dev/full", OpenStatus::replace);
        units.write_record(12, " result");
    });
    EXPECT_EQ(status, common::EXIT_ERROR);
    // The text is compared whole: the stops of the loop above were caught by stop_of and printed
    // nothing, so only this run's message and its end line may appear.
    EXPECT_EQ(out_.str(), message + "\n Program finished.\n");
    EXPECT_EQ(read_file("kept.dat"), "kept\n");  // the other units are still closed properly
}

// Input that would grow without bound: a record beyond 1 MiB stops the read
// with a message naming the file; an OLD file must be a regular file (or a
// pipe or terminal), so a device such as /dev/zero is refused at the open.
TEST_F(UnitsTest, OverLongRecordsAndDevicesAreRefused) {
    // The first record has exactly the permitted length and must be read in full; the second is
    // one character longer and must stop the read.
    write_file("long.dat", std::string(common::MAX_RECORD, 'x') + "\n" +
                               std::string(common::MAX_RECORD + 1, 'y') + "\n");
    ASSERT_EQ(units_.open(20, path("long.dat"), OpenStatus::old_file), 0);
    std::string record;
    EXPECT_EQ(units_.read_record(20, record), common::IO_OK);
    EXPECT_EQ(record.size(), common::MAX_RECORD);
    const common::Stop stop = stop_of([&] { units_.read_record(20, record); });
    EXPECT_EQ(stop.status, common::EXIT_ERROR);
    // The message names the resolved path of the file, so the expected text is built from the
    // canonical form and not from the path as passed.
    EXPECT_EQ(stop.message, "ERROR: record longer than 1 MiB in file " +
                                fs::weakly_canonical(path("long.dat")).string() + " on unit 20");

    // A plain return instead of a skip, because the checks on long.dat above have already run and
    // count.
    if (!fs::exists("/dev/zero")) return;
    EXPECT_NE(units_.open(21, "/dev/zero", OpenStatus::old_file), 0);
    EXPECT_EQ(units_.last_error(), "not a regular file: /dev/zero");
    EXPECT_FALSE(units_.is_open(21));
    // Opened otherwise, its endless first record still ends at the limit.
    ASSERT_EQ(units_.open(21, "/dev/zero", OpenStatus::unknown), 0);
    // The device delivers zero bytes without a line end, so the length limit is what ends this
    // read.
    EXPECT_EQ(stop_of([&] { units_.read_record(21, record); }).message,
              "ERROR: record longer than 1 MiB in file /dev/zero on unit 21");
}

}  // namespace
