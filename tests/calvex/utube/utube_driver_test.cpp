// Tests of the technology-u driver SIMULU up to the preparation: the source
// question, file names with the fluid suffix, the memory line, the restart
// question, and the flood-point and print-stop questions on their own.
#include "calvex/utube/utube_driver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <regex>
#include <sstream>

#include "fluid_test_support.h"
#include "utube_test_support.h"

namespace calvex {
namespace {

using test::ConsoleScript;
using test::contains;
namespace fs = std::filesystem;

class DriverTest : public test::JobFolderTest {
  protected:
    // Runs SIMULU on a copy of a job file of the job-input tests (`source`,
    // the job's own file when empty).
    std::optional<common::Stop> run(const std::string& job, const std::vector<std::string>& lines,
                                    const std::string& answers, const std::string& source = "") {
        fs::copy_file(fs::path(JOBINPUT_TEST_DIR) / "data" / ((source.empty() ? job : source) + ".dia"),
                      job + ".dia");
        test::set_job(state, job);
        ConsoleScript console(answers);
        const auto stop =
            test::run_to_stop([&] { SIMULU(state, static_cast<int>(lines.size()), lines); });
        output = console.output();
        unread = console.unread_lines();
        state.units.close_all();
        return stop;
    }
    // Runs SIMULU on a job file of the given text, in a folder cleared first.
    std::optional<common::Stop> run_job_file(State& state, const std::string& job,
                                             const std::string& text,
                                             const std::vector<std::string>& lines,
                                             const std::string& answers) {
        for (const auto& entry : fs::directory_iterator(fs::current_path())) fs::remove_all(entry);
        test::write_file(job + ".dia", text);
        test::set_job(state, job);
        ConsoleScript console(answers);
        const auto stop =
            test::run_to_stop([&] { SIMULU(state, static_cast<int>(lines.size()), lines); });
        output = console.output();
        state.units.close_all();
        return stop;
    }
    State state;
    std::string output;
    int unread = 0;
};

// The numbers of a table line (D exponents read as E).
std::vector<double> numbers(std::string line) {
    for (char& c : line) {
        if (c == 'D') c = 'E';
    }
    std::vector<double> v;
    std::istringstream in(line);
    for (double x; in >> x;) v.push_back(x);
    return v;
}

std::string answers(const std::string& first, int count, const std::string& rest) {
    std::string text = first + "\n";
    for (int i = 0; i < count; ++i) text += rest + "\n";
    return text;
}

// A propane job of two periods given value by value: result files with
// "_pro", no .win, the memory demand by hand, and the preparation after the
// restart question.
TEST_F(DriverTest, PropaneJobFromItsJobFile) {
    const auto lines = test::propane_lines();
    const auto stop = run("direktverdampfer_propan", lines, answers("F", 20, ""));
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->message, "console input ended") << output;  // the answers end in the run
    EXPECT_TRUE(contains(output,
                         "\n Input der Default = Standard-Eingabedaten im Dialog (D) oder\n"
                         " von File (f):    direktverdampfer_propan.dia ?\n"));
    EXPECT_TRUE(contains(output, std::string(51, '-') +
                                     "\n\n     Job wird mit PROPAN berechnet !\n"
                                     " von File (f):    direktverdampfer_propan.inp ?\n"));
    for (const char* name :
         {"direktverdampfer_propan_pro_tag.res", "direktverdampfer_propan_pro_alle.res",
          "direktverdampfer_propan_pro.dat", "direktverdampfer_propan_pro.kum",
          "direktverdampfer_propan.err"})
        EXPECT_TRUE(fs::exists(name)) << name;
    EXPECT_FALSE(fs::exists("direktverdampfer_propan_pro.win"));
    EXPECT_EQ(state.ewscom.IURES, 0);
    // MAXSTEP 2 * 24 + 1000 = 1048; kma 31; 2 periods; 40 x 31 = 1240 cells:
    // 2096 + 540000 + 40000 + 200 + 250 n + 4960 + 12 + 48 * 1240 + 10000 + 1240.
    const double mb = (658028.0 + 250.0 * static_cast<double>(lines.size())) * 8.0 / 1e6;
    char expected[64];
    std::snprintf(expected, sizeof expected, "\n***** Hauptspeicherbedarf: %8.2f MBytes\n", mb);
    EXPECT_TRUE(contains(output, expected)) << expected << output;
    EXPECT_TRUE(contains(
        output,
        " MBytes\n\n Lesen/Schreiben der Temperaturverteilung, Schreiben (s), Lesen (l), Nein (N) "
        "?\n *** Kontrollausgabe der Geometrie- und Bohrlochdaten "))
        << "the preparation follows the restart question";
    // Direct condensation (type 4): the evaporator pipe and the inner pipe
    // are listed, each counted as a warning.
    EXPECT_TRUE(contains(output, "Info:  Materialart der Fließräume \n"));
    EXPECT_EQ(state.ewscom.KREISTYP, 4);
    EXPECT_EQ(state.ewscom.LJOB, 28) << "raised by 4 behind the suffix";
    EXPECT_EQ(state.ewscom.PI, double(3.14159f));
    EXPECT_EQ(state.ewscom.IUEWS, 666) << "the coupling file opened by the preparation";
    EXPECT_EQ(state.ewscom.NVERT, -1);
    EXPECT_EQ(state.ewscom.ZSTEUER, -99);
}

// Property lines of the propane evaporator jobs: the boiling line of the
// fluid tests, p = (T / 369.9 K - 0.52) x 42.4 bar, the liquid and the materials.
std::vector<std::string> propane_heating_lines() {
    std::vector<std::string> lines = test::property_lines({"#dat", "21 10 2014", "--"});
    for (const std::string& l : test::propane_boiling_line()) lines.push_back(l);
    for (const std::string& l : test::liquid_block()) lines.push_back(l);
    for (const std::string& l : test::refrigerant_materials()) lines.push_back(l);
    return lines;
}

// A propane direct evaporator (plant h) of two periods, 10 kW at a head
// temperature of -2 C for 10 days, then 5 kW at 0 C: the run ends normally,
// no property lookup leaves its range, the ground gives heat in every step,
// and the vapour pressure at the head is the saturation pressure of the
// period's head temperature on the boiling line.
TEST_F(DriverTest, PropaneEvaporatorJobKeepsTheHeadAtSaturation) {
    const auto lines = propane_heating_lines();
    const auto stop = run("direktverdampfer_propan", lines, answers("f", 40, "") + answers("n", 300, "n"),
                          "direktverdampfer_propan_heizung");
    EXPECT_FALSE(stop) << (stop ? stop->message : "") << output;
    for (const std::string& line : test::read_records("direktverdampfer_propan.err"))
        EXPECT_EQ(line.find("FEHLER"), std::string::npos) << line;
    const auto rows = test::read_records("direktverdampfer_propan_pro_alle.res");
    ASSERT_GT(rows.size(), 40u);
    const auto saturation_bar = [](double T) { return ((T + 273.16) / 369.9 - 0.52) * 42.4; };
    for (std::size_t i = 1; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].find_first_of("*N"), std::string::npos) << rows[i];
        const std::vector<double> v = numbers(rows[i]);
        ASSERT_GE(v.size(), 7u) << rows[i];
        const double head = v[0] <= 10.0 + 1e-6 ? -2.0 : 0.0;
        EXPECT_NEAR(v[1], saturation_bar(head), 0.006 * saturation_bar(head)) << rows[i];
        EXPECT_GT(v[3], 0.0) << "Pgeoth: " << rows[i];
    }
}

