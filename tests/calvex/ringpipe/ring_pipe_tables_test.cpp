// The result tables of technology r: header text and line widths, the
// NSONDEN factor, the yearly line within 0.01 s of its mark, the scaling of
// short months in <job>_h2o.kum and the stop on a wrong print level.
#include "calvex/ringpipe/ring_pipe_tables.h"

#include "calvex_test_support.h"

namespace calvex::ringpipe {
namespace {

using test::ConsoleScript;

constexpr const char* kHeader =
    "   Zeit,d    Druck,bar  Pgeoth    P-wp     P-total,kW T-kopf  T-Vorlauf,\xB0" "C P-kaelte,kW "
    "Qsp\xFCl,l/s  W-total W-erdreich W-Kaelte,MWh FRO-max   RW-1K,m    W-wp,MWh  Arbzahl-tot "
    "Arbz-Wae  FRO-GOK,m, Prim-JAZ";

class RingTablesTest : public test::JobFolderTest {
  protected:
    void SetUp() override {
        test::JobFolderTest::SetUp();
        EWSCOMR& r = state.ewscomr;
        r.iprint = 1;
        r.NSONDEN = 2;
        r.IURESR = 160;
        r.LJOBR = 5;
        r.TWINR = 86400.0;
        state.TEXTTAB = {"Anlage"};
        for (auto [unit, name] : {std::pair{200, "a.res"}, {150, "b.dat"}, {151, "c.kum"},
                                  {152, "d.res"}, {160, "e.win"}})
            state.units.open_or_stop(unit, name, common::OpenStatus::replace);
        v.Pgeoth = 1.5;
        v.Wtotal = 2.0;
        v.Werd = 1.0;
        v.Wwp = 0.5;
    }
    std::vector<std::string> lines(int unit, const char* name) {
        state.units.close(unit);
        return test::read_records(name);
    }
    State state;
    RingStepValues v;
    std::string job = "ring_h2o.dia";
};

TEST_F(RingTablesTest, HeadersStepDayAndYearLines) {
    ConsoleScript console("");
    EWSCOMR& r = state.ewscomr;
    r.SUMPGEO = 4.0;
    r.SUMTKOPF2 = 7.5;
    ERGWASSERR(state, {1, 1, 43200.0, 1, 4, 0}, v, job);
    ERGWASSERR(state, {2, 0, 86400.0 + 0.005, 2, 4, 0}, v, job);  // day end within 0.01 s
    ERGWASSERR(state, {3, 0, 2 * 86400.0, 3, 4, 0}, v, job);      // day end, no year mark
    EXPECT_EQ(job, "ring    .dia") << "characters LJOBR to LJOBR + 3 blanked";
    EXPECT_EQ(r.TWINR, 86400.0 + 31536000.0);
    const auto alle = lines(200, "a.res");
    ASSERT_EQ(alle.size(), 4u);
    EXPECT_EQ(alle[0], kHeader);
    EXPECT_EQ(alle[1].size(), 201u) << "19 values, the blank after the last one not written";
    EXPECT_EQ(alle[1].substr(0, 33), " 5.00000E-01  0.00E+00  3.00E+00 ") << "1.5 kW x 2 probes";
    const auto tag = lines(152, "d.res");
    ASSERT_EQ(tag.size(), 3u) << "header and two day lines";
    EXPECT_EQ(tag[1].substr(23, 9), " 8.00E+00") << "the day's ground power x 2";
    EXPECT_EQ(tag[1].substr(53, 9), " 7.50E+00") << "the day's head temperature";
    EXPECT_EQ(lines(160, "e.win").size(), 2u) << "header and the one yearly line";
    const auto dat = lines(150, "b.dat");
    ASSERT_EQ(dat.size(), 3u);
    EXPECT_EQ(dat[0], "Anlage" + std::string(74, ' '));
    EXPECT_EQ(dat[2],
              "   Zeit,d     Leistung,kW Dampf-Temp.,\xB0" "C  Belastung,% q-dampf,kg/s  q-grenz,kg/s");
    const std::string shown = console.output();
    std::size_t headers = 0;
    for (std::size_t p = shown.find("Druck,bar"); p != std::string::npos;
         p = shown.find("Druck,bar", p + 1))
        ++headers;
    EXPECT_EQ(headers, 3u) << "the console shows the header before every line";
}

// Monthly lines: energies since the last line, scaled by days of the month
// over the elapsed days below days - 0.1, times NSONDEN.
TEST_F(RingTablesTest, MonthlyLinesScaleShortMonths) {
    ConsoleScript console("");
    EWSCOMR& r = state.ewscomr;
    r.TMONVOR = 0.0;
    // A first month (January) of 12 days: scale 31 / 12, with 2 probes.
    ERGWASSERR(state, {1, 0, 12 * 86400.0, 5, 5, 1}, v, job);
    // February after 27.95 days: no scaling (not below 27.9).
    v.Wtotal = 3.0;
    ERGWASSERR(state, {2, 0, 39.95 * 86400.0, 5, 5, 2}, v, job);
    // Not the last step of the period, and a month 0: no line.
    ERGWASSERR(state, {3, 0, 41 * 86400.0, 4, 5, 3}, v, job);
    ERGWASSERR(state, {4, 0, 42 * 86400.0, 5, 5, 0}, v, job);
    const auto kum = lines(151, "c.kum");
    ASSERT_EQ(kum.size(), 3u);
    EXPECT_EQ(kum[0],
              "   Zeit,d    Monat Waerme,MWh  Erdwaerme  Kaelte,MWh  W-Pumpe,MWh  T-Ansaug "
              "Tk-Vorlauf,\xB0" "C");
    const double s = double(31.0f / 12.0f) * 2.0;
    EXPECT_EQ(kum[1], common::format_line("(1P,E12.5,2X,I2,2X,4(E11.4,1X),1X,2(E9.2,2X))",
                                          {12.0, 1, 2.0 * s, 1.0 * s, 0.0, 0.5 * s, 0.0, 0.0}));
    EXPECT_EQ(kum[2].substr(18, 11), " 2.0000E+00") << "(3 - 2) MWh x 2 probes, unscaled";
    EXPECT_DOUBLE_EQ(r.TMONVOR, 39.95);
    EXPECT_EQ(r.WMONVOR[0], 3.0) << "the unscaled cumulative heat";
}

TEST_F(RingTablesTest, WrongPrintLevelStops) {
    ConsoleScript console("\n");
    state.ewscomr.iprint = 5;
    const auto stop = test::run_to_stop([&] { ERGWASSERR(state, {2, 1, 10.0, 1, 4, 0}, v, job); });
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->status, common::EXIT_ERROR);
    EXPECT_TRUE(test::contains(console.output(), " ERROR: \"iprint\" falsch (1,2 oder 3)  !"));
    EXPECT_EQ(lines(200, "a.res").size(), 1u) << "the step line comes before the check";
}

}  // namespace
}  // namespace calvex::ringpipe
