// SAVFILE: the restart file as a binary stream of the unit table, written and
// read block by block in the layout of the header comment of restart_file.h.
//
// A read checks the file against the job before it uses any value: a header
// of another phase model or transport set-up, a length other than its sizes
// and the grid give, or a value that is not finite stops the run (message on
// the console and the listing, exit status 1) and leaves the file as it is.
// Before the first write over the file this run read, that file is kept as
// <file>.bak; when that copy fails the run stops before the first write.
#include "brisol/model/restart_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "brisol/model/listing.h"
#include "brisol/model/value_check.h"
#include "common/console.h"
#include "common/constants.h"
#include "common/edit_format.h"
#include "common/paths.h"
#include "common/stop.h"

namespace brisol {

namespace console = common::console;

namespace {

constexpr std::string_view FMT_HEADER_ERROR = "(1X,'ERROR during READ of first row of sav-file !')";
constexpr std::string_view FMT_STRUCTURE =
    "(/,' ****  Saved data have different structure as current job !',/,"
    "' Mass Transport     \"TRANS  \": saved =  ',A1,', current =  ',A1,/,"
    "' Phase number       \"NPhase \": saved =  ',I1,', current =  ',I1,/,"
    "' Component number   \"N-ncomp\": saved = ',I2,', current = ',I2,/,"
    "' Total number     \"N-comptot\": saved = ',I2,', current = ',I2,/,"
    "'     It is not possible to use saved data, if:',/,"
    "'         - NPhase has changed,',/,"
    "'         - saved TRANS is \"n\" and current TRANS is \"y\",',/,"
    "'         - current component number < saved number,',/)";
constexpr std::string_view FMT_WATER_ERROR = "(1X,'ERROR during READ of WATER pressure...!')";
constexpr std::string_view FMT_GAS_ERROR = "(1X,'ERROR during READ of gas pressure ... !')";
constexpr std::string_view FMT_SAT_ERROR = "(1X,'ERROR during READ of saturation !')";
constexpr std::string_view FMT_MOBILE_ERROR =
    "(1X,'ERROR during READ of mobile concentrations/temperature !')";
constexpr std::string_view FMT_IMMOBILE_ERROR =
    "(1X,'ERROR during READ of immobile concentrations/temperature !')";
constexpr std::string_view FMT_PHREEQC_ERROR =
    "(1X,'ERROR during READ of additional concentrations for PHREEQC !')";
constexpr std::string_view FMT_READ_DATA =
    "' from file: ',A80,/,' red data: stress=',I3,', step=',I6,', time=',1P,E10.3,"
    "', trans=',A1,', nPhase=',I1,', N-comp=',I4,', N-comptotal=',I4";
constexpr std::string_view FMT_NOT_READ_HEAD =
    "/,1X,'ERROR: Initial CONCENTRATION/TEMPERATURE NOT red because change in number of "
    "components',/,";
constexpr std::string_view FMT_WATER_HEAD = "/,1X,'ATTENTION: Initial WATER pressure,velocity red ',/,";
constexpr std::string_view FMT_CONC_HEAD =
    "/,1X,'ATTENTION: Initial CONCENTRATION/TEMPERATURE red ',/,";
constexpr std::string_view FMT_GAS_HEAD =
    "/,1X,'ATTENTION: Initial GAS/Oil pressure,water saturation,velocity red ',/,";
constexpr std::string_view FMT_PERM_USED =
    "(1X,'Permeability and vertical leakage: saved values are using !',/)";
constexpr std::string_view FMT_PERM_NOT_USED =
    "(1X,'Permeability and vertical leakage: saved values are NOT using !',/)";
constexpr std::string_view FMT_START_TEMP = "(1X,'Red Temperature save as START-Temperature (y/N) ?')";

struct Header {
    std::int32_t period = 0, step = 0;
    double time = 0.0;
    char trans = 'n';
    std::int32_t nphase = 0, ncomp = 0, ncomptot = 0;
};

// A refused restart file: the message to the console and the listing, the
// pause, then the stop. The file itself is left as it is.
[[noreturn]] void refuse(State& state, const std::vector<std::string>& records) {
    to_console_then_listing(state, records);
    wait_for_line();
    common::stop_run(common::EXIT_ERROR);
}

[[noreturn]] void read_failed(State& state, std::string_view format) {
    refuse(state, common::format_records(format, {}));
}

// Magnitude of any saved value: the marks of missing values (1E30) and the
// no-flow heads of cells outside the model stay below it.
constexpr ValueRange SAVED_MAGNITUDE{-1.0e35, 1.0e35, true, true, "within -1E35..1E35"};
// Liquid and gas pressures of model cells (Pa): the heads of +-1E5 m that
// the flow input admits.
constexpr ValueRange SAVED_PRESSURE{-1.0e9, 1.0e9, true, true, "within -1E9..1E9 (Pa)"};
// Temperatures of transported cells (°C).
constexpr ValueRange SAVED_TEMPERATURE{common::ABSOLUTE_ZERO_CELSIUS, 1000.0, true, true,
                                       "within -273.15..1000"};
// Mobile and immobile concentrations of the components in transported cells:
// mass fractions of their phase (liquid, gas or solid alike), a mass
// fraction of 1 either way with the overshoot of a solve.
constexpr ValueRange SAVED_MASS_FRACTION{-1.0, 1.0, true, true, "within -1..1 (a mass fraction)"};

// Every value behind the header must be a finite number of plausible size;
// in the cells of the model the pressures, the saturations (two-phase jobs),
// and in transported cells the mobile and immobile concentrations of the
// components and the temperatures (a saved temperature slice) lie in their
// ranges (the second block holds storage coefficients, any size). The first
// value that does not stops the run, named by its block and its place in the
// block.
void check_saved_values(State& state, int unit, const std::filesystem::path& path, std::size_t n,
                        std::size_t c, bool saved_heat) {
    const auto& f = state.FELDDESK;
    std::ifstream in(path, std::ios::binary);
    in.seekg(29);
    const std::size_t ends[] = {15 * n, 19 * n, 20 * n, 20 * n + c, 20 * n + 2 * c, 20 * n + 3 * c};
    const char* names[] = {"water block",
                           "gas block",
                           "saturation block",
                           "mobile concentration block",
                           "second concentration block",
                           "immobile concentration block",
                           "PHREEQC block"};
    const auto in_model = [&](std::size_t m) { return m < f.IBOUND.size() && f.IBOUND[m] != 0; };
    const auto transported = [&](std::size_t m) {
        return in_model(m) && (m >= f.CELLCODES.size() || f.CELLCODES[m] != 0);
    };
    double v = 0.0;
    for (std::size_t i = 0; in.read(reinterpret_cast<char*>(&v), sizeof v); ++i) {
        std::size_t b = 0, start = 0;
        while (b < 6 && i >= ends[b]) start = ends[b++];
        const std::size_t place = i - start;
        const ValueRange* range = std::isfinite(v) ? &SAVED_MAGNITUDE : &ANY_FINITE;
        if (b == 0 && place % 15 == 0 && in_model(place / 15)) range = &SAVED_PRESSURE;
        if (b == 1 && place % 4 == 0 && state.STEUERCOM.NPhase > 0 && in_model(place / 4))
            range = &SAVED_PRESSURE;
        if (b == 2 && state.STEUERCOM.NPhase >= 2 && in_model(place)) range = &FRACTION;
        if (b == 3 && saved_heat && n > 0 && place >= c - n && transported(place - (c - n)))
            range = &SAVED_TEMPERATURE;
        const std::size_t components = saved_heat ? c - n : c;
        if ((b == 3 || b == 5) && n > 0 && place < components && transported(place % n))
            range = &SAVED_MASS_FRACTION;
        if (admissible(v, *range)) continue;
        check_input_value(state, state.STEUERCOM.LSTUNIT, {"SAVFILE", unit, 0},
                          std::string(names[b]) + ", value " + std::to_string(place + 1), v, *range);
    }
}

// The header values that passed the size checks must lie in their ranges: a
// stress period and a step of 1 or more, a simulated time of 0 up to a
// million years, component counts of a Brisol job (N-comptot is N-ncomp, or
// N-ncomp + 1 with heat; a job without transport saves 1 and 1; no component
// only from a job that has none either).
void check_header_values(State& state, int unit, const Header& h) {
    const int IOUT = state.STEUERCOM.LSTUNIT;
    const InputPlace place{"SAVFILE", unit, 0};
    check_input_value(state, IOUT, place, "saved stress period", h.period, AT_LEAST_ONE);
    check_input_value(state, IOUT, place, "saved time step", h.step, AT_LEAST_ONE);
    const double secperunit = state.STEUERCOM.SECPERUNIT > 0.0 ? state.STEUERCOM.SECPERUNIT : 1.0;
    const double longest = LONGEST_TIME_SECONDS / secperunit;
    check_input_value(state, IOUT, place, "saved time", h.time,
                      ScaledRange(0.0, longest, true,
                                  "in 0.." + value_text(longest) + " (a million years)"));
    const int fewest = h.trans == 'n' || state.STEUERCOM.N_ncomp > 0 ? 1 : 0;
    const int most = h.trans == 'n' ? 1 : 100;
    check_input_value(state, IOUT, place, "saved N-ncomp", h.ncomp,
                      ScaledRange(fewest, most, true,
                                  "in " + std::to_string(fewest) + ".." + std::to_string(most) +
                                      " for this job"));
    const int extra = h.trans == 'n' ? 0 : 1;
    check_input_value(state, IOUT, place, "saved N-comptot", h.ncomptot,
                      ScaledRange(std::max(h.ncomp, 1), std::min(h.ncomp + extra, 100), true,
                                  h.trans == 'n' ? "1 without transport"
                                                 : "N-ncomp or N-ncomp + 1 (with heat), at least 1"));
}

double at(std::span<const double> a, std::size_t i) { return i < a.size() ? a[i] : 0.0; }

void put(std::span<double> a, std::size_t i, double v) {
    if (i < a.size()) a[i] = v;
}

// Reads n doubles into `values`; false at the end of the file.
bool read_doubles(common::UnitTable& units, int unit, double* values, std::size_t n) {
    return units.read_bytes(unit, values, n * sizeof(double)) == common::IO_OK;
}

std::string saved_line(std::string_view head, bool trailing_slash) {
    return "(" + std::string(head) + std::string(FMT_READ_DATA) + (trailing_slash ? ",/)" : ")");
}

void write_file(State& state, int unit, int period, double time, int step) {
    auto& units = state.units;
    const auto& sc = state.STEUERCOM;
    const auto& f = state.FELDDESK;
    const std::size_t n = std::size_t(sc.NCELL);
    const std::size_t c = n * std::size_t(std::max(sc.N_comptot, 0));
    const std::size_t p = std::size_t(std::max(state.PHRQZAHL.NPHREEQ, 0)) *
                          std::size_t(std::max(sc.n_phreeq, 0));
    units.write_value(unit, std::int32_t(period));
    units.write_value(unit, std::int32_t(step));
    units.write_value(unit, time);
    units.write_value(unit, state.SCHALTER.TRANS);
    units.write_value(unit, std::int32_t(sc.NPhase));
    units.write_value(unit, std::int32_t(sc.N_ncomp));
    units.write_value(unit, std::int32_t(sc.N_comptot));
    std::array<double, 15> group{};
    VERIFY(!f.faces_from_geometry, "restart file: the face sections are not held");
    VERIFY(!f.leakance_per_layer, "restart file: the leakance is held one value a layer");
    // The first blocks of the interface conductances, which no array keeps,
    // are 0; a run without the per-cell property update keeps no base
    // permeability or leakance: its permeability and leakance are the base ones.
    const std::size_t base = f.PERM.size() >= 2 * n ? n : 0;
    const std::size_t vbase = f.VCONT.size() >= 2 * n ? n : 0;
    for (std::size_t m = 0; m < n; ++m) {
        group = {at(f.HNEW, m),     at(f.VXL, m),       at(f.VYL, m),       at(f.VZL, m),
                 at(f.HINPUT, m),   0.0,                at(f.COND1, m),     0.0,
                 at(f.COND2, m),    0.0,                at(f.COND3, m),     at(f.PERM, m),
                 at(f.PERM, base + m), at(f.VCONT, m),  at(f.VCONT, vbase + m)};
        units.write_bytes(unit, group.data(), sizeof group);
    }
    const bool gas = sc.NPhase > 0;
    for (std::size_t m = 0; m < n; ++m) {
        const std::array<double, 4> g{gas ? at(f.PGAS, m) : 0.0, gas ? at(f.VXG, m) : 0.0,
                                      gas ? at(f.VYG, m) : 0.0, gas ? at(f.VZG, m) : 0.0};
        units.write_bytes(unit, g.data(), sizeof g);
    }
    for (std::size_t m = 0; m < n; ++m)
        units.write_value(unit, sc.NPhase >= 2 ? at(f.SWAT, m) : 0.0);
    for (std::size_t i = 0; i < c; ++i) units.write_value(unit, at(f.CONC, i));
    for (std::size_t i = 0; i < c; ++i) units.write_value(unit, at(f.CONC2, i));
    for (std::size_t i = 0; i < c; ++i) units.write_value(unit, sc.IDUAL == 1 ? at(f.CIMM, i) : 0.0);
    const bool phr = state.SCHALTER.TRANS == 'y' && state.SCHALTER.PHREEQCSW == 'y';
    for (std::size_t i = 0; i < p; ++i) units.write_value(unit, phr ? at(f.PHRVALUES, i) : 0.0);
}

// Reads the file on `unit`. A file that is not one of this job (a damaged
// header, another phase model or transport set-up, a length other than the
// header's sizes and the current grid give) or holds a value that is not a
// finite number stops the run before the state is used.
void read_file(State& state, int unit, const std::string& file, double& time) {
    flow_inputs_changed(state);  // the saved state replaces face areas and permeabilities
    auto& units = state.units;
    auto& sc = state.STEUERCOM;
    auto& f = state.FELDDESK;
    const std::string& sw = state.NAMENCOM.RESTARTSW;
    const std::size_t n = std::size_t(sc.NCELL);
    const std::size_t p = std::size_t(std::max(state.PHRQZAHL.NPHREEQ, 0)) *
                          std::size_t(std::max(sc.n_phreeq, 0));
    Header h;
    if (units.read_value(unit, h.period) != common::IO_OK ||
        units.read_value(unit, h.step) != common::IO_OK ||
        units.read_value(unit, h.time) != common::IO_OK ||
        units.read_value(unit, h.trans) != common::IO_OK ||
        units.read_value(unit, h.nphase) != common::IO_OK ||
        units.read_value(unit, h.ncomp) != common::IO_OK ||
        units.read_value(unit, h.ncomptot) != common::IO_OK || (h.trans != 'y' && h.trans != 'n') ||
        h.nphase < 0 || h.nphase > 3 || h.ncomp < 0 || h.ncomp > 100 || h.ncomptot < 0 ||
        h.ncomptot > 101 || !std::isfinite(h.time))
        read_failed(state, FMT_HEADER_ERROR);
    const char trans = state.SCHALTER.TRANS;
    if (h.nphase != sc.NPhase || (h.trans == 'n' && trans != h.trans) || h.ncomp > sc.N_ncomp ||
        sc.N_comptot < h.ncomptot) {
        refuse(state, common::format_records(
                          FMT_STRUCTURE,
                          {std::string(1, h.trans), std::string(1, trans), int(h.nphase), sc.NPhase,
                           int(h.ncomp), sc.N_ncomp, int(h.ncomptot), sc.N_comptot}));
    }
    check_header_values(state, unit, h);
    // The length the header's sizes and the current grid give.
    const std::uintmax_t expected = 29 + 160 * std::uintmax_t(n) +
                                    24 * std::uintmax_t(n) * std::uintmax_t(h.ncomptot) +
                                    8 * std::uintmax_t(p);
    std::error_code ec;
    const auto path = units.file_of(unit);
    const std::uintmax_t length = path ? std::filesystem::file_size(*path, ec) : 0;
    if (!path || ec || length != expected) {
        const std::string text = " ERROR: sav-file " + file + " holds " + std::to_string(length) +
                                 " bytes; its header and the current grid of " + std::to_string(n) +
                                 " cells need " + std::to_string(expected) + " !";
        refuse(state, {text});
    }
    check_saved_values(state, unit, *path, n, n * std::size_t(h.ncomptot), h.ncomptot > h.ncomp);
    time = h.time;
    const bool with_perm = sw[0] == 'R';
    VERIFY(!f.leakance_per_layer, "restart file: the leakance is held one value a layer");
    std::array<double, 15> g{};
    for (std::size_t m = 0; m < n; ++m) {
        if (!read_doubles(units, unit, g.data(), g.size())) read_failed(state, FMT_WATER_ERROR);
        put(f.HNEW, m, g[0]);
        put(f.VXL, m, g[1]);
        put(f.VYL, m, g[2]);
        put(f.VZL, m, g[3]);
        put(f.HINPUT, m, g[4]);
        // The first blocks of the interface conductances are kept by no array.
        put(f.COND1, m, g[6]);
        put(f.COND2, m, g[8]);
        put(f.COND3, m, g[10]);
        if (with_perm) {
            put(f.PERM, m, g[11]);
            put(f.PERM, n + m, g[12]);
            put(f.VCONT, m, g[13]);
            put(f.VCONT, n + m, g[14]);
        }
        for (auto* level : {&f.HOLD, &f.FELD049, &f.FELD048, &f.FELD050}) put(*level, m, g[0]);
    }
    const bool gas = sc.NPhase > 0 && sw[2] == 'r';
    std::array<double, 4> gg{};
    for (std::size_t m = 0; m < n; ++m) {
        if (!read_doubles(units, unit, gg.data(), gg.size())) read_failed(state, FMT_GAS_ERROR);
        if (!gas) continue;
        put(f.PGAS, m, gg[0]);
        put(f.VXG, m, gg[1]);
        put(f.VYG, m, gg[2]);
        put(f.VZG, m, gg[3]);
        for (auto* level : {&f.FELD032, &f.FELD031, &f.FELD030, &f.FELD029}) put(*level, m, gg[0]);
    }
    const bool sat = sc.NPhase >= 2 && sw[2] == 'r';
    for (std::size_t m = 0; m < n; ++m) {
        double s = 0.0;
        if (!read_doubles(units, unit, &s, 1)) read_failed(state, FMT_SAT_ERROR);
        if (!sat) continue;
        put(f.SWAT, m, s);
        for (auto* level : {&f.FELD027, &f.FELD026, &f.FELD025, &f.FELD024}) put(*level, m, s);
    }
    const bool same = h.ncomp == sc.N_ncomp && h.ncomptot == sc.N_comptot;
    if (sc.N_ncomp > 0 && sc.N_comptot > 0) {
        const std::size_t saved = n * std::size_t(std::max<std::int32_t>(h.ncomptot, 0));
        const bool take = sw[1] == 'r' && same;
        double v = 0.0;
        for (std::size_t i = 0; i < saved; ++i) {
            if (!read_doubles(units, unit, &v, 1)) read_failed(state, FMT_MOBILE_ERROR);
            if (!take) continue;
            put(f.CONC, i, v);
            for (auto* level : {&f.FELD062, &f.FELD065, &f.FELD064, &f.FELD045}) put(*level, i, v);
        }
        for (std::size_t i = 0; i < saved; ++i) {
            if (!read_doubles(units, unit, &v, 1)) read_failed(state, FMT_MOBILE_ERROR);
            if (take) put(f.CONC2, i, v);
        }
        for (std::size_t i = 0; i < saved; ++i) {
            if (!read_doubles(units, unit, &v, 1)) read_failed(state, FMT_IMMOBILE_ERROR);
            if (!take || sc.IDUAL != 1) continue;
            put(f.CIMM, i, v);
            for (auto* level : {&f.FELD019, &f.FELD017, &f.FELD016, &f.FELD018}) put(*level, i, v);
        }
    }
    if (p > 0 && state.SCHALTER.TRANS == 'y' && state.SCHALTER.PHREEQCSW == 'y') {
        double v = 0.0;
        for (std::size_t i = 0; i < p; ++i) {
            if (!read_doubles(units, unit, &v, 1)) read_failed(state, FMT_PHREEQC_ERROR);
            put(f.PHRVALUES, i, v);
        }
    }
    // The texts are named so that the values that view them outlive the list.
    const std::string name = common::fixed_length(file, 80);
    const std::string trans_letter(1, h.trans);
    const std::initializer_list<common::FVal> saved = {
        name,  int(h.period), int(h.step),  h.time,
        trans_letter, int(h.nphase), int(h.ncomp), int(h.ncomptot)};
    to_console_then_listing(state, saved_line(FMT_WATER_HEAD, false), saved);
    to_console_then_listing(state, with_perm ? FMT_PERM_USED : FMT_PERM_NOT_USED, {});
    if (sw[1] == 'r') {
        if (!same) {
            to_console_then_listing(state, saved_line(FMT_NOT_READ_HEAD, true), saved);
        } else {
            to_console_then_listing(state, saved_line(FMT_CONC_HEAD, true), saved);
            if (sc.N_ncomp < sc.N_comptot) {
                console::write_line(common::format_line(FMT_START_TEMP, {}));
                const std::string typed = console::read_answer();
                const char answer = typed.empty() ? ' ' : typed[0];
                if (answer == 'y' || answer == 'Y')
                    for (std::size_t m = 0; m < n; ++m)
                        put(f.STRT, n + m, at(f.CONC, std::size_t(sc.N_ncomp) * n + m));
            }
        }
    }
    if (sw[2] == 'r') to_console_then_listing(state, saved_line(FMT_GAS_HEAD, true), saved);
}

}  // namespace

std::string restart_file_name(const State& state, int unit) {
    const std::string& main = state.NAMENCOM.RESTARTNAME;
    if (unit > 0) return main;
    const std::size_t dot =
        std::size_t(std::max(0, state.STEUERCOM.NINPATH - 1 + state.STEUERCOM.LJOBNAME));
    return main.substr(0, std::min(dot, main.size())) + "_step.sav";
}

std::string restart_copy_name(const State& state, int period) {
    return restart_file_name(state, 1) + std::to_string(period);
}

void SAVFILE(State& state, int& unit, int period, double& time, int step) {
    auto& units = state.units;
    auto& nc = state.NAMENCOM;
    std::string& sw = nc.RESTARTSW;
    sw.resize(4, 'n');
    const bool step_file = unit < 0;
    const std::string file = restart_file_name(state, unit);
    if (step_file) unit = -unit;
    const bool copy = sw[3] == 'y' && !step_file;
    if (sw[0] == 'w') {
        // A continued run keeps the state it started from.
        // A backup that cannot be written stops the run before the file is touched.
        if (!nc.RESTARTREAD.empty() && nc.RESTARTREAD == file && common::UnitTable::exists(file)) {
            std::error_code ec;
            std::filesystem::copy_file(file, file + ".bak",
                                       std::filesystem::copy_options::overwrite_existing, ec);
            if (ec) {
                to_console_then_listing(
                    state, std::vector<std::string>{
                               " ERROR: the restart file " + file +
                                   " this run started from cannot be kept as " + file +
                                   ".bak (" + ec.message() + ") !",
                               " The file is not overwritten: free the name " + file +
                                   ".bak and start again !"});
                common::stop_run(common::EXIT_ERROR);
            }
            nc.RESTARTREAD.clear();
        }
        units.open_or_stop(unit, file, common::OpenStatus::replace, common::Form::binary);
        write_file(state, unit, period, time, step);
        units.close(unit);
    } else if (sw[0] == 'r' || sw[0] == 'R') {
        units.open_or_stop(unit, file, common::OpenStatus::old_file, common::Form::binary);
        read_file(state, unit, file, time);
        units.close(unit);
        nc.RESTARTREAD = file;
    }
    if (copy && (sw[0] == 'w' || sw[0] == 'r' || sw[0] == 'R')) {
        // The per-period copy: byte for byte the main file.
        const int copy_unit = unit + 2;
        units.open_or_stop(unit, file, common::OpenStatus::old_file, common::Form::binary);
        units.open_or_stop(copy_unit, restart_copy_name(state, period),
                           common::OpenStatus::replace, common::Form::binary);
        std::array<char, 500> block{};
        for (;;) {
            std::size_t got = 0;
            for (; got < block.size(); ++got)
                if (units.read_bytes(unit, &block[got], 1) != common::IO_OK) break;
            if (got > 0) units.write_bytes(copy_unit, block.data(), got);
            if (got < block.size()) break;
        }
        units.close(copy_unit);
        units.close(unit);
    }
    if (sw[0] != 'n') sw.replace(0, 3, "www");
}

void SAVFILE(State& state, int unit, double& time, int& step) {
    SAVFILE(state, unit, state.ZEITCOM.PERIODNO, time, step);
}

}  // namespace brisol
