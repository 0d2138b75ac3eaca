// Reader of the species data file: the count pass, the store pass with the
// parse of its general part, and the gas specific-heat section.
#include "brisol/properties/substance_data.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "brisol/model/listing.h"
#include "brisol/properties/property_access.h"
#include "common/console.h"
#include "common/constants.h"
#include "common/edit_format.h"
#include "common/list_input.h"
#include "common/lower_case.h"
#include "common/paths.h"
#include "common/stop.h"

namespace brisol {

namespace {

// Bounds the count pass on a file without "#eof"; reaching it is treated like the end of the file.
constexpr int MAXLINES = 100000;     // lines counted at most
constexpr int LINELENGTH = 200;      // stored characters of a line
constexpr int MAXBLOCKLINES = 1000;  // lines examined per "mol" or "gas" block

constexpr std::string_view FMT_NOT_FOUND =
    "(/,' Data File \"ChemischeSpezies.dat\" not existing !',/,' STOP and copy it in ',A,"
    "' or in the actual directory !')";
constexpr std::string_view FMT_READ_ERROR =
    "(' *******  ERROR during READ \"ChemischeSpezies.dat\", in row = ',I6,/)";
constexpr std::string_view FMT_WORD_ERROR =
    "(1X,'******** ERROR in \"ChemischeSpezies.dat\" , row=',I6,', #Dataword is false !')";
constexpr std::string_view FMT_DATE_ERROR =
    "(1X,'******** ERROR in \"ChemischeSpezies.dat\", row=',I6,', #Datum is false !')";
constexpr std::string_view FMT_DATE_DIFFERS =
    "(/,' File: ',A80,/,' has the actual date: ',I2,'.',I2,'.',I4,', Is that OK ? ',/,"
    "' If YES: Go on with RETURN, if NOT: STOP and correct the file !')";
constexpr std::string_view TXT_TOO_MANY_SPECIES =
    " ERROR in subroutine \"chemspec\": more than MAXCOMP0 species !";
constexpr std::string_view TXT_TOO_MANY_GASES =
    " ERROR in ChemischeSpecies.dat - Gas, zu viele Zeilen !";
constexpr std::string_view FMT_SUCCESS =
    "(' Chemical data have been red successfully in ',I6,' rows !',/)";

constexpr std::string_view FMT_CP_MISSING_CODE =
    "(/,' WARNING: Gas component no. ',I2,' is not in \"ChemischeSpezies.dat\" included, "
    "air-data are set for this component !')";
constexpr std::string_view FMT_CP_READ_ERROR =
    "(' *****  ERROR during READ of \"chemspez-spec.heat\", row = ',I5,/)";
constexpr std::string_view FMT_CP_SUCCESS =
    "(' Specific heat of gases have been red successfully in ',I4,' rows !',/)";
constexpr std::string_view TXT_CP_STORE_FULL =
    " ERROR: Not enough memory space for specific heats in \"ChemischeSpezies.dat\", "
    "maximum=20000 !";

// Positions outside the line read as blanks, so a short line behaves like a padded fixed-width
// record and callers need no length checks.
char column(std::string_view line, std::size_t col) {
    return col >= 1 && col <= line.size() ? line[col - 1] : ' ';
}

// Columns a to b of a line, blank-padded.
std::string columns(std::string_view line, std::size_t a, std::size_t b) {
    std::string out;
    for (std::size_t c = a; c <= b; ++c) out += column(line, c);
    return out;
}

// Only the blank character counts as empty here; a tab makes the range non-blank.
bool blank_columns(std::string_view line, std::size_t a, std::size_t b) {
    for (std::size_t c = a; c <= b; ++c)
        if (column(line, c) != ' ') return false;
    return true;
}

// The target's type selects the overload. Both return false on text that is not a number and leave
// the reporting to the caller.
bool read_word(std::string_view word, double& value) {
    return common::parse_fortran_real(word, value);
}

bool read_word(std::string_view word, int& value) {
    long long v = 0;
    if (!common::parse_fortran_int(word, v)) return false;
    value = int(v);
    return true;
}

// Opens the species data file from the data folder, the working directory or
// the job directory, the first that exists; false when none does.
bool open_species_file(State& st, int unit) {
    const std::string folder = substance_data_folder();
    std::vector<std::string> candidates;
    // An empty folder must be skipped, because back() has no character to look at in an empty
    // string.
    if (!folder.empty()) {
        std::string name = folder;
        if (name.back() != '/' && name.back() != '\\') name += '/';
        candidates.push_back(name + std::string(SPECIES_FILE_NAME));
    }
    candidates.emplace_back(SPECIES_FILE_NAME);
    // INPATH is joined as it stands, so it has to end with its own separator.
    candidates.push_back(st.NAMENCOM.INPATH + std::string(SPECIES_FILE_NAME));
    for (const std::string& name : candidates) {
        if (!common::UnitTable::exists(name)) continue;
        // A file that exists but cannot be opened does not end the search; the next candidate is
        // tried.
        if (st.units.open(unit, name, common::OpenStatus::old_file) == 0) return true;
    }
    return false;
}

// Count pass: the lines up to "#eof" and the lines of the three section headers.
void count_pass(State& st, PropertyTables& pt, int& nlines, int& LCPLUFT, int& LTHERMO,
                int& LREALGA, int unit) {
    SpeciesData& sp = pt.SPECIES;
    // The species store is emptied in this pass and not in the store pass, so pass 0 must come
    // first whenever the file is read again. NCPPLACES is the fill level of CPTAB and goes back to
    // 0 with it.
    for (auto& name : sp.spezi) name.clear();
    sp.molmasse.fill(0.0);
    sp.NSPECIES = 0;
    sp.CPTAB.fill(0.0);
    sp.NCPPLACES = 0;
    for (auto& entry : sp.GASTABIDX) entry.fill(0);
    for (int s = 1; s <= NGASSLOTS; ++s) {
        sp.GASDATA[s].fill(0.0);
        sp.GASNAME[s].clear();
    }
    sp.NGASLINES = 0;
    sp.NWAT = 0;
    LCPLUFT = LTHERMO = LREALGA = 0;
    nlines = 1;

    if (!open_species_file(st, unit)) {
        to_listing_then_console(st, FMT_NOT_FOUND, {substance_data_folder()});
        wait_for_line();
        return;
    }
    std::string record;
    int n = 0;
    for (;;) {
        if (n >= MAXLINES) {
            // Without "#eof" the count is one past the last record: 50 records give 51, while
            // "#eof" on record 50 gives 50.
            nlines = n + 1;
            break;
        }
        const int status = st.units.read_record(unit, record);
        if (status == common::IO_END) {
            nlines = n + 1;
            break;
        }
        // Counted before the status is tested so that the message names the record that failed.
        ++n;
        if (status != common::IO_OK) {
            to_listing_then_console(st, FMT_READ_ERROR, {n});
            wait_for_line();
            nlines = n;
            break;
        }
        // Padded to eight characters and lower-cased, so the headers match in either case and on
        // short lines. If a header occurs twice, the later line number stands.
        std::string head = columns(record, 1, 8);
        common::LOWERN(head, 8);
        if (head == "##cpluft") LCPLUFT = n;
        if (head == "##thermo") LTHERMO = n;
        if (head == "##realga") LREALGA = n;
        if (head.compare(0, 4, "#eof") == 0) {
            nlines = n;
            break;
        }
    }
    // The store pass reads from the first record and relies on this.
    st.units.rewind(unit);
}

// Parse of the general part: the date, species, gas and water vapour blocks.
void parse_general_part(State& st, PropertyTables& pt, int maxspecies, std::span<double> molmasse,
                        std::span<std::string> spezi, const std::vector<std::string>& lines,
                        int limit, int unit, int day, int month, int year) {
    SpeciesData& sp = pt.SPECIES;
    // The smallest of the four limits protects the caller's two spans as well as the fixed species
    // count.
    const int species_cap = std::min({maxspecies, MAXCOMP0, int(spezi.size()), int(molmasse.size())});
    int counter = 0;  // lines examined at block level
    int nspecies = 0;
    // File records go to slots 101 and up; the lower slots are indexed by component number, as in
    // read_gas_specific_heats.
    int slot = 100;
    int i = 1;
    auto word_error = [&]() {
        to_listing_then_console(st, FMT_WORD_ERROR, {counter});
        wait_for_line();
    };
    while (i <= limit) {
        const std::string& header = lines[std::size_t(i - 1)];
        ++counter;
        // From here on i is the line after the header, which is where the blocks below start to
        // read.
        ++i;
        if (column(header, 1) != '#') continue;  // comments and loose lines
        const std::string key = columns(header, 2, 4);
        if (key == "dat") {
            if (i > limit) break;
            ++counter;
            int d = 0, m = 0, y = 0;
            const int status = common::read_list(lines[std::size_t(i - 1)], {d, m, y});
            ++i;
            if (status != common::IO_OK) {
                to_listing_then_console(st, FMT_DATE_ERROR, {counter});
                wait_for_line();
            } else if (d != day || m != month || y != year) {
                // The message prints the name with A80, so it is padded to that width.
                const std::string file = st.units.file_of(unit).value_or(SPECIES_FILE_NAME).string();
                to_listing_then_console(st, FMT_DATE_DIFFERS,
                                        {common::fixed_length(file, 80), d, m, y});
                wait_for_line();
            }
        } else if (key == "mol" || key == "gas") {
            const bool gas = key == "gas";
            int examined = 0;
            while (i <= limit && examined < MAXBLOCKLINES) {
                const std::string& line = lines[std::size_t(i - 1)];
                // The loop leaves i on the new header so that the outer loop can interpret it.
                if (column(line, 1) == '#') break;  // the next header
                ++examined;
                ++i;
                // A line whose first ten columns are blank is skipped even if it has text further
                // right, so an entry has to begin within these columns.
                if (column(line, 1) == '*' || blank_columns(line, 1, 10)) continue;
                const std::array<std::string, 20> words = split_species_line(line);
                if (!gas) {
                    ++nspecies;
                    if (nspecies > species_cap) {
                        common::console::write_line(TXT_TOO_MANY_SPECIES);
                        wait_for_line();
                        // The surplus line has already been consumed, so the block is read to its
                        // end and each further species is reported too.
                        continue;
                    }
                    // The name is stored and counted before its mass is read. If the mass is
                    // unreadable the species stays in the list with the mass that pass 0 set to 0.
                    spezi[std::size_t(nspecies - 1)] = words[0].substr(0, 10);
                    sp.NSPECIES = nspecies;
                    double mass = 0.0;
                    if (!read_word(words[1], mass)) {
                        word_error();
                        continue;
                    }
                    molmasse[std::size_t(nspecies - 1)] = mass;
                } else {
                    ++slot;
                    if (slot > NGASSLOTS) {
                        common::console::write_line(TXT_TOO_MANY_GASES);
                        wait_for_line();
                        continue;
                    }
                    sp.GASNAME[slot] = words[0].substr(0, 10);
                    sp.NGASLINES = slot - 100;
                    // The seven numbers are words 1 to 7, after the name in word 0. An unreadable
                    // one ends the record, and that field and those after it keep the 0 from pass
                    // 0.
                    for (int f = 0; f < 7; ++f) {
                        double value = 0.0;
                        if (!read_word(words[std::size_t(f + 1)], value)) {
                            word_error();
                            break;
                        }
                        // The heat capacity is scaled by 1000 to J/(kg K), the unit
                        // store_air_table and the lookups work in.
                        sp.GASDATA[slot][f] = f == GAS_CP ? value * 1000.0 : value;
                    }
                }
            }
        } else if (key == "wat") {
            if (i > limit) break;
            int nrows = 0;
            const bool ok = read_word(split_species_line(lines[std::size_t(i - 1)])[0], nrows);
            ++i;
            if (!ok) {
                word_error();
                continue;
            }
            // The count is clamped to the array, but the loop below still steps over the full
            // number of rows so that parsing goes on at the line after them.
            sp.NWAT = std::clamp(nrows, 0, MAXWATROWS);
            for (int r = 1; r <= nrows && i <= limit; ++r, ++i) {
                if (r > MAXWATROWS) continue;
                const auto words = split_species_line(lines[std::size_t(i - 1)]);
                double t = 0.0, p = 0.0;
                if (!read_word(words[0], t) || !read_word(words[1], p)) {
                    // An unreadable row leaves its place in WATPSAT as it was, and NWAT still
                    // includes it.
                    word_error();
                    continue;
                }
                sp.WATPSAT[std::size_t(r - 1)] = {t, p * common::PA_PER_BAR};
            }
        } else if (key == "end" || key == "eof") {
            break;
        }
    }
}

// Store pass: the lines before "##realga" into the line store, then the parse.
void store_pass(State& st, PropertyTables& pt, int maxspecies, std::span<double> molmasse,
                std::span<std::string> spezi, std::vector<std::string>& lines, int LCPLUFT,
                int LREALGA, int unit, int day, int month, int year) {
    const int nstore = std::max(0, LREALGA - 2);
    if (nstore > 0 && st.units.is_open(unit)) {
        // A store that is too short grows to a few lines more than needed, and the extra ones are
        // empty. A longer store keeps its size, so its size alone does not tell how many lines
        // were read.
        if (lines.size() < std::size_t(nstore)) lines.resize(std::size_t(LREALGA + 10));
        std::string record;
        for (int n = 1; n <= nstore; ++n) {
            if (st.units.read_record(unit, record) != common::IO_OK) {
                to_listing_then_console(st, FMT_READ_ERROR, {n});
                wait_for_line();
                // A record that the count pass went over must be readable again; if it is not, the
                // run ends, because the parsers would otherwise work on incomplete lines.
                common::stop_run(common::EXIT_ERROR);
            }
            // Cut before lower-casing, which works on the same fixed length.
            if (record.size() > std::size_t(LINELENGTH)) record.resize(LINELENGTH);
            common::LOWERN(record, LINELENGTH);
            lines[std::size_t(n - 1)] = record;
        }
    }
    // Keeps the parser inside the stored lines and ahead of the specific-heat blocks. With a
    // closed unit the limit is 0 and nothing is parsed.
    const int limit = std::min(LCPLUFT, st.units.is_open(unit) ? nstore : 0);
    parse_general_part(st, pt, maxspecies, molmasse, spezi, lines, limit, unit, day, month, year);
    to_listing_then_console(st, FMT_SUCCESS, {LCPLUFT});
}

// The constant specific-heat table of a gas without data: the air record's
// value (or 1000 J/(kg K)) from -30 to 300 °C and from 1.0E5 to 5.0E7 Pa.
void store_air_table(State& st, SpeciesData& sp, int k) {
    int air = 0;
    // The name can be compared in lower case because the store pass lowered the lines before they
    // were split. The first match wins.
    for (int s = 101; s <= NGASSLOTS && air == 0; ++s)
        if (sp.GASNAME[s] == "luft") air = s;
    double cp = 1000.0;
    if (air > 0) {
        // The whole air record replaces that of component k, so its other gas properties are those
        // of air as well.
        sp.GASDATA[k] = sp.GASDATA[air];
        cp = sp.GASDATA[air][GAS_CP];
    }
    if (sp.NCPPLACES + 9 > CPTABSIZE) {
        to_console_then_listing(st, TXT_CP_STORE_FULL);
        wait_for_line();
        common::stop_run(common::EXIT_ERROR);
    }
    const int first = sp.NCPPLACES + 1;
    // Three rows of three: a corner, then the temperatures in the first row, and a pressure at the
    // start of each following row. This is the layout INTPOL reads, and with equal entries it
    // returns cp at any temperature and pressure.
    const double table[9] = {0.0, -30.0, 300.0, 1.0E5, cp, cp, 5.0E7, cp, cp};
    std::copy(table, table + 9, sp.CPTAB.begin() + (first - 1));
    sp.NCPPLACES += 9;
    // First and last place count from 1; specific_heat_of_gas gets the columns back from them,
    // here 9 / 3 = 3.
    sp.GASTABIDX[std::size_t(k - 1)][CP_FIRST] = first;
    sp.GASTABIDX[std::size_t(k - 1)][CP_LAST] = first + 8;
    sp.GASTABIDX[std::size_t(k - 1)][CP_ROWS] = 3;
}

// Reads the specific-heat block whose header is stored line `h` into the
// table of component k: n data lines of m pressures per temperature.
void read_cp_block(State& st, SpeciesData& sp, const std::vector<std::string>& lines, int nstored,
                   int h, int k) {
    // Callers do not test for a failure; they rely on stop_run not returning.
    auto fail = [&](int row) {
        to_listing_then_console(st, FMT_CP_READ_ERROR, {row});
        wait_for_line();
        common::stop_run(common::EXIT_ERROR);
    };
    if (h + 1 > nstored) fail(h + 1);
    int n = 0, m = 0;
    // Line numbers count from 1, so index h is the line after the header, which holds the two
    // counts.
    if (common::read_list(lines[std::size_t(h)], {n, m}) != common::IO_OK) fail(h + 1);
    // An empty block leaves the component without a table, and specific_heat_of_gas then falls
    // back on its GAS_CP value.
    if (n <= 0 || m <= 0) return;
    // With 12 data lines and 4 pressures there are 3 temperatures, so the table has 4 columns and
    // 5 rows, 20 places with the axes.
    const int ntemp = n / m;
    const int ncols = ntemp + 1;
    const int nrows = m + 1;
    const int size = ncols * nrows;
    if (sp.NCPPLACES + size > CPTABSIZE) {
        to_console_then_listing(st, TXT_CP_STORE_FULL);
        wait_for_line();
        common::stop_run(common::EXIT_ERROR);
    }
    const int first = sp.NCPPLACES + 1;
    double* table = sp.CPTAB.data() + (first - 1);
    std::fill(table, table + size, 0.0);
    for (int l = 0; l < n; ++l) {
        // The header is line h and the counts are on h + 1, so the data begin on h + 2.
        const int row = h + 2 + l;
        if (row > nstored) fail(row);
        double t = 0.0, p = 0.0, cp = 0.0;
        if (common::read_list(lines[std::size_t(row - 1)], {t, p, cp}) != common::IO_OK) fail(row);
        // Pressure runs fastest. With 4 pressures, data line l = 5 belongs to the second
        // temperature and the second pressure.
        const int it = l / m;  // temperature number - 1
        const int ip = l % m;  // pressure number - 1
        // If n is not a multiple of m, the lines after the last full temperature are read but not
        // stored: of 14 lines with 4 pressures, the last two.
        if (it >= ntemp) continue;
        table[it + 1] = t;
        table[(ip + 1) * ncols] = p * common::PA_PER_BAR;
        table[(ip + 1) * ncols + it + 1] = cp * 1000.0;
    }
    // The places are claimed and the index is set after the block has been read completely.
    sp.NCPPLACES += size;
    sp.GASTABIDX[std::size_t(k - 1)][CP_FIRST] = first;
    sp.GASTABIDX[std::size_t(k - 1)][CP_LAST] = first + size - 1;
    sp.GASTABIDX[std::size_t(k - 1)][CP_ROWS] = nrows;
}

}  // namespace

std::string substance_data_folder() {
    // A variable that is set but empty counts as not set.
    if (const char* env = std::getenv("BRISOL_DATA"); env != nullptr && *env != '\0') return env;
#if defined(BRISOL_BUILD_DIR) && defined(BRISOL_SOURCE_DATA_DIR)
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::string build = BRISOL_BUILD_DIR;
    // The source folder is chosen when the path of the running program begins with the build
    // folder; if the link cannot be read, the installed folder is used.
    if (!ec && exe.string().compare(0, build.size(), build) == 0) return BRISOL_SOURCE_DATA_DIR;
#endif
    return common::installed_data_folder("brisol").string();
}

std::array<std::string, 20> split_species_line(std::string_view line) {
    std::array<std::string, 20> words;
    // Absent words are "0" so that a numeric column missing at the end of a line reads as zero and
    // not as an error.
    words.fill("0");
    line = line.substr(0, LINELENGTH);
    std::size_t p = line.find_first_not_of(" ,");
    if (p == std::string_view::npos) return words;
    line.remove_prefix(p);
    const std::size_t last = std::size_t(LINELENGTH - 1);  // a word starts before the last column
    std::size_t pos = 0;
    for (std::size_t w = 0; w < words.size(); ++w) {
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == ',')) ++pos;
        // A word that would begin in the last possible column is left out, so the split ends one
        // character before the line limit.
        if (pos >= line.size() || pos >= last) break;
        std::size_t end = pos;
        while (end < line.size() && line[end] != ' ' && line[end] != ',') ++end;
        // Blanks and commas separate alike, and a run of them counts once: "n2, 28.01" gives "n2"
        // and "28.01", and the other 18 words stay "0".
        words[w] = std::string(line.substr(pos, std::min<std::size_t>(end - pos, 20)));
        if (end - pos > 20) break;
        pos = end;
    }
    return words;
}