// The step rows of a result table as numbers, the header left out.
std::vector<std::vector<double>> step_rows(const std::vector<std::string>& records) {
    std::vector<std::vector<double>> rows;
    for (std::size_t i = 1; i < records.size(); ++i) rows.push_back(numbers(records[i]));
    return rows;
}

// The propane evaporator job (plant h, two probes) once more, now for its
// tables: every step row of ERGDIREKT has the twenty fields of its format and
// P-total = Pgeoth + P-wp; the heat through the borehole wall (W-erdreich)
// over the run lies within 2 % of the film's heat (Pgeoth over the steps);
// each block of ews.12 sums its layer shares to its total, which is the
// period's mean film heat of one probe; the flood-point warning lowers the
// power to the flooding limit, and the step then stays below it.
TEST_F(DriverTest, PropaneEvaporatorTablesBalanceTheFilmHeat) {
    const auto lines = propane_heating_lines();
    const auto stop = run("direktverdampfer_propan", lines,
                          answers("f", 40, "") + answers("n", 300, "n"),
                          "direktverdampfer_propan_heizung");
    ASSERT_FALSE(stop) << (stop ? stop->message : "") << output;
    const double N = state.ewscom.NSONDEN;
    ASSERT_EQ(N, 2.0);
    const auto records = test::read_records("direktverdampfer_propan_pro_alle.res");
    EXPECT_EQ(records.at(0),
              "   Zeit,d    Pdampf,bar Qdampf,kg/s Pgeoth    P-wp   P-total,kW T-kopf  "
              "T-Vorlauf,°C Pgeo-pot,kW Ausl,%   W-total   W-erdreich W-Kaelte,MWh FRO-max "
              "RW-1K,m   W-wp,MWh  Arbzahl-tot Arbz-Wae  FRO-GOK,m, Prim-JAZ");
    const auto rows = step_rows(records);
    ASSERT_EQ(rows.size(), 48u) << "two periods of 24 steps";
    double film = 0.0;  // MWh
    double before = 0.0;
    std::array<double, 2> period_heat{};  // kW d of the plant
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& v = rows[i];
        // E12.5, 9 E9.2, 3 E11.4, 2 E8.2, E11.4, 4 E8.2 with their blanks
        // (the record's closing 1X writes nothing).
        EXPECT_EQ(records[i + 1].size(), 204u) << records[i + 1];
        ASSERT_EQ(v.size(), 20u) << records[i + 1];
        EXPECT_GT(v[3], 0.0) << "the film takes heat in every step: " << records[i + 1];
        EXPECT_NEAR(v[5], v[3] + v[4], 0.006 * v[5]) << records[i + 1];
        const double dt = v[0] - before;  // d
        before = v[0];
        film += v[3] * dt * 24.0 / 1000.0;
        period_heat[v[0] <= 10.0 + 1e-6 ? 0 : 1] += v[3] * dt;
    }
    const double wall = rows.back()[11];
    EXPECT_NEAR(wall, film, 0.02 * film) << "W-erdreich against the film's heat";

    const auto ews = test::read_records("ews.12");
    ASSERT_EQ(ews.size(), 3u + 4u * 2u);
    for (std::size_t period = 0; period < 2; ++period) {
        const std::vector<double> a = numbers(ews[3 + 4 * period]);
        ASSERT_EQ(a.size(), 32u) << ews[3 + 4 * period];
        EXPECT_EQ(a[0], 864000.0 * static_cast<double>(period + 1));
        double layers = 0.0;
        for (std::size_t k = 1; k <= 30; ++k) {
            EXPECT_GE(a[k], 0.0);
            layers += a[k];
        }
        EXPECT_NEAR(layers, a[31], 1e-5 * a[31]);
        const double mean_W = period_heat[period] / 10.0 * 1000.0 / N;
        EXPECT_NEAR(a[31], mean_W, 0.006 * mean_W) << "period " << period + 1;
    }

    // The flooding limit: each warning names the demand and the limit (kW of
    // one probe); the step it was given in runs at no more than the limit.
    const std::regex warning(
        R"(^ \*\*\* W A R N U N G :  Potentielle Leistungsverringerung wegen Flutpunkt, )"
        R"(Zeit= (\S+) d, von +(\S+) auf +(\S+) kW ! $)");
    int warnings = 0;
    for (const std::string& line : test::read_records("direktverdampfer_propan.err")) {
        std::smatch m;
        if (!std::regex_match(line, m, warning)) continue;
        ++warnings;
        const double day = std::stod(m[1]), demand = std::stod(m[2]), limit = std::stod(m[3]);
        EXPECT_LT(limit, demand) << line;
        bool found = false;
        for (const auto& v : rows) {
            if (std::abs(v[0] - day) > 1e-4) continue;
            found = true;
            EXPECT_LE(v[3] / N, limit * 1.006) << line;
        }
        EXPECT_TRUE(found) << line;
    }
    EXPECT_GE(warnings, 1);
    EXPECT_LE(warnings, 4) << "at most about two flood-point messages per period";
}

