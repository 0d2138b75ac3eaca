// The two-phase blocks of name.rho (isw, pg, sw, rp, dom): one scan from the
// start of the file, each block read by the field reader of its form. Comment
// lines before a block's "beginn" line are passed over in every block; the
// sw line also carries the evaporation words.
#include "brisol/input/two_phase_blocks.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "brisol/input/field_readers.h"
#include "brisol/input/job_file_syntax.h"
#include "brisol/model/listing.h"
#include "brisol/model/property_records.h"
#include "common/console.h"
#include "common/constants.h"
#include "common/edit_format.h"
#include "common/lower_case.h"
#include "common/stop.h"

namespace brisol {

inline constexpr std::string_view FMT_INPUT_ERROR =
    "(' ERROR during Input from file ',/,' name = ',A80)";
// The edit descriptors take the values in the order block_error lists them: field name, component,
// row, and for FMT_FALSE_FORM the form letter from the tail.
inline constexpr std::string_view FMT_NO_BEGIN =
    "(' ERROR during READ in real*8 field ',A80,/,' Component=',I4,', row l=',I6,"
    "' Component number < 2 !')";
inline constexpr std::string_view FMT_FALSE_FORM =
    "(' ERROR during READ in real*8 field ',A80,/,' Component=',I4,', row l=',I6,"
    "', Missing/false format= ',A1,', block (b) or matrix (m) ?')";
// The four missing-block formats share one value list, the file name and a description cut to 13
// characters, so the helper missing can serve them all.
inline constexpr std::string_view FMT_MISSING_ISW =
    "(1X,'File: ',A80,/,' DATA NOT EXISTING in block ',A13,'  SET Index Gas/Oil = Index "
    "Liquid !')";
inline constexpr std::string_view FMT_MISSING_PG =
    "(1X,'File: ',A80,/,' DATA NOT EXISTING in block ',A13,'  SET Gas-Pressure = Liquid "
    "Pressure !')";
inline constexpr std::string_view FMT_MISSING_SW_RP =
    "(1X,'File: ',A80,/,' DATA NOT EXISTING in block ',A13,'  Saturation and/or Relperm not "
    "existing ! ')";
inline constexpr std::string_view FMT_MISSING_DOM =
    "(1X,'File: ',A80,/,' DATA NOT EXISTING in block ',A13,'  USE RelPerm/Cap. domain = 1 !')";

namespace {

// Bounds the lines the main scan itself reads, not the headers it finds. Because a read error only
// continues the loop, this is also what ends a scan whose reads keep failing.
constexpr int MAX_HEADERS = 50000;

// The values index DESCRIPTION, FIELDNAME and the present flags, so all of them must keep this
// order. NBLOCKS is the array size and also stands for "no block of this routine".
enum Block : int { ISW = 0, PG, SW, RP, DOM, NBLOCKS };

constexpr std::array<std::string_view, NBLOCKS> DESCRIPTION{
    "isw-IBOUND-Gas", "pgas-Pressure(initial) of Gasphase, bar", "sw-Saturation Water (initial)",
    "rp- Rel.Perm./Pcap,, water - gas", "dom - domains of RelPerm/Cap."};
constexpr std::array<std::string_view, NBLOCKS> FIELDNAME{
    "Ibound-Gas", "Initial Gas-Pressure", "Water Saturation", "Pcap/RelPerm W-G",
    "Domain no.RelPerm/Ca"};

// A cell that still holds this fill after the sw block is read lies below 1.0e-6 and is set to 0
// by the limit loop in IPINS2PHASE.
constexpr double SW_FILL = -999.0;

// Lines passed over in front of a block's beginn line.
bool skipped_before_begin(std::string_view line) {
    // Only column 1 decides, so any line starting with e or c in either case is passed over,
    // whatever follows. Evaporation words therefore count only on a line that starts with another
    // character.
    const char c = column_of(line, 1);
    return c == 'c' || c == 'C' || c == 'e' || c == 'E' || c == '*';
}

// Tells the scan why begin_line stopped: a candidate beginn line, the header of another block, or
// no further line.
enum class Next { line, header, end_of_file };

// Initial gas (or oil) pressures in bar: above 0, at most 1E4 (1 GPa, below
// any reservoir a job models).
constexpr ValueRange GAS_PRESSURE_RANGE{0.0, 1.0e4, false, true, "> 0", "at most 1E4 (bar)"};

// The block's beginn line: passes over comment lines; a header line is given
// back to the scan (stepped back over).
Next begin_line(State& state, int unit, std::string& line) {
    for (;;) {
        int row = 0;
        // Any status other than IO_OK ends the search, so a read error here is treated like the
        // end of the file and ends the whole scan.
        if (read_rho_line(state, unit, line, row) != common::IO_OK) return Next::end_of_file;
        line = fixed_text(line, RHO_LINE);
        // The header test comes first and steps back, so that a block without a body does not
        // swallow the next block's header: the main loop reads that line again and handles it as
        // usual.
        if (is_header_line(line)) {
            step_back_rho(state, unit);
            return Next::header;
        }
        if (!skipped_before_begin(line)) return Next::line;
    }
}

// Component is passed as 0 because these blocks have none. The tail must hold exactly the values
// the format needs after the row number.
void block_error(State& state, std::string_view format, Block b,
                 std::initializer_list<common::FVal> tail, bool wait) {
    const std::string name = fixed_text(FIELDNAME[b], NAME_LENGTH);
    std::vector<common::FVal> values{name, 0, state.STEUERCOM.LROW - 1};  // the beginn line
    values.insert(values.end(), tail.begin(), tail.end());
    to_console_then_listing(state, common::format_records(format, values));
    if (wait) wait_for_line();
}

// Views of the caller's arrays, not copies: what the field readers store goes straight into them.
// gascodes is the second half of the ibound passed to IPINS2PHASE.
struct Targets {
    std::span<double> pgas, swat;
    std::span<int> gascodes, rpdom;
    std::span<double> zcentre, thickness;
    double hnoflo;
};

// Reads the block of the beginn line by its form letter.
void read_form(State& state, Block b, const BeginLine& begin, const Targets& t) {
    const int unit = state.PAKETCOM.RHOUNIT;
    const int matrixunit = state.EINHEITCOM.MATRIXUNIT;
    const std::string_view title = FIELDNAME[b];
    // The letter is compared in lower case, so B and b choose the same reader, while the error
    // message shows it as typed.
    const char form = static_cast<char>(common::lower_copy(std::string(1, begin.form))[0]);
    double standard = 0.0;
    std::vector<double> none_real;
    std::vector<int> none_int;
    const bool integer = b == ISW || b == DOM;
    std::span<int> intfield = b == ISW ? t.gascodes : t.rpdom;
    std::span<double> realfield = b == PG ? t.pgas : t.swat;
    const double fill = b == PG ? -t.hnoflo : SW_FILL;
    // Pressures are given in bar and converted by this factor; saturations keep their value.
    const double factor = b == PG ? common::PA_PER_BAR : 1.0;
    if (form == 'b') {
        if (integer)
            FELDIN4F(state, intfield, 0, title, 0, unit);
        else
            FELDIN8A(state, realfield, fill, title, 0, unit, 0, factor,
                     b == PG ? GAS_PRESSURE_RANGE : FRACTION);
    } else if (form == 'm') {
        if (integer)
            LESMATRIX(state, 1, matrixunit, none_real, none_real, standard, title, unit, 0, 1.0,
                      intfield);
        else
            LESMATRIX(state, 8, matrixunit, none_real, realfield, standard, title, unit, 0,
                      factor, none_int);
    } else if (form == 'f' && !integer) {
        // Only this form needs cell centres and thicknesses, and only pg and sw have it. An f on
        // an isw or dom block falls through to the false-form message.
        FELDIN8W(state, b == PG ? -1 : 1, realfield, fill, title, 0, unit, 0, factor, t.zcentre,
                 t.thickness);
    } else {
        // A false form letter pauses the run for every block but sw, whose message goes out
        // without a wait.
        block_error(state, FMT_FALSE_FORM, b, {std::string_view(&begin.form, 1)}, b != SW);
    }
}

// The switch is not reset first, so its earlier value counts. Starting from 0, "evapo" alone gives
// 1, "vapori" alone gives -1, and both on one line give 2, because evapo is tested first.
// "Evaporation" matches only the first group, as it does not contain "vapori".
void set_evaporation(State& state, const std::string& line) {
    int& sw = state.STEUERZUS.EVAPSWITCH;
    const auto has = [&](std::string_view a, std::string_view b, std::string_view c) {
        return line.find(a) != std::string::npos || line.find(b) != std::string::npos ||
               line.find(c) != std::string::npos;
    };
    if (has("evapo", "EVAPO", "Evapo")) sw = 1;
    if (has("vapori", "VAPORI", "Vapori")) {
        if (sw == 0)
            sw = -1;
        else if (sw == 1)
            sw = 2;
    }
}

}  // namespace

// Scans for headers, maps each keyword to a Block, lets begin_line find the beginn line and hands
// it to the reader for that block. Only after the scan are blocks without a header given defaults
// or reported.
void IPINS2PHASE(State& state, std::string_view rhoname, std::span<double> pgas,
                 std::span<double> swat, std::span<int> ibound, double hnoflo,
                 std::span<int> rpdom, std::span<double> zcentre, std::span<double> thickness) {
    const auto& sc = state.STEUERCOM;
    const int unit = state.PAKETCOM.RHOUNIT;
    const std::size_t ncell = static_cast<std::size_t>(sc.NCELL);
    VERIFY(ibound.size() >= 2 * ncell, "IBOUND needs its gas block");
    // With ncell = 100, the gas codes are ibound[100] to ibound[199]; the liquid codes in front of
    // them are only read here.
    const Targets t{pgas, swat, ibound.subspan(ncell, ncell), rpdom, zcentre, thickness, hnoflo};
    const std::string name80 = fixed_text(rhoname, NAME_LENGTH);
    const bool gas_only = sc.NPhase == 1;
    // With NPhase 1 the sw, rp and dom blocks are not looked for, so they start as present.
    std::array<bool, NBLOCKS> present{false, false, gas_only, gas_only, gas_only};

    rewind_rho(state, unit);
    std::string line;
    for (int n = 0; n < MAX_HEADERS; ++n) {
        int row = 0;
        const int status = read_rho_line(state, unit, line, row);
        if (status == common::IO_END) break;
        if (status != common::IO_OK) {
            to_listing_then_console(state, FMT_INPUT_ERROR, {name80});
            to_listing_then_console(state, common::list_directed_line(
                                               {"Read-error in IPINS2PHASE, row l =", sc.LROW}));
            wait_for_line();
            continue;
        }
        if (!is_header_line(line)) continue;
        std::string key = header_keyword(line);
        common::LOWERN(key, 3);
        const bool two_phase = sc.NPhase == 2 || sc.NPhase == 3;
        Block b = NBLOCKS;
        // isw and dom must match the whole keyword, whereas two letters are enough for the others,
        // so "pgas" selects PG. A block that does not suit NPhase leaves b at NBLOCKS and is
        // passed over.
        if (key == "isw" && two_phase)
            b = ISW;
        else if (key.compare(0, 2, "pg") == 0 && sc.NPhase >= 1 && sc.NPhase <= 3)
            b = PG;
        else if (key.compare(0, 2, "sw") == 0 && two_phase)
            b = SW;
        else if (key.compare(0, 2, "rp") == 0 && two_phase)
            b = RP;
        else if (key == "dom" && two_phase)
            b = DOM;
        else if (key == "eof")
            break;
        if (b == NBLOCKS) continue;
        // Set at the header, before anything is read: a block with a header but no data gets no
        // default and no message below.
        present[b] = true;
        const Next next = begin_line(state, unit, line);
        if (b == SW) {
            if (next == Next::line) {
                // The words are taken before the beginn test, so a line with evaporation words
                // alone sets the switch, and no error is reported for the missing beginn.
                set_evaporation(state, line);
                const BeginLine begin = read_begin_line(line);
                if (begin.begins) read_form(state, b, begin, t);
            }
            // Runs after every sw header, even if no field was read. 0.0000005 becomes 0 and
            // 0.9999995 becomes 1; swat must hold ncell values.
            for (std::size_t c = 0; c < ncell; ++c) {
                if (swat[c] < 1.0e-6)
                    swat[c] = 0.0;
                else if (swat[c] > 0.999999)
                    swat[c] = 1.0;
            }
        } else if (next == Next::line) {
            const BeginLine begin = read_begin_line(line);
            if (b == RP) {
                if (begin.begins) {
                    double standard = 0.0;
                    std::vector<double> none_real;
                    std::vector<int> none_int;
                    // The form letter is not looked at for rp; the result goes into SATTAB, and
                    // the empty vectors fill the field arguments that do not apply.
                    LESMATRIX(state, 3, state.EINHEITCOM.MATRIXUNIT, none_real, none_real,
                              standard, FIELDNAME[RP], unit, 0, 1.0, none_int,
                              &state.properties->SATTAB);
                }
            } else if (!begin.begins) {
                block_error(state, FMT_NO_BEGIN, b, {}, true);
            } else {
                read_form(state, b, begin, t);
            }
        }
        if (next == Next::end_of_file) break;
    }

    bool any = false;
    const auto missing = [&](std::string_view format, Block b) {
        // The cut turns "isw-IBOUND-Gas" into "isw-IBOUND-Ga", which fills the A13 field exactly.
        const std::string d13 = fixed_text(DESCRIPTION[b], 13);
        to_listing_then_console(state, format, {name80, d13});
        any = true;
    };
    if (!present[ISW]) {
        // Without an isw block each gas code repeats the liquid code of the same cell.
        std::copy_n(ibound.begin(), ncell, ibound.begin() + static_cast<std::ptrdiff_t>(ncell));
        missing(FMT_MISSING_ISW, ISW);
    }
    if (!present[PG]) {
        // No liquid pressure is copied here; -1 is stored, a value outside GAS_PRESSURE_RANGE.
        std::fill_n(pgas.begin(), std::min(ncell, pgas.size()), -1.0);
        missing(FMT_MISSING_PG, PG);
    }
    // These three are only reported; swat, rpdom and SATTAB are left as they are.
    if (sc.NPhase >= 2) {
        if (!present[SW]) missing(FMT_MISSING_SW_RP, SW);
        if (!present[RP]) missing(FMT_MISSING_SW_RP, RP);
        if (!present[DOM]) missing(FMT_MISSING_DOM, DOM);
    }
    if (any) wait_for_line();
}

}  // namespace brisol
