// IPINS3: the frame of the component and heat reader of name.rho: its three
// passes, the keyword scan and dispatch, the component list (nam) and the
// checks, defaults and messages at the end of the scan.
#include "brisol/input/component_data_reader.h"

#include <algorithm>
#include <cmath>
#include <string>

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

inline constexpr int IPINS3_STEPS = 50000;     ///< scan steps: a line passed over or a whole block
// Comment lines and unreadable lines count towards this limit, blank lines do not. Lines beyond it
// fall back to the keyword scan, which passes over whatever is not a header.
inline constexpr int NAM_LINES = 100;          ///< lines of one nam block
inline constexpr std::size_t NAME_ENTRY = 70;  ///< length of a component name entry
inline constexpr std::size_t GAS_NAME = 10;    ///< length of a gas or species name

inline constexpr std::string_view FMT_SCAN_INPUT_ERROR =
    "(' ERROR during Input from file ',/,' name = ',A80)";
inline constexpr std::string_view FMT_GAS_FLOW_ONLY =
    "(1X,'ERROR in component ',I3,', name = ',A70,/,"
    "' Gas/Oil flow only, liquid component not allowed !')";
inline constexpr std::string_view FMT_LIQUID_FLOW_ONLY =
    "(1X,'ERROR in component ',I3,', name = ',A70,/,"
    "' Liquid flow only, gas component not allowed !')";
inline constexpr std::string_view FMT_LIST_MISMATCH =
    "(1X,'ERROR in Liquid component:, main-no., no., max.number of comp.=',3(I3,1X))";
inline constexpr std::string_view FMT_LIQUID_BEFORE_SOLID =
    "(1X,'ERROR: liquid component ',A70,/,' no.= ',I3,"
    "' before corresponding solid component no. = ',I3,' !')";
inline constexpr std::string_view FMT_PHASE_ERROR =
    "(1X,'ERROR during Input, i= ',I4,', Phase = ',A1,/,'  Data = ',A240)";
inline constexpr std::string_view FMT_GAS_NOT_IN_BANK =
    "(/,1X,'WARNING: gas component ',A10,', not in thermodynamic data bank !',/)";
inline constexpr std::string_view FMT_LIQUID_AND_GAS =
    "(1X,'ERROR: Component ',I2,', ',A15,' is liquid AND gas !')";
inline constexpr std::string_view FMT_COUNT_MISMATCH =
    "(1X,'ERROR: Number of components (l+T,g,m) =',3(I3,1X),', Total Input-number =',I3)";
inline constexpr std::string_view FMT_MAIN_GAS =
    "(' REMARK: Gas component ',A10,' is the main gaseous component !')";
inline constexpr std::string_view FMT_DENSITY_WARNING =
    "(' WARNING: Gas components have large density differences, max= ',1P,E10.3,"
    "' kg/m3  !',/,"
    "'          Problem is difficult to solve with more than 2 gaseous components !',/)";
inline constexpr std::string_view FMT_DATA_NOT_EXISTING =
    "(1X,'File: ',A80,/,' DATA NOT EXISTING in block ',A13,'  SET default values !')";
inline constexpr std::string_view FMT_INCREMENT_REMARK =
    "(/,1X,'REMARK: Cell increments DX or DY are changed with input data of file name.rho !',"
    "/,1X,'        For flow simulation: the VERTICAL flow use the harmonic mean of "
    "\"HORICONTAL conductivity * flow area\"',"
    "/,1X,'                             for computing the flow area',"
    "/,1X,'        Check and correct \"Vcont-values in name.bcf\" if vertical not equal "
    "horicontal conductivity !')";
inline constexpr std::string_view FMT_IDEAL_GASES =
    "(/,' No thermodynamic data of gas components available, use as ideal gases !',/)";
inline constexpr std::string_view FMT_GASES_INCOMPLETE =
    "(/,' Thermodynamics of gaseous components in \"ChemischeSpecies.dat\" are not complete !',"
    "/,1X,I3,' gaseous components not available. Continue with ideal gases !',/)";
inline constexpr std::string_view FMT_FORM_ERROR =
    "(' ERROR during READ IPINS3, in real*8 field ',A80,/,' Component=',I4,', row l=',I6,"
    "', Missing/false format= ',A1,', block (b) or matrix (m) ?')";

/// Descriptions of the 21 blocks, kept for the end check.
inline constexpr std::array<std::string_view, IPINS3_BLOCKS> BLOCK_DESCRIPTIONS = {
    "nam-Names of Components",
    "ccw-Component concentration in liquid/gas/matrix, mg/kg",
    "cic-Component immobile concentration in water, mg/kg ",
    "cmd-Component molecular diffusion coefficient, m2/s",
    "sp1-Sorption parameter of first order,  ",
    "sp2-Sorption parameter of second order,  ",
    "rc1-Reaction rate of first order,  ",
    "rc2-Reaction rate of second order,   ",
    "shw-specific heat of water, J/kg/K",
    "shm-specific heat of matrix, J/kg/K",
    "tem-temperature at beginning, K",
    "hco-heat conductivity, W/m/K",
    "bul-bulk density for heat transport, kg/m3",
    "pim-porosity immobile only ",
    "dim-diffusion immobile-mobil, kg/kg/s) ",
    "phr-PHREEQC-additional data",
    "Tcell-index,ONLY-Temperature",
    "dx -x-increment",
    "dy -y-increment",
    "fro-FREEZING temperature",
    "eof-end of file",
};

