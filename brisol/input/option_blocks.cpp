// IPINS2: the option pass over the transport job file name.rho.
#include "brisol/input/option_blocks.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "brisol/input/field_readers.h"
#include "brisol/input/job_file_syntax.h"
#include "brisol/input/word_splitters.h"
#include "brisol/model/listing.h"
#include "brisol/model/value_check.h"
#include "common/console.h"
#include "common/constants.h"
#include "common/edit_format.h"
#include "common/list_input.h"
#include "common/lower_case.h"
#include "common/paths.h"
#include "common/stop.h"

namespace brisol {
namespace console = common::console;

// Limits the lines that the scan itself reads. Lines taken by the block readers do not count, so a
// long budget block does not use it up.
inline constexpr int IPINS2_STEPS = 10000;
// Limits the data lines of one block. Lines that fail to read count; comments and blank lines
// passed over by next_table_line do not.
inline constexpr int ZONE_LINES = 50000;
inline constexpr int PAT_LINES = 50000;

inline constexpr std::string_view ITE_TEXT = "iteration, implicit-explicit";
inline constexpr std::string_view RHO_TEXT = "rho-density, viscosity";
// Air at 1e5 Pa and 273.16 K, the default gas of a job without a rho block:
// ideal-gas density M p / (R T) with M = 28.9586 g/mol (kg/m3), viscosity (Pa s).
inline constexpr double AIR_DENSITY = 1.275;
inline constexpr double AIR_VISCOSITY = 1.72e-5;
inline constexpr std::string_view PAT_NAME = "transv.Disp.source";
inline constexpr std::string_view ZONE_NAME = "Budgets";
inline constexpr std::string_view SUP_NAME = "Input-Courant.-Sup.";
inline constexpr std::string_view VEL_NAME = "Velocity.-Suppr.";
inline constexpr std::string_view FMT_EOF_MISSING = "(' \"EOF\"  not existing in file ',A80)";
inline constexpr std::string_view FMT_ZONE_TYPES =
    "(' WARNING: Budgets ',I2,' and ',I2,' have  different types !')";
inline constexpr std::string_view FMT_ZONE_ABOVE =
    "(' ERROR: Max.budget index = ',I4,', max.budget number (#bud,...) = ',I4,"
    "'        Budgets will be ignored !')";
inline constexpr std::string_view FMT_ZONE_OVERLAP =
    "(' WARNING in budgets: ',I5,' cells are in more than 1 budget,',/,"
    "'        Last input budget is stored !')";

namespace {

// Tells the scan how to go on: read_error is reported and the scan continues, end_of_file ends it.
// A reader that has already reported its own error returns ok.
enum class Block { ok, read_error, end_of_file };

// The accuracies of the eps block: the pressure's in bar, those of the
// transported quantities relative (concentrations) or in K (temperature),
// negative values marking quantities without upwinding.
constexpr ValueRange PRESSURE_ACCURACY{0.0, 1.0, false, true, "> 0", "at most 1 (bar)"};
// Both ends belong to the range. Negative numbers must pass because their sign carries a meaning
// of its own.
constexpr ValueRange QUANTITY_ACCURACY{-100.0, 100.0, true, true, "within -100..100", {}, "finite"};
// Applied only to an accuracy of exactly 0 beyond the components. Negative values never come to
// this test.
constexpr ValueRange TEMPERATURE_ACCURACY{0.0, 100.0, false, true,
                                          "above 0 in size (the temperature's, K)"};

// A word of the one-line blocks as it is read: an empty word, and one that
// fills all 22 characters, read as "0".
std::string zero_word(const std::string& word) {
    // The words are padded with blanks, so one without a blank fills its whole width and may have
    // been cut. A word such as 12.5 followed by blanks is returned unchanged.
    if (word.empty() || word[0] == ' ' || word.find(' ') == std::string::npos)
        return common::fixed_length("0", ZEILE11_WORD);
    return word;
}

// Reads a line and splits it into words (the one-line blocks and the word
// lines of rhp and rht); `replace` turns empty and full words into "0".
Block read_words(State& state, int unit, Zeile11Words& words, int& row, bool replace) {
    std::string line;
    // Any failure to read the line is passed on as end_of_file, not only the real end.
    if (read_rho_line(state, unit, line, row) != common::IO_OK) return Block::end_of_file;
    ZEILE11(fixed_text(line, RHO_LINE), words);
    if (replace)
        for (auto& w : words) w = zero_word(w);
    return Block::ok;
}

// One list-directed value from a word; the type of the target decides which text is accepted.
bool read_word(const std::string& word, common::ReadTarget target) {
    return common::read_list(word, {target}) == common::IO_OK;
}

// The line holds, in this order, MAXITER, cno, cnoad, TSTEPCTL and the number of substeps. Words
// left out count as 0 through read_words.
Block read_ite(State& state, int unit, int& row) {
    auto& sc = state.STEUERCOM;
    Zeile11Words w;
    if (read_words(state, unit, w, row, true) != Block::ok) return Block::end_of_file;
    double substeps = 0;
    // The words are read one after another until one fails, so values before the bad word are
    // already stored when read_error is returned.
    const bool failed = !read_word(w[0], sc.MAXITER) || !read_word(w[1], sc.cno) || !read_word(w[2], sc.cnoad) ||
        !read_word(w[3], sc.TSTEPCTL) || !read_word(w[4], substeps);
    if (failed) return Block::read_error;
    // The implicit weights of dispersion and advection are fractions.
    check_input_value(state, sc.LSTUNIT, {"IPINS2", unit, row}, "implicit weight of dispersion",
                      sc.cno, FRACTION);
    check_input_value(state, sc.LSTUNIT, {"IPINS2", unit, row}, "implicit weight of advection",
                      sc.cnoad, FRACTION);
    // The number is read as a real and limited before the conversion, since converting NaN or a
    // value beyond the int range is undefined. std::clamp would let NaN through, hence the
    // separate test.
    if (!std::isfinite(substeps)) substeps = 0.0;
    sc.MAXSUBSTEP = static_cast<int>(std::clamp(substeps, -1.0E9, 1.0E9));
    // Catches omitted and too small values after the cut to an integer: 0.7 becomes 0 and then 50,
    // while 12.9 becomes 12 and stays.
    if (sc.MAXSUBSTEP < 1) sc.MAXSUBSTEP = 50;
    return Block::ok;
}

// Despite the word fatal in its text it returns after the wait, and the scan goes on with the next
// line.
void report_scan_error(State& state, std::string_view rhoname, int row) {
    const std::vector<std::string> records = {
        common::list_directed_line(
            {"#### Fatal error during Input from file ", fixed_text(rhoname, NAME_LENGTH)}),
        common::list_directed_line({" Read-error in IPINS2, row l =", row})};
    to_listing_then_console(state, records);
    wait_for_line();
}

// Reads two lines: four numbers first, then the letter followed by one accuracy for each
// transported quantity.
Block read_eps(State& state, int unit, int& row,
               std::string_view rhoname) {
    auto& sc = state.STEUERCOM;
    auto& sd = state.STOFFDAT;
    Zeile11Words w;
    if (read_words(state, unit, w, row, true) != Block::ok) return Block::end_of_file;
    // Cleared beforehand, so both are 0 when one of the first two words does not read and the
    // chain stops before reaching them.
    sc.EPSW3 = 0.0;
    sc.EPSW4 = 0.0;
    if (!read_word(w[0], sd.eps_P) || !read_word(w[1], sc.COUPLTOL) ||
        !read_word(w[2], sc.EPSW3) || !read_word(w[3], sc.EPSW4))
        return Block::read_error;
    // A negative pressure accuracy takes the default; a given one must allow
    // the iteration to end and still mean something.
    if (sd.eps_P >= 0.0)
        check_input_value(state, sc.LSTUNIT, {"IPINS2", unit, row}, "pressure accuracy",
                          sd.eps_P, PRESSURE_ACCURACY);
    // Keeps the loops below inside EPS, which they index by quantity.
    VERIFY(sc.N_comptot <= MAXCOMP, "more transported quantities than EPS holds");
    std::string letter;
    // The letter is the first item of the second line. With three quantities the line could be: i
    // 0.01 0.01 0.1
    std::vector<common::ReadTarget> targets{common::ReadTarget(letter, 1)};
    for (int q = 0; q < sc.N_comptot; ++q) targets.emplace_back(sd.EPS[static_cast<std::size_t>(q)]);
    // A missing or unreadable second line leaves DISPLETTER as it was, while the values of the
    // first line stay stored. If the file has ended, the scan finds that out with its own next
    // read.
    if (read_rho_list(state, unit, targets, row) != common::IO_OK) {
        console::write_line(
            common::list_directed_line({" *** ATTENTION: Second row under #eps forgotten ?"}));
        wait_for_line();
        report_scan_error(state, rhoname, row);
        return Block::ok;  // reported here
    }
    for (int q = 0; q < sc.N_comptot; ++q) {
        const double e = sd.EPS[static_cast<std::size_t>(q)];
        check_input_value(state, sc.LSTUNIT, {"IPINS2", unit, row},
                          "accuracy of quantity " + std::to_string(q + 1), e, QUANTITY_ACCURACY);
        // A component's 0 takes the default 1; the temperature's has none, and
        // an accuracy of 0 K is never reached.
        if (q >= sc.N_ncomp && e == 0.0)
            check_input_value(state, sc.LSTUNIT, {"IPINS2", unit, row},
                              "accuracy of quantity " + std::to_string(q + 1), e,
                              TEMPERATURE_ACCURACY);
    }
    char& d = state.SCHALTER.DISPLETTER;
    d = letter[0];
    // A capital is turned into its small letter and also sets NPCIT to 0 when TRANS is y. A small
    // n or i leaves NPCIT alone, so the case of the letter matters in the input.
    if (d == 'N' || d == 'I') {
        d = static_cast<char>(d - 'A' + 'a');
        if (state.SCHALTER.TRANS == 'y') state.STEUERCOM.NPCIT = 0;
    } else if (d != 'n' && d != 'i') {
        // Any other letter counts as i, without touching NPCIT.
        d = 'i';
    }
    return Block::ok;
}

// One record of the rho block: the water value, a second value and one per component.
Block read_rho_record(State& state, int unit, double& water, double& second,
                      std::span<double> components, int& row) {
    // The targets refer to the caller's variables, so the values land there directly. With n
    // components the record needs n + 2 numbers.
    std::vector<common::ReadTarget> targets{water, second};
    for (double& c : components) targets.emplace_back(c);
    const int status = read_rho_list(state, unit, targets, row);
    if (status == common::IO_OK) return Block::ok;
    // Here the end of the file and a bad number are kept apart, because the scan ends on the first
    // and continues after the second.
    return status == common::IO_END ? Block::end_of_file : Block::read_error;
}

// Reads three records in fixed order, maximum fractions, densities and viscosities. Place 0 of
// each list is the water, places 1 to n are the components, and the second number of a record goes
// to a variable of its own.
Block read_rho(State& state, int unit, int& row) {
    auto& sd = state.STOFFDAT;
    const std::size_t n = static_cast<std::size_t>(std::max(state.STEUERCOM.N_ncomp, 0));
    // The lists are indexed up to n, one place more than there are components, because the water
    // takes place 0.
    VERIFY(n <= static_cast<std::size_t>(MAXCOMP), "more components than the rho lists hold");
    // The water's density and viscosity are positive; every other value (0
    // where a job leaves a phase or component without one) is not negative.
    // Fractions stay within a mass fraction of 1, densities at most 1E5 kg/m3,
    // viscosities at most 1E3 Pa s.
    const double f = state.STEUERCOM.CONCFACT;
    // The limit applies to the number as typed, before it is multiplied by CONCFACT. With a factor
    // of 0.001 up to 1000 may be entered, which gives 1 after scaling. A factor that is not
    // positive counts as 1 here, which avoids a division by 0.
    const double whole = 1.0 / (f > 0.0 ? f : 1.0);
    const std::string whole_text =
        "at most " + std::string(common::trim(common::format_line("(1PE9.2)", {whole}))) +
        " (a mass fraction of 1)";
    const ValueRange fraction{0.0, whole, true, true, ">= 0", whole_text};
    const ValueRange water_density{0.0, 1.0e5, false, true, "> 0", "at most 1E5"};
    const ValueRange density{0.0, 1.0e5, true, true, ">= 0", "at most 1E5"};
    const ValueRange water_viscosity{0.0, 1.0e3, false, true, "> 0", "at most 1E3"};
    const ValueRange viscosity{0.0, 1.0e3, true, true, ">= 0", "at most 1E3"};
    // Must stand in the same order as the lists of the loop below, since r pairs the two.
    const struct {
        std::string_view what;
        const ValueRange* water;
        const ValueRange* other;
    } records[] = {{"maximum fraction", &fraction, &fraction},
                   {"density", &water_density, &density},
                   {"viscosity", &water_viscosity, &viscosity}};
    int r = 0;
    for (auto [list, second] : {std::pair{&sd.MAXFRAC, &sd.CSATX}, std::pair{&sd.DENS, &sd.RHOGAS0},
                                std::pair{&sd.VISC, &sd.ETASATX}}) {
        const Block b = read_rho_record(state, unit, (*list)[0], *second,
                                        std::span<double>(*list).subspan(1, n), row);
        if (b != Block::ok) return b;
        // r is raised here, so in the test for the gas r > 1 holds from the density record on. The
        // gas value of the first record may therefore be 0 even in a job with a gas phase.
        const auto& rec = records[r++];
        const std::string what(rec.what);
        const InputPlace place{"IPINS2", unit, row};
        const int IOUT = state.STEUERCOM.LSTUNIT;
        check_input_value(state, IOUT, place, what + " of water", (*list)[0], *rec.water);
        // A job with a gas (or oil) phase needs its density and viscosity.
        check_input_value(state, IOUT, place, what + " of gas", *second,
                          r > 1 && state.STEUERCOM.NPhase > 0 ? *rec.water : *rec.other);
        for (std::size_t c = 1; c <= n; ++c)
            check_input_value(state, IOUT, place, what + " of component " + std::to_string(c),
                              (*list)[c], *rec.other);
    }
    // Scaling waits until all three records have been read and checked. An early return leaves the
    // fractions unscaled.
    for (std::size_t c = 0; c <= n; ++c) sd.MAXFRAC[c] *= f;
    sd.CSATX *= f;
    return Block::ok;
}

// Two word lines of the rhp and rht blocks: the liquid's two values from
// words 1 and 2, with the oil model also the oil's from words 3 and 4.
// Words that do not read end the run.
Block read_law_line(State& state, int unit, double& liquid0, double& liquid1, double& oil0,
                    double& oil1) {
    // Takes its words without the replacement by 0, so an omitted word is not silently turned into
    // a density or viscosity of 0.
    Zeile11Words w;
    // The row is local and serves the message for a word that does not convert; the caller's row
    // is not moved on by these lines.
    int row = 0;
    if (read_words(state, unit, w, row, false) != Block::ok) return Block::end_of_file;
    const auto value = [&](std::size_t i, double& target) {
        if (!read_word(w[i], target)) stop_conversion_error("IPINS2", row, w[i]);
    };
    value(0, liquid0);
    value(1, liquid1);
    // Words 3 and 4 are looked at only with more than two phases. Otherwise they may hold
    // anything, and the oil values stay as they were.
    if (state.STEUERCOM.NPhase > 2) {
        value(2, oil0);
        value(3, oil1);
    }
    return Block::ok;
}

// Serves both rhp and rht, whose blocks have the same three lines: the two reference points, the
// densities at them, and the viscosities at them.
Block read_law(State& state, int unit, int& row, double& x0, double& x1, double scale,
               double& rho0, double& rho1, double& oilrho0, double& oilrho1, double& eta0,
               double& eta1, double& oileta0, double& oileta1) {
    const int status = read_rho_list(state, unit, {x0, x1}, row);
    if (status != common::IO_OK)
        return status == common::IO_END ? Block::end_of_file : Block::read_error;
    // Brings the reference points to the unit used inside. The pressures 1 and 100 of rhp become 1
    // and 100 times ATMOSPHERIC_PRESSURE; rht passes 1.0 and keeps its numbers.
    x0 *= scale;
    x1 *= scale;
    if (read_law_line(state, unit, rho0, rho1, oilrho0, oilrho1) != Block::ok)
        return Block::end_of_file;
    return read_law_line(state, unit, eta0, eta1, oileta0, oileta1);
}

// Passes over lines up to the next header line, which the scan reads next.
void skip_to_header(State& state, int unit) {
    // The header line has to be read to be recognised, so it is given back; otherwise the scan
    // would miss the block it opens. At the end of the file there is nothing to give back.
    std::string line;
    int row = 0;
    while (read_rho_line(state, unit, line, row) == common::IO_OK) {
        if (is_header_line(line)) {
            step_back_rho(state, unit);
            return;
        }
    }
}

// One line with KEXP and SALTDENS. Values out of range are accepted here and corrected at the end
// of IPINS2, where an omitted SALTDENS, read as 0, becomes 2200.
Block read_per(State& state, PendingRecordFields& /*pending*/, int unit, int& row) {
    Zeile11Words w;
    if (read_words(state, unit, w, row, true) != Block::ok) return Block::end_of_file;
    if (!read_word(w[0], state.STOFFDAT.KEXP) || !read_word(w[1], state.STOFFDAT.SALTDENS))
        return Block::read_error;
    return Block::ok;
}

// The next data line of the pat and bud blocks, which end at the next header
// line (given back to the scan); blank lines (columns 1-10) are passed over.
bool next_table_line(State& state, int unit, bool star_is_comment, std::string& line, int& row) {
    // False means that the block is over, either at the end of the file or at a line with the
    // header sign in column 1. That line is given back so that the scan can read it as the next
    // header.
    for (;;) {
        if (read_rho_line(state, unit, line, row) != common::IO_OK) return false;
        const char c = column_of(line, 1);
        if (c == '#') {
            step_back_rho(state, unit);
            return false;
        }
        // A c in column 1 makes a comment in both blocks, a star only where the caller asks for it
        // (pat does, bud does not).
        if (c == 'c' || c == 'C' || (star_is_comment && c == '*')) continue;
        if (is_blank_line(line)) continue;
        return true;
    }
}

// Fills a table of four values per period from lines that each give a period and its values. A
// line holds until a later one replaces it.
void read_pat(State& state, int unit, std::span<double> pattable, int nper) {
    const std::size_t periods = static_cast<std::size_t>(std::max(nper, 0));
    VERIFY(pattable.size() >= 4 * periods, "pat table shorter than 4 x NPER");
    std::fill_n(pattable.begin(), 4 * periods, 0.0);
    // The table is stored value by value, each with NPER entries, and both arguments count from 1.
    // With NPER 12, at(2, 3) is element 12 + 2 = 14.
    const auto at = [&](int c, int n) -> double& {
        return pattable[static_cast<std::size_t>(c - 1) * periods + static_cast<std::size_t>(n - 1)];
    };
    const std::string name = fixed_text(PAT_NAME, TITLE_LENGTH);
    int first = 0;  // the (bounded) period of the first line read
    std::string line;
    Zeile11Words w;
    for (int lines = 0; lines < PAT_LINES; ++lines) {
        int row = 0;
        if (!next_table_line(state, unit, true, line, row)) return;
        ZEILE11(fixed_text(line, RHO_LINE), w);
        // Words left out count as 0. Words filling their whole width are kept here, unlike in
        // zero_word.
        for (auto& word : w)
            if (word[0] == ' ') word = common::fixed_length("0", ZEILE11_WORD);
        int n = 0;
        double v[4] = {};
        if (!read_word(w[0], n) || !read_word(w[1], v[0]) || !read_word(w[2], v[1]) ||
            !read_word(w[3], v[2]) || !read_word(w[4], v[3])) {
            to_listing_then_console(state, common::list_directed_line(
                                               {"Error during READ in real*8 field ", name,
                                                ", row l=", row}));
            // A line that does not read is left out, and the periods keep what the earlier lines
            // gave them.
            continue;
        }
        // Without periods there is nothing to store, but the lines must still be consumed up to
        // the next header.
        if (nper < 1) continue;
        // Keeps the period inside the table: with NPER 12, period 0 is stored as 1 and 15 as 12.
        n = std::min(std::max(n, 1), nper);
        if (first == 0) first = n;
        // Values are carried on to the last period. With NPER 5 and lines for periods 2 and 4, the
        // first line fills 2 to 5 and the second then replaces 4 and 5.
        for (int r = n; r <= nper; ++r)
            for (int c = 1; c <= 4; ++c) at(c, r) = v[c - 1];
        // Periods before the first line take its values: in the same example period 1 gets those
        // of period 2. Repeating this after each line keeps them equal to period first if a later
        // line changes that one.
        for (int r = 1; r < first; ++r)
            for (int c = 1; c <= 4; ++c) at(c, r) = at(c, first);
    }
}

// Each line gives a cell range and a signed budget number. The cells store the number without its
// sign, while zonetypes keeps the sign as the type of the budget.
void read_zones(State& state, int unit, std::span<int> zones, std::span<int> zonetypes) {
    const auto& sc = state.STEUERCOM;
    const int maxb = sc.MAXBUDGET;
    const std::string name = fixed_text(ZONE_NAME, TITLE_LENGTH);
    int highest = 0, overlaps = 0;
    std::string line;
    for (int lines = 0; lines < ZONE_LINES; ++lines) {
        int row = 0;
        if (!next_table_line(state, unit, false, line, row)) break;
        CellRange r;
        int zone = 0;
        // The seven numbers may run over several lines. If the file ends among them the line is
        // dropped and the block is over.
        const int status =
            read_list_continuing(state, unit, line, {r.k1, r.k2, r.i1, r.i2, r.j1, r.j2, zone});
        if (status == common::IO_END) break;
        if (status != common::IO_OK) {
            to_listing_then_console(state, common::list_directed_line(
                                               {"Error during READ in INTEGER*4 field ", name,
                                                ", row l=", row}));
            continue;
        }
        // Applied before the range is used to address cells, so the loop below works on the
        // treated range.
        apply_range_rules(state, r, ZONE_NAME, row);
        // Number -3 marks its cells with 3 and puts -3 into zonetypes[2].
        const int z = std::abs(zone);
        if (z > 0 && z <= maxb) {
            int& type = zonetypes[static_cast<std::size_t>(z - 1)];
            // 0 means that the budget has no type yet. The first line with a number sets it; a
            // later line with the opposite sign only brings a warning, and its cells are still
            // added.
            if (type == 0) {
                type = zone;
            } else if (type != zone) {
                to_console_then_listing(state, common::format_line(FMT_ZONE_TYPES, {zone, type}));
                wait_for_line();
            }
        }
        for_each_cell(sc, r, [&](std::size_t c) {
            // Counts overwritings, not distinct cells: a cell in three ranges counts twice, and
            // two ranges of the same budget count as well. The later line wins.
            if (zones[c] != 0) ++overlaps;
            zones[c] = z;
        });
        highest = std::max(highest, z);
    }
    // Numbers above the limit were written to the cells during the reading and are taken out only
    // now. Cells of valid budgets keep their numbers. The overlap warning is left out in this
    // case.
    if (highest > maxb) {
        to_console_then_listing(state, common::format_line(FMT_ZONE_ABOVE, {highest, maxb}));
        const std::size_t n = static_cast<std::size_t>(sc.NCELL);
        for (std::size_t c = 0; c < n; ++c)
            if (zones[c] > maxb) zones[c] = 0;
        wait_for_line();
    } else if (overlaps > 0) {
        to_console_then_listing(state, FMT_ZONE_OVERLAP, {overlaps});
        wait_for_line();
    }
}

}  // namespace

// Works in three stages: clear the output arrays, scan the file header by header, then fill in and
// correct. The blocks may come in any order, since each header picks its reader and the defaults
// wait until the scan is over.
void IPINS2(State& state, PendingRecordFields& pending, double& /*a1*/, double& /*a2*/,
            std::span<int> icellwk, std::span<int> /*ibound*/, int reacttype,
            std::span<int> /*phreeqcindex*/, std::string_view rhoname, std::span<double> pattable,
            int nper, std::span<int> zones, std::span<int> zonetypes) {
    auto& sc = state.STEUERCOM;
    auto& sd = state.STOFFDAT;
    auto& p = pending;
    auto& L = sd.LAWS;
    const int maxb = std::max(sc.MAXBUDGET, 0);
    const std::size_t ncell = static_cast<std::size_t>(std::max(sc.NCELL, 0));
    // One entry more than there are budgets is needed for the closing entry set below.
    VERIFY(zonetypes.size() >= static_cast<std::size_t>(maxb) + 1, "BUDZONEIDX shorter than MAXBUDGET + 1");
    VERIFY(zones.size() >= ncell && icellwk.size() >= ncell, "cell arrays shorter than NCELL");
    std::fill_n(zonetypes.begin(), maxb, 0);
    // Closes the list with a number that no valid budget has: with MAXBUDGET 5, entry 5 (the
    // sixth) holds 6.
    zonetypes[static_cast<std::size_t>(maxb)] = maxb + 1;
    std::fill_n(zones.begin(), ncell, 0);
    std::fill_n(icellwk.begin(), ncell, 0);
    // Each is set when its header is met, before the block is read. A block that fails to read
    // therefore counts as present and does not get the defaults for a missing one.
    bool ite = false, eps = false, rho = false, pat = false, sup = false, vel = false,
         rhp = false, rht = false, zonefield = false, eof = false;

    const int unit = state.PAKETCOM.RHOUNIT;
    // The scan has to see the whole file, wherever earlier reading left it.
    rewind_rho(state, unit);
    std::string line;
    int linecount = 0;
    for (int step = 0; step < IPINS2_STEPS && !eof; ++step) {
        int row = 0;
        if (read_rho_line(state, unit, line, row) != common::IO_OK) break;
        // This also passes over data lines left behind by a block that was not read or stopped
        // early.
        if (!is_header_line(line)) continue;  // comments and other lines
        // Compared in lower case, so headers may be written in either case. Unknown keywords match
        // no branch and are skipped.
        const std::string key = common::lower_copy(header_keyword(line));
        Block b = Block::ok;
        // Starts at the header's row and is moved on by most of the readers, so an error message
        // can name the line inside the block.
        int at = row;
        if (key == "ite") {
            ite = true;
            b = read_ite(state, unit, at);
        } else if (key == "eps") {
            eps = true;
            b = read_eps(state, unit, at, rhoname);
        } else if (key == "rho") {
            rho = true;
            b = read_rho(state, unit, at);
        } else if (key == "rhp") {
            rhp = true;
            b = read_law(state, unit, at, L.RHP_P0, L.RHP_PMAX, common::ATMOSPHERIC_PRESSURE,
                         L.RHP_RHO0, L.RHP_RHOMAX, L.RHP_OILRHO0, L.RHP_OILRHOMAX, L.RHP_ETA0,
                         L.RHP_ETAMAX, L.RHP_OILETA0, L.RHP_OILETAMAX);
        } else if (key == "rht") {
            rht = true;
            if (sc.IHEAT == 1)
                b = read_law(state, unit, at, L.RHT_T0, L.RHT_TMAX, 1.0, L.RHT_RHO0, L.RHT_RHOMAX,
                             L.RHT_OILRHO0, L.RHT_OILRHOMAX, L.RHT_ETA0, L.RHT_ETAMAX,
                             L.RHT_OILETA0, L.RHT_OILETAMAX);
            else
                skip_to_header(state, unit);
        } else if (key == "per") {
            b = read_per(state, p, unit, at);
        } else if (key == "pat") {
            pat = true;
            read_pat(state, unit, pattable, nper);
        } else if (key == "sup") {
            sup = true;
            // The same call stands after the scan for a missing block, there with -1 in place of
            // the 0 before the unit. Both sup and vel work on icellwk and are told apart by the
            // last argument, 0 or -1.
            FELDIN4(state, icellwk, 0, SUP_NAME, 0, unit, linecount, 0);
        } else if (key == "vel") {
            vel = true;
            FELDIN4(state, icellwk, 0, VEL_NAME, 0, unit, linecount, -1);
        } else if (key == "bud" && sc.MAXBUDGET > 0) {
            zonefield = true;
            // Reached only when MAXBUDGET is above 0. Otherwise the header matches no branch, and
            // the scan skips the data lines one by one as non-headers.
            read_zones(state, unit, zones, zonetypes);
        } else if (key == "eof") {
            // Ends the loop through its condition, so anything after this header is not read.
            eof = true;
        }
        if (b == Block::read_error) report_scan_error(state, rhoname, at);
        // Leaves the scan but not the function: defaults and corrections below are still applied.
        if (b == Block::end_of_file) break;
    }

    // Missing blocks.
    if (!ite) {
        to_listing_then_console(state, common::list_directed_line(
                                           {"DATA NOT EXISTING in block ", ITE_TEXT, "    SET default !"}));
        // The same defaults that a present block gets for a missing MAXITER and substep number,
        // and equal weights of 0.5 for both implicit parts.
        sc.MAXITER = 20;
        sc.cno = 0.5;
        sc.cnoad = 0.5;
        sc.TSTEPCTL = 0.0;
        sc.MAXSUBSTEP = 50;
    }
    if (!rho) {  // water and air, so that no later step divides by an unset density
        to_listing_then_console(state, common::list_directed_line(
                                           {"DATA NOT EXISTING in block ", RHO_TEXT, "    SET default !"}));
        sd.DENS[0] = 1000.0;
        sd.VISC[0] = 0.001;
        sd.RHOGAS0 = AIR_DENSITY;
        sd.ETASATX = AIR_VISCOSITY;
    }
    if (!eof)
        to_listing_then_console(
            state, common::format_line(FMT_EOF_MISSING, {fixed_text(rhoname, NAME_LENGTH)}));
    // Gives the user time to see the messages, except in batch runs. Missing pat, sup, vel, rhp or
    // rht blocks do not cause the pause.
    if ((!ite || !eps || !rho || !zonefield || !eof) && sc.IBATCH == 0) wait_for_line();
    if (!pat) state.STEUERCOM.PATCURRENT.fill(0.0);
    if (!rhp) {
        // Both reference pressures are equal when the block is missing, like the two temperatures
        // further down.
        L.RHP_P0 = L.RHP_PMAX = 1.0;
        // The constants are rounded to single precision first: the double holds about 997.0599976,
        // not 997.06. Dropping the f would change results in the last digits.
        L.RHP_RHO0 = double(997.06f);
        L.RHP_RHOMAX = double(1001.5f);
        L.RHP_ETA0 = double(0.0008904f);
        L.RHP_ETAMAX = double(0.0008884f);
        L.RHP_OILRHO0 = 0.0;
        L.RHP_OILRHOMAX = 1000.0;
        L.RHP_OILETA0 = 0.0;
        L.RHP_OILETAMAX = 0.001;
    }
    if (!rht) {
        // Equal reference temperatures: every temperature factor is 1.
        if (sc.IHEAT == 1)
            to_listing_then_console(
                state, common::list_directed_line(
                           {"WARNING: Heat transport without block rht in file " +
                            std::string(common::trim(rhoname)) +
                            ": density and viscosity of the water do not change with "
                            "temperature !"}));
        // Both are taken from TCONST, so the equality holds exactly and does not depend on a typed
        // constant.
        L.RHT_T0 = L.RHT_TMAX = state.TEMPKON.TCONST;
        L.RHT_RHO0 = double(999.83f);
        L.RHT_RHOMAX = double(988.03f);
        L.RHT_ETA0 = double(0.001792f);
        L.RHT_ETAMAX = double(0.0005471f);
        L.RHT_OILRHO0 = 0.0;
        L.RHT_OILRHOMAX = 1000.0;
        L.RHT_OILETA0 = 0.0;
        L.RHT_OILETAMAX = 0.001;
    }
    // The fields are set up even without their blocks; -1 marks the missing block.
    if (!sup) FELDIN4(state, icellwk, 0, SUP_NAME, -1, unit, linecount, 0);
    if (!vel) FELDIN4(state, icellwk, 0, VEL_NAME, -1, unit, linecount, -1);

    // Tests and corrections of the values read.
    if (sd.eps_P < 0.0) sd.eps_P = double(0.01f);
    // Values of 0 or below and of 2 or above are replaced by 100. So 0.5 stays, while an omitted
    // value, read as 0, becomes 100.
    if (sc.COUPLTOL <= 0.0 || sc.COUPLTOL >= 2.0) sc.COUPLTOL = 100.0;
    // Runs over the components only, so a 0 for a quantity behind them is not changed here.
    for (int c = 0; c < std::min(sc.N_ncomp, MAXCOMP); ++c)
        if (sd.EPS[static_cast<std::size_t>(c)] == 0.0) sd.EPS[static_cast<std::size_t>(c)] = 1.0;

    auto& units = state.PAKETCOM.COMPUNIT;
    const int u0 = state.EINHEITCOM.COMPUNIT0;
    // Gives each component a unit number in sequence. With COMPUNIT0 50 and three components these
    // are 50, 51 and 52.
    for (int i = 1; i <= std::min(sc.N_ncomp, MAXCOMP); ++i)
        units[static_cast<std::size_t>(i - 1)] = u0 + i - 1;
    // The last transported quantity gets its unit by the same rule: as a fourth quantity in that
    // example it is 53. If it is itself a component, the same number is written again.
    if (sc.N_comptot >= 1 && sc.N_comptot <= MAXCOMP)
        units[static_cast<std::size_t>(sc.N_comptot - 1)] = u0 + sc.N_comptot - 1;
    // The second set starts at place MAXCOMP of the list and lies 100 above the first, giving 150,
    // 151 and 152 in the example.
    if (sc.IDUAL == 1)
        for (int i = 1; i <= std::min(sc.N_ncomp, MAXCOMP); ++i)
            units[static_cast<std::size_t>(MAXCOMP + i - 1)] = u0 + 100 + i - 1;

    // Has to come before the tests below, which rely on the sign and on the exact value 0.
    sc.TSTEPCTL = std::clamp(sc.TSTEPCTL, -1.0, 1.0);
    if (reacttype == 1) {
        to_console_then_listing(state, "");
        to_console_then_listing(state, common::list_directed_line(
                                           {"ATTENTION: ZERO-suppression not possible due to "
                                            "chemical reaction !"}));
        // The sign is what asks for the suppression, so only the sign is removed: -0.5 becomes 0.5
        // and keeps its size.
        sc.TSTEPCTL = std::fabs(sc.TSTEPCTL);
    }
    // Asked only when the value is exactly 0, as with an omitted word or a missing ite block, and
    // not when TRANS is n.
    if (sc.TSTEPCTL == 0.0 && state.SCHALTER.TRANS != 'n') {
        console::write(" Did you forget ZERO-suppression (y/N) ? ");
        const std::string answer = console::read_answer();
        // Only an answer starting with y or Y changes the value; an empty line counts as no.
        if (!answer.empty() && (answer[0] == 'y' || answer[0] == 'Y')) sc.TSTEPCTL = double(-0.99999f);
    }
    // Last safeguard for a block that was present but gave 0 or a negative number; the default for
    // a missing ite block is set further up.
    if (sc.MAXITER <= 0) sc.MAXITER = 20;
    if (sd.KEXP < 0.0) sd.KEXP = 0.0;
    if (sd.SALTDENS <= 0.0) sd.SALTDENS = 2200.0;
}

}  // namespace brisol
