// The well package: start-up scan with the probe files, and the well list of
// a stress period.
#include "brisol/flowpackages/wel1.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "brisol/flowpackages/package_input.h"
#include "brisol/flowpackages/stress_lists.h"
#include "brisol/model/listing.h"
#include "brisol/model/value_check.h"
#include "brisol/model/well_record.h"
#include "common/list_input.h"
#include "common/lower_case.h"
#include "common/paths.h"
#include "common/stop.h"

namespace brisol {

namespace {
constexpr std::string_view FMT_BANNER =
    "('0','WEL1 -- WELL PACKAGE, VERSION 1, 9/1/87',' INPUT READ FROM',I3)";
constexpr std::string_view FMT_FIRST_RECORD = "(2I10)";
constexpr std::string_view FMT_SIZE = "(1X,'MAXIMUM OF',I5,' WELLS')";
constexpr std::string_view FMT_CBC_RECORDED =
    "(1X,'CELL-BY-CELL FLOWS WILL BE RECORDED ON UNIT',I3)";
constexpr std::string_view FMT_CBC_PRINTED =
    "(1X,'CELL-BY-CELL FLOWS WILL BE PRINTED WHEN ICBCFL NOT 0')";
constexpr std::string_view FMT_COUNT_RECORD = "(I10)";
constexpr std::string_view FMT_WELL_RECORD = "(3I10,F10.0)";
constexpr std::string_view FMT_NAME_ERROR = "(' ERROR in file name ',A20,', no =',I2)";
constexpr std::string_view FMT_NO_PROBE_FILE =
    "(/' ERROR: ',A6,' file is not existing or erroneous !')";
constexpr std::string_view FMT_PERIODS_DIFFER =
    "(' ATTENTION: in file ',A6,', NSTRESSgeo <> NPERmod, NSTRESSgeo=',I4,', NPERmod=',I4)";
constexpr std::string_view FMT_TOO_FEW_LAYERS =
    "(' ERROR in file ',A20,', KMABgeo <> KMA, KMABgeo=',I4,', KMA=',I4)";
constexpr std::string_view FMT_WELL_LINE = "(48X,I3,I8,I7,G16.5,I8)";
constexpr std::string_view FMT_ZERO_PROBE_RATE =
    "(' WARNING: probe well ',A,' (layer',I4,', row',I4,', column',I4,', stress period',I4,"
    "') has the rate 0, which caps its probe heat: the well exchanges no heat !')";
constexpr std::string_view FMT_SCAN_TOO_MANY =
    "(/' ERROR in well-file in stress =',I4,', NWELLS(',I4,') IS GREATER THAN MXWELL(',I4,')')";

constexpr std::string_view FMT_TOTAL_HEADER =
    "(' Heat/Cold/POWER/COP/WORK%, flux(kW), cumulative(MWh) and work-percent, for TOTAL "
    "EWS-Field'/'   time',8X,'HEAT:flux     HEATcum  COLD:flux   COLDcum   POWER:flux  "
    "POWERcum  COP-stress COP-total   Work-%')";
constexpr std::string_view FMT_ALL_TITLE =
    "(' Heat/Cold/POWER/COP, flux(kW) and cumulative(MWh), for all EWS')";
constexpr std::string_view FMT_PROBE_GROUP =
    "('No:',I4,' HEAT:flux cum  COLD:flux     cum   COP-stress/',3X)";
// Used by probe_columns_header to decide where a new record begins.
constexpr int GROUPS_PER_RECORD = 199;
constexpr std::string_view FMT_REUSE = "('0','REUSING WELLS FROM LAST STRESS PERIOD')";
constexpr std::string_view FMT_TOO_MANY = "('0','NWELLS(',I4,') IS GREATER THAN MXWELL(',I4,')')";
constexpr std::string_view FMT_COUNT = "('0',10X,I4,' WELLS')";
constexpr std::string_view FMT_HEADER =
    "(' ',47X,'LAYER    ROW    COL    STRESS RATE   WELL NO.'/48X,45('-'))";
constexpr std::string_view FMT_DOUBLET_OFF =
    "(' ERROR in WELL-data: well-no. ',I4,' is Dublette-well, no=',I2,' !')";
constexpr std::string_view FMT_GAS_OFF = "(' ERROR in WELL-data: well-no. ',I4,' is a gas-well !')";
constexpr std::string_view FMT_HEAT_OFF =
    "(' ERROR in WELL-data: well-no. ',I4,' is a Heat-well !')";
constexpr std::string_view FMT_PROBE_OFF =
    "(' ERROR in WELL-data: well-no. ',I4,' is EWS-well, no=',I2,' !')";
constexpr std::string_view FMT_NO_DIGIT_DUB =
    "(' ERROR in file name ',A20,',  (MUST BE: \"dub.xx\") !')";
constexpr std::string_view FMT_NO_DIGIT_EWS =
    "(' ERROR in file name ',A20,',  (MUST BE: \"ews.xx\") !')";
constexpr std::string_view FMT_LINK_DUB =
    "(' ERROR in file name ',A6,',  (MUST BE: \"dub.xx\") !, no = ',I4)";
constexpr std::string_view FMT_LINK_EWS =
    "(' ERROR in file name ',A6,',  (MUST BE: \"ews.xx\") !, no =',I4)";
constexpr std::string_view FMT_HORI_ZERO =
    "(' ERROR in WELL-data: well-no. ',I4,' is horicontal well, well length = ',1PE10.3)";
constexpr std::string_view FMT_HORI_CELL =
    "(' Horicontal WELL: well-no. ',I4,', well length = ',1PE10.3)";

// A probe's number added to this base gives its unit: ews.12 is read on unit 7012.
constexpr int PROBE_UNIT0 = 7000;
constexpr std::size_t NAME_START = 40;  ///< the well text: columns 41 to 100
constexpr std::size_t NAME_LENGTH = 60;
// Both limits are single-precision values widened to double, so they differ slightly from the same
// literals written as doubles. NO_LIMIT lies below LIMIT_UNSET, so a well holding it still counts
// as unset in the next period.
constexpr double NO_LIMIT = double(-1.0E30f);
constexpr double LIMIT_UNSET = double(-1.0E20f);

// Reading past the end gives a blank, so callers can look behind a name without checking the
// length.
char char_at(std::string_view text, std::size_t p) {
    return p < text.size() ? text[p] : ' ';
}

// A record that ends before column 41 gives a text of 60 blanks, in which no keyword is found.
std::string name_text(const std::string& record) {
    return common::fixed_length(record.size() > NAME_START ? record.substr(NAME_START) : "",
                                NAME_LENGTH);
}

bool contains(std::string_view text, std::string_view word) {
    return text.find(word) != std::string_view::npos;
}

// Only the two given spellings match; a mixed one such as "Gas" does not.
bool contains_lower_or_upper(std::string_view text, std::string_view lower,
                             std::string_view upper) {
    return contains(text, lower) || contains(text, upper);
}

// A lower-cased copy of the text, every blank removed and blank-padded to 60.
std::string compacted(std::string text) {
    // Removing the blanks lets a text such as "EWS. 7" be recognised as "ews.7".
    common::LOWERN(text, int(text.size()));
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return common::fixed_length(text, NAME_LENGTH);
}

// Reads the next well record of the start-up scans; false at the end of the file.
bool next_scan_record(State& state, int IOUT, std::string_view routine, int unit,
                      std::string& record) {
    // Unlike next_record_exists, this consumes the record. Only the end of the file gives false; a
    // read error goes to stop_on_read_error.
    require_open_unit(state, IOUT, routine, unit);
    const int status = state.units.read_record(unit, record);
    if (status == common::IO_END) return false;
    if (status != common::IO_OK) stop_on_read_error(state, IOUT, routine, unit, status);
    return true;
}

int count_of(State& state, int IOUT, std::string_view routine, int unit,
             const std::string& record) {
    int count = 0;
    if (common::read_formatted(record, FMT_COUNT_RECORD, {count}) != common::IO_OK)
        stop_on_read_error(state, IOUT, routine, unit, common::IO_ERROR);
    return count;
}

// Leaves the file where the stress-period reader expects it: the first record, with MXWELL and
// ICBCFL, is skipped and the next read finds the count of period 1.
void behind_first_record(State& state, int IOUT, std::string_view routine, int unit) {
    state.units.rewind(unit);
    read_package_record(state, IOUT, routine, unit);
}

// The number after the first '.' of a name text (digits given: 1 to 3; 0 none);
// the free-format read of an option value after `key` (4 or 11 characters).
int digits_after_dot(std::string_view text, std::size_t dot) {
    // The farthest position is looked at first, so the answer is the last non-blank of the three
    // places: "ews.7" gives 1, "ews.12" gives 2 and "ews.123" gives 3. Whether the characters are
    // digits is left to read_digits.
    if (char_at(text, dot + 3) != ' ') return 3;
    if (char_at(text, dot + 2) != ' ') return 2;
    if (char_at(text, dot + 1) != ' ') return 1;
    return 0;
}

// Builds a format of exactly the given width, for instance (I2). A failed read returns 0 with ok
// false, which is how a caller tells it from a number 0 in the text.
int read_digits(std::string_view text, std::size_t first, int digits, bool& ok) {
    int value = 0;
    const std::string format = "(I" + std::to_string(digits) + ")";
    ok = common::read_formatted(text.substr(first, std::size_t(digits)), format, {value}) ==
         common::IO_OK;
    return ok ? value : 0;
}

// Doublet partner or probe number of a name text, with the messages of a
// name without a readable number (such a well gets 0).
int link_number(State& state, int IOUT, std::string_view name, bool probe) {
    const std::size_t dot = name.find('.');
    const int digits = digits_after_dot(name, dot);
    const std::string_view first6 = name.substr(0, 6);
    if (digits == 0) {
        to_listing_then_console(state, IOUT, probe ? FMT_NO_DIGIT_EWS : FMT_NO_DIGIT_DUB,
                                {name.substr(0, 20)});
        to_listing_then_console(state, IOUT, probe ? FMT_LINK_EWS : FMT_LINK_DUB, {first6, 0});
        return 0;
    }
    // Probe numbers run from 1 to 99, so three characters are refused for a probe, while a doublet
    // partner may have three.
    if (probe && digits == 3) {
        to_listing_then_console(state, IOUT, FMT_LINK_EWS, {first6, 0});
        return 0;
    }
    bool ok = false;
    return read_digits(name, dot + 1, digits, ok);
}

// True only if the key is there and its value can be read. The lower-case key is tried first, and
// both spellings must have the same length because the start is worked out from the lower one. For
// "no= 12 x" and width 4 the field " 12 " is read.
bool option_value(std::string_view line, std::string_view lower, std::string_view upper,
                  std::size_t width, common::ReadTarget target) {
    std::size_t p = line.find(lower);
    if (p == std::string_view::npos) p = line.find(upper);
    if (p == std::string_view::npos) return false;
    const std::size_t start = std::min(line.size(), p + lower.size());
    const std::string field = common::fixed_length(line.substr(start), width);
    return common::read_list(field, {target}) == common::IO_OK;
}

// The column record of the all-probes file: one group per probe well
// position, 199 groups to a record (the 3 blanks after the last group of a
// record are not written).
std::vector<std::string> probe_columns_header(int groups) {
    std::vector<std::string> records{"   time" + std::string(12, ' ')};
    for (int i = 1; i <= groups; ++i) {
        // Group 200 opens the second record, as (200 - 1) % 199 is 0; 400 groups therefore give
        // records of 199, 199 and 2 groups.
        if (i > 1 && (i - 1) % GROUPS_PER_RECORD == 0) {
            records.back().resize(records.back().size() - 3);
            records.emplace_back();
        }
        records.back() += common::format_line(FMT_PROBE_GROUP, {i}) + "   ";
    }
    // The last record loses its trailing blanks too. Without groups there is only the time column,
    // whose blanks must stay.
    if (groups > 0) records.back().resize(records.back().size() - 3);
    return records;
}

}  // namespace

// Runs through the well records of all periods once, before the arrays are sized, and looks for
// probe wells. It opens each probe file it finds and raises the layer, period and probe maxima
// from them. Faulty names and files are counted and stop the run only after the scan, so one run
// lists them all.
void WEL1ALLOC(State& state, int& MXWELL, int& NWELLS, int unit, int IOUT, int& ICBCFL, int NPERmod,
               int& nprobefiles, int& probeperiods, int& probelayers, int NLAY, int NROW, int NCOL,
               int& NPROBE, std::span<int> probeflags, int NINPATH, std::string_view INPATH) {
    state.units.write(IOUT, FMT_BANNER, {unit});
    NWELLS = 0;
    read_package_values(state, IOUT, "WEL1ALLOC", unit, FMT_FIRST_RECORD, {MXWELL, ICBCFL});
    state.units.write(IOUT, FMT_SIZE, {MXWELL});
    check_input_value(state, IOUT, {"WEL1ALLOC", unit}, "maximum number of wells MXWELL", MXWELL,
                      list_length_range(NLAY * NROW * NCOL));
    if (ICBCFL > 0) state.units.write(IOUT, FMT_CBC_RECORDED, {ICBCFL});
    if (ICBCFL < 0) write_text(state, IOUT, FMT_CBC_PRINTED);

    // The model's own sizes are the starting values; probe files can only raise them.
    probelayers = NLAY;
    probeperiods = NPERmod;
    NPROBE = 0;
    nprobefiles = 0;
    // One flag per probe number 1..99 (a table of its own when the one passed is shorter).
    std::array<int, 99> own{};
    // When the caller's table is too short the local one takes over, and the caller's stays
    // untouched.
    const std::span<int> flags =
        probeflags.size() >= own.size() ? probeflags.first(own.size()) : std::span<int>(own);
    std::fill(flags.begin(), flags.end(), 0);
    std::array<bool, 99> warned{};  // probe numbers already warned of a zero rate
    // One character less than NINPATH is taken from INPATH: NINPATH = 5 uses the first four. The
    // clamps turn 0 or 1 into an empty path and keep a large value within the text.
    const std::string inpath(
        INPATH.substr(0, std::min(INPATH.size(), std::size_t(std::max(NINPATH - 1, 0)))));
    int errors = 0;
    int last_layer = 0, last_row = 0, last_column = 0, last_number = 0;
    double last_rate = 0.0;
    std::string record;
    bool file_ended = false;
    for (int period = 1; period <= NPERmod && !file_ended; ++period) {
        // A file with fewer periods than NPERmod is accepted; the later periods then keep the last
        // list.
        if (!next_scan_record(state, IOUT, "WEL1ALLOC", unit, record)) break;
        const int count = count_of(state, IOUT, "WEL1ALLOC", unit, record);
        int probes = 0;
        // A negative count (reuse) or 0 has no well records behind it, and the loop does not run.
        for (int n = 1; n <= count; ++n) {
            if (!next_scan_record(state, IOUT, "WEL1ALLOC", unit, record)) {
                file_ended = true;
                break;
            }
            if (common::read_formatted(record, FMT_WELL_RECORD,
                                       {last_layer, last_row, last_column, last_rate}) !=
                common::IO_OK)
                stop_on_read_error(state, IOUT, "WEL1ALLOC", unit, common::IO_ERROR);
            last_number = n;
            const std::string text = compacted(name_text(record));
            if (!contains(text, "ews.")) continue;
            // Counted before the name is checked and for repeated numbers too, so NPROBE is a
            // number of well entries, not of probe files.
            ++probes;
            const std::size_t dot = text.find('.');
            const int digits = digits_after_dot(text, dot);
            // No number, or one of three characters, is a fault of the name. It is only counted
            // here so that the scan can go on to the next well.
            if (digits < 1 || digits > 2) {
                to_listing_then_console(state, IOUT, FMT_NAME_ERROR, {text.substr(0, 20), 0});
                ++errors;
                continue;
            }
            bool ok = false;
            const int number = read_digits(text, dot + 1, digits, ok);
            // Characters that do not form a number end the run at once, unlike the counted faults
            // around it.
            if (!ok) {
                stop_after_listing(state, IOUT,
                                   " ERROR in WEL1ALLOC: no probe number in the well text " + text);
            }
            // The rate caps the heat a probe well takes from its file: a rate of
            // 0 switches the well off without a word unless it is said here.
            if (number >= 1 && number <= 99 && last_rate == 0.0 &&
                !warned[std::size_t(number - 1)]) {
                // Noted per probe number, so a probe with rate 0 in many periods is announced
                // once, with the first period concerned.
                warned[std::size_t(number - 1)] = true;
                to_listing_then_console(
                    state, IOUT, FMT_ZERO_PROBE_RATE,
                    {text.substr(0, dot + 1 + std::size_t(digits)), std::abs(last_layer),
                     std::abs(last_row), std::abs(last_column), period});
            }
            // The flag lets each probe file be opened once, however many wells or periods name it.
            // It is set before the file is tried, so a missing file is also reported once.
            if (number < 1 || number > 99 || flags[std::size_t(number - 1)] != 0) continue;
            flags[std::size_t(number - 1)] = 1;
            // The name comes from the compacted text: "EWS. 12 north" becomes "ews.12", and the
            // file is looked up under this lower-case name.
            const std::string name = text.substr(0, dot + 1 + std::size_t(digits));
            const std::string padded = common::fixed_length(name, NAME_LENGTH);
            std::string file = name;
            // The name as it stands is tried first; the input path is put in front only if no such
            // file exists.
            if (!common::UnitTable::exists(file)) file = inpath + name;
            const int probeunit = PROBE_UNIT0 + number;
            int nstress = 0, kmab = 0;
            // The order of the conditions counts: the file is opened only if it exists and read
            // only if the opening succeeded.
            const bool readable =
                common::UnitTable::exists(file) &&
                state.units.open(probeunit, file, common::OpenStatus::old_file) == 0 &&
                state.units.read_list(probeunit, {nstress, kmab}) == common::IO_OK;
            if (!readable) {
                to_listing_then_console(state, IOUT, FMT_NO_PROBE_FILE, {padded});
                ++errors;
                continue;
            }
            // Steps back over the two sizes so that the unit, which stays open, again stands
            // before them for the later reader.
            state.units.backspace(probeunit);
            ++nprobefiles;
            // Seven layers are the least: NLAY = 5 and kmab = 6 still give 7.
            probelayers = std::max({probelayers, kmab, 7});
            probeperiods = std::max(probeperiods, nstress);
            // A different number of periods is only reported, while fewer layers than the model
            // has count as an error below.
            if (nstress != NPERmod)
                to_listing_then_console(state, IOUT, FMT_PERIODS_DIFFER,
                                        {padded, nstress, NPERmod});
            if (kmab < NLAY) {
                to_listing_then_console(state, IOUT, FMT_TOO_FEW_LAYERS, {padded, kmab, NLAY});
                ++errors;
            }
        }
        // The largest number in a single period counts, not the sum: periods with 3, 5 and 2 probe
        // wells give 5.
        NPROBE = std::max(NPROBE, probes);
    }
    if (errors > 0)
        common::stop_run(common::EXIT_ERROR,
                         " The probe wells listed above have faulty names or probe files !");
    behind_first_record(state, IOUT, "WEL1ALLOC", unit);
    // Lists the last well record the scan read; without one, the zeros set at the start appear.
    state.units.write(IOUT, FMT_WELL_LINE,
                      {last_layer, last_row, last_column, last_rate, last_number});
}

// Finds the largest absolute group number in the well lines of all periods, then puts the file
// back behind its first record. If no record follows the current position, it returns 0 and leaves
// the file there.
void WEL1SCAN(State& state, int MXWELL, int NPERmod, int unit, int IOUT, int& MAXWELLNO) {
    MAXWELLNO = 0;
    std::string record;
    if (!next_scan_record(state, IOUT, "WEL1SCAN", unit, record)) return;
    // The record just read is a period's count, which the loop has to read again.
    state.units.backspace(unit);
    bool file_ended = false;
    for (int period = 1; period <= NPERmod && !file_ended; ++period) {
        if (!next_scan_record(state, IOUT, "WEL1SCAN", unit, record)) break;
        const int count = count_of(state, IOUT, "WEL1SCAN", unit, record);
        if (count <= 0) continue;
        // Only a message here; the stop for a list that is too long comes from WEL1STRESS when
        // that period is read.
        if (count > MXWELL)
            to_listing_then_console(state, IOUT, FMT_SCAN_TOO_MANY, {period, count, MXWELL});
        for (int n = 1; n <= count; ++n) {
            if (!next_scan_record(state, IOUT, "WEL1SCAN", unit, record)) {
                file_ended = true;
                break;
            }
            // The same length as in WEL1STRESS, so that both search the same part of a line for
            // options.
            const std::string line = common::fixed_length(record, 100);
            int group = 0;
            // The short key also matches the end of "totno=", so the numbers WEL1STRESS reads with
            // the longer key are found here as well. A value that cannot be read is passed over.
            if (option_value(line, "no=", "NO=", 4, group))
                MAXWELLNO = std::max(MAXWELLNO, std::abs(group));
        }
    }
    behind_first_record(state, IOUT, "WEL1SCAN", unit);
}

// Each record passes through the same stages: cell check, kind of well from its text, rate limit
// for that kind, storing, then options. The kind is kept in signs: negative layer for gas,
// negative row for heat, negative column for a probe.
void WEL1STRESS(State& state, std::span<double> WELL, int& NWELLS, int MXWELL, int unit, int IOUT,
                int NCOMPTOT, int KPER, char TRANS, int NPhase, int IHEAT, int& NTOTWELL,
                int PROBEUNIT, int& NPROBEPER, int NPROBEMAX, int NROW, int NCOL, int NLAY,
                const CellWidths& widths) {
    (void)NLAY;
    // The headings of the two probe listings belong at the top of their files, so they are written
    // in period 1 before any early return, even if that period has no wells.
    if (KPER == 1 && PROBEUNIT >= 1) {
        write_text(state, PROBEUNIT, FMT_TOTAL_HEADER);
        write_text(state, PROBEUNIT + 1, FMT_ALL_TITLE);
        for (const std::string& record : probe_columns_header(NPROBEMAX))
            state.units.write_record(PROBEUNIT + 1, record);
    }
    if (!next_record_exists(state, IOUT, "WEL1STRESS", unit)) return;
    int itmp = 0;
    read_package_values(state, IOUT, "WEL1STRESS", unit, FMT_COUNT_RECORD, {itmp});
    if (itmp < 0) {
        write_text(state, IOUT, FMT_REUSE);
        return;
    }
    // Reset only once a new list is certain. At the end of the file or with a reuse record the
    // returns above leave these counters in step with the list that stays.
    NPROBEPER = 0;
    NTOTWELL = 0;
    NWELLS = itmp;
    if (itmp > MXWELL) {
        stop_after_listing(state, IOUT, common::format_line(FMT_TOO_MANY, {itmp, MXWELL}));
    }
    state.units.write(IOUT, FMT_COUNT, {itmp});
    if (itmp == 0) return;
    write_text(state, IOUT, FMT_HEADER);

    const WellFields w{NCOMPTOT};
    // Doublets, heat wells and probes need transport and heat together; with only one of them the
    // messages below appear.
    const bool heat_transport = TRANS == 'y' && IHEAT == 1;
    for (int n = 1; n <= itmp; ++n) {
        std::string line =
            common::fixed_length(read_package_record(state, IOUT, "WEL1STRESS", unit), 100);
        int layer = 0, row = 0, column = 0;
        double rate = 0.0;
        if (common::read_formatted(line, FMT_WELL_RECORD, {layer, row, column, rate}) !=
            common::IO_OK)
            stop_on_read_error(state, IOUT, "WEL1STRESS", unit, common::IO_ERROR);
        state.units.write(IOUT, FMT_WELL_LINE, {layer, row, column, rate, n});
        check_cell_in_grid(state, IOUT, "WEL1STRESS", n, layer, row, column, line);
        const InputPlace place{"WEL1STRESS", unit};
        check_input_value(state, IOUT, place, "well rate", rate);
        const long rate_record = state.units.record_number(unit);
        // Any sign given for layer or row is dropped, because the sign is set again below from the
        // well's text.
        layer = std::abs(layer);
        row = std::abs(row);
        // A copy taken now, since the line itself is blanked for a probe well before the number is
        // read from its name.
        const std::string name = name_text(line);
        int link = 0;
        bool gas = false;
        // The first match decides, so a text with both "gas" and "heat" makes a gas well.
        if (contains_lower_or_upper(name, "dub.", "DUB.")) {
            if (heat_transport)
                link = link_number(state, IOUT, name, false);
            else
                to_listing_then_console(state, IOUT, FMT_DOUBLET_OFF, {n, 0});
        } else if (contains_lower_or_upper(name, "gas", "GAS")) {
            // A message only: the well is still stored as a gas well, with a negative layer and
            // its rate in the gas field.
            if (NPhase == 0) to_listing_then_console(state, IOUT, FMT_GAS_OFF, {n});
            gas = true;
            layer = -layer;
        } else if (contains_lower_or_upper(name, "heat", "HEAT")) {
            if (!heat_transport) to_listing_then_console(state, IOUT, FMT_HEAT_OFF, {n});
            row = -row;
        } else if (contains(compacted(name), "ews.")) {
            // Blanking the line keeps the option search below from finding anything for a probe
            // well.
            line.assign(100, ' ');  // no options for a probe well
            ++NPROBEPER;
            // The number links the well to its probe file; a name without a usable number gives 0
            // and a message, and the well is stored all the same.
            link = link_number(state, IOUT, name, true);
            if (!heat_transport) to_listing_then_console(state, IOUT, FMT_PROBE_OFF, {n, link});
            column = -std::abs(column);
        }
        // The rate of the well's kind: a liquid or gas volume, a heat flow or a probe's cap.
        const bool heat_or_probe = row < 0 || column < 0;
        // Row and column signs are tested first, then gas, so each kind is held to its own limit;
        // the check below converts the limit to the model's time unit.
        const double per_second = heat_or_probe ? HEAT_RATE_PER_SECOND
                                  : gas         ? GAS_RATE_PER_SECOND
                                                : WELL_RATE_PER_SECOND;
        check_input_value(state, IOUT, {"WEL1STRESS", unit, rate_record}, "well rate", rate,
                          per_time_unit(per_second, state.STEUERCOM.SECPERUNIT, true,
                                        heat_or_probe ? "units" : "m3"));
        w.at(WELL, n, WellFields::WLAY) = layer;
        w.at(WELL, n, WellFields::WROW) = row;
        w.at(WELL, n, WellFields::WCOL) = column;
        w.at(WELL, n, WellFields::WQIN) = rate;
        // WQIN keeps the rate as read for every kind. A gas well has no liquid part, and its rate
        // goes to the gas field instead.
        w.at(WELL, n, WellFields::WQLIQ) = gas ? 0.0 : rate;
        if (gas) w.at(WELL, n, w.WQGAS()) = rate;
        w.at(WELL, n, w.WLINK()) = link;
        // In period 1, or while no limit has been set, limit, skin, radius and bottom get their
        // defaults. A limit above LIMIT_UNSET survives a new list, together with the other three
        // values at this position.
        if (KPER == 1 || w.at(WELL, n, w.WLIMIT()) < LIMIT_UNSET) {
            w.at(WELL, n, w.WLIMIT()) = NO_LIMIT;
            w.at(WELL, n, w.WSKIN()) = 0.0;
            w.at(WELL, n, w.WRADIUS()) = 0.0;
            w.at(WELL, n, w.WBOTTOM()) = 0.0;
        }

        // Options anywhere in the line: "totno=" (a read error ends the options), "hori=".
        const bool has_totno = contains_lower_or_upper(line, "totno=", "TOTNO=");
        if (has_totno) {
            int total = 0;
            // The jump to the next well also skips "hori=", so an unreadable total number leaves
            // the horizontal length untouched.
            if (!option_value(line, "totno=", "TOTNO=", 4, total)) continue;
            w.at(WELL, n, w.WTOTNO()) = total;
            // The sign is ignored for the maximum but kept in the stored number: -7 raises
            // NTOTWELL to 7.
            NTOTWELL = std::max(NTOTWELL, std::abs(total));
        }
        double h = 0.0;
        if (!contains_lower_or_upper(line, "hori=", "HORI=") ||
            !option_value(line, "hori=", "HORI=", 11, h))
            continue;
        check_input_value(state, IOUT, place, "horizontal well length", h);
        check_input_value(state, IOUT, place, "horizontal well length", h, HEAD_RANGE);
        // Stored as given first; a negative length is replaced below, and a zero stays and is
        // reported.
        w.at(WELL, n, w.WHORI()) = h;
        if (h == 0.0) {
            to_listing_then_console(state, IOUT, FMT_HORI_ZERO, {n, h});
        } else if (h < 0.0) {
            // Absolute values are needed because the signs by now carry the kind of well.
            const std::size_t cell =
                cell_index(NCOL, NROW, std::abs(layer), std::abs(row), std::abs(column));
            // A negative length asks for the cell's own size, the longer side of it: widths of 20
            // and 50 give a well length of 50.
            const double length = std::max(widths.dy(cell), widths.dx(cell));
            w.at(WELL, n, w.WHORI()) = length;
            to_listing_then_console(state, IOUT, FMT_HORI_CELL, {n, length});
        }
    }
}

}  // namespace brisol
