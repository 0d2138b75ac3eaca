// Calvex.stf: a 4-byte little-endian record count, then the records of 250
// bytes each (CP1252 text padded with blanks).
#include "calvex/jobinput/property_loading.h"

#include <cstdint>
#include <filesystem>
#include <system_error>

#include "calvex/jobinput/dialog_console.h"
#include "common/console.h"
#include "common/paths.h"
#include "common/stop.h"

namespace calvex {

namespace console = common::console;

namespace {

constexpr const char* kPropertyFile = "Calvex.stf";
constexpr const char* kFileMissing =
    " FEHLER: Stoffdatendatei \"Calvex.stf\" weder im Job-Verzeichnis noch in der "
    "Programm-Directory vorhanden !";
constexpr const char* kHeaderUnreadable =
    " FEHLER: Kopf der Stoffdatendatei \"Calvex.stf\" nicht lesbar !";
constexpr const char* kFileTruncatedFormat =
    "(1X,'FEHLER: Stoffdatendatei \"Calvex.stf\" enthält nur ',I10,' von ',I10,' Datensätzen !')";
constexpr const char* kRecordUnreadableFormat =
    "(1X,'FEHLER beim Lesen der Stoffdatendatei \"Calvex.stf\", Datensatz ',I10,' !')";

[[noreturn]] void stop_after_wait() {
    wait_for_enter();
    common::stop_run(common::EXIT_ERROR);
}

// Reads the 4-byte little-endian record count at the current position.
int read_count(common::UnitTable& units, int& n) {
    unsigned char bytes[4] = {};
    const int status = units.read_bytes(UNIT_PROPERTY_FILE, bytes, sizeof bytes);
    if (status != common::IO_OK) return status;
    const std::uint32_t value = std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 |
                                std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[3]) << 24;
    n = static_cast<std::int32_t>(value);
    return status;
}

}  // namespace

// The header's count is checked against the file's size before the table is
// allocated, so that a damaged header neither allocates beyond the file nor
// leaves records unset.
void load_property_data(State& state) {
    const std::string in_job_dir =
        state.job_name.substr(0, static_cast<std::size_t>(state.ewscom.LPFAD - 1)) + kPropertyFile;
    std::string file;
    if (common::UnitTable::exists(in_job_dir)) {
        file = in_job_dir;
    } else if (common::UnitTable::exists(kPropertyFile)) {
        file = kPropertyFile;
    } else {
        console::write_line(kFileMissing);
        stop_after_wait();
    }
    common::UnitTable& units = state.units;
    int n = 0;
    if (units.open(UNIT_PROPERTY_FILE, file, common::OpenStatus::old_file, common::Form::binary) !=
            0 ||
        read_count(units, n) != common::IO_OK) {
        units.close(UNIT_PROPERTY_FILE);
        console::write_line(kHeaderUnreadable);
        stop_after_wait();
    }
    std::error_code ec;
    const auto size = std::filesystem::file_size(common::resolve_path(file), ec);
    const long long available =
        ec ? 0 : static_cast<long long>((size - 4) / PROPERTY_RECORD_LENGTH);
    if (n > available) {
        units.close(UNIT_PROPERTY_FILE);
        console::write_formatted(kFileTruncatedFormat, {available, n});
        stop_after_wait();
    }
    PropertyLineTable& table = state.property_lines;
    table.records.assign(static_cast<std::size_t>(n > 0 ? n : 0),
                         std::string(PROPERTY_RECORD_LENGTH, ' '));
    LADESTF(state, table.records, table.n, table.m);
}

void LADESTF(State& state, std::vector<std::string>& table, int& n, int& m) {
    common::UnitTable& units = state.units;
    units.rewind(UNIT_PROPERTY_FILE);
    n = 0;
    if (read_count(units, n) != common::IO_OK) n = 0;
    if (n < 0) n = 0;
    m = 0;
    std::string record(PROPERTY_RECORD_LENGTH, ' ');
    for (int i = 1; i <= n && static_cast<std::size_t>(i) <= table.size(); ++i) {
        const int status = units.read_bytes(UNIT_PROPERTY_FILE, record.data(), record.size());
        if (status == common::IO_END) break;
        if (status != common::IO_OK) {
            units.close(UNIT_PROPERTY_FILE);
            console::write_line();
            console::write_formatted(kRecordUnreadableFormat, {i});
            stop_after_wait();
        }
        table[static_cast<std::size_t>(i - 1)] = record;
        if (record.find(PROPERTY_MARKER) != std::string::npos) m = i;
    }
    units.close(UNIT_PROPERTY_FILE);
}

}  // namespace calvex
