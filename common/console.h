// The console: the programs' scrolling text window, mapped to standard output
// and standard input.
//
// The programs' own text is CP1252; writes are converted to UTF-8 for the
// terminal and typed answers from UTF-8 back to CP1252. Answers are read one
// line at a time (a trailing CR is dropped). End of input never hangs or loops:
// a pause goes on, a question whose empty answer takes its default gets "",
// and a question that would ask again stops with "console input ended" (exit 2).
// A refused answer is asked again only at a terminal: answers from a file or a
// pipe stop the run (exit 2), so that no later line is taken as a new try.
#pragma once

#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/edit_format.h"

namespace common::console {

/// Writes text without ending the line.
void write(std::string_view text);

/// Writes one record: the text and a line end.
void write_line(std::string_view text = {});

/// Writes one record without flushing the output (the lines a run writes at
/// every time step): the next question, flushed record or the end shows it.
void write_line_unflushed(std::string_view text = {});

/// Writes the records of a formatted write, one line each.
void write_formatted(std::string_view format, std::span<const FVal> values);
void write_formatted(std::string_view format, std::initializer_list<FVal> values);

/// List-directed write of the values (free form, one record).
void write_list(std::initializer_list<FVal> values);

/// The longest typed line accepted, in bytes (1 MiB).
inline constexpr std::size_t MAX_ANSWER = std::size_t(1) << 20;

/// Reads one typed line (CP1252, without its line end); nullopt at end of
/// input. A line longer than MAX_ANSWER stops the run (status 1).
std::optional<std::string> read_line();

/// Reads an answer whose empty form takes a default: "" at end of input.
std::string read_answer();

/// Reads an answer that is required (the question would be asked again):
/// stops the run with "console input ended" and exit status 2 at end of input.
std::string read_required();

/// Writes `text` as one record and waits for one typed line, which is not
/// evaluated. At end of input it goes on.
void pause(std::string_view text);

/// Prints the end-of-run line ("Program finished.") once.
void end_of_run();

/// True once standard input has reached its end.
bool input_ended();

/// True when the answers are typed at a terminal (standard input is one).
bool input_is_terminal();

/// Called where a typed answer has been refused and its question is about to
/// be asked again. At a terminal it returns. Otherwise the run stops with
/// status 2: "console input ended" when no answer was left, else the refusal
/// of the last line read, so that the next line of a file or a pipe is never
/// taken as a new try and every later answer shifted.
void ask_again();

/// Tests only: read answers from `in` and write to `out` instead of the
/// standard streams (both in the programs' code page, no conversion).
/// `terminal` says whether the answers stand for a typist at a terminal
/// (refused answers asked again) or for a file. Passing nullptr restores the
/// standard streams.
void redirect_for_tests(std::istream* in, std::ostream* out, bool terminal = true);

/// Code page conversion used by the console (exposed for tests).
std::string cp1252_to_utf8(std::string_view text);
std::string utf8_to_cp1252(std::string_view text);

}  // namespace common::console
