// mt3d.in and the transport package files it names; the interactive opener.
#include "brisol/transport/package_files.h"

#include <cstdlib>

#include "brisol/model/listing.h"
#include "brisol/transport/array_input.h"
#include "common/console.h"
#include "common/edit_format.h"
#include "common/lower_case.h"
#include "common/paths.h"
#include "common/stop.h"

namespace brisol {

namespace console = common::console;

namespace {

// The code follows a chain of names from mt3d.in to the package files, with the read position of
// the mt3d.in unit as its shared state. MT3DIN leaves that unit just behind the line naming the
// basic transport file, and MT3DOPEN reads on from there and closes it, so both need the same
// unit, in this order. Both pass their lines to open_named_file, which prefixes the input path and
// stops the run on a bad name or a failed open. The interactive opener is independent of this
// chain and asks again instead of stopping.
constexpr int kMaxSearchLines = 100;
// The line is cut to this length before the search, so ".bt" has to begin in column 48 or earlier
// to be found whole.
constexpr std::size_t kSearchColumns = 50;

[[noreturn]] void stop_on_mt3d_line(State& state, long line, const std::string& what) {
    stop_transport_input(state, state.PAKETCOM.IOUT,
                         " ERROR in mt3d.in, line " + std::to_string(line) + ": " + what);
}

// Opens the file an mt3d.in line names on `package_unit`; the buffer keeps its name.
void open_named_file(State& state, int unit, const std::string& line, int package_unit,
                     std::string_view package) {
    const long number = state.units.record_number(unit);
    const std::string name = mt3d_file_name(line);
    if (name.empty())
        stop_on_mt3d_line(state, number,
                          "no file name (a name with \".\") of the " + std::string(package) +
                              " file in \"" + std::string(common::trim_right(line)) + "\"");
    // Set before the open, so that the buffer holds the attempted name even when the open fails.
    // No separator is inserted: the input path must end with its own.
    state.NAMENCOM.FILEBUF = transport_input_path(state) + name;
    if (state.units.open(package_unit, state.NAMENCOM.FILEBUF, common::OpenStatus::old_file) != 0)
        stop_on_mt3d_line(
            state, number,
            "the " + std::string(package) + " file cannot be opened: " + state.units.last_error());
}

}  // namespace

std::string transport_input_path(const State& state) {
    // NINPATH counts one more than the characters used: 7 gives six. Zero or a negative value
    // gives an empty path instead of wrapping round in the unsigned conversion.
    const std::size_t n = std::size_t(std::max(state.STEUERCOM.NINPATH - 1, 0));
    return state.NAMENCOM.INPATH.substr(0, std::min(n, state.NAMENCOM.INPATH.size()));
}

// Blanks inside a directory name survive, because the result runs from the start of the line: "my
// dir/test.btn 31" gives "my dir/test.btn". The word "my" has no dot, the next word starts at 3
// with its dot at 8, and 3 + 8 + 4 = 15 is the end of the name.
std::string mt3d_file_name(std::string_view line) {
    std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) return "";
    std::size_t pos = start;
    while (pos < line.size()) {
        const std::size_t word = line.find_first_not_of(" \t", pos);
        if (word == std::string_view::npos) break;
        std::size_t end = line.find_first_of(" \t", word);
        if (end == std::string_view::npos) end = line.size();
        const std::string_view text = line.substr(word, end - word);
        const std::size_t sep = text.find_last_of("\\/");
        // Searching behind the last separator keeps the dots of "../data/run" from passing for an
        // extension.
        const std::size_t base = sep == std::string_view::npos ? 0 : sep + 1;
        const std::size_t dot = text.find('.', base);
        if (dot != std::string_view::npos) {
            const std::size_t last = std::min(word + dot + 4, end);
            return std::string(line.substr(start, last - start));
        }
        pos = end;
    }
    return "";
}

