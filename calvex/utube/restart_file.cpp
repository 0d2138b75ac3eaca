// Save and load of the temperature restart file of technology u.
//
// A load first compares the file's size with the size this grid needs: a file
// of another grid would otherwise fill the wrong cells (a longer one) or end
// in the middle of a field (a shorter one). Both stop with the read error, as
// does a file holding values that are not finite or make no sense.
#include "calvex/utube/restart_file.h"

#include <bit>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <vector>

#include "calvex/jobinput/dialog_console.h"
#include "calvex/jobinput/job_error_file.h"
#include "calvex/jobinput/value_check.h"
#include "calvex/utube/file_replacement.h"
#include "common/constants.h"
#include "common/edit_format.h"
#include "common/paths.h"
#include "common/stop.h"

namespace calvex {

namespace {

constexpr std::string_view kReadErrorFormat = "(1X,'   ERROR beim Lesen der Datei: ',/,A80)";
constexpr std::string_view kLoadNoticeFormat =
    "(1X,'ATTENTION: Initiale Temperatur gelesen für Stress Periode ',I4,' von Datei ',/,1X,A80,"
    "'!',/,' ACHTUNG: nach dem Einlesen wird die Datei überschrieben !')";
constexpr std::string_view kTemporarySuffix = ".neu";

static_assert(std::endian::native == std::endian::little,
              "the restart file is written in the host's byte order");

std::size_t cells_of(const State& state) {
    return static_cast<std::size_t>(state.ewscom.ima) * static_cast<std::size_t>(state.ewscom.kma);
}

[[noreturn]] void read_failed(State& state, const std::string& name) {
    write_console_and_error_file(state.units, kReadErrorFormat, {common::fixed_length(name, 80)});
    wait_for_enter();
    common::stop_run(common::EXIT_ERROR);
}

void check_extents(const State& state, const UTubeArrays& a) {
    const std::size_t n = cells_of(state);
    const std::size_t nodes =
        static_cast<std::size_t>(state.ewscom.ima) * static_cast<std::size_t>(state.ewscom.kma + 1);
    VERIFY(a.TEMP.size() >= n && a.RA.size() >= n && a.R.size() >= n && a.DR.size() >= n &&
               a.DZ.size() >= n && a.ZKO.size() >= nodes && a.ZELLTYP.size() >= n &&
               a.EISDAT.size() >= 2 * n,
           "restart file: the arrays are smaller than the grid");
}

// Reads the items in the order of the layout; false at the first that fails.
bool read_state(State& state, UTubeRun& run, UTubeArrays& a, std::int32_t& period) {
    common::UnitTable& units = state.units;
    EWSCOM& e = state.ewscom;
    const int u = UNIT_RESTART_FILE;
    const std::size_t n = cells_of(state);
    if (units.read_value(u, period) != common::IO_OK) return false;
    if (units.read_value(u, run.ENERGSUM) != common::IO_OK) return false;
    for (std::size_t c = 0; c < n; ++c) {
        for (double* v : {&a.TEMP[c], &a.RA[c], &a.R[c], &a.DR[c], &a.DZ[c]})
            if (units.read_value(u, *v) != common::IO_OK) return false;
        if (a.TEMP[c] <= e.Tminn) e.Tminn = a.TEMP[c];
        if (a.TEMP[c] >= e.Tmaxx) e.Tmaxx = a.TEMP[c];
    }
    const std::size_t nodes = static_cast<std::size_t>(e.ima) * static_cast<std::size_t>(e.kma + 1);
    if (units.read_bytes(u, a.ZKO.data(), nodes * sizeof(double)) != common::IO_OK) return false;
    for (std::size_t c = 0; c < n; ++c) {
        std::int32_t code = 0;
        if (units.read_value(u, code) != common::IO_OK) return false;
        a.ZELLTYP[c] = code;
    }
    return units.read_bytes(u, a.EISDAT.data(), 2 * n * sizeof(double)) == common::IO_OK;
}

// A heat (J) no cell and no run comes near; beyond it a sum of the tables
// would lose all meaning.
constexpr double kMaxHeat = 1.0e20;

bool heat_in_range(double q) { return std::isfinite(q) && std::fabs(q) <= kMaxHeat; }

// The loaded state makes sense: the saved period one of a period table, every
// temperature within the range of the job values, radii, widths and heights
// of the cells positive and no longer than a job's lengths, depths and heats
// within their bounds.
bool plausible(const State& state, const UTubeRun& run, const UTubeArrays& a, std::int32_t period) {
    const std::size_t n = cells_of(state);
    const std::size_t nodes =
        static_cast<std::size_t>(state.ewscom.ima) * static_cast<std::size_t>(state.ewscom.kma + 1);
    if (period < 1 || period > MAX_STRESS_PERIODS) return false;
    if (!heat_in_range(run.ENERGSUM)) return false;
    for (std::size_t c = 0; c < n; ++c) {
        if (!in_range(a.TEMP[c], Range::celsius)) return false;
        for (double v : {a.RA[c], a.R[c], a.DR[c], a.DZ[c]})
            if (!in_range(v, Range::length)) return false;
        if (!heat_in_range(a.EISDAT[c]) || !heat_in_range(a.EISDAT[c + n])) return false;
    }
    for (std::size_t c = 0; c < nodes; ++c)
        if (!in_range(a.ZKO[c], Range::amount)) return false;
    return true;
}

void load(State& state, UTubeRun& run, UTubeArrays& a, char& letter) {
    EWSCOM& e = state.ewscom;
    common::UnitTable& units = state.units;
    const std::string name(common::trim_right(run.restart_file));
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(common::resolve_path(name), error);
    if (error || size != restart_file_size(e.ima, e.kma)) read_failed(state, name);
    if (units.open(UNIT_RESTART_FILE, name, common::OpenStatus::old_file, common::Form::binary) !=
        0)
        read_failed(state, name);
    std::int32_t period = 0;
    if (!read_state(state, run, a, period) || !plausible(state, run, a, period))
        read_failed(state, name);
    write_console_and_error_file(state.units, kLoadNoticeFormat,
                                 {period, common::fixed_length(name, 80)});
    ++e.NWARN;
    units.close(UNIT_RESTART_FILE);
    letter = 's';
}

}  // namespace

std::uintmax_t restart_file_size(int ima, int kma) {
    const std::uintmax_t n = static_cast<std::uintmax_t>(ima) * static_cast<std::uintmax_t>(kma);
    return 12 + 60 * n +
           8 * static_cast<std::uintmax_t>(ima) * static_cast<std::uintmax_t>(kma + 1);
}

std::string restart_temporary_name(const std::string& restart_file) {
    return common::resolve_path(restart_file).string() + std::string(kTemporarySuffix);
}

void save_restart_file(State& state, const UTubeRun& run, const UTubeArrays& a, int KPER) {
    check_extents(state, a);
    const std::size_t n = cells_of(state);
    const std::size_t nodes =
        static_cast<std::size_t>(state.ewscom.ima) * static_cast<std::size_t>(state.ewscom.kma + 1);
    std::vector<char> bytes;
    bytes.reserve(static_cast<std::size_t>(restart_file_size(state.ewscom.ima, state.ewscom.kma)));
    const auto put = [&](const void* p, std::size_t size) {
        const char* c = static_cast<const char*>(p);
        bytes.insert(bytes.end(), c, c + size);
    };
    const std::int32_t period = KPER;
    put(&period, sizeof period);
    put(&run.ENERGSUM, sizeof run.ENERGSUM);
    for (std::size_t c = 0; c < n; ++c)
        for (double v : {a.TEMP[c], a.RA[c], a.R[c], a.DR[c], a.DZ[c]}) put(&v, sizeof v);
    put(a.ZKO.data(), nodes * sizeof(double));
    for (std::size_t c = 0; c < n; ++c) {
        const std::int32_t code = a.ZELLTYP[c];
        put(&code, sizeof code);
    }
    put(a.EISDAT.data(), 2 * n * sizeof(double));
    write_file_replacing(state.units, common::resolve_path(run.restart_file), bytes);
}

void SAVTEMP(State& state, UTubeRun& run, UTubeArrays& arrays, char& letter) {
    if (letter == 's') {
        save_restart_file(state, run, arrays, run.KPER);
    } else if (letter == 'l') {
        check_extents(state, arrays);
        load(state, run, arrays, letter);
    } else {
        const std::string name(common::trim_right(run.restart_file));
        if (common::UnitTable::exists(name) &&
            state.units.open(UNIT_RESTART_FILE, name, common::OpenStatus::old_file,
                             common::Form::binary) == 0)
            state.units.close(UNIT_RESTART_FILE);
    }
}

}  // namespace calvex
