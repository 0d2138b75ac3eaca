// Fortran edit formats: the parser, formatted write and read, and the
// list-directed write, following gfortran's output rules byte for byte.
#include "common/edit_format.h"

#include <algorithm>
#include <bit>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>
#include <unordered_map>

#include "common/clock.h"
#include "common/simd.h"
#include "common/stop.h"

namespace common {

namespace {

enum class Kind : std::uint8_t {
    // Data descriptors (each takes one value).
    I, F, E, ES, D, G, L, A,
    // Control and text.
    Text, X, T, TL, TR, Slash, Colon, Scale, SignPlus, SignSuppress, SignDefault, BlankNull,
    BlankZero, Open, Close
};

bool is_data(Kind k) { return k <= Kind::A; }

/// One parsed edit descriptor; a group is an Open/Close pair.
struct Desc {
    Kind kind = Kind::Text;
    int repeat = 1;  ///< repeat count of a data descriptor, '/' or group
    int w = -1;      ///< field width (-1: A without width)
    int d = -1;      ///< digits after the point
    int e = -1;      ///< exponent digits (-1: default form)
    int m = -1;      ///< minimum digits of Iw.m (-1: none)
    int n = 0;       ///< X/T/TL/TR count, scale factor, or (Close) the index of its Open
    std::uint32_t text_off = 0;  ///< quoted text: offset into Impl::texts
    std::uint32_t text_len = 0;  ///< quoted text: length
};

}  // namespace

struct EditFormat::Impl {
    std::vector<Desc> items;
    std::string texts;             ///< the quoted texts, one after another
    std::size_t revert = 0;        ///< where format reversion resumes
    bool has_data = false;         ///< any data descriptor at all
    bool revert_has_data = false;  ///< a data descriptor at or after `revert`
    std::string text;              ///< the format as given, for messages
};

namespace {

using Impl = EditFormat::Impl;

// ---------------------------------------------------------------------------
// Parsing

/// A malformed format met by a checking parse (see input_format_error).
struct FormatFault {
    std::string what;
};

class Parser {
public:
    /// A checking parser reports a malformed format by throwing FormatFault;
    /// otherwise a malformed format is a bug.
    Parser(std::string_view text, Impl& f, bool checking = false) : f_(f), checking_(checking) {
        f_.text.assign(text);
        // Blanks outside quoted texts carry no meaning; letters are case-blind.
        s_.reserve(text.size());
        char quote = 0;
        for (char c : text) {
            if (quote) {
                s_ += c;
                if (c == quote) quote = 0;  // a doubled quote reopens at once
            } else if (c == '\'' || c == '"') {
                quote = c;
                s_ += c;
            } else if (c != ' ' && c != '\t') {
                s_ += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
            }
        }
        if (quote) fail("unterminated quoted text");
    }

    void parse() {
        std::size_t end = s_.size();
        if (!s_.empty() && s_[0] == '(' && matching_close(0) == s_.size() - 1) {
            i_ = 1;
            end = s_.size() - 1;
        }
        std::size_t last_top_group = SIZE_MAX;
        parse_list(end, 0, last_top_group);
        f_.revert = last_top_group == SIZE_MAX ? 0 : last_top_group;
        for (std::size_t k = 0; k < f_.items.size(); ++k) {
            if (!is_data(f_.items[k].kind)) continue;
            f_.has_data = true;
            if (k >= f_.revert) f_.revert_has_data = true;
        }
    }

private:
    [[noreturn]] void fail(const char* what) {
        if (checking_) throw FormatFault{what};
        std::string msg = "malformed edit format \"";
        msg += f_.text;
        msg += "\": ";
        msg += what;
        verify_failed(__FILE__, __LINE__, msg);
    }

    // Index of the ')' matching the '(' at `open`, or npos.
    std::size_t matching_close(std::size_t open) const {
        int depth = 0;
        char quote = 0;
        for (std::size_t k = open; k < s_.size(); ++k) {
            char c = s_[k];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '\'' || c == '"') {
                quote = c;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')') {
                if (--depth == 0) return k;
            }
        }
        return std::string::npos;
    }

    bool at_digit() const { return i_ < end_ && s_[i_] >= '0' && s_[i_] <= '9'; }

    int number() {
        if (!at_digit()) fail("number expected");
        long v = 0;
        while (at_digit()) {
            v = v * 10 + (s_[i_++] - '0');
            if (v > 1000000000L) fail("number too large");
        }
        return int(v);
    }

    bool take(char c) {
        if (i_ < end_ && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }

    void push(Desc d) { f_.items.push_back(d); }

    // Parses descriptors up to `end` (the group's ')' or the end of the text).
    void parse_list(std::size_t end, int depth, std::size_t& last_top_group) {
        end_ = end;
        while (i_ < end) {
            end_ = end;
            if (take(',')) continue;
            bool negative = false;
            bool signed_number = false;
            if (s_[i_] == '+' || s_[i_] == '-') {
                negative = s_[i_] == '-';
                signed_number = true;
                ++i_;
                if (!at_digit()) fail("number expected after sign");
            }
            bool has_number = at_digit();
            int num = has_number ? number() : 0;
            if (i_ >= end) fail("descriptor expected after a number");
            char c = s_[i_++];
            if (c == 'P') {
                if (!has_number) fail("P needs a scale factor");
                Desc d;
                d.kind = Kind::Scale;
                d.n = negative ? -num : num;
                push(d);
                continue;
            }
            if (signed_number) fail("signed number before a descriptor other than P");
            if (has_number && num == 0 && c != 'X') fail("repeat count 0");
            const int repeat = has_number ? num : 1;
            Desc d;
            d.repeat = repeat;
            switch (c) {
            case '(': {
                std::size_t close = matching_close(i_ - 1);
                if (close == std::string::npos || close > end) fail("unbalanced parentheses");
                std::size_t open_index = f_.items.size();
                d.kind = Kind::Open;
                push(d);
                if (depth == 0) last_top_group = open_index;
                parse_list(close, depth + 1, last_top_group);
                i_ = close + 1;
                end_ = end;
                Desc cl;
                cl.kind = Kind::Close;
                cl.n = int(open_index);
                push(cl);
                break;
            }
            case ')':
                fail("unbalanced parentheses");
            case '\'':
            case '"': {
                if (has_number) fail("count before quoted text");
                d.kind = Kind::Text;
                d.text_off = std::uint32_t(f_.texts.size());
                for (;;) {
                    if (i_ >= s_.size()) fail("unterminated quoted text");
                    char t = s_[i_++];
                    if (t == c) {
                        if (i_ < s_.size() && s_[i_] == c) {
                            f_.texts += c;
                            ++i_;
                            continue;
                        }
                        break;
                    }
                    f_.texts += t;
                }
                d.text_len = std::uint32_t(f_.texts.size() - d.text_off);
                push(d);
                break;
            }
            case 'X':
                d.kind = Kind::X;
                d.repeat = 1;
                d.n = has_number ? num : 1;
                if (d.n == 0) fail("0X");
                push(d);
                break;
            case '/':
                d.kind = Kind::Slash;
                push(d);
                break;
            case ':':
                if (has_number) fail("count before ':'");
                d.kind = Kind::Colon;
                push(d);
                break;
            case 'T':
                if (has_number) fail("count before T");
                if (take('L')) {
                    d.kind = Kind::TL;
                } else if (take('R')) {
                    d.kind = Kind::TR;
                } else {
                    d.kind = Kind::T;
                }
                d.n = number();
                if (d.n == 0 && d.kind == Kind::T) fail("T0");
                push(d);
                break;
            case 'S':
                if (has_number) fail("count before S");
                d.kind = take('P') ? Kind::SignPlus : take('S') ? Kind::SignSuppress : Kind::SignDefault;
                push(d);
                break;
            case 'B':
                if (has_number) fail("count before B");
                if (take('N')) {
                    d.kind = Kind::BlankNull;
                } else if (take('Z')) {
                    d.kind = Kind::BlankZero;
                } else {
                    fail("BN or BZ expected");
                }
                push(d);
                break;
            case 'I':
                d.kind = Kind::I;
                d.w = number();
                if (take('.')) d.m = number();
                if (d.w > 0 && d.m > d.w) fail("minimum digits exceed the field width");
                push(d);
                break;
            case 'F':
                d.kind = Kind::F;
                d.w = number();
                if (!take('.')) fail("F needs .d");
                d.d = number();
                push(d);
                break;
            case 'E':
            case 'D':
            case 'G': {
                d.kind = c == 'D' ? Kind::D : c == 'G' ? Kind::G : Kind::E;
                if (c == 'E' && take('S')) d.kind = Kind::ES;
                d.w = number();
                if (d.w == 0) fail("zero width is not supported for E, ES, D and G");
                if (!take('.')) fail("d expected");
                d.d = number();
                if (d.kind != Kind::D && i_ + 1 < end && s_[i_] == 'E' && s_[i_ + 1] >= '0' &&
                    s_[i_ + 1] <= '9') {
                    ++i_;
                    d.e = number();
                    if (d.e == 0 || d.e > 9) fail("exponent width out of range");
                }
                push(d);
                break;
            }
            case 'L':
                d.kind = Kind::L;
                d.w = number();
                if (d.w == 0) fail("L needs a width");
                push(d);
                break;
            case 'A':
                d.kind = Kind::A;
                if (at_digit()) {
                    d.w = number();
                    if (d.w == 0) fail("A0");
                }
                push(d);
                break;
            default:
                fail("unknown edit descriptor");
            }
        }
    }

    Impl& f_;
    bool checking_ = false;
    std::string s_;
    std::size_t i_ = 0;
    std::size_t end_ = 0;
};

// ---------------------------------------------------------------------------
// Walking a format: repeat counts, groups and reversion

/// Steps through the descriptors in execution order. `next` returns the next
/// descriptor, or nullptr at the end of the format; `revert` restarts at the
/// reversion point.
class Walker {
public:
    explicit Walker(const Impl& f) : f_(f) {}

