// The console on standard output and standard input.
//
// The programs' text is CP1252 and is converted to UTF-8 on the way out;
// typed answers are converted back. Each record is flushed, so that prompts
// and progress appear at once, also when the output goes to a pipe; only the
// lines a long run writes at every step are left to the stream's buffer.
#include "common/console.h"

#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "common/stop.h"

namespace common::console {

namespace {

struct ConsoleState {
    std::istream* in = nullptr;   ///< test input (no conversion); nullptr: std::cin
    std::ostream* out = nullptr;  ///< test output (no conversion); nullptr: standard output
    bool ended = false;           ///< input has reached its end
    bool finished = false;        ///< the end-of-run line has been written
    std::optional<bool> terminal;     ///< answers come from a terminal; asked once
    std::optional<std::string> last;  ///< the last line read; none after the end of input
};

ConsoleState& state() {
    static ConsoleState s;
    return s;
}

std::istream& input() { return state().in ? *state().in : std::cin; }

// Unicode code points of the CP1252 bytes 0x80 to 0x9F. The five bytes the
// code page leaves undefined map to the C1 control of the same number.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t code_point_of(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F) return kHighControls[byte - 0x80];
    return byte;
}

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The CP1252 byte of a code point; '?' when the code page has none.
char byte_of(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == cp) return static_cast<char>(0x80 + i);
    }
    return '?';
}

// Decodes one well-formed UTF-8 sequence at text[pos]; its length, or 0 when
// the bytes there are not valid UTF-8 (overlong forms and surrogates included).
std::size_t decode_utf8(std::string_view text, std::size_t pos, char32_t& cp) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (pos + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char b = byte(pos + i);
        const unsigned char lo = (i == 1) ? low : 0x80;
        const unsigned char hi = (i == 1) ? high : 0xBF;
        if (b < lo || b > hi) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    return length;
}

}  // namespace

std::string cp1252_to_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) append_utf8(out, code_point_of(static_cast<unsigned char>(c)));
    return out;
}

std::string utf8_to_cp1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const auto lead = static_cast<unsigned char>(text[pos]);
        char32_t cp = 0;
        const std::size_t length = lead < 0x80 ? 0 : decode_utf8(text, pos, cp);
        if (length == 0) {
            out += text[pos];  // ASCII, or a byte that is not UTF-8: kept as it is
            ++pos;
        } else {
            out += byte_of(cp);
            pos += length;
        }
    }
    return out;
}

namespace {

// The first byte from p on that is not ASCII, or end; eight bytes a test.
const char* next_high(const char* p, const char* end) {
    for (; end - p >= 8; p += 8) {
        std::uint64_t w;
        std::memcpy(&w, p, sizeof w);
        if ((w & 0x8080808080808080ULL) != 0) break;
    }
    for (; p != end; ++p)
        if (static_cast<unsigned char>(*p) >= 0x80) return p;
    return end;
}

// Writes `text`, and a line end when `line_end`, to standard output in one
// call: the ASCII runs as they are, the bytes between them converted. The
// console is written from one thread: the call takes no stream lock.
void put(std::string_view text, bool line_end) {
    if (state().out) {
        *state().out << text;
        if (line_end) *state().out << '\n';
        return;
    }
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* high = next_high(begin, end);
    if (high == end && !line_end) {
        ::fwrite_unlocked(begin, 1, text.size(), stdout);
        return;
    }
    thread_local std::string utf8;  // kept, so that a long run converts without allocating
    utf8.assign(begin, high);
    while (high != end) {
        append_utf8(utf8, code_point_of(static_cast<unsigned char>(*high)));
        const char* const run = high + 1;
        high = next_high(run, end);
        utf8.append(run, high);
    }
    if (line_end) utf8 += '\n';
    ::fwrite_unlocked(utf8.data(), 1, utf8.size(), stdout);
}

void flush_output() {
    if (state().out) {
        state().out->flush();
    } else {
        std::fflush(stdout);
    }
}

}  // namespace

void write(std::string_view text) { put(text, false); }

void write_line(std::string_view text) {
    put(text, true);
    flush_output();
}

void write_line_unflushed(std::string_view text) { put(text, true); }

void write_formatted(std::string_view format, std::span<const FVal> values) {
    thread_local std::vector<std::string> records;  // reused: no allocation once grown
    const std::size_t n = edit_format(format).write_into(values, records);
    for (std::size_t i = 0; i < n; ++i) write_line(records[i]);
}

void write_formatted(std::string_view format, std::initializer_list<FVal> values) {
    write_formatted(format, std::span<const FVal>(values.begin(), values.size()));
}

void write_list(std::initializer_list<FVal> values) {
    write_line(list_directed_line(std::span<const FVal>(values.begin(), values.size())));
}

std::optional<std::string> read_line() {
    ConsoleState& s = state();
    flush_output();
    if (s.ended) {
        s.last.reset();
        return std::nullopt;
    }
    std::istream& in = input();
    std::string line;
    // A line is read up to its line end, but never beyond MAX_ANSWER bytes:
    // an endless input without line ends must not grow without bound.
    std::streambuf* buffer = in.rdbuf();
    bool any = false;
    for (;;) {
        const int c = buffer ? buffer->sbumpc() : std::char_traits<char>::eof();
        if (c == std::char_traits<char>::eof()) {
            s.ended = true;  // also a last line without its line end
            break;
        }
        any = true;
        if (c == '\n') break;
        if (line.size() >= MAX_ANSWER) {
            stop_run(EXIT_ERROR, "ERROR: console input line longer than 1 MiB");
        }
        line.push_back(static_cast<char>(c));
    }
    if (!any) {
        s.last.reset();
        return std::nullopt;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!s.in) line = utf8_to_cp1252(line);
    s.last = line;
    return line;
}

std::string read_answer() { return read_line().value_or(std::string()); }

std::string read_required() {
    std::optional<std::string> line = read_line();
    if (!line) stop_input_ended();
    return std::move(*line);
}

void pause(std::string_view text) {
    write_line(text);
    read_line();
}

void end_of_run() {
    ConsoleState& s = state();
    if (s.finished) return;
    s.finished = true;
    write_line(" Program finished.");
}

bool input_ended() { return state().ended; }

bool input_is_terminal() {
    ConsoleState& s = state();
    if (!s.terminal) s.terminal = isatty(STDIN_FILENO) == 1;
    return *s.terminal;
}

void ask_again() {
    ConsoleState& s = state();
    if (s.last && !input_is_terminal()) {
        constexpr std::size_t shown = 60;  // the refused line as far as it helps to find it
        std::string answer = s.last->substr(0, shown);
        if (s.last->size() > shown) answer += "...";
        stop_run(EXIT_INPUT_ENDED, "console input refused: \"" + answer +
                                       "\" (answers from a file or a pipe are not asked again)");
    }
    if (s.ended) stop_input_ended();
}

void redirect_for_tests(std::istream* in, std::ostream* out, bool terminal) {
    ConsoleState& s = state();
    flush_output();
    s.in = in;
    s.out = out;
    s.ended = false;
    s.finished = false;
    s.last.reset();
    if (in) {
        s.terminal = terminal;
    } else {
        s.terminal.reset();
    }
}

}  // namespace common::console