// The fill mass decides the pool at the probe bottom: 12.5 kg leave liquid
// over, so the film ends on the pool (FILMZELLE: the pool starts at KFILM and
// the film counts as reaching its full length); without a fill mass there is
// no pool and KFILM stays at the potential film length; 1 kg is less than
// the inventory in circulation, which the fill-mass warning reports.
TEST_F(DriverTest, FillMassLeavesAPoolOrWarns) {
    const std::string dia = test::read_file(fs::path(JOBINPUT_TEST_DIR) / "data" /
                                            "direktverdampfer_propan_heizung.dia");
    const std::string given = "\np  1.250E+01";
    const std::size_t at = dia.find(given);
    ASSERT_NE(at, std::string::npos);
    struct Case {
        const char* fill;
        bool pool;
        bool warned;
    };
    for (const Case& c : {Case{"1.250E+01", true, false}, Case{"0.000E+00", false, false},
                          Case{"1.000E+00", false, true}}) {
        SCOPED_TRACE(c.fill);
        std::string text = dia;
        text.replace(at, given.size(), std::string("\np  ") + c.fill);
        State job;
        const auto stop = run_job_file(job, "direktverdampfer_propan", text,
                                       propane_heating_lines(),
                                       answers("f", 40, "") + answers("n", 300, "n"));
        ASSERT_FALSE(stop) << (stop ? stop->message : "") << output;
        const EWSCOM& e = job.ewscom;
        const int bottom = e.kmai[static_cast<std::size_t>(e.IKM3 - 1)];
        // The second block of ews.12: line a the heat per layer, line b the
        // saturation temperature of each layer the film treated.
        const auto ews = test::read_records("ews.12");
        ASSERT_EQ(ews.size(), 11u);
        const std::vector<double> heat = numbers(ews[7]);
        const std::vector<double> Tsat = numbers(ews[8].substr(14));
        ASSERT_EQ(heat.size(), 32u);
        ASSERT_EQ(Tsat.size(), 31u);
        ASSERT_EQ(bottom, 30);
        if (c.pool) {
            ASSERT_GE(e.KFILM, 2);
            ASSERT_LE(e.KFILM, bottom) << "pool layers below the film";
            EXPECT_EQ(e.KFILMEND, bottom);
            EXPECT_EQ(e.LFILM, e.LFILMPOT);
            EXPECT_EQ(e.LFILMREQ, e.LFILMPOT);
            // The film ends on the pool in layer KFILM, which evaporates what
            // the pool takes up; nothing below it is a film layer.
            const std::size_t top = static_cast<std::size_t>(e.KFILM);
            EXPECT_GT(heat[top], 0.0);
            EXPECT_NE(Tsat[top - 1], 0.0);
            for (std::size_t k = top + 1; k <= 30; ++k) {
                EXPECT_EQ(heat[k], 0.0) << k;
                EXPECT_EQ(Tsat[k - 1], 0.0) << k;
            }
        } else if (!c.warned) {
            EXPECT_LE(e.FUELLMASSE, 0.0);
            EXPECT_EQ(e.KFILM, e.KFILMPOT) << "no pool without a fill mass";
            for (std::size_t k = 1; k <= 30; ++k) EXPECT_NE(Tsat[k - 1], 0.0) << k;
        }
        const auto err = test::read_records("direktverdampfer_propan.err");
        const bool warned =
            test::any_line_is(err, " WARNUNG: Gesamtfüllmasse bei Stressende kleiner als für "
                                   "Umlauf notwendig !");
        EXPECT_EQ(warned, c.warned);
        if (c.warned) {
            const std::regex amounts(R"(^          Gesamt = 1\.000E\+00 kg, in Umlauf = +(\S+) kg$)");
            bool found = false;
            for (const std::string& line : err) {
                std::smatch m;
                if (!std::regex_match(line, m, amounts)) continue;
                found = true;
                EXPECT_GT(std::stod(m[1]), 1.0) << line;
            }
            EXPECT_TRUE(found);
        }
        for (const auto& v : step_rows(test::read_records("direktverdampfer_propan_pro_alle.res"))) {
            ASSERT_EQ(v.size(), 20u);
            EXPECT_GT(v[3], 0.0) << "Pgeoth at day " << v[0];
        }
    }
}