/// Defaults of missing heat blocks: specific heats (J/(kg K)), heat conductivity
/// (W/(m K), converted to the model time unit) and freezing temperature (°C).
inline constexpr double DEFAULT_SHW = 4200.0;
inline constexpr double DEFAULT_SHM = 800.0;
inline constexpr double DEFAULT_HCO = 2.1;
inline constexpr double DEFAULT_FRO = 0.0;

// ---- helpers shared by the block readers ---------------------------------------

std::span<double> quantity_slice(const Ipins3Pass& p, std::span<double> array, int n) {
    // Arrays hold one run of ncell values per quantity, and n counts from 1: with 1000 cells,
    // quantity 3 covers the elements from offset 2000 to 2999. The check stops a quantity number
    // that would reach past the array.
    const std::size_t cells = p.ncell();
    VERIFY(n >= 1 && array.size() >= static_cast<std::size_t>(n) * cells,
           "quantity slice beyond its array");
    return array.subspan(static_cast<std::size_t>(n - 1) * cells, cells);
}

// A data line of a block must not start in column 1 with one of these characters, or it is dropped
// without a message.
bool is_skipped_block_line(std::string_view line) {
    const char c = column_of(line, 1);
    return c == 'c' || c == 'C' || c == 'e' || c == 'E' || c == '*';
}

// Returns false for two different endings. At a header the line is stepped back, so that scan
// reads it again and dispatches the next block; a read that fails for whatever reason sets
// end_of_file instead, which makes scan stop after this block.
bool next_block_line(Ipins3Pass& p, std::string& line, int& row) {
    for (;;) {
        if (read_rho_line(p.state, p.unit, line, row) != common::IO_OK) {
            p.end_of_file = true;
            return false;
        }
        if (is_header_line(line)) {
            step_back_rho(p.state, p.unit);
            return false;
        }
        if (!is_skipped_block_line(line)) return true;
    }
}

void report_form_error(Ipins3Pass& p, int component, int row, char letter) {
    to_console_then_listing(
        p.state, common::format_records(FMT_FORM_ERROR, {fixed_text(p.rhoname, NAME_LENGTH),
                                                         component, row, std::string(1, letter)}));
    wait_for_line();
}

