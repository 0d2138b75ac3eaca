// One PHREEQC run over the PHREEQC cells: temp.phrq from the template with
// each cell's values, PHREEQC started with an argument vector in the exchange
// folder (standard input the null device) and waited for within a time limit,
// and the read-back of temp.sel. A run that cannot start, ends by a signal or
// exits non-zero fails the step without a read-back, and so does a result
// that is not plausible; stale exchange files are removed before every start.
#include "brisol/transport/phreeqc_coupling.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "brisol/input/job_control_blocks.h"
#include "brisol/model/listing.h"
#include "brisol/model/property_records.h"
#include "brisol/transport/phreeqc_text.h"
#include "brisol/transport/selected_output.h"
#include "common/console.h"
#include "common/edit_format.h"
#include "common/list_input.h"
#include "common/outside_program.h"
#include "common/stop.h"

namespace brisol {

namespace console = common::console;
namespace fs = std::filesystem;
using namespace phreeqc_text;

namespace {

// The code carries cell values into PHREEQC input text and the results back into the state arrays.
// PHRQRUN gathers what one call shares in a PhreeqcCall; the template scan finds the solution
// blocks, one or two passes write them per cell, and then the program runs and its output is read.
// PHRMODE links successive calls: in mode 1 quantities come from PHRVALUES, otherwise from the
// temp.sel of the run before, which must therefore survive until the new input is written. The
// outcome is returned in c: 0 for success, a signed cell number for a failure, or the ion balance
// code.
constexpr std::string_view FMT_VALUE = "(E12.6)";
// Quantities looked up in the last output are passed on with nine digits, where cell values get
// six.
constexpr std::string_view FMT_LOOKUP = "(E15.9)";
constexpr std::string_view FMT_STEPS = "(1X,'   -steps ',I10,'  #seconds')";
constexpr std::string_view FMT_STEPS_IN = "(1X,'   -steps ',I10,' in ',I4,' steps  #seconds')";
constexpr std::string_view NO_SEL = "Keine Datei temp.sel vorhanden - Prüfe PHREEQC-Rechnung ! ";
constexpr std::string_view CHECK_STOP = "Bitte überprüfen - Abbruch und Neustart !";

/// Largest magnitude of a value read back, and of a liquid or solid
/// component's total (mol/kgw): beyond them a value is no result of PHREEQC.
constexpr double MAX_SEL_VALUE = 1.0e20;
constexpr double MAX_MOLALITY = 1.0e3;

[[noreturn]] void pause_and_stop() {
    wait_for_line();
    common::stop_run(common::EXIT_ERROR);
}

// It does not return, so callers may use the checked code as an index right after the call.
[[noreturn]] void parameter_mismatch(int code) {
    console::write_list({"Der in der Datei *.phr verschlüsselte Parameter ", code});
    console::write_list(
        {"stimmt nicht mit dem entsprechenden Parameter(nummer) in *.rho überein !"});
    console::write_list({CHECK_STOP});
    pause_and_stop();
}

// Entry m - 1 holds m itself when component m belongs to the list, so no search is needed: {1, 0,
// 3} contains 1 and 3 but not 2. A number outside 1 to MAXCOMP is not a member.
bool in_list(const std::array<int, MAXCOMP>& list, int m) {
    return m >= 1 && m <= MAXCOMP && list[std::size_t(m - 1)] == m;
}

// The name of an entry: its text up to the first blank.
std::string name_of(const std::string& entry) {
    // An entry without a blank is taken whole; one that starts with a blank gives an empty name,
    // which the callers treat as a mismatch.
    return trimmed(entry.substr(0, entry.find(' ')));
}

// Position and code of a placeholder in the working line; the character after
// it must be a digit (a second digit makes a two-digit code).
struct Placeholder {
    std::size_t pos = std::string::npos;
    std::size_t length = 0;
    int code = 0;
};

// Finds the first occurrence of the tag. In "Ca xxxx12" the tag is at 3 and the digits are at 7
// and 8, which gives code 12 and length 6; a third digit would stay in the line as text.
Placeholder find_placeholder(const std::string& line, std::string_view tag) {
    Placeholder p;
    p.pos = line.find(tag);
    if (p.pos == std::string::npos) return p;
    const std::size_t d = p.pos + tag.size();
    auto digit = [&](std::size_t i) { return i < line.size() && line[i] >= '0' && line[i] <= '9'; };
    if (!digit(d)) {
        console::write_list({"Falsche Kodierung - überprüfe PHREEQC-Inputfile "});
        pause_and_stop();
    }
    p.code = line[d] - '0';
    p.length = tag.size() + 1;
    if (digit(d + 1)) {
        p.code = 10 * p.code + (line[d + 1] - '0');
        ++p.length;
    }
    return p;
}

void replace_placeholder(std::string& line, const Placeholder& p, std::string_view format,
                         double value) {
    // The number is usually longer than the placeholder, so text behind it moves. Positions taken
    // before a replacement do not hold for what follows it.
    line.replace(p.pos, p.length, common::format_line(format, {value}));
}

std::string i5(int v) {
    return common::format_line("(I5)", {v});
}
std::string i7(int v) {
    return common::format_line("(I7)", {v});
}

// The SOLUTION line of PHREEQC solution `number` for cell text `label`.
void solution_line(std::string& work, std::size_t offset, int number, int label) {
    put_at(work, offset, 10, i5(number));
    put_at(work, offset, 17, "Zelle  ");
    put_at(work, offset, 24, i7(label));
    // Blanks out twenty characters behind the cell label, so that template text there does not
    // remain in the description.
    put_at(work, offset, 31, std::string(20, ' '));
}

// PHREEQC keywords that end a KINETICS block.
bool ends_kinetics(const std::string& word) {
    // The comparison is exact, so the word must come in lower case. "kinetics" itself is absent
    // because the scan tests for it before asking here.
    static const char* const keywords[] = {"end",
                                           "solution",
                                           "rates",
                                           "equilibrium_phases",
                                           "exchange",
                                           "gas_phase",
                                           "selected_output",
                                           "user_punch",
                                           "surface",
                                           "reaction",
                                           "reaction_temperature",
                                           "reaction_pressure",
                                           "mix",
                                           "use",
                                           "save",
                                           "incremental_reactions",
                                           "knobs",
                                           "title",
                                           "print",
                                           "solid_solutions",
                                           "phases",
                                           "solution_species",
                                           "solution_master_species",
                                           "exchange_species",
                                           "exchange_master_species",
                                           "surface_species",
                                           "surface_master_species",
                                           "user_print",
                                           "database",
                                           "transport",
                                           "advection",
                                           "copy",
                                           "delete",
                                           "run_cells",
                                           "solution_spread",
                                           "inverse_modeling",
                                           "user_graph"};
    for (const char* k : keywords)
        if (word == k) return true;
    return false;
}

// The -steps line of a KINETICS block for a reaction step of tau seconds.
std::string steps_line(std::string_view line, long long tau) {
    std::vector<std::string> words;
    std::size_t pos = 0;
    while ((pos = line.find_first_not_of(" \t", pos)) != std::string_view::npos) {
        const std::size_t end = line.find_first_of(" \t", pos);
        words.emplace_back(line.substr(pos, end == std::string_view::npos ? end : end - pos));
        pos = end;
    }
    if (words.size() < 2 || words[1][0] == '#') return common::list_directed_line({"   -steps"});
    double time = 0.0;
    auto fail = [] {
        console::write_list({"ERROR during READ in line \"-steps\" !"});
        pause_and_stop();
    };
    // The value is read just to make sure that the template holds a number here; it is not used
    // afterwards.
    if (common::read_list(words[1], {common::ReadTarget(time)}) != common::IO_OK) fail();
    const bool in = words.size() >= 3 && (words[2] == "in" || words[2] == "IN");
    // Without a count behind "in", or with a comment in its place, the line is written as one
    // undivided step.
    if (!in || words.size() < 4 || words[3][0] == '#')
        return common::format_line(FMT_STEPS, {int(tau)});
    int count = 0;
    if (common::read_list(words[3], {common::ReadTarget(count)}) != common::IO_OK) fail();
    return common::format_line(FMT_STEPS_IN, {int(tau), count});
}

bool readable(const fs::path& p) {
    // On failure access leaves the reason in errno, which run_phreeqc picks up for its message.
    return ::access(p.c_str(), R_OK) == 0;
}

// The failure of a PHREEQC start: its message and no read-back.
void run_failed(int number, const std::string& reason) {
    console::write_list({"ERROR in PHREEQC-call, err-no.= ", number});
    if (!reason.empty()) console::write_list({reason});
    // Unlike pause_and_stop this returns after the pause, so that the caller can report the
    // failure through c.
    wait_for_line();
}

// A selected-output file that is not a regular file (a FIFO would block the
// read for ever) stops the run like a missing one.
void require_regular_sel(const fs::path& sel) {
    std::error_code ec;
    // symlink_status does not follow links, so a link is refused even when it points to a regular
    // file.
    if (fs::is_regular_file(fs::symlink_status(sel, ec))) return;
    console::write_line(" ERROR: " + sel.string() + " is not a regular file, STOP !");
    pause_and_stop();
}

}  // namespace

// An unset or empty variable gives the default. The whole text must be a number: "90" and "1e3"
// are accepted, while "90s", "0", "-5", "inf" and "nan" stop the run.
double phreeqc_time_limit() {
    const char* text = std::getenv(PHREEQC_TIMEOUT_VARIABLE);
    if (!text || !*text) return PHREEQC_TIMEOUT_DEFAULT;
    char* end = nullptr;
    const double seconds = std::strtod(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(seconds) || seconds <= 0.0) {
        console::write_line(std::string(" ERROR: ") + PHREEQC_TIMEOUT_VARIABLE +
                            " must be a positive number of seconds: \"" + text + "\" !");
        pause_and_stop();
    }
    return seconds;
}

namespace {

// Whether a value read back can be a result: finite, and for a liquid or
// solid component a total below MAX_MOLALITY.
bool plausible(double v, bool concentration) {
    // The magnitude is tested, so a slightly negative total passes. The limits themselves are
    // still accepted.
    return std::isfinite(v) && std::abs(v) <= (concentration ? MAX_MOLALITY : MAX_SEL_VALUE);
}

// Only reports the value; the caller has to fail the call.
void implausible(std::string_view name, double v, int n) {
    console::write_line(" ERROR in \"temp.sel\": value " + common::format_line("(1P,E12.5)", {v}) +
                        " of " + trimmed(name) + " in solution " + std::to_string(n) +
                        " is no result, PHREEQC-call failed !");
}

}  // namespace

// Packs the numbers of the marked cells to the front of PHRCELLS: marks 0, 1, 0, 2, 1 give 2, 4, 5
// and n_phreeq = 3. The position in this list, not the cell number, is the index n used in the
// PHREEQC arrays.
void rebuild_phreeqc_cells(State& state) {
    auto& sc = state.STEUERCOM;
    auto& f = state.FELDDESK;
    // Half of the array is reserved for the gas flags. They start at index n_phreeq, directly
    // behind the cell numbers, so a changed count also changes where they are expected.
    const std::size_t capacity = f.PHRCELLS.size() / 2;
    std::size_t count = 0;
    for (int m = 1; m <= sc.NCELL && std::size_t(m) <= f.lmphreeq.size(); ++m) {
        if (f.lmphreeq[std::size_t(m - 1)] <= 0) continue;
        VERIFY(count < capacity, "more PHREEQC cells than the PHREEQC arrays hold");
        f.PHRCELLS[count++] = m;
    }
    sc.n_phreeq = int(count);
}

// Gives the value for an xxxx placeholder: code 0 is the temperature, a higher code a component,
// whose name must also stand on the template line. The name check catches a template numbered for
// another component list before a wrong concentration is written. The values lie component by
// component: with 3 cells, component 2 of cell 1 is at index 3.
double PHRPARCHECK(State& state, std::string_view line, int c, int n,
                   std::span<const double> values) {
    const auto& sc = state.STEUERCOM;
    const std::size_t N = std::size_t(sc.n_phreeq);
    if (c > 0) {
        if (c > sc.N_ncomp) parameter_mismatch(c);
        const std::string name = name_of(state.FELDDESK.COMPNAMES[std::size_t(c - 1)]);
        if (name.empty() || !contains_ignoring_case(line, name)) parameter_mismatch(c);
        const double v = values[std::size_t(c - 1) * N + std::size_t(n - 1)];
        // Liquid totals are held in mol/kgw and written in thousandths, PHREEQC's default unit:
        // 0.002 goes out as 2.0. Other components are passed unchanged.
        return in_list(state.KOMPLIST.LIQLIST, c) ? 1000.0 * v : v;
    }
    if (sc.IHEAT <= 0) {
        console::write_list({"Transportvorgabe (*.rho) und Phreeqc-Eingabedatei (*.phr) haben"});
        console::write_list({"unterschiedliche Vorgaben bezüglich der Temperatur !"});
        console::write_list({CHECK_STOP});
        pause_and_stop();
    }
    // The temperature is the last of the N_comptot slices, which is why the code needs heat
    // transport to be on.
    return values[std::size_t(sc.N_comptot - 1) * N + std::size_t(n - 1)];
}

// The counterpart of PHRPARCHECK for zzzz placeholders: it serves the PHREEQC quantities from
// PHRVALUES. There is no code 0 here, so a zero stops the run, as does a quantity whose name is
// not on the line.
double PHRCODECHECK(State& state, std::string_view line, int b, int n) {
    const auto& f = state.FELDDESK;
    const int nq = std::min<int>(state.PHRQZAHL.NPHREEQ, int(f.namephreeq.size()));
    if (b == 0) {
        // The line's first word names the keyword in the message.
        std::size_t end = line.find(' ');
        // A tab is considered as the end of the word when no blank comes within the first 50
        // characters. The word is then cut to ten characters for the message.
        if (end == std::string_view::npos || end >= 50) end = std::min(line.find('\t'), end);
        const std::string word(
            line.substr(0, std::min<std::size_t>(std::min(end, line.size()), 10)));
        console::write_list({"Die Zahl im Parameter-Code in der Phreeqc-Eingabedatei (*.phr) "});
        console::write_list(
            {"muss >0 sein und mit der entsprechenden Zahl des Parameters !", word});
        console::write_list({"(Keyword # ?\?\?) übereinstimmen)"});
        console::write_list({CHECK_STOP});
        pause_and_stop();
    }
    if (b > nq) parameter_mismatch(b);
    const std::string name = name_of(f.namephreeq[std::size_t(b - 1)]);
    if (name.empty() || !contains_ignoring_case(line, name)) parameter_mismatch(b);
    return f
        .PHRVALUES[std::size_t(b - 1) * std::size_t(state.STEUERCOM.n_phreeq) + std::size_t(n - 1)];
}

namespace {

// What the steps of one PHRQRUN call share: the exchange files and units,
// the PHREEQC cells and the template with its working copy.
struct PhreeqcCall {
    // The references point into the state of the caller, so the object must not outlive the
    // PHRQRUN call that builds it.
    State& state;
    STEUERCOM& sc;
    PHRQZAHL& z;
    FELDDESK& f;
    common::UnitTable& units;
    int selunit, inunit;
    fs::path dir, sel, phrq, out;
    int mode;
    // The number of PHREEQC cells; NS is the same value in the unsigned type for index arithmetic.
    int N;
    std::size_t NS;
    int L;
    bool immobile, heat;
    // Both are views into PHRLINES: the first L lines are the template, the next L the working
    // copy. PHRLINES must not be resized while the object is in use.
    std::span<const std::string> tmpl;
    std::span<std::string> work;
    int nq;
    // Solutions per run: N, or 2N with an immobile region, where solution n is the immobile and N
    // + n the mobile water of the same cell.
    int nsol;
    long long tau;
    // Kept for the whole call, so that both passes continue through one reading of the old
    // temp.sel.
    SelReadState lookup;