    const Desc* next() {
        for (;;) {
            if (left_ > 0) {
                --left_;
                return &f_.items[pc_ - 1];
            }
            if (pc_ >= f_.items.size()) return nullptr;
            const Desc& d = f_.items[pc_++];
            if (d.kind == Kind::Open) {
                VERIFY(depth_ < groups_.size(), "edit format nested too deeply");
                groups_[depth_++] = d.repeat;
                continue;
            }
            if (d.kind == Kind::Close) {
                if (--groups_[depth_ - 1] > 0) {
                    pc_ = std::size_t(d.n) + 1;
                } else {
                    --depth_;
                }
                continue;
            }
            left_ = d.repeat - 1;
            return &d;
        }
    }

    void revert() {
        pc_ = f_.revert;
        left_ = 0;
        depth_ = 0;
    }

private:
    const Impl& f_;
    std::size_t pc_ = 0;             ///< next descriptor
    int left_ = 0;                   ///< repeats left of the descriptor before pc_
    std::size_t depth_ = 0;          ///< open groups
    std::array<int, 32> groups_{};   ///< passes left of each open group
};

// ---------------------------------------------------------------------------
// Output fields. Each appends exactly one field to `out`.

enum class SignMode { Default, Plus };

void stars(std::string& out, int w) { out.append(std::size_t(std::max(w, 0)), '*'); }

/// Right-justifies `word`, with an optional sign in front, in w columns (w >= 3).
void right_justify(std::string& out, int w, char sign, std::string_view word) {
    const int len = (sign ? 1 : 0) + int(word.size());
    out.append(std::size_t(w - len), ' ');
    if (sign) out += sign;
    out += word;
}

char sign_char(bool negative, SignMode sm) {
    return negative ? '-' : (sm == SignMode::Plus ? '+' : '\0');
}

// NaN and Infinity as gfortran writes them in a field of width w.
void put_infnan(std::string& out, double x, int w, SignMode sm) {
    const bool negative = std::signbit(x);
    if (std::isnan(x)) {
        if (w == 0) {
            out += "NaN";
        } else if (w < 3) {
            stars(out, w);
        } else {
            right_justify(out, w, 0, "NaN");
        }
        return;
    }
    const bool with_sign = negative || sm == SignMode::Plus;
    const char sign = negative ? '-' : '+';
    if (w == 0) {
        if (with_sign) out += sign;
        out += "Inf";
        return;
    }
    if (w < 3 || (negative && w == 3)) {
        stars(out, w);
        return;
    }
    const int mark = with_sign ? 8 : 7;
    std::string_view word = w > mark ? "Infinity" : "Inf";
    right_justify(out, w, (with_sign && w > 3) ? sign : '\0', word);
}

void put_I(std::string& out, std::int64_t v, int w, int m, SignMode sm) {
    std::uint64_t mag = v < 0 ? 0 - std::uint64_t(v) : std::uint64_t(v);
    char digits[24];
    int n = 0;
    if (!(m == 0 && mag == 0)) {
        auto r = std::to_chars(digits, digits + sizeof digits, mag);
        n = int(r.ptr - digits);
    }
    const int zeros = std::max(0, m - n);
    const int len = (v < 0 || sm == SignMode::Plus ? 1 : 0) + zeros + n;
    if (w > 0 && len > w) {
        stars(out, w);
        return;
    }
    if (w > len) out.append(std::size_t(w - len), ' ');
    if (char s = sign_char(v < 0, sm)) out += s;
    out.append(std::size_t(zeros), '0');
    out.append(digits, std::size_t(n));
}

/// Scratch storage for the digits of one conversion: on the stack for the
/// common case, on the heap only for very long fixed-point expansions.
class DigitBuffer {
public:
    char* get(std::size_t size) {
        if (size <= stack_.size()) return stack_.data();
        heap_.resize(size);
        return heap_.data();
    }

private:
    std::array<char, 400> stack_;
    std::string heap_;
};

// Whether x is +0 or -0, and whether it is subnormal, judged by its bits: the
// programs run with denormals-are-zero, under which a subnormal value compares
// equal to 0.0 (and the digit conversion of the library would print zero).
bool is_zero(double x) {
    return (std::bit_cast<std::uint64_t>(x) & ~(std::uint64_t(1) << 63)) == 0;
}

bool is_subnormal(double x) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    const std::uint64_t exponent = (bits >> 52) & 0x7FF, fraction = bits & ((std::uint64_t(1) << 52) - 1);
    return exponent == 0 && fraction != 0;
}

// The digits of |x| * 10**(d + k) rounded to an integer: Fw.d of x under the
// scale factor k, whose last d digits are the fraction. Rounding is to nearest
// on the exact binary value, ties to even (gfortran). When d + k < 0 the place
// lies left of the point: the expansion carries 20 guard digits, enough to tell
// an exact tie from a value beside it.
std::string_view fixed_digits(double ax, int d, int k, DigitBuffer& buf) {
    const int prec = d + k;
    const int shown = std::max(prec, 0) + (prec < 0 ? 20 : 0);
    const std::size_t cap = std::size_t(shown) + 330;
    char* b = buf.get(cap);
    auto r = std::to_chars(b + 1, b + cap, ax, std::chars_format::fixed, shown);
    // Drop the point, keeping one free byte in front for a carry.
    char* q = b + 1;
    std::size_t point = 0;
    for (char* p = b + 1; p < r.ptr; ++p) {
        if (*p == '.') {
            point = std::size_t(q - (b + 1));
        } else {
            *q++ = *p;
        }
    }
    std::size_t len = std::size_t(q - (b + 1));
    if (shown == 0) point = len;  // no point written
    if (prec >= 0) return std::string_view(b + 1, len);
    const long keep = long(point) + prec;  // digits left of the rounding place
    if (keep < 0) return "0";
    const char next = b[1 + keep];
    bool up = next > '5';
    if (next == '5') {
        const std::string_view rest(b + 2 + keep, len - std::size_t(keep) - 1);
        const bool beyond = rest.find_first_not_of('0') != std::string_view::npos;
        const bool odd = keep > 0 && (b[keep] - '0') % 2 == 1;
        up = beyond || odd;
    }
    char* first = b + 1;
    char* last = b + 1 + keep;  // one past the kept digits
    if (up) {
        char* p = last;
        while (p > first && p[-1] == '9') *--p = '0';
        if (p == first) {
            *--first = '1';
        } else {
            ++p[-1];
        }
    }
    if (first == last) return "0";
    return std::string_view(first, std::size_t(last - first));
}

void put_F(std::string& out, double x, int w, int d, int k, SignMode sm) {
    const GradualUnderflow exact(is_subnormal(x));  // a subnormal is written as it is
    if (!std::isfinite(x)) {
        put_infnan(out, x, w, sm);
        return;
    }
    DigitBuffer buf;
    std::string_view all = fixed_digits(std::fabs(x), d, k, buf);
    std::string_view ip;
    std::string_view fp = all;
    std::size_t zeros = 0;  // fraction digits in front of `fp` when `all` is short
    if (all.size() < std::size_t(d)) {
        zeros = std::size_t(d) - all.size();
    } else {
        ip = all.substr(0, all.size() - std::size_t(d));
        fp = all.substr(ip.size());
        while (!ip.empty() && ip.front() == '0') ip.remove_prefix(1);
    }
    const char sign = sign_char(std::signbit(x), sm);
    const int sign_len = sign ? 1 : 0;
    bool zero = false;  // write a zero before the point
    if (ip.empty()) {
        // The zero is written when there is room for it (and always when no
        // fraction digit follows); F0.d leaves it out.
        if (w == 0) {
            zero = d == 0;
        } else if (sign_len + 2 + d <= w) {
            zero = true;
        } else if (d == 0 || sign_len + 1 + d > w) {
            stars(out, w);
            return;
        }
    }
    const int len = sign_len + int(ip.size()) + (zero ? 1 : 0) + 1 + d;
    if (w > 0 && len > w) {
        stars(out, w);
        return;
    }
    if (w > len) out.append(std::size_t(w - len), ' ');
    if (sign) out += sign;
    out += ip;
    if (zero) out += '0';
    out += '.';
    out.append(zeros, '0');
    out += fp;
}

// Powers of ten that doubles hold exactly.
constexpr std::array<double, 23> EXACT_POWERS = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

constexpr std::array<std::uint64_t, 17> DECIMAL_POWERS = [] {
    std::array<std::uint64_t, 17> p{};
    std::uint64_t v = 1;
    for (auto& e : p) {
        e = v;
        v *= 10;
    }
    return p;
}();

// The eight decimal digits of n < 10**8 (leading zeros included) into
// b[0..8), with no division: the halves of four digits, their pairs and
// the pairs' digits are split in the lanes of one 64-bit word, in which the
// quotients by 100 and 10 come from products and shifts that are exact in
// these ranges (n * 10486 >> 20 = n / 100 for n < 10**4, n * 103 >> 10 =
// n / 10 for n < 100).
inline void store_eight_digits(char* b, std::uint64_t n) {
    std::uint64_t v = (n / 10000) | ((n % 10000) << 32);
    const std::uint64_t hundreds = ((v * 10486) >> 20) & 0x0000007F0000007FULL;
    v = hundreds | ((v - hundreds * 100) << 16);
    const std::uint64_t tens = ((v * 103) >> 10) & 0x000F000F000F000FULL;
    v = tens | ((v - tens * 10) << 8);
    v |= 0x3030303030303030ULL;
    static_assert(std::endian::native == std::endian::little, "first digit in the lowest byte");
    std::memcpy(b, &v, 8);
}

// The first `sig` significant digits of ax (1e-22 < ax < 1e22, sig <= 15)
// as an integer, by scaling: y = ax 10^k in [10^(sig-1), 10^sig) is the
// exact scaled value within half a unit of its last place, so that its
// nearest integer is the correctly rounded digit string unless y lies that
// close to a half-way point. `e10` is the exponent of the first digit, or
// INT_MIN where the scaling cannot decide (the caller converts exactly).
struct ScaledDigits {
    std::uint64_t digits;
    int e10;
};
constexpr int UNDECIDED = std::numeric_limits<int>::min();

inline ScaledDigits scaled_value(double ax, int sig) {
    // floor(log10(2) e2) for the binary exponent e2 of a normal ax, or one less.
    const int e2 = int((std::bit_cast<std::uint64_t>(ax) >> 52) & 0x7FF) - 1023;
    int e10 = (e2 * 78913) >> 18;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int k = sig - 1 - e10;
        if (k > 22 || k < -22) break;
        const double y = k >= 0 ? ax * EXACT_POWERS[std::size_t(k)]
                                : ax / EXACT_POWERS[std::size_t(-k)];
        if (y < EXACT_POWERS[std::size_t(sig - 1)]) {
            --e10;
            continue;
        }
        if (y >= EXACT_POWERS[std::size_t(sig)]) {
            ++e10;
            continue;
        }
        const auto truncated = static_cast<std::int64_t>(y);  // y < 10^15
        const double frac = y - double(truncated);
        if (std::abs(frac - 0.5) <= y * 2.3E-16) break;
        auto digits = std::uint64_t(truncated) + (frac > 0.5 ? 1 : 0);
        if (digits == DECIMAL_POWERS[std::size_t(sig)]) {
            digits /= 10;  // rounded up to the next power: 100..0, one place higher
            ++e10;
        }
        return {digits, e10};
    }
    return {0, UNDECIDED};
}

