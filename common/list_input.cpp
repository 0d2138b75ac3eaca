// List-directed input, as Fortran's READ(u,*) does it (gfortran's rules).
#include "common/list_input.h"

#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <string>
#include <variant>

#include "common/lower_case.h"
#include "common/paths.h"

namespace common {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A character that ends an undelimited value: a blank, a comma or a slash.
bool ends_value(char c) {
    return is_blank(c) || c == ',' || c == '/';
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool equals_lower(std::string_view text, std::string_view word) {
    if (text.size() != word.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (lower_letter(text[i]) != word[i]) return false;
    return true;
}

std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

// Converts a normalized C number text; the "C" locale keeps '.' the decimal point
// whatever locale the program runs in. Overflow gives infinity, underflow 0 or a
// denormal, as gfortran reads them.
double c_strtod(const char* text) {
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    return strtod_l(text, nullptr, c_locale);
}

// Infinity and NaN as gfortran accepts them: "inf", "infinity", "nan", "nan(...)".
bool parse_special(std::string_view text, bool negative, double& value) {
    if (equals_lower(text, "inf") || equals_lower(text, "infinity")) {
        value = negative ? -std::numeric_limits<double>::infinity()
                         : std::numeric_limits<double>::infinity();
        return true;
    }
    bool nan = equals_lower(text, "nan");
    if (!nan && text.size() >= 5 && equals_lower(text.substr(0, 4), "nan(") && text.back() == ')') {
        nan = true;
        for (char c : text.substr(4, text.size() - 5))
            if (!std::isalnum(static_cast<unsigned char>(c))) nan = false;
    }
    if (nan) value = std::numeric_limits<double>::quiet_NaN();
    return nan;
}

// A real written as Fortran input allows: sign, digits with an optional point,
// and an exponent given by E, D or Q (either case) or by its sign alone
// ("4.37906-100"). The whole text must be the number.
bool parse_real_token(std::string_view t, double& value) {
    std::size_t i = 0, n = t.size();
    bool negative = false;
    if (i < n && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    if (i < n && !is_digit(t[i]) && t[i] != '.') return parse_special(t.substr(i), negative, value);

    std::string buffer;
    buffer.reserve(n + 4);
    if (negative) buffer += '-';
    std::size_t digits = 0;
    for (; i < n && is_digit(t[i]); ++i, ++digits) buffer += t[i];
    if (i < n && t[i] == '.') {
        buffer += t[i++];
        for (; i < n && is_digit(t[i]); ++i, ++digits) buffer += t[i];
    }
    if (digits == 0) return false;
    if (i < n) {
        char c = lower_letter(t[i]);
        if (c == 'e' || c == 'd' || c == 'q')
            ++i;
        else if (c != '+' && c != '-')
            return false;
        buffer += 'e';
        if (i < n && (t[i] == '+' || t[i] == '-')) buffer += t[i++];
        std::size_t exponent_digits = 0;
        for (; i < n && is_digit(t[i]); ++i, ++exponent_digits) buffer += t[i];
        if (exponent_digits == 0 || i != n) return false;
    }
    value = c_strtod(buffer.c_str());
    return true;
}

// An optionally signed string of digits that fits a long long.
bool parse_int_token(std::string_view t, long long& value) {
    std::size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    if (i == t.size()) return false;
    const unsigned long long limit =
        negative ? 1ULL + static_cast<unsigned long long>(std::numeric_limits<long long>::max())
                 : static_cast<unsigned long long>(std::numeric_limits<long long>::max());
    unsigned long long magnitude = 0;
    for (; i < t.size(); ++i) {
        if (!is_digit(t[i])) return false;
        unsigned digit = unsigned(t[i] - '0');
        if (magnitude > (limit - digit) / 10) return false;
        magnitude = magnitude * 10 + digit;
    }
    value = negative ? static_cast<long long>(0ULL - magnitude) : static_cast<long long>(magnitude);
    return true;
}

// A logical: an optional point, then T or F in either case; the rest of the
// value is ignored (".TRUE.", "true", "Tx" are all true).
bool parse_logical_token(std::string_view t, bool& value) {
    std::size_t i = (!t.empty() && t[0] == '.') ? 1 : 0;
    if (i >= t.size()) return false;
    char c = lower_letter(t[i]);
    if (c != 't' && c != 'f') return false;
    value = c == 't';
    return true;
}

// One value of the input: its text and whether it was written between quotes.
struct Value {
    std::string_view text;
    bool quoted = false;
};

// Stores one value into its target; false when it does not fit the target's
// type, or, for a typed answer (`finite_only`), when a real is NaN or infinite.
bool assign(const ReadTarget& target, const Value& v, bool finite_only = false) {
    struct Visitor {
        const Value& v;
        std::size_t length;
        bool finite_only;
        bool operator()(int* p) const {
            long long x = 0;
            if (v.quoted || !parse_int_token(v.text, x)) return false;
            if (x < std::numeric_limits<int>::min() || x > std::numeric_limits<int>::max())
                return false;
            *p = static_cast<int>(x);
            return true;
        }
        bool operator()(std::int64_t* p) const {
            long long x = 0;
            if (v.quoted || !parse_int_token(v.text, x)) return false;
            *p = x;
            return true;
        }
        bool operator()(double* p) const {
            double x = 0;
            if (v.quoted || !parse_real_token(v.text, x)) return false;
            if (finite_only && !std::isfinite(x)) return false;
            *p = x;
            return true;
        }
        bool operator()(bool* p) const {
            bool x = false;
            if (v.quoted || !parse_logical_token(v.text, x)) return false;
            *p = x;
            return true;
        }
        bool operator()(std::string* p) const {
            if (length > 0)
                *p = fixed_length(v.text, length);
            else
                p->assign(v.text);
            return true;
        }
    };
    return std::visit(Visitor{v, target.length, finite_only}, target.p);
}

// The list-directed scan over the records of one READ.
class ListReader {
  public:
    ListReader(const RecordSource& source, bool finite_only)
        : source_(source), finite_only_(finite_only) {}

    int read(std::span<const ReadTarget> targets) {
        if (!next_record()) return IO_END;
        const std::size_t n = targets.size();
        std::size_t index = 0;
        bool after_value = false;  // a comma right after a value is its separator
        while (index < n) {
            if (!skip_to_item()) return IO_END;
            char c = record_[pos_];
            if (c == ',') {
                ++pos_;
                if (after_value)
                    after_value = false;
                else
                    ++index;  // a null value: the target keeps its value
                continue;
            }
            if (c == '/') return IO_OK;

            long long repeat = 1;
            std::size_t p = pos_;
            while (p < record_.size() && is_digit(record_[p])) ++p;
            if (p > pos_ && p < record_.size() && record_[p] == '*') {
                if (!parse_int_token(std::string_view(record_).substr(pos_, p - pos_), repeat) ||
                    repeat <= 0 || repeat > std::numeric_limits<int>::max())
                    return IO_ERROR;
                pos_ = p + 1;
                if (pos_ >= record_.size() || ends_value(record_[pos_])) {  // r null values
                    index += std::min<std::size_t>(static_cast<std::size_t>(repeat), n - index);
                    after_value = true;
                    continue;
                }
            }

            Value value;
            c = record_[pos_];
            if (c == '\'' || c == '"') {
                int status = scan_quoted(c);
                if (status == IO_END) {
                    // gfortran leaves the text read so far in a text target.
                    if (std::holds_alternative<std::string*>(targets[index].p))
                        assign(targets[index], Value{quoted_, true});
                    return IO_END;
                }
                if (status != IO_OK) return status;
                value = Value{quoted_, true};
            } else {
                std::size_t start = pos_;
                while (pos_ < record_.size() && !ends_value(record_[pos_])) ++pos_;
                value = Value{std::string_view(record_).substr(start, pos_ - start), false};
            }
            for (long long k = 0; k < repeat && index < n; ++k, ++index)
                if (!assign(targets[index], value, finite_only_)) return IO_ERROR;
            after_value = true;
        }
        return IO_OK;
    }

  private:
    bool next_record() {
        if (!source_(record_)) return false;
        if (!record_.empty() && record_.back() == '\r') record_.pop_back();
        pos_ = 0;
        return true;
    }

    // Passes over blanks and ends of records up to the next character; false at
    // the end of the input.
    bool skip_to_item() {
        for (;;) {
            while (pos_ < record_.size() && is_blank(record_[pos_])) ++pos_;
            if (pos_ < record_.size()) return true;
            if (!next_record()) return false;
        }
    }

    // Reads a text between quotes (a doubled quote stands for one), which may go
    // on over records; a value separator must follow the closing quote.
    int scan_quoted(char quote) {
        quoted_.clear();
        ++pos_;
        for (;;) {
            if (pos_ >= record_.size()) {
                if (!next_record()) return IO_END;
                continue;
            }
            char c = record_[pos_++];
            if (c == quote) {
                if (pos_ < record_.size() && record_[pos_] == quote) {
                    quoted_ += quote;
                    ++pos_;
                    continue;
                }
                break;
            }
            quoted_ += c;
        }
        if (pos_ < record_.size() && !ends_value(record_[pos_])) return IO_ERROR;
        return IO_OK;
    }

    const RecordSource& source_;
    bool finite_only_;
    std::string record_;
    std::size_t pos_ = 0;
    std::string quoted_;
};

}  // namespace

int read_list(const RecordSource& source, std::span<const ReadTarget> targets) {
    return ListReader(source, false).read(targets);
}

int read_answer_list(const RecordSource& source, std::span<const ReadTarget> targets) {
    return ListReader(source, true).read(targets);
}

namespace {

// One text as the only record of a read.
RecordSource single_record(std::string_view record, bool& given) {
    return [record, &given](std::string& out) {
        if (given) return false;
        out.assign(record);
        given = true;
        return true;
    };
}

}  // namespace

int read_list(std::string_view record, std::span<const ReadTarget> targets) {
    bool given = false;
    return read_list(single_record(record, given), targets);
}

int read_list(std::string_view record, std::initializer_list<ReadTarget> targets) {
    return read_list(record, std::span<const ReadTarget>(targets.begin(), targets.size()));
}

int read_answer_list(std::string_view record, std::initializer_list<ReadTarget> targets) {
    bool given = false;
    return read_answer_list(single_record(record, given),
                            std::span<const ReadTarget>(targets.begin(), targets.size()));
}

bool parse_fortran_real(std::string_view text, double& value) {
    double x = 0;
    if (!parse_real_token(trim_blanks(text), x)) return false;
    value = x;
    return true;
}

bool parse_answer_real(std::string_view text, double& value) {
    double x = 0;
    if (!parse_fortran_real(text, x) || !std::isfinite(x)) return false;
    value = x;
    return true;
}

bool parse_fortran_int(std::string_view text, long long& value) {
    long long x = 0;
    if (!parse_int_token(trim_blanks(text), x)) return false;
    value = x;
    return true;
}

}  // namespace common
