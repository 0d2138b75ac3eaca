// ADV1ALLOC, SSM1AL, DSPREAD, RCT1ALLOC and RCT1READ.
#include "brisol/transport/transport_packages.h"

#include <algorithm>
#include <string>

#include "brisol/flowpackages/package_input.h"
#include "brisol/model/value_check.h"
#include "brisol/transport/array_input.h"
#include "common/edit_format.h"
#include "common/paths.h"
#include "common/stop.h"

namespace brisol {

namespace {

constexpr std::string_view FMT_ADV_BANNER =
    "(1X,'ADV1 -- ADVECTION PACKAGE,',' VER 1.8, OCTOBER 1992, INPUT READ FROM UNIT',I5)";
constexpr std::string_view FMT_COURANT =
    "(1X,'COURANT NUMBER ALLOWED IN SOLVING',' THE ADVECTION TERM =',G10.3)";
constexpr std::string_view FMT_SSM_BANNER =
    "(1X,'SSM1 -- SINK & SOURCE MIXING PACKAGE,',' VER 1.8, OCTOBER 1992, INPUT READ FROM "
    "UNIT',I5)";
constexpr std::string_view FMT_SSM_MAXIMA =
    "(1X,'MAXIMUM NUMBER OF POINT SINKS/SOURCES =',I8/1X,'MAXIMUM NUMBER OF Pelko-LAKES            "
    "   =',I8)";
constexpr std::string_view FMT_RCT_BANNER =
    "(1X,'RCT1 -- CHEMICAL REACTIONS PACKAGE,',' VER 1.8, OCTOBER 1992, INPUT READ FROM UNIT',I5)";
constexpr std::string_view FMT_NUMBERED = "(1X,I2,2X,A)";
constexpr std::string_view FMT_DSP_HEAD = "(//1X,'DISPERSION PARAMETERS'/1X,21('-')/)";
constexpr std::string_view FMT_RCT_HEAD =
    "(//1X,'SORPTION AND 1ST ORDER RATE REACTION PARAMETERS'/1X,47('-')/)";

// The sizes of the package values that a real job keeps to (lengths in m).
constexpr ValueRange COURANT_RANGE{0.0, 100.0, false, true, "> 0", "at most 100"};
// The two flags after the bounds tell whether the lower and the upper bound themselves are
// allowed, in step with the texts. Zero therefore passes for a dispersivity, a ratio or a
// diffusion coefficient, but not for the Courant number or the bulk density.
constexpr ValueRange DISPERSIVITY_RANGE{0.0, 1.0e5, true, true, ">= 0", "at most 1E5"};
constexpr ValueRange DISPERSIVITY_RATIO_RANGE{0.0, 100.0, true, true, ">= 0", "at most 100"};
constexpr ValueRange DIFFUSION_RANGE{0.0, 1.0, true, true, ">= 0", "at most 1"};
constexpr ValueRange BULK_DENSITY_RANGE{0.0, 1.0e5, false, true, "> 0", "at most 1E5"};
constexpr ValueRange SORPTION_RANGE{0.0, 1.0e6, true, true, ">= 0", "at most 1E6"};
constexpr ValueRange ISOTHERM_CODES{0.0, 6.0, true, true, "in 0..6"};
constexpr ValueRange REACTION_CODES{0.0, 1.0, true, true, "in 0..1"};

}  // namespace

void ADV1ALLOC(State& state, int unit, int IOUT, double& courant, double& courantlimit,
               int SHELLMODE) {
    state.units.write(IOUT, FMT_ADV_BANNER, {unit});
    // Zero lies outside COURANT_RANGE, whose lower bound is open, so neither this start value nor
    // a zero in the field counts as a valid Courant number.
    double value = 0.0;
    if (SHELLMODE == 1) {
        (void)read_transport_record(state, IOUT, "ADV1ALLOC", "record 1", unit);
        // The record read just before is dropped on purpose: it moves the unit on, so that this
        // field comes from the second record.
        read_transport_fields(state, IOUT, "ADV1ALLOC", unit, "the Courant number (record 2)",
                              "(30X,F10.0)", {value});
    } else {
        read_transport_fields(state, IOUT, "ADV1ALLOC", unit, "the Courant number (record 1)",
                              "(10X,F10.0)", {value});
    }
    check_input_value(state, IOUT, {"ADV1ALLOC", unit}, "Courant number", value, COURANT_RANGE);
    state.units.write(IOUT, FMT_COURANT, {value});
    courant = value;
    courantlimit = value;
}

void SSM1AL(State& state, int unit, int IOUT, int& MXSS, int& npelkolakes, int& pelkocount,
            int& nlakenodes) {
    auto& pk = state.PAKETCOM;
    // With no positive unit nothing below switches these on again, so they leave here off and
    // sink_source_definition settles them from the packages of the flow model.
    pk.WELLON = pk.DRAINON = pk.RCHON = pk.EVTON = pk.GHBON = pk.SOURCE7ON = false;
    if (unit > 0) {
        state.units.write(IOUT, FMT_SSM_BANNER, {unit});
        // The order of the pointers is the order of the fields in record 1. Swapping two entries
        // would hand one package's switch to another without any error.
        bool* const targets[6] = {&pk.WELLON, &pk.DRAINON, &pk.RCHON,
                                  &pk.EVTON,  &pk.RIVERON, &pk.GHBON};
        read_transport_logicals(state, IOUT, "SSM1AL", unit,
                                "the source and sink switches (record 1)", targets, 2);
    }
    if (pk.WELLON || pk.DRAINON || pk.RCHON || pk.EVTON || pk.RIVERON || pk.GHBON)
        state.units.write_record(IOUT, " MAJOR STRESS COMPONENTS PRESENT IN THE FLOW MODEL:");
    int number = 0;
    // The counter moves only for a switch that is on, so the printed numbers have no gaps: with
    // wells and recharge on and drains off, the list reads 1 WELL, 2 RECHARGE.
    const auto list = [&](bool on, std::string_view name) {
        if (on) state.units.write(IOUT, FMT_NUMBERED, {++number, name});
    };
    list(pk.WELLON, "WELL");
    list(pk.DRAINON, "DRAIN");
    list(pk.RCHON, "RECHARGE");
    list(pk.EVTON, "EVAPOTRANSPIRATION");
    // Placed after the record is read, so that lake nodes override a river switch given as off,
    // and before the list entry, so that the entry shows the final state.
    if (nlakenodes > 0) pk.RIVERON = true;
    list(pk.RIVERON, "RIVER or LAKE");
    list(pk.GHBON, "GENERAL-HEAD-DEPENDENT BOUNDARY");
    if (unit > 0)
        read_transport_fields(state, IOUT, "SSM1AL", unit,
                              "the maximum of point sinks and sources (record 2)", "(I10)", {MXSS});
    else
        MXSS = 0;
    npelkolakes = pelkocount;
    state.units.write(IOUT, FMT_SSM_MAXIMA, {MXSS, npelkolakes});
}

void DSPREAD(State& state, int unit, int IOUT, int NCOL, int NROW, int NLAY,
             std::span<double> ALDISP, std::span<double> TRPT, std::span<double> TRPV,
             std::span<double> DIFFUS, std::span<double> work) {
    // Negative dimensions are clamped before the conversion, since a negative int would become a
    // huge unsigned size. A clamped dimension gives zero cells.
    const std::size_t layer = std::size_t(std::max(NCOL, 0)) * std::size_t(std::max(NROW, 0));
    const std::size_t nlay = std::size_t(std::max(NLAY, 0));
    // The sizes are checked before the first read because subspan and fill_n below do no bounds
    // checks of their own.
    VERIFY(ALDISP.size() >= layer * nlay && DIFFUS.size() >= layer * nlay && TRPT.size() >= nlay &&
               TRPV.size() >= nlay && work.size() >= nlay,
           "DSPREAD: arrays shorter than the grid");
    write_text(state, IOUT, FMT_DSP_HEAD);
    // Layers count from 1 for RARRAY, while the offset counts from 0: with 10 columns and 5 rows,
    // layer 3 starts at element (3 - 1) * 50 = 100. The arrays are read in the order they have in
    // the input, so the calls from here on must not be reordered.
    for (int k = 1; k <= NLAY; ++k)
        RARRAY(state, ALDISP.subspan(std::size_t(k - 1) * layer, layer), "LONG. DISPERSIVITY (AL) ",
               NROW, NCOL, k, unit, IOUT, DISPERSIVITY_RANGE);
    // One row of NLAY columns: a single input array supplies the ratio of each layer.
    RARRAY(state, TRPT, "H. TRANS./LONG. DISP.   ", 1, NLAY, 0, unit, IOUT,
           DISPERSIVITY_RATIO_RANGE);
    RARRAY(state, TRPV, "V. TRANS./LONG. DISP.   ", 1, NLAY, 0, unit, IOUT,
           DISPERSIVITY_RATIO_RANGE);
    RARRAY(state, work, "DIFFUSION COEFFICIENT   ", 1, NLAY, 0, unit, IOUT, DIFFUSION_RANGE);
    // Each layer's coefficient fills one contiguous block of cells: with 50 cells a layer, work[1]
    // goes to elements 50 to 99.
    for (std::size_t k = 0; k < nlay; ++k)
        std::fill_n(DIFFUS.begin() + std::ptrdiff_t(k * layer), layer, work[k]);
}

void RCT1ALLOC(State& state, int unit, int IOUT, int& ISOTHM, int& IREACT, int ISALT) {
    auto& units = state.units;
    units.write(IOUT, FMT_RCT_BANNER, {unit});
    read_transport_fields(state, IOUT, "RCT1ALLOC", unit,
                          "the sorption type and reaction switch (record 1)", "(2I10)",
                          {ISOTHM, IREACT});
    check_input_value(state, IOUT, {"RCT1ALLOC", unit}, "sorption type ISOTHM", ISOTHM,
                      ISOTHERM_CODES);
    check_input_value(state, IOUT, {"RCT1ALLOC", unit}, "reaction switch IREACT", IREACT,
                      REACTION_CODES);
    units.write_record(IOUT, ISOTHM == 1   ? " TYPE OF SORPTION SELECTED IS [LINEAR]"
                             : ISOTHM == 2 ? " TYPE OF SORPTION SELECTED IS [FREUNDLICH]"
                             : ISOTHM == 3 ? " TYPE OF SORPTION SELECTED IS [LANGMUIR]"
                                           : " NO SORPTION ISOTHERM IS SIMULATED");
    units.write_record(
        IOUT, IREACT == 0 ? " NO FIRST-ORDER RATE REACTION IS SIMULATED"
                          : " FIRST-ORDER RATE REACTION [DECAY OR BIODEGRADATION] IS SIMULATED");
    auto& pk = state.PAKETCOM;
    pk.SOURCE8ON = false;
    // The sign of ISALT carries two choices. Positive means dissolution with permeability change
    // and sets SOURCE8ON; negative still means dissolution but leaves SOURCE8ON off. The switch
    // alone therefore does not tell whether salt dissolves.
    if (ISALT > 0) {
        units.write_record(IOUT, "  Salt dissolution with permeability change is simulated");
        pk.SOURCE8ON = true;
    } else if (ISALT < 0) {
        units.write_record(IOUT, "  Salt dissolution without permeability change is simulated");
    } else {
        units.write_record(IOUT, "  NO salt dissolution is simulated");
    }
}

void RCT1READ(State& state, int unit, int IOUT, int NCOL, int NROW, int NLAY, int ISOTHM,
              int IREACT, std::span<double> BULKDENS, std::span<double> SP1, std::span<double> SP2,
              std::span<double> RC1, std::span<double> RC2, std::span<double> work) {
    const std::size_t layer = std::size_t(std::max(NCOL, 0)) * std::size_t(std::max(NROW, 0));
    const std::size_t nlay = std::size_t(std::max(NLAY, 0));
    VERIFY(work.size() >= 4 * nlay && BULKDENS.size() >= nlay,
           "RCT1READ: work array shorter than 4 NLAY");
    // The cell arrays are checked only for the process that is on, so a caller may pass empty
    // spans for the other one.
    VERIFY(ISOTHM <= 0 || (SP1.size() >= layer * nlay && SP2.size() >= layer * nlay),
           "RCT1READ: sorption arrays shorter than the grid");
    VERIFY(IREACT <= 0 || (RC1.size() >= layer * nlay && RC2.size() >= layer * nlay),
           "RCT1READ: rate arrays shorter than the grid");
    write_text(state, IOUT, FMT_RCT_HEAD);
    // Splits work into four blocks of NLAY values, two sorption constants and then two rate
    // constants. With 3 layers, part(2) covers work[6] to work[8].
    const auto part = [&](std::size_t p) { return work.subspan(p * nlay, nlay); };
    // The input holds these arrays only when sorption is on. ISOTHM and IREACT must match the
    // input, or later reads would take the wrong arrays.
    if (ISOTHM > 0) {
        RARRAY(state, BULKDENS, "BULK DENSITY (RHOB)     ", 1, NLAY, 0, unit, IOUT,
               BULK_DENSITY_RANGE);
        RARRAY(state, part(0), "SORPTION CONSTANT NO. 1 ", 1, NLAY, 0, unit, IOUT, SORPTION_RANGE);
        RARRAY(state, part(1), "SORPTION CONSTANT NO. 2 ", 1, NLAY, 0, unit, IOUT, SORPTION_RANGE);
    }
    if (IREACT > 0) {
        // First-order decay: at least 0, at most 1 a second in the model time unit.
        const double most = std::max(state.STEUERCOM.SECPERUNIT, 1.0);
        // With days as the time unit, SECPERUNIT is 86400 and the limit is 86400 per day. The
        // limit never drops below 1. The text is built from the same number as the bound, so the
        // two cannot disagree.
        const std::string most_text = "at most " + value_text(most) + " (1 a second)";
        const ValueRange rate{0.0, most, true, true, ">= 0", most_text};
        RARRAY(state, part(2), "DISSOLVED RATE CONSTANT ", 1, NLAY, 0, unit, IOUT, rate);
        RARRAY(state, part(3), "SORBED RATE CONSTANT    ", 1, NLAY, 0, unit, IOUT, rate);
    }
    for (std::size_t k = 0; k < nlay; ++k)
        for (std::size_t n = k * layer; n < (k + 1) * layer; ++n) {
            // A block of work that was not read holds leftovers, and its target may be empty, so
            // each pair is copied only under the condition that read it. With 50 cells a layer and
            // 3 layers, cell 120 lies in k = 2 and takes SP1 from work[2] and SP2 from work[5].
            if (ISOTHM > 0) {
                SP1[n] = work[k];
                SP2[n] = work[nlay + k];
            }
            if (IREACT > 0) {
                RC1[n] = work[2 * nlay + k];
                RC2[n] = work[3 * nlay + k];
            }
        }
}

void advection_definition(State& state) {
    auto& zc = state.ZEITCOM;
    auto& pk = state.PAKETCOM;
    if (zc.ADVON && pk.ADVUNIT > 0) {
        ADV1ALLOC(state, pk.ADVUNIT, pk.IOUT, zc.COURANTADV, state.STOFFDAT.COURANT,
                  state.STEUERCOM.SHELLMODE);
    } else {
        // The default is 0.7 widened from single precision, about 0.69999999, so it does not
        // compare equal to the double literal 0.7.
        zc.COURANTADV = COURANT_DEFAULT;
        state.STOFFDAT.COURANT = COURANT_DEFAULT;
    }
}

void sink_source_definition(State& state) {
    auto& zc = state.ZEITCOM;
    auto& pk = state.PAKETCOM;
    auto& sc = state.STEUERCOM;
    int npelko = 0, pelkocount = 0;
    // A unit of -1 makes SSM1AL read nothing and set MXSS to 0, but it still clears and lists the
    // switches, so the call is needed even with mixing off.
    SSM1AL(state, zc.SSMON && pk.SSMUNIT > 0 ? pk.SSMUNIT : -1, pk.IOUT, zc.MXSS, npelko,
           pelkocount, sc.MXLAKE);
    // These steps must follow SSM1AL, which would clear the switches again. They only turn
    // switches on: a package the flow model has stays active even if record 1 says off. Switches
    // set here come too late for the printed list.
    if (!pk.WELLON && sc.MXWELL > 0) pk.WELLON = true;
    if (!pk.DRAINON && sc.MXDRN > 0) pk.DRAINON = true;
    // Recharge and evapotranspiration go by their option codes, not by a list size: a code from 1
    // to 3 counts as present, any other leaves the switch as it is.
    if (!pk.RCHON && pk.NRCHOP >= 1 && pk.NRCHOP <= 3) pk.RCHON = true;
    if (!pk.EVTON && pk.NEVTOP >= 1 && pk.NEVTOP <= 3) pk.EVTON = true;
    if (!pk.RIVERON && sc.MXRIVR > 0) pk.RIVERON = true;
    if (!pk.GHBON && sc.MXBND > 0) pk.GHBON = true;
}

}  // namespace brisol