    // The accessors take the cell position n and the component or quantity from 1; values of one
    // component lie next to each other.
    double& CP(int n, int m) const { return f.PHRCMOB[std::size_t(m - 1) * NS + std::size_t(n - 1)]; }
    double& CPI(int n, int m) const {
        return f.PHRCIMM[std::size_t(m - 1) * NS + std::size_t(n - 1)];
    }
    double& QP(int n, int w) const {
        return f.PHRVALUES[std::size_t(w - 1) * NS + std::size_t(n - 1)];
    }
    int cell(int n) const { return f.PHRCELLS[std::size_t(n - 1)]; }
    // A positive flag means that the cell has no gas phase: its gas block is not written and its
    // gas components are read back as zero.
    int gflag(int n) const { return f.PHRCELLS[NS + std::size_t(n - 1)]; }
    void write(const std::string& line) const { units.write_record(inunit, trimmed(line)); }
    // Restores the entire working copy, because the placeholders of the cell before have already
    // been replaced by its numbers.
    void refresh() const { std::copy(tmpl.begin(), tmpl.end(), work.begin()); }
    // The value of PHREEQC quantity b of cell n from the last selected output.
    double lookup_value(int n, int b, int expected, bool first) {
        if (b < 1 || b > nq) parameter_mismatch(b);
        double value = QP(n, b);
        lookup.keep = first ? 0 : 1;
        SelGasValues gas;
        int rc = 0;
        Austauschsel(state, value, -b, lookup, gas, rc, nsol, expected, true);
        if (rc != 0) {
            console::write_list({NO_SEL});
            pause_and_stop();
        }
        return value;
    }
};

// The blocks of the template that the template scan finds.
struct TemplateBlocks {
    int imm = 1, mob = 0, gasline = 0, gasend = 0;
    std::vector<char> in_kinetics;
};

// B. Template scan: the IMMOBIL and MOBIL solution blocks, the gas phase
// block, the gas mode and the -steps lines of kinetics blocks.
TemplateBlocks scan_template(PhreeqcCall& p) {
    STEUERCOM& sc = p.sc;
    const int L = p.L;
    TemplateBlocks b;
    // One past the last line means that there is no mobile block, so the first pass covers the
    // template to its end.
    b.mob = L + 1;
    b.in_kinetics.assign(std::size_t(L) + 1, 0);
    bool solution = false;
    bool kin = false;
    for (int j = 1; j <= L; ++j) {
        const std::string& t = p.tmpl[std::size_t(j - 1)];
        const FirstWord w = first_word(t);
        if (w.word == "solution") {
            solution = true;
            if (!p.immobile) {
                b.imm = j;
                b.mob = L + 1;
            } else if (t.find("IMMOBIL") == std::string::npos) {
                b.mob = j;
            } else {
                b.imm = j;
            }
        }
        // These are prefix tests, so "-fixed_pressure" and "-fixed_volume" match. When both occur,
        // the later line decides; when neither does, GASMODE keeps its value.
        if (w.word.rfind("-fixed_press", 0) == 0 && sc.NPhase >= 2) p.z.GASMODE = 1;
        if (w.word.rfind("-fixed_vol", 0) == 0 && sc.NPhase >= 1) p.z.GASMODE = 2;
        if (w.word == "gas_phase" && sc.NPhase >= 1)
            b.gasline = j;
        else if (b.gasline > 0 && b.gasend == 0 &&
                 (w.word == "end" || (!w.word.empty() && w.word[0] == '#')))
            b.gasend = j - 1;
        if (w.word == "kinetics")
            kin = true;
        else if (ends_kinetics(w.word))
            kin = false;
        // The flag is limited to lines inside a kinetics block, so that a step line elsewhere
        // keeps its own text. The index is the line number; entry 0 is unused.
        b.in_kinetics[std::size_t(j)] = kin && w.word.rfind("-step", 0) == 0;
    }
    // The start-up refuses such a template; the cell blocks start at a SOLUTION line.
    VERIFY(solution, "PHREEQC template without a SOLUTION block");
    if (p.immobile && b.mob <= b.imm) {
        const std::string a = " ******** ERROR in file \"name.PHR\", keyword SOLUTION: ";
        const std::string e =
            "  SOLTUION  IMMOBIL must be the first keyword, SOLUTION  MOBIL the second !";
        to_console_then_listing(p.state, a);
        to_console_then_listing(p.state, e);
    }
    return b;
}

// C. First pass: the solution block (or the IMMOBIL block) of every cell.
void first_pass(PhreeqcCall& p, const TemplateBlocks& b) {
    State& state = p.state;
    STEUERCOM& sc = p.sc;
    FELDDESK& f = p.f;
    const int N = p.N, mode = p.mode, imm = b.imm, mob = b.mob;
    const bool immobile = p.immobile, heat = p.heat;
    // Both outlive the cell loop on purpose: a cell without a gas phase does not set them and
    // relies on the lines found for an earlier cell.
    int gasrec = 0, lastyyyy = 0;
    // The single-precision constant is widened, which gives about 0.00999999978 instead of 0.01.
    // Writing 0.01 would shift the threshold slightly.
    const double smin = double(0.01f);
    for (int n = 1; n <= N; ++n) {
        p.refresh();
        double sg = 0.0, theta = 0.0;
        const int m = p.cell(n);
        if (sc.NPhase >= 2) {
            sg = std::max(0.0, 1.0 - f.SWAT[std::size_t(m - 1)]);
            const int dom = std::abs(f.RPDOM[std::size_t(m - 1)]);
            const double slr =
                dom >= 1 ? state.properties->SATTAB.SWRES[std::size_t(dom - 1)] : 0.0;
            // With a residual saturation of 0.2 the limit is about 0.82, so the gas saturation
            // passes it where SWAT is below about 0.18. Domain 0 has no residual value and gets
            // about 1.02.
            theta = 1.0 - slr + 2.0 * smin;
        }
        bool looked_up = false;
        for (int k = imm; k <= mob - 1; ++k) {
            const std::string& t = p.tmpl[std::size_t(k - 1)];
            std::string& w = p.work[std::size_t(k - 1)];
            const FirstWord fw = first_word(t);
            if (fw.word == "solution") solution_line(w, fw.offset, n, m);
            if (t.find("xxxx") != std::string::npos) {
                // The tag is looked for in the working line, not in the template, because earlier
                // edits may have moved it.
                const Placeholder ph = find_placeholder(w, "xxxx");
                // The temperature (code 0) is held with the mobile values only.
                const bool from_immobile = immobile && ph.code > 0;
                replace_placeholder(
                    w, ph, FMT_VALUE,
                    PHRPARCHECK(state, t, ph.code, n, from_immobile ? f.PHRCIMM : f.PHRCMOB));
            }
            if (t.find("zzzz") != std::string::npos) {
                const Placeholder ph = find_placeholder(w, "zzzz");
                // In mode 1 there is no earlier output to look in, so the stored quantities serve
                // as start values.
                if (mode == 1) {
                    replace_placeholder(w, ph, FMT_VALUE, PHRCODECHECK(state, t, ph.code, n));
                } else {
                    replace_placeholder(w, ph, FMT_LOOKUP,
                                        p.lookup_value(n, ph.code, n, !looked_up));
                    looked_up = true;
                }
            }
            // The cell's position n becomes the number of each of these blocks, the same as that
            // of its solution. The column is the keyword's length plus 2, such as 20 for the 18
            // letters of equilibrium_phases.
            if (fw.word == "rates") put_at(w, fw.offset, 7, i5(n) + " ");
            if (fw.word == "kinetics") put_at(w, fw.offset, 10, i5(n) + " ");
            // Rebuilt from the template line, so this replaces whatever was edited in the working
            // line before.
            if (b.in_kinetics[std::size_t(k)]) w = steps_line(t, p.tau);
            if (fw.word == "equilibrium_phases") put_at(w, fw.offset, 20, i5(n) + " ");
            if (fw.word == "exchange") put_at(w, fw.offset, 10, i5(n) + " ");
            if (fw.word == "gas_phase" && p.gflag(n) < 1) {
                put_at(w, fw.offset, 10, i5(n) + "  ");
                gasrec = k;
            }
            if (t.find("yyyy") != std::string::npos && p.gflag(n) < 1) {
                const Placeholder ph = find_placeholder(w, "yyyy");
                const int i = ph.code;
                const double temp = heat ? p.CP(n, sc.N_comptot) : 10.0;
                double v = 0.0;
                // With heat transport the component numbers shift by one: code 2 then reads
                // component 3. The range check above the access includes this shift.
                if (i > 0) {
                    if (i + (heat ? 1 : 0) > sc.N_ncomp) parameter_mismatch(i);
                    v = p.CP(n, heat ? i + 1 : i);
                } else {
                    // Code 0 takes its meaning from the words on the line. The tests run in the
                    // order volume, pressure, temperature, and a later match overrides an earlier
                    // one; a line with none of them gets 0.
                    if (t.find("vol") != std::string::npos || t.find("VOL") != std::string::npos)
                        v = f.PHRVP[std::size_t(n - 1)];
                    if (t.find("press") != std::string::npos ||
                        t.find("PRESS") != std::string::npos)
                        v = f.PHRPP[std::size_t(n - 1)];
                    if (t.find("temp") != std::string::npos || t.find("TEMP") != std::string::npos)
                        v = temp;
                }
                replace_placeholder(w, ph, FMT_VALUE, v);
                lastyyyy = k;
            }
        }
        auto filtered = [&](int k) {
            // True for the lines of the gas block in a two-phase run unless the gas saturation
            // exceeds the limit. Without an END or comment line behind the block, gasend stays 0
            // and nothing is filtered.
            return sc.NPhase >= 2 && k >= b.gasline && k <= b.gasend && !(sg > theta);
        };
        int s = mob - 1;
        // Lines before the first SOLUTION apply to the whole run and go out once, with cell 1; the
        // other cells start at line s.
        for (int k = 1; k <= mob - 1; ++k)
            if (first_word_is(p.tmpl[std::size_t(k - 1)], "solution")) {
                s = k;
                break;
            }
        if (n == 1 || p.gflag(n) <= 0) {
            for (int k = n == 1 ? 1 : s; k <= mob - 1; ++k)
                if (!filtered(k)) p.write(p.work[std::size_t(k - 1)]);
            p.units.write_list(p.inunit, {"#" + std::string(59, '-')});
        } else {
            if (lastyyyy == 0) lastyyyy = s - 1;
            for (int k = s; k <= gasrec - 1; ++k) p.write(p.work[std::size_t(k - 1)]);
            for (int k = lastyyyy + 1; k <= mob - 1; ++k) p.write(p.work[std::size_t(k - 1)]);
        }
    }
}

// D. Second pass: the MOBIL block of every cell, solutions N + 1 .. 2N.
void second_pass(PhreeqcCall& p, const TemplateBlocks& b) {
    State& state = p.state;
    FELDDESK& f = p.f;
    const int N = p.N, L = p.L, mode = p.mode, mob = b.mob;
    for (int n = 1; n <= N; ++n) {
        p.refresh();
        bool looked_up = false;
        for (int k = mob; k <= L; ++k) {
            const std::string& t = p.tmpl[std::size_t(k - 1)];
            std::string& w = p.work[std::size_t(k - 1)];
            const FirstWord fw = first_word(t);
            // With N = 3 the second cell becomes solution 5. The label here is the position n,
            // while the first pass writes the grid cell number. Apart from this line, just the
            // xxxx and zzzz placeholders are filled in this block.
            if (fw.word == "solution") solution_line(w, fw.offset, n + N, n);
            if (t.find("xxxx") != std::string::npos) {
                const Placeholder ph = find_placeholder(w, "xxxx");
                replace_placeholder(w, ph, FMT_VALUE, PHRPARCHECK(state, t, ph.code, n, f.PHRCMOB));
            }
            if (t.find("zzzz") != std::string::npos) {
                const Placeholder ph = find_placeholder(w, "zzzz");
                if (mode == 1) {
                    replace_placeholder(w, ph, FMT_VALUE, PHRCODECHECK(state, t, ph.code, n));
                } else {
                    // The mobile solutions are expected behind the N immobile ones, so the
                    // look-ups go on forwards from where the first pass stopped.
                    replace_placeholder(w, ph, FMT_LOOKUP,
                                        p.lookup_value(n, ph.code, N + n, !looked_up));
                    looked_up = true;
                }
            }
        }
        for (int k = mob; k <= L; ++k) p.write(p.work[std::size_t(k - 1)]);
        p.units.write_list(p.inunit, {"#" + std::string(66, '-')});
    }
}

// G. Running PHREEQC on fresh exchange files; false (c set) when it cannot
// start or fails.
bool run_phreeqc(PhreeqcCall& p, int& c) {
    State& state = p.state;
    common::UnitTable& units = p.units;
    std::error_code ec;
    // temp.sel is still open from the look-ups in mode 2. Closing the input unit completes
    // temp.phrq before PHREEQC reads it.
    if (units.is_open(p.selunit)) units.close(p.selunit);
    units.close(p.inunit);
    // Counts down to the next prompt of phreeqc_pause. It comes before the checks below, so a
    // start that fails counts too.
    --p.z.PHRBREAK;
    // Removed now that the look-ups are done; otherwise an old result could be read back as that
    // of a run which wrote none.
    fs::remove(p.sel, ec);
    fs::remove(p.out, ec);
    // Failures of the program are reported as the negative number of the first PHREEQC cell, or -1
    // when there are no cells.
    const int failed = p.N > 0 ? -p.cell(1) : -1;
    std::string program = state.ZEITCOM.PHREEQCPATH;
    if (program.empty())
        if (const auto found = find_phreeqc()) program = found->string();
    std::string database = state.ZEITCOM.PHREEQCDB;
    // Made absolute because PHREEQC runs in the exchange folder, where the bare name would point
    // to another place.
    if (database.empty()) database = fs::absolute("phreeqc.dat", ec).string();
    if (program.empty() || !readable(p.phrq) || !readable(database)) {
        // Saved at once, before the output calls can change errno.
        const int error = errno;
        run_failed(error, program.empty() ? "no PHREEQC program"
                                          : "temp.phrq or " + database + " not readable");
        c = failed;
        return false;
    }
    const double limit = phreeqc_time_limit();
    const auto result = common::run_outside_program({program, "temp.phrq", "temp.out", database},
                                                    p.dir, p.dir / "temp.scr", true, limit);
    // Running out of time stops the whole run, while a failed start or a non-zero exit just
    // returns a code to the caller.
    if (result.timed_out) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", limit);
        console::write_line(std::string(" ERROR: PHREEQC has not returned within ") + seconds +
                            " s and was ended, STOP !");
        console::write_line(std::string(" (time limit of a PHREEQC call in seconds: ") +
                            PHREEQC_TIMEOUT_VARIABLE + ")");
        pause_and_stop();
    }
    if (!result.started || result.exit_status != 0) {
        run_failed(result.started ? result.exit_status : -1, result.error);
        c = failed;
        return false;
    }
    return true;
}

// H. Read-back of temp.sel: the immobile and mobile concentrations, the gas
// phase and the PHREEQC quantities of every cell, each checked.
void read_back(PhreeqcCall& p, int& c, double& e) {
    State& state = p.state;
    STEUERCOM& sc = p.sc;
    PHRQZAHL& z = p.z;
    FELDDESK& f = p.f;
    common::UnitTable& units = p.units;
    const int N = p.N, nq = p.nq, nsol = p.nsol, selunit = p.selunit;
    const bool immobile = p.immobile;
    std::error_code ec;
    // A dangling link counts as existing here and is then refused by the check for a regular file.
    if (!fs::exists(fs::symlink_status(p.sel, ec))) {
        console::write_list({NO_SEL});
        pause_and_stop();
    }
    require_regular_sel(p.sel);
    units.open_or_stop(selunit, p.sel.string(), common::OpenStatus::old_file);
    SelReadState rs;
    z.SELHEADER = 0;
    SelGasValues gas;
    auto fail = [&](int rc, int n) {
        // The sign tells the kind of failure and the number is the grid cell, not the position n.
        // Values accepted before the failing one are already in the state arrays, and PHRMODE
        // stays as it was.
        c = rc > 0 ? p.cell(n) : -p.cell(n);
        units.close(selunit);
    };
    // A value that is no result fails the call as an unreadable row does.
    auto check = [&](double v, std::string_view name, bool concentration, int n) {
        if (plausible(v, concentration)) return true;
        implausible(name, v, n);
        fail(1, n);
        return false;
    };
    // Gas components are checked against the wide limit, since the molality limit applies to
    // liquid and solid totals.
    auto concentration = [&](int m) { return !in_list(state.KOMPLIST.GASLIST, m); };
    int rc = 0;
    if (immobile) {
        for (int n = 1; n <= N; ++n) {
            // keep cannot depend on m == 1 here, because component 1 need not be a liquid one. It
            // is set to 1 after the first value that has been read.
            rs.keep = 0;
            for (int m = 1; m <= sc.N_ncomp; ++m) {
                if (!in_list(state.KOMPLIST.LIQLIST, m)) continue;
                double value = p.CPI(n, m);
                Austauschsel(state, value, m, rs, gas, rc, nsol, n);
                if (rc != 0) return fail(rc, n);
                if (!check(value, f.COMPNAMES[std::size_t(m - 1)], true, n)) return;
                p.CPI(n, m) = value;
                rs.mode = 2;
                rs.keep = 1;
            }
        }
    }
    for (int n = 1; n <= N; ++n) {
        for (int m = 1; m <= sc.N_ncomp; ++m) {
            rs.keep = m == 1 ? 0 : 1;
            double value = p.CP(n, m);
            // With an immobile region the mobile solutions start at N + 1, so this loop reads on
            // behind the immobile ones.
            Austauschsel(state, value, m, rs, gas, rc, nsol, immobile ? N + n : n);
            if (rc != 0) return fail(rc, n);
            if (!check(value, f.COMPNAMES[std::size_t(m - 1)], concentration(m), n)) return;
            if (m == 1 && z.PCTERCOL > 0) {
                const double pct = f.SELVALUE[std::size_t(z.PCTERCOL - 1)];
                // Keeps the sign and compares magnitudes: after 2.0, a value of -3.0 replaces it.
                // It belongs to the row, so once per cell is enough.
                if (std::abs(pct) > std::abs(e)) e = pct;
            }
            if (in_list(state.KOMPLIST.GASLIST, m)) {
                // The value read is kept only if the cell has a gas phase with moles in it.
                // Otherwise the component becomes 0, and the stored pressure and volume remain
                // those of an earlier call.
                if (p.gflag(n) > 0) {
                    value = 0.0;
                } else if (gas.moles > 0.0) {
                    if (!check(gas.pressure, "pressure", false, n) ||
                        !check(gas.volume, "volume", false, n))
                        return;
                    f.PHRPP[std::size_t(n - 1)] = gas.pressure;
                    f.PHRVP[std::size_t(n - 1)] = gas.volume;
                } else {
                    value = 0.0;
                }
            }
            p.CP(n, m) = value;
            rs.mode = 2;
        }
    }
    // The quantities need a second reading from the top, with a fresh read state and header. They
    // are taken from solutions 1 to N, which with an immobile region are the immobile ones.
    units.rewind(selunit);
    rs = SelReadState{};
    z.SELHEADER = 0;
    for (int n = 1; n <= N; ++n) {
        for (int w = 1; w <= nq; ++w) {
            rs.keep = w == 1 ? 0 : 1;
            double value = p.QP(n, w);
            Austauschsel(state, value, -w, rs, gas, rc, nsol, n);
            if (rc != 0) return fail(rc, n);
            if (!check(value, f.namephreeq[std::size_t(w - 1)], false, n)) return;
            p.QP(n, w) = value;
            rs.mode = 2;
        }
    }
    // Set after everything has been read, so that the next call takes its look-ups from a complete
    // temp.sel.
    z.PHRMODE = 2;
    // The results stay stored in this case; the code tells the caller that the largest error
    // exceeds the limit.
    if (std::abs(e) > z.IONLIMIT) c = PHR_ION_BALANCE;
    units.close(selunit);
}

}  // namespace

