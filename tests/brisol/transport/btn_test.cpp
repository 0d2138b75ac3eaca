// The basic transport package on a 3-row, 5-column, 2-layer fixture (columns
// of 10 m, rows of 20 m, layers of 5 m) in both layouts: the listing echo, the
// conversions, the consistency with the flow model, save times, observation
// points, the mass summary file and the model lengths.
#include "brisol/transport/btn.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "brisol/model/property_records.h"
#include "brisol/model/value_check.h"
#include "brisol/properties/liquid_properties.h"
#include "common/paths.h"
#include "tests/brisol/flowpackages/flow_test_support.h"

namespace {

using flowtest::FlowTest;
using flowtest::LISTING;
namespace fs = std::filesystem;

// The expected listing quotes this number ("READ ON UNIT 2025"), so changing it means changing
// those texts too.
constexpr int BTN = 2025;
constexpr int NCOL = 5, NROW = 3, NLAY = 2, NCELL = NCOL * NROW * NLAY;

// Turns a 1-based layer, row and column into the 0-based cell index; the column runs fastest, then
// the row, then the layer. at(1,2,3) is (0*3+1)*5+2 = 7 and at(2,3,5) is 29, the last of the 30
// cells. The arguments are not checked.
std::size_t at(int k, int i, int j) {
    return std::size_t(((k - 1) * NROW + (i - 1)) * NCOL + (j - 1));
}

// Records 1 to 5.
std::string definition(const std::string& units = " DAY M KG") {
    return "heading one\nheading two\n         5         3         2\n" + units + "\n T F T F\n";
}

// Geometry records of the layout (read and not used).
std::string geometry(bool shell) {
    std::string g = "         0      10.0\n         0      20.0\n";
    // Both branches describe the same box, 10 m high. Here it is one top elevation and a thickness
    // for each of the two layers; the shell layout gives a top and a bottom for each (10 to 5,
    // then 5 to 0) and so has one record more.
    if (!shell) return g + "         0      10.0\n         0       5.0\n         0       5.0\n";
    return g +
           "         0      10.0\n         0       5.0\n         0       5.0\n         0       "
           "0.0\n";
}

// Records 6 to 19: cell (1,2,3) porosity 0, cell (1,2,2) code 0, initial
// concentration 5, inactive value -999, the given save and observation records.
std::string data(bool shell,
                 const std::string& saves = "         3\n       5.0       1.0       3.0\n",
                 const std::string& obs =
                     "         2\n         1         1         1\n         2         3         5\n",
                 const std::string& mass = "         F\n") {
    return " 1 3\n" + geometry(shell) +
           "       103                            -1\n0.3 0.3 0.3 0.3 0.3\n0.3 0.3 0.0 0.3 "
           "0.3\n0.3 0.3 0.3 0.3 0.3\n"
           "         0      0.25\n"
           "       103         0                    -1\n1 1 1 1 1\n1 0 1 1 1\n1 1 1 1 -1\n"
           "         0         1\n"
           "         0       5.0\n         0       5.0\n"
           "   -999.\n"
           "         1         0         0         3         T\n" +
           saves + obs + mass;
}

// define() writes a package file and has BTNDEFINE read its first five records; read() then lets
// BTNREAD go on from the same open unit into the arrays held here. So read() has to follow a
// define(), and a test that defines a second file closes the unit first. The results are looked up
// in these members, in `state` and in the listing.
class BasicTransport : public FlowTest {
  protected:
    // The base set-up comes first, since the code below uses the `state` and dir() it inherits.
    void SetUp() override {
        FlowTest::SetUp();
        auto& sc = state.STEUERCOM;
        sc.NCOL = NCOL;
        sc.NROW = NROW;
        sc.NLAY = NLAY;
        sc.NCELL = NCELL;
        sc.N_ncomp = 1;
        sc.N_comptot = 2;
        // BTNDEFINE echoes these three on one listing record as 0.500E+00, 0.100E+01 and
        // -0.500E+00.
        sc.cno = 0.5;
        sc.cnoad = 1.0;
        sc.TSTEPCTL = -0.5;
        state.ZEITCOM.NCOURDOM = 2;
        state.PAKETCOM.IOUT = LISTING;
        state.SCHALTER.TRANS = 'y';
        state.SCHALTER.JOBNAME = "model";
        state.NAMENCOM.INPATH = dir().string() + "/";
        // One more than the length of INPATH, closing slash included, so it has to be set after
        // INPATH.
        sc.NINPATH = int(state.NAMENCOM.INPATH.size()) + 1;
        auto& sd = state.STOFFDAT;
        // DENS and VISC hold the water at index 0 and component 1 at index 1, and MAXFRAC has
        // component 1 at index 1 too, whereas EPS has it at index 0. The component table expects
        // 0.3, 1200, 0.002 and 1e-6 together in one row.
        sd.DENS[0] = 1000.0;
        sd.VISC[0] = 0.001;
        sd.SALTDENS = 2200.0;
        sd.MAXFRAC[1] = 0.3;
        sd.DENS[1] = 1200.0;
        sd.VISC[1] = 0.002;
        sd.EPS[0] = 1.0e-6;
        brisol::DensityLaws& L = sd.LAWS;
        L.RHP_P0 = 1.0e5;
        L.RHP_PMAX = 1.0e7;
        L.RHP_RHO0 = 1000.0;
        // In the three-digit echo 1005 prints as 0.100E+04, the same as RHP_RHO0, so the listing
        // cannot tell the two apart. The density check at the end of the definition test does.
        L.RHP_RHOMAX = 1005.0;
        L.RHP_ETA0 = 1.0e-3;
        L.RHP_ETAMAX = 1.1e-3;
        L.RHT_T0 = 10.0;
        L.RHT_TMAX = 90.0;
        L.RHT_RHO0 = 1000.0;
        L.RHT_RHOMAX = 965.0;
        L.RHT_ETA0 = 1.3e-3;
        L.RHT_ETAMAX = 0.3e-3;
        // The flow grid as the block-centred flow package and DZCHECK leave it.
        for (int k = 1; k <= NLAY; ++k)
            for (int i = 1; i <= NROW; ++i)
                for (int j = 1; j <= NCOL; ++j) {
                    // The widths are stored for each cell, not once for a column or row.
                    delrw[at(k, i, j)] = 10.0;
                    delcw[at(k, i, j)] = 20.0;
                    dz[at(k, i, j)] = 5.0;
                    // Height of the cell centre above the bottom of the box; layer 1 is the upper
                    // one.
                    z[at(k, i, j)] = k == 1 ? 7.5 : 2.5;
                }
        for (int j = 1; j <= NCOL; ++j) xcol[std::size_t(j - 1)] = 10.0 * j - 5.0;
        // y runs against the row number: row 1 lies at 20*2+10 = 50 and row 3 at 10.
        for (int i = 1; i <= NROW; ++i) yrow[std::size_t(i - 1)] = 20.0 * (NROW - i) + 10.0;
    }

