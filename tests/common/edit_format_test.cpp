// Edit formats against gfortran: every row of the golden table (formatted
// writes, list-directed writes and formatted reads that gfortran performed),
// then the behaviour gfortran cannot show: bad formats, type mismatches,
// targets of no fixed length, record consumption and the cache.
#include "common/edit_format.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iomanip>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/clock.h"
#include "common/stop.h"

namespace {

using common::EditFormat;
using common::FVal;
using common::ReadTarget;

// ---------------------------------------------------------------- golden table

struct GoldenValue {
    char type = 'd';  // d real, i integer, s text, l logical
    double d = 0.0;
    std::int64_t i = 0;
    std::string s;
    bool l = false;
};

struct GoldenRow {
    int line = 0;  // line of the row's first line in the file
    char kind = 'W';
    std::string format;
    std::vector<GoldenValue> values;        // W, L: the values written; R: the values read
    std::vector<std::string> targets;       // R: target types
    std::vector<std::string> records;       // W, L: records written; R: records read
    int status = 0;                         // R
    std::string text;                       // the row as it stands in the file
};

std::vector<std::string> split_tabs(const std::string& line) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        std::size_t tab = line.find('\t', start);
        out.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return out;
        start = tab + 1;
    }
}

GoldenValue parse_value(const std::string& field) {
    GoldenValue v;
    if (field.size() < 2 || field[1] != ':') {
        ADD_FAILURE() << "bad value field \"" << field << "\"";
        return v;
    }
    v.type = field[0];
    const std::string body = field.substr(2);
    switch (v.type) {
    case 'd': v.d = std::strtod(body.c_str(), nullptr); break;
    case 'i': v.i = std::strtoll(body.c_str(), nullptr, 10); break;
    case 's': v.s = body.substr(1, body.size() - 2); break;
    case 'l': v.l = body == "T"; break;
    default: ADD_FAILURE() << "bad value type \"" << field << "\"";
    }
    return v;
}

const std::vector<GoldenRow>& golden_rows() {
    static const std::vector<GoldenRow> rows = [] {
        std::vector<GoldenRow> out;
        std::ifstream in(TEST_SOURCE_DIR "/golden/edit_format_golden.txt", std::ios::binary);
        EXPECT_TRUE(in) << "golden table missing";
        std::string line;
        int n = 0;
        while (std::getline(in, line)) {
            ++n;
            if (line.empty() || line[0] == '#') continue;
            if (line[0] == '|') {
                if (out.empty() || line.size() < 2 || line.back() != '|') {
                    ADD_FAILURE() << "golden line " << n << ": stray record";
                    continue;
                }
                out.back().records.push_back(line.substr(1, line.size() - 2));
                out.back().text += "\n" + line;
                continue;
            }
            std::vector<std::string> f = split_tabs(line);
            if (line[0] == '=') {
                if (out.empty() || out.back().kind != 'R' || f.size() < 2) {
                    ADD_FAILURE() << "golden line " << n << ": stray result";
                    continue;
                }
                GoldenRow& r = out.back();
                r.status = std::atoi(f[1].c_str());
                for (std::size_t k = 2; k < f.size(); ++k) r.values.push_back(parse_value(f[k]));
                r.text += "\n" + line;
                continue;
            }
            GoldenRow r;
            r.line = n;
            r.kind = line[0];
            r.text = line;
            if (f[0].size() != 1 || (r.kind != 'L' && f.size() < 2)) {
                ADD_FAILURE() << "golden line " << n << ": bad case line";
                continue;
            }
            if (r.kind == 'L') {
                for (std::size_t k = 1; k < f.size(); ++k) r.values.push_back(parse_value(f[k]));
            } else if (r.kind == 'R') {
                r.format = f[1];
                if (f.size() > 2) {
                    std::istringstream ts(f[2]);
                    std::string t;
                    while (ts >> t) r.targets.push_back(t);
                }
            } else {
                r.format = f[1];
                for (std::size_t k = 2; k < f.size(); ++k) r.values.push_back(parse_value(f[k]));
            }
            out.push_back(std::move(r));
        }
        return out;
    }();
    return rows;
}

