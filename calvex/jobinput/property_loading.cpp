// Calvex.stf: a 4-byte little-endian record count, then the records of 250
// bytes each (CP1252 text padded with blanks). A file whose records each end
// with CR LF or LF, as a transfer in text mode leaves it, is read alike; a
// CR or LF inside a record reads as a blank.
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
constexpr const char* kRecordEndFormat =
    "(1X,'FEHLER: Stoffdatendatei \"Calvex.stf\", Datensatz ',I10,' endet nicht mit ',A,' wie die "
    "Datensätze davor !')";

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

// The size of the file open on unit 9997; -1 when it cannot be told.
long long file_size(const common::UnitTable& units) {
    const auto path = units.file_of(UNIT_PROPERTY_FILE);
    std::error_code ec;
    const auto size = path ? std::filesystem::file_size(*path, ec) : 0;
    return !path || ec ? -1 : static_cast<long long>(size);
}

// The line end that follows every record: none in the binary layout; CR LF
// or LF when the file's size is that of n records each followed by it (the
// last one may lack it) and the first record is followed by it. Leaves the
// unit at an unknown position.
std::string record_end(common::UnitTable& units, int n) {
    const long long size = file_size(units);
    if (n < 1 || size < 0 || size == 4 + static_cast<long long>(n) * PROPERTY_RECORD_LENGTH)
        return {};
    for (const std::string end : {"\r\n", "\n"}) {
        const long long stride = PROPERTY_RECORD_LENGTH + static_cast<long long>(end.size());
        if (size != 4 + n * stride && size != 4 + n * stride - static_cast<long long>(end.size()))
            continue;
        std::string first(PROPERTY_RECORD_LENGTH + end.size(), ' ');
        units.rewind(UNIT_PROPERTY_FILE);
        int count = 0;
        const bool read =
            read_count(units, count) == common::IO_OK &&
            units.read_bytes(UNIT_PROPERTY_FILE, first.data(), first.size()) == common::IO_OK;
        if (read && first.compare(PROPERTY_RECORD_LENGTH, end.size(), end) == 0) return end;
    }
    return {};
}

}  // namespace

// The header's count is checked against the file's size before the table is
// allocated, so that a damaged header neither allocates beyond the file nor
// leaves records unset.
void load_property_data(State& state) {
    const std::string in_job_dir =
        state.job_name.substr(0, static_cast<std::size_t>(state.ewscom.LPFAD - 1)) + kPropertyFile;
    const std::string installed = (common::installed_data_folder("calvex") / kPropertyFile).string();
    std::string file;
    if (common::UnitTable::exists(in_job_dir)) {
        file = in_job_dir;
    } else if (common::UnitTable::exists(kPropertyFile)) {
        file = kPropertyFile;
    } else if (common::UnitTable::exists(installed)) {
        file = installed;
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
    const long long size = file_size(units);
    const std::string end = record_end(units, n);
    const long long available =
        size < 0 ? 0
                 : (size - 4 + static_cast<long long>(end.size())) /
                       static_cast<long long>(PROPERTY_RECORD_LENGTH + end.size());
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
    const std::string end = record_end(units, n);
    units.rewind(UNIT_PROPERTY_FILE);
    int header = 0;
    read_count(units, header);
    m = 0;
    std::string record(PROPERTY_RECORD_LENGTH, ' ');
    std::string line_end(end.size(), ' ');
    for (int i = 1; i <= n && static_cast<std::size_t>(i) <= table.size(); ++i) {
        const int status = units.read_bytes(UNIT_PROPERTY_FILE, record.data(), record.size());
        if (status == common::IO_END) break;
        if (status != common::IO_OK) {
            units.close(UNIT_PROPERTY_FILE);
            console::write_line();
            console::write_formatted(kRecordUnreadableFormat, {i});
            stop_after_wait();
        }
        if (!end.empty()) {
            const int after =
                units.read_bytes(UNIT_PROPERTY_FILE, line_end.data(), line_end.size());
            if ((after == common::IO_OK && line_end != end) || (after != common::IO_OK && i < n)) {
                units.close(UNIT_PROPERTY_FILE);
                console::write_line();
                console::write_formatted(kRecordEndFormat, {i, end.size() == 2 ? "CR LF" : "LF"});
                stop_after_wait();
            }
        }
        for (char& c : record)
            if (c == '\r' || c == '\n') c = ' ';
        table[static_cast<std::size_t>(i - 1)] = record;
        if (record.find(PROPERTY_MARKER) != std::string::npos) m = i;
    }
    units.close(UNIT_PROPERTY_FILE);
}

}  // namespace calvex
