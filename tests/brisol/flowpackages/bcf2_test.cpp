// The block-centred flow package: option record and layer types with their
// checks, and the per-layer arrays: widths, thickness keywords, elimination of
// cells that no flow reaches, storage capacities.
#include "brisol/flowpackages/bcf2.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "brisol/flowpackages/package_input.h"
#include "flow_test_support.h"

namespace {

using flowtest::FlowTest;
using flowtest::LISTING;

// Unit number used twice: the fixtures open the test file on it, and layer() writes it into its
// control records. Both must agree, so that an array's rows are read from directly below its own
// control record.
constexpr int IN = 11;

// Lays out one array control record in fixed columns: 10 for the location, 10 for the constant, 20
// left-aligned for the format, 10 for the print code, 50 in all. A text longer than its field
// would push the later fields out of place. No newline is added, because ThicknessKeywords writes
// a keyword behind the record.
std::string control(int locat, const std::string& constant, const std::string& format, int iprn) {
    char record[80];
    std::snprintf(record, sizeof record, "%10d%10s%-20s%10d", locat, constant.c_str(),
                  format.c_str(), iprn);
    return record;
}
// Location 0 puts the value into the control record itself, so no rows follow. The value must fit
// ten columns in %g form: 1e-4 becomes 0.0001.
std::string constant(double value) {
    char text[16];
    std::snprintf(text, sizeof text, "%g", value);
    return control(0, text, "", -1) + "\n";
}
// A layer given row by row on the package unit.
std::string layer(const std::vector<double>& values, int ncol) {
    // The format is built from the row length, for example (3F10.0) for three columns, which
    // matches the ten-column fields written below.
    std::string text = control(IN, "", "(" + std::to_string(ncol) + "F10.0)", -1) + "\n";
    char field[16];
    for (std::size_t n = 0; n < values.size(); ++n) {
        std::snprintf(field, sizeof field, "%10g", values[n]);
        text += field;
        // A record ends after each ncol values, so the number of values must be a multiple of
        // ncol; otherwise the last row has no newline and the next array's control record would
        // join it.
        if ((n + 1) % std::size_t(ncol) == 0) text += "\n";
    }
    return text;
}

// Seven fields of ten columns. HDRY is passed as text so that a test can leave the field blank or
// choose the notation, such as -1E30. The last three fields are the same in each test, and the
// caller adds the newline.
std::string options(int ISS, int IBCFCB, const std::string& HDRY, int IWDFLG) {
    char record[80];
    std::snprintf(record, sizeof record, "%10d%10d%10s%10d%10s%10d%10d", ISS, IBCFCB, HDRY.c_str(),
                  IWDFLG, "0.5", 2, 1);
    return record;
}

// Two columns a layer and at most 40 layers a record, which fills 80 columns.
std::string types(const std::vector<int>& t) {
    std::string text;
    char field[8];
    for (std::size_t k = 0; k < t.size(); ++k) {
        std::snprintf(field, sizeof field, "%2d", t[k]);
        text += field;
        // The single condition covers both ends of a record: with exactly 40 layers both halves
        // hold at once and just one newline is written. 201 layers give five full records and a
        // sixth with one type.
        if ((k + 1) % 40 == 0 || k + 1 == t.size()) text += "\n";
    }
    return text;
}

class Bcf2Alloc : public FlowTest {
protected:
    // Starting at -1, a value no test expects in these members, lets a result that was not set
    // show up in the checks.
    int ISS = -1, IBCFCB = -1, IWDFLG = -1, KB = -1, KT = -1;
    double HDRY = 0.0;
    char FLOWMODE = 'c';
    std::array<int, 200> LAYCON{};