void PHRQRUN(State& state, double dt, int& c, double& e) {
    auto& sc = state.STEUERCOM;
    auto& z = state.PHRQZAHL;
    auto& f = state.FELDDESK;
    auto& units = state.units;
    const int selunit = state.EINHEITCOM.PHRSELUNIT, inunit = state.EINHEITCOM.PHRINUNIT;
    c = 0;
    e = 0.0;
    // A. The exchange files: temp.sel of the last run for the look-ups, a
    // fresh temp.phrq.
    VERIFY(!z.PHRDIR.empty(), "PHREEQC run without an exchange folder");
    const fs::path dir = z.PHRDIR;
    const fs::path sel = dir / "temp.sel", phrq = dir / "temp.phrq", out = dir / "temp.out";
    const int mode = z.PHRMODE;
    // The old output has to be opened before the input is written, because the passes look up
    // values in it.
    if (mode == 2) {
        if (!fs::exists(sel)) {
            console::write_list({NO_SEL});
            pause_and_stop();
        }
        require_regular_sel(sel);
        units.open_or_stop(selunit, sel.string(), common::OpenStatus::old_file);
        z.SELHEADER = 0;
    }
    // Whatever lies under the exchange names goes (a FIFO or link among them
    // would block or redirect the writes); PHREEQC makes its files afresh.
    std::error_code ec;
    // temp.sel is left out of this list since the look-ups still need it; run_phreeqc deletes it
    // before the start.
    for (const char* name : {"temp.phrq", "temp.out", "temp.scr"}) fs::remove(dir / name, ec);
    units.open_or_stop(inunit, phrq.string(), common::OpenStatus::replace);
    // Must come before n_phreeq is read, as it sets that count.
    if (mode == 1) rebuild_phreeqc_cells(state);
    const int N = sc.n_phreeq;
    const int L = sc.NPHRLINE;
    const bool immobile = sc.IDUAL == 1;
    PhreeqcCall p{state,
                  sc,
                  z,
                  f,
                  units,
                  selunit,
                  inunit,
                  dir,
                  sel,
                  phrq,
                  out,
                  mode,
                  N,
                  std::size_t(N),
                  L,
                  immobile,
                  sc.IHEAT > 0,
                  std::span<const std::string>(f.PHRLINES.data(), std::size_t(L)),
                  std::span<std::string>(f.PHRLINES.data() + L, std::size_t(L)),
                  std::min<int>(z.NPHREEQ, int(f.namephreeq.size())),
                  immobile ? 2 * N : N,
                  (long long)(dt * sc.SECPERUNIT),
                  SelReadState{}};
    // The look-ups start in mode 2, whereas read_back begins with a default read state and changes
    // to 2 after the first value.
    p.lookup.mode = 2;

    const TemplateBlocks blocks = scan_template(p);  // B.
    first_pass(p, blocks);                           // C.
    if (immobile) second_pass(p, blocks);            // D.
    if (!run_phreeqc(p, c)) return;                  // G.
    read_back(p, c, e);                              // H.
}

void phreeqc_pause(State& state) {
    auto& z = state.PHRQZAHL;
    ++z.PHRCALLS;
    // run_phreeqc lowers the counter by one per call, so an answer of 5 brings the next prompt
    // after five runs.
    if (z.PHRBREAK != 0) return;
    {
        console::write_list({"                   *****************"});
        console::write_list(
            {"ATTENTION: break for PHREQQC-result file storing (to change the file names) !"});
        console::write_list({"Total number of PHREEQC-calls = ", z.PHRCALLS});
        console::write_list(
            {"INPUT: Next break after how many PHREEQC-calls (RETURN=without break) ?"});
        const auto line = console::read_line();
        std::string answer = line ? line->substr(0, std::min<std::size_t>(10, line->size())) : "";
        // A blank answer, the end of the input or an unreadable number all lead to 1000000, which
        // in practice means no further break.
        if (answer.find_first_not_of(' ') == std::string::npos) answer = "1000000";
        if (common::read_answer_list(answer, {common::ReadTarget(z.PHRBREAK)}) != 0)
            z.PHRBREAK = 1000000;
    }
}

}  // namespace brisol
