// The well package: the start-up scan with its probe files (names, headers,
// bounds, the group bound of "no=") on fixture files, and the well list of a
// stress period as a table of name texts and run options, with the options
// "totno=" and "hori=", the presets and the probe result headers.
#include "brisol/flowpackages/wel1.h"

#include <string>
#include <vector>

#include "brisol/model/value_check.h"
#include "brisol/model/well_record.h"
#include "stress_test_support.h"

namespace {

using flowtest::f10;
using flowtest::i10;
using flowtest::StressTest;

// Checks the two start-up scans, WEL1ALLOC and WEL1SCAN, and then the per-period reader WEL1STRESS
// against small well files written by each test. The scans run through the whole file and leave it
// behind its first record, so that a scan or the period reader can follow. Consecutive calls of
// the period reader go on from the current file position, so their order is the order of the
// periods. Tables prefilled with 99 show which fields the reader leaves alone, and faults are
// checked by their messages in the listing and on the console.
constexpr int WELLS = 12;

// One well record: layer, row, column, rate in 10 columns each, then the text.
std::string well(int k, int i, int j, const char* rate, const std::string& text) {
    // f10 ends its record with a line end; cutting at 40 characters drops it, so the text starts
    // in column 41. The temporary strings behind the c_str() pointers live until the whole return
    // expression is done, which is why they can be passed like this.
    return f10({std::to_string(k).c_str(), std::to_string(i).c_str(), std::to_string(j).c_str(),
                rate})
               .substr(0, 40) +
           text + "\n";
}

// Gives the scan tests their probe files, the long argument list of WEL1ALLOC and a way to see
// where the well file stands afterwards.
class WellScan : public StressTest {
  protected:
    void probe_file(const std::string& name, const std::string& header) {
        // Binary mode keeps the line ends as plain "\n" on every platform. One data record follows
        // the header.
        std::ofstream(dir() / name, std::ios::binary) << header << "\n 1.0 2.0\n";
    }
    // The maximum, the well count and the four counters are handed over as results; nper is the
    // number of periods to scan. The directory goes in with its length plus one as a separate
    // argument.
    void alloc(int nper) {
        auto& sc = state.STEUERCOM;
        std::vector<int> flags(99, 5);
        WEL1ALLOC(state, sc.MXWELL, sc.NWELLS, WELLS, flowtest::LISTING, state.PAKETCOM.IWELCB,
                  nper, nfiles, periods, layers, sc.NLAY, sc.NROW, sc.NCOL, nprobe, flags,
                  int(inpath().size()) + 1, inpath());
    }
    std::string inpath() const { return dir().string() + "/"; }
    // Reading moves the file on by one record, so a test that wants to continue from the same
    // place has to backspace first.
    std::string next_record() {
        std::string record;
        EXPECT_EQ(units().read_record(WELLS, record), common::IO_OK);
        return record;
    }
    // Counts cannot be -1, so a counter the scan forgot to set shows up.
    int nfiles = -1, periods = -1, layers = -1, nprobe = -1;
};

TEST_F(WellScan, ProbeFilesOpenedOnceWithTheirBounds) {
    grid(3, 2, 2);
    probe_file("ews.7", "  2  9");  // more layers than the model
    probe_file("ews.12", "4,3");    // more periods than the model
    probe_file("ews.3", " 2 3");
    // Period 1 lists probes 7, 12 and 3, and period 2 lists 3 and 7 again. Capitals and a blank
    // after the dot name the same file, so three files are opened for five probe records.
    input(WELLS, "model.wel",
          i10({5, 0}) + i10({3}) + well(1, 1, 1, "1.", "EWS. 7") + well(1, 1, 2, "1.", "ews.12") +
              well(2, 2, 2, "1.", "Ews.3") + i10({3}) + well(1, 2, 1, "1.", "ews.3") +
              well(1, 1, 1, "1.", "ews.7") + well(2, 2, 1, "-50.", "plain totno= -12"));
    alloc(2);
    EXPECT_EQ(state.STEUERCOM.MXWELL, 5);
    // Three distinct numbers. The count of probe wells below is 3 as well and not 5, so the two
    // periods are not added up.
    EXPECT_EQ(nfiles, 3);
    EXPECT_EQ(nprobe, 3);   // both periods count their probe wells, repeats included
    // A header gives periods first, then layers: " 2  9" of probe 7 supplies the 9 layers, and
    // "4,3" of probe 12 the 4 periods. Blank and comma both separate.
    EXPECT_EQ(layers, 9);   // max(NLAY, KMABgeo, 7)
    EXPECT_EQ(periods, 4);  // max(NPERmod, NSTRESSgeo)
    // The unit of a probe file is 7000 plus its number. The files stay open after the scan, ready
    // for later reading.
    for (int unit : {7007, 7012, 7003}) {
        ASSERT_TRUE(units().is_open(unit)) << unit;
        std::string header;
        EXPECT_EQ(units().read_record(unit, header), common::IO_OK) << "moved back to the header";
    }
    const std::vector<std::string> messages = {
        " ATTENTION: in file ews.12, NSTRESSgeo <> NPERmod, NSTRESSgeo=   4, NPERmod=   2"};
    // More layers than the model pass silently, while a differing period count is reported. The
    // last line shows the final well record scanned: the third of period 2.
    EXPECT_EQ(listing(), (std::vector<std::string>{
                             "0WEL1 -- WELL PACKAGE, VERSION 1, 9/1/87 INPUT READ FROM 12",
                             " MAXIMUM OF    5 WELLS", messages[0],
                             std::string(48, ' ') + "  2       2      1     -50.000           3"}));
    EXPECT_EQ(console(), messages);
    EXPECT_EQ(next_record(), i10({3}).substr(0, 10)) << "left behind the first record";
    // Undoes the read just above, so the second scan starts from the place the first one left.
    units().backspace(WELLS);

    int group = -1;
    brisol::WEL1SCAN(state, 5, 2, WELLS, flowtest::LISTING, group);
    // The bound is the largest magnitude of "totno=": -12 gives 12.
    EXPECT_EQ(group, 12);
    EXPECT_EQ(next_record(), i10({3}).substr(0, 10));

    // The probe tables hold the probe layers and periods beyond the model's.
    state.STEUERZUS.NLAYCOPY = layers;
    state.STEUERZUS.NPROBE = nprobe;
    // grid() leaves this at 0, and the support code sets it non-zero so that the well list is
    // allocated; it must be set before the call.
    state.PAKETCOM.IUNIT[1] = WELLS;
    brisol::allocate_well_arrays(state, periods);
    // Six values for each of 9 layers plus six more, times 3 probes, make 180. The second table
    // has 20 x 4 periods x (3 + 1) = 320 elements, one column more than there are probes.
    EXPECT_EQ(state.FELDDESK.PROBEDATA.size(), std::size_t((6 * 9 + 6) * 3));
    EXPECT_EQ(state.FELDDESK.PROBEPER.size(), std::size_t(20 * 4 * (3 + 1)));
    EXPECT_EQ(state.BILANZCOM.PROBEUNIT, 3001);
}

// A probe well whose rate is 0 takes no heat from its file (the rate caps the
// probe heat): the start-up warns once per probe well, on the console and in
// the listing, naming the well, whichever period lists it with 0 first.
TEST_F(WellScan, ProbeWellWithRateZeroIsWarnedOfOnce) {
    grid(3, 2, 2);
    probe_file("ews.7", "2 3");
    probe_file("ews.3", "2 3");
    // Probe 7 has rate 0 in both periods and is named for period 1 alone. Probe 3 starts with rate
    // 1 and reaches 0 in period 2, spelled differently, so it is named then and under its plain
    // file name.
    input(WELLS, "model.wel",
          i10({3, 0}) + i10({2}) + well(1, 2, 1, "0.", "ews.7") + well(1, 1, 2, "1.", "ews.3") +
              i10({2}) + well(1, 2, 1, "0.", "ews.7") + well(1, 1, 2, "0.", "EWS. 3"));
    alloc(2);
    EXPECT_EQ(nfiles, 2);
    const std::vector<std::string> warnings = {
        " WARNING: probe well ews.7 (layer   1, row   2, column   1, stress period   1) has the "
        "rate 0, which caps its probe heat: the well exchanges no heat !",
        " WARNING: probe well ews.3 (layer   1, row   1, column   2, stress period   2) has the "
        "rate 0, which caps its probe heat: the well exchanges no heat !"};
    EXPECT_EQ(console(), warnings);
    const std::vector<std::string> l = listing();
    ASSERT_GE(l.size(), 4u);
    // The warnings come directly after the two heading lines of the package.
    EXPECT_EQ(std::vector<std::string>(l.begin() + 2, l.begin() + 4), warnings);
}

TEST_F(WellScan, FaultyProbeNamesAndFilesAreAllListedThenTheRunStops) {
    grid(3, 2, 2);
    probe_file("ews.5", "2 2");  // too few layers
    // Three different faults in one period: a number of three digits, a file that does not exist,
    // and one with 2 layers for a model of 3. The scan collects them and stops at the end, so one
    // run shows them all.
    input(WELLS, "model.wel",
          i10({4, 0}) + i10({3}) + well(1, 1, 1, "1.", "ews.123") + well(1, 1, 2, "1.", "ews.44") +
              well(1, 2, 2, "1.", "ews.5"));
    const common::Stop stop = expect_stop([&] { alloc(2); });
    EXPECT_EQ(stop.status, common::EXIT_ERROR);
    const std::vector<std::string> messages = {
        " ERROR in file name ews.123             , no = 0", "",
        " ERROR: ews.44 file is not existing or erroneous !",
        " ERROR in file ews.5               , KMABgeo <> KMA, KMABgeo=   2, KMA=   3"};
    EXPECT_EQ(listing_from(2), messages);
    EXPECT_EQ(console(), messages);
}

TEST_F(WellScan, UnreadableProbeFileIsListed) {
    grid(1, 2, 2);
    // A header that holds no numbers gets the same message as a file that is missing.
    probe_file("ews.8", "no numbers");
    input(WELLS, "model.wel", i10({4, 0}) + i10({1}) + well(1, 1, 1, "1.", "ews.8"));
    expect_stop([&] { alloc(1); });
    EXPECT_EQ(listing_from(2),
              (std::vector<std::string>{"", " ERROR: ews.8  file is not existing or erroneous !"}));
}

TEST_F(WellScan, ShortFileIsAcceptedByBothScans) {
    grid(1, 2, 2);
    // The count promises 6 wells, above the maximum of 4, but two records follow. The excess is
    // reported without a stop, and the end of the file ends the scan.
    input(WELLS, "model.wel",
          i10({4, 0}) + i10({6}) + well(1, 1, 1, "1.", "a NO= 7") + well(1, 1, 2, "2.", "b"));
    alloc(3);  // the file ends in the first of three periods
    EXPECT_EQ(nprobe, 0);
    EXPECT_EQ(layers, 1);
    EXPECT_EQ(periods, 3);
    int group = -1;
    brisol::WEL1SCAN(state, 4, 3, WELLS, flowtest::LISTING, group);
    // The option is recognised here as "NO=" in capitals and with a blank before the number.
    EXPECT_EQ(group, 7);
    EXPECT_EQ(
        listing_from(2),
        (std::vector<std::string>{
            std::string(48, ' ') + "  1       1      2      2.0000           2", "",
            " ERROR in well-file in stress =   1, NWELLS(   6) IS GREATER THAN MXWELL(   4)"}));
    // The position is restored even though the end of the file was reached.
    EXPECT_EQ(next_record(), i10({6}).substr(0, 10));
}

TEST_F(WellScan, NothingAfterTheFirstRecord) {
    grid(1, 1, 1);
    input(WELLS, "model.wel", i10({4, 0}));
    alloc(2);
    int group = -1;
    brisol::WEL1SCAN(state, 4, 2, WELLS, flowtest::LISTING, group);
    EXPECT_EQ(group, 0);
    // With no well record read, the line for the last well is still written, with zeros.
    EXPECT_EQ(listing().back(),
              std::string(48, ' ') + "  0       0      0      0.0000           0");
}

// ---- the well list of a stress period ----------------------------------------

constexpr int NC = 2;
// Names the positions of a well's fields in the flat list, and its at() addresses a field by well
// number, counted from 1, and position.
const brisol::WellFields W{NC};

// One name text under given run options, with the stored fields and messages it must produce.
struct KindCase {
    const char* name;
    std::string text;
    char trans;
    int iheat, nphase;
    int wlay, wrow, wcol;  // stored signs on the cell (1, 2, 3)
    double wqliq, wqgas, wlink;
    int probes;
    std::vector<std::string> messages;
};

const char* GAS_MSG = " ERROR in WELL-data: well-no.    1 is a gas-well !";
const char* HEAT_MSG = " ERROR in WELL-data: well-no.    1 is a Heat-well !";

// The kind is kept in the sign of the cell: a negative layer marks gas, a negative row heat, a
// negative column a probe. Gas puts its rate in WQGAS and 0 in WQLIQ; for the others WQGAS keeps
// the 99 it was filled with. Matching is by substring in all-small or all-capital letters, so
// "Vegas" is gas and "Gas" is not, whereas a probe name may mix cases. A kind the run options do
// not support is reported but stored all the same. Three digits work for "dub.123" but give 0 for
// "ews.123".
const KindCase kKinds[] = {
    {"Plain", "observation", 'y', 1, 2, 1, 2, 3, -5, 99, 0, 0, {}},
    {"GasTwoPhase", "gas injector", 'n', 0, 2, -1, 2, 3, 0, -5, 0, 0, {}},
    {"GasLiquidRun", "GAS", 'n', 0, 0, -1, 2, 3, 0, -5, 0, 0, {GAS_MSG}},
    {"SubstringVegas", "Vegas", 'n', 0, 2, -1, 2, 3, 0, -5, 0, 0, {}},
    {"MixedCaseGasIsPlain", "Gas", 'n', 0, 2, 1, 2, 3, -5, 99, 0, 0, {}},
    {"HeatWell", "heat", 'y', 1, 0, 1, -2, 3, -5, 99, 0, 0, {}},
    {"HeatWithoutHeat", "HEAT", 'y', 0, 0, 1, -2, 3, -5, 99, 0, 0, {HEAT_MSG}},
    {"Doublet12", "dub.12", 'y', 1, 0, 1, 2, 3, -5, 99, 12, 0, {}},
    {"Doublet123", "DUB.123", 'y', 1, 0, 1, 2, 3, -5, 99, 123, 0, {}},
    {"DoubletWithoutHeat",
     "dub.12",
     'n',
     1,
     0,
     1,
     2,
     3,
     -5,
     99,
     0,
     0,
     {" ERROR in WELL-data: well-no.    1 is Dublette-well, no= 0 !"}},
    {"DoubletWithoutNumber",
     "dub.",
     'y',
     1,
     0,
     1,
     2,
     3,
     -5,
     99,
     0,
     0,
     {" ERROR in file name dub.    hori= -1 tot,  (MUST BE: \"dub.xx\") !",
      " ERROR in file name dub.  ,  (MUST BE: \"dub.xx\") !, no =    0"}},
    {"DoubletUnreadable", "dub.x1", 'y', 1, 0, 1, 2, 3, -5, 99, 0, 0, {}},
    {"Probe5", "ews.5", 'y', 1, 0, 1, 2, -3, -5, 99, 5, 1, {}},
    {"Probe12Capitals", "EWS.12", 'y', 1, 2, 1, 2, -3, -5, 99, 12, 1, {}},
    {"ProbeAnyCase", "Ews.3", 'y', 1, 0, 1, 2, -3, -5, 99, 3, 1, {}},
    {"ProbeBlankAfterDot", "EWS. 7", 'y', 1, 0, 1, 2, -3, -5, 99, 7, 1, {}},
    {"ProbeThreeDigits",
     "ews.123",
     'y',
     1,
     0,
     1,
     2,
     -3,
     -5,
     99,
     0,
     1,
     {" ERROR in file name ews.12,  (MUST BE: \"ews.xx\") !, no =   0"}},
    {"ProbeUnreadableNumber", "ews.x", 'y', 1, 0, 1, 2, -3, -5, 99, 0, 1, {}},
    {"ProbeWithoutHeat",
     "ews.5",
     'n',
     1,
     0,
     1,
     2,
     -3,
     -5,
     99,
     5,
     1,
     {" ERROR in WELL-data: well-no.    1 is EWS-well, no= 5 !"}},
};

// A 2 x 3 x 4 grid with room for four wells. The reader's results stay in the state between calls,
// so one test can follow a list through several periods.
class WellList : public StressTest {
  protected:
    void SetUp() override {
        StressTest::SetUp();
        grid(2, 3, 4);
        // 99 is the mark for "never written": tests compare against it to show that the reader
        // left a field alone.
        state.FELDDESK.WELLLIST.assign(std::size_t(W.length() * 4), 99.0);
        state.FELDDESK.DYCELL.assign(24, 20.0);  // widths along the rows (DELR)
        // The two widths differ so that a mix-up of directions shows in the well length, 50
        // against 20.
        state.FELDDESK.DXCELL.assign(24, 50.0);  // widths along the columns (DELC)
    }
    // Reads one period from the current file position. kper does not search for a period; it tells
    // the reader which one this is, which decides on presets and headers.
    void read(int kper, char trans = 'y', int iheat = 1, int nphase = 0, int probeunit = 0,
              int nprobemax = 0) {
        auto& sc = state.STEUERCOM;
        brisol::WEL1STRESS(state, state.FELDDESK.WELLLIST, sc.NWELLS, sc.MXWELL, WELLS,
                           flowtest::LISTING, NC, kper, trans, nphase, iheat, ntotwell, probeunit,
                           nprobeper, nprobemax, sc.NROW, sc.NCOL, sc.NLAY,
                           brisol::CellWidths::of(state.FELDDESK, sc));
    }
    double field(int n, int k) { return W.at(state.FELDDESK.WELLLIST, n, k); }
    int ntotwell = -1, nprobeper = -1;
};

class WellKinds : public WellList, public ::testing::WithParamInterface<KindCase> {};

TEST_P(WellKinds, SignsRatesAndLinks) {
    const KindCase& c = GetParam();
    // "hori= -1" asks for the width of the cell as the well length, and "totno=" gives the group.
    // Both follow the name text, so the name must still be recognised with options behind it.
    input(WELLS, "model.wel", i10({1}) + well(1, 2, 3, "-5.", c.text + "    hori= -1 totno=  3"));
    read(1, c.trans, c.iheat, c.nphase);
    EXPECT_EQ(field(1, W.WLAY), c.wlay);
    EXPECT_EQ(field(1, W.WROW), c.wrow);
    EXPECT_EQ(field(1, W.WCOL), c.wcol);
    // WQIN keeps the rate as read for each kind; the kind decides just where the working rate
    // goes.
    EXPECT_EQ(field(1, W.WQIN), -5.0);
    EXPECT_EQ(field(1, W.WQLIQ), c.wqliq);
    EXPECT_EQ(field(1, W.WQGAS()), c.wqgas);
    EXPECT_EQ(field(1, W.WLINK()), c.wlink);
    EXPECT_EQ(nprobeper, c.probes);
    // Probe wells read no options; the others get the cell's width and the group.
    const bool probe = c.wcol < 0;
    EXPECT_EQ(field(1, W.WHORI()), probe ? 99.0 : 50.0);
    EXPECT_EQ(field(1, W.WTOTNO()), probe ? 99.0 : 3.0);
    // The largest group magnitude of the period, which is 0 if the sole well is a probe and its
    // options go unread.
    EXPECT_EQ(ntotwell, probe ? 0 : 3);
    // Presets of the first period.
    EXPECT_EQ(field(1, W.WLIMIT()), double(-1.0E30f));
    EXPECT_EQ(field(1, W.WSKIN()), 0.0);
    EXPECT_EQ(field(1, W.WRADIUS()), 0.0);
    EXPECT_EQ(field(1, W.WBOTTOM()), 0.0);
    std::vector<std::string> expected = c.messages;
    // The message for the well length comes after those about the kind, as the options are read
    // last.
    if (!probe) expected.push_back(" Horicontal WELL: well-no.    1, well length =  5.000E+01");
    EXPECT_EQ(console(), expected);
}

INSTANTIATE_TEST_SUITE_P(WEL1STRESS, WellKinds, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WellList, ListingOptionsAndPresets) {
    // The file holds four counts for four reads: 3 wells, 2 wells, -1 to reuse the list and 0 to
    // empty it. The fifth read finds the end of the file.
    input(WELLS, "model.wel",
          i10({3}) + well(-1, 2, 3, "1.5E3", "a totno= -4") + well(2, 3, 4, "2.", "b hori= 0") +
              well(1, 1, 1, "3.", "c totno=xx hori= 7.5") + i10({2}) + well(1, 1, 1, "4.", "d") +
              well(1, 1, 2, "5.", "e") + i10({-1}) + i10({0}));
    read(1);
    EXPECT_EQ(field(1, W.WLAY), 1.0);  // the sign of the layer read is dropped
    EXPECT_EQ(field(1, W.WTOTNO()), -4.0);
    // The magnitude of -4 sets the group count, while the list itself keeps the sign.
    EXPECT_EQ(ntotwell, 4);
    // A length of 0 is stored as given and reported, unlike -1, which is replaced by the cell's
    // width.
    EXPECT_EQ(field(2, W.WHORI()), 0.0);
    EXPECT_EQ(field(3, W.WTOTNO()), 99.0);  // unreadable: the options of the well end
    EXPECT_EQ(field(3, W.WHORI()), 99.0);
    EXPECT_EQ(listing(),
              (std::vector<std::string>{
                  "0             3 WELLS",
                  " " + std::string(47, ' ') + "LAYER    ROW    COL    STRESS RATE   WELL NO.",
                  std::string(48, ' ') + std::string(45, '-'),
                  std::string(48, ' ') + " -1       2      3      1500.0           1",
                  std::string(48, ' ') + "  2       3      4      2.0000           2",
                  " ERROR in WELL-data: well-no.    2 is horicontal well, well length =  0.000E+00",
                  std::string(48, ' ') + "  1       1      1      3.0000           3"}));

    // Later periods: a limit set by the job file stays, an unset one is preset again.
    W.at(state.FELDDESK.WELLLIST, 1, W.WLIMIT()) = 5.0;
    // Well 1 now has both a limit and a skin value, well 2 only a skin value. The limit decides:
    // well 1 keeps both, while well 2 still has the unset limit, so its skin goes back to 0 as
    // well.
    W.at(state.FELDDESK.WELLLIST, 1, W.WSKIN()) = 2.0;
    W.at(state.FELDDESK.WELLLIST, 2, W.WSKIN()) = 2.0;
    read(2);
    EXPECT_EQ(state.STEUERCOM.NWELLS, 2);
    EXPECT_EQ(field(1, W.WLIMIT()), 5.0);
    EXPECT_EQ(field(1, W.WSKIN()), 2.0);
    EXPECT_EQ(field(2, W.WLIMIT()), double(-1.0E30f));
    EXPECT_EQ(field(2, W.WSKIN()), 0.0);
    // The group count belongs to one period: the two new wells have no "totno=", so the earlier 4
    // is not carried over.
    EXPECT_EQ(ntotwell, 0);

    // Marks the end of the listing so far, so the short periods that follow can be checked alone.
    const std::size_t before = listing().size();
    read(3);  // count -1
    EXPECT_EQ(listing_from(before),
              std::vector<std::string>{"0REUSING WELLS FROM LAST STRESS PERIOD"});
    EXPECT_EQ(state.STEUERCOM.NWELLS, 2);
    read(4);  // count 0
    EXPECT_EQ(state.STEUERCOM.NWELLS, 0);
    EXPECT_EQ(listing_from(before + 1), std::vector<std::string>{"0             0 WELLS"});
    read(5);  // end of file: the (empty) list stays
    // Two lines since the mark, one for reuse and one for the empty list: the read at the end of
    // the file writes nothing.
    EXPECT_EQ(listing().size(), before + 2);
}

TEST_F(WellList, MoreWellsThanTheMaximumStop) {
    // No well record follows the count, so the stop has to come from the count itself, before
    // anything is stored beyond the room for four wells.
    input(WELLS, "model.wel", i10({5}));
    const common::Stop stop = expect_stop([&] { read(1); });
    EXPECT_EQ(stop.status, common::EXIT_ERROR);
    EXPECT_EQ(listing(), std::vector<std::string>{"0NWELLS(   5) IS GREATER THAN MXWELL(   4)"});
}

TEST_F(WellList, WellOutsideTheGridStops) {
    // Layer -3 is judged by its magnitude, 3 against 2 layers, and the message shows it with the
    // sign it was read with.
    input(WELLS, "model.wel", i10({1}) + well(-3, 1, 1, "1.", "gas"));
    const common::Stop stop = expect_stop([&] { read(1); });
    EXPECT_EQ(stop.status, common::EXIT_ERROR);
    EXPECT_EQ(console().at(0),
              " ERROR in WEL1STRESS: entry    1 lies outside the grid (layer, row, column =    -3"
              "     1     1)");
}

// A rate and a horizontal length must be finite numbers.
TEST_F(WellList, RateOrLengthNotFiniteStops) {
    struct Case {
        const char* rate;
        const char* text;
        std::string message;
    };
    // NaN and infinity are accepted by ordinary number parsing, so they have to be refused
    // separately. The second row shows that the gas kind is tested like the plain one.
    const Case cases[] = {
        {"NaN", "", "record 2: well rate = NaN is not finite !"},
        {"-Inf", "gas", "record 2: well rate = -Infinity is not finite !"},
        {"1.", "hori=NaN", "record 2: horizontal well length = NaN is not finite !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        input(WELLS, "model.wel", i10({1}) + well(1, 2, 3, c.rate, c.text));
        // Messages of earlier cases remain on the console; the first new one stands at this index.
        const std::size_t before = console().size();
        const common::Stop stop = expect_stop([&] { read(1); });
        EXPECT_EQ(stop.status, common::EXIT_ERROR);
        EXPECT_EQ(console().at(before), " ERROR in WEL1STRESS: file " +
                                            brisol::input_file_name(state, WELLS) + ", " +
                                            c.message);
        units().close(WELLS);
    }
}

// A rate's bound is set per second by the well's kind and scaled to the model
// time unit: 1E4 m3/s for water, 1E6 m3/s (standard conditions) for gas, 1E15
// a second for a heat well's heat flow. Values at the bound are taken; beyond
// it, or a horizontal length beyond 1E5 m, the reader stops with its message.
TEST_F(WellList, RateBeyondThePlausibleBoundStops) {
    struct Case {
        const char* rate;
        const char* text;
        double secperunit;
        std::string message;  // empty: accepted
    };
    // With a time unit of one day the water bound is 1E4 x 86400 = 8.64E8: -864000000 passes and
    // -864000001 stops. 99999 is too much for water but not for gas, so the kind must be known
    // before the rate is judged. For heat, 1E15 x 86400 = 8.64E19 lies between the two heat rates.
    // The length bound is not scaled with time.
    const Case cases[] = {
        {"1e300", "", 1.0,
         "record 2: well rate = 1.000000+300 is not within -1.00E+04..1.00E+04 (1.00E+04 m3 a "
         "second) !"},
        {"2147483648", "", 86400.0,
         "record 2: well rate = 2147483648 is not within -8.64E+08..8.64E+08 (1.00E+04 m3 a "
         "second) !"},
        {"-864000001", "", 86400.0,
         "record 2: well rate = -864000001 is not within -8.64E+08..8.64E+08 (1.00E+04 m3 a "
         "second) !"},
        {"-864000000", "", 86400.0, ""},
        {"99999", "", 1.0,
         "record 2: well rate = 99999 is not within -1.00E+04..1.00E+04 (1.00E+04 m3 a second) !"},
        {"99999", "gas", 1.0, ""},
        {"2.e6", "gas", 1.0,
         "record 2: well rate = 2000000 is not within -1.00E+06..1.00E+06 (1.00E+06 m3 a second) "
         "!"},
        {"1.0E12", "heat", 86400.0, ""},
        {"1.0E21", "heat", 86400.0,
         "record 2: well rate = 1.000000E+21 is not within -8.64E+19..8.64E+19 (1.00E+15 units a "
         "second) !"},
        {"1.", "hori=2147483648", 1.0,
         "record 2: horizontal well length = 2147483648 is not within -1E5..1E5 !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rate) + " " + c.text);
        // Set for each case, since the value of the previous one would otherwise stay in the state
        // and shift the bounds.
        state.STEUERCOM.SECPERUNIT = c.secperunit;
        input(WELLS, "model.wel", i10({1}) + well(1, 2, 3, c.rate, c.text));
        const std::size_t before = console().size();
        if (c.message.empty()) {
            read(1, 'y', 1, 1);
            // The same text is converted here, so the stored rate must match exactly, without a
            // tolerance.
            EXPECT_EQ(field(1, W.WQIN), std::stod(c.rate));
        } else {
            const common::Stop stop = expect_stop([&] { read(1, 'y', 1, 1); });
            EXPECT_EQ(stop.status, common::EXIT_ERROR);
            ASSERT_GT(console().size(), before);
            EXPECT_EQ(console().back(), " ERROR in WEL1STRESS: file " +
                                            brisol::input_file_name(state, WELLS) + ", " +
                                            c.message);
            EXPECT_EQ(listing().back(), console().back());
        }
        units().close(WELLS);
    }
}

TEST_F(WellList, ProbeResultHeadersInTheFirstPeriod) {
    // Two adjacent units are opened, but read() is given just the first: the file for all probes
    // is expected on the next one, 32.
    ASSERT_EQ(units().open(31, (dir() / "ews_total.dat").string(), common::OpenStatus::replace), 0);
    ASSERT_EQ(units().open(32, (dir() / "ews_alle.dat").string(), common::OpenStatus::replace), 0);
    // Two periods without wells: the headers depend on the probe unit and the number of probes
    // handed over, not on the list.
    input(WELLS, "model.wel", i10({0}) + i10({0}));
    read(1, 'y', 1, 0, 31, 2);
    // A second period must add nothing; a repeated header would show as additional records below.
    read(2, 'y', 1, 0, 31, 2);
    // Closing writes out what is still buffered, which has to happen before the files are read
    // back.
    units().close(31);
    units().close(32);
    EXPECT_EQ(flowtest::file_records(dir() / "ews_total.dat"),
              (std::vector<std::string>{
                  " Heat/Cold/POWER/COP/WORK%, flux(kW), cumulative(MWh) and work-percent, for "
                  "TOTAL EWS-Field",
                  "   time        HEAT:flux     HEATcum  COLD:flux   COLDcum   POWER:flux  "
                  "POWERcum  COP-stress COP-total   Work-%"}));
    // The column heading repeats its block for each of the two probes, numbered 1 and 2, within
    // one record.
    EXPECT_EQ(flowtest::file_records(dir() / "ews_alle.dat"),
              (std::vector<std::string>{
                  " Heat/Cold/POWER/COP, flux(kW) and cumulative(MWh), for all EWS",
                  "   time            No:   1 HEAT:flux cum  COLD:flux     cum   COP-stress/   "
                  "No:   2 HEAT:flux cum  COLD:flux     cum   COP-stress/"}));
}

}  // namespace