std::vector<FVal> values_of(const GoldenRow& r) {
    std::vector<FVal> v;
    for (const GoldenValue& g : r.values) {
        switch (g.type) {
        case 'd': v.emplace_back(g.d); break;
        case 'i': v.emplace_back(static_cast<long long>(g.i)); break;
        case 's': v.emplace_back(std::string_view(g.s)); break;
        default: v.emplace_back(g.l); break;
        }
    }
    return v;
}

std::string shown(const std::vector<std::string>& records) {
    std::string s;
    for (const std::string& r : records) s += "\n|" + r + "|";
    return s;
}

TEST(EditFormatGolden, FormattedWritesMatchGfortran) {
    int rows = 0;
    for (const GoldenRow& r : golden_rows()) {
        if (r.kind != 'W') continue;
        ++rows;
        const std::vector<FVal> v = values_of(r);
        std::vector<std::string> got;
        std::string stop;
        try {
            got = common::format_records(r.format, std::span<const FVal>(v));
        } catch (const common::Stop& s) {
            stop = s.message;
        }
        if (got != r.records) {
            ADD_FAILURE() << "golden line " << r.line << ":\n" << r.text << "\ngot:" << shown(got) << stop;
        }
    }
    EXPECT_GT(rows, 0);
}

TEST(EditFormatGolden, ListDirectedWritesMatchGfortran) {
    int rows = 0;
    for (const GoldenRow& r : golden_rows()) {
        if (r.kind != 'L') continue;
        ++rows;
        const std::vector<FVal> v = values_of(r);
        const std::string got = common::list_directed_line(std::span<const FVal>(v));
        if (r.records.size() != 1 || got != r.records[0]) {
            ADD_FAILURE() << "golden line " << r.line << ":\n" << r.text << "\ngot:\n|" << got << "|";
        }
    }
    EXPECT_GT(rows, 0);
}

// The programs run with flush-to-zero and denormals-are-zero: the writer must
// still print a subnormal value (1e-310, 4.9e-324 in the table) as gfortran
// does, not as zero. The mode belongs to a thread, so the rows run in one.
TEST(EditFormatGolden, WritesMatchGfortranUnderFlushToZero) {
    std::vector<const GoldenRow*> rows;  // classified here: the mode would hide subnormals
    for (const GoldenRow& r : golden_rows()) {
        if (r.kind != 'W' && r.kind != 'L') continue;
        for (const GoldenValue& g : r.values) {
            if (g.type == 'd' && std::fpclassify(g.d) == FP_SUBNORMAL) {
                rows.push_back(&r);
                break;
            }
        }
    }
    EXPECT_GT(rows.size(), 10u);
    std::vector<std::string> failures;
    std::thread worker([&] {
        common::enable_flush_to_zero();
        volatile double tiny = 1e-310;
        if (tiny * 1.0 != 0.0) failures.push_back("flush-to-zero is not on");
        for (const GoldenRow* row : rows) {
            const GoldenRow& r = *row;
            const std::vector<FVal> v = values_of(r);
            std::vector<std::string> got;
            if (r.kind == 'W') {
                got = common::format_records(r.format, std::span<const FVal>(v));
            } else {
                got = {common::list_directed_line(std::span<const FVal>(v))};
            }
            if (got != r.records)
                failures.push_back("golden line " + std::to_string(r.line) + ":\n" + r.text +
                                   "\ngot:" + shown(got));
        }
    });
    worker.join();
    for (const std::string& f : failures) ADD_FAILURE() << f;
}