void chemspec(State& st, PropertyTables& pt, int pass, int maxspecies,
              std::span<double> molmasse, std::span<std::string> spezi,
              std::vector<std::string>& lines, int& nlines, int& LCPLUFT, int& LTHERMO,
              int& LREALGA, int unit, int day, int month, int year) {
    // Pass 0 must run first: it opens and rewinds the unit, clears the arrays pass 1 fills, and
    // returns the header lines that the caller hands back in pass 1.
    if (pass == 0) {
        count_pass(st, pt, nlines, LCPLUFT, LTHERMO, LREALGA, unit);
        for (auto& name : spezi) name.clear();
        std::fill(molmasse.begin(), molmasse.end(), 0.0);
    } else {
        store_pass(st, pt, maxspecies, molmasse, spezi, lines, LCPLUFT, LREALGA, unit, day, month,
                   year);
    }
}

void read_gas_specific_heats(State& st, PropertyTables& pt, const std::vector<std::string>& lines,
                             int LCPLUFT, int LTHERMO) {
    SpeciesData& sp = pt.SPECIES;
    // The method works in two steps: it first notes for each component which block it waits for,
    // then walks the stored lines once and serves the waiting components at each header.
    for (auto& code : sp.CPCODE) code = "000";
    sp.CPSTATE.fill(CpState::none);
    const int ncomp = st.STEUERCOM.N_ncomp;
    int ngas = 0;
    if (st.SCHALTER.TRANS != 'n') {
        for (int k = 1; k <= ncomp; ++k) {
            if (!props::in_gas_list(st, k)) continue;
            ++ngas;
            if (k > NCPCODES) continue;  // the code table holds one slot per component
            const double code = sp.GASDATA[k][GAS_TABCODE];
            if (code > 0.0) {
                // Formatted to three characters because it is compared with columns 2 to 4 of a
                // header: 101 becomes "101", and 7 becomes two blanks and a 7.
                sp.CPCODE[std::size_t(k - 1)] = common::format_line("(I3)", {int(code)});
                sp.CPSTATE[std::size_t(k - 1)] = CpState::waiting;
            } else {
                sp.CPSTATE[std::size_t(k - 1)] = CpState::no_data;
                to_console_then_listing(st, FMT_CP_MISSING_CODE, {k});
            }
        }
    }
    // Without a gas component, slot 1 is made to wait for block "101", so that a job with NPhase
    // set still gets one table.
    if (st.STEUERCOM.NPhase != 0 && ngas == 0) {
        sp.CPSTATE[0] = CpState::waiting;
        sp.CPCODE[0] = "101";
    }
    // The scan meets many headers, and without this flag each of them would add another nine
    // places for the same component.
    std::array<bool, NCPCODES> air_done{};
    const int nstored = int(lines.size());
    // The line store can end before the "##thermo" line, so the smaller number bounds the scan.
    const int last = std::min(LTHERMO, nstored);
    for (int h = LCPLUFT + 1; h <= last; ++h) {
        const std::string& line = lines[std::size_t(h - 1)];
        if (column(line, 1) != '#') continue;
        const std::string code = columns(line, 2, 4);
        for (int k = 1; k <= NCPCODES; ++k) {
            const std::size_t s = std::size_t(k - 1);
            if (sp.CPSTATE[s] == CpState::no_data) {
                if (!air_done[s]) store_air_table(st, sp, k);
                air_done[s] = true;
            } else if (sp.CPSTATE[s] == CpState::waiting && sp.CPCODE[s] == code) {
                // Marked as read so that a second block with the same code is ignored. Components
                // that share a code each get their own copy of the table.
                sp.CPSTATE[s] = CpState::read;
                read_cp_block(st, sp, lines, nstored, h, k);
            }
        }
    }
    to_listing_then_console(st, FMT_CP_SUCCESS, {LTHERMO - LCPLUFT});
}

}  // namespace brisol