void MT3DIN(State& state, int unit) {
    auto& units = state.units;
    const std::string name = transport_input_path(state) + "mt3d.in";
    state.NAMENCOM.FILEBUF = name;
    if (units.open(unit, name, common::OpenStatus::old_file) != 0) {
        console::write_line(" ERROR: File not found");
        console::write_line(
            common::format_line("(' name = ',A80)", {common::fixed_length(name, 80)}));
        wait_for_line();
        common::stop_run(common::EXIT_ERROR);
    }
    state.PAKETCOM.BTNUNIT = BTN_UNIT;
    for (int row = 1; row <= kMaxSearchLines; ++row) {
        std::string line;
        if (units.read_record(unit, line) != common::IO_OK) break;
        std::string head = line.substr(0, std::min(line.size(), kSearchColumns));
        common::LOWERN(head, int(head.size()));
        // The test needs the lower-cased copy, so ".BTN" is found as well. A read error or the end
        // of the file leaves the loop for the message below.
        if (head.find(".bt") == std::string::npos) continue;
        std::string lowered = line;
        common::LOWERN(lowered, int(lowered.size()));
        // The name comes from the lower-cased line, whereas MT3DOPEN passes its lines on as
        // written. On a case-sensitive file system the basic transport file therefore needs a
        // lower-case name.
        open_named_file(state, unit, lowered, BTN_UNIT, "basic transport");
        return;
    }
    const std::string message = " ERROR: file \"*.btn\" NOT in \"MT3D.IN\"     !";
    to_console_then_listing(state, state.PAKETCOM.IOUT, message);
    wait_for_line();
    common::stop_run(common::EXIT_ERROR);
}

void MT3DOPEN(State& state, int unit, const std::array<bool, 4>& switches) {
    auto& pk = state.PAKETCOM;
    struct Package {
        int* target;
        int unit;
        std::string_view name;
    };
    // The table order is both the order of the switches and that of the lines in mt3d.in; mixing
    // precedes reactions although its unit number is the higher one.
    const Package packages[4] = {{&pk.ADVUNIT, ADV_UNIT, "advection"},
                                 {&pk.DSPUNIT, DSP_UNIT, "dispersion"},
                                 {&pk.SSMUNIT, SSM_UNIT, "sink and source mixing"},
                                 {&pk.RCTUNIT, RCT_UNIT, "chemical reaction"}};
    for (int p = 0; p < 4; ++p) {
        // A switched-off package uses up no line: with advection and mixing on, the first line
        // read is advection's and the second mixing's.
        if (!switches[std::size_t(p)]) continue;
        *packages[p].target = packages[p].unit;
        std::string line;
        if (state.units.read_record(unit, line) != common::IO_OK)
            stop_on_mt3d_line(
                state, state.units.record_number(unit) + 1,
                "end of file; no line names the " + std::string(packages[p].name) + " file");
        open_named_file(state, unit, line, packages[p].unit, packages[p].name);
    }
    state.units.close(unit);
}

void require_shell_btn(State& state) {
    if (state.PAKETCOM.BTNUNIT > 0) return;
    stop_transport_input(state, state.PAKETCOM.IOUT,
                         " ERROR: the job file list " + state.ZEITCOM.jobfile +
                             " names no basic transport file (.btn)");
}

std::string open_file_interactively(State& state, int unit, std::string_view description) {
    if (unit == 0) common::stop_run(common::EXIT_ERROR, "Error: File Cannot Opened on Unit 0.");
    // The sign selects the form and the absolute value is the unit: -12 opens unit 12 as binary.
    const common::Form form = unit > 0 ? common::Form::formatted : common::Form::binary;
    std::string question;
    if (!description.empty())
        question = " Enter Name for " + common::fixed_length(description, 30);
    else
        question = common::format_line(unit > 0 ? "(' Enter Name of Formatted File for Unit',I4)"
                                                : "(' Enter Name of Unformatted File for Unit',I4)",
                                       {std::abs(unit)});
    console::write_line(question);
    for (;;) {
        const std::string name(common::trim(console::read_required()));
        if (name.empty()) {
            console::write_line(" Error: File Name Not Given.");
        } else if (state.units.open(std::abs(unit), name, common::OpenStatus::old_file, form) ==
                   0) {
            return name;
        } else {
            console::write_line(" Error: File Cannot Be Found or Opened => " + name);
        }
        console::write_line(" Please Try Again =>");
        console::ask_again();
    }
}

}  // namespace brisol
