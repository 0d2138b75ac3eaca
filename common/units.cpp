// The unit table: files reached by unit number, with the record semantics of
// sequential Fortran files on top of C streams.
//
// Every write that follows an open, read, rewind or backspace makes its record
// the last one of the file (the file is cut at the current position first);
// after a read has met the end, backspace stays at the end, so that reading to
// the end, backspacing and writing appends.
#include "common/units.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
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

// The bytes of each unit's stream buffer. Its pages take memory only as a
// file's bytes pass through them (the buffer is not cleared).
constexpr std::size_t kStreamBuffer = std::size_t(1) << 16;

std::string unit_text(int unit) { return "unit " + std::to_string(unit); }

std::string file_text(const fs::path& path, bool scratch) {
    return scratch ? std::string("(scratch file)") : path.string();
}

// The unit table's message for records that could not be written.
std::string write_error(const fs::path& path, bool scratch, int unit, int error) {
    return "ERROR: cannot write to file " + file_text(path, scratch) + " on unit " +
           std::to_string(unit) + ": " + std::strerror(error ? error : EIO);
}

// Whether an existing name may be read as an OLD file: a regular file, a pipe
// or a terminal. Reading a directory or a device such as /dev/zero would
// never end or never make sense.
bool readable_kind(const fs::path& path, std::string& reason, const std::string& name) {
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (ec) return true;  // the open itself reports what is wrong
    switch (st.type()) {
        case fs::file_type::regular:
        case fs::file_type::fifo:
            return true;
        case fs::file_type::character: {
            const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
            const bool terminal = fd >= 0 && ::isatty(fd);
            if (fd >= 0) ::close(fd);
            if (terminal) return true;
            break;
        }
        default:
            break;
    }
    reason = "not a regular file: " + name;
    return false;
}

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

UnitTable::~UnitTable() {
    // A destructor must not throw: run_main has closed and checked every unit
    // already; what is left here is closed without a report.
    for (auto& entry : units_) std::fclose(entry.second.fp);
}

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
                if (!readable_kind(path, last_error_, name)) return EINVAL;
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
    // A stream buffer of 64 KiB: long result files are written in few
    // system calls (the bytes are the same for any buffer size).
    u.buffer = std::make_unique_for_overwrite<char[]>(kStreamBuffer);
    std::setvbuf(u.fp, u.buffer.get(), _IOFBF, kStreamBuffer);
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

std::optional<std::string> UnitTable::close_stream(int unit, Unit& u) {
    errno = 0;
    const bool closed = std::fclose(u.fp) == 0;
    const int error = errno;
    u.fp = nullptr;
    // A write that failed has been reported already; its stream fails again here.
    if (closed || u.write_failed) return std::nullopt;
    return write_error(u.path, u.scratch, unit, error);
}

void UnitTable::close(int unit, bool delete_file) {
    const auto it = units_.find(unit);
    if (it == units_.end()) return;  // closing a unit that is not open does nothing
    Unit u = std::move(it->second);
    units_.erase(it);
    const std::optional<std::string> error = close_stream(unit, u);
    if (delete_file && !u.scratch) {
        std::error_code ec;
        fs::remove(u.path, ec);
    }
    if (error) stop_run(EXIT_ERROR, *error);
}

void UnitTable::close_all() {
    std::optional<std::string> first_error;
    for (auto& [number, u] : units_) {
        std::optional<std::string> error = close_stream(number, u);
        if (error && !first_error) first_error = std::move(error);
    }
    units_.clear();
    if (first_error) stop_run(EXIT_ERROR, *first_error);
}

void UnitTable::fail_write(int unit, Unit& u, int error) {
    u.write_failed = true;
    stop_run(EXIT_ERROR, write_error(u.path, u.scratch, unit, error));
}

void UnitTable::flush(int unit) {
    Unit& u = get(unit);
    errno = 0;
    if (std::fflush(u.fp) != 0) fail_write(unit, u, errno);
}

void UnitTable::flush_all() {
    for (auto& [number, u] : units_) {
        errno = 0;
        if (std::fflush(u.fp) != 0) fail_write(number, u, errno);
    }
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
    // Only a regular file can be cut; a device or a pipe takes the records as they come.
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (regular && ::ftruncate(fd, pos) != 0) fail_write(unit, u, errno);
    char before = '\n';
    if (regular && u.form == Form::formatted && pos > 0 && ::pread(fd, &before, 1, pos - 1) == 1 &&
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
        if (record.size() >= MAX_RECORD) {
            stop_run(EXIT_ERROR, "ERROR: record longer than 1 MiB in file " +
                                     file_text(u.path, u.scratch) + " on " + unit_text(unit));
        }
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
    // The program writes its units from one thread: the unlocked calls
    // spare each record the stream's lock.
    const bool ok = ::fwrite_unlocked(record.data(), 1, record.size(), u.fp) == record.size() &&
                    ::putc_unlocked('\n', u.fp) != EOF;
    if (!ok) {
        fail_write(unit, u, errno);
    }
    ++u.record_no;
}

void UnitTable::write(int unit, std::string_view format, std::span<const FVal> values) {
    thread_local std::vector<std::string> records;  // reused: no allocation once grown
    const std::size_t n = edit_format(format).write_into(values, records);
    for (std::size_t i = 0; i < n; ++i) write_record(unit, records[i]);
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
        fail_write(unit, u, errno);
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