// The same digits as characters into b (16 bytes, zeros after the digits
// up to place 8 or 16); returns the exponent of the first digit or INT_MIN.
int scaled_digits(double ax, int sig, char* b) {
    const ScaledDigits v = scaled_value(ax, sig);
    if (v.e10 == UNDECIDED) return UNDECIDED;
    if (sig <= 8) {
        store_eight_digits(b, v.digits * DECIMAL_POWERS[std::size_t(8 - sig)]);
    } else {
        const std::uint64_t all = v.digits * DECIMAL_POWERS[std::size_t(16 - sig)];
        store_eight_digits(b, all / 100000000);
        store_eight_digits(b + 8, all % 100000000);
    }
    return v.e10;
}

// The first `sig` significant digits of ax > 0, correctly rounded, into b
// (no point) and the decimal exponent of the first one: by scaling where
// that decides them, else as follows. Where the digits
// are few enough that the shortest representation's rounding interval is
// far narrower than their spacing (up to 15 digits, two-digit exponents),
// they follow from the shortest representation: padded with zeros, or
// rounded at digit sig + 1, on whose side of the half-way point the value
// itself then lies; a shortest representation that is the half-way point
// itself, and every other case, take the exact conversion.
int significant_digits(double ax, int sig, char* b, std::size_t cap) {
    if (sig <= 15 && ax > 1.0E-22 && ax < 1.0E22) {
        const int x10 = scaled_digits(ax, sig, b);
        if (x10 != std::numeric_limits<int>::min()) return x10;
    }
    if (sig <= 15 && ax > 1.0E-95 && ax < 1.0E95) {
        char s[32];
        const auto r = std::to_chars(s, s + sizeof s, ax, std::chars_format::scientific);
        // s: d[.ddd]e(+|-)XX; the exponent read from the end.
        const char* e = r.ptr - 1;
        int x10 = 0, scale = 1;
        for (; *e != 'e'; --e, scale *= 10)
            if (*e >= '0') x10 += (*e - '0') * scale;
            else if (*e == '-') x10 = -x10;
        const int nd = e > s + 1 ? int(e - s) - 1 : 1;  // significant digits of s
        // Digit i of s (0-based) stands at s[0] for i = 0, else at s[i + 1].
        b[0] = s[0];
        const int copied = std::min(nd, sig);
        if (copied > 1) std::memcpy(b + 1, s + 2, std::size_t(copied - 1));
        if (nd <= sig) {
            std::memset(b + nd, '0', std::size_t(sig - nd));
            return x10;
        }
        const char next = s[sig + 1];
        if (next != '5' || nd > sig + 1) {
            if (next >= '5') {
                int i = sig - 1;
                while (i >= 0 && b[i] == '9') b[i--] = '0';
                if (i >= 0) {
                    ++b[i];
                } else {
                    b[0] = '1';
                    ++x10;
                }
            }
            return x10;
        }
    }
    auto r = std::to_chars(b, b + cap, ax, std::chars_format::scientific, sig - 1);
    char* ep = std::find(b, r.ptr, 'e');
    int x10 = 0;
    std::from_chars(ep + 1 + (ep[1] == '+'), r.ptr, x10);
    if (sig > 1) std::memmove(b + 1, b + 2, std::size_t(sig - 1));  // drop the point
    return x10;
}

