// The start-up: presets, observation-point names and their duplicates, the
// gas heat capacities, and the start-up order up to the first flow package.
#include "brisol/control/start_up.h"

#include "brisol/control/batch_control.h"
#include "common/paths.h"
#include "control_test_support.h"

namespace {

using brisol_test::ControlTest;
namespace fs = std::filesystem;

TEST_F(ControlTest, PresetsBeforeAnyInput) {
    auto& s = state();
    s.STEUERCOM.NPhase = 0;
    s.SCHALTER.SOLVER = "xxxx";
    brisol::preset_records(s);
    const auto& sc = s.STEUERCOM;
    EXPECT_EQ(sc.NPhase, 4);
    EXPECT_EQ(sc.N_ncomp, 0);
    EXPECT_EQ(sc.N_comptot, 2);
    EXPECT_EQ(sc.IHEAT, 1);
    EXPECT_EQ(sc.IDUAL, 1);
    EXPECT_EQ(sc.IBATCH, 0);
    EXPECT_EQ(sc.LROW, 1);
    EXPECT_EQ(sc.ISALT, 34);
    EXPECT_EQ(sc.SECPERUNIT, 1.0);
    EXPECT_EQ(sc.PCAPMIN, 1.0E-7);
    EXPECT_EQ(sc.CONCFACT, 9.999999974752427E-7);
    EXPECT_EQ(sc.CLIMIT2, 9.999999974752427E-7);
    EXPECT_EQ(s.SCHALTER.PHREEQCSW, 'n');
    EXPECT_EQ(s.SCHALTER.SOLVER, "lbcg");
    EXPECT_EQ(s.PAKETCOM.RHOUNIT, 600);
    EXPECT_EQ(s.PAKETCOM.IOUT, 0);
    EXPECT_EQ(s.PAKETCOM.PHRUNIT, 0);
    EXPECT_EQ(s.PAKETCOM.LAKEUNIT, 0);
    EXPECT_EQ(s.BILANZCOM.PROBEUNIT, 0);
    EXPECT_EQ(s.EINHEITCOM.batchunit, 5005);
    EXPECT_EQ(s.EINHEITCOM.RESTARTUNIT, 5205);
    EXPECT_EQ(s.NAMENCOM.TBOUNDHI, 99990.0);
    EXPECT_EQ(s.NAMENCOM.TBOUNDLO, -99990.0);
    EXPECT_EQ(s.PHRQZAHL.NPHREEQ, 7571);
    EXPECT_EQ(s.PHRQZAHL.MXSELCOL, 1000);
    EXPECT_EQ(s.KOMPLIST.NLIQCOMP, 1);
    EXPECT_EQ(s.ZEITCOM.PORCOUNT, -1);
}

struct NameCase {
    int layer, row, column;
    const char* name;
};

const NameCase kNames[] = {
    {1, 12, 5, "  1_ 12_  5.obs     "},
    {10, 99, 7, " 10_ 99_  7.obs     "},
    {100, 1, 1, "100_  1_  1.obs     "},
    {1000, 2, 3, "***_  2_  3.obs     "},
};

TEST(ObservationName, LayerRowColumnRightAligned) {
    for (const auto& c : kNames)
        EXPECT_EQ(brisol::observation_name(c.layer, c.row, c.column), c.name)
            << c.layer << " " << c.row << " " << c.column;
}

class ObservationTest : public ControlTest {
  protected:
    void set_points(const std::vector<int>& lrc) {
        state().OBSTABLE.OBSPOINTS = lrc;
        state().STEUERCOM.NOBS = static_cast<int>(lrc.size() / 3);
    }
};

TEST_F(ObservationTest, DistinctPointsWriteTheirOwnFiles) {
    set_points({1, 12, 5, 2, 1, 1});
    brisol::observation_names(state());
    const auto& obs = state().OBSTABLE;
    EXPECT_EQ(obs.OBSNAME[0], "  1_ 12_  5.obs     ");
    EXPECT_EQ(obs.OBSCELL, (std::vector<int>{1, 12, 5, 2, 1, 1}));
    EXPECT_EQ(obs.OBSFILE, (std::vector<int>{1, 2}));
    EXPECT_EQ(output(), "");
}

TEST_F(ObservationTest, RepeatedNamesAreReportedAndShareTheFirstFile) {
    set_points({1, 2, 3, 1, 2, 3, 2, 2, 2, 1, 2, 3, 2, 2, 2});
    set_answers("\n");
    brisol::observation_names(state());
    EXPECT_EQ(output(),
              "\n"
              " ****   Error in observation points, Dubbling of names !\n"
              " Name:  1_  2_  3.obs     , obs-no.=   1   2   4   0   0\n"
              " Name:  2_  2_  2.obs     , obs-no.=   3   5   0   0   0\n"
              " STOP and correct observation points in file  \"*.bt3\"  !\n");
    EXPECT_EQ(state().OBSTABLE.OBSFILE, (std::vector<int>{1, 1, 3, 1, 3}));
}

TEST_F(ObservationTest, ThirdAndLaterRepeatsOverwriteColumnFour) {
    set_points({4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4});
    brisol::observation_names(state());
    EXPECT_TRUE(output_has(" Name:  4_  4_  4.obs     , obs-no.=   1   2   3   5   0\n"));
    EXPECT_EQ(state().OBSTABLE.OBSFILE, (std::vector<int>{1, 1, 1, 1, 1}));
}

// Stand-in storage for the property library's species tables.
struct FakeTables {
    std::vector<std::string> spezi = std::vector<std::string>(200, std::string(10, ' '));
    std::vector<double> molmasse = std::vector<double>(200, 0.0);
    std::vector<double> gasdata = std::vector<double>(201 * 7, 0.0);
    std::vector<std::string> gasname = std::vector<std::string>(201, std::string(10, ' '));
    std::vector<double> cptab = std::vector<double>(20000, 0.0);
    std::vector<int> idx = std::vector<int>(101 * 6, 0);
    std::vector<int> thermidx = std::vector<int>(600, 0);
    brisol::SpeciesTables view() {
        return {spezi, molmasse, gasdata, gasname, cptab, idx, thermidx};
    }
};

const std::vector<std::string> kSpecificHeatLines = {
    "##cpluft",     "#  5 carbon dioxide", "6 3",          "0. 1. 0.80",    "0. 10. 0.85",
    "0. 100. 0.90", "50. 1. 0.82",         "50. 10. 0.86", "50. 100. 0.95", "#101 luft",
    "2 2",          "20. 1. 1.0",          "20. 50. 1.1",  "##thermo",
};

class GasHeatTest : public ControlTest {
  protected:
    void SetUp() override {
        ControlTest::SetUp();
        for (const auto& l : kSpecificHeatLines) work.lines.push_back(common::fixed_length(l, 200));
        work.line_cpluft = 1;
        work.line_thermo = 14;
    }
    brisol::StartupWork work;
    FakeTables tables;
};

TEST_F(GasHeatTest, TablesOfGasComponentsAndTheAirDefault) {
    auto& s = state();
    s.STEUERCOM.N_ncomp = 3;
    s.STEUERCOM.NPhase = 2;
    s.SCHALTER.TRANS = 'y';
    s.KOMPLIST.GASLIST[0] = 1;
    s.KOMPLIST.GASLIST[2] = 3;
    tables.gasdata[7 * 1 + 6] = 5.0;  // component 1: species code 5
    tables.gasname[150] = "luft      ";
    for (int p = 0; p < 7; ++p) tables.gasdata[7 * 150 + p] = p + 1.0;
    brisol::gas_heat_capacities(s, work, tables.view());

    EXPECT_EQ(work.GASID[0], 1);
    EXPECT_EQ(work.GASID[1], 0);
    EXPECT_EQ(work.GASID[2], -1003);
    EXPECT_EQ(work.GASCODE[0], "  5");
    EXPECT_EQ(work.GASCODE[2], "000");
    // Component 1: 2 temperatures x 3 pressures, column by column with 3 rows.
    EXPECT_EQ(std::vector<int>(tables.idx.begin(), tables.idx.begin() + 3),
              (std::vector<int>{1, 12, 4}));
    const double expected1[] = {0.0,   0.0,   50.0,  1.0E5, 800.0, 820.0,
                                1.0E6, 850.0, 860.0, 1.0E7, 900.0, 950.0};
    for (int i = 0; i < 12; ++i) EXPECT_DOUBLE_EQ(tables.cptab[i], expected1[i]) << i;
    // Component 3: no code, so the air record and the default table.
    EXPECT_EQ(std::vector<int>(tables.idx.begin() + 12, tables.idx.begin() + 15),
              (std::vector<int>{13, 21, 3}));
    const double expected3[] = {0.0, -30.0, 300.0, 1.0E5, 1000.0, 1000.0, 5.0E7, 1000.0, 1000.0};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(tables.cptab[12 + i], expected3[i]) << i;
    for (int p = 0; p < 7; ++p) EXPECT_EQ(tables.gasdata[7 * 3 + p], p + 1.0);
    EXPECT_EQ(output(),
              "\n WARNING: Gas component no.  3 is not in \"ChemischeSpezies.dat\" included, "
              "air-data are set for this component !\n"
              " Specific heat of gases have been red successfully in   13 rows !\n\n");
}

TEST_F(GasHeatTest, GasModelWithoutGasComponentsTakesAir101) {
    auto& s = state();
    s.STEUERCOM.N_ncomp = 1;
    s.STEUERCOM.NPhase = 1;
    s.SCHALTER.TRANS = 'n';
    brisol::gas_heat_capacities(s, work, tables.view());
    EXPECT_EQ(work.GASID[0], 1);
    EXPECT_EQ(work.GASCODE[0], "101");
    EXPECT_EQ(std::vector<int>(tables.idx.begin(), tables.idx.begin() + 3),
              (std::vector<int>{1, 6, 3}));
    const double expected[] = {0.0, 20.0, 1.0E5, 1000.0, 5.0E6, 1100.0};
    for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(tables.cptab[i], expected[i]) << i;
}

// With an unreadable species file the section positions stay 0: nothing is
// scanned and 0 rows are reported; a gas component without data still gets
// its default table.
TEST_F(GasHeatTest, EmptySectionStillGivesTheDefaultTable) {
    auto& s = state();
    work.lines.assign(11, std::string(200, ' '));
    work.line_cpluft = 0;
    work.line_thermo = 0;
    s.STEUERCOM.N_ncomp = 1;
    s.STEUERCOM.NPhase = 1;
    s.SCHALTER.TRANS = 'y';
    s.KOMPLIST.GASLIST[0] = 1;
    brisol::gas_heat_capacities(s, work, tables.view());
    EXPECT_EQ(work.GASID[0], -1001);
    EXPECT_EQ(std::vector<int>(tables.idx.begin(), tables.idx.begin() + 3),
              (std::vector<int>{1, 9, 3}));
    EXPECT_TRUE(output_has(" Specific heat of gases have been red successfully in    0 rows !\n"));
}

// Regression guard of the start-up order on the bundled example job: the
// banner, name file, job file list, batch control and the basic package
// definition run, and the run stops at the first routine that is not
// available yet (the job control block).
TEST_F(ControlTest, ExampleJobStartsUpToTheJobControlBlock) {
    const fs::path example = fs::path(SUITE_SOURCE_DIR) / "examples/brisol/liquid_column";
    for (const auto& entry : fs::directory_iterator(example))
        fs::copy_file(entry.path(), dir_ / entry.path().filename());
    set_answers("\n\n\n");
    const int status = run([&] { brisol::INITJOB(state()); });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(stop_message_, "IPINS1 is not available yet");
    EXPECT_EQ(state().ZEITCOM.NCOL_BAS, 5);
    EXPECT_EQ(state().STEUERCOM.SECPERUNIT, 86400.0);
    EXPECT_EQ(state().STEUERCOM.IBATCH, 0);
    EXPECT_EQ(state().PAKETCOM.INBAS, 1);
    EXPECT_EQ(state().SCHALTER.JOBNAME, "column");
    state().units.close_all();
    EXPECT_EQ(lines_of(read_file("batch.con")).at(0), std::string(brisol::BATCH_INACTIVE_RECORD));
    const std::string listing = read_file("column.lst");
    EXPECT_NE(listing.find(" The listing file output unit is    6"), std::string::npos);
    EXPECT_NE(listing.find(" ************  D a t a  U n i t s"), std::string::npos);
    EXPECT_NE(listing.find("\n    1 LAYERS         1 ROWS         5 COLUMNS\n"), std::string::npos);
    EXPECT_TRUE(fs::exists("column_1.min"));
}

}  // namespace