// The evaporator job as a cooling plant (k) with each water-circuit layout
// of a refrigerant plant, types 5 to 8 (a 16 mm inner and an 80 mm outer
// water pipe around the evaporator pipe): both periods run to their end, the
// 22 columns of the cooling table hold no overflow or NaN, the film takes
// heat in every step and no property lookup leaves its range.
TEST_F(DriverTest, RefrigerantPlantsWithAWaterCircuitRunToTheirEnd) {
    std::string dia = test::read_file(fs::path(JOBINPUT_TEST_DIR) / "data" /
                                      "direktverdampfer_propan_heizung.dia");
    const auto swap = [&](const std::string& from, const std::string& to) {
        const std::size_t at = dia.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        dia.replace(at, from.size(), to);
    };
    swap("\nh,  2.000E+03", "\nk,  2.000E+03");
    swap("\n 32. 2.9 0. 0.", "\n 16. 1.5 80. 3.");
    const std::size_t letter = dia.find("\nz,  0.000E+00");
    ASSERT_NE(letter, std::string::npos);
    struct Case {
        char letter;
        int type;
    };
    for (const Case& c : {Case{'u', 5}, Case{'z', 6}, Case{'Z', -6}, Case{'r', 7}, Case{'g', 8}}) {
        SCOPED_TRACE(std::string(1, c.letter));
        std::string text = dia;
        text[letter + 1] = c.letter;
        State job;
        const auto stop = run_job_file(job, "direktverdampfer_propan", text,
                                       propane_heating_lines(),
                                       answers("f", 40, "") + answers("n", 300, "n"));
        ASSERT_FALSE(stop) << (stop ? stop->message : "") << output;
        EXPECT_EQ(job.ewscom.KREISTYP, c.type);
        for (const std::string& line : test::read_records("direktverdampfer_propan.err"))
            EXPECT_EQ(line.find("FEHLER"), std::string::npos) << line;
        const auto records = test::read_records("direktverdampfer_propan_pro_alle.res");
        ASSERT_EQ(records.size(), 49u);
        for (std::size_t i = 1; i < records.size(); ++i) {
            EXPECT_EQ(records[i].find_first_of("*Nn"), std::string::npos) << records[i];
            const std::vector<double> v = numbers(records[i]);
            ASSERT_EQ(v.size(), 22u) << records[i];
            EXPECT_GT(v[3], 0.0) << "Pgeoth: " << records[i];
        }
    }
}

