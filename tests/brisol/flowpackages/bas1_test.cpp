// The basic package: definition records and their listing (grid, stress
// periods, time unit, IUNIT), the start-head option, and the read of boundary
// codes, no-flow head, initial heads and output control.
#include "brisol/flowpackages/bas1.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "brisol/model/value_check.h"
#include "flow_test_support.h"

namespace {

using flowtest::FlowTest;
using flowtest::LISTING;

// The definition records, the allocation options and the boundary codes and heads are all read
// from this unit, so a test must close it before it can connect another file to it.
constexpr int INBAS = 12;

// Builds a record of 10-column integers without a line end. The grid record takes them in the
// order layers, rows, columns, stress periods, time unit.
std::string i10(std::initializer_list<int> values) {
    std::string record;
    char field[16];
    for (int v : values) {
        std::snprintf(field, sizeof field, "%10d", v);
        record += field;
    }
    return record;
}

// Without values the numbers from..to themselves are written, which gives the element line of the
// IUNIT listing. With values, element k is taken from index k - 1, since the range counts from 1.
// The same text serves as input record and as expected listing.
std::string i3(int from, int to, const std::array<int, 24>* values = nullptr) {
    std::string record;
    char field[16];
    for (int k = from; k <= to; ++k) {
        std::snprintf(field, sizeof field, "%3d", values ? (*values)[std::size_t(k - 1)] : k);
        record += field;
    }
    return record;
}

// The layout is 10 + 10 + 20 + 10 columns with the format text left-aligned from column 21. The
// widths are minimums, so a constant of more than 10 characters would shift everything after it.
std::string control(int locat, const std::string& constant, const std::string& format, int iprn) {
    char record[80];
    std::snprintf(record, sizeof record, "%10d%10s%-20s%10d", locat, constant.c_str(),
                  format.c_str(), iprn);
    return record;
}

std::string blanks(int n) { return std::string(std::size_t(n), ' '); }

// The numbers start at -1, which no test expects back from a finished definition, so an output
// that BAS1DEF failed to set shows up.
struct Definition {
    std::string heading;
    int NPERmod = -1, ITMUNI = -1, NCOL = -1, NROW = -1, NLAY = -1, NODES = -1;
    double TOTIM = -1.0, SECPERUNIT = -1.0;
    std::array<int, 24> IUNIT{};
};

class Bas1 : public FlowTest {
protected:
    // Writes the four records the definition reads: two of heading, the grid and the IUNIT record.
    // The unit is closed afterwards so that a test can call this repeatedly. If BAS1DEF stops,
    // that close is not reached and the caller has to do it.
    Definition define(const std::string& grid_record, const std::string& iunit_record) {
        input(INBAS, "model.bas",
              "First part of the heading\nSecond part\n" + grid_record + "\n" + iunit_record + "\n");
        Definition d;
        // The value -7 differs from 0, so an element expected to be 0 must really have been
        // written by the reader.
        d.IUNIT.fill(-7);
        brisol::BAS1DEF(state, d.heading, d.NPERmod, d.ITMUNI, d.TOTIM, d.NCOL, d.NROW, d.NLAY,
                        d.NODES, INBAS, LISTING, d.IUNIT, d.SECPERUNIT);
        units().close(INBAS);
        return d;
    }
};

TEST_F(Bas1, DefinitionListing) {
    std::array<int, 24> iunit{};
    iunit[0] = 11;
    iunit[1] = 12;
    iunit[11] = 22;
    iunit[15] = 16;
    // The record gives 2 layers, 3 rows, 4 columns, 1 stress period and time unit 7. Code 7 is not
    // a known unit, which is why 0 with a factor of 1.0 is expected below. NODES is the product 2
    // * 3 * 4 = 24.
    const Definition d = define(i10({2, 3, 4, 1, 7}), i3(1, 24, &iunit));
    EXPECT_EQ(d.NLAY, 2);
    EXPECT_EQ(d.NROW, 3);
    EXPECT_EQ(d.NCOL, 4);
    EXPECT_EQ(d.NPERmod, 1);
    EXPECT_EQ(d.ITMUNI, 0);
    EXPECT_EQ(d.SECPERUNIT, 1.0);
    EXPECT_EQ(d.NODES, 24);
    EXPECT_EQ(d.TOTIM, 0.0);
    EXPECT_EQ(d.IUNIT, iunit);
    // The heading takes 80 columns from the first record and 48 from the second, 128 in all, each
    // part padded with blanks. The first text has 25 characters and the second 11.
    const std::string heading = "First part of the heading" + blanks(80 - 25) + "Second part" + blanks(48 - 11);
    EXPECT_EQ(d.heading, heading);
    // The whole listing is compared, so a definition writes exactly these seven records.
    // TimeUnitCodes relies on that number.
    EXPECT_EQ(listing(), (std::vector<std::string>{
                             "0" + heading,
                             "    2 LAYERS         3 ROWS         4 COLUMNS",
                             "   1 STRESS PERIOD(S) IN SIMULATION",
                             " MODEL TIME UNITS ARE UNDEFINED",
                             "0I/O UNITS:",
                             " ELEMENT OF IUNIT:" + i3(1, 24),
                             "         I/O UNIT:" + i3(1, 24, &iunit),
                         }));
    // Of the seven listing records, the time unit is the one repeated on the console.
    EXPECT_EQ(console(), std::vector<std::string>{" MODEL TIME UNITS ARE UNDEFINED"});
}

TEST_F(Bas1, TimeUnitCodes) {
    struct Case {
        int code, stored;
        const char* line;
        double seconds;
    };
    // A year counts 365 days: 365 * 86400 = 31536000 seconds. Codes outside 0 to 5, on either
    // side, are stored as 0 with the factor 1.0, so later conversions leave times unchanged.
    const Case cases[] = {
        {0, 0, " MODEL TIME UNITS ARE UNDEFINED", 1.0}, {1, 1, " MODEL TIME UNIT IS SECONDS", 1.0},
        {2, 2, " MODEL TIME UNIT IS MINUTES", 60.0},    {3, 3, " MODEL TIME UNIT IS HOURS", 3600.0},
        {4, 4, " MODEL TIME UNIT IS DAYS", 86400.0},    {5, 5, " MODEL TIME UNIT IS YEARS", 31536000.0},
        {7, 0, " MODEL TIME UNITS ARE UNDEFINED", 1.0}, {-1, 0, " MODEL TIME UNITS ARE UNDEFINED", 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const Definition d = define(i10({1, 1, 1, 2, c.code}), "");
        EXPECT_EQ(d.ITMUNI, c.stored);
        EXPECT_EQ(d.SECPERUNIT, c.seconds);
        // The listing grows by seven records per definition and the time unit is the fourth of
        // them. The pointer difference is the index of the case, so the third case, index 2, looks
        // at record 3 + 7 * 2 = 17 counted from 0.
        EXPECT_EQ(listing()[3 + 7 * std::size_t(&c - cases)], c.line);
        EXPECT_EQ(console().back(), c.line);
    }
}

TEST_F(Bas1, OnlyFiveGridFieldsAndMissingUnitsAreZero) {
    // A sixth number after column 50 is ignored; a short IUNIT record leaves
    // the missing elements 0 (package off).
    const Definition d = define(i10({1, 2, 3, 4, 3, 99}), " 11 -1");
    EXPECT_EQ(d.NLAY, 1);
    EXPECT_EQ(d.ITMUNI, 3);
    EXPECT_EQ(d.SECPERUNIT, 3600.0);
    std::array<int, 24> iunit{};
    iunit[0] = 11;
    iunit[1] = -1;
    EXPECT_EQ(d.IUNIT, iunit);
}

// A dimension below 1, or more cells than an INTEGER counts, stops the
// definition with the values named, in the listing and on the console.
TEST_F(Bas1, GridSizesOutsideTheRangeStop) {
    // The third grid has 1000 * 100000 * 100000 = 10^13 cells, above the 2147483647 of a 32-bit
    // INTEGER. The product must be formed in a wider type: in 32 bits it would wrap to 1316134912,
    // a positive number that looks like a valid size.
    const struct {
        std::string grid;
        const char* message;
    } cases[] = {
        {i10({0, 3, 4, 1, 4}),
         " ERROR in BAS1DEF: NLAY =          0, NROW =          3, NCOL =          4, each must be 1 "
         "or more, STOP !"},
        {i10({2, 3, -4, 1, 4}),
         " ERROR in BAS1DEF: NLAY =          2, NROW =          3, NCOL =         -4, each must be 1 "
         "or more, STOP !"},
        {i10({1000, 100000, 100000, 1, 4}),
         " ERROR in BAS1DEF: the grid has      10000000000000 cells, more than an INTEGER counts, "
         "STOP !"},
    };
    for (const auto& c : cases) {
        const common::Stop stop = expect_stop([&] { define(c.grid, ""); });
        // The stop leaves define before its own close, so the unit is freed here; otherwise the
        // next case would find it still connected.
        units().close(INBAS);
        EXPECT_EQ(stop.status, 1) << c.grid;
        EXPECT_EQ(console().back(), c.message);
        EXPECT_EQ(listing().back(), c.message);
    }
}

// Without a stress period there is nothing to run: the reader stops with
// its message naming the file and the record.
TEST_F(Bas1, FewerThanOneStressPeriodStops) {
    for (const int nper : {0, -2}) {
        SCOPED_TRACE(nper);
        // The expected message needs the name of the file, which is asked for between opening the
        // file and calling BAS1DEF. That is why this test does not go through define.
        std::string file;
        const common::Stop stop = expect_stop([&] {
            input(INBAS, "model.bas",
                  "First part of the heading\nSecond part\n" + i10({1, 3, 4, nper, 4}) + "\n\n");
            file = brisol::input_file_name(state, INBAS);
            Definition d;
            brisol::BAS1DEF(state, d.heading, d.NPERmod, d.ITMUNI, d.TOTIM, d.NCOL, d.NROW, d.NLAY,
                            d.NODES, INBAS, LISTING, d.IUNIT, d.SECPERUNIT);
        });
        units().close(INBAS);
        EXPECT_EQ(stop.status, common::EXIT_ERROR);
        // The grid record is record 3 because the two heading records precede it. The layer, row
        // and column counts are valid here, so the stop comes from the stress periods alone.
        const std::string message =
            " ERROR in BAS1DEF: file " + file +
            ", record 3: number of stress periods NPER = " + std::to_string(nper) +
            " is not >= 1 !";
        EXPECT_EQ(console().back(), message);
        EXPECT_EQ(listing().back(), message);
    }
}

TEST_F(Bas1, AllocationOptions) {
    struct Case {
        int option, start;
        std::vector<std::string> lines;
    };
    const std::string banner = "0BAS1 -- BASIC MODEL PACKAGE, VERSION 1, 9/1/87 INPUT READ FROM UNIT 12";
    // The first number decides whether RHS and BUFF share memory: 0 adds the line, 1 leaves it
    // out. The second decides whether start heads are saved: 0 means no, and 5 shows that other
    // numbers than 1 also mean yes.
    const Case cases[] = {
        {0, 0,
         {banner, " ARRAYS RHS AND BUFF WILL SHARE MEMORY.",
          " START HEAD WILL NOT BE SAVED -- DRAWDOWN CANNOT BE CALCULATED"}},
        {1, 5, {banner, " START HEAD WILL BE SAVED"}},
        {1, 0, {banner, " START HEAD WILL NOT BE SAVED -- DRAWDOWN CANNOT BE CALCULATED"}},
    };
    for (const Case& c : cases) {
        input(INBAS, "model.bas", i10({c.option, c.start}) + "\n");
        const std::size_t before = listing().size();
        int ISTRT = 0;
        brisol::BAS1ALLOC(state, INBAS, ISTRT, LISTING);
        // The option comes back as typed: 5 is not reduced to 1, so code that uses ISTRT should
        // compare it with 0.
        EXPECT_EQ(ISTRT, c.start);
        EXPECT_EQ(listing_from(before), c.lines);
        units().close(INBAS);
    }
}

// Boundary codes of a 2-layer grid of 2 rows x 3 columns, the no-flow head and
// the initial heads; the rest of the basic file after record 5.
class Bas1Read : public FlowTest {
protected:
    static constexpr int NLAY = 2, NROW = 2, NCOL = 3, NODES = 12;

    // Record numbers of this file: 1 to 3 are the codes of layer 1, 4 those of layer 2, 5 the
    // no-flow head, 6 the heads of layer 1 and 7 to 9 those of layer 2. The reader takes them in
    // this order, all codes before the no-flow head and all heads after it. A test that needs
    // other input must close INBAS first.
    void SetUp() override {
        FlowTest::SetUp();
        input(INBAS, "model.bas",
              control(INBAS, "", "(3I3)", 1) + "\n  1  0  1\n  1  1 -1\n" +  // layer 1 codes
                  control(0, "1", "", 1) + "\n" +                             // layer 2 codes
                  "    999.99\n" +                                            // no-flow head
                  control(0, "100.0", "", 1) + "\n" +                         // layer 1 heads
                  control(INBAS, "0.", "(3F10.0)", 3) + "\n" +                // layer 2 heads
                  "      10.0      20.0      30.0\n      40.0      50.0      60.0\n");
    }

    // Twice the node count: the first 12 codes are the model's own and the second 12 are the copy
    // for a second phase. The start value -5 is no code of the test file, so an untouched half can
    // be recognised.
    std::vector<int> IBOUND = std::vector<int>(2 * NODES, -5);
    // STRT starts at -1, unlike any head in the file, so a test can tell whether the start heads
    // were stored.
    std::vector<double> HNEW = std::vector<double>(NODES), STRT = std::vector<double>(NODES, -1.0),
                        HOLD = std::vector<double>(NODES);
    // Output flags with 13 columns for each layer. The layer index runs fastest, so with two
    // layers the first two elements are column 1 of layers 1 and 2.
    std::vector<int> IOFLG = std::vector<int>(13 * NLAY, -1);
    double HNOFLO = 0.0;
    int IHEDFM = -1, IDDNFM = -1, IHEDUN = -1, IDDNUN = -1;
    std::array<int, 9> PRINTUNITS{};

    // ISTRT other than 0 keeps the start heads, NPhase 2 asks for the second block of codes, and
    // IUNIT12 is the unit of the output control file, where 0 selects the default output.
    void read(int ISTRT, int NPhase, int IUNIT12 = 0) {
        // The four integers are bound by reference, so what the reader sets is visible in the
        // members of the fixture after the call, although the struct itself is const.
        const brisol::OutputControlValues oc{IHEDFM, IDDNFM, IHEDUN, IDDNUN, PRINTUNITS};
        // The second half of IBOUND is passed again as a span of its own. It shares the memory of
        // the vector, so a copy made for the second phase appears in IBOUND from index NODES on.
        brisol::BAS1READ(state, IBOUND, HNEW, STRT, HOLD, ISTRT, INBAS, "The heading", NCOL, NROW,
                         NLAY, NODES, IOFLG, IUNIT12, LISTING, HNOFLO,
                         std::span<int>(IBOUND).subspan(NODES), NPhase,
                         oc);
    }
};

// The no-flow head line in G11.5; the expected fields are gfortran's.
TEST_F(Bas1Read, NoFlowHeadLineInGeneralForm) {
    // G11.5 writes five significant digits: from 0.1 up to but not including 10^5 as a plain
    // number followed by four blanks, otherwise with an exponent. The field for -1.0E-30 would
    // need 12 columns with its leading zero, so the zero is dropped to fit 11.
    const struct {
        const char* typed;
        const char* field;
    } cases[] = {{"    999.99", " 999.99    "},
                 {"    1.0E30", "0.10000E+31"},
                 {"  -1.0E-30", "-.10000E-29"},
                 {"      1E-3", "0.10000E-02"}};
    for (const auto& c : cases) {
        // SetUp has already connected the default file to this unit, so it must be released before
        // the replacement can be opened.
        units().close(INBAS);
        input(INBAS, "model.bas",
              control(0, "1", "", 1) + "\n" + control(0, "1", "", 1) + "\n" + c.typed + "\n" +
                  control(0, "1.0", "", 1) + "\n" + control(0, "1.0", "", 1) + "\n");
        read(0, 0);
        const std::string line = std::string("0AQUIFER HEAD WILL BE SET TO ") + c.field +
                                 " AT ALL NO-FLOW NODES (IBOUND=0).";
        const std::vector<std::string> all = listing();
        // The line is searched for in the whole listing because the records of the codes come
        // before it and those of the heads after it.
        EXPECT_NE(std::find(all.begin(), all.end(), line), all.end()) << c.typed;
    }
}

TEST_F(Bas1Read, CodesHeadsAndDefaultOutputControl) {
    read(0, 2);
    // Layer 1 comes from the formatted rows and layer 2 from the constant 1. The 0 at index 1 is
    // the no-flow cell and the -1 at index 5 a constant-head cell.
    const std::vector<int> codes{1, 0, 1, 1, 1, -1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(std::vector<int>(IBOUND.begin(), IBOUND.begin() + NODES), codes);
    EXPECT_EQ(std::vector<int>(IBOUND.begin() + NODES, IBOUND.end()), codes);  // two-phase copy
    EXPECT_EQ(HNOFLO, 999.99);
    // HOLD keeps the heads as read, including the 100 in the no-flow cell. The multiplier 0 of
    // layer 2 leaves its values unchanged.
    EXPECT_EQ(HOLD, (std::vector<double>{100, 100, 100, 100, 100, 100, 10, 20, 30, 40, 50, 60}));
    // The no-flow cell gets the no-flow head although an initial head was given.
    EXPECT_EQ(HNEW, (std::vector<double>{100, 999.99, 100, 100, 100, 100, 10, 20, 30, 40, 50, 60}));
    EXPECT_EQ(STRT, std::vector<double>(NODES, -1.0));  // ISTRT 0: untouched
    EXPECT_EQ(IHEDFM, 0);
    EXPECT_EQ(IDDNFM, 0);
    // Without an output control file the print formats are set to 0, but the save unit keeps the
    // value the caller gave it.
    EXPECT_EQ(IHEDUN, -1);
    // IOFLG: NLAY rows x 13 columns, columns 1 to 4 = 1, 0, 0, 0.
    EXPECT_EQ(std::vector<int>(IOFLG.begin(), IOFLG.begin() + 8), (std::vector<int>{1, 1, 0, 0, 0, 0, 0, 0}));

    const std::vector<std::string> all = listing();
    // The "1" is the carriage control for a new page. The heading, here 11 characters, is padded
    // to its full 128 columns.
    EXPECT_EQ(all.front(), "1The heading" + blanks(128 - 11));
    // Layer 2 codes: a constant with its label, not printed.
    EXPECT_NE(std::find(all.begin(), all.end(),
                        "0" + blanks(52) + "          BOUNDARY ARRAY =              1 FOR LAYER  2"),
              all.end());
    EXPECT_NE(std::find(all.begin(), all.end(),
                        "0AQUIFER HEAD WILL BE SET TO  999.99     AT ALL NO-FLOW NODES (IBOUND=0)."),
              all.end());
    EXPECT_NE(std::find(all.begin(), all.end(),
                        "0" + blanks(52) + "            INITIAL HEAD =   100.0000     FOR LAYER  1"),
              all.end());
    // Layer 2 heads printed in code 3 (F7.1), rows of the basic package printer.
    EXPECT_NE(std::find(all.begin(), all.end(), "0  1     10.0    20.0    30.0"), all.end());
    EXPECT_EQ(std::vector<std::string>(all.end() - 3, all.end()),
              (std::vector<std::string>{
                  "0DEFAULT OUTPUT CONTROL -- THE FOLLOWING OUTPUT COMES AT THE END OF EACH STRESS PERIOD:",
                  " TOTAL VOLUMETRIC BUDGET", "           HEAD"}));
}

TEST_F(Bas1Read, StartHeadsKeptAndDrawdownListed) {
    read(1, 1);
    // STRT equals HOLD and not HNEW: the start heads keep the 100 read for the no-flow cell, where
    // HNEW holds 999.99.
    EXPECT_EQ(STRT, HOLD);
    // Gas-only model: the second block is left as allocated.
    EXPECT_EQ(std::vector<int>(IBOUND.begin() + NODES, IBOUND.end()), std::vector<int>(NODES, -5));
    // With start heads kept, column 2 is switched on as well for both layers, compared with column
    // 1 alone when ISTRT is 0. The extra DRAWDOWN line at the end of the listing belongs to the
    // same choice.
    EXPECT_EQ(std::vector<int>(IOFLG.begin(), IOFLG.begin() + 8), (std::vector<int>{1, 1, 1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(listing().back(), "           DRAWDOWN");
}

TEST_F(Bas1Read, OutputControlFile) {
    input(22, "model.oc", "         1         2        30        31        99\n");
    // Index 8 is the last of the nine print units and appears in the listing as the velocity unit.
    // It is input: the caller sets it before the read, and the eight others stay 0.
    PRINTUNITS[8] = 7;
    read(0, 0, 22);
    EXPECT_EQ(IHEDFM, 1);
    EXPECT_EQ(IDDNFM, 2);
    EXPECT_EQ(IHEDUN, 30);
    EXPECT_EQ(IDDNUN, 31);
    // With NPhase 0, as with 1, the second block of codes must stay as the caller allocated it.
    EXPECT_EQ(std::vector<int>(IBOUND.begin() + NODES, IBOUND.end()), std::vector<int>(NODES, -5));
    const std::vector<std::string> all = listing();
    EXPECT_EQ(std::vector<std::string>(all.end() - 4, all.end()),
              (std::vector<std::string>{
                  "0     HEAD printout unit =30     DRAWDOWN PRINTOUT unit =31     CONCENTRATION "
                  "PRINTOUT unit = 0     DENSITY PRINTOUT unit = 0     PRESSURE PRINTOUT unit = 0  "
                  "   POTENTIAL PRINTOUT unit = 0     POROSITY PRINTOUT TERM unit = 0     PERMEABILITY "
                  "PRINTOUT unit = 0     SOLUBILITY PRINTOUT unit = 0     SALT VOLUME PRINTOUT unit = "
                  "0     VELOCITY PRINTOUT unit =  7",
                  "0HEAD PRINT FORMAT IS FORMAT NUMBER   1    DRAWDOWN PRINT FORMAT IS FORMAT NUMBER   2",
                  "0HEADS WILL BE SAVED ON UNIT 30    DRAWDOWNS WILL BE SAVED ON UNIT 31",
                  "0OUTPUT CONTROL IS SPECIFIED EVERY TIME STEP"}));
}

TEST_F(Bas1Read, UnformattedInitialHeads) {
    units().close(INBAS);
    std::string binary;
    const char header[8] = "kstp";
    const std::vector<double> layer{1, 2, 3, 4, 5, 6};
    // The array has 8 bytes, "kstp" and four nulls. It stands for the header record that the
    // reader passes over before the layer; its content is not checked.
    flowtest::append_unformatted_record(binary, header, sizeof header);
    flowtest::append_unformatted_record(binary, layer.data(), std::int32_t(layer.size() * 8));
    input(45, "heads.bin", binary, common::Form::binary);
    input(INBAS, "model.bas",
          control(0, "1", "", -1) + "\n" + control(0, "1", "", -1) + "\n" + "      -1E5\n" +
              control(0, "7.5", "", -1) + "\n" + control(-45, "-1", "", -1) + "\n");
    read(0, 0);
    // The magnitude 1E5 is the first at which G11.5 changes to the exponent form, so this value
    // also tests that limit in the listing line below.
    EXPECT_EQ(HNOFLO, -1.0E5);
    // The multiplier -1 is applied to the unformatted layer as well. Layer 1 holds the constant
    // 7.5 in the first six cells, so the comparison starts at index 6.
    EXPECT_EQ(std::vector<double>(HOLD.begin() + 6, HOLD.end()), (std::vector<double>{-1, -2, -3, -4, -5, -6}));
    const std::vector<std::string> all = listing();
    EXPECT_NE(std::find(all.begin(), all.end(),
                        blanks(30) + "            INITIAL HEAD, LAYER  2 WILL BE READ UNFORMATTED ON UNIT 45"),
              all.end());
    EXPECT_NE(std::find(all.begin(), all.end(),
                        // G11.5 as gfortran writes it: the leading zero gives way to the sign
                        "0AQUIFER HEAD WILL BE SET TO -.10000E+06 AT ALL NO-FLOW NODES (IBOUND=0)."),
              all.end());
}

// Initial heads beyond +-1E5 m stop the reader in the cells of the model,
// after the multiplier, naming the record and the cell; a cell outside the
// model (code 0) may hold any finite number, as MODFLOW files mark them.
TEST_F(Bas1Read, InitialHeadBeyondItsBoundStopsInModelCells) {
    // These are records 1 to 5 of the file: the control record and two rows for layer 1, the
    // constant for layer 2 and the no-flow head. The heads therefore begin at record 6, which
    // fixes the record numbers in the messages below.
    const std::string codes = control(INBAS, "", "(3I3)", 1) + "\n  1  0  1\n  1  1 -1\n" +
                              control(0, "1", "", 1) + "\n" + "    999.99\n";
    const std::string layer2 = control(0, "20.0", "", 1) + "\n";
    struct Case {
        const char* what;
        std::string heads;
        std::string message;  // empty: taken
    };
    // In the multiplier case every typed head is small, but 10 * 2147483648 = 21474836480 is too
    // large, so the bound must be tested on the product. Record 6 is the constant for layer 1,
    // record 7 the control record of layer 2 and record 8 its first row. A constant is reported by
    // layer alone. In 1.000000+300 the three-digit exponent takes the place of the E.
    const Case cases[] = {
        {"constant", control(0, "1e300", "", 1) + "\n" + layer2,
         "record 6: INITIAL HEAD of layer 1 = 1.000000+300 is not within -1E5..1E5 !"},
        {"multiplier",
         control(0, "20.0", "", 1) + "\n" + control(INBAS, "2147483648", "(3F10.0)", -1) +
             "\n      10.0      20.0      30.0\n      40.0      50.0      60.0\n",
         "record 8: INITIAL HEAD of layer 2, row 1, column 1 = 21474836480 is not within "
         "-1E5..1E5 !"},
        {"outside the model", control(INBAS, "0.", "(3F10.0)", -1) +
                                  "\n     100.0    1.0E30     100.0\n     100.0     100.0     "
                                  "100.0\n" + layer2,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        units().close(INBAS);
        input(INBAS, "model.bas", codes + c.heads);
        if (c.message.empty()) {
            read(0, 0);
            // The number typed for the cell outside the model stays in HOLD, while HNEW gets the
            // no-flow head there. The bound must therefore look at the boundary code of the cell
            // and not at the value alone.
            EXPECT_EQ(HOLD[1], 1.0e30);
            EXPECT_EQ(HNEW[1], 999.99);
            EXPECT_EQ(HNEW[0], 100.0);
        } else {
            const common::Stop stop = expect_stop([&] { read(0, 0); });
            EXPECT_EQ(stop.status, common::EXIT_ERROR);
            const std::string message = " ERROR in BAS1READ: file " +
                                        brisol::input_file_name(state, INBAS) + ", " + c.message;
            EXPECT_EQ(console().back(), message);
            EXPECT_EQ(listing().back(), message);
        }
    }
}

// The no-flow head marks the cells outside the model in every result file and
// restart file: a mark beyond 1E30 stops the reader.
TEST_F(Bas1Read, NoFlowHeadBeyondItsBoundStops) {
    units().close(INBAS);
    // Both layers of codes are constants here, one record each, so the no-flow head is record 3
    // and not record 5 as in the file of SetUp. The bound itself is accepted:
    // NoFlowHeadLineInGeneralForm reads 1.0E30 without a stop.
    input(INBAS, "model.bas",
          control(0, "1", "", 1) + "\n" + control(0, "1", "", 1) + "\n     1e300\n" +
              control(0, "1.0", "", 1) + "\n" + control(0, "1.0", "", 1) + "\n");
    const common::Stop stop = expect_stop([&] { read(0, 0); });
    EXPECT_EQ(stop.status, common::EXIT_ERROR);
    const std::string message = " ERROR in BAS1READ: file " + brisol::input_file_name(state, INBAS) +
                                ", record 3: no-flow head HNOFLO = 1.000000+300 is not within "
                                "-1E30..1E30 !";
    EXPECT_EQ(console().back(), message);
    EXPECT_EQ(listing().back(), message);
}

}  // namespace
