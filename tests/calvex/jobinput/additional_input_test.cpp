// LESINP and LESINPR: the additional input file <job>.inp of both
// technologies, with a fixture covering every block (fixtures/all_blocks.inp)
// and small files for the special cases.
#include <algorithm>
#include <cmath>

#include "calvex/jobinput/additional_input_r.h"
#include "calvex/jobinput/additional_input_u.h"
#include "fluid_test_support.h"

namespace calvex {
namespace {

using test::ConsoleScript;
using test::contains;

// The driver's arrays of a small model, preset with recognisable values.
struct Model {
    // Cells in one layer. The cell arrays run through i first and then through the layers k = 1 to
    // kma.
    int ima;
    int kma;
    // Last layer that the flow-space blocks fill. With kmab = 2 and kma = 3, layer 3 must keep its
    // preset.
    int kmab;
    int nstress;
    // Length of the waste heat list, kept apart from nstress because the ring-pipe tests use 12
    // entries with 3 periods.
    int waste_entries;
    std::vector<int> cell_types;
    std::vector<double> conductivity, conductivity_frozen, density, density_frozen, specific_heat,
        specific_heat_frozen, initial_temperature, z, radii, porosity, flow_spaces,
        system_temperature, evaporator_power, angle, freezing_temperature, waste_heat;
    std::vector<int> ethanol_index;
    // Entry j - 1 holds j when block j is on the list of blocks read or taken over, and
    // codes_set() turns this into a plain list.
    std::array<int, BLOCK_CODE_COUNT> block_codes{};

    // Each field gets its own constant, so a test can tell an untouched cell from one that was
    // written. Frozen and unfrozen presets differ on purpose: 1.1 against 1.0, 2100 against 2000
    // and 850 against 800. Otherwise a take-over of the unfrozen values could not be seen.
    Model(int ima_, int kma_, int kmab_, int nstress_, int waste_entries_)
        : ima(ima_), kma(kma_), kmab(kmab_), nstress(nstress_), waste_entries(waste_entries_) {
        const std::size_t cells = static_cast<std::size_t>(ima * kma);
        cell_types.assign(cells, 1);
        conductivity.assign(cells, 1.0);
        conductivity_frozen.assign(cells, 1.1);
        density.assign(cells, 2000.0);
        density_frozen.assign(cells, 2100.0);
        specific_heat.assign(cells, 800.0);
        specific_heat_frozen.assign(cells, 850.0);
        initial_temperature.assign(cells, 12.0);
        // One layer more than the cell fields, because these values belong to the kma + 1 layer
        // boundaries.
        z.assign(static_cast<std::size_t>(ima * (kma + 1)), 5.0);
        radii.assign(cells, 1.0);
        porosity.assign(cells, 0.3);
        flow_spaces.assign(static_cast<std::size_t>(FLOW_SPACE_VALUES * kma * FLOW_SPACES), 7.0);
        system_temperature.assign(static_cast<std::size_t>(nstress), 20.0);
        evaporator_power.assign(static_cast<std::size_t>(nstress), 1.0);
        ethanol_index.assign(static_cast<std::size_t>(nstress), 0);
        angle.assign(static_cast<std::size_t>(kma), 0.0);
        freezing_temperature.assign(static_cast<std::size_t>(kma), 0.0);
        waste_heat.assign(static_cast<std::size_t>(waste_entries), 3.0);
    }

    // Hands the reader access to the vectors of this model, which is how the tests find the values
    // read in. The result must not be used after the model has been replaced or destroyed, so
    // lesinp and lesinpr build it anew for each call.
    AdditionalInputArrays arrays(std::span<const double> STOFFTAB, int start_month) {
        AdditionalInputArrays a;
        a.cell_types = cell_types;
        a.conductivity = conductivity;
        a.conductivity_frozen = conductivity_frozen;
        a.density = density;
        a.density_frozen = density_frozen;
        a.specific_heat = specific_heat;
        a.specific_heat_frozen = specific_heat_frozen;
        a.initial_temperature = initial_temperature;
        a.z = z;
        a.radii = radii;
        a.porosity = porosity;
        a.flow_spaces = flow_spaces;
        a.system_temperature = system_temperature;
        a.evaporator_power = evaporator_power;
        a.ethanol_index = ethanol_index;
        a.angle = angle;
        a.freezing_temperature = freezing_temperature;
        a.STOFFTAB = STOFFTAB;
        a.block_codes = block_codes;
        a.start_month = start_month;
        a.waste_heat = waste_heat;
        return a;
    }
    // Turns the 1-based pair (i, k) into a 0-based index. With ima = 4, cell (2, 3) is 2 * 4 + 1 =
    // 9.
    std::size_t cell(int i, int k) const { return static_cast<std::size_t>((k - 1) * ima + i - 1); }
    // The position runs fastest, then the layer, then the space N, all counted from 1. With kma =
    // 3, flow(2, 1, 2) lies at 3 * FLOW_SPACE_VALUES + 1.
    double flow(int N, int k, int position) const {
        return flow_spaces[static_cast<std::size_t>(((N - 1) * kma + k - 1) * FLOW_SPACE_VALUES +
                                                    position - 1)];
    }
    // Gives the codes in ascending order, so an expected list must be sorted too. An entry counts
    // only if it holds its own number.
    std::vector<int> codes_set() const {
        std::vector<int> set;
        for (int j = 1; j <= BLOCK_CODE_COUNT; ++j) {
            if (block_codes[static_cast<std::size_t>(j - 1)] == j) set.push_back(j);
        }
        return set;
    }
};

// Sets up a job named "job" whose sizes in EWSCOM match those of model; both must be changed
// together, or LESINP would index the arrays with wrong sizes. State, model and reader memory last
// for one test, so several lesinp calls within a test build on each other unless the test resets
// them.
class AdditionalInputTest : public test::FluidJobTest {
  protected:
    void SetUp() override {
        FluidJobTest::SetUp();
        test::set_job(state, "job");
        EWSCOM& e = state.ewscom;
        e.ima = model.ima;
        e.kma = model.kma;
        e.kmab = model.kmab;
        e.nstress = model.nstress;
        e.ITMAX = 10;
        e.GENAU = 0.1;
        e.FKERN = e.THETA0 = 0.7;
        e.TLUFT = -1e10;
        e.iringmax = 1;
        ConsoleScript console("");
        // The ammonia table has to be loaded before a head pressure block can be turned into a
        // saturation temperature.
        ASSERT_FALSE(load(MEDIUM_AMMONIA, test::fixture_lines("ammonia.lines")));
    }
    // Writes the text as job.inp, replacing the file of an earlier call, and runs LESINP on it.
    // The result is empty when the reader returns normally and holds the stop otherwise. The start
    // month 3 selects which monthly air temperature ends up in TLUFT.
    std::optional<common::Stop> lesinp(const std::string& text, int start_month = 3) {
        test::write_file("job.inp", text);
        AdditionalInputArrays a = model.arrays(arrays.STOFFTAB, start_month);
        return test::run_to_stop([&] { LESINP(state, a, memory); });
    }
    // The notice without a line end, so that it can be compared with a line of the error file as
    // well as with console output. The description is padded to 50 characters.
    std::string notice(const std::string& description) {
        return " ACHTUNG: Daten in Feld: " + common::fixed_length(description, 50) +
               " überschrieben     !";
    }