    // NLAY is given apart from the file, so a test has to write as many layer types as it passes
    // here.
    void alloc(int NLAY, int SHELLMODE = 0) {
        brisol::BCF2ALLOC(state, IN, ISS, LISTING, IBCFCB, IWDFLG, NLAY, KB, KT, HDRY, FLOWMODE,
                          SHELLMODE, LAYCON);
    }
};

TEST_F(Bcf2Alloc, IllegalLayerTypeStops) {
    // Types 3 and 3 pass and the 1 in layer 3 is refused. The listing still reports that layer as
    // set to 3 before the error line, and the run stops all the same.
    input(IN, "model.bcf", options(0, 0, "-1E30", 0) + "\n" + types({3, 3, 1}));
    const common::Stop stop = expect_stop([&] { alloc(3); });
    EXPECT_EQ(stop.status, common::EXIT_ERROR);
    EXPECT_EQ(stop.message, "   ERROR in layer type LAYCON     ! ");
    EXPECT_EQ(listing(), (std::vector<std::string>{
                             "0BCF2 -- BLOCK-CENTERED FLOW PACKAGE, VERSION 2, 7/1/91 INPUT READ FROM UNIT 11",
                             " WETTING CAPABILITY of FL-algorithm IS ACTIVE",
                             "      LAYER  AQUIFER TYPE",
                             "      -------------------",
                             " Layer type= 3 3 1",  // the blank after the last type is a position only
                             " Layer type in layer  3 SET to 3  !",
                             "   ERROR in layer type LAYCON     ! ",
                         }));
    // The option record is taken over before the layer types are checked, so HDRY is set even
    // though the call stopped.
    EXPECT_EQ(HDRY, -1.0E30);
}

// The simulation mode depends on both the flag and the mode before the call: ISS = 1 turns 'c'
// into 's', while an earlier 's' stays and is listed as steady state even with ISS = 0. A positive
// IBCFCB names the unit for the flows, a negative one asks for printing, and 0 lists nothing.
TEST_F(Bcf2Alloc, OptionLines) {
    struct Case {
        int ISS, IBCFCB, IWDFLG;
        char mode_before;
        std::vector<std::string> lines;  // between the banner and the layer-type caption
        char mode_after;
    };
    const Case cases[] = {
        {1, 0, 0, 'c', {" STEADY-STATE SIMULATION", " WETTING CAPABILITY of FL-algorithm IS ACTIVE"}, 's'},
        {0, 0, 0, 's', {" STEADY-STATE SIMULATION", " WETTING CAPABILITY of FL-algorithm IS ACTIVE"}, 's'},
        {0, 53, 1, 'u',
         {"  Wettability after FL-algorithm     !", " CELL-BY-CELL FLOWS WILL BE RECORDED ON UNIT 53",
          " WETTING CAPABILITY of FL-algorithm IS ACTIVE"},
         'u'},
        {0, -1, 0, 'c',
         {" CONSTANT HEAD CELL-BY-CELL FLOWS WILL BE PRINTED",
          " WETTING CAPABILITY of FL-algorithm IS ACTIVE"},
         'c'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        input(IN, "model.bcf", options(c.ISS, c.IBCFCB, "", c.IWDFLG) + "\n" + types({3, 3}));
        // The listing grows over the cases, so each one compares just the lines added after this
        // position.
        const std::size_t before = listing().size();
        FLOWMODE = c.mode_before;
        alloc(2);
        EXPECT_EQ(ISS, c.ISS);
        EXPECT_EQ(FLOWMODE, c.mode_after);
        EXPECT_EQ(KB, 2);
        EXPECT_EQ(KT, 2);
        const std::vector<std::string> all = listing_from(before);
        // Cuts the banner off the front and the caption, its rule and the layer types off the end.
        // The first case lists six lines, of which two remain.
        EXPECT_EQ(std::vector<std::string>(all.begin() + 1, all.end() - 3), c.lines);
        EXPECT_EQ(all.back(), " Layer type= 3 3");
        units().close(IN);
    }
}

TEST_F(Bcf2Alloc, TwoHundredLayersAcceptedTwoHundredOneStop) {
    input(IN, "model.bcf", options(0, 0, "", 0) + "\n" + types(std::vector<int>(200, 3)));
    alloc(200);
    EXPECT_EQ(KB, 200);
    const std::vector<std::string> all = listing();
    // Types are listed 100 to a line, so 200 layers of type 3 give two equal lines. The lambda
    // builds one of them and drops the blank after the last type.
    EXPECT_EQ(all[all.size() - 2], " Layer type= " + [] {
        std::string s;
        for (int k = 0; k < 100; ++k) s += "3 ";
        s.pop_back();
        return s;
    }());
    EXPECT_EQ(all.back(), all[all.size() - 2]);
    units().close(IN);

    // The file holds all 201 types, so the stop comes from the size of LAYCON and not from a lack
    // of input.
    input(IN, "model.bcf", options(0, 0, "", 0) + "\n" + types(std::vector<int>(201, 3)));
    const common::Stop stop = expect_stop([&] { alloc(201); });
    EXPECT_EQ(stop.status, common::EXIT_ERROR);
    EXPECT_EQ(stop.message,
              " ERROR in BCF2ALLOC: NLAY =  201, the layer-type table LAYCON has room for 200 layers only");
    EXPECT_EQ(listing().back(), stop.message);
}

TEST_F(Bcf2Alloc, FortyLayersSkipOneRecordUnlessShellJob) {
    for (int shell : {0, 1}) {
        // Forty types fill one record exactly. With shell 0 one further record is passed over, so
        // the next read returns the second of the two added lines; with shell 1 it returns the
        // first.
        input(IN, "model.bcf", options(0, 0, "", 0) + "\n" + types(std::vector<int>(40, 3)) +
                                   "extra record\nnext record\n");
        alloc(40, shell);
        std::string record;
        ASSERT_EQ(units().read_record(IN, record), common::IO_OK);
        EXPECT_EQ(record, shell == 1 ? "extra record" : "next record");
        units().close(IN);
    }
}

// Arrays of the read: widths, thicknesses, elimination and storage.
class Bcf2Read : public FlowTest {
protected:
    std::vector<int> IBOUND;
    std::vector<double> HNEW, SC1, HY, TRAN, Vcont, DELR, DELC, BOT, TOP, SC2, TRPY;
    std::array<int, 200> LAYCON{};

    // Runs the array read on a small grid. The real arrays start at -7, a value no test file
    // contains, so an element that was not written can be told from one that was. DELR and DELC
    // get one element per cell although the file gives one value per column or row; TRPY has one
    // per layer. Without codes each cell is active.
    void read(const std::string& file, int ISS, int NCOL, int NROW, int NLAY,
              std::vector<int> codes = {}, int IWDFLG = 0) {
        const std::size_t n = std::size_t(NCOL * NROW * NLAY);
        IBOUND = codes.empty() ? std::vector<int>(n, 1) : codes;
        for (auto* a : {&HNEW, &SC1, &HY, &TRAN, &Vcont, &DELR, &DELC, &BOT, &TOP, &SC2})
            a->assign(n, -7.0);
        TRPY.assign(std::size_t(NLAY), -7.0);
        // The layer types are set directly because the allocation, which would read them, is not
        // run here.
        LAYCON.fill(3);
        input(IN, "model.bcf", file);
        brisol::BCF2READ(state, IBOUND, HNEW, SC1, HY, TRAN, Vcont, DELR, DELC, BOT, TOP, SC2, TRPY,
                         IN, ISS, NCOL, NROW, NLAY, LISTING, IWDFLG, LAYCON);
    }
};

TEST_F(Bcf2Read, WidthsSpreadOverEveryCellAndStorageCapacities) {
    // 2 layers of 2 rows x 3 columns, transient.
    std::string file = layer({0.5, 2.0}, 2) + layer({10, 20, 30}, 3) + layer({1, 3}, 2);
    // Order of the arrays within a layer: primary storage, HY, bottom, leakance, secondary
    // storage, top.
    for (int K = 1; K <= 2; ++K) {
        file += constant(1e-4) + constant(5.0) + constant(K == 1 ? 90.0 : 80.0);
        // Leakance belongs to the gap between two layers, so the last layer has none. One more
        // record here would be taken for the array that follows.
        if (K == 1) file += constant(0.01);
        file += constant(0.2) + constant(K == 1 ? 100.0 : 90.0);
    }
    read(file, 0, 3, 2, 2);
    EXPECT_EQ(TRPY, (std::vector<double>{0.5, 2.0}));
    // Columns run fastest, then rows, then layers, so the three widths repeat for each row and
    // each DELC value fills a whole row.
    EXPECT_EQ(DELR, (std::vector<double>{10, 20, 30, 10, 20, 30, 10, 20, 30, 10, 20, 30}));
    EXPECT_EQ(DELC, (std::vector<double>{1, 1, 1, 3, 3, 3, 1, 1, 1, 3, 3, 3}));
    for (std::size_t n = 0; n < 12; ++n) {
        // The file gives storage per unit area and the array holds it times the cell area. For n =
        // 4 the area is 20 * 3 = 60, so SC1 is 0.006 and SC2 is 12.
        EXPECT_DOUBLE_EQ(SC1[n], 1e-4 * DELR[n] * DELC[n]);
        EXPECT_DOUBLE_EQ(SC2[n], 0.2 * DELR[n] * DELC[n]);
    }
    EXPECT_EQ(std::vector<double>(Vcont.begin(), Vcont.begin() + 6), std::vector<double>(6, 0.01));
    EXPECT_EQ(std::vector<double>(Vcont.begin() + 6, Vcont.end()), std::vector<double>(6, -7.0));
    EXPECT_EQ(BOT[0], 90.0);
    EXPECT_EQ(TOP[11], 90.0);
}

TEST_F(Bcf2Read, SteadyStateReadsNoStorage) {
    // After TRPY, DELR and DELC come just HY, bottom and top. Had a storage array been read first,
    // it would have taken the 5 and HY the 0, which the check on HY would catch.
    const std::string file = constant(1) + constant(10) + constant(10) + constant(5.0) +
                             constant(0.0) + constant(1.0);
    read(file, 1, 2, 2, 1);
    EXPECT_EQ(SC1, std::vector<double>(4, -7.0));
    EXPECT_EQ(SC2, std::vector<double>(4, -7.0));
    EXPECT_EQ(HY, std::vector<double>(4, 5.0));
}

// Layer 1: HY 1 0 0, leakance to layer 2: 1 0 1; layer 2: HY 1 1 0 with a
// no-flow first cell. Only cell (1,1,2) has no conductance at all.
TEST_F(Bcf2Read, CellWithoutConductancesIsEliminated) {
    const std::string file = constant(1) + constant(10) + constant(10) + layer({1, 0, 0}, 3) +
                             constant(0) + layer({1, 0, 1}, 3) + constant(1) + layer({1, 1, 0}, 3) +
                             constant(-1) + constant(0);
    read(file, 1, 3, 1, 2, {1, 1, 1, 0, 1, 1});
    EXPECT_EQ(IBOUND, (std::vector<int>{1, 0, 1, 0, 1, 1}));
    // This is 888.88 rounded to single precision. The comparison is exact, so the double 888.88
    // would not match.
    EXPECT_EQ(HNEW[1], 888.8800048828125);
    EXPECT_EQ(HNEW[0], -7.0);
    EXPECT_EQ(Vcont[0], 0.0);  // the cell below is no-flow
    EXPECT_EQ(Vcont[2], 1.0);  // keeps (1,1,3) and (2,1,3) connected
    const std::vector<std::string> all = listing();
    const std::string line =
        " NODE (LAYER,ROW,COL)   1   1   2 ELIMINATED BECAUSE ALL CONDUCTANCES TO NODE ARE 0";
    EXPECT_EQ(std::count(all.begin(), all.end(), line), 1);
    EXPECT_EQ(std::count_if(all.begin(), all.end(),
                            [](const std::string& r) { return r.find("ELIMINATED") != std::string::npos; }),
              1);
}

TEST_F(Bcf2Read, SingleLayerEliminatesEveryActiveCellWithoutConductivity) {
    const std::string file = constant(1) + constant(10) + constant(10) + layer({0, 2, 0, 0}, 4) +
                             constant(0) + constant(1);
    read(file, 1, 4, 1, 1, {1, 1, -1, 0});
    // With one layer there is no vertical flow, so HY alone decides. The third cell is dropped
    // although its code is -1; the fourth also has HY 0 but was no-flow already and gets no
    // message.
    EXPECT_EQ(IBOUND, (std::vector<int>{0, 1, 0, 0}));
    const std::vector<std::string> all = listing();
    EXPECT_EQ(std::vector<std::string>(all.end() - 2, all.end()),
              (std::vector<std::string>{
                  " NODE (LAYER,ROW,COL)   1   1   1 ELIMINATED BECAUSE ALL CONDUCTANCES TO NODE ARE 0",
                  " NODE (LAYER,ROW,COL)   1   1   3 ELIMINATED BECAUSE ALL CONDUCTANCES TO NODE ARE 0"}));
}

TEST_F(Bcf2Read, WettingParameterIsReadAndNotKept) {
    // The -0.5 behind the top is the extra array that IWDFLG = 1 asks for. Reading the record
    // after it shows that exactly this one was consumed.
    const std::string file = constant(1) + constant(10) + constant(10) + constant(5.0) +
                             constant(0.0) + constant(1.0) + constant(-0.5) + "next record\n";
    read(file, 1, 2, 1, 1, {}, 1);
    EXPECT_EQ(listing().back(),
              "0" + std::string(52, ' ') + "        WETDRY PARAMETER = -0.5000000     FOR LAYER  1");
    std::string record;
    ASSERT_EQ(units().read_record(IN, record), common::IO_OK);
    EXPECT_EQ(record, "next record");
}

// Three layers of one cell: bottom arrays 10, 20, 30, tops 100, 90, 70.
TEST_F(Bcf2Read, ThicknessKeywords) {
    struct Case {
        const char* what;
        std::array<std::string, 3> keyword;  // text after the bottom control record of each layer
        std::vector<double> top, bottom;
    };
    // A thickness keyword makes the bottom array a thickness and hangs the layer under the one
    // above: "DZ-variabel" in layer 2 gives top 10 and bottom 10 - 20 = -10, and layer 3 then goes
    // from -10 to -40. In layer 1 the top is read, so the bottom is 100 - 10 = 90. "konstant" in
    // layer 1 uses its thickness 10 throughout, whatever the later layers say. "DZ-Variabel" is
    // not recognised, so its numbers stay elevations.
    const Case cases[] = {
        {"elevations as read", {"", "", ""}, {100, 90, 70}, {10, 20, 30}},
        {"dz-variabel in layer 1 only", {"dz-variabel", "", ""}, {100, 90, 70}, {90, 20, 30}},
        {"variable thickness below", {"", "DZ-variabel", "Mäch"}, {100, 10, -10}, {10, -10, -40}},
        {"Maech in layer 1, then MÄCH", {"Maech", "", "MÄCH"}, {100, 90, 20}, {90, 20, -10}},
        {"konstant in layer 1: every cell the first thickness", {"  konstant", "", "dz-variabel"},
         {100, 90, 80}, {90, 80, 70}},
        {"konstant in layer 2 has no effect", {"", "KONSTANT", ""}, {100, 90, 70}, {10, 20, 30}},
        {"case as written", {"DZ-Variabel", "", ""}, {100, 90, 70}, {10, 20, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string file = constant(1) + constant(10) + constant(10);
        const double bottoms[3] = {10, 20, 30}, tops[3] = {100, 90, 70};
        for (int K = 0; K < 3; ++K) {
            char value[16];
            std::snprintf(value, sizeof value, "%g", bottoms[K]);
            // The keyword stands behind the 50 columns of the control record and three blanks,
            // outside the fields that describe the array.
            file += constant(1.0) + control(0, value, "", -1) + "   " + c.keyword[std::size_t(K)] + "\n";
            if (K < 2) file += constant(0.1);
            file += constant(tops[K]);
        }
        read(file, 1, 1, 1, 3);
        EXPECT_EQ(TOP, c.top);
        EXPECT_EQ(BOT, c.bottom);
        units().close(IN);
    }
}

}  // namespace