// 10**n as gfortran's G editing computes it (repeated products, then a reciprocal).
double power_of_ten(int n) {
    double r = 1.0;
    for (int i = 0; i < std::abs(n); ++i) r *= 10;
    return n >= 0 ? r : 1.0 / r;
}

constexpr int LONGEST_SCALED = 32;  // the widest field formed by e_field_scaled

// 1PEw.d with 1 <= d <= 8 (w <= 32) of a zero or of a value that the
// scaling decides, as e_field_scaled below forms it: one digit, the point, d
// digits and a two-digit exponent, the digits from one integer, formed into
// field[0..w), after which 16 more bytes are scratch. False otherwise.
[[gnu::always_inline]] inline bool e1_field(char* field, double x, int w, int d, SignMode sm) {
    const double ax = std::fabs(x);
    const int sig = d + 1;
    std::uint64_t digits = 0;
    int expo = 0;
    if (!is_zero(ax)) {
        if (!(ax > 1.0E-22 && ax < 1.0E22)) return false;
        const ScaledDigits v = scaled_value(ax, sig);
        if (v.e10 == UNDECIDED) return false;
        digits = v.digits;
        expo = v.e10;
    }
    const char sign = sign_char(std::signbit(x), sm);
    const int len = (sign ? 1 : 0) + sig + 5;
    if (len > w) return false;
    std::memset(field, ' ', 16);
    if (w > 16) std::memset(field + w - 16, ' ', 16);
    char* o = field + (w - len);
    if (sign) *o++ = sign;
    // Nine places: the first digit, then eight (d of them shown).
    const std::uint64_t nine = digits * DECIMAL_POWERS[std::size_t(9 - sig)];
    const std::uint64_t first = nine / 100000000;
    o[0] = char('0' + first);
    o[1] = '.';
    store_eight_digits(o + 2, nine - first * 100000000);
    o += sig + 1;
    const unsigned ae = unsigned(expo < 0 ? -expo : expo);
    const unsigned tens = ae / 10;
    const std::uint32_t tail = std::uint32_t('E') | std::uint32_t(expo < 0 ? '-' : '+') << 8 |
                               std::uint32_t('0' + tens) << 16 |
                               std::uint32_t('0' + ae - 10 * tens) << 24;
    std::memcpy(o, &tail, 4);
    return true;
}

// kPEw.d with 1 <= k <= d + 1 (w <= 32) of a zero, or of a value with a
// two-digit exponent that the scaling decides: digits before and after the
// point and the exponent, formed into field[0..w) of a buffer of
// LONGEST_SCALED + 16 bytes (the rest is scratch). False otherwise.
bool e_field_scaled(char* field, double x, int w, int d, int k, Kind kind, SignMode sm) {
    const double ax = std::fabs(x);
    const int sig = d + 1;
    if (kind != Kind::E || k < 1 || k > sig || sig > 15 || w > LONGEST_SCALED) return false;
    if (k == 1 && sig >= 2 && sig <= 9) return e1_field(field, x, w, d, sm);
    char b[16];
    int expo = 0;  // zero: its digits are zeros, its exponent 0
    if (is_zero(ax)) {
        std::memset(b, '0', sizeof b);
    } else {
        if (!(ax > 1.0E-22 && ax < 1.0E22)) return false;
        const int x10 = scaled_digits(ax, sig, b);
        if (x10 == UNDECIDED) return false;
        expo = x10 + 1 - k;  // -36 <= expo <= 22: two digits
    }
    const char sign = sign_char(std::signbit(x), sm);
    const int len = (sign ? 1 : 0) + sig + 1 + 4;
    if (len > w) return false;
    // Blanks first, the digits moved in blocks of fixed size: what they
    // write beyond the field's digits is overwritten or left behind the field.
    std::memset(field, ' ', LONGEST_SCALED);
    char* o = field + (w - len);
    if (sign) *o++ = sign;
    if (k == 1) {
        o[0] = b[0];
        o[1] = '.';
        std::memcpy(o + 2, b + 1, 15);
    } else {
        std::memcpy(o, b, 16);
        o[k] = '.';
        std::memcpy(o + k + 1, b + k, 16 - std::size_t(k));
    }
    o += sig + 1;
    const int ae = expo < 0 ? -expo : expo;
    o[0] = 'E';
    o[1] = expo < 0 ? '-' : '+';
    o[2] = char('0' + ae / 10);
    o[3] = char('0' + ae % 10);
    return true;
}

// The common form of put_E, a positive scale factor and no exponent width,
// appended from e_field_scaled; false (nothing written) where that declines.
bool put_E_scaled(std::string& out, double x, int w, int d, int k, Kind kind, SignMode sm) {
    char field[LONGEST_SCALED + 16];
    if (!e_field_scaled(field, x, w, d, k, kind, sm)) return false;
    out.append(field, std::size_t(w));
    return true;
}