    Model model{4, 3, 2, 3, 3};
    FieldReaderMemory memory;
};

const std::string kTakeOver =
    "          Werte des ungefrorenen Materials auch übernommen für gefrorenes Material !";

TEST_F(AdditionalInputTest, EveryBlockOfTheFixture) {
    ConsoleScript console("\n");
    ASSERT_FALSE(
        lesinp(test::read_file(test::fs::path(TEST_SOURCE_DIR) / "fixtures" / "all_blocks.inp")));
    const EWSCOM& e = state.ewscom;
    const Model& m = model;
    EXPECT_EQ(e.ITMAX, 12);
    // The constants are single-precision values widened to double. double(0.01f) is slightly below
    // 0.01, so a comparison with plain 0.01 would fail.
    EXPECT_EQ(e.GENAU, double(0.01f));
    EXPECT_EQ(e.FKERN, double(0.95f));
    EXPECT_EQ(e.THETA0, double(0.95f));
    for (int k = 1; k <= 3; ++k) {
        for (int i = 1; i <= 4; ++i) {
            const std::size_t c = m.cell(i, k);
            SCOPED_TRACE(std::to_string(i) + "," + std::to_string(k));
            EXPECT_EQ(m.conductivity[c], 2.5);
            EXPECT_EQ(m.conductivity_frozen[c], 2.5) << "taken over: no wlf block before the end";
            EXPECT_EQ(m.density[c], 2600.0);
            // A second line of the block covers only part of the cells; outside it the preset 2100
            // stays. Because a block for the frozen density was read, the unfrozen 2600 is not
            // taken over.
            EXPECT_EQ(m.density_frozen[c], (i >= 2 && i <= 3 && k <= 2) ? 2700.0 : 2100.0);
            EXPECT_EQ(m.specific_heat[c], 900.0);
            EXPECT_EQ(m.specific_heat_frozen[c], i == 1 ? 1800.0 : 850.0);
            // Unlike the other fields, the cells not listed do not keep their preset of 12. They
            // get the mark -1e10, which cannot come from the file because values of -273.15 and
            // below are refused.
            EXPECT_EQ(m.initial_temperature[c], (i <= 2 && k == 1) ? 10.0 : -1e10);
            EXPECT_EQ(m.porosity[c], 0.2);
            EXPECT_EQ(m.cell_types[c], (i >= 2 && i <= 3 && k == 2) ? 5 : 1);
            // Between two given radii the reader interpolates on a logarithmic scale: from 0.1 at
            // i = 1 to 10 at i = 4 the factor per cell is the cube root of 100, giving about 0.1,
            // 0.464, 2.154 and 10.
            EXPECT_NEAR(m.radii[c], 0.1 * std::pow(100.0, (i - 1) / 3.0), 1e-12);
        }
    }
    // The z values are interpolated linearly, 0, -10, -20 and -30, and the loop runs to kma + 1 =
    // 4 boundaries.
    for (int k = 1; k <= 4; ++k) EXPECT_NEAR(m.z[m.cell(2, k)], -10.0 * (k - 1), 1e-12);
    // Flow spaces: layers up to kmab = 2.
    EXPECT_EQ(m.flow(1, 1, 1), 1.0);
    EXPECT_EQ(m.flow(1, 2, 2), 4.0);
    EXPECT_EQ(m.flow(1, 2, 3), 2.0);
    EXPECT_EQ(m.flow(1, 1, 18), 31.0);
    EXPECT_EQ(m.flow(1, 1, 15), 51.0);
    EXPECT_EQ(m.flow(1, 1, 26), 7.0);
    // Layer 3 lies below kmab, so the preset 7 must survive.
    EXPECT_EQ(m.flow(1, 3, 1), 7.0);
    EXPECT_EQ(m.flow(2, 1, 2), 14.0);
    EXPECT_EQ(m.flow(2, 2, 1), 7.0);
    EXPECT_EQ(m.flow(3, 2, 1), 21.0);
    EXPECT_EQ(m.flow(4, 1, 1), 31.0);
    EXPECT_EQ(m.flow(5, 1, 1), 41.0);
    EXPECT_EQ(m.flow(6, 2, 1), 51.0);
    // pam (8 bar: 30 C on the ammonia line) for periods 1-2, then tsy for 2-3.
    EXPECT_EQ(m.system_temperature, (std::vector<double>{30.0, 5.0, 5.0}));
    EXPECT_EQ(m.evaporator_power, (std::vector<double>{2000.0, 2000.0, 2000.0}));
    EXPECT_EQ(m.ethanol_index, (std::vector<int>{2, 2, 2}));
    EXPECT_EQ(m.angle, (std::vector<double>{0.5, 0.5, 0.5}));
    EXPECT_EQ(m.freezing_temperature, (std::vector<double>{-1.5, -1.5, -1.5}));
    EXPECT_EQ(m.waste_heat, (std::vector<double>{1500.0, 1500.0, 1500.0}));
    std::array<double, 12> air;
    air.fill(8.5);
    air[2] = 9.0;
    EXPECT_EQ(e.TLUFTMON, air);
    // TLUFT is the value of the start month 3, which is air[2].
    EXPECT_EQ(e.TLUFT, 9.0);
    EXPECT_EQ(e.WTLKAP, 1500.0);
    EXPECT_EQ(e.WTLTEMP, 4.0);
    EXPECT_EQ(e.Tkenn, -2.5);
    EXPECT_EQ(e.KENNWP, (std::array<double, 3>{7.5, -0.07, 0.001}));
    EXPECT_EQ(e.mattab.rows[0], (std::array<double, 3>{7800, 480, 45}));
    EXPECT_EQ(e.mattab.names[0], common::fixed_length("Stahl neu", 15));
    EXPECT_EQ(e.mattab.rows[4], (std::array<double, 3>{2100, 850, 2.2}));
    EXPECT_EQ(e.NWARN, 0);

    // These 28 blocks each give one notice. The list of codes is longer by two, the frozen
    // conductivity and the head pressure, which are entered without a notice of their own.
    const std::vector<int> read = {2,  4,  6,  7,  8,  9,  10, 11, 12, 15, 16, 17, 18, 19,
                                   20, 21, 22, 23, 24, 25, 26, 27, 31, 32, 33, 34, 35, 36};
    std::vector<int> codes = read;
    codes.push_back(5);   // frozen conductivity taken over
    codes.push_back(30);  // pam stays in the list
    // The two codes were appended at the end, while codes_set() returns ascending numbers.
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(m.codes_set(), codes);

    const std::string out = console.output();
    EXPECT_TRUE(contains(out, " System-Druck auch vorgegeben, er wird NICHT eingelesen     !\n"));
    EXPECT_EQ(test::occurrences(out, " ACHTUNG: Daten in Feld: "), static_cast<int>(read.size()));
    EXPECT_TRUE(contains(out, notice("wlg-Waermeleitfaehigkeit Gestein,ungefroren W/mK)") + "\n" +
                                  kTakeOver + "\n"));
    EXPECT_EQ(test::occurrences(out, kTakeOver), 1);
    // The later system temperature block takes away the notice for the head pressure, although
    // period 1 still holds the 30 °C derived from it.
    EXPECT_FALSE(contains(out, "pam-Druck"));
    EXPECT_TRUE(contains(out, notice("WTL-Wärmetauscher Luft")));
    EXPECT_TRUE(out.ends_with("   Weiter mit ENTER !\n"));
    EXPECT_EQ(console.unread_lines(), 0);

    const std::vector<std::string> err = test::error_file(state);
    EXPECT_EQ(err.size(), read.size() + 3);
    EXPECT_EQ(err[0], notice("ite-iteration, implicit-explicit"));
    // The take-over line stands directly after the notice for the unfrozen conductivity, not at
    // the end of the file.
    EXPECT_EQ(err[2], kTakeOver);
    EXPECT_FALSE(state.units.is_open(UNIT_ADDITIONAL_INPUT));
}

TEST_F(AdditionalInputTest, EmptyFileChangesNothingButTheIterationDefaults) {
    // ITMAX = 0 and GENAU = -3 are unusable values. They must be replaced even when no #ite block
    // is present, while FKERN stays at the 0.7 from SetUp.
    state.ewscom.ITMAX = 0;
    state.ewscom.GENAU = -3.0;
    for (const std::string text : {"", "c only a comment\n* and another\n"}) {
        ConsoleScript console("");
        ASSERT_FALSE(lesinp(text));
        EXPECT_EQ(console.output(), "");
        EXPECT_EQ(state.ewscom.ITMAX, 10);
        EXPECT_EQ(state.ewscom.GENAU, double(0.01f));
        EXPECT_EQ(state.ewscom.FKERN, 0.7);
        EXPECT_TRUE(model.codes_set().empty());
    }
}

// A fraction in the first value is cut off, 12.9 to 12, and 0 becomes 10. A negative accuracy
// becomes 0.01, but 0 is kept. The weight 1.5 is lowered to 0.95 and goes into both FKERN and
// THETA0. Values missing from the line count as 0 and do not keep what was set before, as the line
// "0" shows. Commas separate like blanks.
TEST_F(AdditionalInputTest, IterationLine) {
    struct Case {
        std::string line;
        int itmax;
        double epsiter;
        double theta;
    };
    const Case cases[] = {{"12.9 -1 1.5", 12, double(0.01f), double(0.95f)},
                          {"0", 10, 0.0, 0.0},
                          {"20,0.05,0.5", 20, 0.05, 0.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ConsoleScript console("");
        ASSERT_FALSE(lesinp("#ite\n" + c.line + "\n"));
        EXPECT_EQ(state.ewscom.ITMAX, c.itmax);
        EXPECT_EQ(state.ewscom.GENAU, c.epsiter);
        EXPECT_EQ(state.ewscom.FKERN, c.theta);
        EXPECT_EQ(state.ewscom.THETA0, c.theta);
    }
}

TEST_F(AdditionalInputTest, IterationWordThatIsNotANumberEndsTheRun) {
    ConsoleScript console("\n");
    const auto stop = lesinp("c first line\n#ite\n10 x 0.5\n");
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->status, common::EXIT_ERROR);
    EXPECT_EQ(console.output(),
              " #### Fatal ERROR beim Input von file   *.add      !###\n" +
                  common::list_directed_line({" Lese-Fehler in loop l =", 2, " oder l =", 1,
                                              " Input block with #keyword"}) +
                  "\n");
}

// A block value that is not a number or lies outside the range of its
// quantity stops the reader with its message naming the file and the line
// (once NaN and negative densities ran on to tables of NaN with status 0).
TEST_F(AdditionalInputTest, ValueOutsideItsRangeStopsNamingTheLine) {
    const struct {
        const char* what;
        std::string text, message;
    } cases[] = {
        {"conductivity NaN", "#wlg\n1 4 1 3 NaN\n",
         "FELDIK: Datei job.inp, Zeile        2: Waermeleitf.ungefroren = NaN (erlaubt: > 0 bis 1e+05)"},
        {"frozen density 0", "c\n#rof\n1 4 1 3 2000\n1 2 1 1 0\n",
         "FELDIK: Datei job.inp, Zeile        4: Dichte-Gestein, gefroren = 0 (erlaubt: > 0 bis 1e+05)"},
        {"specific heat negative", "#cgw\n1 4 1 3 -800\n",
         "FELDIK: Datei job.inp, Zeile        2: Spez.Waerme, ungefroren = -800 (erlaubt: > 0 bis 1e+05)"},
        {"porosity above 1", "#por\n1 4 1 3 1.5\n",
         "FELDIK: Datei job.inp, Zeile        2: Porositaet = 1.5 (erlaubt: 0 bis 1)"},
        {"initial temperature below absolute zero", "#tan\n1 4 1 3 -300\n",
         "FELDIK: Datei job.inp, Zeile        2: Anfangstemperatur = -300 (erlaubt: > -273.15 bis 500 °C)"},
        {"evaporator power infinite", "#lei\n1 3 inf\n",
         "FELD1D: Datei job.inp, Zeile        2: Leistung-Verdampfer = Infinity (erlaubt: -1e+06 bis "
         "1e+06)"},
        {"head pressure 0", "#pam\n1 3 0\n",
         "FELD1D: Datei job.inp, Zeile        2: P-System = 0 (erlaubt: > 0 bis 10000)"},
        {"z coordinate NaN", "#zko\n1 4 1 1 0\n1 4 4 4 nan\n",
         "FELDKOORD: Datei job.inp, Zeile        3: z-Koordinate, m = NaN (erlaubt: -1e+06 bis "
         "1e+06)"},
        {"flow-space value NaN", "#zen\n1 2 1 2 3 4 5 nan 7 8 9\n",
         "FELDSCHICHT: Datei job.inp, Zeile        2: Zentralraum = NaN (erlaubt: -1e+06 bis "
         "1e+06)"},
        {"air exchanger rating negative", "#wtl\n-5 10\n",
         "LESINP: Datei job.inp, Zeile        2: Leistung Wärmetauscher Luft = -5 (erlaubt: 0 bis 1e+06)"},
        {"characteristic temperature NaN", "#ken\nnan\n",
         "LESINP: Datei job.inp, Zeile        2: Kenntemperatur = NaN (erlaubt: > -273.15 bis 500 °C)"},
        {"material conductivity 0", "#mat\n1 950 1900 0 'PE'\n",
         "LESINP: Datei job.inp, Zeile        2: Wärmeleitfähigkeit des Materials = 0 (erlaubt: > "
         "0 bis 1e+05)"},
        // Huge finite values: the products of a run with them overflow.
        {"conductivity 1e300", "#wlg\n1 4 1 3 1e300\n",
         "FELDIK: Datei job.inp, Zeile        2: Waermeleitf.ungefroren = 1e+300 (erlaubt: > 0 "
         "bis 1e+05)"},
        {"density 2147483648", "#rog\n1 4 1 3 2147483648\n",
         "FELDIK: Datei job.inp, Zeile        2: Dichte-Gestein, ungefroren = 2.14748e+09 "
         "(erlaubt: > 0 bis 1e+05)"},
        {"evaporator power 1e300", "#lei\n1 3 1e300\n",
         "FELD1D: Datei job.inp, Zeile        2: Leistung-Verdampfer = 1e+300 (erlaubt: -1e+06 "
         "bis 1e+06)"},
        {"waste heat 1e300", "#abw\n1 3 1e300\n",
         "FELD1D: Datei job.inp, Zeile        2: Abwaerme = 1e+300 (erlaubt: -1e+06 bis 1e+06)"},
        {"angle 1e300", "#win\n1 4 1e300\n",
         "FELD1D: Datei job.inp, Zeile        2: Winkel zur Vertikalen = 1e+300 (erlaubt: -1e+06 "
         "bis 1e+06)"},
        {"head pressure 1e300", "#pam\n1 3 1e300\n",
         "FELD1D: Datei job.inp, Zeile        2: P-System = 1e+300 (erlaubt: > 0 bis 10000)"},
        {"radius 1e300", "#rad\n1 4 1 1 1e300\n",
         "FELDKOORD: Datei job.inp, Zeile        2: Aussenradien = 1e+300 (erlaubt: -1e+06 bis "
         "1e+06)"},
        {"flow-space value 1e300", "#zen\n1 2 1 2 3 4 5 1e300 7 8 9\n",
         "FELDSCHICHT: Datei job.inp, Zeile        2: Zentralraum = 1e+300 (erlaubt: -1e+06 bis "
         "1e+06)"},
        {"iteration accuracy 1e300", "#ite\n10 1e300 0.5\n",
         "LESINP: Datei job.inp, Zeile        2: Genauigkeit der Iteration = 1e+300 (erlaubt: "
         "-1e+06 bis 1e+06)"},
        {"COP curve 1e300", "#cop\n1 1e300 3\n",
         "LESINP: Datei job.inp, Zeile        2: COP-Kennlinie = 1e+300 (erlaubt: -1e+06 bis "
         "1e+06)"},
        {"material density 1e300", "#mat\n1 1e300 1900 0.4 'PE'\n",
         "LESINP: Datei job.inp, Zeile        2: Dichte des Materials = 1e+300 (erlaubt: > 0 bis "
         "1e+05)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ConsoleScript console("\n");
        const auto stop = lesinp(c.text);
        ASSERT_TRUE(stop);
        EXPECT_EQ(stop->status, common::EXIT_ERROR);
        EXPECT_TRUE(contains(console.output(), " Lesefehler in " + c.message + "\n"))
            << console.output();
        EXPECT_EQ(console.unread_lines(), 0) << "the stop waits for a typed line";
    }
}

TEST_F(AdditionalInputTest, MissingFileStopsTheRun) {
    ConsoleScript console("\n");
    // Calls LESINP directly, because the helper lesinp would create the file whose absence is
    // tested.
    AdditionalInputArrays a = model.arrays(arrays.STOFFTAB, 1);
    const auto stop = test::run_to_stop([&] { LESINP(state, a, memory); });
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->status, common::EXIT_ERROR);
    EXPECT_EQ(console.output(),
              "  FEHLER: Zusätzliche Input-Datei job.inp nicht vorhanden      !\n");
    EXPECT_EQ(console.unread_lines(), 0);
}

// With only the unfrozen conductivity given, all three frozen fields take the unfrozen values,
// even density and specific heat, which had no block. Their codes 5, 7 and 9 join code 4 in the
// list, but the console shows the take-over line just once. The headers also show that upper and
// lower case do not matter.
TEST_F(AdditionalInputTest, FrozenFieldsTakeTheUnfrozenValues) {
    {
        ConsoleScript console("\n");
        ASSERT_FALSE(lesinp("#WLG\n1 4 1 3 2.5\n"));
        EXPECT_EQ(model.conductivity_frozen, model.conductivity);
        EXPECT_EQ(model.density_frozen, model.density);
        EXPECT_EQ(model.specific_heat_frozen, model.specific_heat);
        EXPECT_EQ(model.codes_set(), (std::vector<int>{4, 5, 7, 9}));
        EXPECT_EQ(test::occurrences(console.output(), kTakeOver), 1);
    }
    // The first run has already made the frozen density equal to the unfrozen one. Fresh presets
    // are needed to see the second take-over.
    Model both(4, 3, 2, 3, 3);
    model = both;
    ConsoleScript console("\n");
    ASSERT_FALSE(lesinp("#wlg\n1 4 1 3 2.5\n#Wlf\n1 4 1 3 2.0\n"));
    EXPECT_EQ(model.conductivity_frozen[0], 2.0);
    EXPECT_EQ(model.density_frozen[0], 2000.0);
    // Density and specific heat are still taken over here. As the conductivity has its own frozen
    // block, the line goes to the error file but not to the console.
    EXPECT_EQ(test::occurrences(console.output(), kTakeOver), 0);
    EXPECT_TRUE(test::any_line_contains(test::error_file(state), kTakeOver));
}

// A block given twice: its second values replace the first ones where they
// are listed; one notice. A header followed at once by the next header still
// counts as read.
TEST_F(AdditionalInputTest, RepeatedAndEmptyBlocks) {
    ConsoleScript console("\n");
    ASSERT_FALSE(lesinp("#por\n1 4 1 3 0.1\n#por\n2 2 1 1 0.4\n#win\n#fro\n1 3 -2\n"));
    // The second block lists cell 2 of layer 1 alone, so cell 1 keeps the 0.1 of the first block.
    EXPECT_EQ(model.porosity[0], 0.1);
    EXPECT_EQ(model.porosity[1], 0.4);
    EXPECT_EQ(test::occurrences(console.output(), "por-Porositaet"), 1);
    EXPECT_TRUE(contains(console.output(), notice("win-Winkel zur Vertikalen")));
    // The angle block was counted as read, but without a data line it leaves the values as they
    // were.
    EXPECT_EQ(model.angle, (std::vector<double>{0, 0, 0}));
}

TEST_F(AdditionalInputTest, AirHeatExchangerWarnings) {
    struct Case {
        std::string text;
        std::string warning;
    };
    const Case cases[] = {
        {"#luf\n1 12 5.\n", "Leistung Luft-Wasser-Wärmetauscher fehlt !"},
        {"#wtl\n2. 3.\n", "Lufttemperaturen fehlen !"},
        {"#luf\n1 12 5.\n#wtl\n0. 3.\n", "Leistung Luft-Wasser-Wärmetauscher = 0. !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.warning);
        // Starts at 4 so that the check for 5 shows both that one warning was added and that the
        // counter is raised, not set.
        state.ewscom.NWARN = 4;
        ConsoleScript console("\n");
        // The cases share state and model. The second must report missing air temperatures
        // although the first has just read some, so what counts are the blocks of the present
        // file.
        ASSERT_FALSE(lesinp(c.text));
        EXPECT_TRUE(contains(console.output(), " " + c.warning + "\n"));
        EXPECT_TRUE(test::any_line_contains(test::error_file(state), " " + c.warning));
        EXPECT_EQ(state.ewscom.NWARN, 5);
    }
}

TEST_F(AdditionalInputTest, UnreadableSingleValueBlocksTakeDefaults) {
    state.ewscom.Tkenn = 3.0;
    ConsoleScript console("\n");
    ASSERT_FALSE(lesinp("#ken\nwarm\n#cop\n7.0 x 1\n#wtl\n2.0 y\n"));
    EXPECT_EQ(state.ewscom.Tkenn, 0.0);
    EXPECT_EQ(state.ewscom.KENNWP, (std::array<double, 3>{double(7.935f), double(-0.0845f), 0.0}));
    EXPECT_EQ(state.ewscom.WTLKAP, 0.0);
    EXPECT_EQ(state.ewscom.WTLTEMP, 0.0);
    const std::string out = console.output();
    EXPECT_TRUE(contains(out, "  ERROR bei Einlesen der Kenntemperatur, Tkenn=0. gesetzt !\n"));
    EXPECT_TRUE(contains(out, "  ERROR bei Einlesen der COP-Kennliniendaten, Default gesetzt !\n"));
    EXPECT_TRUE(
        contains(out, "  Fehler bei Einlesen von WTL-Leistung Wärmetauscher Luft, setze =0.!\n"));
}

// Head pressures: refused after a system temperature for a refrigerant, and
// always refused for water or brine, whose saturation temperature does not
// exist; a refused block is neither noticed nor entered in the list.
TEST_F(AdditionalInputTest, HeadPressureBlocks) {
    {
        ConsoleScript console("\n");
        ASSERT_FALSE(lesinp("#tsy\n1 1 4.\n#pam\n1 3 8.\n"));
        // The system temperature block covers period 1 only, yet it blocks the head pressure for
        // all three periods; periods 2 and 3 keep the preset 20. In the opposite order, pam before
        // tsy, the pressure values are used.
        EXPECT_EQ(model.system_temperature, (std::vector<double>{4.0, 20.0, 20.0}));
        EXPECT_TRUE(
            contains(console.output(),
                     " System-Temperatur vorgegeben, Systemdruck wird NICHT eingelesen     !\n"));
        EXPECT_EQ(model.codes_set(), std::vector<int>{23});
    }
    state.ewscom.IMEDIUM = MEDIUM_WATER;
    // Clears the values and codes left by the first part, so that an unchanged 20 shows the
    // refusal.
    model = Model(4, 3, 2, 3, 3);
    ConsoleScript console("\n");
    ASSERT_FALSE(lesinp("#pam\n1 3 8.\n"));
    EXPECT_EQ(model.system_temperature, (std::vector<double>{20.0, 20.0, 20.0}));
    EXPECT_EQ(console.output(),
              " Wasser/Sole ohne Siedelinie, Systemdruck wird NICHT eingelesen     !\n");
    EXPECT_TRUE(model.codes_set().empty());
}

TEST_F(AdditionalInputTest, MaterialLines) {
    {
        // The tenth line ends the material lines; the rest of the block is
        // passed over up to the next header.
        std::string text = "#mat\n";
        for (int n = 1; n <= 10; ++n)
            text += std::to_string(n) + " 1000 " + std::to_string(n) + " 1.0 'M" +
                    std::to_string(n) + "'\n";
        text += "3 9 9 9 'passed over'\n#por\n1 4 1 3 0.4\n";
        ConsoleScript console("\n");
        ASSERT_FALSE(lesinp(text));
        // The eleventh line also carries number 3 but with 9 9 9. Row 3 must still hold the values
        // of its first line: density 1000, specific heat 3, conductivity 1.
        EXPECT_EQ(state.ewscom.mattab.rows[2], (std::array<double, 3>{1000, 3, 1}));
        EXPECT_EQ(state.ewscom.mattab.names[9], common::fixed_length("M10", 15));
        EXPECT_EQ(model.porosity[5], 0.4);
        EXPECT_FALSE(contains(console.output(), "WARNUNG"));
    }
    // An unreadable second line: the first row is taken, the warning and a
    // wait; a number outside 1..10 is unreadable.
    for (const std::string second : {"2 x 1 1 'PE'", "11 1 1 1 'elf'"}) {
        SCOPED_TRACE(second);
        // Marker values, so that a partly stored second line would be noticed.
        state.ewscom.mattab.rows[1] = {5, 5, 5};
        // Two Enters, one for the wait after the warning and one for the wait at the end; both
        // must be used up.
        ConsoleScript console("\n\n");
        ASSERT_FALSE(lesinp("#mat\n1 7000 400 40 'St'\n" + second + "\n3 1 1 1 'skipped'\n#eof\n"));
        EXPECT_EQ(state.ewscom.mattab.rows[0], (std::array<double, 3>{7000, 400, 40}));
        EXPECT_EQ(state.ewscom.mattab.rows[1], (std::array<double, 3>{5, 5, 5}));
        // After the unreadable line the rest of the block is skipped, so the valid third line must
        // not arrive.
        EXPECT_NE(state.ewscom.mattab.rows[2][0], 1.0);
        EXPECT_TRUE(contains(console.output(),
                             " *** WARNUNG: bei Einlesen der Materialstoffwerte Rohr/Schlauch\n"
                             " Datei nicht vollständig: Nr., Dichte(kg(m3),spez.Waerme(J/kgK), "
                             "Waermeleitfaehigkeit (W/mK)\n"));
        EXPECT_TRUE(
            contains(console.output(), " Falls nicht vorhanden, werden Standardwerte genutzt !\n"));
        EXPECT_EQ(console.unread_lines(), 0);
    }
}

// These headers give no notice, no code and no wait, and their data lines must not be mistaken for
// those of another block.
TEST_F(AdditionalInputTest, BlocksOfTheLoadProfileAndUnknownBlocksArePassedOver) {
    ConsoleScript console("");
    ASSERT_FALSE(lesinp("#law\n1 12 8\n#LAK\n1 12 2\n#abc\n1 4 1 3 9\n"));
    EXPECT_EQ(console.output(), "");
    EXPECT_TRUE(model.codes_set().empty());
}

TEST_F(AdditionalInputTest, TheScanEndsAfter10000Lines) {
    std::string text;
    for (int l = 0; l < 10000; ++l) text += "c\n";
    ConsoleScript console("");
    ASSERT_FALSE(lesinp(text + "#por\n1 4 1 3 0.4\n"));
    EXPECT_EQ(model.porosity[0], 0.3);
    ASSERT_FALSE(lesinp(text.substr(2) + "#por\n1 4 1 3 0.4\n"));
    EXPECT_EQ(model.porosity[0], 0.4);
}

// Repeats the setup for LESINPR, which works on EWSCOMR and on the separate model ring. The
// inherited model is not used by lesinpr, so expectations must look at ring.
class RingPipeInputTest : public AdditionalInputTest {
  protected:
    void SetUp() override {
        // Must run first, because the job name length copied into LJOBR below is set there.
        AdditionalInputTest::SetUp();
        EWSCOMR& r = state.ewscomr;
        r.ima = 6;
        r.kma = 3;
        r.kmab = 2;
        r.nstress = 3;
        r.JMA = 8;
        r.NROHR = 4;
        r.LJOBR = state.ewscom.LJOB;
        r.IMEDIUMR = MEDIUM_WATER;
        r.ITMAXR = 0;
        r.TLUFT = -1e10;
        r.NKOL = 3;
        for (int n = 0; n < RING_MATERIALS; ++n) {
            // The density 1000 + n makes each row distinct, so a value stored in the wrong row is
            // found.
            r.MATDATR[static_cast<std::size_t>(n)] = {1000.0 + n, 500.0, 1.0, 1e-5};
            r.MATNAMR[static_cast<std::size_t>(n)] =
                common::fixed_length("R" + std::to_string(n + 1), 15);
        }
        ring = Model(6, 3, 2, 3, 12);
    }
    // Counterpart of lesinp for LESINPR, with ring in place of model and 4 as the usual start
    // month.
    std::optional<common::Stop> lesinpr(const std::string& text, int start_month = 4) {
        test::write_file("job.inp", text);
        AdditionalInputArrays a = ring.arrays(arrays.STOFFTAB, start_month);
        return test::run_to_stop([&] { LESINPR(state, a, memory); });
    }
    EWSCOMR& r = state.ewscomr;
    Model ring{6, 3, 2, 3, 12};
};

TEST_F(RingPipeInputTest, IterationWasteHeatAndAirTemperatures) {
    ConsoleScript console("\n");
    ASSERT_FALSE(lesinpr("#ite\n5 0.02 1.5\n#abw\n1 12 2.5\n#luf\n1 3 8.5\n"));
    EXPECT_EQ(r.ITMAXR, 5);
    EXPECT_EQ(r.GENAU, 0.02);
    // The implicit weight comes out as 1 both for 1.5 here and for 0.3 further down, so the value
    // in the file has no effect in either case.
    EXPECT_EQ(r.FIMPL, 1.0);
    // The reader multiplies by 1000: 2.5 in the file becomes 2500 in each of the 12 entries.
    EXPECT_EQ(ring.waste_heat, std::vector<double>(12, 2500.0));
    EXPECT_EQ(r.Lufttemperatur[2], 8.5);
    // The block lists months 1 to 3 only; a month without a value is 0, which is also why TLUFT is
    // 0 for start month 4.
    EXPECT_EQ(r.Lufttemperatur[3], 0.0);
    EXPECT_EQ(r.TLUFT, 0.0) << "the start month 4 is not listed";
    EXPECT_EQ(ring.codes_set(), (std::vector<int>{2, 31, 36}));
    EXPECT_TRUE(contains(console.output(), " Leistung Wärmetauscher fehlt !\n"));
    EXPECT_EQ(r.NWARNR, 1);

    ConsoleScript again("\n");
    ASSERT_FALSE(lesinpr("#ite\n5 -1 0.3\n"));
    EXPECT_EQ(r.GENAU, double(0.01f));
    EXPECT_EQ(r.FIMPL, 1.0);

    // The value mode leaves the start month at 0: the air temperature of
    // month 1 is taken.
    ConsoleScript value_mode("\n\n");
    ASSERT_FALSE(lesinpr("#luf\n1 1 -3.5\n2 12 4\n#wtl\n2 1\n", 0));
    EXPECT_EQ(r.TLUFT, -3.5);
    // The rating is scaled by 1000 as well, 2 to 2000, while the temperature next to it is stored
    // as given.
    EXPECT_EQ(r.CWTL, 2000.0);
    EXPECT_EQ(r.TWTLMIN, 1.0);
}

// The ring-pipe material lines carry a roughness, which must not be negative.
TEST_F(RingPipeInputTest, MaterialValueOutsideItsRangeStops) {
    ConsoleScript console("\n");
    const auto stop = lesinpr("#mat\nc comment line\n3 1150 1600 0.3 -1e-6 'PA neu'\n#eof\n");
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->status, common::EXIT_ERROR);
    EXPECT_TRUE(contains(console.output(),
                         " Lesefehler in LESINPR: Datei job.inp, Zeile        3: Rauhigkeit des "
                         "Materials = -1e-06 (erlaubt: 0 bis 1e+06)\n"))
        << console.output();
}

// The flow-space blocks address six spaces, also where the geometry has only
// five ring spaces (ima 15): a ri5 block lands in space 6 of FLREC.
TEST_F(RingPipeInputTest, RingSpaceFiveLandsInSpaceSix) {
    r.ima = 15;
    r.iringmax = 5;
    ring = Model(15, 3, 2, 3, 12);
    ConsoleScript console("\n");
    ASSERT_FALSE(lesinpr("#ri5\n1 2 -1 0.002 1 2 3 4 5 6 7\n"));
    // FlrecView takes its indices as position, layer, space, the reverse of Model::flow. The 3 is
    // the number of layers and must match kma of ring.
    FlrecView flrec{ring.flow_spaces, 3};
    for (int k = 1; k <= 2; ++k) {
        EXPECT_EQ(flrec(1, k, 6), -1.0) << k;
        EXPECT_EQ(flrec(18, k, 6), 1.0) << k;
        // Space 5 must keep the preset 7; a block stored under its own number would overwrite it.
        EXPECT_EQ(flrec(1, k, 5), 7.0) << k;
    }
    EXPECT_EQ(ring.codes_set(), (std::vector<int>{22}));
}

// A change of material 10 gives radial cells 1 to 4 (one beyond the wall
// cell 3) of layers 1 to kmab its values; repeating its old values changes
// no cell.
TEST_F(RingPipeInputTest, MaterialTenFillsTheBoreholeCells) {
    ConsoleScript console("\n");
    ASSERT_FALSE(
        lesinpr("#mat\nc comment line\n10 1800 900 2.0 2e-5 'Verfuellung'\n3 1150 1600 0.3 1e-6 "
                "'PA neu'\n#eof\n"));
    EXPECT_EQ(r.MATDATR[9], (std::array<double, 4>{1800, 900, 2.0, 2e-5}));
    EXPECT_EQ(r.MATDATR[2], (std::array<double, 4>{1150, 1600, 0.3, 1e-6}));
    EXPECT_EQ(r.MATNAMR[2], common::fixed_length("PA neu", 15));
    EXPECT_EQ(r.MATDATR[3], (std::array<double, 4>{1003, 500, 1.0, 1e-5}));
    for (int k = 1; k <= 3; ++k) {
        for (int i = 1; i <= 6; ++i) {
            const std::size_t c = ring.cell(i, k);
            // With NKOL = 3 and kmab = 2 this covers i up to 4 and k up to 2. The changed row 3 of
            // the same block alters the table only, not the cells.
            const bool borehole = i <= 4 && k <= 2;
            EXPECT_EQ(ring.conductivity[c], borehole ? 2.0 : 1.0) << i << "," << k;
            // Frozen and unfrozen fields get the same value, as the material line has only one.
            EXPECT_EQ(ring.conductivity_frozen[c], borehole ? 2.0 : 1.1);
            EXPECT_EQ(ring.density_frozen[c], borehole ? 1800.0 : 2100.0);
            EXPECT_EQ(ring.specific_heat[c], borehole ? 900.0 : 800.0);
        }
    }
    // The cell fields start from their presets again, but MATDATR keeps row 10 from the first run.
    // The same line therefore brings no change, and conductivity[0] must stay at 1 instead of
    // becoming 2.
    ring = Model(6, 3, 2, 3, 12);
    ASSERT_FALSE(lesinpr("#mat\n10 1800 900 2.0 2e-5 'Verfuellung'\n"));
    EXPECT_EQ(ring.conductivity[0], 1.0);
}

TEST_F(RingPipeInputTest, MaterialBlockAtTheEndOfTheFile) {
    ConsoleScript console("\n");
    ASSERT_FALSE(lesinpr("#mat\n2 960 1900 0.4 1e-6 'PE'\n"));
    // The row is kept even though the end of the file follows it and the warning speaks of default
    // values. A header after the last row, such as #eof, ends the block in the normal way.
    EXPECT_EQ(r.MATDATR[1], (std::array<double, 4>{960, 1900, 0.4, 1e-6}));
    EXPECT_TRUE(
        contains(console.output(),
                 " *** WARNUNG: bei Einlesen der Materialstoffwerte Rohr/Schlauch ist unerwartet\n"
                 "              das Dateiende erreicht oder ein Lesefehler aufgetreten.\n"
                 "     Es werden Standardwerte benutzt !\n"));
    // "*" is no comment mark here: the line is read as a material row.
    ConsoleScript again("\n\n");
    ASSERT_FALSE(lesinpr("#mat\n* 1 1 1 1 'x'\n#eof\n"));
    EXPECT_TRUE(contains(again.output(), "ist unerwartet"));
}

// The loop medium is water here, so the pressure cannot be turned into a temperature: the presets
// stay and no code is entered.
TEST_F(RingPipeInputTest, HeadPressureOfTheWaterLoopIsRefused) {
    ConsoleScript console("");
    ASSERT_FALSE(lesinpr("#pam\n1 3 2.\n"));
    EXPECT_EQ(ring.system_temperature, (std::vector<double>{20.0, 20.0, 20.0}));
    EXPECT_TRUE(ring.codes_set().empty());
}

}  // namespace
}  // namespace calvex
