// Loading of Calvex.stf into the property line table.
#include "calvex/jobinput/property_loading.h"

#include "calvex_test_support.h"

namespace calvex {
namespace {

using test::ConsoleScript;
using test::run_to_stop;

class PropertyLoadingTest : public test::JobFolderTest {
  protected:
    // Loads the property data for the job named in `record`.
    std::optional<common::Stop> load(const std::string& record = "job") {
        test::set_job(state, record);
        return run_to_stop([&] { load_property_data(state); });
    }
    State state;
};

std::vector<std::string> numbered(const std::string& prefix, int count) {
    std::vector<std::string> records;
    for (int i = 1; i <= count; ++i) records.push_back(prefix + std::to_string(i));
    return records;
}

TEST_F(PropertyLoadingTest, FindsTheMarkerBetweenTheRecordsOfRAndU) {
    std::vector<std::string> records = numbered("r", 10);
    records.push_back("###2D-Daten");
    const auto u = numbered("u", 400);
    records.insert(records.end(), u.begin(), u.end());
    test::write_property_file("Calvex.stf", records);
    ConsoleScript console("");
    ASSERT_FALSE(load());
    const PropertyLineTable& table = state.property_lines;
    EXPECT_EQ(table.n, 411);
    EXPECT_EQ(table.m, 11);
    ASSERT_EQ(table.records.size(), 411u);
    EXPECT_EQ(table.records[0], common::fixed_length("r1", 250));
    EXPECT_EQ(table.records[11], common::fixed_length("u1", 250));
    EXPECT_EQ(table.records[410], common::fixed_length("u400", 250));
    EXPECT_FALSE(state.units.is_open(UNIT_PROPERTY_FILE));
}

TEST_F(PropertyLoadingTest, TheLastMarkerCountsAndTextAroundItIsAllowed) {
    test::write_property_file("Calvex.stf",
                              {"a", "c ###2D-Daten first", "b", "text###2D-Daten more", "c"});
    ConsoleScript console("");
    ASSERT_FALSE(load());
    EXPECT_EQ(state.property_lines.m, 4);
}

TEST_F(PropertyLoadingTest, NoMarkerAndNoRecords) {
    test::write_property_file("Calvex.stf", {"a", "b"});
    ConsoleScript console("");
    ASSERT_FALSE(load());
    EXPECT_EQ(state.property_lines.m, 0);

    test::write_property_file("Calvex.stf", {});
    ASSERT_FALSE(load());
    EXPECT_EQ(state.property_lines.n, 0);
    EXPECT_EQ(state.property_lines.m, 0);
    EXPECT_TRUE(state.property_lines.records.empty());
}

TEST_F(PropertyLoadingTest, TheJobDirectoryComesBeforeTheWorkingDirectory) {
    test::write_property_file("Calvex.stf", {"working", "###2D-Daten"});
    test::write_property_file("Jobs/Calvex.stf", {"job", "dir", "###2D-Daten"});
    ConsoleScript console("");
    ASSERT_FALSE(load("jobs\\probe"));  // found whatever the case of the folder
    EXPECT_EQ(state.property_lines.m, 3);

    ASSERT_FALSE(load("elsewhere\\probe"));
    EXPECT_EQ(state.property_lines.m, 2);
}

TEST_F(PropertyLoadingTest, MissingFileStopsAfterAWait) {
    ConsoleScript console("\n");
    const auto stop = load();
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->status, common::EXIT_ERROR);
    EXPECT_TRUE(test::contains(console.output(), "\"Calvex.stf\""));
    EXPECT_EQ(console.unread_lines(), 0);
}

TEST_F(PropertyLoadingTest, AFileShorterThanItsHeaderStops) {
    test::write_property_file("Calvex.stf", {"a", "b"}, 3);
    ConsoleScript console("\n");
    const auto stop = load();
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->status, common::EXIT_ERROR);
    EXPECT_TRUE(
        test::contains(console.output(), " enthält nur          2 von          3 Datensätzen !"))
        << console.output();

