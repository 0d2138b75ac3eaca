// The load profile of the additional input file, read in a pass of its own
// before the time regime is built.
#include "calvex/jobinput/load_profile.h"

#include <algorithm>
#include <array>
#include <string>

#include "calvex/jobinput/additional_input_scan.h"
#include "calvex/jobinput/dialog_console.h"
#include "calvex/jobinput/input_field_readers.h"
#include "calvex/jobinput/job_error_file.h"
#include "common/console.h"
#include "common/lower_case.h"
#include "common/paths.h"
#include "common/stop.h"

namespace calvex {

namespace console = common::console;

namespace {

constexpr int kLaw = 28;
constexpr int kLak = 29;
constexpr int kEof = 31;
constexpr int kNoticeEntries = 31;

constexpr std::string_view kLawDescription = "law-ausLAstung Wärme, täglich, h";
constexpr std::string_view kLakDescription = "lak-ausLAstung Kälte, täglich, h";
constexpr std::string_view kEofDescription = "eof-end of file";

constexpr std::string_view kNoticeFormat =
    "(1X,'ACHTUNG: Daten in Feld: ',A50,' eingelesen     !')";
constexpr std::string_view kMissingMonthsFormat =
    "(1X,'ERROR in Feld: ',A30,', es fehlen ',I2,' Monatsangaben !')";
constexpr std::string_view kReadError = "Error during READ in REAL*4 field ";
constexpr std::string_view kGoOn = "  Weiter mit ENTER !";

enum class Notice { not_read, read, marked };

}  // namespace

void LESAUSL(State& state, std::span<int> block_codes, int& count, int unit) {
    VERIFY(block_codes.size() >= 40, "block-code list too short");
    count = 0;
    std::array<Notice, kNoticeEntries + 1> notice{};
    std::array<std::string_view, kNoticeEntries + 1> description{};
    description[kLaw] = kLawDescription;
    description[kLak] = kLakDescription;
    description[kEof] = kEofDescription;

    additional_input::open_file(state, state.ewscom.LJOB, unit);
    common::UnitTable& units = state.units;
    EWSCOM& e = state.ewscom;
    for (int l = 1; l <= additional_input::SCAN_PASSES; ++l) {
        std::string line;
        const int status = units.read_record(unit, line);
        if (status == common::IO_END) break;
        if (status != common::IO_OK) additional_input::fatal_read_error(l);
        if (line.empty() || line[0] != '#') continue;  // comments and the lines of other blocks
        std::string keyword = common::fixed_length(std::string_view(line).substr(1), 3);
        common::LOWERN(keyword, 3);
        if (keyword == "eof") {
            notice[kEof] = Notice::marked;
            break;
        }
        const bool heating = keyword == "law";
        if (!heating && keyword != "lak") continue;
        const int entry = heating ? kLaw : kLak;
        notice[static_cast<std::size_t>(entry)] = Notice::read;
        block_codes[static_cast<std::size_t>(entry - 1)] = entry;
        std::array<double, 12> work;
        work.fill(LOAD_NOT_GIVEN);
        FELDAUSL(units, work, heating ? "AuslastungWaerme" : "AuslastungKaelte", unit);
        ++count;
        (heating ? e.AuslastungWaerme : e.AuslastungKaelte) = work;
        e.IANLSW = 0;
    }

    bool any = false;
    for (int entry = 1; entry <= kNoticeEntries; ++entry) {
        if (notice[static_cast<std::size_t>(entry)] != Notice::read) continue;
        console::write_formatted(
            kNoticeFormat,
            {common::fixed_length(description[static_cast<std::size_t>(entry)], 50)});
        any = true;
    }
    if (any) {
        console::write_list({kGoOn});
        wait_for_enter();
    }
    units.close(unit);
}

// A line whose months leave 1 <= m1 <= m2 <= 12 or whose hours leave 0..24
// is reported and still stored, its months clipped to 1..12; the first line
// of a block that cannot be read has no values to store and is passed over.
// Hours that are not a number stop the run with the reader's message.
void FELDAUSL(common::UnitTable& units, std::span<double> months, std::string_view name, int unit) {
    VERIFY(months.size() >= 12, "load profile with fewer than 12 months");
    const std::string name30 = common::fixed_length(name, 30);
    int m1 = 0;
    int m2 = 0;
    double h = 0.0;
    const common::ReadTarget targets[] = {m1, m2, h};
    std::string record;
    int lines_read = 0;
    bool applied = false;
    while (next_block_line(units, unit, record, lines_read)) {
        const int status = read_block_values(units, unit, record, targets);
        if (status == common::IO_END) break;
        // Hours outside 0..24 are reported and clipped; a value that is no
        // number has nothing to clip.
        if (status == common::IO_OK)
            check_block_value(units, unit, "FELDAUSL", h, Range::finite, name);
        const bool valid =
            status == common::IO_OK && 1 <= m1 && m1 <= m2 && m2 <= 12 && 0.0 <= h && h <= 24.0;
        if (!valid) {
            console::write_list({kReadError, name30});
            wait_for_enter();
            if (status != common::IO_OK && !applied) continue;
        }
        applied = true;
        const double hours = std::min(23.99, std::max(0.00024, h));
        const int lo = std::max(1, m1);
        const int hi = std::min(12, std::max(m1, m2));
        for (int m = lo; m <= hi; ++m) months[static_cast<std::size_t>(m - 1)] = hours / 24.0;
    }
    const int missing = static_cast<int>(
        std::count_if(months.begin(), months.begin() + 12, [](double v) { return v <= 0.0; }));
    if (missing > 0) {
        write_console_and_error_file(units,
                                     common::format_line(kMissingMonthsFormat, {name30, missing}));
        wait_for_enter();
    }
}

}  // namespace calvex