TEST(EditFormatGolden, FormattedReadsMatchGfortran) {
    int rows = 0;
    for (const GoldenRow& r : golden_rows()) {
        if (r.kind != 'R') continue;
        ++rows;
        const std::size_t n = r.targets.size();
        std::vector<double> d(n, -99.0);
        std::vector<int> i(n, -99);
        std::vector<std::int64_t> i8(n, -99);
        std::vector<std::string> s(n);
        std::unique_ptr<bool[]> lbuf(new bool[n]());
        std::vector<ReadTarget> targets;
        for (std::size_t k = 0; k < n; ++k) {
            const std::string& t = r.targets[k];
            if (t == "d") {
                targets.emplace_back(d[k]);
            } else if (t == "i") {
                targets.emplace_back(i[k]);
            } else if (t == "I") {
                targets.emplace_back(i8[k]);
            } else if (t == "l") {
                targets.emplace_back(lbuf[k]);
            } else {
                targets.emplace_back(s[k], std::size_t(std::atoi(t.c_str() + 1)));
            }
        }
        std::size_t next = 0;
        common::RecordSource source = [&](std::string& rec) {
            if (next >= r.records.size()) return false;
            rec = r.records[next++];
            return true;
        };
        int status = 0;
        std::string stop;
        try {
            status = common::edit_format(r.format).read(source, targets);
        } catch (const common::Stop& e) {
            stop = e.message;
            status = 99;
        }
        std::ostringstream got;
        bool ok = status == r.status;
        got << "status " << status << stop;
        if (ok && status == 0) {
            for (std::size_t k = 0; k < n && k < r.values.size(); ++k) {
                const GoldenValue& g = r.values[k];
                const std::string& t = r.targets[k];
                if (t == "d") {
                    const bool same = (std::isnan(g.d) && std::isnan(d[k])) ||
                                      std::bit_cast<std::uint64_t>(g.d) == std::bit_cast<std::uint64_t>(d[k]);
                    ok = ok && same;
                    got << " d:" << std::scientific << std::setprecision(17) << d[k];
                } else if (t == "i") {
                    ok = ok && g.i == i[k];
                    got << " i:" << i[k];
                } else if (t == "I") {
                    ok = ok && g.i == i8[k];
                    got << " i:" << i8[k];
                } else if (t == "l") {
                    ok = ok && g.l == lbuf[k];
                    got << " l:" << (lbuf[k] ? 'T' : 'F');
                } else {
                    ok = ok && g.s == s[k];
                    got << " s:|" << s[k] << "|";
                }
            }
        }
        if (!ok) ADD_FAILURE() << "golden line " << r.line << ":\n" << r.text << "\ngot: " << got.str();
    }
    EXPECT_GT(rows, 0);
}

// ---------------------------------------------------------------- beyond gfortran

std::string stop_message(const std::function<void()>& f) {
    try {
        f();
    } catch (const common::Stop& s) {
        EXPECT_EQ(s.status, common::EXIT_ERROR);
        return s.message;
    }
    return "<no stop>";
}

TEST(EditFormat, MalformedFormatIsABug) {
    const char* bad[] = {"(I5",   "(I5))",  "(Q5)",    "(F5)",   "(E12)",   "('abc)", "(I2.3)",
                         "(0I5)", "(T0)",   "(E0.3)",  "(-2I5)", "(2'x')",  "(P,F5.1)", "(L)",
                         "(I)",   "(F5.2,", "(5(I2)", "(EN10.3)", "(2:)",  "(A0)"};
    for (const char* f : bad) {
        const std::string msg = stop_message([&] { EditFormat e(f); });
        EXPECT_NE(msg.find("malformed edit format \"" + std::string(f) + "\""), std::string::npos)
            << f << ": " << msg;
    }
}

TEST(EditFormat, ValueOfTheWrongTypeIsABug) {
    struct Case {
        const char* format;
        FVal value;
    } cases[] = {{"(I5)", 1.5}, {"(L2)", 1}, {"(A4)", 2.0}, {"(F6.2)", "x"}, {"(E12.4)", true}};
    for (const Case& c : cases) {
        const std::string msg =
            stop_message([&] { common::format_records(c.format, std::span<const FVal>(&c.value, 1)); });
        EXPECT_NE(msg.find("editing of"), std::string::npos) << c.format << ": " << msg;
    }
    double x = 0;
    int n = 0;
    EXPECT_NE(stop_message([&] { common::read_formatted("1.5", "(F5.1)", {n}); }).find("editing of"),
              std::string::npos);
    EXPECT_NE(stop_message([&] { common::read_formatted("15", "(I5)", {x}); }).find("editing of"),
              std::string::npos);
    EXPECT_NE(stop_message([&] { common::read_formatted("x 15", "('x',I3)", {n}); }), "<no stop>");
}

