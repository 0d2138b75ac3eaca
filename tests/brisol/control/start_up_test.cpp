// The start-up: presets, observation-point names and their duplicates, and
// the start-up order on the bundled example jobs.
#include "brisol/control/start_up.h"

#include "brisol/control/batch_control.h"
#include "brisol/model/substance_tables.h"
#include "brisol/model/property_records.h"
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

// Regression guard of the start-up order on the bundled example job: the
// banner, name file, job file list, batch control, the basic package
// definition, the job control block, the species data file, the flow input
// and the first component pass run, and the run stops at the first routine
// that is not available yet (the transport file reader).
TEST_F(ControlTest, ExampleJobStartsUpToTheTransportInput) {
    const fs::path example = fs::path(SUITE_SOURCE_DIR) / "examples/brisol/liquid_column";
    for (const auto& entry : fs::directory_iterator(example))
        fs::copy_file(entry.path(), dir_ / entry.path().filename());
    set_answers("\n\n\n");
    const int status = run([&] { brisol::INITJOB(state()); });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(stop_message_,
              "The closing steps of the start-up (start times, restart, initial state, result "
              "files) are not available yet");
    const auto& s = state();
    EXPECT_EQ(s.ZEITCOM.NCOL_BAS, 5);
    EXPECT_EQ(s.STEUERCOM.SECPERUNIT, 86400.0);
    EXPECT_EQ(s.STEUERCOM.IBATCH, 0);
    EXPECT_EQ(s.PAKETCOM.INBAS, 1);
    EXPECT_EQ(s.SCHALTER.JOBNAME, "column");
    // column.rho: one tracer, transport on, no heat, liquid model.
    EXPECT_EQ(s.STEUERCOM.N_ncomp, 1);
    EXPECT_EQ(s.STEUERCOM.N_comptot, 1);
    EXPECT_EQ(s.STEUERCOM.IHEAT, 0);
    EXPECT_EQ(s.STEUERCOM.NPhase, 0);
    EXPECT_EQ(s.SCHALTER.TRANS, 'y');
    EXPECT_EQ(common::trim(s.FELDDESK.COMPNAMES.at(0)), "tracer");
    EXPECT_EQ(s.STEUERCOM.NCELL, 5);
    EXPECT_EQ(s.pending_fields.ISTEPCNT, -10000);
    state().units.close_all();
    EXPECT_EQ(lines_of(read_file("batch.con")).at(0), std::string(brisol::BATCH_INACTIVE_RECORD));
    const std::string listing = read_file("column.lst");
    EXPECT_NE(listing.find(" The listing file output unit is    6"), std::string::npos);
    EXPECT_NE(listing.find(" ************  D a t a  U n i t s"), std::string::npos);
    EXPECT_NE(listing.find("\n    1 LAYERS         1 ROWS         5 COLUMNS\n"), std::string::npos);
    EXPECT_NE(listing.find("\n Chemical data have been red successfully in "), std::string::npos);
    // The transport input (mt3d.in names column.btn): five columns of 10 m, one
    // row of 10 m, one layer from -10 m to 20 m.
    EXPECT_NE(listing.find("\n MAXIMUM LENGTH ALONG THE X (J) AXIS =   50.00000    \n"
                           " MAXIMUM LENGTH ALONG THE Y (I) AXIS =   10.00000    \n"
                           " MAXIMUM LENGTH ALONG THE Z (K) AXIS =   30.00000    \n"),
              std::string::npos);
    EXPECT_EQ(s.OBSTABLE.OBSPOINTS, (std::vector<int>{1, 1, 3}));
    EXPECT_EQ(s.STOFFDAT.COURANT, double(0.7f));
    // The layer types of the .btn (type 3) have a work array of their own: the
    // cell codes of the job file in ICELLWK stay as the job file reader left them.
    EXPECT_EQ(s.FELDDESK.ICELLWK.at(0), 0);
    EXPECT_TRUE(fs::exists("column_1.min"));
    EXPECT_TRUE(fs::exists("column_error.rho"));
}

// The flat view of the species tables addresses the property library's
// records in the layout the component reader indexes them by.
TEST_F(ControlTest, SpeciesTablesViewTheProperties) {
    auto& sp = state().properties->SPECIES;
    sp.GASDATA[150][brisol::GAS_RHONORM] = 1.98;
    sp.GASDATA[200][brisol::GAS_TABCODE] = 5.0;
    sp.GASNAME[101] = "co2(g)";
    sp.GASTABIDX[100][brisol::ZG_COLS] = 7;
    sp.GASTABIDX[0][brisol::CP_FIRST] = 3;
    const brisol::SpeciesTables t = brisol::species_tables(state());
    ASSERT_EQ(t.GASDATA.size(), 7u * 201u);
    ASSERT_EQ(t.GASNAME.size(), 201u);
    ASSERT_EQ(t.GASTABIDX.size(), 6u * 101u);
    EXPECT_EQ(t.GASDATA[7 * 150 + 4], 1.98);
    EXPECT_EQ(t.GASDATA[7 * 200 + 6], 5.0);
    EXPECT_EQ(t.GASNAME[101], "co2(g)");
    EXPECT_EQ(t.GASTABIDX[6 * 100 + 5], 7);
    EXPECT_EQ(t.GASTABIDX[0], 3);
    EXPECT_EQ(t.spezi.data(), sp.spezi.data());
    EXPECT_EQ(t.molmasse.size(), 200u);
    EXPECT_EQ(t.CPTAB.size(), 20000u);
}

}  // namespace