// The direct-condensation plant (kd) of the job-input tests on the same
// boiling line: in its heating period, in which hardly any vapour condenses,
// the evaporation temperature stays within the property range (no messages)
// and the head pressure is the saturation pressure of the -2 C head; in its
// cooling period that of the 4 C head.
TEST_F(DriverTest, DirectCondensationJobStaysOnTheBoilingLine) {
    const auto lines = propane_heating_lines();
    const auto stop = run("direktverdampfer_propan", lines, answers("f", 40, "") + answers("n", 300, "n"));
    EXPECT_FALSE(stop) << (stop ? stop->message : "") << output;
    for (const std::string& line : test::read_records("direktverdampfer_propan.err"))
        EXPECT_EQ(line.find("FEHLER"), std::string::npos) << line;
    const auto rows = test::read_records("direktverdampfer_propan_pro_alle.res");
    ASSERT_GT(rows.size(), 40u);
    const double p_head = ((-2.0 + 273.16) / 369.9 - 0.52) * 42.4;
    const double p_cooling = ((4.0 + 273.16) / 369.9 - 0.52) * 42.4;
    int heating = 0;
    int cooling = 0;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].find_first_of("*N"), std::string::npos) << rows[i];
        const std::vector<double> v = numbers(rows[i]);
        ASSERT_GE(v.size(), 7u) << rows[i];
        if (v[0] > 180.0 + 1e-6) {
            // Cooling: the vapour is injected at the period's 4 C head, so the
            // head holds its saturation pressure even where the column is colder.
            ++cooling;
            EXPECT_NEAR(v[1], p_cooling, 0.006 * p_cooling) << rows[i];
            continue;
        }
        ++heating;
        EXPECT_NEAR(v[1], p_head, 0.006 * p_head) << rows[i];
        EXPECT_GT(v[3], 0.0) << "Pgeoth: " << rows[i];
    }
    EXPECT_GT(heating, 10);
    EXPECT_GT(cooling, 10);
}

// With <job>.inp: the load profile is read first (a counted notice), the
// additional input after the layout; its material block makes the probe
// layout run a second time, with its material dialog.
TEST_F(DriverTest, AdditionalInputAndTheSecondLayout) {
    test::write_file("direktverdampfer_propan.inp",
                     "#law\n1 12 6.\n#mat\n9 1800 950 2.2 'Neu'\n#eof\n");
    const auto lines = test::propane_lines();
    const auto stop = run("direktverdampfer_propan", lines, answers("f", 30, "f"));
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->message, "console input ended") << output;  // the answers end in the run
    EXPECT_EQ(test::occurrences(output, " Materialarten/Daten akzeptiert (A) oder\n"), 2);
    EXPECT_EQ(state.ewscom.AuslastungWaerme[6], 0.25);
    EXPECT_EQ(state.ewscom.mattab.rows[8], (std::array<double, 3>{1800, 950, 2.2}));
    const auto err = test::read_records("direktverdampfer_propan.err");
    EXPECT_TRUE(test::any_line_is(
        err, " Auslastung aus zusaetzlicher Inputdatei \"name.INP\" wurde eingelesen !"));
    EXPECT_TRUE(test::any_line_is(
        err, " Daten aus zusaetzlicher Inputdatei \"name.INP\" werden eingelesen !"));
    EXPECT_EQ(state.ewscom.TLUFT, -1e10) << "no air temperatures given";
}

