// The unit table: files reached by unit number, with the record semantics of
// sequential Fortran files on top of C streams.
//
// Every write that follows an open, read, rewind or backspace makes its record
// the last one of the file (the file is cut at the current position first);
// after a read has met the end, backspace stays at the end, so that reading to
// the end, backspacing and writing appends.
#include "common/units.h"

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "common/list_input.h"
#include "common/paths.h"
#include "common/stop.h"

namespace common {

namespace fs = std::filesystem;

namespace {

std::string unit_text(int unit) { return "unit " + std::to_string(unit); }

// Opens an existing file for reading and writing; a write-protected file is
// opened for reading only.
std::FILE* open_existing(const fs::path& path, bool& read_only) {
    read_only = false;
    std::FILE* fp = std::fopen(path.c_str(), "r+b");
    if (!fp && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        fp = std::fopen(path.c_str(), "rb");
        read_only = fp != nullptr;
    }
    return fp;
}

// Creates a file that must not exist yet.
std::FILE* create_new(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
    if (fd < 0) return nullptr;
    std::FILE* fp = ::fdopen(fd, "r+b");
    if (!fp) ::close(fd);
    return fp;
}

// The position of the first byte of the record that ends before `pos`
// (its line end, when it has one, lies at pos - 1).
off_t start_of_previous_record(int fd, off_t pos) {
    char byte = 0;
    if (pos > 0 && ::pread(fd, &byte, 1, pos - 1) == 1 && byte == '\n') --pos;
    char buffer[4096];
    while (pos > 0) {
        const off_t count = pos < off_t(sizeof buffer) ? pos : off_t(sizeof buffer);
        const off_t from = pos - count;
        if (::pread(fd, buffer, std::size_t(count), from) != count) return 0;
        for (off_t i = count; i-- > 0;) {
            if (buffer[i] == '\n') return from + i + 1;
        }
        pos = from;
    }
    return 0;
}

}  // namespace

UnitTable::~UnitTable() { close_all(); }

int UnitTable::open(int unit, std::string_view file, OpenStatus status, Form form,
                    Position position) {
    close(unit);
    last_error_.clear();
    const std::string name(trim_right(file));

    Unit u;
    u.form = form;
    if (status == OpenStatus::scratch) {
        u.fp = std::tmpfile();
        u.scratch = true;
        if (!u.fp) {
            last_error_ = std::string("cannot create a scratch file: ") + std::strerror(errno);
            return errno ? errno : IO_ERROR;
        }
    } else {
        if (trim(name).empty()) {
            last_error_ = "no file name";
            return ENOENT;
        }
        const fs::path path = resolve_path(name);
        std::error_code ec;
        const bool found = fs::exists(path, ec);
        if (found && fs::is_directory(path, ec)) {
            last_error_ = "is a directory: " + name;
            return EISDIR;
        }
        errno = 0;
        switch (status) {
            case OpenStatus::old_file:
                if (!found) {
                    last_error_ = "file not found: " + name;
                    return ENOENT;
                }
                u.fp = open_existing(path, u.read_only);
                break;
            case OpenStatus::new_file:
                if (found) {
                    last_error_ = "file already exists: " + name;
                    return EEXIST;
                }
                u.fp = create_new(path);
                break;
            case OpenStatus::replace:
                u.fp = std::fopen(path.c_str(), "w+b");
                break;
            case OpenStatus::unknown:
            case OpenStatus::scratch:
                u.fp = found ? open_existing(path, u.read_only) : std::fopen(path.c_str(), "w+b");
                break;
        }
        if (!u.fp) {
            const int error = errno ? errno : EIO;
            last_error_ = std::string(std::strerror(error)) + ": " + name;
            return error;
        }
        u.path = fs::weakly_canonical(path, ec);
        if (ec) u.path = fs::absolute(path, ec);
    }
    if (position == Position::append) std::fseek(u.fp, 0, SEEK_END);
    u.last_was_read = true;
    units_[unit] = std::move(u);
    return 0;
}

void UnitTable::open_or_stop(int unit, std::string_view file, OpenStatus status, Form form,
                             Position position) {
    if (open(unit, file, status, form, position) == 0) return;
    stop_run(EXIT_ERROR, "ERROR: cannot open file " + std::string(trim_right(file)) + " on unit " +
                             std::to_string(unit) + ": " + last_error_);
}

bool UnitTable::is_open(int unit) const { return units_.count(unit) != 0; }

std::optional<Form> UnitTable::form_of(int unit) const {
    const auto it = units_.find(unit);
    if (it == units_.end()) return std::nullopt;
    return it->second.form;
}

long UnitTable::record_number(int unit) const {
    const auto it = units_.find(unit);
    return it == units_.end() ? 0 : it->second.record_no;
}

std::optional<fs::path> UnitTable::file_of(int unit) const {
    const auto it = units_.find(unit);
    if (it == units_.end() || it->second.scratch) return std::nullopt;
    return it->second.path;
}

std::optional<int> UnitTable::unit_of(std::string_view file) const {
    if (trim(file).empty()) return std::nullopt;
    std::error_code ec;
    const fs::path wanted = fs::weakly_canonical(resolve_path(file), ec);
    if (ec) return std::nullopt;
    for (const auto& [number, u] : units_) {
        if (!u.scratch && u.path == wanted) return number;
    }
    return std::nullopt;
}

bool UnitTable::exists(std::string_view file) {
    if (trim(file).empty()) return false;
    const fs::path path = resolve_path(file);
    std::error_code ec;
    return fs::exists(path, ec) && !fs::is_directory(path, ec);
}

void UnitTable::close(int unit, bool delete_file) {
    const auto it = units_.find(unit);
    if (it == units_.end()) return;  // closing a unit that is not open does nothing
    std::fclose(it->second.fp);
    if (delete_file && !it->second.scratch) {
        std::error_code ec;
        fs::remove(it->second.path, ec);
    }
    units_.erase(it);
}

void UnitTable::close_all() {
    for (auto& entry : units_) std::fclose(entry.second.fp);
    units_.clear();
}

void UnitTable::flush(int unit) { std::fflush(get(unit).fp); }

void UnitTable::flush_all() {
    for (auto& entry : units_) std::fflush(entry.second.fp);
}

UnitTable::Unit& UnitTable::get(int unit) {
    const auto it = units_.find(unit);
    VERIFY(it != units_.end(), unit_text(unit) + " is not open");
    return it->second;
}

// Before a write: a write-protected file stops the run; after an open, read,
// rewind or backspace the file is cut at the current position, and a text
// record left without its line end gets one, so the new record starts a line.
void UnitTable::prepare_write(int unit, Unit& u) {
    if (u.read_only) {
        stop_run(EXIT_ERROR, "ERROR: cannot write to file " + u.path.string() + " on unit " +
                                 std::to_string(unit) + ": the file is write-protected");
    }
    if (!u.last_was_read) return;
    const off_t pos = ::ftello(u.fp);
    ::fseeko(u.fp, pos, SEEK_SET);
    const int fd = ::fileno(u.fp);
    if (::ftruncate(fd, pos) != 0) {
        stop_run(EXIT_ERROR, "ERROR: cannot write to file " + u.path.string() + " on unit " +
                                 std::to_string(unit) + ": " + std::strerror(errno));
    }
    char before = '\n';
    if (u.form == Form::formatted && pos > 0 && ::pread(fd, &before, 1, pos - 1) == 1 &&
        before != '\n') {
        std::fputc('\n', u.fp);
    }
    u.last_was_read = false;
    u.at_end = false;
}

// Before a read: a stream that was written last must be repositioned.
void UnitTable::prepare_read(Unit& u) {
    if (u.last_was_read) return;
    ::fseeko(u.fp, 0, SEEK_CUR);
    u.last_was_read = true;
}

int UnitTable::read_record(int unit, std::string& record) {
    Unit& u = get(unit);
    VERIFY(u.form == Form::formatted, unit_text(unit) + " is binary: no text records");
    prepare_read(u);
    record.clear();
    bool any = false;
    int c;
    while ((c = getc_unlocked(u.fp)) != EOF) {
        any = true;
        if (c == '\n') break;
        record.push_back(static_cast<char>(c));
    }
    if (!any) {
        if (std::ferror(u.fp)) {
            std::clearerr(u.fp);
            return IO_ERROR;
        }
        u.at_end = true;
        return IO_END;
    }
    if (!record.empty() && record.back() == '\r') record.pop_back();
    ++u.record_no;
    return IO_OK;
}

void UnitTable::write_record(int unit, std::string_view record) {
    Unit& u = get(unit);
    VERIFY(u.form == Form::formatted, unit_text(unit) + " is binary: no text records");
    prepare_write(unit, u);
    const bool ok = std::fwrite(record.data(), 1, record.size(), u.fp) == record.size() &&
                    std::fputc('\n', u.fp) != EOF;
    if (!ok) {
        stop_run(EXIT_ERROR, "ERROR: cannot write to file " + u.path.string() + " on unit " +
                                 std::to_string(unit) + ": " + std::strerror(errno));
    }
    ++u.record_no;
}

void UnitTable::write(int unit, std::string_view format, std::span<const FVal> values) {
    for (const std::string& record : format_records(format, values)) write_record(unit, record);
}

void UnitTable::write(int unit, std::string_view format, std::initializer_list<FVal> values) {
    write(unit, format, std::span<const FVal>(values.begin(), values.size()));
}

void UnitTable::write_list(int unit, std::initializer_list<FVal> values) {
    write_record(unit, list_directed_line(std::span<const FVal>(values.begin(), values.size())));
}

int UnitTable::read(int unit, std::string_view format, std::span<const ReadTarget> targets) {
    return edit_format(format).read(source(unit), targets);
}

int UnitTable::read(int unit, std::string_view format,
                    std::initializer_list<ReadTarget> targets) {
    return read(unit, format, std::span<const ReadTarget>(targets.begin(), targets.size()));
}

int UnitTable::read_list(int unit, std::span<const ReadTarget> targets) {
    return common::read_list(source(unit), targets);
}

int UnitTable::read_list(int unit, std::initializer_list<ReadTarget> targets) {
    return read_list(unit, std::span<const ReadTarget>(targets.begin(), targets.size()));
}

RecordSource UnitTable::source(int unit) {
    get(unit);
    return [this, unit](std::string& record) { return read_record(unit, record) == IO_OK; };
}

void UnitTable::rewind(int unit) {
    Unit& u = get(unit);
    ::fseeko(u.fp, 0, SEEK_SET);
    std::clearerr(u.fp);
    u.last_was_read = true;
    u.at_end = false;
    u.record_no = 0;
}

void UnitTable::backspace(int unit) {
    Unit& u = get(unit);
    VERIFY(u.form == Form::formatted, unit_text(unit) + " is binary: no records to backspace");
    if (u.at_end) {  // before the end of the file, behind the last record
        u.at_end = false;
        return;
    }
    if (!u.last_was_read) std::fflush(u.fp);
    const off_t start = start_of_previous_record(::fileno(u.fp), ::ftello(u.fp));
    ::fseeko(u.fp, start, SEEK_SET);
    std::clearerr(u.fp);
    u.last_was_read = true;
    if (u.record_no > 0) --u.record_no;
}

void UnitTable::write_bytes(int unit, const void* data, std::size_t size) {
    Unit& u = get(unit);
    VERIFY(u.form == Form::binary, unit_text(unit) + " is formatted: no byte stream");
    prepare_write(unit, u);
    if (std::fwrite(data, 1, size, u.fp) != size) {
        stop_run(EXIT_ERROR, "ERROR: cannot write to file " + u.path.string() + " on unit " +
                                 std::to_string(unit) + ": " + std::strerror(errno));
    }
}

int UnitTable::read_bytes(int unit, void* data, std::size_t size) {
    Unit& u = get(unit);
    VERIFY(u.form == Form::binary, unit_text(unit) + " is formatted: no byte stream");
    prepare_read(u);
    if (std::fread(data, 1, size, u.fp) == size) return IO_OK;
    if (std::ferror(u.fp)) {
        std::clearerr(u.fp);
        return IO_ERROR;
    }
    u.at_end = true;
    return IO_END;
}

}  // namespace common
