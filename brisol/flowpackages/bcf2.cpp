// The block-centred flow package: option record, layer types and the
// hydraulic arrays of every layer.
#include "brisol/flowpackages/bcf2.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "brisol/flowpackages/array_readers.h"
#include "brisol/flowpackages/package_input.h"
#include "common/stop.h"

namespace brisol {

namespace {

constexpr std::string_view FMT_BCF2_BANNER =
    "('0','BCF2 -- BLOCK-CENTERED FLOW PACKAGE, VERSION 2',', 7/1/91',' INPUT READ FROM UNIT',I3)";
// Read in the order ISS, IBCFCB, HDRY, IWDFLG, WETFCT, IWETIT, IHDWET; the two F10.0 fields belong
// to the reals HDRY and WETFCT.
constexpr std::string_view FMT_OPTIONS = "(I10,I10,F10.0,I10,F10.0,I10,I10)";
constexpr std::string_view FMT_WETTABILITY = "(1X,' Wettability after FL-algorithm     !')";
constexpr std::string_view FMT_STEADY_STATE = "(1X,'STEADY-STATE SIMULATION')";
constexpr std::string_view FMT_CBC_RECORDED = "(1X,'CELL-BY-CELL FLOWS WILL BE RECORDED ON UNIT',I3)";
constexpr std::string_view FMT_CBC_PRINTED =
    "(1X,'CONSTANT HEAD CELL-BY-CELL FLOWS WILL BE PRINTED')";
constexpr std::string_view FMT_WETTING_ACTIVE = "(1X,'WETTING CAPABILITY of FL-algorithm IS ACTIVE')";
constexpr std::string_view FMT_TOO_MANY_LAYERS =
    "(1X,'ERROR in BCF2ALLOC: NLAY =',I5,', the layer-type table LAYCON has room for',I4,"
    "' layers only')";
// One record holds 40 types. By the Fortran format rules further layers continue on the next
// record, so 45 layers take two records.
constexpr std::string_view FMT_LAYER_TYPES = "(40I2)";
constexpr std::string_view FMT_TYPE_CAPTION = "(1X,5X,'LAYER  AQUIFER TYPE')";
constexpr std::string_view FMT_TYPE_RULE = "(1X,5X,19('-'))";
constexpr std::string_view FMT_TYPE_LINE = "(1X,'Layer type= ',100(I1,1X))";
constexpr std::string_view FMT_TYPE_SET = "(1X,'Layer type in layer',I3,' SET to 3  !')";
constexpr std::string_view LAYCON_ERROR = "  ERROR in layer type LAYCON     ! ";

constexpr std::string_view ANISOTROPY_LABEL = "COLUMN TO ROW ANISOTROPY";
constexpr std::string_view DELR_LABEL = "                    DELR";
constexpr std::string_view DELC_LABEL = "                    DELC";
constexpr std::string_view SC1_LABEL = "    PRIMARY STORAGE COEF";
constexpr std::string_view HY_LABEL = "   HYD. COND. ALONG ROWS";
constexpr std::string_view BOT_LABEL = "                  BOTTOM";
constexpr std::string_view VCONT_LABEL = "VERT HYD COND /THICKNESS";
constexpr std::string_view SC2_LABEL = "  SECONDARY STORAGE COEF";
constexpr std::string_view TOP_LABEL = "                     TOP";
constexpr std::string_view WETDRY_LABEL = "        WETDRY PARAMETER";
constexpr std::string_view FMT_ELIMINATED =
    "(1X,'NODE (LAYER,ROW,COL)',3I4,' ELIMINATED BECAUSE ALL CONDUCTANCES TO NODE ARE 0')";

// Keywords of the bottom control record, compared byte for byte in code page
// 1252 (the build stores "ä" as byte 228 and "Ä" as byte 196).
constexpr std::array<std::string_view, 6> VARIABLE_THICKNESS{"dz-variabel", "DZ-variabel", "mäch",
                                                             "MÄCH",        "Mäch",        "Maech"};
constexpr std::array<std::string_view, 5> CONSTANT_THICKNESS{"dz-konstant", "DZ-KONSTANT",
                                                             "konstant", "KONSTANT", "Konstant"};
// In UTF-8 the umlaut takes two bytes and the size would be 5. The build then fails here, instead
// of yielding a program that misses the keyword in its input files.
static_assert(VARIABLE_THICKNESS[2].size() == 4, "source must be compiled to code page 1252");
// Only this many leading bytes of the control record are searched; a shorter record is searched
// whole.
constexpr std::size_t KEYWORD_COLUMNS = 100;

// Bounds of the hydraulic arrays beyond which no real aquifer lies (a
// quantity per model time unit scaled by SECPERUNIT): conductivities 1E4 m/s,
// leakances 1E6 a second, the anisotropy 1E4, storage coefficients 1E5.
constexpr double CONDUCTIVITY_PER_SECOND = 1.0e4;
constexpr double LEAKANCE_PER_SECOND = 1.0e6;
// The open lower end means that this bound limits large values only. Negative ones are kept out by
// NOT_NEGATIVE, which is passed along with it.
constexpr ValueRange ANISOTROPY_BOUND{-std::numeric_limits<double>::infinity(), 1.0e4, true, true,
                                      "at most 1E4"};
constexpr ValueRange STORAGE_BOUND{-std::numeric_limits<double>::infinity(), 1.0e5, true, true,
                                   "at most 1E5"};

// A keyword counts wherever it stands, even inside a longer word: "konstant" is also found in
// "dz-konstant". Case matters, which is why several spellings are listed.
template <std::size_t N>
bool contains_any(std::string_view text, const std::array<std::string_view, N>& keywords) {
    return std::any_of(keywords.begin(), keywords.end(),
                       [&](std::string_view k) { return text.find(k) != std::string_view::npos; });
}

}  // namespace

// Reads the option record and then the layer types from IN, which is left at the first array that
// BCF2READ expects. Returns only if every layer has type 3.
void BCF2ALLOC(State& state, int IN, int& ISS, int IOUT, int& IBCFCB, int& IWDFLG, int NLAY,
               int& KB, int& KT, double& HDRY, char& FLOWMODE, int SHELLMODE,
               std::span<int> LAYCON) {
    constexpr std::string_view routine = "BCF2ALLOC";
    auto& units = state.units;
    units.write(IOUT, FMT_BCF2_BANNER, {IN});

    double WETFCT = 0.0;  // wetting factor, interval and head option: read, not kept
    int IWETIT = 0, IHDWET = 0;
    read_package_values(state, IOUT, routine, IN, FMT_OPTIONS,
                        {ISS, IBCFCB, HDRY, IWDFLG, WETFCT, IWETIT, IHDWET});
    check_input_value(state, IOUT, {routine, IN}, "head of dry cells HDRY", HDRY, MARK_RANGE);
    if (IWDFLG != 0) write_text(state, IOUT, FMT_WETTABILITY);
    // Either sign of a steady state is enough, and FLOWMODE then carries it onward. ISS keeps the
    // value read, and BCF2READ goes by ISS when it decides whether storage arrays are in the
    // input.
    if (ISS != 0 || FLOWMODE == 's') {
        write_text(state, IOUT, FMT_STEADY_STATE);
        FLOWMODE = 's';
    }
    // The sign selects the listing line: a positive value is a unit number, a negative one asks
    // for printing, and 0 gives neither line.
    if (IBCFCB > 0) units.write(IOUT, FMT_CBC_RECORDED, {IBCFCB});
    if (IBCFCB < 0) write_text(state, IOUT, FMT_CBC_PRINTED);
    write_text(state, IOUT, FMT_WETTING_ACTIVE);

    // Must precede the read below, which takes NLAY elements of LAYCON as targets. The message
    // goes to the listing and also to stop_run.
    if (NLAY > MAXLAYCON) {
        const std::string message = common::format_line(FMT_TOO_MANY_LAYERS, {NLAY, MAXLAYCON});
        units.write_record(IOUT, message);
        common::stop_run(common::EXIT_ERROR, message);
    }
    VERIFY(LAYCON.size() >= std::size_t(MAXLAYCON), "BCF2ALLOC: LAYCON needs 200 entries");
    const std::size_t nlay = std::size_t(std::max(NLAY, 0));

    std::vector<common::ReadTarget> targets(LAYCON.begin(), LAYCON.begin() + std::ptrdiff_t(nlay));
    read_package_values(state, IOUT, routine, IN, FMT_LAYER_TYPES, targets);
    // With exactly 40 layers the types fill one record, and one more is skipped unless SHELLMODE
    // is 1. The skip decides which record BCF2READ takes as its first control record. Grids of 39
    // or 41 layers skip nothing.
    if (SHELLMODE != 1 && NLAY == 40) read_package_record(state, IOUT, routine, IN);

    write_text(state, IOUT, FMT_TYPE_CAPTION);
    write_text(state, IOUT, FMT_TYPE_RULE);
    std::size_t first = 0;  // at most 100 types to the record
    // Lists the types as read, before the loop below changes them. 120 layers give a line of 100
    // types and one of 20; the do loop writes a line even without layers.
    do {
        std::vector<common::FVal> types;
        for (std::size_t k = first; k < std::min(nlay, first + 100); ++k) types.emplace_back(LAYCON[k]);
        units.write(IOUT, FMT_TYPE_LINE, types);
        first += 100;
    } while (first < nlay);

    // The stop waits until the loop has finished, so one run lists all layers with a wrong type
    // and not just the first.
    bool corrected = false;
    KB = 0;
    KT = 0;
    for (int K = 1; K <= NLAY; ++K) {
        int& type = LAYCON[std::size_t(K - 1)];
        if (type != 3) {
            units.write(IOUT, FMT_TYPE_SET, {K});
            type = 3;
            corrected = true;
        }
        // The type is 3 by now, so both counters rise for each layer and end equal to NLAY.
        if (type == 1 || type == 3) ++KB;
        if (type == 2 || type == 3) ++KT;
    }
    if (corrected) {
        units.write_list(IOUT, {LAYCON_ERROR});
        common::stop_run(common::EXIT_ERROR, common::list_directed_line({LAYCON_ERROR}));
    }
}

// Reads the arrays in file order: anisotropy, column and row widths, then layer by layer SC1, HY,
// BOT, Vcont, SC2, TOP and the wetting values. Thicknesses become elevations inside the layer
// loop, since each layer hangs from the one above. Afterwards no-flow cells are cut off
// vertically, unreachable cells are removed, and storage coefficients are multiplied by the cell
// area. IBOUND and HNEW must already hold the codes and heads from BAS1READ.
void BCF2READ(State& state, std::span<int> IBOUND, std::span<double> HNEW, std::span<double> SC1,
              std::span<double> HY, std::span<double> /*TRAN*/, std::span<double> Vcont, std::span<double> DELR,
              std::span<double> DELC, std::span<double> BOT, std::span<double> TOP,
              std::span<double> SC2, std::span<double> TRPY, int IN, int ISS, int NCOL, int NROW,
              int NLAY, int IOUT, int IWDFLG, std::span<const int> LAYCON) {
    constexpr std::string_view routine = "BCF2READ";
    const std::size_t ncol = std::size_t(std::max(NCOL, 0)), nrow = std::size_t(std::max(NROW, 0));
    const std::size_t nlay = std::size_t(std::max(NLAY, 0));
    const std::size_t layer = ncol * nrow, nodes = layer * nlay;
    for (const auto* a : {&HNEW, &HY, &Vcont, &DELR, &DELC, &BOT, &TOP})
        VERIFY(a->size() >= nodes, "BCF2READ: cell arrays shorter than NCOL x NROW x NLAY");
    // Storage arrays are neither read nor used when ISS is not 0, so they may be empty then.
    VERIFY(ISS != 0 || (SC1.size() >= nodes && SC2.size() >= nodes),
           "BCF2READ: storage arrays shorter than NCOL x NROW x NLAY");
    VERIFY(IBOUND.size() >= nodes && TRPY.size() >= nlay && LAYCON.size() >= nlay,
           "BCF2READ: IBOUND, TRPY or LAYCON too short");

    // Widths must be positive; conductivities, leakances, storage coefficients,
    // the anisotropy and thicknesses given as such not negative; each within
    // its bound, elevations within +-1E5 m.
    const double SECPERUNIT = state.STEUERCOM.SECPERUNIT;
    // The limits depend on the time unit, so SECPERUNIT must be set before this call. In days, 1E4
    // m/s becomes 1E4 x 86400 = 8.64E8 m per day.
    const ScaledRange conductivity_bound =
        per_time_unit(CONDUCTIVITY_PER_SECOND, SECPERUNIT, false, "m");
    const ScaledRange leakance_bound =
        per_time_unit(LEAKANCE_PER_SECOND, SECPERUNIT, false, "m per m of thickness");
    LESREAL1D(state, TRPY, ANISOTROPY_LABEL, NLAY, IN, IOUT, NOT_NEGATIVE, ANISOTROPY_BOUND);
    // One buffer serves both widths, so it has the longer of the two lengths. The column widths
    // must be spread over DELR before the second read overwrites them.
    std::vector<double> widths(std::max(ncol, nrow));
    LESREAL1D(state, widths, DELR_LABEL, NCOL, IN, IOUT, POSITIVE, DEPTH_BOUND);
    // The remainder is the 0-based column: with 4 columns, cell 6 takes widths[2]. Without columns
    // there are no nodes, and the division is not reached.
    for (std::size_t n = 0; n < nodes; ++n) DELR[n] = widths[n % ncol];
    LESREAL1D(state, widths, DELC_LABEL, NROW, IN, IOUT, POSITIVE, DEPTH_BOUND);
    // n / ncol counts rows through all layers, and the remainder brings it back into one layer.
    // With 4 columns and 3 rows, cell 17 gives 17 / 4 = 4 and 4 % 3 = 1, the second row of layer
    // 2.
    for (std::size_t n = 0; n < nodes; ++n) DELC[n] = widths[(n / ncol) % nrow];

    // The wetting values are read to move the input past them and are then overwritten by the next
    // layer. The buffer is empty when the input has no such array.
    std::vector<double> wetdry(IWDFLG != 0 ? layer : 0);
    bool constant_thickness = false;
    double DZ = 0.0;  // the constant thickness: first value of the bottom array of layer 1
    for (int K = 1; K <= NLAY; ++K) {
        const std::size_t first = std::size_t(K - 1) * layer;
        auto slice = [&](std::span<double> a) { return a.subspan(first, layer); };

        if (ISS == 0)
            LESREAL2DC(state, slice(SC1), SC1_LABEL, NROW, NCOL, K, IN, IOUT, NOT_NEGATIVE,
                       STORAGE_BOUND);
        LESREAL2DC(state, slice(HY), HY_LABEL, NROW, NCOL, K, IN, IOUT, NOT_NEGATIVE,
                   conductivity_bound);

        // The bottom control record also says whether the bottom array holds
        // thicknesses; it is read again by the bottom array reader.
        const std::string record = read_package_record(state, IOUT, routine, IN);
        const std::string_view text = std::string_view(record).substr(0, KEYWORD_COLUMNS);
        bool variable_thickness = false;
        // The constant-thickness keyword counts only in layer 1 and then holds for the whole grid.
        // The variable-thickness keyword is looked for anew in each layer, but not once the
        // constant case is set.
        if (K == 1 && contains_any(text, CONSTANT_THICKNESS)) constant_thickness = true;
        if (!constant_thickness) variable_thickness = contains_any(text, VARIABLE_THICKNESS);
        // Steps back one record, so that the array reader finds the control record it needs to
        // locate and scale the values.
        state.units.backspace(IN);

        // Decides which range applies to the values read. In the constant case the bottom arrays
        // below layer 1 are checked as elevations, although the conversion further down replaces
        // them.
        const bool thickness_read = variable_thickness || (constant_thickness && K == 1);
        if (thickness_read)
            LESREAL2DC(state, slice(BOT), BOT_LABEL, NROW, NCOL, K, IN, IOUT, NOT_NEGATIVE,
                       DEPTH_BOUND);
        else
            LESREAL2DC(state, slice(BOT), BOT_LABEL, NROW, NCOL, K, IN, IOUT, HEAD_RANGE);
        // Must be taken before the conversion below turns BOT[0] into an elevation.
        if (K == 1 && layer > 0) DZ = BOT[0];
        // Vcont[n] links a cell with the one beneath it, so the lowest layer has no such array in
        // the input.
        if (K < NLAY)
            LESREAL2DC(state, slice(Vcont), VCONT_LABEL, NROW, NCOL, K, IN, IOUT, NOT_NEGATIVE,
                       leakance_bound);
        if (ISS == 0)
            LESREAL2DC(state, slice(SC2), SC2_LABEL, NROW, NCOL, K, IN, IOUT, NOT_NEGATIVE,
                       STORAGE_BOUND);
        LESREAL2DC(state, slice(TOP), TOP_LABEL, NROW, NCOL, K, IN, IOUT, HEAD_RANGE);
        if (IWDFLG != 0) LESREAL2DC(state, wetdry, WETDRY_LABEL, NROW, NCOL, K, IN, IOUT);

        // Waits until TOP has been read, since the bottom is the top minus the thickness. Only the
        // top of layer 1 is kept from the input when the thickness is constant. With that top at
        // 100 and DZ = 20, layer 1 ends at 80, and layer 2 runs from 80 to 60.
        if (variable_thickness || constant_thickness) {
            for (std::size_t n = first; n < first + layer; ++n) {
                const double thickness = constant_thickness ? DZ : BOT[n];
                // The layer above has been dealt with already, so its BOT is an elevation by now,
                // whether it was read as one or converted.
                if (K > 1) TOP[n] = BOT[n - layer];
                BOT[n] = TOP[n] - thickness;
            }
        }
    }

    // No vertical flow into or out of a no-flow cell.
    for (std::size_t n = 0; n < nodes; ++n) {
        // A link is stored with its upper cell, so both the cell's own entry and that of the cell
        // above are cleared. With 12 cells to a layer, a no-flow cell 15 clears Vcont[15] and
        // Vcont[3]. This must precede the search below, which relies on these zeros.
        if (IBOUND[n] != 0) continue;
        const std::size_t k = n / layer;  // 0-based layer
        if (k + 1 < nlay) Vcont[n] = 0.0;
        if (k > 0) Vcont[n - layer] = 0.0;
    }

    // Cells that no flow can reach are removed.
    for (int K = 1; K <= NLAY; ++K)
        for (int I = 1; I <= NROW; ++I)
            for (int J = 1; J <= NCOL; ++J) {
                // A cell stays if it has a link downward, a link upward or a conductivity of its
                // own; one of them is enough. In the top and bottom layers the missing link is not
                // looked up, which keeps the index inside the array.
                const std::size_t n = cell_index(NCOL, NROW, K, I, J);
                if (IBOUND[n] == 0) continue;
                if (K < NLAY && Vcont[n] != 0.0) continue;
                if (K > 1 && Vcont[n - layer] != 0.0) continue;
                if (HY[n] != 0.0) continue;
                // One pass is enough: a cell removed here has no vertical links left, so its
                // removal takes none from its neighbours.
                IBOUND[n] = 0;
                // Removed cells get their own mark, not the HNOFLO that BAS1READ gave to the cells
                // read as no-flow.
                HNEW[n] = HNEW_ELIMINATED;
                state.units.write(IOUT, FMT_ELIMINATED, {K, I, J});
            }

    if (ISS == 0) {
        for (std::size_t n = 0; n < nodes; ++n) {
            // Changes the coefficient per unit area into the storage of the cell. A coefficient of
            // 0.001 in a cell of 100 by 50 becomes 5. DELR and DELC hold a width for each cell, so
            // the same index fits all three arrays.
            SC1[n] *= DELR[n] * DELC[n];
            const int type = LAYCON[n / layer];
            if (type == 2 || type == 3) SC2[n] *= DELR[n] * DELC[n];
        }
    }
}

}  // namespace brisol