    void define(const std::string& records) {
        input(BTN, "model.btn", records);
        std::array<bool, 4> switches{};
        auto& zc = state.ZEITCOM;
        auto& sc = state.STEUERCOM;
        brisol::BTNDEFINE(state, BTN, LISTING, switches, zc.TUNIT, zc.LUNIT, zc.MUNIT, zc.NCOURDOM,
                          sc.cno, sc.cnoad, sc.TSTEPCTL, sc.N_ncomp, sc.N_comptot,
                          state.SCHALTER.TRANS);
        // The local array hides the member up to this point, so a stop inside BTNDEFINE leaves the
        // member as it was.
        this->switches = switches;
    }
    void read() {
        auto& zc = state.ZEITCOM;
        brisol::BTNREAD(state, BTN, NCOL, NROW, NLAY, delrw, delcw, dz, porosity, icbund, initconc,
                        conc, zc.CINACT, yrow, xcol, z, retardation, zc.RMIN, work, brisol::MXPRS,
                        zc.NSAVETIMES, zc.SAVETIMES, obs, ibound, laytypes);
    }
    // The listing from the first record that holds `text`.
    std::vector<std::string> listing_after(const std::string& text) {
        const std::vector<std::string> all = listing();
        // A text that does not occur gives an empty vector, which is why callers test the result
        // with empty().
        auto it = std::find_if(all.begin(), all.end(), [&](const std::string& r) {
            return r.find(text) != std::string::npos;
        });
        return {it, all.end()};
    }

