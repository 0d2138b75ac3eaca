// Loading the PHREEQC template: count, read, "-file" line, reactant tags.
// The program flag of a PHREEQC batch file is gone: PHREEQC is always started
// as a program, in a private exchange folder, so the selected-output file
// is the bare name temp.sel there (no directory goes into PHREEQC's input).
#include "brisol/transport/phreeqc_template.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "brisol/model/listing.h"
#include "brisol/transport/phreeqc_text.h"
#include "common/console.h"
#include "common/edit_format.h"
#include "common/paths.h"
#include "common/stop.h"

namespace brisol {

namespace console = common::console;
using namespace phreeqc_text;

void PHRLINES(State& state, int unit, int& nlines) {
    auto& units = state.units;
    int count = 0;
    std::string record;
    for (;;) {
        if (count > MAXPHRLINES) {
            console::write_line(" ERROR: File \"name.phr\" has not reached the end !");
            wait_for_line();
            common::stop_run(common::EXIT_ERROR);
        }
        const int status = units.read_record(unit, record);
        if (status == common::IO_END) break;
        if (status != common::IO_OK) {
            console::write_line(common::list_directed_line(
                {" ERROR during READ file \"name.phr\" !, row = ", count + 1}));
            wait_for_line();
            break;
        }
        ++count;
    }
    units.rewind(unit);
    nlines = count;
}

void make_exchange_folder(State& state) {
    auto& z = state.PHRQZAHL;
    if (!z.PHRDIR.empty()) return;
    // The output directory as every result file takes it: '\' separates
    // directories and names are looked up without regard to case.
    const auto& outpath = state.NAMENCOM.OUTPATH;
    const std::filesystem::path outdir = common::resolve_path(
        outpath.substr(0, std::size_t(std::max(0, state.STEUERCOM.NOUTPATH - 1))));
    const std::string pattern = (outdir / "phreeqc.XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) {
        to_console_then_listing(state, " ERROR: PHREEQC exchange folder not created: " + pattern +
                                           ": " + std::strerror(errno));
        wait_for_line();
        common::stop_run(common::EXIT_ERROR);
    }
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(buffer.data(), ec).lexically_normal();
    z.PHRDIR = ec ? std::string(buffer.data()) : absolute.string();
    to_console_then_listing(state, " PHREEQC exchange folder: \"" + z.PHRDIR + "\"");
}

void require_solution_block(std::span<const std::string> lines) {
    for (const std::string& line : lines)
        if (first_word_is(line, "solution")) return;
    console::write_line(" ERROR: File \"name.phr\" has no SOLUTION block !");
    wait_for_line();
    common::stop_run(common::EXIT_ERROR);
}

void PHRTEMPLATE(State& state, int unit, int nlines, std::span<std::string> lines,
                 std::string& selname, std::string& inputname) {
    make_exchange_folder(state);
    selname = "temp.sel";
    inputname = "temp.phrq";
    const std::size_t L = std::size_t(std::max(nlines, 0));
    VERIFY(lines.size() >= 2 * L, "PHREEQC template array shorter than 2 L");
    for (auto& line : lines) line.assign(100, ' ');
    for (std::size_t i = 0; i < L; ++i) {
        std::string record;
        if (state.units.read_record(unit, record) != common::IO_OK) return;
        if (record.size() < 100) record.resize(100, ' ');
        // The selected output always goes to temp.sel in the exchange folder.
        if (first_word_is(record, "-file")) record = padded("-file", 20) + padded("temp.sel", 80);
        lines[i] = record;
    }
    // Reactant tags: a moles line (-m ... zzzz) after a reactant line gets
    // "! " and the reactant's name from column 49, where the placeholder
    // check of PHRQRUN finds the name of the quantity.
    for (std::size_t i = 0; i < L; ++i) {
        if (!first_word_is(lines[i], "kinetics")) continue;
        std::string reactant;
        for (std::size_t j = i + 1; j < L; ++j) {
            std::string& line = lines[j];
            if (line.find('#') == std::string::npos && line.find('-') == std::string::npos) {
                const std::size_t start = line.find_first_not_of(' ');
                reactant = start == std::string::npos ? std::string() : line.substr(start);
            } else if ((line.find("-m") != std::string::npos ||
                        line.find("-M") != std::string::npos) &&
                       line.find("zzzz") != std::string::npos && !trimmed(reactant).empty()) {
                if (line.size() < 100) line.resize(100, ' ');
                line.replace(48, 52, "! " + padded(reactant, 50));
                reactant.clear();
            }
        }
    }
}

}  // namespace brisol
