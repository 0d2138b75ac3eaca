// The basic package: definition, allocation option and read of the boundary
// codes, initial heads and output control.
#include "brisol/flowpackages/bas1.h"

#include <algorithm>
#include <array>
#include <limits>

#include "brisol/flowpackages/array_printers.h"
#include "brisol/flowpackages/array_readers.h"
#include "brisol/flowpackages/package_input.h"
#include "brisol/model/listing.h"
#include "brisol/model/value_check.h"
#include "common/console.h"
#include "common/paths.h"
#include "common/stop.h"

namespace brisol {

namespace {

// Layers come first in the record and the unit code last: NLAY, NROW, NCOL, NPERmod, ITMUNI, ten
// columns apiece. The parameter list of BAS1DEF runs the other way, from NCOL to NLAY.
constexpr std::string_view FMT_GRID = "(5I10)";
constexpr std::string_view FMT_IUNIT = "(24I3)";
constexpr std::string_view FMT_GRID_LINE = "(1X,I4,' LAYERS',I10,' ROWS',I10,' COLUMNS')";
constexpr std::string_view FMT_PERIODS_LINE = "(1X,I3,' STRESS PERIOD(S) IN SIMULATION')";
constexpr std::string_view FMT_IUNIT_HEAD = "('0','I/O UNITS:')";
constexpr std::string_view FMT_IUNIT_ELEMENTS = "(1X,'ELEMENT OF IUNIT:',24I3)";
constexpr std::string_view FMT_IUNIT_UNITS = "(1X,'        I/O UNIT:',24I3)";

// Time-unit codes 0 to 5: listing and console line, seconds per model time unit.
struct TimeUnit {
    std::string_view line;
    double seconds;
};
// The position in the table is the code itself, so the rows must stay in this order. A year counts
// 365 days: 365 x 86400 = 31536000 seconds. Undefined units get the factor 1.0, the same as
// seconds.
constexpr std::array<TimeUnit, 6> TIME_UNITS{{
    {" MODEL TIME UNITS ARE UNDEFINED", 1.0},
    {" MODEL TIME UNIT IS SECONDS", 1.0},
    {" MODEL TIME UNIT IS MINUTES", 60.0},
    {" MODEL TIME UNIT IS HOURS", 3600.0},
    {" MODEL TIME UNIT IS DAYS", 86400.0},
    {" MODEL TIME UNIT IS YEARS", 31536000.0},
}};

constexpr std::string_view FMT_BAS1_BANNER =
    "('0','BAS1 -- BASIC MODEL PACKAGE, VERSION 1, 9/1/87',' INPUT READ FROM UNIT',I3)";
constexpr std::string_view FMT_OPTIONS = "(2I10)";
constexpr std::string_view FMT_GRID_TOO_SMALL =
    "(' ERROR in BAS1DEF: NLAY =',I11,', NROW =',I11,', NCOL =',I11,"
    "', each must be 1 or more, STOP !')";
constexpr std::string_view FMT_GRID_TOO_LARGE =
    "(' ERROR in BAS1DEF: the grid has',I20,' cells, more than an INTEGER counts, STOP !')";
constexpr std::string_view FMT_SHARE_MEMORY = "(1X,'ARRAYS RHS AND BUFF WILL SHARE MEMORY.')";
constexpr std::string_view FMT_START_SAVED = "(1X,'START HEAD WILL BE SAVED')";
constexpr std::string_view FMT_START_NOT_SAVED =
    "(1X,'START HEAD WILL NOT BE SAVED',' -- DRAWDOWN CANNOT BE CALCULATED')";

constexpr std::string_view BOUNDARY_LABEL = "          BOUNDARY ARRAY";
constexpr std::string_view INITIAL_HEAD_LABEL = "            INITIAL HEAD";
constexpr std::string_view FMT_NOFLOW_HEAD = "(F10.0)";
/// The no-flow head marks cells outside the model in every result; MODFLOW
/// files use marks up to 1E30.
constexpr ValueRange NO_FLOW_HEAD_RANGE{-1.0e30, 1.0e30, true, true, "within -1E30..1E30"};
constexpr std::string_view FMT_NOFLOW_LINE =
    "('0','AQUIFER HEAD WILL BE SET TO ',G11.5,' AT ALL NO-FLOW NODES (IBOUND=0).')";

constexpr std::string_view FMT_OUTPUT_CONTROL = "(4I10)";
constexpr std::string_view FMT_PRINTOUT_UNITS =
    "('0',5X,'HEAD printout unit =',I2,5X,'DRAWDOWN PRINTOUT unit =',I2,"
    "5X,'CONCENTRATION PRINTOUT unit =',I2,5X,'DENSITY PRINTOUT unit =',I2,"
    "5X,'PRESSURE PRINTOUT unit =',I2,5X,'POTENTIAL PRINTOUT unit =',I2,"
    "5X,'POROSITY PRINTOUT TERM unit =',I2,5X,'PERMEABILITY PRINTOUT unit =',I2,"
    "5X,'SOLUBILITY PRINTOUT unit =',I2,5X,'SALT VOLUME PRINTOUT unit =',I2,"
    "5X,'VELOCITY PRINTOUT unit = ',I2)";
constexpr std::string_view FMT_PRINT_FORMATS =
    "('0','HEAD PRINT FORMAT IS FORMAT NUMBER',I4,'    DRAWDOWN PRINT FORMAT IS FORMAT NUMBER',I4)";
constexpr std::string_view FMT_SAVE_UNITS =
    "('0','HEADS WILL BE SAVED ON UNIT',I3,'    DRAWDOWNS WILL BE SAVED ON UNIT',I3)";
constexpr std::string_view FMT_EVERY_STEP = "('0','OUTPUT CONTROL IS SPECIFIED EVERY TIME STEP')";
constexpr std::string_view FMT_DEFAULT_OC =
    "('0','DEFAULT OUTPUT CONTROL -- THE FOLLOWING OUTPUT',' COMES AT THE END OF EACH STRESS "
    "PERIOD:')";
constexpr std::string_view FMT_DEFAULT_BUDGET = "(1X,'TOTAL VOLUMETRIC BUDGET')";
constexpr std::string_view FMT_DEFAULT_HEAD = "(11X,'HEAD')";
constexpr std::string_view FMT_DEFAULT_DRAWDOWN = "(11X,'DRAWDOWN')";

}  // namespace

// Takes its records from INBAS in file order: two heading records, the grid record, then the unit
// table. Nothing is rewound, so BAS1ALLOC and BAS1READ, given the same unit, carry on where the
// previous call stopped and must run in that order.
void BAS1DEF(State& state, std::string& HEADNG, int& NPERmod, int& ITMUNI, double& TOTIM,
             int& NCOL, int& NROW, int& NLAY, int& NODES, int INBAS, int IOUT,
             std::span<int> IUNIT, double& SECPERUNIT) {
    constexpr std::string_view routine = "BAS1DEF";
    VERIFY(IUNIT.size() >= 24, "BAS1DEF: IUNIT needs 24 elements");
    auto& units = state.units;

    // Heading: 80 characters of the first record, 48 of the second.
    const std::string first = read_package_record(state, IOUT, routine, INBAS);
    const std::string second = read_package_record(state, IOUT, routine, INBAS);
    // 80 + 48 gives the 128 characters that BAS1READ later writes at the head of its own listing
    // page.
    HEADNG = common::fixed_length(first, 80) + common::fixed_length(second, 48);
    units.write_record(IOUT, "0" + HEADNG);

    read_package_values(state, IOUT, routine, INBAS, FMT_GRID,
                        {NLAY, NROW, NCOL, NPERmod, ITMUNI});
    units.write(IOUT, FMT_GRID_LINE, {NLAY, NROW, NCOL});
    units.write(IOUT, FMT_PERIODS_LINE, {NPERmod});
    check_input_value(state, IOUT, {routine, INBAS}, "number of stress periods NPER", NPERmod,
                      AT_LEAST_ONE);
    // Every dimension is at least 1, and the cells are counted in 64 bits.
    const long long cells = 1LL * NLAY * NROW * NCOL;
    // The dimensions are tested one by one because the product alone can mislead: -1 layers, -1
    // rows and 5 columns would give 5 cells.
    if (NLAY < 1 || NROW < 1 || NCOL < 1) {
        to_listing_then_console(state, IOUT, FMT_GRID_TOO_SMALL, {NLAY, NROW, NCOL});
        common::stop_run(common::EXIT_ERROR);
    }
    // NODES is an int, so the count must not pass 2147483647. A grid of 1000 x 2000 x 2000 makes
    // 4000000000 cells and stops here, while 100 x 1000 x 1000 goes on.
    if (cells > std::numeric_limits<int>::max()) {
        to_listing_then_console(state, IOUT, FMT_GRID_TOO_LARGE, {cells});
        common::stop_run(common::EXIT_ERROR);
    }

    // Must come before the table lookup, which has no check of its own. A code of 7 becomes 0 and
    // so gives the factor 1.0; the caller sees the corrected code, since ITMUNI is a reference.
    if (ITMUNI < 0 || ITMUNI > 5) ITMUNI = 0;
    const TimeUnit& unit = TIME_UNITS[std::size_t(ITMUNI)];
    units.write_record(IOUT, unit.line);
    common::console::write_line(unit.line);
    SECPERUNIT = unit.seconds;

    // The targets refer to the caller's table, so the read fills IUNIT directly. Elements after
    // the 24th, if the span has more, stay as they were.
    std::vector<common::ReadTarget> targets(IUNIT.begin(), IUNIT.begin() + 24);
    read_package_values(state, IOUT, routine, INBAS, FMT_IUNIT, targets);
    write_text(state, IOUT, FMT_IUNIT_HEAD);
    std::vector<common::FVal> elements, values;
    // Element numbers are listed from 1, so the unit under heading 12 is IUNIT[11].
    for (int k = 1; k <= 24; ++k) {
        elements.emplace_back(k);
        values.emplace_back(IUNIT[std::size_t(k - 1)]);
    }
    units.write(IOUT, FMT_IUNIT_ELEMENTS, elements);
    units.write(IOUT, FMT_IUNIT_UNITS, values);

    TOTIM = 0.0;
    // The cast loses nothing, because larger grids were stopped above.
    NODES = static_cast<int>(cells);
}

// Reads one record. ISTRT goes back to the caller and later decides in BAS1READ whether STRT is
// filled and whether drawdown belongs to the default output.
void BAS1ALLOC(State& state, int INBAS, int& ISTRT, int IOUT) {
    state.units.write(IOUT, FMT_BAS1_BANNER, {INBAS});
    int IAPART = 0;  // allocation option: listed, not kept
    read_package_values(state, IOUT, "BAS1ALLOC", INBAS, FMT_OPTIONS, {IAPART, ISTRT});
    if (IAPART == 0) write_text(state, IOUT, FMT_SHARE_MEMORY);
    write_text(state, IOUT, ISTRT != 0 ? FMT_START_SAVED : FMT_START_NOT_SAVED);
}

// The boundary codes of the whole grid are read first, because the check of the initial heads and
// the filling of HNEW both depend on them. The no-flow head stands between codes and heads in the
// input, and output control comes from its own unit, IUNIT12.
void BAS1READ(State& state, std::span<int> IBOUND, std::span<double> HNEW,
              std::span<double> STRT, std::span<double> HOLD, int ISTRT, int INBAS,
              std::string_view HEADNG, int NCOL, int NROW, int NLAY, int NODES,
              std::span<int> IOFLG, int IUNIT12, int IOUT, double& HNOFLO,
              std::span<int> IBOUND2, int NPhase, const OutputControlValues& output_control) {
    constexpr std::string_view routine = "BAS1READ";
    // Negative dimensions count as 0 here; converted directly to size_t they would turn into huge
    // sizes.
    const std::size_t nodes = std::size_t(std::max(NODES, 0));
    const std::size_t layer = std::size_t(std::max(NROW, 0)) * std::size_t(std::max(NCOL, 0));
    // The layer slices below start at (K - 1) x layer, so they stay inside the arrays only if the
    // grid and NODES agree.
    VERIFY(nodes == layer * std::size_t(std::max(NLAY, 0)), "BAS1READ: NODES differs from the grid");
    VERIFY(IBOUND.size() >= nodes && HNEW.size() >= nodes && HOLD.size() >= nodes,
           "BAS1READ: cell arrays shorter than NODES");
    VERIFY(IOFLG.size() >= std::size_t(std::max(NLAY, 0)) * 13, "BAS1READ: IOFLG needs NLAY x 13");
    auto& units = state.units;

    units.write_record(IOUT, "1" + common::fixed_length(HEADNG, 128));

    // With 3 rows and 4 columns a layer has 12 codes, and layer 2 fills elements 12 to 23.
    for (int K = 1; K <= NLAY; ++K)
        LESREAL2DB(state, IBOUND.subspan(std::size_t(K - 1) * layer, layer), BOUNDARY_LABEL, NROW,
                   NCOL, K, INBAS, IOUT);

    // The second block receives the codes as they were read. Cells that BCF2READ removes
    // afterwards are cleared in the IBOUND passed to it, not by this copy.
    if (NPhase == 2 || NPhase == 3) {
        VERIFY(IBOUND2.size() >= nodes, "BAS1READ: second IBOUND block shorter than NODES");
        std::copy_n(IBOUND.begin(), nodes, IBOUND2.begin());
    }

    // The no-flow head: the value read is listed and given to the no-flow cells.
    read_package_values(state, IOUT, routine, INBAS, FMT_NOFLOW_HEAD, {HNOFLO});
    // Listing comes before the range check, so the listing shows the value even when the check
    // rejects it.
    units.write(IOUT, FMT_NOFLOW_LINE, {HNOFLO});
    check_input_value(state, IOUT, {routine, INBAS}, "no-flow head HNOFLO", HNOFLO,
                      NO_FLOW_HEAD_RANGE);

    // Heads go into HOLD and must be finite everywhere, but the bound HEAD_RANGE is waived where
    // the code is 0. A mark such as 1E30 can therefore stand in a no-flow cell but not in an
    // active one.
    for (int K = 1; K <= NLAY; ++K)
        read_real_layer(state, HOLD.subspan(std::size_t(K - 1) * layer, layer), INITIAL_HEAD_LABEL,
                        NROW, NCOL, K, INBAS, IOUT, true, routine, PRTWRAP2DB, ANY_FINITE,
                        HEAD_RANGE, IBOUND.subspan(std::size_t(K - 1) * layer, layer));

    // Negative codes take the head read, just as positive ones do. With HNOFLO = 999, a cell of
    // code 0 and an input head of 12.5 gets 999 in HNEW, while HOLD keeps 12.5.
    for (std::size_t i = 0; i < nodes; ++i) HNEW[i] = IBOUND[i] == 0 ? HNOFLO : HOLD[i];

    // STRT may be shorter, even empty, when ISTRT is 0. The copy comes from HOLD, so no-flow cells
    // keep the value read and not HNOFLO.
    if (ISTRT != 0) {
        VERIFY(STRT.size() >= nodes, "BAS1READ: STRT shorter than NODES");
        std::copy_n(HOLD.begin(), nodes, STRT.begin());
    }

    // The struct is const but its four int members are references, so the read and the defaults
    // below change the caller's variables.
    const OutputControlValues& oc = output_control;
    if (IUNIT12 > 0) {
        read_package_values(state, IOUT, routine, IUNIT12, FMT_OUTPUT_CONTROL,
                            {oc.IHEDFM, oc.IDDNFM, oc.IHEDUN, oc.IDDNUN});
        // The format has eleven unit fields: head and drawdown, then the nine further units.
        // Missing entries are listed as 0, so seven given units leave the last two at 0.
        std::vector<common::FVal> printout{oc.IHEDUN, oc.IDDNUN};
        for (std::size_t n = 0; n < 9; ++n)
            printout.emplace_back(n < oc.PRINTUNITS.size() ? oc.PRINTUNITS[n] : 0);
        units.write(IOUT, FMT_PRINTOUT_UNITS, printout);
        units.write(IOUT, FMT_PRINT_FORMATS, {oc.IHEDFM, oc.IDDNFM});
        units.write(IOUT, FMT_SAVE_UNITS, {oc.IHEDUN, oc.IDDNUN});
        write_text(state, IOUT, FMT_EVERY_STEP);
    } else {
        write_text(state, IOUT, FMT_DEFAULT_OC);
        write_text(state, IOUT, FMT_DEFAULT_BUDGET);
        write_text(state, IOUT, FMT_DEFAULT_HEAD);
        // Drawdown is measured from the start heads, so it is offered only when they were kept.
        if (ISTRT != 0) write_text(state, IOUT, FMT_DEFAULT_DRAWDOWN);
        oc.IHEDFM = 0;
        oc.IDDNFM = 0;
        const std::size_t nlay = std::size_t(std::max(NLAY, 0));
        // Sets the first four flag columns; columns 5 to 13 are not touched. With 3 layers,
        // elements 0 to 2 become 1, elements 3 to 5 follow ISTRT, and elements 6 to 11 become 0.
        for (std::size_t k = 0; k < nlay; ++k) {
            IOFLG[k] = 1;
            IOFLG[nlay + k] = ISTRT != 0 ? 1 : 0;
            IOFLG[2 * nlay + k] = 0;
            IOFLG[3 * nlay + k] = 0;
        }
    }
}

}  // namespace brisol
