// SAVTEMPR. The blocks follow each other without markers; blocks 3, 8 and 9
// (ring region) are present only when the grid has ring cells.
#include "calvex/ringpipe/ring_pipe_restart.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "calvex/jobinput/dialog_console.h"
#include "calvex/jobinput/job_error_file.h"
#include "calvex/utube/file_replacement.h"
#include "common/console.h"
#include "common/constants.h"
#include "common/edit_format.h"
#include "common/paths.h"
#include "common/stop.h"

namespace calvex::ringpipe {

// Saves the temperatures, geometry, flags and latent-heat stores of a run as raw bytes and loads
// them back into the driver's arrays. Blocks::each fixes the order of the blocks for both
// directions, so save and load walk the same sequence, and restart_file_size must add up the same
// blocks. Loading checks the size before it touches an array and the plausibility afterwards; a
// failure at either point ends the run. Values are copied straight from memory, so the byte order
// of the machine is the byte order of the file.
static_assert(std::endian::native == std::endian::little, "the restart file is little-endian");

namespace {

constexpr int UNIT_RESTART = 9885;
constexpr std::string_view kReadError = "   ERROR beim Lesen der Datei: ";
constexpr const char* kLoadedFormat =
    "(1X,'ATTENTION: Initiale Temperaturen... gelesen für Stress Periode ',I4,' von Datei ',/,"
    "1X,A,'!',/,' ACHTUNG: nach dem Einlesen wird die Datei überschrieben !')";

std::string name80(const std::string& name) { return common::fixed_length(name, 80); }

// The blocks of the file as views of the driver's arrays.
struct Blocks {
    GridIndex g;
    RingPipeArrays& a;

    std::span<double> outer(std::vector<double>& v) const { return std::span(v).first(g.cells()); }
    // The ring cells lie directly behind the outer cells in the same vector, hence the offset
    // g.cells().
    std::span<double> ring(std::vector<double>& v) const {
        return std::span(v).subspan(g.cells(), g.ring_cells());
    }