// Ew.d[Ee], Dw.d and ESw.d[Ee] with scale factor k (ignored by ES): k <= 0
// gives 0.[-k zeros][d+k digits], k > 0 gives k digits, the point and d-k+1
// digits. The exponent letter is dropped when the exponent needs three digits.
void put_E(std::string& out, double x, int w, int d, int e, int k, Kind kind, SignMode sm) {
    // The common form first: a positive scale factor, no exponent width.
    if (e < 0 && k > 0 && std::isfinite(x) && put_E_scaled(out, x, w, d, k, kind, sm)) return;
    const GradualUnderflow exact(is_subnormal(x));  // a subnormal is written as it is
    if (!std::isfinite(x)) {
        put_infnan(out, x, w, sm);
        return;
    }
    int sig;
    int before;  // digits before the point
    if (kind == Kind::ES) {
        sig = d + 1;
        before = 1;
    } else if (k <= 0) {
        VERIFY(k > -d, "scale factor out of range for E or D editing");
        sig = d + k;
        before = 0;
    } else {
        VERIFY(k < d + 2, "scale factor out of range for E or D editing");
        sig = d + 1;
        before = k;
    }
    const double ax = std::fabs(x);
    DigitBuffer buf;
    const std::size_t cap = std::size_t(sig) + 16;
    char* b = buf.get(cap);
    int expo = 0;  // the exponent written
    if (is_zero(ax)) {
        std::memset(b, '0', std::size_t(sig));
    } else {
        const int x10 = significant_digits(ax, sig, b, cap);
        expo = kind == Kind::ES ? x10 : x10 + 1 - k;
    }
    const std::string_view digits(b, std::size_t(sig));

    char ebuf[16];
    int elen = 0;
    const int ae = std::abs(expo);
    const char esign = expo < 0 ? '-' : '+';
    const char letter = kind == Kind::D ? 'D' : 'E';
    // The exponent's digits, zero-padded to `width`, after `elen` characters.
    auto exponent_digits = [&](int width) {
        for (int i = width - 1, v = ae; i >= 0; --i, v /= 10) ebuf[elen + i] = char('0' + v % 10);
        elen += width;
    };
    if (e < 0) {
        if (ae <= 99) {
            ebuf[elen++] = letter;
            ebuf[elen++] = esign;
            exponent_digits(2);
        } else if (ae <= 999) {
            ebuf[elen++] = esign;
            exponent_digits(3);
        } else {
            stars(out, w);
            return;
        }
    } else {
        if (e > 13 || ae >= int(power_of_ten(e))) {
            stars(out, w);
            return;
        }
        ebuf[elen++] = letter;
        ebuf[elen++] = esign;
        exponent_digits(e);
    }
    const char sign = sign_char(std::signbit(x), sm);
    const int mant_len = before == 0 ? 2 - k + sig : sig + 1;
    int len = (sign ? 1 : 0) + mant_len + elen;
    bool zero = before == 0;  // the zero before the point, left out when the field is one short
    if (len > w && zero && len - 1 <= w) {
        zero = false;
        --len;
    }
    if (len > w) {
        stars(out, w);
        return;
    }
    // The field is formed in place at the end of `out`, grown once.
    const std::size_t start = out.size();
    out.resize(start + std::size_t(w));
    char* o = out.data() + start;
    std::memset(o, ' ', std::size_t(w - len));
    o += w - len;
    if (sign) *o++ = sign;
    if (before == 0) {
        if (zero) *o++ = '0';
        *o++ = '.';
        std::memset(o, '0', std::size_t(-k));
        o += -k;
        std::memcpy(o, digits.data(), digits.size());
        o += digits.size();
    } else {
        std::memcpy(o, digits.data(), std::size_t(before));
        o += before;
        *o++ = '.';
        std::memcpy(o, digits.data() + before, digits.size() - std::size_t(before));
        o += digits.size() - std::size_t(before);
    }
    std::memcpy(o, ebuf, std::size_t(elen));
}

// The F form of G editing: F(w-npad).d and npad blanks; w asterisks when it does not fit.
void put_G_fixed(std::string& out, double x, int w, int npad, int d, SignMode sm) {
    const std::size_t start = out.size();
    put_F(out, x, w - npad, d, 0, sm);
    if (out.size() > start && out[start] == '*') {
        out.resize(start);
        stars(out, w);
        return;
    }
    out.append(std::size_t(npad), ' ');
}

// Gw.d[Ee] of a real: F form followed by blanks when the rounded value lies in
// 0.1 <= |x| < 10**d, else E form with the scale factor. The range test is made
// in floating point, as gfortran does. `comp_d` is 1 for list-directed output.
void put_G(std::string& out, double x, int w, int d, int e, int k, SignMode sm, int comp_d) {
    const GradualUnderflow exact(is_subnormal(x));  // a subnormal is written as it is
    if (!std::isfinite(x)) {
        put_infnan(out, x, w, sm);
        return;
    }
    const double m = std::fabs(x);
    int npad = e <= 0 ? 4 : e + 2;
    if (npad >= w) npad = w - 1;
    if (is_zero(m) && d > 0) {
        put_G_fixed(out, x, w, npad, d - 1, sm);
        return;
    }
    const double r = 0.5;
    const double exp_d = power_of_ten(d);
    const double r_sc = 1 - r / exp_d;
    volatile double temp = 0.1 * r_sc;
    if (m < temp || r >= exp_d - m || d == 0) {
        put_E(out, x, w, d - comp_d, e, k, Kind::E, sm);
        return;
    }
    int mid = 0, low = 0, high = d + 1, lbound = 0, ubound = d + 1;
    while (low <= high) {
        mid = (low + high) / 2;
        temp = power_of_ten(mid - 1) * r_sc;
        if (m < temp) {
            ubound = mid;
            if (ubound == lbound + 1) break;
            high = mid - 1;
        } else if (m > temp) {
            lbound = mid;
            if (ubound == lbound + 1) {
                ++mid;
                break;
            }
            low = mid + 1;
        } else {
            ++mid;
            break;
        }
    }
    put_G_fixed(out, x, w, npad, d + 1 - mid, sm);
}

void put_A(std::string& out, std::string_view s, int w) {
    if (w < 0) {
        out += s;
    } else if (std::size_t(w) > s.size()) {
        out.append(std::size_t(w) - s.size(), ' ');
        out += s;
    } else {
        out += s.substr(0, std::size_t(w));
    }
}

const char* kind_name(Kind k) {
    switch (k) {
    case Kind::I: return "I";
    case Kind::F: return "F";
    case Kind::E: return "E";
    case Kind::ES: return "ES";
    case Kind::D: return "D";
    case Kind::G: return "G";
    case Kind::L: return "L";
    case Kind::A: return "A";
    default: return "?";
    }
}

[[noreturn]] void type_mismatch(const Impl& f, Kind k, const char* what) {
    std::string msg = "edit format \"";
    msg += f.text;
    msg += "\": ";
    msg += kind_name(k);
    msg += " editing of ";
    msg += what;
    verify_failed(__FILE__, __LINE__, msg);
}

/// One output field for one value; integers under F, E, ES and D are converted to double.
void put_value(std::string& out, const Impl& f, const Desc& d, const FVal& v, int scale, SignMode sm) {
    const auto* iv = std::get_if<std::int64_t>(&v.v);
    const auto* dv = std::get_if<double>(&v.v);
    const auto* sv = std::get_if<std::string_view>(&v.v);
    const auto* bv = std::get_if<bool>(&v.v);
    switch (d.kind) {
    case Kind::I:
        if (!iv) type_mismatch(f, d.kind, "a value that is not an integer");
        put_I(out, *iv, d.w, d.m, sm);
        return;
    case Kind::F:
    case Kind::E:
    case Kind::ES:
    case Kind::D: {
        if (!iv && !dv) type_mismatch(f, d.kind, "a value that is not a number");
        const double x = dv ? *dv : double(*iv);
        if (d.kind == Kind::F) {
            put_F(out, x, d.w, d.d, scale, sm);
        } else {
            put_E(out, x, d.w, d.d, d.e, scale, d.kind, sm);
        }
        return;
    }
    case Kind::G:
        if (iv) {
            put_I(out, *iv, d.w, -1, sm);
        } else if (dv) {
            put_G(out, *dv, d.w, d.d, d.e, scale, sm, 0);
        } else if (bv) {
            out.append(std::size_t(d.w - 1), ' ');
            out += *bv ? 'T' : 'F';
        } else {
            put_A(out, *sv, d.w);
        }
        return;
    case Kind::L:
        if (!bv) type_mismatch(f, d.kind, "a value that is not logical");
        out.append(std::size_t(d.w - 1), ' ');
        out += *bv ? 'T' : 'F';
        return;
    case Kind::A:
        if (!sv) type_mismatch(f, d.kind, "a value that is not text");
        put_A(out, *sv, d.w);
        return;
    default:
        return;
    }
}