TEST(EditFormat, FormatsThatCannotTakeTheValuesAreABug) {
    // Values for a format without data descriptors, reversion into a group
    // without one (it would never end), and a scale factor E cannot honour.
    EXPECT_NE(stop_message([] { common::format_line("('text')", {1}); }), "<no stop>");
    EXPECT_NE(stop_message([] { common::format_line("(I5,('x'))", {1, 2}); }), "<no stop>");
    EXPECT_NE(stop_message([] { common::format_line("(-3PE10.3)", {1.0}); }), "<no stop>");
    EXPECT_NE(stop_message([] { common::format_line("(5PE10.3)", {1.0}); }), "<no stop>");
}

TEST(EditFormat, IntegerUnderRealEditingIsConverted) {
    EXPECT_EQ(common::format_line("(F6.2)", {3}), "  3.00");
    EXPECT_EQ(common::format_line("(1P,E10.3)", {-25}), "-2.500E+01");
    EXPECT_EQ(common::format_line("(G10.3)", {42}), "        42");  // G of an integer is Iw
}

// E editing rounds the exact binary value to the digits it writes: against
// C's printf (correctly rounded, ties to even), for values of every
// magnitude of two-digit exponents, values one unit in the last place
// beside half-way points of the written digits, the half-way points that
// doubles hold exactly, powers of ten and their neighbours, and digit
// counts up to and beyond 15.
TEST(EditFormat, EEditingRoundsTheExactValue) {
    std::vector<double> values = {1.0, 0.5, 2.5, 0.125, 1.0E5, 9.999995, 9.9999949999,
                                  123456.5, 0.1, 1.0 / 3.0, 2.0 / 3.0, 5.0E-95, 7.5E94};
    std::uint64_t seed = 12345;
    auto next = [&] {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return seed >> 11;
    };
    for (int i = 0; i < 4000; ++i) {
        const double mantissa = 1.0 + double(next() % 9000000000ULL) / 1.0E9;
        const int exponent = int(next() % 181) - 90;
        values.push_back(mantissa * std::pow(10.0, exponent));
    }
    // Half-way points of six and nine digits and their neighbours.
    for (int i = 0; i < 400; ++i) {
        const double half6 = (double(100000 + next() % 900000) + 0.5) * std::pow(10.0, int(next() % 21) - 10);
        const double half9 = (double(100000000 + next() % 900000000) + 0.5) / 1.0E8;
        for (const double h : {half6, half9})
            for (const double v : {h, std::nextafter(h, 0.0), std::nextafter(h, 1.0E300)})
                values.push_back(v);
    }
    // Powers of ten, their neighbours and values just below them.
    for (int e = -30; e <= 30; ++e) {
        const double p = std::pow(10.0, e);
        for (const double v : {p, std::nextafter(p, 0.0), std::nextafter(p, 1.0E300),
                               p * (1.0 - 5.0E-7), p * (1.0 - 5.0E-10), p * (1.0 - 4.9E-16)})
            values.push_back(v);
    }
    for (const int d : {1, 3, 5, 8, 12, 14, 15, 17}) {
        const std::string format = "(1P,E30." + std::to_string(d) + ")";
        for (const double v : values) {
            for (const double x : {v, -v}) {
                char expected[64];
                std::snprintf(expected, sizeof expected, "%30.*E", d, x);
                ASSERT_EQ(common::format_line(format, {x}), expected) << format << " " << x;
            }
        }
    }
    // The fields formed in place, as the rows of the all-cell files take
    // them: the same bytes in the field, the bytes before it untouched.
    for (const auto& [w, d] : {std::pair{12, 5}, std::pair{16, 8}, std::pair{10, 2}}) {
        for (const double v : values) {
            for (const double x : {v, -v}) {
                char expected[64];
                std::snprintf(expected, sizeof expected, "%*.*E", w, d, x);
                char row[80];
                std::memset(row, '#', sizeof row);
                char* end = common::put_e_field(row + 8, x, w, d, 1);
                ASSERT_EQ(std::string(row, end), std::string(8, '#') + expected) << w << "." << d << " " << x;
            }
        }
    }
    // Larger scale factors write the same digits with the point moved and
    // the exponent lowered by k - 1.
    for (const int k : {2, 3})
        for (const int d : {3, 8}) {
            const std::string format = std::to_string(k) + "P,E30." + std::to_string(d);
            for (const double x : values) {
                char c[64];
                std::snprintf(c, sizeof c, "%.*E", d, x);
                const std::string text(c);
                const std::string digits = text.substr(0, 1) + text.substr(2, std::size_t(d));
                const int expo = std::stoi(text.substr(std::size_t(d) + 3)) - (k - 1);
                if (std::abs(expo) > 99) continue;
                char tail[8];
                std::snprintf(tail, sizeof tail, "E%c%02d", expo < 0 ? '-' : '+', std::abs(expo));
                std::string expected = digits.substr(0, std::size_t(k)) + "." +
                                       digits.substr(std::size_t(k)) + tail;
                expected.insert(0, 30 - expected.size(), ' ');
                ASSERT_EQ(common::format_line(format, {x}), expected) << format << " " << x;
            }
        }
}

