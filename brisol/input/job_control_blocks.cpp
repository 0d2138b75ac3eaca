// IPINS1: the first pass over the transport job file name.rho.
#include "brisol/input/job_control_blocks.h"

#include <unistd.h>

#include <cstdlib>

#include "brisol/model/listing.h"
#include "brisol/model/value_check.h"
#include "brisol/input/job_file_syntax.h"
#include "brisol/input/word_splitters.h"
#include "common/console.h"
#include "common/edit_format.h"
#include "common/list_input.h"
#include "common/lower_case.h"
#include "common/paths.h"
#include "common/stop.h"
#include "common/units.h"

namespace brisol {
namespace console = common::console;
namespace fs = std::filesystem;

// Scans the transport job file once for its header lines and fills the run's shared state:
// switches, component counts, origin, temperatures, component names and phase lists. IPINS1 drives
// the scan and hands the con, bud and nam blocks to readers that take their own lines from the
// same unit, so the scan resumes where a block reader stopped. After the scan it writes a numbered
// copy of the file, then insists that a con block was found, and last checks the gas names. That
// check must come last because it needs both the component count from con and the names and phases
// from nam, which may stand in either order.
inline constexpr int IPINS1_STEPS = 10000;
/// Coordinates of the grid's origin (m): beyond +-1E9 no map projection reaches.
inline constexpr ValueRange ORIGIN_RANGE{-1.0e9, 1.0e9, true, true, "within -1E9..1E9", {},
                                         "finite"};
inline constexpr std::size_t NAME_ENTRY = 70;  ///< length of a COMPNAMES entry
inline constexpr std::size_t NAME_KEPT = 22;   ///< characters of a name that are stored

inline constexpr std::string_view FMT_INPUT_ERROR = "(' ERROR during Input from file ',A80)";
inline constexpr std::string_view FMT_GAS_WARNING =
    "(/,' WARNING: component ',A10,' is not in thermodynamics data bank !',/,"
    "'          all gas components used as ideal gas ! ')";
inline constexpr std::string_view FMT_GAS_TWICE = "(/,' Fatal ERROR: component ',A10,' more than once !',/)";
inline constexpr std::string_view CON_UNREADABLE =
    " ****  FATAL ERROR: during data input of keyword \"CON\" ! ";
inline constexpr std::string_view CON_MISSING =
    " ****  FATAL ERROR: keyword \"CON\" (job control) not existing in file ";
inline constexpr std::string_view CON_TOO_MANY =
    " ****  FATAL ERROR: keyword \"CON\": at most 100 components (99 with heat) !";
inline constexpr std::string_view HEAT_WITHOUT_TRANSPORT =
    " ERROR: Heat flow simulation need TRANSPORT-option !";
inline constexpr std::string_view BUDGET_ABOVE_9 =
    " WARNING: Maximum budget number must be lower than 10, Brisol has set equal 9 !";
inline constexpr std::string_view PHREEQC_MISSING =
    " **** WARNING: phreeqc should exist on the PATH (or in the file named by the "
    "environment variable PHREEQC) !";
inline constexpr std::string_view PHREEQC_DAT_MISSING =
    " **** ERROR: phreeqc.dat MUST exist in the job directory  !";

namespace {

// Waits for a line of input before ending the run with the error status, so the message stays
// readable in a console window. Callers rely on it not returning.
[[noreturn]] void pause_and_stop() {
    wait_for_line();
    common::stop_run(common::EXIT_ERROR);
}

// A word of the con lines as it is read: an empty word, and one that fills
// all 22 characters, read as "0".
std::string con_word(const std::string& word) {
    // The search for a blank tells a full word from a padded one: a word of 3 characters still has
    // blanks behind it and is kept, one without any blank is replaced. A missing number therefore
    // reads as 0 and a missing switch as the letter '0', which matches none of the letters tested
    // later.
    if (word.empty() || word[0] == ' ' || word.find(' ') == std::string::npos)
        return common::fixed_length("0", ZEILE11_WORD);
    return word;
}

// Reads the word list-directed into a one-character target, so a longer word such as "yes" counts
// by its first letter. A word that cannot be read ends in stop_conversion_error with the row.
char read_letter(const std::string& word, int row) {
    std::string text;
    if (common::read_list(word, {common::ReadTarget(text, 1)}) != common::IO_OK)
        stop_conversion_error("IPINS1", row, word);
    return text[0];
}

// The numeric counterpart of read_letter: T decides whether the word is read as an integer or a
// real, and the row serves only the error message.
template <class T>
T read_number(const std::string& word, int row) {
    T value{};
    if (common::read_list(word, {common::ReadTarget(value)}) != common::IO_OK)
        stop_conversion_error("IPINS1", row, word);
    return value;
}

// Reports to the listing and the console but does not stop the run. The caller leaves its loop
// afterwards, so whatever was read up to this row stays in the state.
void report_scan_error(State& state, std::string_view rhoname, int row) {
    const std::string first = common::format_line(FMT_INPUT_ERROR, {fixed_text(rhoname, NAME_LENGTH)});
    write_listing(state, state.STEUERCOM.LSTUNIT, first);
    write_listing(state, state.STEUERCOM.LSTUNIT,
                  common::list_directed_line({" Read-error in IPINS1, row l =", row}));
    console::write_line(first);
    console::write_line(common::list_directed_line({" Read-error in IPINS1 in row l =", row}));
    wait_for_line();
}

// Whether PHREEQC and its database can be found; stops the run when not.
void check_phreeqc(State& state) {
    // Cleared first, so the flag is true only after both the program and the database were found.
    state.ZEITCOM.PHREEQCEXE = false;
    // Any switch other than 'y' also zeroes NPHREEQ, overriding the number read from the con
    // block. The call must therefore come after that number is read.
    if (state.SCHALTER.PHREEQCSW != 'y') {
        state.PHRQZAHL.NPHREEQ = 0;
        return;
    }
    const auto program = find_phreeqc();
    const bool database = common::UnitTable::exists("phreeqc.dat");
    // Both findings are reported before the stop, so a user who lacks the program and the database
    // sees both messages in one run.
    if (!program) to_console_then_listing(state, PHREEQC_MISSING);
    if (!database) to_console_then_listing(state, PHREEQC_DAT_MISSING);
    if (program && database) {
        state.ZEITCOM.PHREEQCEXE = true;
        state.ZEITCOM.PHREEQCPATH = program->string();
        // Stored as an absolute path, so it still names the same file if the working directory
        // changes later.
        state.ZEITCOM.PHREEQCDB = std::filesystem::absolute("phreeqc.dat").string();
        to_console_then_listing(state, " PHREEQC is starting from path \"" + program->string() + "\" !");
        to_console_then_listing(state, "");
        return;
    }
    pause_and_stop();
}

// The con block: the two lines after the header.
void read_con_block(State& state, int unit) {
    auto& sc = state.STEUERCOM;
    auto& sw = state.SCHALTER;
    auto& tk = state.TEMPKON;
    std::string line;
    int row = 0;
    // The first of the two lines holds the switches. Without it there is nothing to run with, so a
    // failed read, end of file included, stops the run.
    if (read_rho_line(state, unit, line, row) != common::IO_OK) {
        to_console_then_listing(state, CON_UNREADABLE);
        pause_and_stop();
    }
    line = fixed_text(line, RHO_LINE);
    Zeile11Words words;
    sc.JOBCTL = 0;
    ZEILE11(line, words);
    // The capital letters must be looked at before the line is lowered, which is why the line is
    // split twice. Typing 'T' gives JOBCTL 99 while 't' leaves it 0, although both read the same
    // afterwards.
    const char typed = words[1][0];
    if (typed == 'S' || typed == 'G' || typed == 'T') {
        sc.JOBCTL = 99;
        console::write_line(
            " ATTENTION: You have prepared the job for permeability change with capital "
            "\"ANTP\" in file name.rho !");
        console::write_line(" Pay attention to input data under ##stress !");
        console::write_line();
    }
    // Lowering the line lets the later tests compare with small letters only; the words have to be
    // split again because the first split holds the typed case.
    common::LOWERN(line, static_cast<int>(RHO_LINE));
    ZEILE11(line, words);
    sw.PHREEQCSW = read_letter(con_word(words[0]), row);
    sw.FLOWALL = read_letter(con_word(words[1]), row);
    sw.STEPMODE = read_letter(con_word(words[2]), row);
    sw.TRANS = read_letter(con_word(words[3]), row);
    sw.TWEIGHT = read_letter(con_word(words[4]), row);
    sw.FLOWALL = 't';

    if (read_rho_line(state, unit, line, row) != common::IO_OK) {
        to_console_then_listing(state, CON_UNREADABLE);
        pause_and_stop();
    }
    line = fixed_text(line, RHO_LINE);
    common::LOWERN(line, static_cast<int>(RHO_LINE));
    ZEILE11(line, words);
    tk.TCONST = tk.TWELLBASE = tk.TREF = state.STEUERZUS.ZCONST = -1.0E10;
    // Takes the 1-based position of a word on the line, so w(1) is words[0], and applies the rule
    // for empty and overfull words.
    const auto w = [&](int n) { return con_word(words[static_cast<std::size_t>(n - 1)]); };
    sc.N_ncomp = read_number<int>(w(1), row);
    const char heat = read_letter(w(2), row);
    const char region = read_letter(w(3), row);
    const char phase = read_letter(w(4), row);
    state.PHRQZAHL.NPHREEQ = read_number<int>(w(5), row);
    tk.YORIGIN = read_number<double>(w(6), row);
    tk.XORIGIN = read_number<double>(w(7), row);
    tk.TCONST = read_number<double>(w(8), row);
    tk.TWELLBASE = read_number<double>(w(9), row);
    tk.TREF = read_number<double>(w(10), row);
    state.STEUERZUS.ZCONST = read_number<double>(w(11), row);

    // Reduces the switch to 'y' or 'n', so the test below can rely on 'n' for every other letter.
    if (sw.TRANS != 'y') sw.TRANS = 'n';
    sc.NTENSID = 0;
    sc.IHEAT = heat == 'y' || heat == 't' ? 1 : 0;
    double& zconst = state.STEUERZUS.ZCONST;
    // Accepts values above 0 and up to 2 only; anything else becomes 1. An omitted word reads as 0
    // and so gives 1, while 2.0 is kept and 2.5 becomes 1.
    if (zconst <= 0.0 || zconst > 2.0) zconst = 1.0;
    // Without transport the component count from the file is overridden by one quantity, and a
    // request for heat stops the run, since temperature is carried as one of the transported
    // quantities.
    if (sw.TRANS == 'n') {
        sc.N_ncomp = 1;
        sc.N_comptot = 1;
        if (sc.IHEAT == 1) {
            to_console_then_listing(state, HEAT_WITHOUT_TRANSPORT);
            pause_and_stop();
        }
        if (tk.TCONST < -100000.0) tk.TCONST = 10.0;
    } else {
        // The component-indexed lists hold 100 quantities, the temperature included.
        if (sc.N_ncomp < 0 || sc.N_ncomp + sc.IHEAT > MAXCOMP) {
            // The temperature takes one of the 100 places: 99 components with heat give 100 and
            // pass, 100 with heat give 101 and stop.
            to_console_then_listing(state, CON_TOO_MANY);
            pause_and_stop();
        }
        sc.N_comptot = sc.N_ncomp + sc.IHEAT;
        // Reached with zero components and no heat. Zero components with heat give one quantity
        // and are accepted, which allows a run for temperature alone.
        if (sc.N_comptot < 1)
            check_input_value(state, sc.LSTUNIT, {"IPINS1", unit, row},
                              "number of components N-ncomp", sc.N_ncomp, AT_LEAST_ONE);
        if (sc.IHEAT == 1) {
            // Temperature is the last quantity and is entered as a liquid one. With 3 components
            // and heat, N_comptot is 4 and slot 3 holds 4.
            state.KOMPLIST.LIQLIST[static_cast<std::size_t>(sc.N_comptot - 1)] = sc.N_comptot;
            if (tk.TWELLBASE < -100000.0) tk.TWELLBASE = 0.0;
            if (tk.TREF < -100000.0) tk.TREF = 0.0;
        }
    }
    // Coordinates of the grid's origin and the temperatures of the line, each
    // checked after its default (a value below -100000 marks one not given).
    const InputPlace place{"IPINS1", unit, row};
    check_input_value(state, sc.LSTUNIT, place, "origin YORIGIN", tk.YORIGIN, ORIGIN_RANGE);
    check_input_value(state, sc.LSTUNIT, place, "origin XORIGIN", tk.XORIGIN, ORIGIN_RANGE);
    for (const auto& [what, value] : {std::pair{"constant temperature TCONST", tk.TCONST},
                                      std::pair{"well base temperature", tk.TWELLBASE},
                                      std::pair{"reference temperature TREF", tk.TREF}})
        if (value >= -100000.0)
            check_input_value(state, sc.LSTUNIT, place, what, value, TEMPERATURE_RANGE);
    sc.IDUAL = region == 'd' ? 1 : 0;
    // Letters l, g and o give 0, 1 and 3; every other letter, an omitted word included, gives 2.
    sc.NPhase = phase == 'l' ? 0 : phase == 'g' ? 1 : phase == 'o' ? 3 : 2;
    check_phreeqc(state);
}

// The bud header, read again list-directed: the header word and MAXBUDGET.
// False when it does not read (a read error of the scan).
bool read_bud_header(State& state, int unit, const std::string& header) {
    std::string word;
    int maxbudget = 0;
    // The header word has to be read first to reach the number behind it; its text is not used
    // further.
    if (read_list_continuing(state, unit, header, {common::ReadTarget(word, 20), maxbudget}) !=
        common::IO_OK)
        return false;
    state.STEUERCOM.MAXBUDGET = maxbudget;
    // Larger values are cut, not refused: 12 becomes 9 with a warning and the scan goes on.
    // Negative values pass here and are raised to 0 at the end of IPINS1.
    if (maxbudget > 9) {
        state.STEUERCOM.MAXBUDGET = 9;
        to_console_then_listing(state, BUDGET_ABOVE_9);
        wait_for_line();
    }
    return true;
}

// The nam block: one component per line, number, name and phase letter.
void read_nam_block(State& state, int unit, std::span<std::string> names) {
    auto& kl = state.KOMPLIST;
    std::string line;
    Zeile11Words words;
    // Takes at most 100 lines, and a line ignored for its number counts as one of them. The block
    // ends earlier at a line starting with '#' or 'c', or when a read fails; names stored by then
    // remain.
    for (int n = 0; n < MAXCOMP; ++n) {
        int row = 0;
        if (read_rho_line(state, unit, line, row) != common::IO_OK) return;
        line = fixed_text(line, RHO_LINE);
        common::LOWERN(line, static_cast<int>(RHO_LINE));
        const char first = line[0];
        if (first == '#' || first == 'c' || first == 'C') {
            // Gives the line back so that the scan in IPINS1 reads it again; otherwise a keyword
            // header directly behind the names would be lost.
            step_back_rho(state, unit);
            return;
        }
        ZEILE11(line, words);
        const int k = read_number<int>(words[0], row);
        // The number is checked against the size of the lists, not against N_ncomp, because the
        // con block may come later in the file. It must be checked before it serves as an index.
        if (k < 1 || k > MAXCOMP) {
            to_console_then_listing(
                state, common::list_directed_line({" ERROR in IPINS1: component number", k,
                                                   " outside 1 to 100, row l =", row,
                                                   ", line ignored !"}));
            wait_for_line();
            continue;
        }
        std::string name;
        if (common::read_list(words[1], {common::ReadTarget(name, NAME_KEPT)}) != common::IO_OK)
            stop_conversion_error("IPINS1", row, words[1]);
        const char phase = read_letter(words[2], row);
        std::string& entry = names[static_cast<std::size_t>(k - 1)];
        // Brought to its full length first, so the replacement of the leading characters works on
        // an entry of known size.
        entry = common::fixed_length(entry, NAME_ENTRY);
        entry.replace(0, NAME_KEPT, name);
        const std::size_t slot = static_cast<std::size_t>(k - 1);
        // Each list stores the component's own number in its slot, so component 5 puts 5 in slot 4
        // of one list. Zero means the component is not of that phase; a letter other than g, l or
        // s leaves all three lists unchanged.
        if (phase == 'g') kl.GASLIST[slot] = k;
        if (phase == 'l') kl.LIQLIST[slot] = k;
        if (phase == 's') kl.SOLIDLIST[slot] = k;
    }
}

// The name of the numbered copy: name.rho's name with "_error.rho" written
// after the input path and the job name.
std::string copy_name(const State& state, std::string_view rhoname) {
    const std::string_view name = common::trim_right(rhoname);
    // Length of path plus job name, with NINPATH counted one too high: NINPATH 3 and LJOBNAME 5
    // keep the first 7 characters.
    std::size_t stem = static_cast<std::size_t>(std::max(state.STEUERCOM.NINPATH - 1, 0) +
                                                std::max(state.STEUERCOM.LJOBNAME, 0));
    // If the lengths give no usable stem, the name itself decides: a ".rho" ending in either case
    // is cut off, and a name without it is kept whole. Thus "test.RHO" gives "test_error.rho".
    if (stem == 0 || stem > name.size())
        stem = name.size() >= 4 && common::lower_copy(name.substr(name.size() - 4)) == ".rho"
                   ? name.size() - 4
                   : name.size();
    return std::string(name.substr(0, stem)) + "_error.rho";
}

// Writes name_error.rho: every line of name.rho with its row number.
void write_numbered_copy(State& state, int unit, std::string_view rhoname) {
    const int copyunit = state.EINHEITCOM.RHOCOPYUNIT;
    state.units.open_or_stop(copyunit, copy_name(state, rhoname), common::OpenStatus::replace);
    // The scan has left the unit somewhere behind the start, so the copy must rewind it. Its
    // position is lost, which is why the copy is made only after the scan.
    rewind_rho(state, unit);
    std::string line;
    for (;;) {
        int row = 0;
        const int status = read_rho_line(state, unit, line, row);
        if (status == common::IO_END) break;
        // A read error ends the copy but not the run; the lines written so far stay in the file,
        // which is closed below.
        if (status != common::IO_OK) {
            console::write_line(common::list_directed_line({"ERROR during COPYing file name.rho !"}));
            wait_for_line();
            break;
        }
        state.units.write(copyunit, FMT_NUMBERED_COPY, {row, fixed_text(line, RHO_LINE)});
    }
    state.units.close(copyunit);
}

bool is_gas(const State& state, int k) { return state.KOMPLIST.GASLIST[static_cast<std::size_t>(k - 1)] != 0; }

// Compares gas components with the names in GASNAMES, then looks for gases entered twice. Only
// components 1 to N_ncomp are looked at, so a temperature quantity behind them is left out.
void check_gas_names(State& state, std::span<std::string> names) {
    auto& sc = state.STEUERCOM;
    for (int k = 1; k <= sc.N_ncomp; ++k) {
        if (!is_gas(state, k)) continue;
        const std::string name = common::fixed_length(names[static_cast<std::size_t>(k - 1)], NAME_ENTRY);
        bool known = false;
        // The bank name is brought to 10 characters, so its trailing blanks take part in the
        // search: a name of 3 letters must be followed by 7 blanks in the entry. A longer word
        // that merely begins with it does not match. Empty bank entries are skipped, as they would
        // match the blank part of an entry.
        for (std::string_view gas : GASNAMES)
            if (!gas.empty() && name.find(common::fixed_length(gas, 10)) != std::string::npos)
                known = true;
        if (known) continue;
        to_console_then_listing(state, FMT_GAS_WARNING, {name.substr(0, 10)});
        // Counts the unknown gases downwards from -101: starting from 0, one unknown gas gives
        // -101 and three give -103.
        sc.IREALGAS = sc.IREALGAS == 0 ? -101 : sc.IREALGAS - 1;
    }
    // The search for duplicates runs only while IREALGAS is 0, so a single unknown gas already
    // switches it off.
    if (sc.IREALGAS != 0 || sc.N_ncomp <= 0) return;
    for (int k = 1; k <= sc.N_ncomp; ++k) {
        if (!is_gas(state, k)) continue;
        const std::string name = common::fixed_length(names[static_cast<std::size_t>(k - 1)], NAME_ENTRY);
        // Compares with all components, not only gases: a gas that shares its full 70-character
        // entry with a liquid or solid also stops the run.
        for (int m = 1; m <= sc.N_ncomp; ++m) {
            if (m == k || common::fixed_length(names[static_cast<std::size_t>(m - 1)], NAME_ENTRY) != name)
                continue;
            to_console_then_listing(state, FMT_GAS_TWICE, {name.substr(0, 10)});
            pause_and_stop();
        }
    }
}

}  // namespace

// Clears the lists and names before reading, so nothing of an earlier call survives. The names
// span must hold at least 100 entries, whatever N_ncomp turns out to be. A unit number of 0 or
// less skips the scan and therefore ends in the stop for a missing con block.
void IPINS1(State& state, std::string_view rhoname, std::span<std::string> names) {
    auto& sc = state.STEUERCOM;
    VERIFY(names.size() >= static_cast<std::size_t>(MAXCOMP), "COMPNAMES holds 100 names");
    state.KOMPLIST.LIQLIST.fill(0);
    state.KOMPLIST.GASLIST.fill(0);
    state.KOMPLIST.SOLIDLIST.fill(0);
    for (std::size_t k = 0; k < static_cast<std::size_t>(MAXCOMP); ++k)
        names[k].assign(NAME_ENTRY, ' ');
    sc.ISALT = 0;

    const int unit = state.PAKETCOM.RHOUNIT;
    bool con_found = false;
    if (unit > 0) {
        rewind_rho(state, unit);
        std::string line;
        for (int step = 1;; ++step) {
            int row = sc.LROW;
            // Bounds the scan at 10000 passes. Lines taken by the block readers do not count,
            // since only this loop advances step.
            if (step > IPINS1_STEPS) {
                report_scan_error(state, rhoname, row);
                break;
            }
            const int status = read_rho_line(state, unit, line, row);
            if (status == common::IO_END) break;
            if (status != common::IO_OK) {
                report_scan_error(state, rhoname, row);
                break;
            }
            if (!is_header_line(line)) continue;  // comments and other lines
            if (keyword_matches(line, "con")) {
                read_con_block(state, unit);
                con_found = true;
            } else if (keyword_matches(line, "sol") || keyword_matches(line, "cto")) {
                // The two branches make the result independent of the order of the blocks: sol or
                // cto sets -1 only if nothing was set, while sal raises 0 or -1 to 1. Once 1, it
                // stays.
                if (sc.ISALT == 0) sc.ISALT = -1;
            } else if (keyword_matches(line, "sal")) {
                if (sc.ISALT <= 0) sc.ISALT = 1;
            } else if (keyword_matches(line, "bud")) {
                if (!read_bud_header(state, unit, line)) {
                    report_scan_error(state, rhoname, row);
                    break;
                }
            } else if (keyword_matches(line, "nam")) {
                read_nam_block(state, unit, names);
            }
        }
        // Also written after a scan that ended in an error, and before the con check, so the user
        // has row numbers to look up even when the run stops next.
        write_numbered_copy(state, unit, rhoname);
    }
    if (!con_found) {
        to_console_then_listing(state, std::string(CON_MISSING) +
                                           std::string(common::trim_right(rhoname)) + " !");
        pause_and_stop();
    }
    if (sc.MAXBUDGET < 0) sc.MAXBUDGET = 0;
    check_gas_names(state, names);
}

std::optional<fs::path> find_phreeqc() {
    // The test for a regular file is needed because a directory can pass the execute check too.
    // The error code keeps a path that cannot be examined from throwing; it simply counts as not
    // found.
    const auto executable = [](const fs::path& p) {
        std::error_code ec;
        return fs::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0;
    };
    // A non-empty PHREEQC decides alone: if it names no executable file the result is empty and
    // PATH is not tried, so a mistyped setting does not silently start another program.
    if (const char* given = std::getenv("PHREEQC"); given && *given) {
        const fs::path p = fs::absolute(given);
        if (executable(p)) return p;
        return std::nullopt;
    }
    const char* path = std::getenv("PATH");
    std::string_view dirs = path ? path : "";
    // Takes the entries of PATH in order and returns the first hit. The rest is cut off before the
    // entry is tested, so skipping one with continue still moves on.
    while (!dirs.empty()) {
        const std::size_t colon = dirs.find(':');
        const std::string_view dir = dirs.substr(0, colon);
        dirs = colon == std::string_view::npos ? std::string_view{} : dirs.substr(colon + 1);
        // Empty and relative entries would find a program in the job folder.
        if (dir.empty() || dir.front() != '/') continue;
        const fs::path p = fs::path(dir) / "phreeqc";
        if (executable(p)) return p;
    }
    return std::nullopt;
}

}  // namespace brisol