/// The record being written and the position of the next character in it.
/// Positions past the end (X, T) become blanks only when something follows.
// The record being written, kept in a string of the caller's list.
struct OutRecord {
    std::string* text = nullptr;
    std::size_t pos = 0;

    void put(std::string_view s) {
        if (pos > text->size()) text->resize(pos, ' ');
        const std::size_t over = std::min(s.size(), text->size() - pos);
        text->replace(pos, over, s);
        pos += s.size();
    }
};

// The next record of `records` (reused when the list already holds it).
std::string* next_record(std::vector<std::string>& records, std::size_t& used) {
    if (used == records.size()) records.emplace_back();
    std::string* r = &records[used++];
    r->clear();
    return r;
}

// ---------------------------------------------------------------------------
// Input fields

// Reads an integer field; blanks are ignored (BN) or zeros (BZ); an all-blank field is 0.
bool get_integer(std::string_view s, bool blank_zero, std::int64_t& value) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i++] == '-';
        if (s.find_first_not_of(' ', i) == std::string_view::npos) return false;  // a sign alone
    }
    std::uint64_t mag = 0;
    const std::uint64_t limit = negative ? std::uint64_t(INT64_MAX) + 1 : std::uint64_t(INT64_MAX);
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (c == ' ') {
            if (!blank_zero) continue;
            c = '0';
        }
        if (c < '0' || c > '9') return false;
        const unsigned digit = unsigned(c - '0');
        if (mag > (limit - digit) / 10) return false;
        mag = mag * 10 + digit;
    }
    value = negative ? std::int64_t(0 - mag) : std::int64_t(mag);
    return true;
}

bool equal_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if (c != b[i]) return false;
    }
    return true;
}

// Reads a real field of an F, E, D or G descriptor: blanks ignored (BN) or
// zeros (BZ); without a typed point the last d digits are decimals; the
// exponent may be written with E, D or Q, or as a bare sign ("1.5-3"); without
// an exponent the scale factor divides the value by 10**k.
bool get_real(std::string_view s, int d, int scale, bool blank_zero, double& value) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    if (i == s.size()) {
        value = 0.0;
        return true;
    }
    bool negative = false;
    if (s[i] == '+' || s[i] == '-') {
        negative = s[i++] == '-';
        if (s.find_first_not_of(' ', i) == std::string_view::npos) {  // a sign alone
            value = 0.0;
            return true;
        }
    }
    {
        // Infinity and NaN, as gfortran reads them.
        std::string_view rest = s.substr(i);
        while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
        if (equal_nocase(rest, "INF") || equal_nocase(rest, "INFINITY")) {
            value = negative ? -HUGE_VAL : HUGE_VAL;
            return true;
        }
        if (rest.size() >= 3 && equal_nocase(rest.substr(0, 3), "NAN") &&
            (rest.size() == 3 || (rest[3] == '(' && rest.back() == ')'))) {
            value = std::numeric_limits<double>::quiet_NaN();
            return true;
        }
    }
    char digits[64];  // significant digits; further ones only shift the exponent
    int ndig = 0;
    int dropped = 0;  // digits not stored because the buffer is full (before the point)
    long after_point = -1;
    bool has_exponent = false;
    long exponent = 0;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (c == ' ') {
            if (!blank_zero) continue;
            c = '0';
        }
        if (c >= '0' && c <= '9') {
            if (ndig == 0 && c == '0') {
                if (after_point >= 0) ++after_point;
                continue;
            }
            if (ndig < int(sizeof digits)) {
                digits[ndig++] = c;
                if (after_point >= 0) ++after_point;
            } else if (after_point < 0) {
                ++dropped;
            }
            continue;
        }
        if (c == '.') {
            if (after_point >= 0) return false;
            after_point = 0;
            continue;
        }
        if (c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q' || c == '+' ||
            c == '-') {
            std::size_t j = (c == '+' || c == '-') ? i : i + 1;
            while (j < s.size() && s[j] == ' ') ++j;
            bool eneg = false;
            if (j < s.size() && (s[j] == '+' || s[j] == '-')) eneg = s[j++] == '-';
            bool edigit = false;
            for (; j < s.size(); ++j) {
                char ch = s[j];
                if (ch == ' ') {
                    if (!blank_zero) continue;
                    ch = '0';
                }
                if (ch < '0' || ch > '9') return false;
                edigit = true;
                if (exponent < 100000) exponent = exponent * 10 + (ch - '0');
            }
            if (!edigit || exponent > 9999) return false;  // gfortran's limit
            if (eneg) exponent = -exponent;
            has_exponent = true;
            break;
        }
        return false;
    }
    if (ndig == 0) {  // also a point or an exponent without digits, as in gfortran
        value = negative ? -0.0 : 0.0;
        return true;
    }
    long e10 = dropped - (after_point >= 0 ? after_point : d);
    e10 += has_exponent ? exponent : -scale;
    char text[96];
    std::memcpy(text, digits, std::size_t(ndig));
    auto r = std::to_chars(text + ndig + 1, text + sizeof text, e10);
    text[ndig] = 'e';
    double v = 0.0;
    auto res = std::from_chars(text, r.ptr, v);
    if (res.ec == std::errc::result_out_of_range) {
        v = e10 + ndig > 0 ? HUGE_VAL : 0.0;
    } else if (res.ec != std::errc()) {
        return false;
    }
    value = negative ? -v : v;
    return true;
}

bool get_logical(std::string_view s, bool& value) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    if (i < s.size() && s[i] == '.') ++i;
    if (i >= s.size()) return false;
    const char c = s[i];
    if (c == 'T' || c == 't') {
        value = true;
    } else if (c == 'F' || c == 'f') {
        value = false;
    } else {
        return false;
    }
    return true;
}

/// The record being read and the position of the next character in it.
struct InRecord {
    const RecordSource& source;
    std::string text;
    std::size_t pos = 0;

    bool next() {
        text.clear();
        pos = 0;
        return source(text);
    }

    // A numeric or logical field: w characters, fewer at the end of the record
    // or at a comma, which ends the field and is passed over.
    std::string_view numeric_field(int w) {
        const std::size_t start = std::min(pos, text.size());
        const std::size_t end = std::min(text.size(), pos + std::size_t(w));
        std::string_view f(text.data() + start, end - start);
        const std::size_t comma = f.find(',');
        if (comma != std::string_view::npos) {
            f = f.substr(0, comma);
            pos = start + comma + 1;
        } else {
            pos += std::size_t(w);
        }
        return f;
    }

    // A text field of w characters, fewer at the end of the record.
    void text_field(std::size_t w, std::string& out) {
        const std::size_t start = std::min(pos, text.size());
        out.assign(text, start, std::min(w, text.size() - start));
        pos += w;
    }
};

template <class Int>
bool store_integer(std::int64_t v, Int* p) {
    if (v < std::numeric_limits<Int>::min() || v > std::numeric_limits<Int>::max()) return false;
    *p = Int(v);
    return true;
}

