// IPINS4: the stress block "##stress,P[,options]" of name.rho. Sub-blocks
// crc, cev, wel, bnd, dra, riv, fra, ptf and eof; a read error, a malformed
// section line or header ends the period's block after its message. The
// first period reports the data that are missing.
#include <algorithm>
#include <array>
#include <string>

#include "brisol/input/field_readers.h"
#include "brisol/input/job_file_syntax.h"
#include "brisol/input/word_splitters.h"
#include "brisol/model/listing.h"
#include "brisol/transport/stress_blocks.h"
#include "common/console.h"
#include "common/edit_format.h"
#include "common/list_input.h"
#include "common/lower_case.h"

namespace brisol {

namespace {

namespace console = common::console;

// Bounds each of the two header searches in IPINS4, which give up after this many lines.
constexpr int SEARCH_LINES = 500000;
// Bounds the skipping of a component section the run does not use, in case its "ende" line is
// absent.
constexpr int SKIP_LINES = 1000;

// Entry e - 1 describes status entry e - 1 in IPINS4, so the two must keep the same order. The
// first-period report prints entries 1 to 8; ptf and eof are never reported as absent.
constexpr std::array<std::string_view, 10> DESCRIPTIONS = {
    "crc-Recharge concentrations, kg/kg", "cev-Evapotransp. concentrations, kg/kg",
    "wel-Well concentrations, kg/kg",     "bnd-Boundary 3.kind concentrations, kg/kg",
    "dra-Drainage concentrations, kg/kg", "riv-River concentrations, kg/kg",
    "frac-Permeabilitaet-index",          "see-See concentrations, kg/kg",
    "ptf-PTF-Data for Frac",              "eof-end of file"};

constexpr std::string_view FMT_ATTENTION_PERM =
    "(/,' ATTENTION: Stress =',I5,', Permeability/Porosity change with "
    "input/pressure/temperature/freezing is working !',/)";
constexpr std::string_view FMT_ATTENTION_POR =
    "(/,' ATTENTION: Stress =',I5,', Porosity change with input is working !',/)";
constexpr std::string_view FMT_NOT_VALID =
    "(' WARNING: Stress =',I5,', Permeability change with p/T/f/k/n  not valid !',/,"
    "'          Because \"ANTP\" in input file \"name.rho\" is not a capital !')";
constexpr std::string_view FMT_FALSE_FORM =
    "(' ERROR during READ in IPINS4 in file ',A,/,' real field ',A20,/,' Component=',I4,"
    "', row l=',I6,', Missing/false format= ',A1,', block (b) or matrix (m) ?')";
constexpr std::string_view FMT_COUNT_LINE = "(A,I4,A,I4)";

// go_on lets the caller read the next line, end_block finishes the period without a read message,
// and read_error finishes it with one.
enum class Flow { go_on, end_block, read_error };

// The reading state shared by the steps of one call. Each read replaces line, so words needed
// later must be copied out first.
struct Block {
    State& state;
    int unit;
    std::string_view rhoname;
    std::string line;
    int row = 0;

