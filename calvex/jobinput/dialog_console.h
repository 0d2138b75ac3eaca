// Console helpers of Calvex's dialogs: typed answers as 80-character lines,
// one-letter answers, free-format reads of typed lines, and the guard that
// asks a refused question again only when the answers are typed at a terminal.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "calvex/jobinput/answer_words.h"
#include "calvex/jobinput/value_check.h"
#include "common/edit_format.h"

namespace calvex {

/// Reads one typed answer as an 80-character line (blank-padded, cut at 80);
/// at the end of console input an empty answer.
std::string read_answer80();

/// Reads one typed line and gives its first character (a blank for an empty
/// line), not yet lower-cased.
char read_letter();

/// Called where a refused answer is about to be asked again: only at a
/// terminal; answers from a file or a pipe, and the end of console input,
/// stop the run with status 2 instead (common::console::ask_again).
void before_asking_again();

/// The print-stop question " Print-Stop bei Stress-Periode n (max.=...) ?":
/// `before_each` (when given) runs before every asking. A blank answer counts
/// as 0, an answer that is no integer asks again, and a period not above
/// `after` or above nstress gives nstress.
int ask_print_stop(int nstress, int after, const std::function<void()>& before_each = {});

/// Prints the prompt (after an empty line when asked) and reads answers as
/// 80-character lines, lower-cased when `lower`, split into ten words, until
/// `accept` takes them; a blank answer stands for `blank_answer` when one is
/// given.
void ask_words(bool empty_line_first, std::initializer_list<std::string_view> prompt, bool lower,
               const std::function<bool(const Words&)>& accept,
               std::string_view blank_answer = {});

/// Free-format read of typed lines into the targets (a line with too few
/// values continues on the next one): IO_OK, IO_ERROR for a value that does
/// not fit its target (a real that is NaN or infinite included); at the end
/// of console input the run stops.
int read_free(std::initializer_list<common::ReadTarget> targets);

/// Reads the first word of a typed line (up to a blank or a comma; an empty
/// line is passed over, as a free-format read does).
std::string read_free_word();

/// A typed value with its range and its name in the refusal.
struct TypedValue {
    double value;
    Range range;
    std::string_view what;
};

/// True when every value lies in its range; otherwise the refusal of the
/// first that does not, " FEHLER: <what> = <value> (erlaubt: ...), Eingabe
/// wiederholen !", is printed and the question is to be asked again.
bool typed_in_range(std::initializer_list<TypedValue> values);

/// Waits for one typed line, which is not evaluated.
void wait_for_enter();

/// The pause of a warning inside the time loop: waits for one typed line at a
/// terminal; with answers from a file or a pipe it goes on, so that the pause
/// takes no answer meant for a later question.
void wait_for_enter_at_terminal();

/// Writes each text as one console line.
void write_lines(std::initializer_list<std::string_view> lines);

}  // namespace calvex
