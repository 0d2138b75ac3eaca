// Fortran edit formats: formatted writes and reads of records.
//
// A format is given as its Fortran text, with or without the outer
// parentheses: "(1X,I6,1X,'/',A240)", "1P,E12.4", "(8F10.0)". Supported:
// Iw[.m], Fw.d, Ew.d[Ee], Dw.d, Gw.d[Ee], ESw.d, kP, Aw and A, Lw, nX, Tn, TLn,
// TRn, /, :, quoted text ('..' and ".."), repeat counts, nested groups and
// format reversion, with Fortran's output rules (w asterisks on overflow,
// exponent letter dropped at three digits, kP persists, G in F form within its
// range, round to nearest, signed zero, NaN and Infinity) as gfortran writes them,
// subnormal values included while flush-to-zero is on. Not supported: EN
// (engineering) editing, which no format of the programs uses; a format with
// it is malformed. Parsed formats are cached, so passing the same text on
// every call is cheap.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace common {

/// One value of a formatted or list-directed write.
struct FVal {
    std::variant<std::int64_t, double, std::string_view, bool> v;
    FVal(int x) : v(std::int64_t{x}) {}
    FVal(long x) : v(std::int64_t{x}) {}
    FVal(long long x) : v(std::int64_t{x}) {}
    FVal(unsigned x) : v(std::int64_t{x}) {}
    FVal(double x) : v(x) {}
    FVal(float x) : v(double{x}) {}
    FVal(bool x) : v(x) {}
    FVal(const char* s) : v(std::string_view{s}) {}
    FVal(std::string_view s) : v(s) {}
    FVal(const std::string& s) : v(std::string_view{s}) {}
};

/// Where a formatted or list-directed read stores one value. A text target
/// with `length` > 0 behaves as CHARACTER*length (blank-padded or cut);
/// length 0 takes the field as it stands.
struct ReadTarget {
    std::variant<int*, std::int64_t*, double*, std::string*, bool*> p;
    std::size_t length = 0;
    ReadTarget(int& x) : p(&x) {}
    ReadTarget(std::int64_t& x) : p(&x) {}
    ReadTarget(double& x) : p(&x) {}
    ReadTarget(bool& x) : p(&x) {}
    ReadTarget(std::string& s, std::size_t len = 0) : p(&s), length(len) {}
};

/// Read status as Fortran's IOSTAT: 0 success, -1 end of file, > 0 an error.
enum IoStatus : int { IO_OK = 0, IO_END = -1, IO_ERROR = 1 };

/// Supplies records to a read, one at a time: false when there is none left.
using RecordSource = std::function<bool(std::string& record)>;

class EditFormat {
public:
    /// Parses the format text; a malformed format is a bug (VERIFY).
    explicit EditFormat(std::string_view text);
    ~EditFormat();
    EditFormat(const EditFormat&);
    EditFormat& operator=(const EditFormat&);

    /// Writes the values; '/' and format reversion start new records.
    std::vector<std::string> write(std::span<const FVal> values) const;
    /// The same into the strings of `records`, reusing them (no allocation
    /// once they have grown): returns the number of records written, which
    /// are the first ones of the list.
    std::size_t write_into(std::span<const FVal> values, std::vector<std::string>& records) const;

    /// Reads values into the targets, pulling records from `source` as the
    /// format asks for them. Blanks within a numeric field are ignored and an
    /// all-blank field reads as zero; a typed decimal point overrides d.
    int read(const RecordSource& source, std::span<const ReadTarget> targets) const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

/// The parsed format for `text`, from a cache shared by the whole program.
const EditFormat& edit_format(std::string_view text);

/// Formatted write to records.
/// Appends the field that kPEw.d writes for x (scale factor k, no exponent
/// width), as the E edit descriptor of a format writes it.
void append_e_field(std::string& out, double x, int w, int d, int k);
/// The same field into field[0..w) of the caller's buffer (w > 0), for a
/// record formed in place: the 16 bytes after the field are scratch, to be
/// overwritten by what follows it or left behind the record's end. Returns
/// field + w.
char* put_e_field(char* field, double x, int w, int d, int k);

/// Values that put_e_field(.., w, d, 1) writes as it writes x, as a closed
/// interval [lo, hi] of x's sign inside the rounding interval of x's d + 1
/// digits: short of either half-way point (and, at a leading 1 followed by
/// zeros, of the lower power of ten) by 1e-4 of a unit of the last digit.
/// Empty (lo > hi) for zeros, NaN, Infinity, magnitudes outside 1e-21 ..
/// 1e21, d outside 1 .. 8 or w outside 1 .. 32, a field too narrow, or a
/// value whose digits the scaling leaves to the exact conversion.
struct EFieldSpan {
    double lo = 1.0, hi = 0.0;
    bool holds(double v) const { return lo <= v && v <= hi; }
};
EFieldSpan e_field_span(double x, int w, int d);

/// A record of 1PEw.d fields, each behind its run of blanks, kept from one
/// write to the next: a field is formed anew only when its value leaves the
/// span of values written as its text (e_field_span) and differs in its
/// bits from the value it was formed for. Key: each field's value bits and
/// span; a value outside both invalidates that field alone. Verifying
/// (simd::verify_caches), the whole record is formed anew and compared.
class KeptERecord {
  public:
    struct Field {
        int w, d;
        std::string_view before;  ///< the blanks ahead of the field
    };
    /// `fields` lives as long as the record (the tables' constant layouts).
    explicit KeptERecord(std::span<const Field> fields);
    /// The record for `values` (as many as fields), valid until the next call.
    std::string_view write(std::span<const double> values);
    /// The record formed field by field for `values`, into line (its length).
    std::size_t form(std::span<const double> values, char* line) const;

  private:
    struct Kept {
        std::uint64_t bits = 0;
        EFieldSpan span;
        std::size_t at = 0;  ///< the field's first character in the record
        bool formed = false;
    };
    std::span<const Field> fields_;
    std::vector<Kept> kept_;
    std::string line_;
};

std::vector<std::string> format_records(std::string_view format, std::span<const FVal> values);
std::vector<std::string> format_records(std::string_view format,
                                        std::initializer_list<FVal> values);

/// Formatted write that yields one record (records joined with '\n' when the
/// format writes several).
std::string format_line(std::string_view format, std::initializer_list<FVal> values);
std::string format_line(std::string_view format, std::span<const FVal> values);

/// Formatted read of one text (an internal file of one record).
int read_formatted(std::string_view record, std::string_view format,
                   std::span<const ReadTarget> targets);
int read_formatted(std::string_view record, std::string_view format,
                   std::initializer_list<ReadTarget> targets);

/// List-directed write, as gfortran's WRITE(*,*): one record beginning with a blank.
std::string list_directed_line(std::span<const FVal> values);
std::string list_directed_line(std::initializer_list<FVal> values);

/// The values an input format text is checked for.
enum class InputKind { real, integer };

/// Checks a format text that comes from input before it is used to read
/// values of `kind`, without stopping: it must stand in parentheses and hold
/// only I (integer) or F, E, D, G (real) fields of non-zero width, kP, nX, '/',
/// repeat counts and nested groups, with at least one data field. Returns ""
/// when the text may be used, else a short reason.
std::string input_format_error(std::string_view text, InputKind kind);

}  // namespace common