    int read() { return read_rho_line(state, unit, line, row); }
};

// Accepts all-lower or all-upper spelling: "crc" and "CRC" match, "Crc" does not. The conversion
// is plain character arithmetic, so the argument lower must consist of the letters a to z.
bool is_keyword(std::string_view kw, std::string_view lower) {
    std::string upper(lower);
    for (char& c : upper) c = char(c - 'a' + 'A');
    return kw == lower || kw == upper;
}

bool blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// Words of a "##" line from column 3 on: stress word, period, option field.
struct Header {
    std::string word1, options;
    bool period_read = false;
    int period = 0;
};

// For "##stress,2,fp" the two signs are dropped and the words become "stress", period 2 and
// options "fp". A line of two characters or fewer gives an empty rest instead of an out-of-range
// substr.
Header split_header(std::string_view line) {
    const std::string rest = line.size() > 2 ? std::string(line.substr(2)) : std::string();
    ZeileWords w;
    ZEILE(fixed_text(rest, RHO_LINE), w, 4);
    Header h;
    h.word1 = w[0].substr(0, 6);
    // Four characters of the period word are read, so 12345 would count as 1234. The separate
    // blank test makes an empty period word count as not read, whatever read_list returns for it.
    h.period_read = common::read_list(w[1].substr(0, 4), {h.period}) == common::IO_OK &&
                    !blank(w[1]);
    h.options = fixed_text(w[2], 5);
    return h;
}

// Prints the message and waits for a line of input before the run continues. IPINS4 calls it in
// one place, after run has returned, so the steps inside just hand back read_error.
void read_error(State& state, std::string_view rhoname) {
    const auto& sc = state.STEUERCOM;
    const std::string records[] = {
        " ERROR during Input from file ", std::string(" name = ") + std::string(rhoname),
        common::list_directed_line({" Read-error in IPINS4, row l =", sc.LROW - 1})};
    to_listing_then_console(state, records);
    wait_for_line();
}

// Step 8: the "beginn" line of a wel, bnd, dra, riv, fra or ptf section.
Flow find_section(Block& b, bool& found) {
    // When a header line comes before the "beginn" line, found stays false and the header is
    // stepped back, so the main loop reads it again as the next keyword. The end of the file
    // counts as a read error here.
    found = false;
    for (;;) {
        if (b.read() != common::IO_OK) return Flow::read_error;
        if (is_comment_line(b.line)) continue;
        if (is_begin_word(b.line.substr(0, std::min<std::size_t>(6, b.line.size())))) {
            found = true;
            return Flow::go_on;
        }
        if (is_header_line(b.line)) {
            step_back_rho(b.state, b.unit);
            return Flow::go_on;
        }
    }
}

// Step 7: the component sections of a crc or cev block.
Flow component_sections(Block& b, bool recharge, std::span<double> array) {
    State& state = b.state;
    const STEUERCOM& sc = state.STEUERCOM;
    // Size of one component's map. The array holds these maps one after the other, component 1
    // first.
    const std::size_t layer = std::size_t(sc.NROW) * std::size_t(sc.NCOL);
    const std::string title = recharge ? "Recharge conc.,Comp." : "Evapotrans.conc.,Com";
    // l merely counts turns, N_comptot - 1 of them; the component comes from the section line, so
    // sections may stand in any order. A skipped section uses up a turn too.
    for (int l = 2; l <= sc.N_comptot; ++l) {
        for (;;) {
            const int st = b.read();
            // The end of the file closes a crc block quietly but is a read error in a cev block.
            if (st == common::IO_END) return recharge ? Flow::end_block : Flow::read_error;
            if (st != common::IO_OK) return Flow::read_error;
            if (is_header_line(b.line)) {
                step_back_rho(state, b.unit);
                return Flow::go_on;
            }
            if (is_comment_line(b.line)) continue;
            break;
        }
        ZeileWords w;
        ZEILE(fixed_text(b.line, RHO_LINE), w, 3);
        int c = 0;
        // A section line needs three words, such as "beginn", 2 and "b". The blank test comes
        // first because the next statement takes the first character of the third word.
        if (blank(w[2]) || common::read_list(w[1], {c}) != common::IO_OK || c < 1)
            return Flow::read_error;
        const char letter = w[2][0];
        // Without heat, components above N_ncomp have no use here, and with heat the limit is
        // N_comptot. Such a section is read past up to its "ende" line, or its data would be taken
        // for section lines.
        if ((sc.IHEAT == 0 && c > sc.N_ncomp) || (sc.IHEAT == 1 && c > sc.N_comptot)) {
            bool ende = false;
            for (int n = 0; n < SKIP_LINES && !ende; ++n) {
                if (b.read() != common::IO_OK) return Flow::end_block;
                ende = b.line.starts_with("ende");
            }
            if (!ende) {
                console::write_line(common::list_directed_line(
                    {recharge ? " ERROR during READ-IN \"Recharge concentration\", row l="
                              : " ERROR during READ-IN \"Evapotrans.concentration\", row l=",
                     sc.LROW - 1}));
                wait_for_line();
                return Flow::end_block;
            }
            continue;
        }
        if (is_begin_word(w[0])) {
            // CONCFACT converts concentrations. Components above N_ncomp, such as temperature as
            // the last one, must keep their values and get 1.
            const double factor = c <= sc.N_ncomp ? sc.CONCFACT : 1.0;
            // With 200 cells in a layer, component 3 fills elements 400 to 599.
            const std::span<double> slice = array.subspan(std::size_t(c - 1) * layer, layer);
            if (letter == 'b' || letter == 'B') {
                FELDIN8S(state, slice, 0.0, title, b.unit, c, factor);
            } else if (letter == 'm' || letter == 'M') {
                double standard = 0.0;
                LESMATRIX(state, -1, state.EINHEITCOM.MATRIXUNIT, slice, {}, standard, title,
                          b.unit, c, factor, {});
            } else {
                const auto records = common::format_records(
                    FMT_FALSE_FORM, {b.rhoname, title, c, sc.LROW - 1, std::string(1, letter)});
                to_console_then_listing(state, records);
                wait_for_line();
            }
        } else if (w[0][0] == '#') {
            // Hands the line back to the main loop, which has to see it to change the keyword.
            step_back_rho(state, b.unit);
            return Flow::go_on;
        }
    }
    return Flow::go_on;
}

bool has_any(std::string_view s, std::string_view letters) {
    return s.find_first_of(letters) != std::string_view::npos;
}

// Step 11: the report of the first period.
void first_period_checks(State& state, std::array<int, 10>& status, std::span<int> FRAC,
                         std::string_view rhoname, int KPER, const std::array<int, 4>& given) {
    const STEUERCOM& sc = state.STEUERCOM;
    const PAKETCOM& pk = state.PAKETCOM;
    // When LIQLIST is zero for all components, the entries still at -1 get a positive mark, 111
    // for crc up to 777 for fra, and are not reported. Wells (3) and entry 8 are left out of this
    // and can still be reported.
    bool liquid = false;
    for (int m = 1; m <= sc.N_comptot; ++m) liquid = liquid || state.KOMPLIST.LIQLIST[std::size_t(m - 1)] != 0;
    if (!liquid)
        for (int e : {1, 2, 4, 5, 6, 7})
            if (status[std::size_t(e - 1)] == -1) status[std::size_t(e - 1)] = 111 * e;
    int messages = 0;
    // A positive status means read, switched off or excused; what is left at -1 gets the message.
    // The two special cases must run before the test s > 0 because they excuse their entries.
    for (int e = 1; e <= 8; ++e) {
        int& s = status[std::size_t(e - 1)];
        // With lakes in the model, absent river concentrations are accepted.
        if (e == 6 && s <= 0 && pk.RIVERON && sc.NLAKE > 0) s = 66;
        // An absent fracture index is never reported; cells still at code 0 get 1 instead.
        if (e == 7 && s <= 0) {
            s = 77;
            // Runs without the per-cell property update keep no fracture codes.
            if (sc.JOBCTL >= 0 && FRAC.size() >= std::size_t(sc.NCELL))
                for (int& v : FRAC.first(std::size_t(sc.NCELL)))
                    if (v == 0) v = 1;
        }
        if (s > 0) continue;
        const std::array<std::string, 4> report = {
            " Stress no. 1, File: " + fixed_text(rhoname, NAME_LENGTH),
            " DATA NOT EXISTING in block " + fixed_text(DESCRIPTIONS[std::size_t(e - 1)], 70),
            " SET default = 0.,  Go on !", ""};
        to_listing_then_console(state, report);
        ++messages;
    }
    // Same order as given: wells, boundaries, rivers, drains. The comparison below goes entry by
    // entry, so a changed order in either array would raise a false warning.
    const std::array<int, 4> flow = {sc.NWELLS, sc.NBOUND, sc.NRIVER, sc.NDRAIN};
    if (KPER == 1 && given != flow) {
        std::string heading, closing, word = ",  transport: ";
        if (sc.N_ncomp > 1) {
            heading = "***** WARNING: In file name.rho less sources/sinks (under ##stress,1) than "
                      "in flow-data !";
            closing = " CHECK it at minimum for the first stress period or go on !";
        } else {
            heading = "***** WARNING: In file name.rho limiting source/sink data not existing "
                      "for all cells !";
            closing = " Go on without limiting well-, river- ... heads and skin and.. or STOP "
                      "and check it!";
            if (state.SCHALTER.TRANS != 'y') word = ",  additional parameter: ";
        }
        std::vector<std::string> lines = {heading};
        const std::array<std::string_view, 4> names = {
            "     Wells    - flow: ", "     GHB      - flow: ", "     River    - flow: ",
            "     Drain    - flow: "};
        for (std::size_t q = 0; q < 4; ++q)
            lines.push_back(common::format_line(FMT_COUNT_LINE, {names[q], flow[q], word, given[q]}));
        lines.push_back(closing);
        to_console_then_listing(state, lines);
        ++messages;
    }
    // One pause for all messages together, and none when nothing was reported.
    if (messages > 0) wait_for_line();
}

}  // namespace

// Each call rewinds the file and looks for its own period from the top, so the stress blocks need
// not stand in ascending order. Sub-blocks are then read until the next "##" line, "eof", the end
// of the file or an error.
void IPINS4(State& state, int KPER, int /*NPERmod*/, std::span<double> WELLS,
            std::span<double> BNDS, std::span<double> DRAI, std::span<double> RIVR,
            std::span<double> CRCH, std::span<double> CEVT, std::span<const double> /*unused9*/,
            std::string_view rhoname, std::span<double> work, std::span<int> FRAC,
            const CellWidths& widths, std::span<const double> CONC, std::span<int> iwork) {
    STEUERCOM& sc = state.STEUERCOM;
    const PAKETCOM& pk = state.PAKETCOM;
    const int unit = pk.RHOUNIT;
    const int N = sc.N_comptot;
    std::array<int, 10> status;
    // -1 stands for not read. A package that is switched off gets a positive mark at once, so the
    // first-period report does not ask for its data.
    status.fill(-1);
    if (!pk.RCHON) status[0] = 11;
    if (!pk.EVTON) status[1] = 22;
    if (!pk.WELLON) status[2] = 33;
    if (!pk.GHBON) status[3] = 44;
    if (!pk.DRAINON) status[4] = 55;
    if (!pk.RIVERON) status[5] = 66;
    if (!pk.SOURCE7ON) status[7] = 88;
    std::array<int, 4> given{};  // wells, boundaries, rivers, drains
    Block b{state, unit, rhoname, {}, 0};
    rewind_rho(state, unit);

    // Kept as a lambda so that each step can leave the block with a return while the error message
    // and the first-period report below still run.
    auto run = [&]() -> Flow {
        if (KPER == 1) {
            // Reset in period 1 alone: a later header without an option field leaves the letters
            // of an earlier period in force. The x letters stand for no option but keep the field
            // non-blank, which the fra branch tests.
            state.STEUERZUS.PTFOPTIONS = "xxxxx";
            bool found = false;
            for (int n = 0; n < SEARCH_LINES && !found; ++n) {
                const int st = b.read();
                if (st == common::IO_ERROR) return Flow::read_error;
                if (st != common::IO_OK) break;
                if (!b.line.starts_with("##")) continue;
                const Header h = split_header(b.line);
                if (!h.period_read) return Flow::read_error;
                found = h.period == 1;
            }
            if (found) {
                // The search has read past the header it found; without this rewind step 3 would
                // start behind it and miss period 1.
                rewind_rho(state, unit);
            } else {
                std::vector<std::string> lines = {"", " WARNING: stress period 1 not found in file ",
                                                  std::string(" name = ") + std::string(rhoname), ""};
                to_console_then_listing(state, lines);
            }
        }
        // Step 3: the header of the period.
        std::string options;
        for (int n = 0;; ++n) {
            if (n == SEARCH_LINES) return Flow::end_block;
            const int st = b.read();
            if (st == common::IO_ERROR) return Flow::read_error;
            if (st != common::IO_OK) return Flow::end_block;
            if (!b.line.starts_with("##")) continue;
            const Header h = split_header(b.line);
            // Applies to each "##" line on the way, so an unreadable period number in an earlier
            // block also ends the reading for this period.
            if (!h.period_read) return Flow::read_error;
            if ((h.word1 == "stress" || h.word1 == "STRESS" || h.word1 == "Stress") &&
                h.period == KPER) {
                options = h.options;
                break;
            }
        }
        // Blank until the first header line, so that data lines before it are passed over.
        std::string keyword = "   ";
        bool first_line = true;
        for (;;) {
            const int st = b.read();
            if (st == common::IO_ERROR) return Flow::read_error;
            if (st != common::IO_OK) return Flow::end_block;
            // The options are handled with the first line after the header and before the "##"
            // test, so they also take effect for a block without sub-blocks. A header that ends
            // the file is left before this point.
            if (first_line) {
                first_line = false;
                std::string& letters = state.STEUERZUS.PTFOPTIONS;
                if (!blank(options)) letters = common::lower_copy(options);
                // The letters f, p, t, k and n need JOBCTL = 99. Otherwise the run warns, sets
                // JOBCTL to 0 and clears the letters, after which the fra and ptf branches of this
                // block are closed too.
                if (has_any(letters, "fptkn")) {
                    if (sc.JOBCTL == 99) {
                        for (const auto& r : common::format_records(FMT_ATTENTION_PERM, {KPER}))
                            console::write_line(r);
                        if (has_any(letters, "n")) {
                            to_console_then_listing(
                                state, common::format_records(FMT_ATTENTION_POR, {KPER}));
                            state.ZEITCOM.PORCOUNT = -1;
                        }
                    } else {
                        to_console_then_listing(state, FMT_NOT_VALID, {KPER});
                        wait_for_line();
                        sc.JOBCTL = 0;
                        letters = "xxxxx";
                    }
                }
            }
            const std::string& line = b.line;
            if (line.starts_with("##")) return Flow::end_block;
            if (is_header_line(line)) {
                // The keyword stays in force until the next header: a later line that is neither
                // header nor comment enters the same branch again.
                keyword = fixed_text(header_keyword(line), 3);
            } else if (is_comment_line(line)) {
                continue;
            } else if (blank(keyword)) {
                continue;
            }
            // Step 6: the sub-block of the keyword.
            Flow flow = Flow::go_on;
            bool found = false;
            auto records = [&](int e, std::span<double> list, int reclen, int count,
                               std::string_view title, int first, int& counter, bool well) {
                // Marked as soon as the keyword appears, so a sub-block without a "beginn" line is
                // not reported as absent; the counts in given can still reveal it.
                status[std::size_t(e - 1)] = e;
                flow = find_section(b, found);
                if (!found) return;
                if (well)
                    SSMSTRESSWEL(state, list, reclen, count, title, unit, work, first,
                                 sc.CONCFACT, counter, std::max(1, N), KPER, widths, CONC,
                                 iwork);
                else
                    SSMSTRESS(state, list, reclen, count, title, unit, work, first, sc.CONCFACT,
                              counter, N, KPER, widths, CONC, iwork);
            };
            if (is_keyword(keyword, "crc") && pk.RCHON) {
                status[0] = 1;
                // Component sections start at component 2, so with a single component there is
                // nothing to read and the keyword alone satisfies the report.
                if (N >= 2) flow = component_sections(b, true, CRCH);
            } else if (is_keyword(keyword, "cev") && pk.EVTON) {
                status[1] = 2;
                if (N >= 2) flow = component_sections(b, false, CEVT);
            } else if (is_keyword(keyword, "wel") && pk.WELLON) {
                // Well records have N + 23 fields, the other three lists N + 7. The count read
                // goes into the slot of given that matches the flow counts, which is why drains
                // use 3 and rivers 2.
                records(3, WELLS, N + 23, sc.NWELLS, "Well-conc.+HBSRBHBR", 7, given[0], true);
            } else if (is_keyword(keyword, "bnd") && pk.GHBON) {
                records(4, BNDS, N + 7, sc.NBOUND, "GHB-concentrations", 8, given[1], false);
            } else if (is_keyword(keyword, "dra") && pk.DRAINON) {
                records(5, DRAI, N + 7, sc.NDRAIN, "DRAIN-concentrations", 8, given[3], false);
            } else if (is_keyword(keyword, "riv") && pk.RIVERON) {
                records(6, RIVR, N + 7, sc.NRIVER, "River-concentrations", 9, given[2], false);
            } else if (is_keyword(keyword, "fra") && !blank(state.STEUERZUS.PTFOPTIONS) &&
                       sc.JOBCTL == 99) {
                status[6] = 7;
                flow = find_section(b, found);
                if (found) FELDIN4F(state, FRAC, 0, "Frac-Perm.-Index", 1, unit);
            } else if (is_keyword(keyword, "ptf") && sc.JOBCTL == 99) {
                status[8] = 9;
                flow = find_section(b, found);
                if (found) PTFREAD(state, "PTF-Data", unit, sc.LROW, sc.LSTUNIT);
            } else if (is_keyword(keyword, "eof")) {
                status[9] = 10;
                return Flow::end_block;
            }
            if (flow != Flow::go_on) return flow;
        }
    };
    // The message does not stop the call: in period 1 the report still follows and lists what the
    // broken block left unread.
    if (run() == Flow::read_error) read_error(state, rhoname);
    if (KPER > 1) return;
    first_period_checks(state, status, FRAC, rhoname, KPER, given);
}

}  // namespace brisol
