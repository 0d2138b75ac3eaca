// The PHREEQC cell data of the phr block of name.rho: the PHREEQC names, the
// PHREEQC cell index (which cells are handed to PHREEQC) and the start values
// of PHREEQC quantities in those cells. IPINS3_0 reads names and index before
// the PHREEQC arrays are sized; the main pass of IPINS3 reads the block again
// with its start values.
#include <algorithm>
#include <string>

#include "brisol/input/component_data_reader.h"
#include "brisol/input/component_pass.h"
#include "brisol/input/field_readers.h"
#include "brisol/input/job_file_syntax.h"
#include "brisol/input/word_splitters.h"
#include "brisol/model/listing.h"
#include "common/console.h"
#include "common/edit_format.h"
#include "common/list_input.h"
#include "common/lower_case.h"
#include "common/one_based.h"
#include "common/paths.h"
#include "common/stop.h"

namespace brisol {
namespace console = common::console;
using common::at;

// Bounds the outer scan of IPINS3_0. A failing read there is reported and the loop goes on, so
// without the bound an unreadable file could keep it running. Lines read inside phr_block_0 do not
// count as steps.
inline constexpr int IPINS3_0_STEPS = 50000;
inline constexpr std::size_t PHREEQC_NAME = 100;  ///< length of a PHREEQC name entry
// Filled up to 20 characters, the width of the A20 field that prints it in
// FMT_PHREEQC_FIELD_ERROR.
inline constexpr std::string_view INDEX_TITLE = "PHREEQC-cell-index  ";

inline constexpr std::string_view FMT_SCAN_INPUT_ERROR_0 =
    "(' ERROR during Input from file ',/,' name = ',A80)";
inline constexpr std::string_view FMT_NAMEPHREEQ_ERROR =
    "(1X,'ERROR during READ: namephreeq no = ',I3,', row l=',I6,/,' namephreeq(i) = ',A80)";
inline constexpr std::string_view FMT_PHREEQC_FIELD_ERROR =
    "(' ERROR during READ in real*8 field ',A80,/,' name = ',A20,', Icomp = ',I4,', row l=',"
    "I6,', Missing/false format: ',A1,', block (b) or matrix (m) ?')";
inline constexpr std::string_view FMT_NO_PHREEQC_INDEX =
    "(1X,'ERROR during READ: no PHREEQC-Index found in \"name.rho\"! or',/,"
    "' ICOMP > 0 or block/matrix-character false !')";
inline constexpr std::string_view FMT_INDEX_NOT_FOUND =
    "(1X,'ERROR: PHREEQC-cell-index not found in file \"name.rho\" !')";

namespace {

// The names sub-block: NPHREEQ names, one list-directed item each, closed by
// "ende" or "ENDE". A failing read or a missing closing word is reported with
// a wait; reading then goes on with the next line of the block.
void read_phreeqc_names(State& state, int unit, std::span<std::string> namephreeq) {
    const int count = state.PHRQZAHL.NPHREEQ;
    // The max keeps a negative count from turning into a huge unsigned size. With a count of zero
    // no name is read and the closing word is expected at once.
    VERIFY(namephreeq.size() >= static_cast<std::size_t>(std::max(count, 0)),
           "namephreeq shorter than the PHREEQC name count");
    const auto report = [&](int i, int row) {
        // The closing word comes after the last name: number count + 1, no entry.
        const std::string entry = i >= 1 && i <= count ? namephreeq[at(i)] : std::string();
        to_console_then_listing(state, FMT_NAMEPHREEQ_ERROR,
                                {i, row, fixed_text(entry, NAME_LENGTH)});
        wait_for_line();
    };
    int row = 0;
    for (int i = 1; i <= count; ++i) {
        std::string name;
        if (read_rho_list(state, unit, {common::ReadTarget(name, PHREEQC_NAME)}, row) !=
            common::IO_OK) {
            report(i, row);
            // The closing word is not looked for after a failed name. The entries from i on keep
            // their old contents, and the caller's loop passes over the remaining name lines
            // because they are not begin lines.
            return;
        }
        namephreeq[at(i)] = fixed_text(name, PHREEQC_NAME);
    }
    std::string closing;
    // Four characters are read and compared as they stand, so a mixed-case "Ende" is reported as
    // missing. The main pass lowers its own lines, but this read goes to the file directly.
    if (read_rho_list(state, unit, {common::ReadTarget(closing, 4)}, row) != common::IO_OK ||
        (closing != "ende" && closing != "ENDE"))
        report(count + 1, row);
}

// Decides on the second word of a begin line. A blank word counts as names too, so a begin line
// with nothing after it opens the names sub-block; anything else is then tried as a number.
bool names_word(std::string_view word) {
    const std::string w15 = fixed_text(word, 15);
    return w15.compare(0, 3, "nam") == 0 || common::trim(w15).empty();
}

bool read_int_word(const std::string& word, int& value) {
    return common::read_list(word, {common::ReadTarget(value)}) == common::IO_OK;
}

// ---- IPINS3_0 ------------------------------------------------------------------

void report_scan_error_0(State& state, std::string_view rhoname, int row) {
    auto records =
        common::format_records(FMT_SCAN_INPUT_ERROR_0, {fixed_text(rhoname, NAME_LENGTH)});
    records.push_back(common::list_directed_line({" Read-error in IPINS3_0, row l =", row}));
    to_listing_then_console(state, records);
    wait_for_line();
}

// A blank letter stands for a begin line whose number could not be read; n is then passed as 0.
// Otherwise the letter is the one found where b or m was expected.
void report_phreeqc_field_error(State& state, std::string_view rhoname, int n, int row,
                                char letter) {
    to_console_then_listing(
        state, FMT_PHREEQC_FIELD_ERROR,
        {fixed_text(rhoname, NAME_LENGTH), INDEX_TITLE, n, row, std::string(1, letter)});
    wait_for_line();
}

// Tells IPINS3_0 how a phr block ended. Only header lets its scan go on. end_of_file also covers a
// failed read and a begin line whose number read_begin_line could not read.
enum class ScanEnd { end_of_file, header, index_read };

// The phr block as IPINS3_0 reads it: names, and the index after which the scan ends.
ScanEnd phr_block_0(State& state, std::string_view rhoname,
                    std::span<int> lmphreeq, std::span<std::string> namephreeq, int unit,
                    int& phrcount) {
    std::string line;
    int row = 0;
    for (;;) {
        if (read_rho_line(state, unit, line, row) != common::IO_OK) return ScanEnd::end_of_file;
        if (is_header_line(line)) {
            // The header belongs to the outer loop, which has to see it again: it may be the eof
            // header, and that decides whether a missing phr block stops the run.
            step_back_rho(state, unit);
            return ScanEnd::header;  // the scan goes on with this header
        }
        if (is_skipped_block_line(line)) continue;
        ZeileWords words;
        ZEILE(line, words, 2);
        if (!is_begin_word(words[0])) continue;
        if (names_word(words[1])) {
            // phrcount carries two facts in one number: a names sub-block adds 1 and an index adds
            // 100. Names alone give 1, names with index 101, and IPINS3_0 takes 10 or less as "no
            // index".
            ++phrcount;
            read_phreeqc_names(state, unit, namephreeq);
            continue;
        }
        int n = 0;
        if (!read_int_word(words[1], n)) {
            report_phreeqc_field_error(state, rhoname, 0, row, ' ');
            continue;
        }
        // Skipping the begin line is enough, because the value lines after it do not start with a
        // begin word and fall through the test above.
        if (n >= 1) continue;  // start values: read by the main pass
        const BeginLine bl = read_begin_line(line);
        if (!bl.begins) continue;
        if (!bl.number_read) return ScanEnd::end_of_file;
        phrcount += 100;
        double standard = 0.0;
        // Both cases are accepted because this pass hands the line on as read, while
        // read_phr_block lowers it first.
        switch (bl.form) {
            case 'b':
            case 'B':
                FELDIN4F(state, lmphreeq, 0, INDEX_TITLE, 0, unit);
                return ScanEnd::index_read;
            case 'm':
            case 'M':
                LESMATRIX(state, 1, state.EINHEITCOM.MATRIXUNIT, {}, {}, standard, INDEX_TITLE,
                          unit, 0, 1.0, lmphreeq);
                return ScanEnd::index_read;
            default:
                report_phreeqc_field_error(state, rhoname, bl.number, row, bl.form);
        }
    }
}

}  // namespace

// Scans name.rho from its start for the phr block, fills namephreeq and lmphreeq through
// phr_block_0 and counts the PHREEQC cells into n_phreeq. It has to run before read_phr_block,
// which uses that count as the length of each name's slice of values.
void IPINS3_0(State& state, const PendingRecordFields& /*pending*/, std::string_view rhoname,
              std::span<int> lmphreeq, std::span<std::string> namephreeq) {
    auto& sc = state.STEUERCOM;
    const int unit = state.PAKETCOM.RHOUNIT;
    const std::size_t ncell = static_cast<std::size_t>(sc.NCELL);
    VERIFY(lmphreeq.size() >= ncell, "lmphreeq shorter than the grid");
    rewind_rho(state, unit);
    int phrcount = 0;
    bool at_eof_header = false;
    for (int step = 0; step < IPINS3_0_STEPS; ++step) {
        std::string line;
        int row = 0;
        const int status = read_rho_line(state, unit, line, row);
        // The end of the file ends the scan, whereas another read error is reported and costs one
        // step of the loop. LROW is printed before it is raised.
        if (status == common::IO_END) break;
        if (status != common::IO_OK) {
            report_scan_error_0(state, rhoname, sc.LROW++);
            continue;
        }
        if (!is_header_line(line)) continue;
        if (keyword_matches(line, "eof")) {
            at_eof_header = true;
            break;
        }
        // A phr block that counted nothing leaves phrcount at 0, so a later one is still examined.
        // After the first count, further phr headers are passed over.
        if (!keyword_matches(line, "phr") || phrcount != 0) continue;
        const ScanEnd end =
            phr_block_0(state, rhoname, lmphreeq, namephreeq, unit, phrcount);
        if (end != ScanEnd::header) break;
    }
    // The run stops only when the scan ended without a phr count and without reaching the eof
    // header. A file that ends properly but has no phr block gets just the message below and goes
    // on.
    if (phrcount == 0 && !at_eof_header) {
        to_console_then_listing(state, FMT_NO_PHREEQC_INDEX, {});
        wait_for_line();
        common::stop_run(common::EXIT_ERROR);
    }
    if (phrcount <= 10) {
        to_console_then_listing(state, FMT_INDEX_NOT_FOUND, {});
        wait_for_line();
    }
    // Cells with a positive index are the ones handed to PHREEQC; zero and negative entries are
    // not counted. The array may be longer than the grid, so the count ends at NCELL.
    sc.n_phreeq = static_cast<int>(
        std::count_if(lmphreeq.begin(), lmphreeq.begin() + static_cast<std::ptrdiff_t>(ncell),
                      [](int v) { return v > 0; }));
}

// ---- the phr block of the main pass --------------------------------------------

void read_phr_block(Ipins3Pass& p) {
    auto& st = p.state;
    int& status = p.block_status(BLK_PHR);
    // Lifts a negative status to 0, which marks the block as met even if it turns out empty. Each
    // sub-block accepted below then adds 1.
    status = std::max(status, 0);
    const int namecount = st.PHRQZAHL.NPHREEQ;
    std::string line;
    int row = 0;
    for (;;) {
        if (read_rho_line(st, p.unit, line, row) != common::IO_OK) {
            p.end_of_file = true;
            return;
        }
        common::LOWERN(line, static_cast<int>(RHO_LINE));
        if (is_header_line(line)) {
            step_back_rho(st, p.unit);
            return;
        }
        if (is_skipped_block_line(line)) continue;
        ZeileWords words;
        ZEILE(line, words, 2);
        if (!is_begin_word(words[0])) continue;
        if (names_word(words[1])) {
            ++status;
            read_phreeqc_names(st, p.unit, p.namephreeq);
            continue;
        }
        int n = 0;
        if (!read_int_word(words[1], n)) {
            report_form_error(p, 0, row, ' ');
            continue;
        }
        // Values for a number without a name have no slice in phrvalues. With 3 names, a begin
        // line numbered 4 is dropped, and its value lines are then passed over.
        if (n >= 1 && (namecount <= 0 || n > namecount)) continue;
        const BeginLine bl = read_begin_line(line);
        if (!bl.begins) continue;
        if (!bl.number_read) {
            p.end_of_file = true;
            return;
        }
        ++status;
        double standard = 0.0;
        // The index is read again with the same readers, but n_phreeq is not counted anew. The
        // slices below rely on the count that IPINS3_0 took from this same block.
        if (n <= 0) {
            switch (bl.form) {
                case 'b':
                    FELDIN4F(st, p.lmphreeq, 0, INDEX_TITLE, 0, p.unit);
                    break;
                case 'm':
                    LESMATRIX(st, 1, st.EINHEITCOM.MATRIXUNIT, {}, {}, standard, INDEX_TITLE,
                              p.unit, 0, 1.0, p.lmphreeq);
                    break;
                default:
                    report_form_error(p, bl.number, row, bl.form);
            }
            continue;
        }
        const auto nphreeq = static_cast<std::size_t>(std::max(st.STEUERCOM.n_phreeq, 0));
        VERIFY(p.phrvalues.size() >= static_cast<std::size_t>(n) * nphreeq,
               "PHREEQC values shorter than the name count");
        // The values lie name after name, n_phreeq to each. With 50 PHREEQC cells, name 2 gets the
        // elements 50 to 99.
        const auto slice = p.phrvalues.subspan(at(n) * nphreeq, nphreeq);
        const std::string title = fixed_text(p.namephreeq[at(n)], TITLE_LENGTH);
        switch (bl.form) {
            case 'b':
                FELDIN8P(st, slice, 0.0, title, 0, p.unit, n, 1.0, p.lmphreeq);
                break;
            case 'm':
                FELDIJK8P(st, 8, st.EINHEITCOM.MATRIXUNIT, {}, slice, standard, title, p.unit, n,
                          1.0, {}, p.lmphreeq,
                          p.work.first(static_cast<std::size_t>(st.STEUERCOM.NCOL)));
                break;
            default:
                report_form_error(p, n, row, bl.form);
        }
    }
}

}  // namespace brisol
