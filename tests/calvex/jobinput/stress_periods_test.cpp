// STRESSEIN and STRESSDIA: the stress periods asked on the console and the
// thermal response test file.
#include "calvex/jobinput/stress_periods.h"

#include "calvex_test_support.h"

namespace calvex {
namespace {

using test::ConsoleScript;
using test::contains;
using test::run_to_stop;

class StressPeriodsTest : public test::JobFolderTest {
  protected:
    void SetUp() override {
        test::JobFolderTest::SetUp();
        test::set_job(state, "job");
        test::prepare_job_input(state, job);
    }
    void periods(int n, char medium, char plant, char circulation) {
        state.ewscom.nstress = n;
        job.MEDBUCH = medium;
        job.ANLTYP = {plant, circulation};
    }
    std::array<double, 5> row(int i) const {
        return {job.stress(i, 1), job.stress(i, 2), job.stress(i, 3), job.stress(i, 4),
                job.stress(i, 5)};
    }
    State state;
    JobValues job;
};

TEST_F(StressPeriodsTest, WaterAsksFormDWithoutAHeadQuestion) {
    periods(4, 'w', 'h', 'z');
    state.ewscom.ITSY = 0;
    ConsoleScript console(
        test::lines({"10, 0, 5, 5, 0.3", "20 0 6 5 0.3", "30,0,5,6,0", "", "40"}));
    STRESSEIN(state, job);
    EXPECT_EQ(state.ewscom.ITSY, 1);
    // A zero power with circulation gets the single-precision 1e-5 with the
    // direction of the heat flow; equal temperatures give cooling.
    EXPECT_EQ(row(1), (std::array<double, 5>{10, -9.999999747378752e-06, 5, 5, 0.3}));
    EXPECT_EQ(row(2), (std::array<double, 5>{20, 9.999999747378752e-06, 6, 5, 0.3}));
    EXPECT_EQ(row(3), (std::array<double, 5>{30, 0, 5, 6, 0}));
    // An empty answer is a row of zeros: a period ending at 0 is asked again;
    // the missing words of an answer read 0.
    EXPECT_EQ(row(4), (std::array<double, 5>{40, 0, 0, 0, 0}));
    EXPECT_EQ(state.ewscom.Tminn, 0.0);
    EXPECT_EQ(state.ewscom.Tmaxx, 6.0);
    const std::string out = console.output();
    EXPECT_FALSE(contains(out, "Kopfdruck"));
    EXPECT_TRUE(contains(out,
                         " Stressperiode =    3, Medium = w, Typ = h\n"
                         "  Endzeit (Tage), WÄRME-/KÄLTEleistung, (kW, >0:Wärme, <0:Kälte), "
                         "min.Injektionstemperatur (°C)\n"
                         "  Max.Temp. der Klimaanlage (°C), Zirkulationsrate Wasser (l/s) ?\n"));
}

TEST_F(StressPeriodsTest, AnUnreadableWordAsksThePeriodAgain) {
    // A word that is no number, and one that is not a finite number.
    for (const char* bad : {"10, fünf", "10, nan, 5", "10, -5, 1e999", "Inf"}) {
        SCOPED_TRACE(bad);
        periods(1, 'w', 'k', 'z');
        ConsoleScript console(test::lines({bad, "10, -5, 8, 12, 0.2"}));
        STRESSEIN(state, job);
        EXPECT_EQ(row(1), (std::array<double, 5>{10, -5, 8, 12, 0.2}));
        std::string out = console.output();
        EXPECT_NE(out.find("Stressperiode =    1"), out.rfind("Stressperiode =    1"));
    }
}

// A period must end after the one before, and each value lie in its range:
// an end time, a power or a head temperature of 1e300 once ran on to tables
// of NaN, and a period ending before the previous one ran backwards in time.
// At a terminal the period is asked again with the refusal; answers from a
// file stop the run (status 2) at the refusal.
TEST_F(StressPeriodsTest, APeriodEndingTooEarlyOrAValueOutsideItsRangeIsRefused) {
    const struct {
        const char* answer;
        std::string refusal;
    } cases[] = {
        {"5, 5, 8, 12, 0.2", " FEHLER: Endzeit nicht grösser als die der Periode davor"},
        {"10, 5, 8, 12, 0.2", " FEHLER: Endzeit nicht grösser als die der Periode davor"},
        {"1e300, 5, 8, 12, 0.2",
         " FEHLER: Endzeit = 1e+300 (erlaubt: > 0 bis 100000 Tage), Eingabe wiederholen !"},
        {"20, 1e300, 8, 12, 0.2",
         " FEHLER: Leistung = 1e+300 (erlaubt: -1e+06 bis 1e+06), Eingabe wiederholen !"},
        {"20, 5, 2147483648, 12, 0.2",
         " FEHLER: Kopftemperatur/-druck = 2.14748e+09 (erlaubt: > -273.15 bis 500 °C), Eingabe "
         "wiederholen !"},
        {"20, 5, 8, 12, -1", " FEHLER: Zirkulationsrate = -1 (erlaubt: 0 bis 1e+06)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        periods(2, 'w', 'k', 'z');
        ConsoleScript console(test::lines({"10, 5, 8, 12, 0.2", c.answer, "20, 5, 8, 12, 0.2"}));
        STRESSEIN(state, job);
        EXPECT_EQ(row(2), (std::array<double, 5>{20, 5, 8, 12, 0.2}));
        const std::string out = console.output();
        EXPECT_TRUE(contains(out, common::console::utf8_to_cp1252(c.refusal))) << out;
        EXPECT_NE(out.find("Stressperiode =    2"), out.rfind("Stressperiode =    2"))
            << "period 2 asked again";

        periods(2, 'w', 'k', 'z');
        ConsoleScript from_file(test::lines({"10, 5, 8, 12, 0.2", c.answer, "20, 5, 8, 12, 0.2"}),
                                false);
        const auto stop = run_to_stop([&] { STRESSEIN(state, job); });
        ASSERT_TRUE(stop);
        EXPECT_EQ(stop->status, common::EXIT_INPUT_ENDED);
    }
    // A head pressure (bar) is no temperature.
    periods(1, 'p', 'k', 'g');
    ConsoleScript console(test::lines({"p", "10, 5, 600, 12, 0.2"}));
    STRESSEIN(state, job);
    EXPECT_EQ(job.stress(1, 3), 600.0);
}

// Only air conditioning (k) cools: a cooling power typed for a plant that
// heats (building, surface) is asked again with the message; plant k takes
// it. The zero power of
// a circulation without load keeps its tiny cooling direction everywhere.
TEST_F(StressPeriodsTest, CoolingForAPlantThatOnlyHeatsIsAskedAgain) {
    const std::string refused = common::console::utf8_to_cp1252(
        " FEHLER: Kälteleistung (< 0) nur bei Klimatisierung (k) möglich, Eingabe wiederholen !\n");
    for (char plant : {'h', 'o'}) {
        SCOPED_TRACE(plant);
        periods(2, 'w', plant, 'z');
        ConsoleScript console(
            test::lines({"10, -5, 8, 12, 0.2", "10, 5, 8, 12, 0.2", "20, 0, 5, 5, 0.3"}));
        STRESSEIN(state, job);
        EXPECT_EQ(row(1), (std::array<double, 5>{10, 5, 8, 12, 0.2}));
        EXPECT_EQ(job.stress(2, 2), -double(1.0e-5f));
        EXPECT_TRUE(contains(console.output(), refused));
    }
    periods(1, 'w', 'k', 'z');
    ConsoleScript console(test::lines({"10, -5, 8, 12, 0.2"}));
    STRESSEIN(state, job);
    EXPECT_EQ(job.stress(1, 2), -5.0);
    EXPECT_FALSE(contains(console.output(), refused));
}

TEST_F(StressPeriodsTest, RefrigerantWithHeadPressureUsesFormI) {
    periods(1, 'p', 'h', 'n');
    ConsoleScript console(test::lines({"P", "10, 3, 2.5, 7, 9"}));
    STRESSEIN(state, job);
    EXPECT_EQ(state.ewscom.ITSY, 0);
    EXPECT_EQ(row(1), (std::array<double, 5>{10, 3, 2.5, 0, 0}));
    EXPECT_EQ(state.ewscom.Tminn, 1.0e20);  // pressures do not touch the range
    EXPECT_EQ(state.ewscom.Tmaxx, -1.0e20);
    EXPECT_TRUE(contains(console.output(),
                         "\n Eingabe von Kopftemperatur (T) oder Kopfdruck (p) ?\n"
                         " Stressperiode =    1, Medium = p, Typ = h, Kopfbedingung = p\n"
                         "  Endzeit (Tage), WÄRME-/KÄLTEleistung (kW, >0:Wärme, <0:Kälte), "
                         "Kopfdruck (bar Überdruck) ?\n"));
}

TEST_F(StressPeriodsTest, RefrigerantFormsByHeadConditionAndCirculation) {
    struct Case {
        char circulation;
        const char* head;
        const char* prompt_end;
        std::array<double, 5> row;
    };
    const Case cases[] = {
        {'z', "t", "Kopftemperatur (°C)\n  Max.Temp.", {1, 2, 3, 4, 5}},        // f
        {'d', "", "Kopftemperatur (°C) ?\n", {1, 2, 3, 4, 0}},                  // g
        {'g', "p", "Kopfdruck (bar Überdruck)\n  Max.Temp.", {1, 2, 3, 4, 5}},  // h
    };
    for (const Case& c : cases) {
        periods(1, 'e', 'k', c.circulation);
        ConsoleScript console(test::lines({c.head, "1 2 3 4 5"}));
        STRESSEIN(state, job);
        EXPECT_EQ(row(1), c.row) << c.circulation;
        EXPECT_TRUE(contains(console.output(), c.prompt_end)) << c.circulation;
    }
}

TEST_F(StressPeriodsTest, ANegativeColumnFourWidensTheUpperBound) {
    periods(2, 'w', 'k', 'u');
    ConsoleScript console(test::lines({"10, 5, 8, -2, 0.3", "20 -5 9 30 0.3"}));
    STRESSEIN(state, job);
    EXPECT_EQ(state.ewscom.Tminn, 8.0);
    EXPECT_EQ(state.ewscom.Tmaxx, 9.0);
}

// A thermal response test file: every n-th data line is a period.
std::string measurement_file(int data_lines) {
    std::string text = "c Thermal Response Test\n! Zeit Tin Tout Rate\n";
    for (int i = 1; i <= data_lines; ++i) {
        text += std::to_string(600 * i) + "  " + std::to_string(10 + i) + ".5  " +
                std::to_string(12 - i % 3) + ".0  0.25\n";
    }
    return text;
}

TEST_F(StressPeriodsTest, MeasurementFileWithFewerPointsThanAsked) {
    test::write_file("trt.mes", measurement_file(10));
    periods(5, 'w', 'h', 'u');
    ConsoleScript console(test::lines({"3"}));
    STRESSDIA(state, job, "trt.mes");
    EXPECT_EQ(state.ewscom.nstress, 3);
    EXPECT_EQ(job.stress(1, 1), 1800.0);  // data lines 3, 6 and 9
    EXPECT_EQ(job.stress(2, 1), 3600.0);
    EXPECT_EQ(job.stress(3, 1), 5400.0);
    EXPECT_EQ(job.stress(3, 3), 19.5);
    EXPECT_EQ(job.stress(3, 4), 12.0);
    EXPECT_EQ(job.stress(3, 5), 0.25);
    EXPECT_EQ(job.stress(4, 1), 0.0);
    const std::string out = console.output();
    EXPECT_TRUE(contains(
        out,
        "  Zeit (sec), T-input,  T-output (°C), Zirkulationsrate (l/s)   aus Mess-Datei lesen !\n"
        " Jeder wievielter Messwert soll eingelesen werden (1,2,3...) ?\n"));
    EXPECT_TRUE(
        contains(out, " Es wurden nur      3 Messzeitpunkte von gewünschten      5 gefunden !\n"));
    EXPECT_FALSE(state.units.is_open(UNIT_MEASUREMENT_FILE));
}

TEST_F(StressPeriodsTest, HeatFlowDirectionComparesWithThePointBefore) {
    test::write_file("trt.mes", "C comment\n100 12 10 0.3\n200 10 13 0.3\n300 15 11 0.3\n");
    periods(3, 'w', 'h', 'u');
    ConsoleScript console(test::lines({"1"}));
    STRESSDIA(state, job, "trt.mes");
    EXPECT_EQ(state.ewscom.nstress, 3);
    EXPECT_EQ(job.stress(1, 2), -100.0);  // its own input 12 above its output 10
    EXPECT_EQ(job.stress(2, 2), 100.0);   // input 12 of point 1 below the output 13
    EXPECT_EQ(job.stress(3, 2), 100.0);   // input 10 of point 2 below 11, although 15 > 11
}

TEST_F(StressPeriodsTest, NonNumericDataLineIsReportedWithItsLineNumber) {
    test::write_file("trt.mes", "c head\n100 12 10 0.3\n200 x 11 0.3\n300 10 9.5 0.3\n");
    periods(3, 'w', 'h', 'u');
    ConsoleScript console(test::lines({"1", ""}));
    STRESSDIA(state, job, "trt.mes");
    EXPECT_EQ(state.ewscom.nstress, 1);  // the periods end with the row read so far
    EXPECT_EQ(job.stress(1, 1), 100.0);
    EXPECT_EQ(job.stress(2, 1), 0.0);
    const std::string out = console.output();
    EXPECT_TRUE(contains(out, " ERROR beim Einlesen Mess-Datei in Zeile            3\n"));
    EXPECT_TRUE(contains(out, "  Vorletzte Zeile = 100 12 10 0.3\n"));
    EXPECT_EQ(console.unread_lines(), 0);
    EXPECT_FALSE(state.units.is_open(UNIT_MEASUREMENT_FILE));
}

// A measured point beyond its plausible range stops the run (status 1) with
// the reader's message naming the file, the line and the value.
TEST_F(StressPeriodsTest, MeasuredValueOutsideItsRangeStops) {
    struct Case {
        const char* line3;
        const char* reason;
    };
    const Case cases[] = {
        {"1e300 12 10 0.3", "Zeit = 1e+300 (erlaubt: > 0 bis 8.64e+09 s)"},
        {"-1 12 10 0.3", "Zeit = -1 (erlaubt: > 0 bis 8.64e+09 s)"},
        {"50 12 10 0.3", "Zeit nicht gr"},
        {"200 1e300 10 0.3", "T-input = 1e+300 (erlaubt: > -273.15 bis 500 "},
        {"200 12 -300 0.3", "T-output = -300 (erlaubt: > -273.15 bis 500 "},
        {"200 12 10 -1", "Zirkulationsrate = -1 (erlaubt: 0 bis 1e+06)"},
        {"200 12 10 2147483648", "Zirkulationsrate = 2.14748e+09 (erlaubt: 0 bis 1e+06)"},
    };
    for (const Case& c : cases) {
        test::write_file("trt.mes", std::string("c head\n100 12 10 0.3\n") + c.line3 + "\n");
        periods(3, 'w', 'h', 'u');
        ConsoleScript console(test::lines({"1", ""}));
        const auto stop = run_to_stop([&] { STRESSDIA(state, job, "trt.mes"); });
        ASSERT_TRUE(stop) << c.line3;
        EXPECT_EQ(stop->status, common::EXIT_ERROR);
        EXPECT_TRUE(contains(console.output(), std::string(" Lesefehler in STRESSDIA: Datei trt.mes, "
                                                           "Zeile        3: ") + c.reason))
            << console.output();
        state.units.close_all();
    }
}

TEST_F(StressPeriodsTest, EveryNthValueAndComments) {
    test::write_file("trt.mes", "c\n1 1 1 1\n!x\n2 2 2 2\nC\n3 3 3 3\n");
    periods(10, 'w', 'h', 'u');
    {
        ConsoleScript console(test::lines({"zwei", "1"}));  // unreadable n: asked again
        STRESSDIA(state, job, "trt.mes");
        EXPECT_EQ(state.ewscom.nstress, 3);
        EXPECT_EQ(job.stress(3, 1), 3.0);
    }
    periods(10, 'w', 'h', 'u');
    {
        ConsoleScript console(test::lines({"0"}));  // n of 0 stores nothing
        STRESSDIA(state, job, "trt.mes");
        EXPECT_EQ(state.ewscom.nstress, 0);
    }
}

TEST_F(StressPeriodsTest, MissingMeasurementFileStops) {
    periods(3, 'w', 'h', 'u');
    ConsoleScript console("\n");
    const auto stop = run_to_stop([&] { STRESSDIA(state, job, "fehlt.mes"); });
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->status, common::EXIT_ERROR);
    EXPECT_TRUE(contains(console.output(), " ERROR: File existiert nicht: fehlt.mes"))
        << console.output();
}

TEST_F(StressPeriodsTest, RefrigerantResponseTestAsksThePeriods) {
    test::write_file("trt.mes", "");
    periods(1, 'p', 'k', 'g');
    // Circulation g with a head temperature is form f (five words); a word
    // that does not read asks the period again.
    ConsoleScript console(test::lines({"t", "1 x 3", "5, 2, 7, 4, 1"}));
    STRESSDIA(state, job, "trt.mes");
    EXPECT_EQ(row(1), (std::array<double, 5>{5, 2, 7, 4, 1}));
    EXPECT_EQ(state.ewscom.Tminn, 7.0);
    EXPECT_EQ(console.unread_lines(), 0);
}

}  // namespace
}  // namespace calvex