// The fields of 1PE12.5 and 1PE16.8 that the all-cell files write, formed in
// place and appended: rounding at the last digit and its carry into the
// exponent, ties, zeros of both signs, the bounds of two-digit exponents,
// exponents of three digits, a subnormal, the largest double, NaN and
// Infinity. Bytes after the field are scratch; the field's own are exact.
TEST(EditFormat, EFieldsOfTheCellFiles) {
    struct Case {
        double x;
        int w, d;
        const char* text;
    };
    const Case cases[] = {
        {50.0, 12, 5, " 5.00000E+01"},
        {-2.77556E-22, 12, 5, "-2.77556E-22"},
        {5.509271E-09, 12, 5, " 5.50927E-09"},
        {9.999995, 12, 5, " 1.00000E+01"},
        {9.9999949999, 12, 5, " 9.99999E+00"},
        {-9.999996E-10, 12, 5, "-1.00000E-09"},
        {123456.5, 12, 5, " 1.23456E+05"},
        {123457.5, 12, 5, " 1.23458E+05"},
        {0.125, 12, 1, "     1.2E-01"},
        {0.0, 12, 5, " 0.00000E+00"},
        {-0.0, 12, 5, "-0.00000E+00"},
        {9.99999E21, 12, 5, " 9.99999E+21"},
        {1.0E22, 12, 5, " 1.00000E+22"},
        {1.0E-22, 12, 5, " 1.00000E-22"},
        {-1.0E30, 12, 5, "-1.00000E+30"},
        {-1.0E-99, 12, 5, "-1.00000E-99"},
        {9.999996E99, 12, 5, " 1.00000+100"},
        {1.0E-300, 12, 5, " 1.00000-300"},
        {4.9406564584124654E-324, 12, 5, " 4.94066-324"},
        {1.7976931348623157E308, 12, 5, " 1.79769+308"},
        {std::nan(""), 12, 5, "         NaN"},
        {-HUGE_VAL, 12, 5, "   -Infinity"},
        {5990.0, 16, 8, "  5.99000000E+03"},
        {-5.0, 16, 8, " -5.00000000E+00"},
        {1.0 / 3.0, 16, 8, "  3.33333333E-01"},
        {0.99999999951, 16, 8, "  1.00000000E+00"},
        {0.999999999, 16, 8, "  9.99999999E-01"},
        {-1.23456789E-20, 16, 8, " -1.23456789E-20"},
        {1.0E10, 16, 8, "  1.00000000E+10"},
    };
    for (const Case& c : cases) {
        char row[64];
        std::memset(row, '#', sizeof row);
        char* end = common::put_e_field(row + 4, c.x, c.w, c.d, 1);
        EXPECT_EQ(std::string(row, end), std::string("####") + c.text) << c.x;
        std::string appended = "ab";
        common::append_e_field(appended, c.x, c.w, c.d, 1);
        EXPECT_EQ(appended, std::string("ab") + c.text) << c.x;
    }
}