namespace {

void report_scan_error(Ipins3Pass& p, int row) {
    auto records =
        common::format_records(FMT_SCAN_INPUT_ERROR, {fixed_text(p.rhoname, NAME_LENGTH)});
    records.push_back(common::list_directed_line({" Read-error in IPINS3, row l =", row}));
    to_listing_then_console(p.state, records);
    wait_for_line();
}

// ---- component list (nam) ----------------------------------------------------

// The numbers of one nam line; missing words read as 0.
struct NamLine {
    // The zeros matter: a link of 0 lies outside the component range and so stands for no link.
    int n = 0, L = 0, G = 0, S = 0;
    double start = 0.0;
    char phase = ' ';
    std::string name;  // word 2 (22 characters)
};

// Reads one number word of a nam line; a blank word keeps the value.
template <class T>
bool read_nam_number(const std::string& word, T& value) {
    if (common::trim(word).empty()) return true;
    return common::read_list(word, {common::ReadTarget(value)}) == common::IO_OK;
}

void report_nam_line_error(Ipins3Pass& p, int row) {
    console::write_line(
        common::list_directed_line({"ERROR while reading \"name of components\" !", " row l=", row,
                                    " file: ", fixed_text(p.rhoname, NAME_LENGTH)}));
    wait_for_line();
}

// Guards the list indices as well as the links. A link of 0 or one above N_ncomp is rejected here
// and simply not stored.
bool in_components(const Ipins3Pass& p, int m) {
    return m >= 1 && m <= p.state.STEUERCOM.N_ncomp;
}

void report_list_mismatch(Ipins3Pass& p, const NamLine& l) {
    to_console_then_listing(p.state, FMT_LIST_MISMATCH, {l.n, l.L, p.state.STEUERCOM.N_ncomp});
}

// Phase "l": the liquid entry and its links to the gas and the solid lists.
void liquid_component(Ipins3Pass& p, const NamLine& l) {
    auto& st = p.state;
    auto& kl = st.KOMPLIST;
    // In the lists a component's own entry is its positive number and a link to another phase is
    // the negative partner number. A line with n = 3, phase l, L = 3, G = 0 and S = 5 gives
    // LIQLIST(3) = 3 and SOLIDLIST(3) = -5 and leaves GASLIST(3) alone. The counts in
    // after_nam_block depend on this sign rule.
    std::string& name = p.names[at(l.n)];
    name = fixed_text(l.name, NAME_ENTRY);
    if (l.L != l.n || !in_components(p, l.L)) {
        // The first pass drops the entry silently, because the main pass reads the same line again
        // and reports it.
        if (p.mode == PASS_MAIN) report_list_mismatch(p, l);
        return;
    }
    kl.LIQLIST[at(l.L)] = l.L;
    if (in_components(p, l.G) && l.G != l.L) kl.GASLIST[at(l.L)] = -l.G;
    if (in_components(p, l.S) && l.S != l.L) kl.SOLIDLIST[at(l.L)] = -l.S;
    // The message does not undo the entry: the component stays in the liquid list and reading goes
    // on after the wait.
    if (st.STEUERCOM.NPhase == 1) {
        to_console_then_listing(p.state, FMT_GAS_FLOW_ONLY, {l.n, name});
        wait_for_line();
    }
    // If several names contain the word, the last one read determines NTENSID.
    if (st.STEUERCOM.NPhase == 3 && st.SCHALTER.TRANS == 'y' &&
        common::lower_copy(name).find("tensid") != std::string::npos)
        st.STEUERCOM.NTENSID = l.n;
    // A liquid component has to carry a lower number than its solid partner: L = 5 with S = 3 is
    // reported, L = 3 with S = 5 is not. The links stay as stored.
    if (p.mode == PASS_MAIN && l.L > 0 && l.S > 0 && l.L >= l.S)
        to_console_then_listing(p.state, FMT_LIQUID_BEFORE_SOLID, {name, l.L, l.S});
}

// The gas entry of a gas or oil component and its links to the other lists.
void gas_list_step(Ipins3Pass& p, const NamLine& l) {
    auto& kl = p.state.KOMPLIST;
    // Uses the same sign rule as the liquid entry: the own number is positive, links are negative.
    // With transport off this step runs in the first and the main pass, so its messages can appear
    // in both.
    if (l.G != l.n || !in_components(p, l.G)) {
        report_list_mismatch(p, l);
        return;
    }
    kl.GASLIST[at(l.G)] = l.G;
    if (in_components(p, l.L) && l.L != l.G) kl.LIQLIST[at(l.G)] = -l.L;
    if (in_components(p, l.S) && l.S != l.G) kl.SOLIDLIST[at(l.G)] = -l.S;
    if (p.state.STEUERCOM.NPhase == 0) {
        to_console_then_listing(p.state, FMT_LIQUID_FLOW_ONLY, {l.n, p.names[at(l.n)]});
        wait_for_line();
    }
}

// Phase "g": the gas name (first 10 characters of the component's name) loses
// its "(g)" suffixes; in the main pass a name that had one is looked up among
// the species 101 to 200 of the species data, whose record slot n then takes.
void gas_component(Ipins3Pass& p, const NamLine& l) {
    auto& sc = p.state.STEUERCOM;
    // The name is taken from p.names, so the slot must be filled before this line is handled. Work
    // goes on in a copy; the component's own name keeps its suffix.
    std::string gas = fixed_text(p.names[at(l.n)], GAS_NAME);
    std::size_t k = 0;
    // A negative IREALGAS leaves k at 0, which also switches off the search in the species data
    // below.
    if (sc.IREALGAS >= 0) {
        // Start positions 0 to 7 keep the three characters inside the 10-character name. For
        // "CO2(g)" the match at position 3 blanks the suffix and sets k = 6.
        for (std::size_t pos = 0; pos < 8; ++pos) {
            const std::string_view three(gas.data() + pos, 3);
            if (three == "(g)" || three == "(G)") {
                gas.replace(pos, 3, "   ");
                k = pos + 3;
            }
        }
    }
    if (p.mode == PASS_MAIN && k > 0) {
        auto& sp = p.species;
        // Slot 0 exists but is not searched, so 200 slots of 7 reals need 7 * 201 elements.
        VERIFY(sp.GASNAME.size() > 200 && sp.GASDATA.size() >= 7 * 201,
               "species tables shorter than 200 gas slots");
        bool found = false;
        for (std::size_t s = 101; s <= 200 && !found; ++s) {
            // The first k characters are compared, including the blanks that replaced the suffix.
            // For "CO2(g)" k is 6, so the species name must begin with "CO2" and three blanks; a
            // longer name that merely starts with CO2 does not match.
            if (fixed_text(sp.GASNAME[s], GAS_NAME).compare(0, k, gas, 0, k) != 0) continue;
            const auto slot = static_cast<std::size_t>(l.n);
            // Name and data move together to the slot of the component number, so that later code
            // can index both with that number. The first matching species ends the search.
            sp.GASNAME[slot] = sp.GASNAME[s];
            std::copy_n(sp.GASDATA.begin() + static_cast<std::ptrdiff_t>(7 * s), 7,
                        sp.GASDATA.begin() + static_cast<std::ptrdiff_t>(7 * slot));
            // Counts the gases found. end_checks compares this with the number of gas components,
            // so the count has to start from 0 for a complete set to be recognised.
            ++sc.IREALGAS;
            found = true;
        }
        if (!found) to_console_then_listing(p.state, FMT_GAS_NOT_IN_BANK, {gas});
    }
    // With transport on, the list entry waits for the main pass; without transport it is also made
    // in the first pass.
    if (p.mode == PASS_MAIN || p.state.SCHALTER.TRANS != 'y') gas_list_step(p, l);
}

// Phase "s" (main pass): the solid entry and its links.
void solid_component(Ipins3Pass& p, const NamLine& l) {
    auto& kl = p.state.KOMPLIST;
    // The name is stored before the number check, so it is kept even when the list entry is
    // refused.
    p.names[at(l.n)] = fixed_text(l.name, NAME_ENTRY);
    if (l.S != l.n || !in_components(p, l.S)) {
        report_list_mismatch(p, l);
        return;
    }
    kl.SOLIDLIST[at(l.S)] = l.S;
    if (in_components(p, l.L) && l.L != l.S) kl.LIQLIST[at(l.S)] = -l.L;
    if (in_components(p, l.G) && l.G != l.S) kl.GASLIST[at(l.S)] = -l.G;
}

// The first value of the next line that is not blank, as one character
// (lower-cased): IO_OK, IO_END at the end of name.rho, IO_ERROR for a line
// that cannot be read.
int next_nam_line(Ipins3Pass& p, std::string& line, int& row, char& first) {
    for (;;) {
        const int status = read_rho_line(p.state, p.unit, line, row);
        // For an unreadable line the row number in the message comes from LROW, which is moved on
        // here. Blank lines are passed over without returning, so they do not use up the block's
        // line limit.
        if (status == common::IO_ERROR) row = p.state.STEUERCOM.LROW++;
        if (status != common::IO_OK) return status;
        const std::size_t pos = line.find_first_not_of(" \t");
        if (pos == std::string::npos) continue;
        first = common::lower_letter(line[pos]);
        return common::IO_OK;
    }
}

// Counts, gas components and the heat quantity after a nam block.
void after_nam_block(Ipins3Pass& p) {
    auto& st = p.state;
    auto& sc = st.STEUERCOM;
    auto& kl = st.KOMPLIST;
    auto& f = p.fields;
    // The counts are rebuilt from the lists instead of being raised line by line, so reading the
    // block again in the main pass does not count a component twice.
    f.NLIQ = kl.NGASCOMP = f.NSOLID = 0;
    int firstgas = -1, secondgas = -1;
    for (int i = 1; i <= sc.N_comptot; ++i) {
        // A positive entry equal to the index marks the component's own phase. Links are negative
        // and fall through these tests.
        if (kl.LIQLIST[at(i)] == i) ++f.NLIQ;
        if (kl.SOLIDLIST[at(i)] == i) ++f.NSOLID;
        if (kl.GASLIST[at(i)] == i) {
            ++st.KOMPLIST.NGASCOMP;
            if (st.KOMPLIST.NGASCOMP == 1) firstgas = i;
            if (st.KOMPLIST.NGASCOMP == 2) secondgas = i;
        }
        if (kl.LIQLIST[at(i)] > 0 && kl.GASLIST[at(i)] > 0)
            to_console_then_listing(p.state, FMT_LIQUID_AND_GAS,
                                    {i, fixed_text(p.names[at(i)], 15)});
    }
    // Main and second gas are defined for exactly two gases. With components 2 and 3 as gases they
    // become 2 and 3 in order of number; with one gas or with three, both become -1.
    st.SCHALTER.GASMAIN = st.KOMPLIST.NGASCOMP == 2 ? firstgas : -1;
    st.SCHALTER.GASSECOND = st.KOMPLIST.NGASCOMP == 2 ? secondgas : -1;
    kl.NLIQCOMP = f.NLIQ;
    // The comparison is with N_comptot, which includes the heat quantity, so a complete list needs
    // heat among the liquids.
    if (p.mode == PASS_MAIN && f.NLIQ + st.KOMPLIST.NGASCOMP + f.NSOLID != sc.N_comptot)
        to_console_then_listing(p.state, FMT_COUNT_MISMATCH,
                                {f.NLIQ, st.KOMPLIST.NGASCOMP, f.NSOLID, sc.N_ncomp});
    // Heat occupies the last slot and is listed as a liquid. This happens after the counting
    // above, so an entry made in the first pass enters NLIQ when the main pass counts again,
    // provided the list still holds it.
    if (p.heat_on()) {
        kl.LIQLIST[at(sc.N_comptot)] = sc.N_comptot;
        kl.GASLIST[at(sc.N_comptot)] = 0;
        kl.SOLIDLIST[at(sc.N_comptot)] = 0;
        p.names[at(sc.N_comptot)] = fixed_text("heat", NAME_ENTRY);
    }
    if (p.mode == PASS_MAIN && sc.IREALGAS > 0) {
        if (st.KOMPLIST.NGASCOMP == 2 && st.SCHALTER.GASMAIN > 0) {
            to_console_then_listing(p.state, FMT_MAIN_GAS,
                                    {fixed_text(p.names[at(st.SCHALTER.GASMAIN)], GAS_NAME)});
        } else if (st.KOMPLIST.NGASCOMP > 2) {
            VERIFY(p.species.GASDATA.size() >= 7 * 101, "species tables shorter than 100 slots");
            // Each slot has 7 reals, and the fifth of them is used as the density.
            const auto density = [&](int i) {
                return p.species.GASDATA[7 * static_cast<std::size_t>(i) + 4];
            };
            double maxdiff = 0.0, reference = 0.0;
            // Compares each pair of gases once and keeps the density of the higher-numbered gas of
            // the pair with the largest difference. Densities 0.09, 1.2 and 1.8 in this order give
            // a difference of 1.71 against 1.8, a ratio of 0.95, which is above 0.5 and brings the
            // warning.
            for (int i = 1; i <= sc.N_comptot; ++i) {
                if (kl.GASLIST[at(i)] != i) continue;
                for (int j = 1; j < i; ++j) {
                    if (kl.GASLIST[at(j)] != j) continue;
                    const double diff = std::abs(density(i) - density(j));
                    if (diff > maxdiff) {
                        maxdiff = diff;
                        reference = density(i);
                    }
                }
            }
            if (reference > 0.0 && maxdiff / reference > 0.5)
                to_console_then_listing(p.state, FMT_DENSITY_WARNING, {maxdiff});
            // With more than two gases and species data found, the marks change from -1 to 0, so
            // code that tests them must tell the two values apart.
            st.SCHALTER.GASMAIN = 0;
            st.SCHALTER.GASSECOND = 0;
        }
        if (st.KOMPLIST.NGASCOMP >= 1) wait_for_line();
    }
    // Without transport the ccw block is not read, so each component gets its uniform start value
    // from the nam block here. A component without a nam line takes whatever CSTART already holds.
    if (p.mode == PASS_FIRST && st.SCHALTER.TRANS == 'n') {
        for (int k = 1; k <= sc.N_ncomp; ++k) {
            const auto slice = quantity_slice(p, p.conc, k);
            std::fill(slice.begin(), slice.end(), f.CSTART[at(k)]);
        }
    }
}

// Block nam: one component per line, "n name phase L G S start".
void read_nam_block(Ipins3Pass& p) {
    auto& st = p.state;
    // Handles a line in a fixed order: comment and header tests, splitting, numbers, range check,
    // then the phase. Lists and names are touched after the range check, so a line that fails
    // earlier leaves no trace. after_nam_block runs however the loop ends, even at the end of the
    // file.
    for (int i = 1; i <= NAM_LINES; ++i) {
        std::string line;
        int row = 0;
        char first = ' ';
        const int status = next_nam_line(p, line, row, first);
        if (status == common::IO_END) {
            p.end_of_file = true;
            break;
        }
        if (status != common::IO_OK) {
            report_nam_line_error(p, row);
            continue;
        }
        // The character is already lower-cased, so lines starting with C are comments as well.
        if (first == 'c' || first == '*') continue;
        if (first == '#') {
            // The header belongs to the next block; stepping back lets scan read and dispatch it.
            step_back_rho(st, p.unit);
            break;
        }
        // The phase switch below tests lower-case letters, so the line is lowered before it is
        // split. Names taken from it are therefore lower-case too.
        common::LOWERN(line, static_cast<int>(RHO_LINE));
        Zeile11Words words;
        ZEILE11(line, words);
        NamLine l;
        l.name = words[1];
        // The first character decides, so "l" and "liquid" are the same phase.
        l.phase = words[2][0];
        // Evaluation stops at the first word that is not a number, and the whole line is then
        // dropped with a message. Blank words pass and leave the zeros of NamLine.
        if (!read_nam_number(words[0], l.n) || !read_nam_number(words[3], l.L) ||
            !read_nam_number(words[4], l.G) || !read_nam_number(words[5], l.S) ||
            !read_nam_number(words[6], l.start)) {
            report_nam_line_error(p, row);
            continue;
        }
        l.start *= st.STEUERCOM.CONCFACT;
        // Must come before the first use of n as an index. A number of 0 or above N_ncomp is
        // passed over without a message.
        if (!in_components(p, l.n)) continue;
        p.fields.CSTART[at(l.n)] = l.start;
        switch (l.phase) {
            case 'l':
                liquid_component(p, l);
                break;
            case 'g':
                gas_component(p, l);
                break;
            case 'o':
                // An oil component shares the gas list and so counts in NGASCOMP, but it is not
                // looked up in the species data and does not raise IREALGAS here.
                p.names[at(l.n)] = fixed_text(l.name, NAME_ENTRY);
                if (p.mode == PASS_MAIN || st.SCHALTER.TRANS != 'y') gas_list_step(p, l);
                break;
            case 's':
                // The first pass ignores solid lines completely, so their names and links exist
                // from the main pass on.
                if (p.mode == PASS_MAIN) solid_component(p, l);
                break;
            default:
                if (p.mode == PASS_MAIN) {
                    to_console_then_listing(
                        p.state, FMT_PHASE_ERROR,
                        {i, std::string(1, l.phase), fixed_text(l.name, RHO_LINE)});
                    wait_for_line();
                }
        }
    }
    after_nam_block(p);
}

// ---- scan and dispatch -----------------------------------------------------

bool kw(std::string_view line, std::string_view keyword) {
    return keyword_matches(line, keyword);
}

void dispatch(Ipins3Pass& p, std::string_view line) {
    // The pass decides what is read: names in the first and main pass, increments in the first,
    // the temperature-only cells in the other two, and the remaining blocks in the main pass if
    // their option is on. A block that is not wanted needs no special handling, because scan
    // passes over its data lines until the next header.
    const bool first = p.mode == PASS_FIRST, main = p.mode == PASS_MAIN;
    const bool heat = p.heat_on(), dual = p.immobile_on();
    if (kw(line, "nam")) {
        if (first || main) read_nam_block(p);
    } else if (kw(line, "ccw")) {
        if (main && p.state.SCHALTER.TRANS != 'n') read_component_block(p, BLK_CCW);
    } else if (kw(line, "cic")) {
        if (main && dual) read_component_block(p, BLK_CIC);
    } else if (kw(line, "cmd")) {
        if (main) read_component_block(p, BLK_CMD);
    } else if (kw(line, "sp1") || kw(line, "sp2")) {
        // These conditions mirror the ones in entry: a block that is switched off here is also
        // marked there as not needed, so that no message about missing data follows. A new option
        // has to be added in both places.
        if (main && p.isothm > 0) read_component_block(p, kw(line, "sp1") ? BLK_SP1 : BLK_SP2);
    } else if (kw(line, "rc1") || kw(line, "rc2")) {
        if (main && p.ireact > 0) read_component_block(p, kw(line, "rc1") ? BLK_RC1 : BLK_RC2);
    } else if (kw(line, "shw") || kw(line, "shm") || kw(line, "tem") || kw(line, "hco") ||
               kw(line, "fro")) {
        // One test covers the pass and the heat switch for the whole group, so the inner chain can
        // treat fro as the last remaining case.
        if (!main || !heat) return;
        if (kw(line, "shw"))
            read_heat_block(p, BLK_SHW);
        else if (kw(line, "shm"))
            read_heat_block(p, BLK_SHM);
        else if (kw(line, "tem"))
            read_heat_block(p, BLK_TEM);
        else if (kw(line, "hco"))
            read_heat_block(p, BLK_HCO);
        else
            read_heat_block(p, BLK_FRO);
    } else if (kw(line, "bul")) {
        if (main && heat) read_bul_block(p);
    } else if (kw(line, "pim")) {
        if (main && dual) read_pim_block(p);
    } else if (kw(line, "dim")) {
        if (main && dual) read_component_block(p, BLK_DIM);
    } else if (kw(line, "phr")) {
        if (main && p.state.SCHALTER.PHREEQCSW != 'n') read_phr_block(p);
    } else if (kw(line, "tce")) {
        if (!first) read_tce_block(p);
    } else if (kw(line, "dx") || kw(line, "dy")) {
        if (first) read_increment_block(p, kw(line, "dx") ? BLK_DX : BLK_DY);
    }
}

// Keyword scan from the first line to "eof" or the end of name.rho.
void scan(Ipins3Pass& p) {
    for (int step = 0; step < IPINS3_STEPS; ++step) {
        std::string line;
        int row = 0;
        const int status = read_rho_line(p.state, p.unit, line, row);
        if (status == common::IO_END) return;
        if (status != common::IO_OK) {
            // A read error costs one step and the scan goes on with the next line; LROW supplies
            // the row for the message and is advanced here.
            report_scan_error(p, p.state.STEUERCOM.LROW++);
            continue;
        }
        if (!is_header_line(line)) continue;  // comment, blank or other line
        if (kw(line, "eof")) return;
        dispatch(p, line);
        // A block reader that met the end of the file has consumed the last line, so the scan must
        // not read again.
        if (p.end_of_file) return;
    }
}

// ---- entry and end checks ------------------------------------------------------

void mark_not_needed(Ipins3Pass& p, std::initializer_list<Ipins3Block> blocks) {
    for (const auto b : blocks) p.block_status(b) = STATUS_NOT_NEEDED;
}

// Changes blocks that are still missing and leaves the status of a block that was read untouched.
void mark_not_needed_if_expected(Ipins3Pass& p, std::initializer_list<Ipins3Block> blocks) {
    for (const auto b : blocks)
        if (p.block_status(b) == STATUS_EXPECTED) p.block_status(b) = STATUS_NOT_NEEDED;
}

void entry(Ipins3Pass& p) {
    const auto& sc = p.state.STEUERCOM;
    // The order matters: every status is first set to expected and then withdrawn for the options
    // that are off. The file is rewound because each pass scans it from the first line.
    p.dimmarker.fill(0);
    p.status.fill(STATUS_EXPECTED);
    rewind_rho(p.state, p.unit);
    // These three may be absent from the file without a message about missing data.
    mark_not_needed(p, {BLK_NAM, BLK_DX, BLK_DY});
    if (p.isothm <= 0) mark_not_needed(p, {BLK_SP1, BLK_SP2});
    if (p.ireact <= 0) mark_not_needed(p, {BLK_RC1, BLK_RC2});
    if (!p.immobile_on()) mark_not_needed(p, {BLK_CIC, BLK_PIM, BLK_DIM});
    if (!p.heat_on())
        mark_not_needed(p, {BLK_SHW, BLK_SHM, BLK_TEM, BLK_HCO, BLK_BUL, BLK_TCE, BLK_FRO});
    if (!(p.state.SCHALTER.PHREEQCSW == 'y' && sc.N_ncomp > 1 && sc.n_phreeq > 0))
        mark_not_needed(p, {BLK_PHR});
    // The second run of ncell codes starts as a copy of the first. It has to be made before the
    // scan, so that changes by a block reader are not overwritten.
    if (p.mode == PASS_MAIN && p.heat_on()) {
        const std::size_t n = p.ncell();
        VERIFY(p.cellcodes.size() >= 2 * n, "cell codes shorter than two blocks");
        std::copy_n(p.cellcodes.begin(), n, p.cellcodes.begin() + static_cast<std::ptrdiff_t>(n));
    }
}

bool still_expected(Ipins3Pass& p, Ipins3Block b) {
    // The phr block counts as missing for a status of 0 or below, the others for exactly the
    // expected status.
    return b == BLK_PHR ? p.block_status(b) <= 0 : p.block_status(b) == STATUS_EXPECTED;
}

// The default of a block that the file does not hold.
void set_default(Ipins3Pass& p, Ipins3Block b) {
    const auto& sc = p.state.STEUERCOM;
    // Without its own data the immobile water starts with the concentrations of the mobile water.
    // This runs after the scan, so conc already holds the ccw values wherever that block stood in
    // the file.
    if (b == BLK_CIC && p.immobile_on()) {
        const auto n = static_cast<std::size_t>(sc.NCELLCOMP);
        VERIFY(p.cimm.size() >= n && p.conc.size() >= n, "immobile concentrations too short");
        std::copy_n(p.conc.begin(), n, p.cimm.begin());
    }
    if (!p.heat_on()) return;
    const auto fill = [](std::span<double> s, double v) { std::fill(s.begin(), s.end(), v); };
    // Heat has no arrays of its own for these quantities: it uses the last slice, N_comptot, of
    // the component arrays, with the specific heat of water in sorp1, that of the matrix in sorp2
    // and the conductivity in diffus. A block without a case here keeps what its array holds.
    switch (b) {
        case BLK_SHW:
            fill(quantity_slice(p, p.sorp1, sc.N_comptot), DEFAULT_SHW);
            break;
        case BLK_SHM:
            fill(quantity_slice(p, p.sorp2, sc.N_comptot), DEFAULT_SHM);
            break;
        case BLK_HCO:
            // A watt is a joule per second, so the value is multiplied by the seconds per model
            // time unit: with days, 2.1 * 86400 = 181440 J/(m K d).
            fill(quantity_slice(p, p.diffus, sc.N_comptot), DEFAULT_HCO * sc.SECPERUNIT);
            break;
        case BLK_FRO:
            fill(p.tfreeze.first(p.ncell()), DEFAULT_FRO);
            break;
        default:
            break;
    }
}

void end_checks(Ipins3Pass& p) {
    auto& st = p.state;
    auto& sc = st.STEUERCOM;
    const auto& f = p.fields;
    bool messages = false;
    // The nam block may have shown that some data are pointless: without liquid and gas components
    // their concentration, diffusion, sorption and reaction blocks may be missing, and isotherm
    // type 1 does without sp2. This has to precede the loop that reports missing blocks.
    if (f.NLIQ + st.KOMPLIST.NGASCOMP == 0)
        mark_not_needed_if_expected(p, {BLK_CCW, BLK_CMD, BLK_SP1, BLK_SP2, BLK_RC1, BLK_RC2});
    else if (p.isothm == 1)
        mark_not_needed_if_expected(p, {BLK_SP2});
    if (f.NSOLID == 0) mark_not_needed_if_expected(p, {BLK_CIC});

    // The first pass looks at block 1 and no other, since most blocks are not read until the main
    // pass. The later passes check up to block 20; the last one, eof, is a mere end mark.
    const int last = p.mode == PASS_FIRST ? 1 : IPINS3_BLOCKS - 1;
    for (int b = 1; b <= last; ++b) {
        const auto block = static_cast<Ipins3Block>(b);
        if (!still_expected(p, block)) continue;
        to_listing_then_console(
            st, common::format_records(FMT_DATA_NOT_EXISTING,
                                       {fixed_text(p.rhoname, NAME_LENGTH),
                                        fixed_text(BLOCK_DESCRIPTIONS[at(b)], 13)}));
        set_default(p, block);
        messages = true;
    }
    if (p.dxdy_met) {
        to_console_then_listing(st, FMT_INCREMENT_REMARK, {});
        messages = true;
    }
    if (p.mode == PASS_MAIN && st.KOMPLIST.NGASCOMP > 0) {
        // Real-gas data are used for the complete set of gases or not at all. With 3 gas
        // components and 2 found, the message names 1 as not available and IREALGAS returns to 0,
        // which stands for ideal gases.
        if (sc.IREALGAS <= 0) {
            to_console_then_listing(st, FMT_IDEAL_GASES, {});
            sc.IREALGAS = 0;
            messages = true;
        } else if (sc.IREALGAS != st.KOMPLIST.NGASCOMP) {
            to_console_then_listing(
                st, common::format_records(FMT_GASES_INCOMPLETE, {st.KOMPLIST.NGASCOMP - sc.IREALGAS}));
            sc.IREALGAS = 0;
            messages = true;
        }
    }
    // Waits for the end of the scan so that the dx and dy blocks have both been read, in whatever
    // order they stand in the file.
    if (p.mode == PASS_FIRST && st.STEUERCOM.NINCREMENT > 0) update_flow_grid(p);
    // One wait covers all messages of the end checks, so the user is not stopped after each of
    // them.
    if (messages) wait_for_line();
}

}  // namespace

