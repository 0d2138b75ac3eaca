// The unit table: every file of a program is reached through a fixed unit number.
//
// Formatted units hold text records ended by '\n' (a CR before it is dropped
// on reading); binary units are little-endian byte streams without record
// markers. Names are resolved with `resolve_path` (both separators, a missing
// name looked up case-insensitively). An input opened as OLD that does not
// exist is an error: open() returns a non-zero status and creates nothing.
// A write after open, rewind, backspace or a read truncates the file at that
// point, as a sequential Fortran file does (open with Position::append to add
// records to an existing file); backspace after a read that met the end stays
// at the end, so that reading to the end, backspacing and writing appends.
// A close or flush that cannot write the buffered records is a write error,
// as a failing write is; records longer than MAX_RECORD are refused.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "common/edit_format.h"

namespace common {

enum class OpenStatus {
    old_file,  ///< must exist
    new_file,  ///< must not exist; created
    replace,   ///< created, or emptied when it exists
    unknown,   ///< opened when it exists (positioned at its start), else created
    scratch,   ///< a nameless temporary file, removed on close
};

enum class Form { formatted, binary };

enum class Position { rewind, append };

/// The longest text record a read accepts, in bytes (1 MiB).
inline constexpr std::size_t MAX_RECORD = std::size_t(1) << 20;

class UnitTable {
public:
    UnitTable() = default;
    ~UnitTable();
    UnitTable(const UnitTable&) = delete;
    UnitTable& operator=(const UnitTable&) = delete;

    /// Opens `file` on `unit` (a unit already open is closed first). Returns 0,
    /// or a non-zero status with the reason in last_error(); nothing is
    /// created when an OLD file is missing.
    int open(int unit, std::string_view file, OpenStatus status = OpenStatus::unknown,
             Form form = Form::formatted, Position position = Position::rewind);

    /// Opens like open(); on failure writes "ERROR: cannot open file <name> on
    /// unit <n>: <reason>" to the console and stops the run with status 1.
    void open_or_stop(int unit, std::string_view file, OpenStatus status = OpenStatus::unknown,
                      Form form = Form::formatted, Position position = Position::rewind);

    /// The reason of the last failing open.
    const std::string& last_error() const { return last_error_; }

    bool is_open(int unit) const;
    /// The form of the file open on `unit`; none when the unit is not open.
    std::optional<Form> form_of(int unit) const;
    /// Records of a formatted unit before its current position: after a read,
    /// the line number of the record read last (for messages).
    long record_number(int unit) const;
    /// The file open on `unit`, as resolved on disk.
    std::optional<std::filesystem::path> file_of(int unit) const;
    /// The unit on which `file` is open, if any (INQUIRE by file, OPENED=).
    std::optional<int> unit_of(std::string_view file) const;
    /// Whether `file` exists (INQUIRE by file, EXIST=), with the path lookup rules.
    static bool exists(std::string_view file);

    /// Closes the unit. When its buffered records cannot be written (disk full,
    /// I/O error) the run stops with "ERROR: cannot write to file <name> on
    /// unit <n>: <reason>" and status 1.
    void close(int unit, bool delete_file = false);
    /// Flushes and closes every open unit (at the end of the run and on a
    /// stop); after closing them all, stops as close() does when one failed.
    void close_all();
    /// Writes the buffered records; a failure stops the run as close() does.
    void flush(int unit);
    void flush_all();

    // Formatted sequential access. Using a unit that is not open is a bug (VERIFY).

    /// Reads the next record without its line end: IO_OK, IO_END or IO_ERROR.
    /// A record longer than MAX_RECORD stops the run with a message naming
    /// the file and the unit (status 1).
    int read_record(int unit, std::string& record);
    /// Writes one record and its line end.
    void write_record(int unit, std::string_view record);
    /// Formatted write: each record of the format becomes one line.
    void write(int unit, std::string_view format, std::span<const FVal> values);
    void write(int unit, std::string_view format, std::initializer_list<FVal> values);
    /// List-directed write of one record.
    void write_list(int unit, std::initializer_list<FVal> values);
    /// Formatted read from the next record(s).
    int read(int unit, std::string_view format, std::span<const ReadTarget> targets);
    int read(int unit, std::string_view format, std::initializer_list<ReadTarget> targets);
    /// List-directed read from the next record(s).
    int read_list(int unit, std::span<const ReadTarget> targets);
    int read_list(int unit, std::initializer_list<ReadTarget> targets);
    /// A record source reading `unit` record by record.
    RecordSource source(int unit);

    void rewind(int unit);
    /// Moves back one record; the next write truncates the file there.
    void backspace(int unit);

    // Binary stream access.

    void write_bytes(int unit, const void* data, std::size_t size);
    /// Reads exactly `size` bytes: IO_OK, or IO_END when the file ends first.
    int read_bytes(int unit, void* data, std::size_t size);

    template <class T>
    void write_value(int unit, const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        write_bytes(unit, &value, sizeof(T));
    }
    template <class T>
    int read_value(int unit, T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        return read_bytes(unit, &value, sizeof(T));
    }

private:
    struct Unit {
        std::FILE* fp = nullptr;
        std::unique_ptr<char[]> buffer;  ///< the stream's buffer, which outlives it
        std::filesystem::path path;
        Form form = Form::formatted;
        bool scratch = false;
        bool read_only = false;      ///< the file is write-protected: opened for reading only
        bool last_was_read = false;  ///< open, read, rewind or backspace came last: a write truncates
        bool at_end = false;         ///< the last read met the end: backspace stays at the end
        bool write_failed = false;   ///< a write error has been reported for this unit
        long record_no = 0;          ///< records before the current position
    };
    Unit& get(int unit);
    /// Closes the stream of `u`: the reason when its records could not be written.
    static std::optional<std::string> close_stream(int unit, Unit& u);
    /// Reports a write error of `unit` and stops the run.
    [[noreturn]] static void fail_write(int unit, Unit& u, int error);
    void prepare_write(int unit, Unit& u);
    void prepare_read(Unit& u);

    std::map<int, Unit> units_;
    std::string last_error_;
};

}  // namespace common