// The span of a field holds x (but for one that rounds up to a power of
// ten), and every value in it (its ends, points
// between, the doubles next to its ends inside it) writes x's text: values
// near half-way points, at a leading 1 followed by zeros, of both signs, of
// large and small magnitude. Zeros, NaN, Infinity, magnitudes beyond 1e21
// and fields too narrow have an empty span.
TEST(EditFormat, EFieldSpanHoldsValuesOfTheSameText) {
    const auto text = [](double x, int w, int d) {
        char f[64];
        return std::string(f, common::put_e_field(f, x, w, d, 1));
    };
    std::vector<double> values = {1.0,     9.99995,  9.9999949, 1.00004999, 0.12345,  123.455,
                                  2.5E-3,  4.43E+00, 5.85E-03,  7.72E-01,   1.0E-20,  9.9E20,
                                  45.0,    0.4,      2.4947,    1.0000001,  99999.5,  3.0E-21};
    std::uint64_t state = 12345;
    for (int i = 0; i < 400; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const double mantissa = 1.0 + static_cast<double>(state >> 11) * 0x1.0p-53 * 9.0;
        values.push_back(mantissa * std::pow(10.0, static_cast<int>(state % 41) - 20));
    }
    for (const auto& [w, d] : {std::pair{12, 5}, std::pair{9, 2}, std::pair{11, 4},
                               std::pair{8, 2}, std::pair{16, 8}, std::pair{7, 1}}) {
        for (const double v : values) {
            for (const double x : {v, -v}) {
                const common::EFieldSpan span = common::e_field_span(x, w, d);
                if (span.lo > span.hi) continue;
                // A value that rounds up to a power of ten lies below the
                // span, which starts at the power.
                if (!span.holds(x)) {
                    ASSERT_LT(std::abs(x), std::abs(x < 0 ? span.hi : span.lo)) << x;
                }
                const std::string expected = text(x, w, d);
                for (const double t : {0.0, 0.25, 0.5, 0.75, 1.0}) {
                    const double y = span.lo + t * (span.hi - span.lo);
                    ASSERT_EQ(text(y, w, d), expected) << x << " " << y << " " << w << "." << d;
                }
                ASSERT_EQ(text(std::nextafter(span.lo, span.hi), w, d), expected) << x;
                ASSERT_EQ(text(std::nextafter(span.hi, span.lo), w, d), expected) << x;
            }
        }
    }
    // Nearly the whole rounding interval: 1.2345E+00 for 1.23445 .. 1.23455.
    const common::EFieldSpan s = common::e_field_span(1.2345, 11, 4);
    EXPECT_NEAR(s.lo, 1.23445, 1.1E-8);
    EXPECT_NEAR(s.hi, 1.23455, 1.1E-8);
    EXPECT_GT(s.lo, 1.23445);
    EXPECT_LT(s.hi, 1.23455);
    for (const double x : {0.0, -0.0, std::nan(""), HUGE_VAL, -HUGE_VAL, 2.0E21, 5.0E-22}) {
        const common::EFieldSpan e = common::e_field_span(x, 12, 5);
        EXPECT_GT(e.lo, e.hi) << x;
    }
    EXPECT_GT(common::e_field_span(-1.5, 8, 4).lo, common::e_field_span(-1.5, 8, 4).hi);
}

