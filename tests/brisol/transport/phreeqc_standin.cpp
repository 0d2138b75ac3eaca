// A stand-in for PHREEQC 3 in the tests: run as `phreeqc_standin input output
// database`, it reads SOLUTION, EQUILIBRIUM_PHASES, GAS_PHASE, KINETICS,
// EXCHANGE, SELECTED_OUTPUT and USER_PUNCH blocks and writes a selected-output
// file in PHREEQC 3's layout (each heading and value right-aligned in 12
// columns, then a tab): an i_soln row per SOLUTION and a react row per
// simulation with reactants, whose totals are the solution's times
// STANDIN_FACTOR (default 1). No chemistry: the tests know every value.
//
// It appends its process id, arguments, working directory and standard input
// to standin.log (or the file STANDIN_LOG names). Switches in the environment:
// STANDIN_EXIT=n exits with n, STANDIN_NOTHING writes no selected output,
// STANDIN_EARLY=k stops after k simulations, STANDIN_COLUMN=name adds a column,
// STANDIN_PCT_ERR=v reports pct_err v, STANDIN_TOTAL=text writes text for every
// total, STANDIN_SLEEP=s sleeps s seconds first, STANDIN_FIFO makes the
// selected-output file a FIFO and exits. A number that does not read exits 1.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Turns the input file into rows in one pass. The main loop remembers the current block and sorts
// each line into one of two records: Output, the column layout, which lasts from one simulation to
// the next, and Simulation, which gathers what stands before an END and is then written and
// cleared. Three lambdas in main share the open file and the simulation counter: open writes the
// header, row writes one line and finish closes a simulation. Header and rows are built
// separately, so a change to the columns has to be made in both, in the same order.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// Cuts the line at the first '#' before splitting, so a line that is only a comment gives no
// words. Without a '#', find returns npos and the whole line is kept.
std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line.substr(0, line.find('#')));
    return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

// The whole text has to convert. A placeholder left in the input, such as xxxx1, therefore ends
// the run with status 1 instead of passing as 0.
double number(const std::string& text) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0') {
        std::fprintf(stderr, "ERROR: value does not read: %s\n", text.c_str());
        std::exit(1);
    }
    return v;
}

// A variable set to an empty text counts as not set. Any other text counts as set, so
// STANDIN_NOTHING=0 also suppresses the output.
const char* env(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

// Column layout of the selected output. It is replaced by a SELECTED_OUTPUT line and otherwise
// survives END, so later simulations write the same columns.
struct Output {
    std::string file = "selected.out";
    std::vector<std::string> totals, phases, gases, headings;
    bool percent = false, high = false;
};

// Content of one simulation. Solutions keep their input order because the react row starts from
// the first of them; their amounts are in mol, already divided by 1000. The flag reactants records
// that a reactant block was seen, even if nothing was read from it.
struct Simulation {
    std::vector<std::pair<int, std::map<std::string, double>>> solutions;
    std::map<int, double> ph;
    std::vector<std::pair<std::string, double>> phases;
    std::map<std::string, double> gases;
    double pressure = 1.0, volume = 1.0;
    bool reactants = false;
};

// Twelve is a minimum width: a longer heading pushes the rest of the line to the right, so the tab
// is what separates the columns.
std::string cell(const std::string& text) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%12s\t", text.c_str());
    return buf;
}
// With high set, 0.008 becomes 8.000000000000e-03 in 20 columns, otherwise 8.0000e-03 in 12. The
// general form is for columns that do not follow -high_precision, such as pH and pe.
std::string cell(double v, bool high, bool general = false) {
    char buf[64];
    if (general)
        std::snprintf(buf, sizeof buf, "%12g\t", v);
    else
        std::snprintf(buf, sizeof buf, high ? "%20.12e\t" : "%12.4e\t", v);
    return buf;
}

}  // namespace

