// The time-variant specified-head package: allocation, the cells of a stress
// period and their values at each time step.
#include "brisol/flowpackages/chd1.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>

#include "brisol/flowpackages/package_input.h"
#include "brisol/flowpackages/stress_lists.h"
#include "brisol/input/word_splitters.h"
#include "brisol/model/listing.h"
#include "brisol/model/property_records.h"
#include "brisol/model/value_check.h"
#include "brisol/properties/liquid_properties.h"
#include "brisol/properties/saturation_tables.h"
#include "common/constants.h"
#include "common/list_input.h"
#include "common/paths.h"
#include "common/stop.h"

namespace brisol {
using common::ATMOSPHERIC_PRESSURE;
using common::GRAVITY;
using common::PA_PER_BAR;

namespace {
// Fixes heads, pressures and saturations in listed cells and lets them vary linearly over a stress
// period. CHD1ALLOC reads the table size or switches the package off. CHD1RP then fills CHDS for a
// period, changes the boundary codes and gives reactivated cells a start state. CHD1HEAD turns the
// stored start and end values into state fields for a given time, so it relies on the NCHDS and
// CHDS left by the last CHD1RP. The sign of the layer travels through the table and tells CHD1HEAD
// whether a value is a head or a pressure.
constexpr std::string_view FMT_RECORD = "(I10)";
constexpr std::string_view FMT_BANNER =
    "('0','CHD1 -- CHD PACKAGE, VERSION 1, 09/23/87',' INPUT READ FROM UNIT',I3)";
constexpr std::string_view FMT_SIZE =
    "(1X,'A TOTAL OF',I5,' CONSTANT-HEAD CELLS MAY BE',' SPECIFIED EACH STRESS PERIOD.')";
constexpr std::string_view FMT_NO_FILE =
    "(1X,'WARNING: File \"name.ch\" for time dependent head ','boundary condition not existing"
    "    !'/' Set boundary heads constant = initial condition     !')";
constexpr std::string_view FMT_REUSE =
    "('0','REUSING CONSTANT-HEAD CELLS FROM LAST STRESS',' PERIOD')";
constexpr std::string_view FMT_FATAL =
    "(' FATAL ERROR in CHD1RP: NCHDS (',I5,') > MXCHD (',I5,') max. boundary cells ')";
constexpr std::string_view FMT_COUNT = "('0',//1X,I5,' SPECIFIED-HEAD CELLS')";
constexpr std::string_view FMT_HEADER =
    "('0',15X,'LAYER',5X,'ROW',5X,'COL   STRT HEAD   ENDING HEAD      STRT      ENDING--water "
    "saturation'/16X,70('-'))";
constexpr std::string_view FMT_CELL = "(1X,A15,I4,I9,I8,G13.4,3G14.4)";
constexpr std::string_view FMT_READ_ERROR =
    "(' ERROR during READ of boundary conditions (CHD1RP) in no =',I5,' !'/' text=',A100)";
constexpr std::string_view FMT_CHANGED =
    "(/' ATTENTION: in file \"name.ch\" change of active/boundary cell index in',I6,' cells !'/)";
constexpr std::string_view FMT_LINE_ONE_PHASE = "(3I10,2F10.0)";
constexpr std::string_view FMT_LINE_TWO_PHASE = "(3I10,4F10.0)";

// A CHDS entry holds layer, row, column, two heads and two saturations; a BLOCK entry has an
// eighth value for the aktiv flag. The index arithmetic below depends on both widths.
constexpr int CHDS_WIDTH = 7;
constexpr int BLOCK_WIDTH = 8;

bool contains_any(std::string_view text, std::initializer_list<std::string_view> words) {
    for (std::string_view w : words)
        if (text.find(w) != std::string_view::npos) return true;
    return false;
}

// The match is a plain substring search for three spellings, so the word may stand anywhere in the
// line, but a form such as "AkTiV" is not found.
bool is_aktiv(std::string_view line) {
    return contains_any(line, {"aktiv", "Aktiv", "AKTIV"});
}

// An empty word counts as blank too, because the search then finds no character at all.
bool word_blank(const std::string& word) {
    return word.find_first_not_of(' ') == std::string::npos;
}

[[noreturn]] void stop_after_read_error(State& state, int IOUT, int n, std::string_view line) {
    to_listing_then_console(state, IOUT, FMT_READ_ERROR, {n, common::fixed_length(line, 240)});
    common::stop_run(common::EXIT_ERROR);
}

// One cell as read: layer (sign as read), row, column, heads, saturations, flag.
struct ChdCell {
    int layer = 0, row = 0, column = 0;
    double h0 = 0.0, h1 = 0.0, s0 = 0.0, s1 = 0.0;
    bool aktiv = false;
};

// The heads of a cell must be finite and lie in HEAD_RANGE; its saturations, when given (a
// negative one is not given), at most 1.
void check_values(State& state, int IOUT, int IN, const ChdCell& c, bool two_phase) {
    constexpr ValueRange SATURATION{-std::numeric_limits<double>::infinity(), 1.0, true, true,
                                    "at most 1"};
    const InputPlace place{"CHD1RP", IN};
    check_input_value(state, IOUT, place, "start head", c.h0);
    check_input_value(state, IOUT, place, "end head", c.h1);
    check_input_value(state, IOUT, place, "start head", c.h0, HEAD_RANGE);
    check_input_value(state, IOUT, place, "end head", c.h1, HEAD_RANGE);
    if (!two_phase) return;
    check_input_value(state, IOUT, place, "start saturation", c.s0, SATURATION);
    check_input_value(state, IOUT, place, "end saturation", c.s1, SATURATION);
}

// Liquid density of a cell (1-based cell number) by the sign of its transport code.
double cell_density(State& state, std::span<const double> P, int cell, std::span<const double> CONC,
                    std::span<const double> CONC2, std::span<const double> DENS,
                    std::span<const int> ICODE) {
    const int code = ICODE[std::size_t(cell - 1)];
    if (code > 0) return rhol(state, *state.properties, P, cell, CONC);
    // A run that released its retardation factors (one element left) has a
    // fixed liquid, whose density no concentration moves: the cell's own
    // concentrations serve as well.
    if (code < 0) return rhol(state, *state.properties, P, cell, CONC2.size() > 1 ? CONC2 : CONC);
    return DENS[0];
}

// Reads the block lines of a period into BLOCK; returns the number of cells
// (all of them counted, only the first MXCHD stored).
int read_block_lines(State& state, int IN, int IOUT, int itmp, int NPhase, int MXCHD,
                     std::span<double> BLOCK) {
    std::fill(BLOCK.begin(), BLOCK.end(), 0.0);
    int count = 0;
    // Six range bounds plus two heads make 8 words; two-phase models add two saturations. In the
    // 8-word case the saturations stay 0.
    const int nwords = NPhase >= 2 ? 10 : 8;
    for (int n = 1; n <= itmp; ++n) {
        const std::string line = read_package_record(state, IOUT, "CHD1RP", IN);
        const bool aktiv = is_aktiv(line);
        ZeileWords words;
        ZEILE(line, words, nwords);
        int range[6] = {};
        double values[4] = {};
        for (int w = 0; w < 6; ++w)
            if (common::read_list(words[std::size_t(w)], {range[w]}) != common::IO_OK)
                stop_after_read_error(state, IOUT, n, line);
        for (int w = 6; w < nwords; ++w)
            if (common::read_list(words[std::size_t(w)], {values[w - 6]}) != common::IO_OK)
                stop_after_read_error(state, IOUT, n, line);
        check_values(state, IOUT, IN, {0, 0, 0, values[0], values[1], values[2], values[3]},
                     NPhase >= 2);
        // Both ends of a range are included. A range whose first bound exceeds its last adds no
        // cell, which also holds for negative layers: -3 to -1 runs, -1 to -3 does not.
        for (int k = range[0]; k <= range[1]; ++k)
            for (int i = range[2]; i <= range[3]; ++i)
                for (int j = range[4]; j <= range[5]; ++j) {
                    ++count;
                    check_list_cell(state, IOUT, "CHD1RP", count, k, i, j, line, true);
                    // Counting goes on past the table end so that the caller can report the full
                    // number needed, while the skip keeps the writes inside BLOCK.
                    if (count > MXCHD) continue;
                    double* e = BLOCK.data() + std::size_t(count - 1) * BLOCK_WIDTH;
                    e[0] = k;
                    e[1] = i;
                    e[2] = j;
                    for (int v = 0; v < 4; ++v) e[3 + v] = values[v];
                    e[7] = aktiv ? 1.0 : 0.0;
                }
    }
    return count;
}

}  // namespace

void CHD1ALLOC(State& state, int& NCHDS, int& MXCHD, int& IN, int IOUT) {
    // A file that is missing, empty or unreadable switches the package off.
    std::string record;
    // A unit that is not open is treated like an end of file, so one branch handles every failure.
    // IN is a reference: zeroing it changes the caller's unit number, while MXCHD and NCHDS keep
    // their incoming values.
    int status = state.units.is_open(IN) ? state.units.read_record(IN, record) : common::IO_END;
    int count = 0;
    if (status == common::IO_OK) status = common::read_formatted(record, FMT_RECORD, {count});
    if (status != common::IO_OK) {
        to_listing_then_console(state, IOUT, FMT_NO_FILE, {});
        IN = 0;
        return;
    }
    MXCHD = count;
    state.units.write(IOUT, FMT_BANNER, {IN});
    state.units.write(IOUT, FMT_SIZE, {MXCHD});
    // The table of 15 values a cell is allocated from this maximum.
    check_input_value(state, IOUT, {"CHD1ALLOC", IN}, "maximum number of constant-head cells MXCHD",
                      MXCHD, list_length_range(state.STEUERCOM.NCELL));
    NCHDS = 0;
}

// Works in two stages: the count line, and in block form the expansion into BLOCK, settle how many
// cells there are; then one loop treats both input forms alike. For each cell it completes the
// values, changes the boundary codes, and either appends the cell to CHDS or sets its start state.
// Codes of cells that are not listed stay as they are, so a cell fixed in an earlier period
// becomes active here only when it is listed with aktiv.
void CHD1RP(State& state, std::span<double> CHDS, int& NCHDS, int MXCHD, std::span<int> IBOUND,
            int NCOL, int NROW, int NLAY, int IN, int IOUT, int NPhase, int NODES, int& NCHANGED,
            std::span<int> ISUPP, std::span<double> SW, std::span<double> HNEW,
            std::span<double> HOLD, std::span<const double> CONC, std::span<const double> CONC2,
            std::span<const double> DENS, std::span<const int> ICODE, std::span<const double> TOP,
            std::span<double> PG, std::span<double> PG1,
            const std::array<std::span<double>, 4>& SWC, std::span<double> BLOCK) {
    (void)NLAY;
    // Without a further record the table and count of the previous period stay in force.
    if (!next_record_exists(state, IOUT, "CHD1RP", IN)) return;
    const std::string countline = read_package_record(state, IOUT, "CHD1RP", IN);
    const bool block = contains_any(countline, {"block", "Block", "BLOCK"});
    int itmp = 0;
    if (common::read_formatted(countline, "(I10)", {itmp}) != common::IO_OK)
        stop_on_read_error(state, IOUT, "CHD1RP", IN, common::IO_ERROR);
    // The reuse return comes before NCHDS is assigned, so the old count still matches the old
    // entries in CHDS.
    if (itmp < 0) {
        write_text(state, IOUT, FMT_REUSE);
        return;
    }
    const bool two_phase = NPhase >= 2;
    int ncells = itmp;
    // In block form itmp counts lines, not cells, so the size test below needs the expanded
    // number.
    if (block && itmp > 0) ncells = read_block_lines(state, IN, IOUT, itmp, NPhase, MXCHD, BLOCK);
    if (ncells > MXCHD) {
        // Nothing is stored beyond the table: the run stops here.
        to_listing_then_console(state, IOUT, FMT_FATAL, {ncells, MXCHD});
        common::stop_run(common::EXIT_ERROR);
    }
    NCHDS = ncells;
    state.units.write(IOUT, FMT_COUNT, {NCHDS});
    // A count of 0 empties the list, and CHD1HEAD then sets no cell.
    if (NCHDS == 0) return;
    write_text(state, IOUT, FMT_HEADER);

    // Saturations of the last two-phase line that decoded in full. They live in the state, so they
    // outlast this call and can serve a later line whose own saturations cannot be read.
    auto& kept = state.STEUERZUS.CHDSATKEPT;
    const std::size_t nodes = std::size_t(NODES);
    // Counts only the cells that stay fixed. It never runs ahead of n, so CHDS is filled without
    // gaps: five listed cells with two marked aktiv give three entries.
    int m = 0;
    for (int n = 1; n <= NCHDS; ++n) {
        ChdCell c;
        std::string line;
        if (block) {
            const double* e = BLOCK.data() + std::size_t(n - 1) * BLOCK_WIDTH;
            c = {int(e[0]), int(e[1]), int(e[2]), e[3], e[4], e[5], e[6], e[7] != 0.0};
        } else {
            line = read_package_record(state, IOUT, "CHD1RP", IN);
            c.aktiv = is_aktiv(line);
            ZeileWords words;
            ZEILE(line, words, two_phase ? 7 : 5);
            // The fourth word is the start head. A blank field would otherwise decode as 0 in a
            // formatted read and pass for a real head.
            if (word_blank(words[3])) stop_after_read_error(state, IOUT, n, line);
            if (!two_phase) {
                if (common::read_formatted(line, FMT_LINE_ONE_PHASE,
                                           {c.layer, c.row, c.column, c.h0, c.h1}) != common::IO_OK)
                    stop_after_read_error(state, IOUT, n, line);
            } else if (common::read_formatted(line, FMT_LINE_TWO_PHASE,
                                              {c.layer, c.row, c.column, c.h0, c.h1, c.s0, c.s1}) ==
                       common::IO_OK) {
                // The cell is checked here already, because the branch below indexes SW with it
                // before the common check is reached.
                check_list_cell(state, IOUT, "CHD1RP", n, c.layer, c.row, c.column, line, true);
                // With no start saturation given, the present saturation of the cell serves for
                // both ends, so it stays constant over the period. It is also copied to the
                // companion arrays 0, 2 and 3; array 1 is left alone.
                if (word_blank(words[5])) {
                    const std::size_t cell =
                        cell_index(NCOL, NROW, std::abs(c.layer), c.row, c.column);
                    c.s0 = c.s1 = SW[cell];
                    for (int a : {0, 2, 3}) SWC[std::size_t(a)][cell] = SW[cell];
                }
                kept = {c.s0, c.s1};
            } else {
                // A two-phase line that fails to decode is reported but does not end the run at
                // once. If its first five fields can be read, the saturations kept from an earlier
                // line are used.
                to_listing_then_console(state, IOUT, FMT_READ_ERROR,
                                        {n, common::fixed_length(line, 240)});
                if (common::read_formatted(line, FMT_LINE_ONE_PHASE,
                                           {c.layer, c.row, c.column, c.h0, c.h1}) != common::IO_OK)
                    stop_after_read_error(state, IOUT, n, line);
                c.s0 = kept[0];
                c.s1 = kept[1];
            }
        }
        state.units.write(IOUT, FMT_CELL,
                          {c.aktiv ? "Now active cell" : "Boundary cell  ", c.layer, c.row,
                           c.column, c.h0, c.h1, c.s0, c.s1});
        check_list_cell(state, IOUT, "CHD1RP", n, c.layer, c.row, c.column,
                        block ? std::string_view("block form") : std::string_view(line), true);
        // Block values were already checked once per input line, before they were spread over the
        // cells.
        if (!block) check_values(state, IOUT, IN, c, two_phase);
        const std::size_t cell = cell_index(NCOL, NROW, std::abs(c.layer), c.row, c.column);

        // Boundary codes of the cell.
        if (!two_phase) {
            // The codes of the gas phase follow those of the liquid, so with NODES = 100 the gas
            // code of cell index 4 is element 104. Only the sign is turned and the magnitude
            // survives; a code of 0 matches neither condition and stays inactive.
            int& code = IBOUND[(NPhase == 1 ? nodes : 0) + cell];
            if ((c.aktiv && code < 0) || (!c.aktiv && code > 0)) {
                code = -code;
                ++NCHANGED;
            }
        } else {
            int& c1 = IBOUND[cell];
            int& c2 = IBOUND[nodes + cell];
            // Both codes of a two-phase cell are kept consistent. A cell inactive in both phases
            // is left alone, and one inactive in just one phase is made inactive in both.
            if (c1 == 0 && c2 == 0) {
            } else if (c1 == 0 || c2 == 0) {
                c1 = c2 = 0;
                ++NCHANGED;
            } else if (c1 > 0 && c2 > 0) {
                // An active cell that is to be fixed gets -1 in both phases and loses its ISUPP
                // entry; with aktiv it is already in the wanted state.
                if (!c.aktiv) {
                    c1 = c2 = -1;
                    ISUPP[cell] = 0;
                    ++NCHANGED;
                }
            } else if (c.aktiv) {
                // The larger magnitude becomes the common positive code, so codes -1 and 3 both
                // turn into 3.
                c1 = c2 = std::max(std::abs(c1), std::abs(c2));
                ++NCHANGED;
            } else if (c1 == -999 || c2 == -999) {
                c1 = c2 = -1;
                ISUPP[cell] = 0;
            }
        }

        // The layer is stored with its sign, since CHD1HEAD reads a negative layer as a pressure
        // in bar.
        if (!c.aktiv) {
            ++m;
            double* e = CHDS.data() + std::size_t(m - 1) * CHDS_WIDTH;
            e[0] = c.layer;
            e[1] = c.row;
            e[2] = c.column;
            e[3] = c.h0;
            e[4] = c.h1;
            e[5] = c.s0;
            e[6] = c.s1;
            continue;
        }
        // Start state of a cell switched back to active.
        if (NPhase == 1) {
            // For the gas phase the value is taken over as a pressure, without the conversion from
            // head used below.
            PG[cell] = PG1[cell] = c.h0;
            continue;
        }
        const int number = int(cell) + 1;
        // The density is evaluated with the pressure still in HNEW, so this must come before HNEW
        // is overwritten.
        const double rho = cell_density(state, HNEW, number, CONC, CONC2, DENS, ICODE);
        // Height of the head above TOP becomes a pressure: with rho = 1000 and a head 10 m above
        // TOP the cell gets 10000 x GRAVITY plus atmospheric pressure.
        const double p = rho * GRAVITY * (c.h0 - TOP[cell]) + ATMOSPHERIC_PRESSURE;
        HNEW[cell] = HOLD[cell] = p;
        if (two_phase) {
            SW[cell] = c.s0;
            for (const auto& a : SWC) a[cell] = c.s0;
            PG[cell] = PG1[cell] = p;
        }
    }
    // From here on NCHDS is the number of fixed cells, no longer the number of listed ones.
    NCHDS = m;
    // NCHANGED is only ever increased here, so the reported number includes whatever the caller
    // passed in.
    if (NCHANGED >= 1) to_listing_then_console(state, IOUT, FMT_CHANGED, {NCHANGED});
}

// Each entry is interpolated first, then converted to a pressure, and finally written by phase.
// The single-phase cases leave the loop early; two-phase cells go on to derive the second pressure
// from saturation and capillary pressure.
void CHD1HEAD(State& state, int NCHDS, std::span<const double> CHDS, std::span<const int> IBOUND,
              const FieldLevels& liquid, double PERLEN, double elapsed, int NCOL, int NROW,
              int NLAY, std::span<const double> CONC, std::span<const int> ICODE,
              std::span<const double> TOP, int NPhase, const FieldLevels& saturation, int NODES,
              const FieldLevels& gas, char DOMPHASE, std::span<const int> IROCK,
              std::span<const double> CONC2, double HNOFLO) {
    (void)NLAY;
    // With PERLEN = 100 and elapsed = 25 the fraction is 0.25, so heads 10 and 14 give 11. A
    // period of length 0 takes the end values directly and avoids the division.
    const double f = PERLEN > 0.0 ? std::clamp(elapsed / PERLEN, 0.0, 1.0) : 1.0;
    const std::size_t nodes = std::size_t(NODES);
    const PropertyTables& pt = *state.properties;
    for (int n = 1; n <= NCHDS; ++n) {
        const double* e = CHDS.data() + std::size_t(n - 1) * CHDS_WIDTH;
        const int layer = int(e[0]);
        if (layer == 0) continue;  // rejected when read
        const std::size_t cell = cell_index(NCOL, NROW, std::abs(layer), int(e[1]), int(e[2]));
        const double v = e[3] + (e[4] - e[3]) * f;
        double P = 0.0;
        if (layer > 0) {
            // The density uses the pressure currently in the first liquid level, which this loop
            // overwrites only afterwards.
            const double rho = cell_density(state, liquid[0], int(cell) + 1, CONC, CONC2,
                                            state.STOFFDAT.DENS, ICODE);
            P = rho * GRAVITY * (v - TOP[cell]) + ATMOSPHERIC_PRESSURE;
        } else {
            P = v * PA_PER_BAR;
        }
        double PL = P, PGV = P;
        if (NPhase == 0) {
            for (const auto& a : liquid) a[cell] = PL;
            continue;
        }
        if (NPhase == 1) {
            for (const auto& a : gas) a[cell] = PGV;
            continue;
        }
        double S = 0.0;
        // Both ends must be given to interpolate. If either is negative, the current saturation is
        // used for the capillary pressure and the saturation levels are not changed.
        if (e[5] >= 0.0 && e[6] >= 0.0) {
            S = e[5] + (e[6] - e[5]) * f;
            for (const auto& a : saturation) a[cell] = S;
        } else {
            S = saturation[0][cell];
        }
        const int d = std::abs(IROCK[cell]);
        // Decides which phase the given value P belongs to. For a negative layer it is the gas
        // pressure: P = 200000 and a capillary pressure of 5000 give a liquid pressure of 195000.
        // For a positive layer with DOMPHASE 'l' it is the liquid pressure, and the gas gets
        // 205000. With 'g' the liquid is lowered instead, and with any other letter both stay
        // equal.
        if (layer < 0)
            PL = PGV - pcapsw(state, pt, 1, PGV, d, S);
        else if (DOMPHASE == 'l')
            PGV = PL + pcapsw(state, pt, 1, 1.0, d, S);
        else if (DOMPHASE == 'g')
            PL = PL - pcapsw(state, pt, 1, PL, d, S);
        // The replacement comes after the liquid pressure was derived, so it changes the gas
        // pressure alone.
        if (PGV <= 0.0) PGV = ATMOSPHERIC_PRESSURE;
        // A cell inactive in either phase gets the HNOFLO mark in the liquid field only; its gas
        // levels still receive PGV.
        if (IBOUND[cell] == 0 || IBOUND[nodes + cell] == 0) PL = HNOFLO;
        for (const auto& a : liquid) a[cell] = PL;
        for (const auto& a : gas) a[cell] = PGV;
    }
}

}  // namespace brisol