// The kept record of a row equals the row formed field by field at each
// write: values drifting across the half-way points of their last digits,
// zeros of both signs, NaN and Infinity in and out again, one field
// changing alone.
TEST(EditFormat, KeptERecordEqualsTheRecordFormedAnew) {
    static constexpr common::KeptERecord::Field fields[] = {
        {12, 5, ""}, {9, 2, " "}, {9, 2, "     "}, {11, 4, " "}, {8, 2, " "}};
    common::KeptERecord kept(fields);
    std::vector<std::array<double, 5>> rows;
    std::array<double, 5> v = {4.1667E-2, 0.2994, -0.0, 8.6850E-2, 4.1};
    for (int i = 0; i < 300; ++i) {
        v[0] += 1.0 / 24.0;
        v[1] += 1.7E-5 * (i % 7 == 0 ? -1.0 : 1.0);
        v[3] *= 1.0 + 3.0E-6;
        if (i % 50 == 10) v[2] = 0.0;
        if (i % 50 == 20) v[2] = -0.0;
        if (i % 50 == 30) v[2] = -1.0E-3;
        if (i == 100) v[4] = std::nan("");
        if (i == 101) v[4] = HUGE_VAL;
        if (i == 102) v[4] = 4.1;
        rows.push_back(v);
    }
    rows.push_back(rows.back());
    for (const auto& row : rows) {
        char line[128];
        const std::string expected(line, kept.form(row, line));
        ASSERT_EQ(std::string(kept.write(row)), expected) << row[0];
    }
}

TEST(EditFormat, OuterParenthesesAndBlanksAreOptional) {
    const std::vector<FVal> v = {1.5, 2, 2.5, 3};
    const auto expected = common::format_records("(1P,E12.4,I3)", std::span<const FVal>(v));
    EXPECT_EQ(common::format_records("1P,E12.4,I3", std::span<const FVal>(v)), expected);
    EXPECT_EQ(common::format_records(" 1p e12.4 i3 ", std::span<const FVal>(v)), expected);
    EXPECT_EQ(common::format_records("(1PE12.4I3)", std::span<const FVal>(v)), expected);
}

TEST(EditFormat, ScaleFactorStartsAtZeroOnEveryWrite) {
    const EditFormat& f = common::edit_format("(E10.3,1P,E10.3)");
    const FVal v[] = {1.5, 2.5};
    const std::vector<std::string> expected = {" 0.150E+01 2.500E+00"};
    EXPECT_EQ(f.write(v), expected);
    EXPECT_EQ(f.write(v), expected);
}

TEST(EditFormat, TextBytesPassThrough) {
    // Code-page 1252 text (the degree sign is one byte) keeps its columns.
    EXPECT_EQ(common::format_line("('T=',F5.1,' \xB0" "C',I3)", {12.25, 7}), "T= 12.2 \xB0" "C  7");
    EXPECT_EQ(common::format_line("(A6,'|')", {std::string_view("\xE4\xF6")}), "    \xE4\xF6|");
}

TEST(EditFormat, FormatLineJoinsRecords) {
    EXPECT_EQ(common::format_line("(I2/I2)", {1, 2}), " 1\n 2");
    EXPECT_EQ(common::format_line("(I2)", {1, 2, 3}), " 1\n 2\n 3");
    EXPECT_EQ(common::format_line("(I2)", {}), "");
}

TEST(EditFormat, CacheParsesEachFormatOnce) {
    const EditFormat& a = common::edit_format("(1X,I6,1X,'/',A240)");
    const EditFormat& b = common::edit_format(std::string("(1X,I6,1X,'/',A240)"));
    EXPECT_EQ(&a, &b);
    EditFormat copy = a;
    const FVal v[] = {12, "x"};
    EXPECT_EQ(copy.write(v), a.write(v));
    EditFormat other("(I3)");
    other = copy;
    EXPECT_EQ(other.write(v), a.write(v));
}

TEST(EditFormat, TextTargetOfNoFixedLengthTakesTheFieldAsItStands) {
    std::string s;
    EXPECT_EQ(common::read_formatted("abcdefgh", "(A3)", {ReadTarget(s)}), common::IO_OK);
    EXPECT_EQ(s, "abc");
    EXPECT_EQ(common::read_formatted("ab", "(A5)", {ReadTarget(s)}), common::IO_OK);
    EXPECT_EQ(s, "ab");  // the field ends with the record
    int n = 0;
    EXPECT_EQ(common::read_formatted("12 rest of it ", "(I2,1X,A)", {n, ReadTarget(s)}), common::IO_OK);
    EXPECT_EQ(n, 12);
    EXPECT_EQ(s, "rest of it ");  // A alone: the rest of the record
    EXPECT_EQ(common::read_formatted("12", "(I2,1X,A)", {n, ReadTarget(s)}), common::IO_OK);
    EXPECT_EQ(s, "");
    std::string fixed;
    EXPECT_EQ(common::read_formatted("abcdefgh", "(A)", {ReadTarget(fixed, 3)}), common::IO_OK);
    EXPECT_EQ(fixed, "abc");  // A alone on CHARACTER*3: a field of 3
}