// Reads one field into one target; false on a value that does not fit.
bool get_value(InRecord& in, const Impl& f, const Desc& d, const ReadTarget& t, int scale,
               bool blank_zero) {
    Kind k = d.kind;
    if (k == Kind::G) {
        if (std::holds_alternative<int*>(t.p) || std::holds_alternative<std::int64_t*>(t.p)) {
            k = Kind::I;
        } else if (std::holds_alternative<bool*>(t.p)) {
            k = Kind::L;
        } else if (std::holds_alternative<std::string*>(t.p)) {
            k = Kind::A;
        } else {
            k = Kind::F;
        }
    }
    switch (k) {
    case Kind::I: {
        std::int64_t v = 0;
        if (!std::holds_alternative<int*>(t.p) && !std::holds_alternative<std::int64_t*>(t.p))
            type_mismatch(f, d.kind, "a target that is not an integer");
        if (!get_integer(in.numeric_field(d.w), blank_zero, v)) return false;
        if (auto* p = std::get_if<int*>(&t.p)) return store_integer(v, *p);
        return store_integer(v, std::get<std::int64_t*>(t.p));
    }
    case Kind::F:
    case Kind::E:
    case Kind::ES:
    case Kind::D: {
        auto* p = std::get_if<double*>(&t.p);
        if (!p) type_mismatch(f, d.kind, "a target that is not a real");
        return get_real(in.numeric_field(d.w), d.d, scale, blank_zero, **p);
    }
    case Kind::L: {
        auto* p = std::get_if<bool*>(&t.p);
        if (!p) type_mismatch(f, d.kind, "a target that is not logical");
        return get_logical(in.numeric_field(d.w), **p);
    }
    case Kind::A: {
        auto* p = std::get_if<std::string*>(&t.p);
        if (!p) type_mismatch(f, d.kind, "a target that is not text");
        std::string& s = **p;
        const std::size_t len = t.length;
        if (d.w < 0 && len == 0) {  // A into a text of no fixed length: the rest of the record
            const std::size_t start = std::min(in.pos, in.text.size());
            s.assign(in.text, start, std::string::npos);
            in.pos = std::max(in.pos, in.text.size());
            return true;
        }
        // As CHARACTER*len: a shorter field is padded on the right, a longer one
        // gives its rightmost len characters. The field ends with the record.
        in.text_field(d.w < 0 ? len : std::size_t(d.w), s);
        if (len > 0 && s.size() < len) {
            s.append(len - s.size(), ' ');
        } else if (len > 0 && s.size() > len) {
            s.erase(0, s.size() - len);
        }
        return true;
    }
    default:
        return true;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// EditFormat

EditFormat::EditFormat(std::string_view text) : impl_(std::make_unique<Impl>()) {
    Parser(text, *impl_).parse();
}

EditFormat::~EditFormat() = default;

EditFormat::EditFormat(const EditFormat& other) : impl_(std::make_unique<Impl>(*other.impl_)) {}

EditFormat& EditFormat::operator=(const EditFormat& other) {
    if (this != &other) *impl_ = *other.impl_;
    return *this;
}

std::vector<std::string> EditFormat::write(std::span<const FVal> values) const {
    std::vector<std::string> records;
    records.resize(write_into(values, records));
    return records;
}

std::size_t EditFormat::write_into(std::span<const FVal> values,
                                   std::vector<std::string>& records) const {
    const Impl& f = *impl_;
    VERIFY(f.has_data || values.empty(), "values written with an edit format that has no data descriptor");
    std::size_t used = 0;
    OutRecord rec{next_record(records, used)};
    thread_local std::string field;
    std::size_t vi = 0;
    int scale = 0;
    SignMode sm = SignMode::Default;
    Walker walk(f);
    for (;;) {
        const Desc* d = walk.next();
        if (!d) {
            if (vi == values.size()) break;
            VERIFY(f.revert_has_data, "edit format reverts to a group without data descriptors");
            rec = OutRecord{next_record(records, used)};
            walk.revert();
            continue;
        }
        if (is_data(d->kind)) {
            if (vi == values.size()) break;
            if (rec.pos >= rec.text->size()) {
                // At the end of the record (the common case) the field is
                // written straight into it.
                rec.text->resize(rec.pos, ' ');
                put_value(*rec.text, f, *d, values[vi++], scale, sm);
                rec.pos = rec.text->size();
                continue;
            }
            field.clear();
            put_value(field, f, *d, values[vi++], scale, sm);
            rec.put(field);
            continue;
        }
        switch (d->kind) {
        case Kind::Text:
            rec.put(std::string_view(f.texts).substr(d->text_off, d->text_len));
            break;
        case Kind::X:
        case Kind::TR:
            rec.pos += std::size_t(d->n);
            break;
        case Kind::T:
            rec.pos = std::size_t(d->n - 1);
            break;
        case Kind::TL:
            rec.pos = rec.pos > std::size_t(d->n) ? rec.pos - std::size_t(d->n) : 0;
            break;
        case Kind::Slash:
            rec = OutRecord{next_record(records, used)};
            break;
        case Kind::Colon:
            if (vi == values.size()) goto done;
            break;
        case Kind::Scale:
            scale = d->n;
            break;
        case Kind::SignPlus:
            sm = SignMode::Plus;
            break;
        case Kind::SignSuppress:
        case Kind::SignDefault:
            sm = SignMode::Default;
            break;
        default:
            break;
        }
    }
done:
    return used;
}

int EditFormat::read(const RecordSource& source, std::span<const ReadTarget> targets) const {
    const Impl& f = *impl_;
    InRecord in{source, {}, 0};
    if (!in.next()) return IO_END;
    std::size_t ti = 0;
    int scale = 0;
    bool blank_zero = false;
    Walker walk(f);
    for (;;) {
        const Desc* d = walk.next();
        if (!d) {
            if (ti == targets.size()) break;
            VERIFY(f.revert_has_data, "edit format reverts to a group without data descriptors");
            if (!in.next()) return IO_END;
            walk.revert();
            continue;
        }
        if (is_data(d->kind)) {
            if (ti == targets.size()) break;
            if (!get_value(in, f, *d, targets[ti++], scale, blank_zero)) return IO_ERROR;
            continue;
        }
        switch (d->kind) {
        case Kind::Text:
            VERIFY(false, "quoted text in an edit format used for reading");
            break;
        case Kind::X:
        case Kind::TR:
            in.pos += std::size_t(d->n);
            break;
        case Kind::T:
            in.pos = std::size_t(d->n - 1);
            break;
        case Kind::TL:
            in.pos = in.pos > std::size_t(d->n) ? in.pos - std::size_t(d->n) : 0;
            break;
        case Kind::Slash:
            if (!in.next()) return IO_END;
            break;
        case Kind::Colon:
            if (ti == targets.size()) return IO_OK;
            break;
        case Kind::Scale:
            scale = d->n;
            break;
        case Kind::BlankNull:
            blank_zero = false;
            break;
        case Kind::BlankZero:
            blank_zero = true;
            break;
        default:
            break;
        }
    }
    return IO_OK;
}

// ---------------------------------------------------------------------------
// The program-wide cache and the helpers

namespace {

struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

}  // namespace

const EditFormat& edit_format(std::string_view text) {
    // Formats are parsed once per program; the entries live until the end of the run.
    static std::unordered_map<std::string, std::unique_ptr<EditFormat>, TextHash, std::equal_to<>>
        cache;
    auto it = cache.find(text);
    if (it == cache.end()) {
        auto parsed = std::make_unique<EditFormat>(text);
        it = cache.emplace(std::string(text), std::move(parsed)).first;
    }
    return *it->second;
}

void append_e_field(std::string& out, double x, int w, int d, int k) {
    put_E(out, x, w, d, -1, k, Kind::E, SignMode::Default);
}

char* put_e_field(char* field, double x, int w, int d, int k) {
    if (k == 1 && d >= 1 && d <= 8 && w <= LONGEST_SCALED && std::isfinite(x) &&
        e1_field(field, x, w, d, SignMode::Default))
        return field + w;
    char f[LONGEST_SCALED + 16];
    if (std::isfinite(x) && e_field_scaled(f, x, w, d, k, Kind::E, SignMode::Default)) {
        std::memcpy(field, f, std::size_t(w));
        return field + w;
    }
    thread_local std::string other;  // reused: no allocation once grown
    other.clear();
    put_E(other, x, w, d, -1, k, Kind::E, SignMode::Default);
    std::memcpy(field, other.data(), std::size_t(w));
    return field + w;
}

EFieldSpan e_field_span(double x, int w, int d) {
    const double ax = std::fabs(x);
    const int sig = d + 1;
    if (d < 1 || d > 8 || w < 1 || w > LONGEST_SCALED || !(ax > 1.0E-21 && ax < 1.0E21)) return {};
    if ((std::signbit(x) ? 1 : 0) + sig + 5 > w) return {};
    const ScaledDigits v = scaled_value(ax, sig);
    if (v.e10 == UNDECIDED) return {};
    // The scaled values y = ax 10^k that round to the digits, with the margin
    // (far above the rounding of y and of the bounds below), taken back to ax
    // by the same power: every ax in [lo, hi] scales to a y that rounds to
    // the same digits at the same exponent. At a leading 1 followed by zeros
    // the lower bound is the least ax that scales to y >= 10^d, below which
    // the exponent is one less.
    constexpr double margin = 1.0E-4;
    const double D = static_cast<double>(v.digits);
    const int k = sig - 1 - v.e10;
    const double P = EXACT_POWERS[std::size_t(k >= 0 ? k : -k)];
    const auto scaled = [&](double a) { return k >= 0 ? a * P : a / P; };
    const auto back = [&](double y) { return k >= 0 ? y / P : y * P; };
    double lo = back(D - 0.5 + margin);
    const double hi = back(D + 0.5 - margin);
    if (v.digits == DECIMAL_POWERS[std::size_t(d)]) {
        lo = back(D);
        while (scaled(lo) < D) lo = std::nextafter(lo, HUGE_VAL);
        while (scaled(std::nextafter(lo, 0.0)) >= D) lo = std::nextafter(lo, 0.0);
    }
    if (std::signbit(x)) return {-hi, -lo};
    return {lo, hi};
}

KeptERecord::KeptERecord(std::span<const Field> fields) : fields_(fields), kept_(fields.size()) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        at += fields[i].before.size();
        kept_[i].at = at;
        at += static_cast<std::size_t>(fields[i].w);
    }
    line_.assign(at, ' ');
    for (std::size_t i = 0; i < fields.size(); ++i)
        std::memcpy(line_.data() + kept_[i].at - fields[i].before.size(), fields[i].before.data(),
                    fields[i].before.size());
}

