// Tests of the restart file of technology u: the byte layout of a save, the
// round trip of a 30 x 60 grid, the widening of the temperature limits, the
// load notice, files of another size and an interrupted save; a save that
// fails and files of values that are not finite or make no sense.
#include "calvex/utube/restart_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>

#include "utube_test_support.h"

namespace calvex {
namespace {

using test::ConsoleScript;
using test::contains;

constexpr int IMA = 30, KMA = 60;

template <class T>
T value_at(const std::string& bytes, std::size_t offset) {
    T v{};
    std::memcpy(&v, bytes.data() + offset, sizeof(T));
    return v;
}

template <class T>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

class UTubeRestartFileTest : public test::UTubeJobTest {
  protected:
    void SetUp() override {
        UTubeJobTest::SetUp();
        state.ewscom.ima = IMA;
        state.ewscom.kma = KMA;
        state.ewscom.Tminn = -5.0;
        state.ewscom.Tmaxx = 40.0;
        allocate_utube_arrays(state.ewscom, a);
        fill(a);
        run.restart_file = "job_h2o.sav";
        run.ENERGSUM = 1.0 / 3.0;
        run.KPER = 7;
    }
    // Values that differ in every cell and use all bits of the mantissa.
    static void fill(UTubeArrays& x) {
        for (std::size_t c = 0; c < x.TEMP.size(); ++c) {
            const double t = static_cast<double>(c);
            x.TEMP[c] = 10.0 + std::sin(t) * 7.0;
            x.RA[c] = 0.1 + t / 7.0;
            x.R[c] = 0.05 + t / 11.0;
            x.DR[c] = 1.0 / (t + 3.0);
            x.DZ[c] = 2.0 + 1.0 / (t + 1.0);
            x.ZELLTYP[c] = static_cast<int>(c % 7) - 3;
            x.EISDAT[c] = -t / 13.0;
            x.EISDAT[c + x.TEMP.size()] = t * 1e-7;
        }
        for (std::size_t c = 0; c < x.ZKO.size(); ++c) x.ZKO[c] = -static_cast<double>(c) / 9.0;
    }
    void clear(UTubeArrays& x) {
        for (auto* v : {&x.TEMP, &x.RA, &x.R, &x.DR, &x.DZ, &x.ZKO, &x.EISDAT})
            std::fill(v->begin(), v->end(), 0.0);
        std::fill(x.ZELLTYP.begin(), x.ZELLTYP.end(), 0);
        run.ENERGSUM = 0.0;
    }
    void save() {
        char letter = 's';
        SAVTEMP(state, run, a, letter);
        EXPECT_EQ(letter, 's');
    }
    // A load that must stop: the console, the error file and the letter after it.
    void expect_read_error() {
        ConsoleScript console("\n");
        char letter = 'l';
        const auto stop = test::run_to_stop([&] { SAVTEMP(state, run, a, letter); });
        ASSERT_TRUE(stop.has_value());
        EXPECT_EQ(stop->status, common::EXIT_ERROR);
        EXPECT_EQ(letter, 'l');
        EXPECT_TRUE(contains(console.output(), "    ERROR beim Lesen der Datei: \n" +
                                                   common::fixed_length("job_h2o.sav", 80) + "\n"));
        EXPECT_EQ(console.unread_lines(), 0);
        EXPECT_TRUE(test::any_line_is(error_file(), "    ERROR beim Lesen der Datei: "));
    }
    UTubeArrays a;
    UTubeRun run;
};

TEST_F(UTubeRestartFileTest, SaveWritesTheLayoutOfTheFile) {
    save();
    const std::string bytes = test::read_file("job_h2o.sav");
    ASSERT_EQ(bytes.size(), 122652u);
    EXPECT_EQ(restart_file_size(IMA, KMA), 122652u);
    const std::size_t n = IMA * KMA;
    EXPECT_EQ(value_at<std::int32_t>(bytes, 0), 7);
    EXPECT_EQ(value_at<double>(bytes, 4), 1.0 / 3.0);
    // Cell 2: TEMP, RA, R, DR, DZ together.
    const std::size_t cell2 = 12 + 40;
    EXPECT_EQ(value_at<double>(bytes, cell2), a.TEMP[1]);
    EXPECT_EQ(value_at<double>(bytes, cell2 + 8), a.RA[1]);
    EXPECT_EQ(value_at<double>(bytes, cell2 + 16), a.R[1]);
    EXPECT_EQ(value_at<double>(bytes, cell2 + 24), a.DR[1]);
    EXPECT_EQ(value_at<double>(bytes, cell2 + 32), a.DZ[1]);
    const std::size_t zko = 12 + 40 * n;
    EXPECT_EQ(value_at<double>(bytes, zko + 8 * (IMA * (KMA + 1) - 1)), a.ZKO.back());
    const std::size_t types = zko + 8 * IMA * (KMA + 1);
    EXPECT_EQ(value_at<std::int32_t>(bytes, types + 4 * 5), a.ZELLTYP[5]);
    const std::size_t ice = types + 4 * n;
    EXPECT_EQ(value_at<double>(bytes, ice + 8 * 3), a.EISDAT[3]);
    EXPECT_EQ(value_at<double>(bytes, ice + 8 * (n + 3)), a.EISDAT[n + 3]);
    EXPECT_FALSE(std::filesystem::exists(restart_temporary_name("job_h2o.sav")));
}

TEST_F(UTubeRestartFileTest, LoadRestoresTheSavedStateBitForBit) {
    a.TEMP[17] = std::numeric_limits<double>::denorm_min();
    a.TEMP[18] = -0.0;
    save();
    const UTubeArrays saved = a;
    clear(a);
    run.KPER = 3;
    const int warnings = state.ewscom.NWARN;
    ConsoleScript console("");
    char letter = 'l';
    SAVTEMP(state, run, a, letter);
    EXPECT_EQ(letter, 's');
    EXPECT_EQ(run.KPER, 3);
    EXPECT_EQ(run.ENERGSUM, 1.0 / 3.0);
    EXPECT_EQ(state.ewscom.NWARN, warnings + 1);
    EXPECT_TRUE(same_bits(a.TEMP, saved.TEMP));
    EXPECT_TRUE(same_bits(a.RA, saved.RA));
    EXPECT_TRUE(same_bits(a.R, saved.R));
    EXPECT_TRUE(same_bits(a.DR, saved.DR));
    EXPECT_TRUE(same_bits(a.DZ, saved.DZ));
    EXPECT_TRUE(same_bits(a.ZKO, saved.ZKO));
    EXPECT_TRUE(same_bits(a.ZELLTYP, saved.ZELLTYP));
    EXPECT_TRUE(same_bits(a.EISDAT, saved.EISDAT));

    const std::vector<std::string> notice = {
        " ATTENTION: Initiale Temperatur gelesen für Stress Periode    7 von Datei ",
        " " + common::fixed_length("job_h2o.sav", 80) + "!",
        " ACHTUNG: nach dem Einlesen wird die Datei überschrieben !"};
    std::string expected;
    for (const std::string& line : notice) expected += line + "\n";
    EXPECT_EQ(console.output(), expected);
    EXPECT_EQ(error_file(), notice);

    // Saving the loaded state again gives the same bytes.
    const std::string first = test::read_file("job_h2o.sav");
    run.KPER = 7;
    save();
    EXPECT_EQ(test::read_file("job_h2o.sav"), first);
}

TEST_F(UTubeRestartFileTest, LoadWidensTheTemperatureLimitsOnlyWhereNeeded) {
    const auto [low, high] = std::minmax_element(a.TEMP.begin(), a.TEMP.end());
    const double lowest = *low, highest = *high;
    save();
    struct Case {
        double Tminn, Tmaxx, expected_min, expected_max;
    };
    const Case cases[] = {
        {-5.0, 40.0, -5.0, 40.0},        // already enclosing: unchanged
        {1e20, -1e20, lowest, highest},  // the presets: the loaded extremes
        {lowest, highest, lowest, highest}, {10.0, 11.0, lowest, highest},
        {-5.0, 11.0, -5.0, highest},
    };
    for (const Case& c : cases) {
        state.ewscom.Tminn = c.Tminn;
        state.ewscom.Tmaxx = c.Tmaxx;
        ConsoleScript console("");
        char letter = 'l';
        SAVTEMP(state, run, a, letter);
        EXPECT_EQ(state.ewscom.Tminn, c.expected_min) << c.Tminn;
        EXPECT_EQ(state.ewscom.Tmaxx, c.expected_max) << c.Tmaxx;
    }
}

TEST_F(UTubeRestartFileTest, AFileOfAnotherSizeStopsWithTheReadError) {
    save();
    const std::string bytes = test::read_file("job_h2o.sav");
    for (const std::string& wrong :
         {bytes.substr(0, bytes.size() - 1), bytes + std::string(8, '\0'), std::string()}) {
        test::write_file("job_h2o.sav", wrong);
        SCOPED_TRACE(wrong.size());
        expect_read_error();
    }
    // A grid of another shape with the same number of cells is refused too.
    test::write_file("job_h2o.sav", bytes);
    state.ewscom.ima = 60;
    state.ewscom.kma = 30;
    allocate_utube_arrays(state.ewscom, a);
    expect_read_error();
}

TEST_F(UTubeRestartFileTest, AnInterruptedSaveLeavesTheOldFileLoadable) {
    save();
    const std::string old = test::read_file("job_h2o.sav");
    const UTubeArrays saved = a;
    // A save that ended after a part of its temporary file.
    const std::string temporary = restart_temporary_name("job_h2o.sav");
    test::write_file(temporary, old.substr(0, 1000));
    clear(a);
    ConsoleScript console("");
    char letter = 'l';
    SAVTEMP(state, run, a, letter);
    EXPECT_TRUE(same_bits(a.TEMP, saved.TEMP));
    EXPECT_TRUE(same_bits(a.EISDAT, saved.EISDAT));
    // The next save replaces both.
    a.TEMP[0] = 99.0;
    run.KPER = 8;
    save();
    EXPECT_FALSE(std::filesystem::exists(temporary));
    const std::string bytes = test::read_file("job_h2o.sav");
    ASSERT_EQ(bytes.size(), old.size());
    EXPECT_EQ(value_at<std::int32_t>(bytes, 0), 8);
    EXPECT_EQ(value_at<double>(bytes, 12), 99.0);
}

// A save that cannot write its new file (a folder in the way of the
// temporary beside it) or cannot put it in place (a folder of the file's
// name) stops the run naming the file; the old file stays whole and no
// temporary file is left behind.
TEST_F(UTubeRestartFileTest, AFailedSaveStopsAndKeepsTheOldFile) {
    save();
    const std::string old = test::read_file("job_h2o.sav");
    a.TEMP[0] = 99.0;
    std::filesystem::create_directories("job_h2o.sav.neu/inside");
    {
        ConsoleScript console("");
        const auto stop = test::run_to_stop([&] { save(); });
        ASSERT_TRUE(stop.has_value());
        EXPECT_EQ(stop->status, common::EXIT_ERROR);
        EXPECT_TRUE(contains(console.output(), " FEHLER: Datei job_h2o.sav nicht ersetzt: "));
        EXPECT_TRUE(test::any_line_is(error_file(), " FEHLER: Datei job_h2o.sav nicht ersetzt: Is a directory"));
        EXPECT_EQ(test::read_file("job_h2o.sav"), old);
    }
    std::filesystem::remove_all("job_h2o.sav.neu");
    std::filesystem::remove("job_h2o.sav");
    std::filesystem::create_directories("job_h2o.sav/inside");
    ConsoleScript console("");
    const auto stop = test::run_to_stop([&] { save(); });
    ASSERT_TRUE(stop.has_value());
    EXPECT_EQ(stop->status, common::EXIT_ERROR);
    EXPECT_TRUE(contains(console.output(), " FEHLER: Datei job_h2o.sav nicht ersetzt: "));
    EXPECT_FALSE(std::filesystem::exists(restart_temporary_name("job_h2o.sav")));
    EXPECT_TRUE(std::filesystem::exists("job_h2o.sav/inside"));
}

// A file holding a value that is not finite or makes no sense is refused
// with the read error naming the file; the file is kept as it is.
TEST_F(UTubeRestartFileTest, NonFiniteOrMeaninglessValuesAreRefused) {
    struct Case {
        const char* what;
        std::vector<double> UTubeArrays::*field;
        std::size_t at;
        double value;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"temperature NaN", &UTubeArrays::TEMP, 5, nan},
        {"temperature +Inf", &UTubeArrays::TEMP, 0, inf},
        {"temperature below absolute zero", &UTubeArrays::TEMP, 9, -300.0},
        {"outer radius -Inf", &UTubeArrays::RA, 2, -inf},
        {"centre radius 0", &UTubeArrays::R, 3, 0.0},
        {"negative width", &UTubeArrays::DR, 4, -0.1},
        {"cell height 0", &UTubeArrays::DZ, 6, 0.0},
        {"node depth NaN", &UTubeArrays::ZKO, 7, nan},
        {"latent heat NaN", &UTubeArrays::EISDAT, 8, nan},
        // Huge finite values: a temperature of 1e300 once booked -2.1e292 MWh.
        {"temperature 1e300", &UTubeArrays::TEMP, 4, 1e300},
        {"temperature 501", &UTubeArrays::TEMP, 4, 501.0},
        {"outer radius 1e300", &UTubeArrays::RA, 2, 1e300},
        {"cell height 2147483648", &UTubeArrays::DZ, 1, 2147483648.0},
        {"node depth -1e300", &UTubeArrays::ZKO, 7, -1e300},
        {"heat inflow 1e300", &UTubeArrays::EISDAT, 8 + IMA * KMA, 1e300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fill(a);
        (a.*c.field)[c.at] = c.value;
        save();
        const std::string bytes = test::read_file("job_h2o.sav");
        expect_read_error();
        EXPECT_EQ(test::read_file("job_h2o.sav"), bytes);
    }
    fill(a);
    for (double energy : {-std::numeric_limits<double>::infinity(), 1e300}) {
        SCOPED_TRACE(energy);
        run.ENERGSUM = energy;
        save();
        expect_read_error();
    }
    // The saved period: one of a period table.
    run.ENERGSUM = 0.0;
    for (int period : {0, -1, MAX_STRESS_PERIODS + 1}) {
        SCOPED_TRACE(period);
        run.KPER = period;
        save();
        const std::string bytes = test::read_file("job_h2o.sav");
        expect_read_error();
        EXPECT_EQ(test::read_file("job_h2o.sav"), bytes);
    }
}

TEST_F(UTubeRestartFileTest, AnotherLetterNeitherCreatesNorChangesTheFile) {
    char letter = 'n';
    SAVTEMP(state, run, a, letter);
    EXPECT_FALSE(std::filesystem::exists("job_h2o.sav"));
    save();
    const std::string bytes = test::read_file("job_h2o.sav");
    clear(a);
    SAVTEMP(state, run, a, letter);
    EXPECT_EQ(letter, 'n');
    EXPECT_EQ(test::read_file("job_h2o.sav"), bytes);
    EXPECT_EQ(a.TEMP[0], 0.0);
}

}  // namespace
}  // namespace calvex