void IPINS3(State& state, const PendingRecordFields& pending, ComponentPassFields& fields,
            SpeciesTables species, int mode, std::span<std::string> names, std::span<double> conc,
            std::span<double> diffus, std::span<double> sorp1, std::span<double> sorp2,
            std::span<double> rate1, std::span<double> rate2, int isothm, int ireact,
            std::string_view rhoname, std::span<double> bulkdens, std::span<double> porimm,
            std::span<double> cimm, std::span<double> dimtrans, std::span<int> lmphreeq,
            std::span<double> phrvalues, std::span<double> work, std::span<std::string> namephreeq,
            std::span<double> zcentre, std::span<double> thick, std::span<int> cellcodes,
            std::span<double> dxcell, std::span<double> dycell, std::span<double> sc1,
            std::span<double> sc2, std::span<int> tcemarker, std::span<double> tfreeze) {
    // Mode 1 is the first pass, 0 the main pass and -1 the reduced pass. Other values would match
    // none of the pass tests in dispatch, so they are refused here.
    VERIFY(mode == PASS_FIRST || mode == PASS_MAIN || mode == PASS_REDUCED,
           "IPINS3 pass mode must be 1, 0 or -1");
    // A negative N_comptot is raised to 0 before the conversion, because as an unsigned size it
    // would become huge. The lengths of the cell arrays are checked where they are sliced.
    VERIFY(state.STEUERCOM.N_comptot <= MAXCOMP &&
               names.size() >= static_cast<std::size_t>(std::max(state.STEUERCOM.N_comptot, 0)),
           "component names shorter than N-comptot");
    // The pass record refers to the caller's arrays and state and lives for this one call.
    // Designated initializers must follow the declaration order of the members, so a new member
    // has to be inserted here at the matching place.
    Ipins3Pass p{.state = state,
                 .pending = pending,
                 .fields = fields,
                 .species = species,
                 .mode = mode,
                 .names = names,
                 .conc = conc,
                 .diffus = diffus,
                 .sorp1 = sorp1,
                 .sorp2 = sorp2,
                 .rate1 = rate1,
                 .rate2 = rate2,
                 .isothm = isothm,
                 .ireact = ireact,
                 .rhoname = rhoname,
                 .bulkdens = bulkdens,
                 .porimm = porimm,
                 .cimm = cimm,
                 .dimtrans = dimtrans,
                 .lmphreeq = lmphreeq,
                 .phrvalues = phrvalues,
                 .work = work,
                 .namephreeq = namephreeq,
                 .zcentre = zcentre,
                 .thick = thick,
                 .cellcodes = cellcodes,
                 .dxcell = dxcell,
                 .dycell = dycell,
                 .sc1 = sc1,
                 .sc2 = sc2,
                 .tcemarker = tcemarker,
                 .tfreeze = tfreeze,
                 .unit = state.PAKETCOM.RHOUNIT};
    // The three steps depend on each other: entry sets the statuses that the block readers change
    // during the scan, and end_checks fills in defaults from what is then still missing.
    entry(p);
    scan(p);
    end_checks(p);
}

}  // namespace brisol