std::size_t KeptERecord::form(std::span<const double> values, char* line) const {
    char* o = line;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        for (const char c : fields_[i].before) *o++ = c;
        o = put_e_field(o, values[i], fields_[i].w, fields_[i].d, 1);
    }
    return static_cast<std::size_t>(o - line);
}

std::string_view KeptERecord::write(std::span<const double> values) {
    char field[LONGEST_SCALED + 16];
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        const double x = values[i];
        const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
        Kept& k = kept_[i];
        if (k.formed && (k.span.holds(x) || bits == k.bits)) continue;
        const int w = fields_[i].w, d = fields_[i].d;
        put_e_field(field, x, w, d, 1);
        std::memcpy(line_.data() + k.at, field, static_cast<std::size_t>(w));
        k.bits = bits;
        k.span = e_field_span(x, w, d);
        k.formed = true;
    }
    if (simd::verify_caches()) {
        std::string anew(line_.size() + 16, ' ');
        anew.resize(form(values, anew.data()));
        VERIFY(anew == line_, "KeptERecord: a kept field differs from the one formed anew");
    }
    return line_;
}

std::vector<std::string> format_records(std::string_view format, std::span<const FVal> values) {
    return edit_format(format).write(values);
}

std::vector<std::string> format_records(std::string_view format, std::initializer_list<FVal> values) {
    return edit_format(format).write(std::span<const FVal>(values.begin(), values.size()));
}

std::string format_line(std::string_view format, std::span<const FVal> values) {
    std::vector<std::string> records = edit_format(format).write(values);
    std::string line = std::move(records.front());
    for (std::size_t i = 1; i < records.size(); ++i) {
        line += '\n';
        line += records[i];
    }
    return line;
}

std::string format_line(std::string_view format, std::initializer_list<FVal> values) {
    return format_line(format, std::span<const FVal>(values.begin(), values.size()));
}

int read_formatted(std::string_view record, std::string_view format,
                   std::span<const ReadTarget> targets) {
    bool given = false;
    RecordSource source = [&](std::string& r) {
        if (given) return false;
        r.assign(record);
        given = true;
        return true;
    };
    return edit_format(format).read(source, targets);
}

int read_formatted(std::string_view record, std::string_view format,
                   std::initializer_list<ReadTarget> targets) {
    return read_formatted(record, format, std::span<const ReadTarget>(targets.begin(), targets.size()));
}

std::string list_directed_line(std::span<const FVal> values) {
    // gfortran's WRITE(*,*): a blank starts the record and separates the items,
    // except between two adjacent texts; INTEGER in 11 columns (INTEGER*8 in 20),
    // REAL*8 as 1PG25.17E3 with 17 significant digits, LOGICAL as T or F.
    std::string line;
    line.reserve(values.size() * 26 + 1);
    bool previous_text = false;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const FVal& v = values[i];
        const auto* sv = std::get_if<std::string_view>(&v.v);
        if (i == 0 || !(sv && previous_text)) line += ' ';
        previous_text = sv != nullptr;
        if (sv) {
            line += *sv;
        } else if (const auto* iv = std::get_if<std::int64_t>(&v.v)) {
            const bool wide = *iv < INT32_MIN || *iv > INT32_MAX;
            put_I(line, *iv, wide ? 20 : 11, -1, SignMode::Default);
        } else if (const auto* dv = std::get_if<double>(&v.v)) {
            put_G(line, *dv, 25, 17, 3, 1, SignMode::Default, 1);
        } else {
            line += std::get<bool>(v.v) ? 'T' : 'F';
        }
    }
    return line;
}

std::string list_directed_line(std::initializer_list<FVal> values) {
    return list_directed_line(std::span<const FVal>(values.begin(), values.size()));
}

std::string input_format_error(std::string_view text, InputKind kind) {
    std::string_view t = text;
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    if (t.size() < 2 || t.front() != '(' || t.back() != ')') return "not in parentheses";
    EditFormat::Impl f;
    try {
        Parser(t, f, true).parse();
    } catch (const FormatFault& fault) {
        return fault.what;
    }
    bool data = false;
    for (const Desc& d : f.items) {
        switch (d.kind) {
        case Kind::I:
            if (kind != InputKind::integer) return "I edit descriptor for real values";
            if (d.w == 0) return "zero field width";
            data = true;
            break;
        case Kind::F:
        case Kind::E:
        case Kind::D:
        case Kind::G:
            if (kind != InputKind::real) return "real edit descriptor for integer values";
            if (d.w == 0) return "zero field width";
            data = true;
            break;
        case Kind::Scale:
        case Kind::X:
        case Kind::Slash:
        case Kind::Open:
        case Kind::Close:
            break;
        case Kind::Text:
            return "quoted text in an input format";
        default: {
            const char* name = is_data(d.kind)                ? kind_name(d.kind)
                               : d.kind == Kind::Colon        ? ":"
                               : d.kind == Kind::T || d.kind == Kind::TL || d.kind == Kind::TR ? "T"
                               : d.kind == Kind::BlankNull || d.kind == Kind::BlankZero ? "B"
                                                                                        : "S";
            return std::string("edit descriptor ") + name + " not allowed in an input format";
        }
        }
    }
    if (!data) return "no data edit descriptor";
    return "";
}

}  // namespace common