    // visit gets a span and a flag that is true only for temperatures. The spans hold double or
    // int, so the visitor must accept both. The sequence of these calls is the file format.
    template <class Visit>
    void each(Visit&& visit) const {
        const bool rings = g.ring_cells() > 0;
        visit(outer(a.TAUS), true);
        if (rings) visit(ring(a.TAUS), true);
        std::vector<std::span<double>> interleaved = {outer(a.RAUSS), outer(a.RMITTE),
                                                      outer(a.DRAD), outer(a.DZ)};
        // Four values per cell stand together in the file: RAUSS, RMITTE, DRAD and DZ of cell 0,
        // then those of cell 1. One-element spans give that order from four separate vectors.
        for (std::size_t c = 0; c < g.cells(); ++c)
            for (auto& column : interleaved) visit(column.subspan(c, 1), false);
        visit(std::span(a.ZMITTE).first(static_cast<std::size_t>(g.ima) * (g.kma + 1)), false);
        visit(std::span(a.IFAUS).first(g.cells()), false);
        visit(std::span(a.QLATA).first(2 * g.cells()), false);
        if (rings) {
            visit(std::span(a.IFAUS).subspan(g.cells(), g.ring_cells()), false);
            visit(std::span(a.QLATA).subspan(2 * g.cells(), 2 * g.ring_cells()), false);
        }
    }
};

// The loaded state makes sense: every value finite, temperatures above
// absolute zero, radii, widths and heights of the cells positive.
bool plausible(const EWSCOMR& r, const RingPipeArrays& a, double QEISSUM) {
    const GridIndex g(r);
    const std::size_t cells = g.cells(), all = cells + g.ring_cells();
    if (!std::isfinite(QEISSUM)) return false;
    for (std::size_t c = 0; c < all; ++c)
        if (!std::isfinite(a.TAUS[c]) || a.TAUS[c] <= common::ABSOLUTE_ZERO_CELSIUS) return false;
    // Only outer cells are tested, because the file carries no geometry for the ring cells.
    for (std::size_t c = 0; c < cells; ++c)
        for (double v : {a.RAUSS[c], a.RMITTE[c], a.DRAD[c], a.DZ[c]})
            if (!std::isfinite(v) || v <= 0.0) return false;
    for (std::size_t c = 0; c < static_cast<std::size_t>(g.ima) * (g.kma + 1); ++c)
        if (!std::isfinite(a.ZMITTE[c])) return false;
    for (std::size_t c = 0; c < 2 * all; ++c)
        if (!std::isfinite(a.QLATA[c])) return false;
    return true;
}

template <class T>
void put(std::vector<char>& bytes, T value) {
    const std::size_t n = bytes.size();
    bytes.resize(n + sizeof(T));
    // data() is taken after the resize, which may have moved the buffer.
    std::memcpy(bytes.data() + n, &value, sizeof(T));
}

// Does not return, so load can go on after each check without handling a half-filled state.
[[noreturn]] void read_error(State& state, const std::string& name) {
    write_console_and_error_file(state.units, std::string(" ") + std::string(kReadError));
    write_console_and_error_file(state.units, name80(name));
    wait_for_enter();
    common::stop_run(common::EXIT_ERROR);
}

void save(State& state, RingPipeRun& run, int period, double QEISSUM) {
    EWSCOMR& r = state.ewscomr;
    const Blocks blocks{GridIndex(r), run.a};
    std::vector<char> bytes;
    bytes.reserve(restart_file_size(r));
    put<std::int32_t>(bytes, period);
    put<double>(bytes, QEISSUM);
    blocks.each([&](auto values, bool) {
        for (auto v : values) {
            // Int elements go out as 4 bytes and doubles as 8, the widths restart_file_size counts
            // with.
            if constexpr (std::is_same_v<decltype(v), int>) {
                put<std::int32_t>(bytes, v);
            } else {
                put<double>(bytes, v);
            }
        }
    });
    write_file_replacing(state.units, common::resolve_path(run.restart_file), bytes);
}

void load(State& state, RingPipeRun& run, double& QEISSUM) {
    EWSCOMR& r = state.ewscomr;
    common::UnitTable& units = state.units;
    const std::string& name = run.restart_file;
    std::error_code error;
    const auto size = std::filesystem::file_size(common::resolve_path(name), error);
    // error is tested first, since size means nothing after a failed query. The size must match
    // exactly because the blocks carry no markers: a file of another grid would fill the wrong
    // arrays.
    if (error || size != restart_file_size(r)) read_error(state, name);
    units.open_or_stop(UNIT_RESTART, name, common::OpenStatus::old_file, common::Form::binary);
    std::int32_t stored = 0;
    if (units.read_bytes(UNIT_RESTART, &stored, sizeof stored) != common::IO_OK ||
        units.read_bytes(UNIT_RESTART, &QEISSUM, sizeof QEISSUM) != common::IO_OK)
        read_error(state, name);
    const Blocks blocks{GridIndex(r), run.a};
    blocks.each([&](auto values, bool temperatures) {
        for (auto& v : values) {
            if constexpr (std::is_same_v<std::remove_reference_t<decltype(v)>, int>) {
                std::int32_t x = 0;
                if (units.read_bytes(UNIT_RESTART, &x, sizeof x) != common::IO_OK)
                    read_error(state, name);
                v = x;
            } else {
                if (units.read_bytes(UNIT_RESTART, &v, sizeof v) != common::IO_OK)
                    read_error(state, name);
                if (temperatures) {
                    // The bounds only widen. A NaN leaves both as they are, because its
                    // comparisons are false; plausible refuses it afterwards.
                    r.TMINR = std::min(r.TMINR, v);
                    r.TMAXR = std::max(r.TMAXR, v);
                }
            }
        }
    });
    units.close(UNIT_RESTART);
    if (!plausible(r, run.a, QEISSUM)) read_error(state, name);
    for (const std::string& line :
         common::format_records(kLoadedFormat, {static_cast<int>(stored), name80(name)}))
        write_console_and_error_file(state.units, line);
    ++r.NWARNR;
}

}  // namespace

std::size_t restart_file_size(const EWSCOMR& r) {
    const GridIndex g(r);
    const std::size_t outer = g.cells(), ring = g.ring_cells();
    const std::size_t depths = static_cast<std::size_t>(r.ima) * static_cast<std::size_t>(r.kma + 1);
    // An outer cell takes 8 + 32 + 4 + 16 = 60 bytes and a ring cell 8 + 4 + 16 = 28. With 100
    // outer cells, 20 ring cells and 110 depths the file has 12 + 6000 + 560 + 880 = 7452 bytes.
    return 4 + 8 + 8 * outer + 8 * ring + 32 * outer + 8 * depths + 4 * outer + 16 * outer +
           4 * ring + 16 * ring;
}

void SAVTEMPR(State& state, RingPipeRun& run, int period, char& mode, double& QEISSUM) {
    if (mode == 's') {
        save(state, run, period, QEISSUM);
    } else if (mode == 'l') {
        load(state, run, QEISSUM);
        // Reached only after a good load, as load does not return from a failure; the next call
        // with this mode then saves.
        mode = 's';
    }
}

}  // namespace calvex::ringpipe