    std::array<bool, 4> switches{};
    // conc and retardation hold two components one after the other, 30 cells each. conc starts at
    // 7.0 so that a part BTNREAD does not write can be recognised.
    std::vector<double> delrw = std::vector<double>(NCELL), delcw = std::vector<double>(NCELL),
                        dz = std::vector<double>(NCELL), z = std::vector<double>(NCELL),
                        xcol = std::vector<double>(NCOL), yrow = std::vector<double>(NROW),
                        porosity = std::vector<double>(NCELL),
                        initconc = std::vector<double>(NCELL),
                        conc = std::vector<double>(2 * NCELL, 7.0),
                        retardation = std::vector<double>(2 * NCELL),
                        work = std::vector<double>(NCOL * NROW);
    // obs starts empty and gets its size from the read.
    std::vector<int> icbund = std::vector<int>(4 * NCELL), ibound = std::vector<int>(NCELL, 1),
                     laytypes = std::vector<int>(NLAY), obs;
};

TEST_F(BasicTransport, DefinitionEchoesTheControlValues) {
    define(definition());
    // The flags are taken in file order. The listing numbers the chosen processes 1 and 2 in
    // sequence, not by the position of their flag.
    EXPECT_EQ(switches, (std::array<bool, 4>{true, false, true, false}));
    // A unit word from the file is filled up with blanks on the right to four characters.
    EXPECT_EQ(state.ZEITCOM.MUNIT, "KG  ");
    // The whole listing is compared, so one changed blank or one extra record fails the test.
    EXPECT_EQ(listing(),
              (std::vector<std::string>{
                  " ----",
                  " ",
                  "| M T | " + common::fixed_length("heading one", 80),
                  " | 3 D | " + common::fixed_length("heading two", 80),
                  " ----",
                  " UNIT FOR TIME IS DAY ;  UNIT FOR LENGTH IS M   ;  UNIT FOR MASS IS KG  ",
                  "  Input COURANT suppression in   2 domains",
                  " Weightings for dispersion:  0.500E+00 advection:  0.100E+01 Time step "
                  "controller: -0.500E+00",
                  "",
                  " Density-water:  0.100E+04 Viscosity-water:  0.100E-02 k-exp:  0.000E+00 "
                  "salt-density:  0.220E+04",
                  "",
                  "        Component data ",
                  "    no.  sat.conc.   rho-sat.    eta-sat.      epsc",
                  "    1   0.300E+00   0.120E+04   0.200E-02   0.100E-05",
                  "",
                  "          Pressure data",
                  " p0= 0.100E+06  p-max= 0.100E+08",
                  " rho-0= 0.100E+04  rho-max= 0.100E+04  eta-0= 0.100E-02  eta-max= 0.110E-02",
                  "",
                  "          Heat data",
                  " T0= 0.100E+02  T-max= 0.900E+02",
                  " rho-0= 0.100E+04  rho-max= 0.965E+03  eta-0= 0.130E-02  eta-max= 0.300E-03",
                  "",
                  "",
                  " MAJOR TRANSPORT COMPONENTS TO BE SIMULATED:",
                  "  1  ADVECTION",
                  "  2  SINK AND SOURCE MIXING",
                  " "}));
    // The pressure law BTNDEFINE prints is the one the liquid density uses:
    // halfway between 1e5 and 1e7 Pa the density has risen by half of 5 kg/m3.
    brisol::PropertyTables pt;
    // Concentration 0 and temperature 10, which equals RHT_T0, leave salt and heat without effect.
    // The pressure alone moves the density: 1000 + 0.5*(1005-1000) = 1002.5.
    const std::vector<double> vec{0.0, 10.0};
    EXPECT_NEAR(brisol::rholp(state, pt, 0.5 * (1.0e5 + 1.0e7), vec), 1002.5, 1e-9);
}

TEST_F(BasicTransport, WithoutTransportTwoUnitWordsAndKg) {
    state.SCHALTER.TRANS = 'n';
    state.STEUERCOM.N_comptot = 1;
    define(definition(" S CM"));
    // With two words on the units record the mass unit is not read but set to "kg" with the blanks
    // on the left, unlike a word from the file.
    EXPECT_EQ(state.ZEITCOM.MUNIT, "  kg");
    const std::vector<std::string> all = listing();
    EXPECT_NE(std::find(all.begin(), all.end(),
                        " UNIT FOR TIME IS S   ;  UNIT FOR LENGTH IS CM  ;  UNIT FOR MASS IS   kg"),
              all.end());
    EXPECT_EQ(std::count(all.begin(), all.end(), "          Heat data"), 0);
}

// Both layouts: the conversions, the consistency with the flow model and the echo.
TEST_F(BasicTransport, DataInBothLayouts) {
    for (bool shell : {false, true}) {
        SCOPED_TRACE(shell ? "shell layout" : "mt3d.in layout");
        state.STEUERCOM.SHELLMODE = shell ? 1 : 0;
        dz[at(2, 1, 1)] = 0.0;  // a cell of no thickness
        // The file gives code 1 to the whole of layer 2, so the codes 0 expected below for this
        // cell and for (2,1,1) come from ibound and dz alone.
        ibound[at(2, 3, 4)] = 0;
        // The first pass has overwritten component 1, so the 7.0 pattern is renewed.
        std::fill(conc.begin(), conc.end(), 7.0);
        define(definition() + data(shell));
        // Counts the records of BTNDEFINE and of an earlier pass, so that the comparison below
        // covers the output of read() alone.
        const std::size_t before = listing().size();
        read();
        // 5 g/kg times the single-precision 0.001, or 5 mg/kg times the single-precision 1e-6.
        const double c5 = shell ? 4.9999999873762135e-6 : 5.0 * double(0.001f);
        // Pins the rounding. The single-precision 0.001 is slightly above 0.001, so 5 becomes
        // 0.005000000237 and the exact comparisons below would fail against 0.005. A factor in
        // double precision inside BTNREAD would break them as well.
        EXPECT_DOUBLE_EQ(c5, shell ? 4.9999999873762135e-6 : 5.000000237487257e-3);
        EXPECT_EQ(initconc[at(1, 1, 1)], c5);
        EXPECT_EQ(conc[at(2, 3, 5)], c5);  // a fixed-value code keeps its value
        EXPECT_EQ(conc[NCELL], 7.0);       // only the first component is set
        // The code-0 cell gets the inactive value as read and porosity 0; the
        // porosity-0 cell becomes inactive and keeps its concentration.
        EXPECT_EQ(initconc[at(1, 2, 2)], -999.0);
        EXPECT_EQ(conc[at(1, 2, 2)], -999.0);
        EXPECT_EQ(porosity[at(1, 2, 2)], 0.0);
        EXPECT_EQ(icbund[at(1, 2, 3)], 0);
        EXPECT_EQ(initconc[at(1, 2, 3)], c5);
        // The scalar is multiplied by the single-precision 1e-6 in both layouts, giving about
        // -0.000999, while the code-0 cell checked above holds the unscaled -999.
        EXPECT_EQ(state.ZEITCOM.CINACT, -999.0 * double(1.0e-6f));
        // Cells without thickness or without flow take no part in transport.
        EXPECT_EQ(icbund[at(2, 1, 1)], 0);
        EXPECT_EQ(icbund[at(2, 3, 4)], 0);
        // A negative code from the file survives the checks that make cells passive.
        EXPECT_EQ(icbund[at(1, 3, 5)], -1);
        // The porosity 0.25 read for this layer is set to 0 along with the code.
        EXPECT_EQ(porosity[at(2, 1, 1)], 0.0);
        EXPECT_EQ(laytypes, (std::vector<int>{1, 3}));
        // The file lists 5, 1 and 3; the times are kept in ascending order.
        EXPECT_EQ(state.ZEITCOM.SAVETIMES, (std::vector<double>{1.0, 3.0, 5.0}));
        EXPECT_EQ(state.ZEITCOM.NSAVETIMES, 3);
        // A flat list of layer, row and column for each point, in file order.
        EXPECT_EQ(obs, (std::vector<int>{1, 1, 1, 2, 3, 5}));
        // Component 1 gets the factor 1 in its 30 cells, passive ones included.
        EXPECT_EQ(std::count(retardation.begin(), retardation.begin() + NCELL, 1.0), NCELL);
        EXPECT_EQ(state.ZEITCOM.RMIN, 1.0);
        EXPECT_EQ(state.ZEITCOM.IFMTCN, 1);
        // Stays false although the output control record ends in T; the echo below says the same.
        EXPECT_FALSE(state.ZEITCOM.SAVUCN);
        // The echo, byte for byte.
        const std::string in = std::string(39, ' ');
        // This vector hides the function geometry() for the rest of the loop body. Its numbers
        // have to stay in step with the records that function writes.
        std::vector<std::string> geometry{in + "WIDTH ALONG ROWS (DELR)  =   10.00000    ",
                                          in + "WIDTH ALONG COLS (DELC)  =   20.00000    "};
        if (shell)
            geometry.insert(geometry.end(),
                            {in + "TOP ELEV. OF kst LAYER   =   10.00000    ",
                             in + "Bottom Elev.of kst layer =   5.000000     FOR LAYER    1",
                             in + "TOP ELEV. OF kst LAYER   =   5.000000    ",
                             in + "Bottom Elev.of kst layer =   0.000000     FOR LAYER    2"});
        else
            geometry.insert(geometry.end(),
                            {in + "TOP ELEV. OF 1ST LAYER   =   10.00000    ",
                             in + "CELL THICKNESS (DZ)      =   5.000000     FOR LAYER    1",
                             in + "CELL THICKNESS (DZ)      =   5.000000     FOR LAYER    2"});
        std::vector<std::string> expected{" LAYER NUMBER  AQUIFER TYPE",
                                          " ------------  ------------"};
        expected.insert(expected.end(), geometry.begin(), geometry.end());
        const std::string h = std::string(29, ' ');
        // From here on the echo is the same in both layouts. Concentrations appear as read
        // (5.000000), not converted, and the message for each passive cell comes before the two
        // counts. The lengths are 5*10, 3*20 and 2*5 m; the height stays 10 although column (1,1)
        // has lost the thickness of layer 2.
        expected.insert(
            expected.end(),
            {"",
             h + "EFFECTIVE POROSITY       FOR LAYER    1 READ ON UNIT 2025 USING FREE FORMAT",
             h + std::string(71, '-'),
             "",
             "            1           2           3           4           5",
             " " + std::string(65, '.'),
             "   1   0.3000      0.3000      0.3000      0.3000      0.3000    ",
             "   2   0.3000      0.3000       0.000      0.3000      0.3000    ",
             "   3   0.3000      0.3000      0.3000      0.3000      0.3000    ",
             in + "EFFECTIVE POROSITY       =  0.2500000     FOR LAYER    2",
             "",
             h + "CONCN. BOUNDARY ARRAY    FOR LAYER    1 READ ON UNIT 2025 USING FREE FORMAT",
             h + std::string(71, '-'),
             in + "CONCN. BOUNDARY ARRAY    =              1 FOR LAYER    2",
             " Input ERROR: dz= 0.  & ! Set icbund = passive in  k,i,j=   2   1   1",
             " Input ERROR: ibound= 0  & ! Set icbund = passive in  k,i,j=   2   3   4",
             " Transport: Number of cells with dz <= 0 :     1",
             " Go on with these cells SET passive ?",
             "",
             " Transport: Number of cells with IBOUND = 0 :     1",
             " Go on with these cells SET passive ?",
             "",
             in + "INITIAL CONCENTRATION    =   5.000000     FOR LAYER    1",
             in + "INITIAL CONCENTRATION    =   5.000000     FOR LAYER    2",
             "",
             " VALUE INDICATING INACTIVE CONCENTRATION CELLS =  -999.0000    ",
             "",
             "",
             " OUTPUT CONTROL OPTIONS",
             " ----------------------",
             "",
             " PRINT CELL CONCENTRATION USING FORMAT CODE:    1",
             " DO NOT PRINT PARTICLE NUMBER IN EACH CELL",
             " DO NOT PRINT RETARDATION FACTOR",
             " PRINT DISPERSION COEFFICIENT USING FORMAT CODE:    3",
             " DO NOT SAVE CONCENTRATION IN UNFORMATTED FILE",
             "",
             " NUMBER OF TIMES AT WHICH SIMULATION RESULTS ARE SAVED =    3",
             " TOTAL ELAPSED TIMES AT WHICH SIMULATION RESULTS ARE SAVED: ",
             "    1.0000       3.0000       5.0000    ",
             "",
             " A ONE-LINE SUMMARY OF MASS BALANCE FOR EACH STEP WILL NOT BE SAVED",
             "",
             " MAXIMUM LENGTH ALONG THE X (J) AXIS =   50.00000    ",
             " MAXIMUM LENGTH ALONG THE Y (I) AXIS =   60.00000    ",
             " MAXIMUM LENGTH ALONG THE Z (K) AXIS =   10.00000    "});
        EXPECT_EQ(listing_from(before), expected);
        // The cell-count messages also reach the console.
        const std::vector<std::string> shown = console();
        EXPECT_NE(std::find(shown.begin(), shown.end(),
                            " Transport: Number of cells with IBOUND = 0 :     1"),
                  shown.end());
        // The unit is closed before define() writes and opens the file of the next pass; the two
        // altered cells then go back to the fixture values.
        units().close(BTN);
        dz[at(2, 1, 1)] = 5.0;
        ibound[at(2, 3, 4)] = 1;
    }
}

TEST_F(BasicTransport, SaveTimesEveryNStepsAndTheLimit) {
    define(definition() + data(false, "       -10\n"));
    read();
    // A negative count means "every N transport steps": no list of times follows in the file, and
    // NSAVETIMES keeps its sign.
    EXPECT_TRUE(state.ZEITCOM.SAVETIMES.empty());
    EXPECT_EQ(state.ZEITCOM.NSAVETIMES, -10);
    EXPECT_FALSE(
        listing_after(" SIMULATION RESULTS ARE SAVED EVERY    10 TRANSPORT STEP(S)").empty());
    units().close(BTN);

    // 201 is one above the limit of 200 that read() passes as MXPRS. No times are written after
    // it, because the stop comes before they would be read.
    define(definition() + data(false, "       201\n"));
    const common::Stop stop = expect_stop([&] { read(); });
    EXPECT_EQ(stop.status, common::EXIT_ERROR);
    // listing_after runs to the last record, so the two lines must also be the last ones printed.
    EXPECT_EQ(
        listing_after(" ERROR: MAXIMUM NUMBER OF TIMES"),
        (std::vector<std::string>{
            " ERROR: MAXIMUM NUMBER OF TIMES AT WHICH SIMULATION RESULTS CAN BE SAVED IS  200",
            " PLEASE INCREASE [MXPRS] IN THE MAIN PROGRAM"}));
}

TEST_F(BasicTransport, ObservationPointsAreChecked) {
    // One point more than allowed, and each names the valid cell (1,1,1), so the count is the one
    // thing wrong.
    std::string many = "       200\n";
    for (int p = 0; p < 200; ++p) many += "         1         1         1\n";
    struct Case {
        std::string obs;
        std::string message;
    };
    const Case cases[] = {
        {many,
         " ERROR in BTNREAD: 200 observation points in record 17 of the basic transport file (line "
         "27); "
         "0 to 199 are allowed"},
        {"         2\n         1         1         1\n         3         1         1\n",
         " ERROR in BTNREAD: observation point 2 (layer 3, row 1, column 1) in record 18 of the "
         "basic "
         "transport file (line 29) lies outside the grid"},
        {"         1\n         1         4         1\n",
         " ERROR in BTNREAD: observation point 1 (layer 1, row 4, column 1) in record 18 of the "
         "basic "
         "transport file (line 28) lies outside the grid"},
    };
    for (const Case& c : cases) {
        define(definition() + data(false, "         0\n", c.obs));
        const common::Stop stop = expect_stop([&] { read(); });
        EXPECT_EQ(stop.status, common::EXIT_ERROR);
        EXPECT_EQ(stop.message, c.message);
        // The same text has to be carried by the stop and stand as the last record of the listing.
        EXPECT_EQ(listing().back(), c.message);
        units().close(BTN);
    }
    // 199 points are taken.
    std::string most = "       199\n";
    // Repeated points are accepted, so one cell given 199 times yields 3*199 = 597 numbers.
    for (int p = 0; p < 199; ++p) most += "         2         3         5\n";
    define(definition() + data(false, "         0\n", most));
    read();
    EXPECT_EQ(obs.size(), 3u * 199u);
}

// A porosity outside 0..1 and an initial concentration that is not a finite
// number stop the run with the message naming the file, the array, the cell
// and the value.
TEST_F(BasicTransport, PorosityOutsideZeroToOneAndValuesNotFiniteStop) {
    // Must match the text in data() character for character, or the search below finds nothing and
    // the assertion ends the test.
    const std::string porosity_layer1 =
        "0.3 0.3 0.3 0.3 0.3\n0.3 0.3 0.0 0.3 0.3\n0.3 0.3 0.3 0.3 0.3\n";
    const struct {
        std::string from, to;
        std::string message;
    } cases[] = {
        {porosity_layer1, "0.3 0.3 0.3 0.3 0.3\n0.3 0.3 0.0 1.5 0.3\n0.3 0.3 0.3 0.3 0.3\n",
         "EFFECTIVE POROSITY of layer 1, row 2, column 4 = 1.500000E+00 is not in 0..1 !"},
        {porosity_layer1, "0.3 0.3 0.3 0.3 0.3\n0.3 0.3 0.0 0.3 0.3\n0.3 -0.1 0.3 0.3 0.3\n",
         "EFFECTIVE POROSITY of layer 1, row 3, column 2 = -1.000000E-01 is not in 0..1 !"},
        {"         0      0.25\n", "         0       NaN\n",
         "record 16: EFFECTIVE POROSITY of layer 2 = NaN is not in 0..1 !"},
        {"         0       5.0\n   -999.\n", "         0       Inf\n   -999.\n",
         "record 23: INITIAL CONCENTRATION of layer 2 = Infinity is not finite !"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        std::string records = definition() + data(false);
        // Hides the index function at() inside the loop.
        const std::size_t at = records.find(c.from);
        ASSERT_NE(at, std::string::npos);
        records.replace(at, c.from.size(), c.to);
        define(records);
        const common::Stop stop = expect_stop([&] { read(); });
        EXPECT_EQ(stop.status, common::EXIT_ERROR);
        const std::string file = " ERROR in RARRAY: file " + brisol::input_file_name(state, BTN);
        EXPECT_EQ(listing().back(),
                  file + (c.message.rfind("record", 0) == 0 ? ", " : ": ") + c.message);
        units().close(BTN);
    }
}

// The layer types: one extra record after exactly 40 of them, in the mt3d.in layout only.
TEST_F(BasicTransport, ExtraRecordAfterFortyLayerTypes) {
    // Each entry holds the number of layers, the layout and whether the extra record is expected;
    // 39 and 41 show that neither neighbour of 40 triggers it.
    for (const auto& [nlay, shell, extra] :
         {std::tuple{39, false, false}, std::tuple{40, false, true}, std::tuple{41, false, false},
          std::tuple{40, true, false}}) {
        SCOPED_TRACE(nlay);
        std::string types;
        // Forty types fill a record. 41 layers therefore take two records, the second with a
        // single type, which the next line closes.
        for (int k = 1; k <= nlay; ++k) types += " 1" + std::string(k % 40 == 0 ? "\n" : "");
        if (nlay % 40 != 0) types += "\n";
        // One geometry record follows the types. With the extra record handled rightly it is taken
        // as DELR and the file ends at DELC. One record skipped too many would make the end of
        // file name DELR instead, and one too few would leave the text line to be read as DELR.
        input(
            BTN, "types.btn",
            types + (extra ? "the record after 40 layer types\n" : "") + "         0      10.0\n");
        std::vector<int> codes(static_cast<std::size_t>(nlay), 0);
        std::vector<double> cells(static_cast<std::size_t>(nlay), 1.0);
        state.STEUERCOM.SHELLMODE = shell ? 1 : 0;
        // The grid of one cell per layer; the read stops at the missing DELC record.
        const common::Stop stop = expect_stop([&] {
            double cinact = 0, rmin = 0;
            int nsave = 0;
            std::vector<double> times, one(1), w(1);
            std::vector<int> pts, ib(static_cast<std::size_t>(nlay), 1),
                ic(static_cast<std::size_t>(nlay), 0);
            // The vector `cells` is passed for eight different arrays. That works because the run
            // stops at the second width record and their contents are not checked.
            brisol::BTNREAD(state, BTN, 1, 1, nlay, cells, cells, cells, cells, ic, cells, cells,
                            cinact, one, one, cells, cells, rmin, w, 200, nsave, times, pts, ib,
                            codes);
        });
        EXPECT_NE(stop.message.find(
                      "end of file reading the control record of \"WIDTH ALONG COLS (DELC) \""),
                  std::string::npos)
            << stop.message;
        // The codes started at 0, so this count shows that the types were stored for each layer,
        // also beyond the first record.
        EXPECT_EQ(std::count(codes.begin(), codes.end(), 1), nlay);
        units().close(BTN);
    }
}

// The mass summary file: named after the package file opened last in the
// mt3d.in layout (a '.' in a directory untouched), after the job in the shell layout.
TEST_F(BasicTransport, MassSummaryFile) {
    state.NAMENCOM.FILEBUF = state.NAMENCOM.INPATH + "runs.v1/model.rc3";
    EXPECT_EQ(brisol::mass_summary_name(state), state.NAMENCOM.INPATH + "runs.v1/model.MAS");
    // Without an extension MAS is appended, and the dot in runs.v1 is not taken for one.
    state.NAMENCOM.FILEBUF = state.NAMENCOM.INPATH + "runs.v1/model";
    EXPECT_EQ(brisol::mass_summary_name(state), state.NAMENCOM.INPATH + "runs.v1/model.MAS");
    // A longer extension is replaced as a whole, and a name without a directory stays without one.
    state.NAMENCOM.FILEBUF = "run.output";
    EXPECT_EQ(brisol::mass_summary_name(state), "run.MAS");
    state.STEUERCOM.SHELLMODE = 1;
    // FILEBUF still holds "run.output" here and has no influence; the name is INPATH followed by
    // JOBNAME.
    EXPECT_EQ(brisol::mass_summary_name(state), state.NAMENCOM.INPATH + "model.MAS");
    state.STEUERCOM.SHELLMODE = 0;

    // The directory has to exist before read() opens the summary file in it.
    fs::create_directories(dir() / "runs.v1");
    state.NAMENCOM.FILEBUF = state.NAMENCOM.INPATH + "runs.v1/model.rc3";
    define(definition() + data(false, "         0\n", "         0\n", "         T\n"));
    read();
    // The search text must match the printed message letter for letter, SUMMRY included.
    EXPECT_FALSE(listing_after(" A ONE-LINE SUMMRY OF MASS BALANCE FOR EACH STEP SAVED IN FILE "
                               "[name.MAS] ON UNIT32019")
                     .empty());
    // Closed before the file is read back, so that the heading has been written out. No transport
    // step has run, hence the single record.
    units().close(state.EINHEITCOM.MASUNIT);
    EXPECT_EQ(
        flowtest::file_records(dir() / "runs.v1/model.MAS"),
        (std::vector<std::string>{
            "      TIME          NET IN          NET OUT       NET (IN-OUT)   DISCREPANCY (%)"}));
}

}  // namespace
