// A tiny program for the console test: a pause, a question whose empty answer
// takes its default and that refuses an answer that is not a number, a
// required question, then texts in the programs' code page.
#include <string>

#include "common/console.h"
#include "common/stop.h"
#include "common/units.h"

int main() {
    namespace console = common::console;
    common::UnitTable units;
    return common::run_main(units, [] {
        console::pause(" Go on with RETURN !");
        std::string typed;
        for (;;) {
            console::write(" Number of layers (5): ");
            typed = console::read_answer();
            if (typed.find_first_not_of("0123456789") == std::string::npos) break;
            console::write_line(" not a number !");
            console::ask_again();
        }
        const std::string layers = typed.empty() ? std::string(1, '5') : typed;
        console::write_line(" layers = [" + layers + "]");
        console::write(" Name of the job: ");
        const std::string name = console::read_required();
        console::write_line(" job = [" + name + "]");
        console::write_line(" Temperature in °C");
        // Bytes above ASCII at the start, side by side, amid long ASCII runs
        // and at the end, on a line left to the stream's buffer.
        console::write_line_unflushed(
            "\xE4\xF6\xFC\xDF side by side, the euro \x80 amid text, \xB0");
    });
}