// The water property lines of the job-input fixture with the backfill the
// water jobs use, material 9, which the fixture's table lacks.
std::vector<std::string> water_lines_with_backfill() {
    auto lines = test::jobinput_fixture("water_glycol.lines");
    for (std::string& line : lines)
        if (line.rfind(" 0  1000  1000   1.0   'not taken'", 0) == 0)
            line = common::fixed_length(" 9  2000  900  2.0  'Thermozement'", PROPERTY_RECORD_LENGTH);
    return lines;
}

// A monthly water job (the coaxial example shortened to two months): "_h2o"
// and the .win table.
TEST_F(DriverTest, WaterJobInTheMonthlyMode) {
    const auto lines = water_lines_with_backfill();
    const auto stop = run("koaxialsonde_wasser", lines, answers("f", 20, ""),
                          "koaxialsonde_wasser_two_months");
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->message, "console input ended") << output;
    EXPECT_TRUE(contains(output,
                         "     Job wird mit Flüssigkeit (Wasser+Ethanol/Glykol+...) "
                         "berechnet !\n"));
    for (const char* ext : {"_tag.res", "_alle.res", ".dat", ".kum", ".win"})
        EXPECT_TRUE(fs::exists(std::string("koaxialsonde_wasser_h2o") + ext)) << ext;
    EXPECT_EQ(state.ewscom.IURES, 160);
    EXPECT_TRUE(contains(output, "Jahresbetriebsstunden = "));
    // Every operating step row: P-total = Pgeoth + P-wp within the rounding
    // of E9.2 (in a pause the circulation pump runs without heat: P-total 0);
    // the ground has given heat by the end (W-erdreich with W-total's sign).
    const auto rows = test::read_records("koaxialsonde_wasser_h2o_alle.res");
    ASSERT_GT(rows.size(), 10u);
    std::vector<double> last;
    int operating = 0;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const std::vector<double> v = numbers(rows[i]);
        ASSERT_EQ(v.size(), 19u) << rows[i];
        if (v[2] > 0.0) {
            EXPECT_NEAR(v[4], v[2] + v[3], 0.006 * std::abs(v[4])) << rows[i];
            ++operating;
        } else {
            EXPECT_EQ(v[4], 0.0) << rows[i];
        }
        last = v;
    }
    EXPECT_GT(operating, 10);
    EXPECT_GT(last[9], 0.0) << "W-total";
    EXPECT_GT(last[10], 0.0) << "W-erdreich";
    // ews.1: two blocks of 30 layers; line a sums to its last value, line b
    // ends with 0, the eighth total is 0.
    const auto ews = test::read_records("ews.1");
    ASSERT_EQ(ews.size(), 3u + 4u * 2u);
    for (std::size_t b = 3; b < ews.size(); b += 4) {
        const std::vector<double> a = numbers(ews[b]);
        ASSERT_EQ(a.size(), 32u) << ews[b];
        double layers = 0.0;
        for (std::size_t k = 1; k <= 30; ++k) layers += a[k];
        if (b == 3) {
            EXPECT_GT(a[31], 0.0) << "the first month heats";
        }
        EXPECT_NEAR(layers, a[31], 1e-5 * a[31]) << "block " << b;
        const std::vector<double> t = numbers(ews[b + 1].substr(14));
        ASSERT_EQ(t.size(), 31u);
        EXPECT_EQ(t.back(), 0.0);
        const std::vector<double> totals = numbers(ews[b + 3].substr(14));
        ASSERT_EQ(totals.size(), 10u);
        EXPECT_EQ(totals[7], 0.0);
    }
}