// Leaves with 0 after a normal or early end, 1 for a number that does not read, 2 for too few
// arguments and 3 if the input or the database cannot be opened; STANDIN_EXIT comes before all of
// these checks.
int main(int argc, char** argv) {
    {
        // The stream lives in its own block, so the log is closed before the sleep and is complete
        // even if the process is killed there.
        std::ofstream log(env("STANDIN_LOG") ? env("STANDIN_LOG") : "standin.log", std::ios::app);
        log << "pid " << ::getpid() << "\n";
        log << "argc " << argc << "\n";
        for (int i = 0; i < argc; ++i) log << "arg " << i << " [" << argv[i] << "]\n";
        char dir[4096];
        log << "cwd [" << (::getcwd(dir, sizeof dir) ? dir : "?") << "]\n";
        // The extra parentheses keep this from being parsed as a function declaration. Reading
        // runs to the end of the input and waits as long as the other side stays open.
        std::string in((std::istreambuf_iterator<char>(std::cin)),
                       std::istreambuf_iterator<char>());
        log << "stdin [" << in << "]\n";
    }
    // Whole seconds only: atoi turns 0.5 into 0.
    if (const char* seconds = env("STANDIN_SLEEP")) ::sleep(unsigned(std::atoi(seconds)));
    // Leaves before a file other than the log is touched, so neither the listing nor a selected
    // output appears.
    if (const char* code = env("STANDIN_EXIT")) return std::atoi(code);
    if (argc < 4) return 2;
    std::ifstream input(argv[1]);
    std::ifstream database(argv[3]);
    if (!input || !database) return 3;
    std::ofstream(argv[2]) << "stand-in PHREEQC output\n";
    const double factor = env("STANDIN_FACTOR") ? number(env("STANDIN_FACTOR")) : 1.0;
    const double pct = env("STANDIN_PCT_ERR") ? number(env("STANDIN_PCT_ERR")) : 0.0;
    // -1 means no limit, as finish only compares values from 0 up.
    const int early = env("STANDIN_EARLY") ? std::atoi(env("STANDIN_EARLY")) : -1;
    const bool nothing = env("STANDIN_NOTHING") != nullptr;

    Output out;
    std::ofstream sel;
    int simno = 0;
    // Starts the file again from an empty one with the current header. It is called after each
    // change of the layout, so the last header matches the rows that follow; a change after the
    // first simulation would discard the rows already in that file.
    auto open = [&] {
        if (nothing) return;
        sel.close();
        sel.open(out.file, std::ios::trunc);
        std::string h;
        for (const char* c : {"sim", "state", "soln", "dist_x", "time", "step", "pH", "pe"})
            h += cell(c);
        if (out.percent) h += cell("pct_err");
        for (const auto& t : out.totals) h += cell(t);
        // Two columns for each phase, the amount and its change, and row has to write both.
        for (const auto& p : out.phases) h += cell(p) + cell("d_" + p);
        if (!out.gases.empty()) h += cell("pressure") + cell("total mol") + cell("volume");
        for (const auto& g : out.gases) h += cell("g_" + g);
        for (const auto& u : out.headings) h += cell(u);
        if (env("STANDIN_COLUMN")) h += cell(env("STANDIN_COLUMN"));
        sel << h << "\n";
    };
    auto row = [&](const Simulation& s, const std::string& state, int soln,
                   const std::map<std::string, double>& totals, double f) {
        // Covers STANDIN_NOTHING and an input without a SELECTED_OUTPUT block, where the file was
        // never opened.
        if (!sel.is_open()) return;
        std::string r = cell(std::to_string(simno)) + cell(state) + cell(std::to_string(soln));
        const bool react = state == "react";
        // These are dist_x, time and step; -99 fills those without a value, which for an i_soln
        // row is all three.
        r += cell("-99") + cell(react ? "0" : "-99") + cell(react ? "1" : "-99");
        r += cell(s.ph.count(soln) ? s.ph.at(soln) : 7.0, false, true) + cell(4.0, false, true);
        if (out.percent) r += cell(pct, false, true);
        // STANDIN_TOTAL goes in as plain text, so nan or inf reach the reader unchanged. Otherwise
        // an element the solution does not name gets 0, and names are compared with their case.
        for (const auto& t : out.totals)
            r += env("STANDIN_TOTAL") ? cell(std::string(env("STANDIN_TOTAL")))
                                      : cell(totals.count(t) ? totals.at(t) * f : 0.0, out.high);
        for (const auto& p : out.phases) {
            double amount = 0.0;
            for (const auto& [name, a] : s.phases)
                if (name == p) amount = a;
            // For 0.5 mol and a factor of 2 the react row shows 1.0 and a change of 0.5; an i_soln
            // row shows 0 for both.
            r += cell(react ? amount * f : 0.0, out.high) +
                 cell(react ? amount * (f - 1) : 0.0, out.high);
        }
        if (!out.gases.empty()) {
            double moles = 0.0;
            // Ideal gas law at a fixed temperature: partial pressure 1 in volume 1 gives 1 /
            // 24.465 = 0.0409 mol. The block's own temperature is not used.
            for (const auto& [name, pp] : s.gases) moles += pp * s.volume / (0.082057 * 298.15);
            r += cell(react ? s.pressure : 0.0, out.high) + cell(react ? moles : 0.0, out.high) +
                 cell(react ? s.volume : 0.0, out.high);
            for (const auto& g : out.gases)
                r += cell(react && s.gases.count(g) ? s.gases.at(g) * s.volume / (0.082057 * 298.15)
                                                    : 0.0,
                          out.high);
        }
        // Each heading gets its position as value, 1 for the first, so a test can tell which
        // column was read.
        for (std::size_t u = 0; u < out.headings.size(); ++u) r += cell(double(u + 1), out.high);
        if (env("STANDIN_COLUMN")) r += cell(0.0, out.high);
        sel << r << "\n";
    };
    // Ends a simulation and returns true when the STANDIN_EARLY limit is reached. A section
    // without solutions and reactants, such as one that only sets the layout, writes no row and is
    // not counted.
    auto finish = [&](Simulation& s) {
        if (s.solutions.empty() && !s.reactants) return false;
        ++simno;
        for (const auto& [n, t] : s.solutions) row(s, "i_soln", n, t, 1.0);
        // Only the react row gets the factor; the i_soln rows repeat the input.
        if (s.reactants && !s.solutions.empty())
            row(s, "react", s.solutions.front().first, s.solutions.front().second, factor);
        s = Simulation{};
        return early >= 0 && simno >= early;
    };

    Simulation sim;
    std::string block, line;
    std::map<std::string, double>* solution = nullptr;
    int solno = 0;
    while (std::getline(input, line)) {
        const auto w = words(line);
        if (w.empty()) continue;
        const std::string key = lower(w[0]);
        if (key == "end") {
            if (finish(sim)) return 0;
            // Also keeps the pointer solution from being used: it refers into the simulation just
            // cleared, and no line is read as solution content until a SOLUTION line sets it
            // again.
            block.clear();
            continue;
        }
        // An unknown word of three or more capitals or underscores is taken as the start of a
        // block to skip, as SOLUTION_MASTER_SPECIES is. Names such as Na, Cl or Halite fail the
        // test through their length or small letters.
        bool keyword = w[0].size() >= 3;
        for (char ch : w[0]) keyword = keyword && ((ch >= 'A' && ch <= 'Z') || ch == '_');
        if (keyword && !(key == "solution" || key == "equilibrium_phases" || key == "gas_phase" ||
                         key == "kinetics" || key == "exchange" || key == "selected_output" ||
                         key == "user_punch" || key == "rates")) {
            block = key;  // a block the stand-in does not read
            continue;
        }
        if (key[0] != '-' && (key == "solution" || key == "equilibrium_phases" ||
                              key == "gas_phase" || key == "kinetics" || key == "exchange" ||
                              key == "selected_output" || key == "user_punch" || key == "rates")) {
            block = key;
            if (key == "solution") {
                solno = w.size() > 1 ? int(number(w[1])) : 1;
                sim.solutions.push_back({solno, {}});
                // Taken again after each push_back, because the vector may move its elements when
                // it grows.
                solution = &sim.solutions.back().second;
            } else if (key == "selected_output") {
                // Opens the default name first; a -file line then opens its own file and leaves
                // the default one behind with only a header.
                out = Output{};
                open();
            } else if (key == "user_punch") {
                out.headings.clear();
            } else if (key != "rates") {
                // Reached for EQUILIBRIUM_PHASES, GAS_PHASE, KINETICS and EXCHANGE, which make
                // finish write a react row.
                sim.reactants = true;
            }
            continue;
        }
        if (block == "selected_output") {
            if (key == "-file" && w.size() > 1) {
                out.file = w[1];
                if (env("STANDIN_FIFO")) {
                    sel.close();
                    // The name must be free, since mkfifo fails if something already exists there.
                    std::remove(out.file.c_str());
                    ::mkfifo(out.file.c_str(), 0600);
                    return 0;
                }
            }
            if (key == "-totals") out.totals.assign(w.begin() + 1, w.end());
            if (key == "-equilibrium_phases") out.phases.assign(w.begin() + 1, w.end());
            if (key == "-gases") out.gases.assign(w.begin() + 1, w.end());
            // An option without a value counts as true, here and for -high_precision.
            if (key == "-percent_error") out.percent = w.size() < 2 || lower(w[1]) == "true";
            if (key == "-high_precision") out.high = w.size() < 2 || lower(w[1]) == "true";
            open();
        } else if (block == "user_punch") {
            if (key == "-headings" || key == "-heading") {
                out.headings.assign(w.begin() + 1, w.end());
                open();
            }
        } else if (block == "solution" && key[0] != '-') {
            if (w.size() < 2 || key == "units" || key == "redox" || key == "density") continue;
            // Takes the second word, so a trailing "charge" is ignored. The number is checked even
            // for temp and pe, whose values are dropped.
            const double v = number(w[1]);
            if (key == "ph")
                sim.ph[solno] = v;
            else if (key != "temp" && key != "temperature" && key != "pe")
                (*solution)[w[0]] = v / 1000.0;
        } else if (block == "equilibrium_phases" && key[0] != '-') {
            // The saturation index is read only so that a bad number fails the run.
            const double si = w.size() > 1 ? number(w[1]) : 0.0;
            (void)si;
            // "Halite 0 0.5" stores 0.5 mol; without a third word the amount is 10.
            sim.phases.push_back({w[0], w.size() > 2 ? number(w[2]) : 10.0});
        } else if (block == "gas_phase") {
            if (key == "-pressure" && w.size() > 1)
                sim.pressure = number(w[1]);
            else if (key == "-volume" && w.size() > 1)
                sim.volume = number(w[1]);
            else if (key == "-temperature" && w.size() > 1)
                number(w[1]);
            else if (key[0] != '-' && w.size() > 1)
                sim.gases[w[0]] = number(w[1]);
        } else if (block == "kinetics") {
            // The amount is checked but not kept; what the tests see of a kinetic reactant comes
            // from the USER_PUNCH headings.
            if ((key == "-m" || key == "-m0") && w.size() > 1) number(w[1]);
        }
    }
    // Writes a last simulation that has no END line.
    finish(sim);
    return 0;
}
