// The typed-answer helpers of the Calvex dialogs.
#include "calvex/jobinput/dialog_console.h"

#include <optional>

#include "calvex/jobinput/answer_words.h"
#include "common/lower_case.h"

#include "common/console.h"
#include "common/list_input.h"
#include "common/paths.h"
#include "common/stop.h"

namespace calvex {

namespace console = common::console;

// Asks questions on the console and turns the typed lines into checked values. The question loops
// print the prompt, read a line, have it split or converted by the answer word functions, and pass
// through before_asking_again before each repeat, which keeps refused piped input from looping
// forever. The free-format readers take their lines directly from the console and bypass the word
// splitter.
std::string read_answer80() {
    return common::fixed_length(console::read_answer(), 80);
}

char read_letter() {
    const std::string line = console::read_answer();
    return line.empty() ? ' ' : line[0];
}

void before_asking_again() {
    console::ask_again();
}

int ask_print_stop(int nstress, int after, const std::function<void()>& before_each) {
    for (;;) {
        if (before_each) before_each();
        console::write_formatted("(1X,'Print-Stop bei Stress-Periode n (max.=',I5,') ?')", {nstress});
        std::string answer = common::fixed_length(console::read_answer(), 20);
        // A blank answer becomes "0" here, so it is read as period 0 and not refused.
        if (common::trim(answer).empty()) answer.assign(1, '0');
        int period = 0;
        if (!read_word(answer, period)) {
            before_asking_again();
            continue;
        }
        // With nstress = 12 and after = 3, the answer 4 gives 4, while 3 and 13 both give 12.
        return period <= after || period > nstress ? nstress : period;
    }
}

// Stops at the first value out of range, so one refusal is printed per answer. It does not repeat
// the question itself; that is left to the caller.
bool typed_in_range(std::initializer_list<TypedValue> values) {
    for (const TypedValue& v : values) {
        if (in_range(v.value, v.range)) continue;
        console::write_line(" FEHLER: " + out_of_range(v.what, v.value, v.range) +
                            ", Eingabe wiederholen !");
        return false;
    }
    return true;
}

void ask_words(bool empty_line_first, std::initializer_list<std::string_view> prompt, bool lower,
               const std::function<bool(const Words&)>& accept, std::string_view blank_answer) {
    for (;;) {
        if (empty_line_first) console::write_line();
        for (std::string_view line : prompt) console::write_line(line);
        std::string line = read_answer80();
        // The substitution comes before lower-casing and splitting, so blank_answer is treated
        // like typed text. Without a blank_answer, an empty line reaches accept as ten "0" words.
        if (!blank_answer.empty() && common::trim(line).empty())
            line = common::fixed_length(blank_answer, 80);
        if (lower) common::LOWER80(line);
        Words words;
        LESWORT80(line, words);
        if (accept(words)) return;
        before_asking_again();
    }
}

int read_free(std::initializer_list<common::ReadTarget> targets) {
    // Hands the list reader one more typed line whenever it needs a further record; false tells it
    // that console input has ended.
    const common::RecordSource typed = [](std::string& record) {
        std::optional<std::string> line = console::read_line();
        if (!line) return false;
        record = std::move(*line);
        return true;
    };
    const int status = common::read_answer_list(
        typed, std::span<const common::ReadTarget>(targets.begin(), targets.size()));
    // Only the end of input is handled here; a value that does not fit is returned as a status,
    // and the caller must check it before using the targets.
    if (status == common::IO_END) common::stop_input_ended();
    return status;
}

std::string read_free_word() {
    for (;;) {
        const std::string line = console::read_required();
        const std::size_t begin = line.find_first_not_of(" ,");
        // A line of blanks and commas holds no word, so the next line is read.
        if (begin == std::string::npos) continue;
        const char quote = line[begin];
        if (quote == '\'' || quote == '"') {  // a quoted name may hold blanks and commas
            // Without a closing quote the rest of the line is the name. Text after the closing
            // quote is dropped: 'a, b' c gives a, b.
            const std::size_t close = line.find(quote, begin + 1);
            return line.substr(begin + 1,
                               close == std::string::npos ? std::string::npos : close - begin - 1);
        }
        const std::size_t end = line.find_first_of(" ,", begin);
        return line.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    }
}

void wait_for_enter() {
    (void)console::read_line();
}

void wait_for_enter_at_terminal() {
    if (console::input_is_terminal()) (void)console::read_line();
}

void write_lines(std::initializer_list<std::string_view> lines) {
    for (std::string_view line : lines) console::write_line(line);
}

}  // namespace calvex