TEST(EditFormat, ReadTakesOnlyTheRecordsTheFormatAsksFor) {
    struct Case {
        const char* format;
        int targets;
        int status;
        std::size_t consumed;
    } cases[] = {
        {"(I2)", 1, common::IO_OK, 1},        {"(I2/)", 1, common::IO_OK, 2},
        {"(I2,:,/)", 1, common::IO_OK, 1},    {"(I2)", 3, common::IO_OK, 3},
        {"(I2/I2)", 2, common::IO_OK, 2},     {"(2I2)", 2, common::IO_OK, 1},
        {"(I2,//,I2)", 2, common::IO_OK, 3},  {"(I2)", 0, common::IO_OK, 1},
        {"(I2)", 5, common::IO_END, 4},       {"(4(/),I2)", 1, common::IO_END, 4},
    };
    const std::vector<std::string> file = {" 1", " 2", " 3", " 4"};
    for (const Case& c : cases) {
        std::size_t next = 0;
        common::RecordSource src = [&](std::string& r) {
            if (next >= file.size()) return false;
            r = file[next++];
            return true;
        };
        int v[5] = {};
        std::vector<ReadTarget> t;
        for (int k = 0; k < c.targets; ++k) t.emplace_back(v[k]);
        EXPECT_EQ(common::edit_format(c.format).read(src, t), c.status) << c.format;
        EXPECT_EQ(next, c.consumed) << c.format;
    }
    std::size_t calls = 0;
    common::RecordSource none = [&](std::string&) {
        ++calls;
        return false;
    };
    EXPECT_EQ(common::edit_format("(I2)").read(none, {}), common::IO_END);
    EXPECT_EQ(calls, 1u);
}

TEST(EditFormat, ReadFormattedIsOneRecord) {
    int a = 0, b = 0;
    EXPECT_EQ(common::read_formatted("  12  34", "(2I4)", {a, b}), common::IO_OK);
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, 34);
    EXPECT_EQ(common::read_formatted("  12", "(I4/I4)", {a, b}), common::IO_END);
    double x = 0;
    EXPECT_EQ(common::read_formatted("1.2.3", "(F10.0)", {x}), common::IO_ERROR);
}

// Format texts from input, checked before a read: what an input format of
// reals or integers may hold, and the reason given for what it may not.
TEST(EditFormat, InputFormatCheck) {
    using common::InputKind;
    const struct {
        const char* text;
        InputKind kind;
        const char* reason;
    } cases[] = {
        {"(8F10.0)", InputKind::real, ""},
        {" (2(1X,F5.1),/,1P,3E10.2,D12.4) ", InputKind::real, ""},
        {"(3G12.4E3)", InputKind::real, ""},
        {"(10I5)", InputKind::integer, ""},
        {"(2X,3(2I3),/I4)", InputKind::integer, ""},
        {"(3L2)", InputKind::real, "edit descriptor L not allowed in an input format"},
        {"(T5,F5.1)", InputKind::real, "edit descriptor T not allowed in an input format"},
        {"(3F10.2:)", InputKind::real, "edit descriptor : not allowed in an input format"},
        {"(3ES10.2)", InputKind::real, "edit descriptor ES not allowed in an input format"},
        {"(BN,3I5)", InputKind::integer, "edit descriptor B not allowed in an input format"},
        {"(3F10.2", InputKind::real, "not in parentheses"},
        {"(3F10.2))", InputKind::real, "unbalanced parentheses"},
        {"(0F10.2)", InputKind::real, "repeat count 0"},
        {"(2(1X))", InputKind::integer, "no data edit descriptor"},
        {"('abc)", InputKind::real, "unterminated quoted text"},
    };
    for (const auto& c : cases) EXPECT_EQ(common::input_format_error(c.text, c.kind), c.reason) << c.text;
}

}  // namespace