// Ten monthly periods with the restart save: print stop 3, then the answer 2
// (not beyond period 3) means the last period; the restart file holds the
// last period and the probe file a block for each period.
TEST_F(DriverTest, PrintStopsAndRestartSaveOfTenPeriods) {
    const auto lines = water_lines_with_backfill();
    const auto stop = run("koaxialsonde_wasser", lines,
                          test::lines({"f", "", "", "n", "a", "s", "n", "V", "3", "n", "n", "n",
                                       "2", "n", "n", "n"}),
                          "koaxialsonde_wasser_ten_months");
    EXPECT_FALSE(stop) << (stop ? stop->message : "") << output;
    EXPECT_EQ(unread, 0);
    EXPECT_EQ(test::occurrences(output, " Ausgabe nach Stressperiode "), 2);
    EXPECT_TRUE(contains(output, " Ausgabe nach Stressperiode   3  Zeit=  9.200E+01 Tagen \n"));
    EXPECT_TRUE(contains(output, " Ausgabe nach Stressperiode  10  Zeit=  3.040E+02 Tagen \n"));
    EXPECT_EQ(test::occurrences(output, " Print-Stop bei Stress-Periode n (max.=   10) ?\n"), 2);
    EXPECT_EQ(test::read_records("ews.1").size(), 3u + 4u * 10u);
    std::ifstream sav("koaxialsonde_wasser_h2o.sav", std::ios::binary);
    std::int32_t period = 0;
    sav.read(reinterpret_cast<char*>(&period), sizeof period);
    EXPECT_EQ(period, 10) << "rewritten at every period end";
}

// D, an empty line or any other answer runs the dialog (here until the
// typed answers end).
TEST_F(DriverTest, DialogUnlessTheJobFileIsChosen) {
    for (const char* first : {"D", "", "x"}) {
        SCOPED_TRACE(first);
        State fresh;
        ConsoleScript console(std::string(first) + "\n");
        test::set_job(fresh, "neu");
        const auto stop = test::run_to_stop([&] { SIMULU(fresh, 0, {}); });
        ASSERT_TRUE(stop);
        EXPECT_EQ(stop->status, common::EXIT_INPUT_ENDED);
        EXPECT_TRUE(
            contains(console.output(),
                     " *****  Dialog - Eingabe für Calvex - U-Rohr/Koaxial/Direktverdampfer"));
        fresh.units.close_all();
    }
}

TEST_F(DriverTest, RestartFileMissing) {
    const auto lines = test::propane_lines();
    const auto stop = run("direktverdampfer_propan", lines, answers("f", 20, "l"));
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->status, common::EXIT_ERROR);
    EXPECT_TRUE(contains(output,
                         "\n Datei mit geretteten Temperaturen existiert nicht !\n"
                         " filename: " +
                             common::fixed_length("direktverdampfer_propan_pro.sav", 80) + "\n"))
        << output;
}

TEST_F(DriverTest, ResultFilesCarryTheFluidSuffix) {
    struct Case {
        int medium, mode;
        const char* suffix;
    };
    for (const Case& c : {Case{0, 0, "_amo"}, Case{1, 1, "_pro"}, Case{2, -1, "_eth"},
                          Case{3, 1, "_co2"}, Case{-1, -1, "_h2o"}}) {
        SCOPED_TRACE(c.suffix);
        State s;
        test::set_job(s, "sonde");
        s.ewscom.IMEDIUM = c.medium;
        s.ewscom.IMODUS = c.mode;
        const std::string buffer = open_result_files(s);
        EXPECT_EQ(buffer.substr(0, 9), std::string("sonde") + c.suffix);
        s.units.close_all();
        for (const char* ext : {"_tag.res", "_alle.res", ".dat", ".kum"})
            EXPECT_TRUE(fs::exists(std::string("sonde") + c.suffix + ext)) << ext;
        EXPECT_EQ(fs::exists(std::string("sonde") + c.suffix + ".win"), c.mode == 0);
        EXPECT_EQ(s.ewscom.IURES, c.mode == 0 ? 160 : 0);
        EXPECT_EQ(s.ewscom.LJOB, 10);
        EXPECT_EQ(s.job_name.substr(0, 13),
                  std::string("sonde") + c.suffix + (c.mode == 0 ? ".win" : ".kum"));
    }
}

TEST(RestartQuestion, Answers) {
    test::write_file("job_pro.sav", "");
    const std::pair<const char*, char> cases[] = {{"S", 's'}, {"s", 's'}, {"L", 'l'}, {"l", 'l'},
                                                  {"n", 'n'}, {"x", 'n'}, {"", 'n'}};
    for (const auto& [answer, letter] : cases) {
        SCOPED_TRACE(answer);
        ConsoleScript console(std::string(answer) + "\n");
        EXPECT_EQ(restart_question(common::fixed_length("job_pro.sav", 180)), letter);
    }
    std::filesystem::remove("job_pro.sav");
}

