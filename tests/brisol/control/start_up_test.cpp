// The start-up: presets, observation-point names and their duplicates, and
// the start-up order on the bundled example jobs.
#include "brisol/control/start_up.h"

#include "brisol/control/batch_control.h"
#include "brisol/model/array_allocation.h"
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
    s.STEUERCOM.ASSEMBLYTOL = 0.5;
    s.STEUERCOM.STEPCONTROL = s.STEUERCOM.CONTROLVAL1 = s.STEUERCOM.CONTROLVAL2 = 7;
    s.STEUERCOM.STEPZERO1 = s.STEUERCOM.STEPZERO2 = s.STEUERCOM.OBSOUTZERO = 7;
    s.STEUERCOM.PERREADZERO = s.STEUERCOM.SSMREADZERO = s.STEUERCOM.PHRCOUPLZERO = 7;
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
    EXPECT_EQ(sc.ASSEMBLYTOL, 1.0E-12);
    EXPECT_EQ(sc.STEPCONTROL, 1);
    EXPECT_EQ(sc.CONTROLVAL1, 1);
    EXPECT_EQ(sc.CONTROLVAL2, 1);
    for (int zero : {sc.STEPZERO1, sc.STEPZERO2, sc.OBSOUTZERO, sc.PERREADZERO, sc.SSMREADZERO,
                     sc.PHRCOUPLZERO})
        EXPECT_EQ(zero, 0);
    EXPECT_EQ(s.STEUERCOM.NPCIT, -10000);
    EXPECT_EQ(sc.COUPLTOL, 0.0);
    EXPECT_EQ(sc.EPSW3, 0.0);
    EXPECT_EQ(sc.EPSW4, 0.0);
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