    test::write_file("Calvex.stf", "ab");  // not even a header
    const auto header = load();
    ASSERT_TRUE(header);
    EXPECT_TRUE(test::contains(console.output(), "Kopf der Stoffdatendatei"));
}

TEST_F(PropertyLoadingTest, TheExampleJobCarriesPropertyDataForBothTechnologies) {
    std::filesystem::copy_file(
        std::filesystem::path(SUITE_SOURCE_DIR) / "data/Calvex.stf",
        "Calvex.stf");
    ConsoleScript console("");
    ASSERT_FALSE(load());
    const PropertyLineTable& table = state.property_lines;
    ASSERT_GT(table.m, 1);
    EXPECT_GT(table.n, table.m);
    // Both sides begin with the date block the property readers expect.
    EXPECT_EQ(common::trim_right(table.records[2]), "21 10 2014");
    EXPECT_EQ(common::trim_right(table.records[static_cast<std::size_t>(table.m) + 2]),
              "21 10 2014");
    EXPECT_EQ(common::trim_right(table.records.back()), "#eof");
}

// The records of a property data file each followed by `end` (the last one
// too when `last_too`), as a transfer in text mode leaves the file.
std::string with_line_ends(const std::string& binary, const std::string& end, bool last_too) {
    std::string text = binary.substr(0, 4);
    const std::size_t n = (binary.size() - 4) / PROPERTY_RECORD_LENGTH;
    for (std::size_t i = 0; i < n; ++i) {
        text += binary.substr(4 + i * PROPERTY_RECORD_LENGTH, PROPERTY_RECORD_LENGTH);
        if (i + 1 < n || last_too) text += end;
    }
    return text;
}

// Records separated by CR LF (or LF) read as the binary layout does: the
// shipped data give the same table (once they gave an internal error in a
// ring-pipe job, the records read out of step).
TEST_F(PropertyLoadingTest, RecordsEndingWithCrLfOrLfReadLikeTheBinaryLayout) {
    const std::string binary =
        test::read_file(std::filesystem::path(SUITE_SOURCE_DIR) / "data/Calvex.stf");
    test::write_file("Calvex.stf", binary);
    ConsoleScript console("");
    ASSERT_FALSE(load());
    const PropertyLineTable expected = state.property_lines;
    for (const auto& [end, last_too] : {std::pair<std::string, bool>{"\r\n", true},
                                        {"\r\n", false},
                                        {"\n", true},
                                        {"\n", false}}) {
        SCOPED_TRACE(std::to_string(end.size()) +
                     (last_too ? " after every record" : " between records"));
        state.property_lines = PropertyLineTable();
        test::write_file("Calvex.stf", with_line_ends(binary, end, last_too));
        ASSERT_FALSE(load());
        EXPECT_EQ(state.property_lines.n, expected.n);
        EXPECT_EQ(state.property_lines.m, expected.m);
        EXPECT_EQ(state.property_lines.records, expected.records);
    }
}

// A line end inside a record reads as a blank; a file of CR LF records whose
// line end is missing after one record stops with the message naming it.
TEST_F(PropertyLoadingTest, LineEndsInsideAndBetweenRecords) {
    test::write_property_file("Calvex.stf", {"21 10 2014\r\n", "#eof"});
    ConsoleScript console("\n");
    ASSERT_FALSE(load());
    EXPECT_EQ(state.property_lines.records[0], common::fixed_length("21 10 2014", 250));

    std::string file = with_line_ends(test::read_file("Calvex.stf"), "\r\n", true);
    std::string shifted = file;
    shifted[4 + 2 * 252 - 2] = 'x';  // the second record ends with "x\n"
    test::write_file("Calvex.stf", shifted);
    state.property_lines = PropertyLineTable();
    const auto stop = load();
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->status, common::EXIT_ERROR);
    EXPECT_TRUE(
        test::contains(console.output(),
                       " FEHLER: Stoffdatendatei \"Calvex.stf\", Datensatz          2 endet "
                       "nicht mit CR LF wie die Datensätze davor !"))
        << console.output();
}

}  // namespace
}  // namespace calvex