TEST(FileQuestionName, WidthByTheNameLength) {
    EXPECT_EQ(file_question_name("abc.dia", 4), "   abc.dia");
    EXPECT_EQ(file_question_name("abcdefg.dia", 8), "         abcdefg.dia");
    const std::string long_name(90, 'n');
    EXPECT_EQ(file_question_name(long_name, 68), std::string(80, 'n'));
    EXPECT_EQ(file_question_name(long_name.substr(0, 70), 67).size(), 70u);
}

class QuestionTest : public test::UTubeJobTest {
  protected:
    void SetUp() override {
        UTubeJobTest::SetUp();
        state.ewscom.IMEDIUM = 1;
        state.ewscom.IKM1 = 2;
        state.ewscom.nstress = 5;
    }
};

TEST_F(QuestionTest, FloodPointAskedForARefrigerantColumnOnly) {
    const std::string question =
        " Soll eine Leistungsverminderung bei Flutpunktüberschreitung prinzipiell zugelassen "
        "werden "
        "(J/n) ?\n";
    struct Case {
        int medium, km1, nflut;
        const char* answer;
        bool asked;
        int nflut_after;
        const char* verdict;  // in the error file; "" none
    };
    const Case cases[] = {
        {1, 2, 0, "n", true, -1,
         " Leistungsverminderung bei Flutpunktüberschreitung NICHT zugelassen !"},
        {1, 2, 0, "N", true, -1,
         " Leistungsverminderung bei Flutpunktüberschreitung NICHT zugelassen !"},
        {1, 2, 0, "", true, 0,
         " Leistungsverminderung bei Flutpunktüberschreitung ist zugelassen !"},
        {1, 2, -1, "", false, -1,
         " Leistungsverminderung bei Flutpunktüberschreitung NICHT zugelassen !"},
        {-1, 2, 0, "", false, 0, ""},
        {1, 0, 0, "", false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.medium) + " " + std::to_string(c.km1) + " '" + c.answer +
                     "'");
        state.ewscom.IMEDIUM = c.medium;
        state.ewscom.IKM1 = c.km1;
        state.ewscom.NFLUT = c.nflut;
        state.ewscom.FLUTANTWORT = ' ';
        const std::size_t before = error_file().size();
        ConsoleScript console(std::string(c.answer) + "\n");
        flood_point_question(state);
        EXPECT_EQ(contains(console.output(), question), c.asked);
        EXPECT_EQ(state.ewscom.NFLUT, c.nflut_after);
        const auto err = error_file();
        if (*c.verdict) {
            ASSERT_EQ(err.size(), before + 1);
            EXPECT_EQ(err.back(), c.verdict);
            EXPECT_FALSE(contains(console.output(), "zugelassen !")) << "error file only";
        } else {
            EXPECT_EQ(err.size(), before);
        }
    }
}

TEST_F(QuestionTest, PrintStop) {
    const std::string question = " Print-Stop bei Stress-Periode n (max.=    5) ?\n";
    const std::pair<const char*, int> cases[] = {{"0", 5}, {"", 5}, {"99", 5}, {"3", 3}, {"-2", 5}};
    for (const auto& [answer, period] : cases) {
        SCOPED_TRACE(answer);
        state.ewscom.FLUTANTWORT = 'j';
        ConsoleScript console(std::string(answer) + "\n");
        EXPECT_EQ(print_stop_question(state), period);
        EXPECT_EQ(console.output(), question);
    }
    // A word asks again, together with the flood-point step, which asks its
    // question once and writes its verdict each time.
    state.ewscom.FLUTANTWORT = ' ';
    const std::size_t before = error_file().size();
    ConsoleScript console(test::lines({"", "zwei", "2"}));
    EXPECT_EQ(print_stop_question(state), 2);
    EXPECT_EQ(test::occurrences(console.output(), question), 2);
    EXPECT_EQ(test::occurrences(console.output(), "Flutpunkt"), 1);
    EXPECT_EQ(error_file().size(), before + 2);
}

TEST_F(QuestionTest, EndOfRunPointsToTheErrorFile) {
    {
        ConsoleScript console("");
        end_utube_run(state);
        EXPECT_EQ(console.output(), "");
        EXPECT_FALSE(state.units.is_open(UNIT_ERROR_FILE));
    }
    state.ewscom.NWARN = 2;
    ConsoleScript console("");
    end_utube_run(state);
    EXPECT_EQ(console.output(),
              "\n**** Informationen / Fehler in Datei \"name.err\", bitte prüfen !\n");
}

}  // namespace
}  // namespace calvex