// Step 10: a grid of 1000 x 1000 x 1000 cells (one component and heat, an
// immobile region, the liquid model) plans a tally, worked out by hand, of
// 163.011e9 + 13 elements: 1304090.0 MBytes, more than this machine has. The
// start-up stops before it allocates a cell array.
TEST_F(ControlTest, GridBeyondThePhysicalMemoryStopsBeforeAllocating) {
    auto& s = state();
    s.ZEITCOM.NCOL_BAS = s.ZEITCOM.NROW_BAS = s.ZEITCOM.NLAY_BAS = 1000;
    s.STEUERCOM.N_ncomp = 1;
    s.STEUERCOM.N_comptot = 2;
    s.STEUERCOM.NPhase = 0;
    EXPECT_EQ(run([&] { brisol::grid_sizes(s); }), 1);
    EXPECT_TRUE(output_has("\n***** A C T U A L   M E M O R Y  demand: ****** MBytes\n"
                           " ERROR: the memory demand of   1304090.0 MBytes exceeds the physical "
                           "memory of"))
        << output();
    EXPECT_EQ(s.STEUERCOM.NCELL, 0);
    EXPECT_TRUE(s.FELDDESK.HNEW.empty());
    // A small grid passes and is counted.
    s.ZEITCOM.NLAY_BAS = 2;
    s.ZEITCOM.NROW_BAS = 3;
    s.ZEITCOM.NCOL_BAS = 4;
    EXPECT_EQ(run([&] { brisol::grid_sizes(s); }), -1);
    EXPECT_EQ(s.STEUERCOM.NCELL, 24);
    EXPECT_EQ(s.STEUERCOM.NCELLCOMP, 48);
    EXPECT_EQ(s.STEUERZUS.NLAYCOPY, 2);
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
// and the first component pass run, and the start-up ends with the initial
// state (the tracer's storage coefficient is the porosity of each cell).
TEST_F(ControlTest, ExampleJobStartsUpToTheTransportInput) {
    const fs::path example = fs::path(SUITE_SOURCE_DIR) / "examples/brisol/liquid_column";
    // The answers are typed here: the example's batch.con stays behind.
    for (const auto& entry : fs::directory_iterator(example))
        if (entry.path().filename() != "batch.con") fs::copy_file(entry.path(), dir_ / entry.path().filename());
    set_answers(std::string(13, '\n'));
    const int status = run([&] { brisol::INITJOB(state()); });
    EXPECT_EQ(status, -1) << stop_message_;
    for (std::size_t m = 0; m < 5; ++m) {
        if (state().FELDDESK.CELLCODES.at(m) != 0) {
            EXPECT_EQ(state().FELDDESK.CONC2.at(m), state().FELDDESK.FELD106.at(m)) << m;
        }
    }
    // Blank answers: transport from time 0, restart letters written, no save per period.
    EXPECT_EQ(state().STOFFDAT.TRANSSTART, 0.0);
    EXPECT_EQ(state().NAMENCOM.RESTARTSW, "wnnn");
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
    EXPECT_EQ(s.STEUERCOM.NPCIT, -10000);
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
    EXPECT_TRUE(fs::exists("column_1.min"));
    EXPECT_TRUE(fs::exists("column_error.rho"));
}

// Step 13: the template INPATH + JOBNAME + ".phr" is opened on unit 580 and
// reported; a missing one gives the message on the console and in the
// listing, a wait and a stop.
TEST_F(ControlTest, PhreeqcTemplateIsOpenedOrItsAbsenceStopsTheRun) {
    auto& s = state();
    ASSERT_EQ(s.units.open(6, "job.lst", common::OpenStatus::replace), 0);
    s.PAKETCOM.IOUT = s.STEUERCOM.LSTUNIT = 6;
    s.NAMENCOM.INPATH = "run/";
    s.STEUERCOM.NINPATH = 5;
    s.SCHALTER.JOBNAME = "job";
    s.STEUERCOM.LJOBNAME = 3;
    set_answers("\n");
    EXPECT_EQ(run([&] { brisol::open_phreeqc_template(s); }), 1);
    const std::string message = "  ERROR: Input file not existing  ! \n name = " +
                                common::fixed_length("run/job.phr", 80) + "\n";
    EXPECT_EQ(output(), message);
    EXPECT_EQ(s.PAKETCOM.PHRUNIT, 0);
    write_file("run/job.phr", "TITLE\n");
    EXPECT_EQ(run([&] { brisol::open_phreeqc_template(s); }), -1);
    EXPECT_EQ(s.PAKETCOM.PHRUNIT, 580);
    EXPECT_TRUE(s.units.is_open(580));
    EXPECT_TRUE(output_has(" run/job.phr has been opened on unit  580\n"));
    s.units.close_all();
    EXPECT_NE(read_file("job.lst").find(message), std::string::npos);
}

// Step 29 on a grid of 1 x 2 x 3 cells with PHREEQC on and name.rho holding
// two PHREEQC names and a cell index for layer 1, row 1 (three cells).
class PhreeqcStartUp : public ControlTest {
  protected:
    void job(int ncomp, char trans, const std::string& phr_file) {
        auto& s = state();
        auto& sc = s.STEUERCOM;
        sc.NLAY = 1;
        sc.NROW = 2;
        sc.NCOL = 3;
        sc.NCELL = 6;
        sc.N_ncomp = ncomp;
        sc.IHEAT = 0;
        sc.N_comptot = ncomp;
        sc.NCELLCOMP = 6 * ncomp;
        sc.IDUAL = 0;
        sc.NPhase = 0;
        s.SCHALTER.TRANS = trans;
        s.SCHALTER.PHREEQCSW = 'y';
        s.PHRQZAHL.NPHREEQ = 2;
        s.PHRQZAHL.MXSELCOL = 10;
        s.ZEITCOM.NPERmod = 1;
        brisol::allocate_component_names(s);
        brisol::allocate_common_arrays(s);
        brisol::allocate_phase_arrays(s);
        for (int k = 1; k <= ncomp; ++k) {
            s.FELDDESK.COMPNAMES[std::size_t(k - 1)] =
                common::fixed_length("c" + std::to_string(k), 70);
            s.KOMPLIST.LIQLIST[std::size_t(k - 1)] = k;
        }
        write_file("job.rho",
                   "#phr\nbeginn names\nCa\nMg\nende\nbeginn 0 b\n1 1 1 1 1 3 1\nende\n#eof\n");
        s.ZEITCOM.rhoname = "job.rho";
        ASSERT_EQ(s.units.open(600, "job.rho", common::OpenStatus::old_file), 0);
        if (!phr_file.empty()) {
            ASSERT_EQ(s.units.open(580, phr_file, common::OpenStatus::old_file), 0);
            s.PAKETCOM.PHRUNIT = 580;
        }
        set_answers(std::string(40, '\n'));
    }
    brisol::StartupWork work;
};

// With one component (or transport off) no PHREEQC cells are set up, but the
// main component pass still reads the two names of the phr block.
TEST_F(PhreeqcStartUp, OneComponentReadsItsNamesWithoutACrash) {
    for (const char trans : {'y', 'n'}) {
        state_ = std::make_unique<brisol::State>();
        brisol::preset_records(state());
        job(1, trans, "");
        auto& s = state();
        ASSERT_EQ(run([&] {
                      brisol::phreeqc_block_and_template(s);
                      brisol::component_pass(s, work, 0);
                  }),
                  -1)
            << trans << " " << stop_message_;
        const auto& f = s.FELDDESK;
        ASSERT_EQ(f.namephreeq.size(), 2u) << trans;
        EXPECT_EQ(common::trim(f.namephreeq[0]), "Ca");
        EXPECT_EQ(common::trim(f.namephreeq[1]), "Mg");
        EXPECT_EQ(s.STEUERCOM.n_phreeq, 0);
        EXPECT_EQ(f.PHRCMOB.size(), 1u);
        EXPECT_EQ(f.PHRVALUES.size(), 1u);
        s.units.close_all();
    }
}

// Two components: IPINS3_0 finds three PHREEQC cells; the template is counted
// (an empty one, and one whose first record cannot be read: its message,
// a wait, and the records before it as the count) and its list keeps one
// blank entry. A template without a SOLUTION block is then refused with its
// message and a stop, the arrays sized as before; one with it is read.
TEST_F(PhreeqcStartUp, TwoComponentsSizeThePhreeqcArraysAndCountTheTemplate) {
    std::filesystem::create_symlink("/proc/self/mem", "unreadable.phr");
    write_file("empty.phr", "");
    const struct {
        const char* file;
        const char* console;
    } cases[] = {{"empty.phr", ""},
                 {"unreadable.phr", "  ERROR during READ file \"name.phr\" !, row =            1\n"}};
    for (const auto& c : cases) {
        state_ = std::make_unique<brisol::State>();
        brisol::preset_records(state());
        job(2, 'y', c.file);
        auto& s = state();
        ASSERT_EQ(run([&] { brisol::phreeqc_block_and_template(s); }), 1) << stop_message_;
        EXPECT_TRUE(output_has(" ERROR: File \"name.phr\" has no SOLUTION block !")) << output();
        const auto& f = s.FELDDESK;
        EXPECT_EQ(s.STEUERCOM.n_phreeq, 3) << c.file;
        EXPECT_EQ(s.STEUERCOM.NPHRLINE, 0) << c.file;
        EXPECT_EQ(f.PHRLINES, std::vector<std::string>{std::string(100, ' ')});
        EXPECT_EQ(f.namephreeq.size(), 2u);
        EXPECT_EQ(f.PHRCMOB.size(), 2u * 3u);
        EXPECT_EQ(f.PHRCELLWK.size(), 6u);
        EXPECT_EQ(f.PHRVALUES.size(), 2u * 2u * 3u);
        EXPECT_EQ(f.SELVALUE.size(), 10u);
        EXPECT_EQ(std::vector<int>(f.lmphreeq.begin(), f.lmphreeq.begin() + 6),
                  (std::vector<int>{1, 1, 1, 0, 0, 0}));
        if (*c.console) {
            EXPECT_TRUE(output_has(c.console)) << output();
        }
        s.units.close_all();
    }
    write_file("with.phr", "SELECTED_OUTPUT\n  -file temp.sel\nSOLUTION 1\n  C1 xxxx1\nEND\n");
    state_ = std::make_unique<brisol::State>();
    brisol::preset_records(state());
    job(2, 'y', "with.phr");
    ASSERT_EQ(run([&] { brisol::phreeqc_block_and_template(state()); }), -1) << stop_message_;
    EXPECT_EQ(state().STEUERCOM.NPHRLINE, 5);
    EXPECT_EQ(state().FELDDESK.PHRLINES.size(), 10u);
    std::filesystem::remove_all(state().PHRQZAHL.PHRDIR);
    state().units.close_all();
}

// Step 30. Without gas components the dissolved-gas array has one element,
// both table sizes are 1 and the index lists are cleared; with a gas and a
// vaporable liquid ("co2") THERMTAB links the pair, and the array spans the
// grid; the species-line work list is released in both.
TEST_F(ControlTest, ThermodynamicTablesAndTheDissolvedGasArray) {
    auto& s = state();
    auto& sc = s.STEUERCOM;
    sc.NCOL = 3;
    sc.NROW = sc.NLAY = 1;
    sc.NCELL = 3;
    sc.N_ncomp = 2;
    sc.N_comptot = 2;
    s.SCHALTER.TRANS = 'y';
    brisol::allocate_component_names(s);
    s.FELDDESK.COMPNAMES[0] = common::fixed_length("co2(g)", 70);
    s.FELDDESK.COMPNAMES[1] = common::fixed_length("co2", 70);
    s.KOMPLIST.GASLIST[0] = 1;
    s.KOMPLIST.LIQLIST[1] = 2;
    auto& th = s.properties->THERMO90;

    sc.NPhase = 0;  // liquid model: no gas is counted
    th.SATFIRST[0] = th.GASI[1] = th.PAIRLINK[0] = 5;
    brisol::StartupWork work;
    work.lines.assign(11, std::string(200, ' '));
    brisol::thermodynamic_tables(s, work);
    EXPECT_EQ(s.FELDDESK.DISSGAS.size(), 1u);
    EXPECT_EQ(sc.NTHSAT, 1);
    EXPECT_EQ(sc.NTHGAS, 1);
    EXPECT_EQ(th.SATFIRST[0], 0);
    EXPECT_EQ(th.GASI[1], 0);
    EXPECT_EQ(th.PAIRLINK[0], 0);
    EXPECT_TRUE(work.lines.empty());

    sc.NPhase = 2;
    sc.IREALGAS = 1;
    work.lines = {"##thermo", "#co2  table", "0 3 3 31.0 73.8",
                  "0 10 1 2 3 1e-4 2e-5 1.25 50", "0 100 1 2 3 1e-4 2e-5 1.25 5",
                  "50 10 1 2 3 1e-4 2e-5 1.25 50", "50 100 1 2 3 1e-4 2e-5 1.25 5", "##realga"};
    work.line_thermo = 1;
    work.line_realga = 8;
    work.linecount = 9;
    set_answers("\n\n");
    ASSERT_EQ(run([&] { brisol::thermodynamic_tables(s, work); }), -1) << stop_message_;
    EXPECT_EQ(sc.ICOMPBOTH, 1);
    EXPECT_EQ(s.STOFFDAT.IDISSOLV, 1);  // the pair count the initial state links by
    EXPECT_EQ(th.PAIRLINK[1], 1);
    EXPECT_EQ(s.FELDDESK.DISSGAS, std::vector<double>(3, 0.0));
    EXPECT_EQ(th.GASI[0], 3);
    EXPECT_EQ(sc.NTHGAS, 63);
    EXPECT_TRUE(work.lines.empty());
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
    EXPECT_EQ(t.molmasse.size(), 300u);  // 200 species, then the 100 components
    EXPECT_EQ(t.CPTAB.size(), 20000u);
}

}  // namespace
