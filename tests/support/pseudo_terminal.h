// A pseudo-terminal that stands for the keyboard of a program the tests
// start: its slave side becomes the program's standard input, the answers
// written to the master side arrive as typed lines (without echo), and the
// end-of-file character ends the typing.
#pragma once

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace test_terminal {

class Keyboard {
  public:
    Keyboard() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
        termios t{};
        if (slave_ >= 0 && tcgetattr(slave_, &t) == 0) {
            t.c_lflag &= ~tcflag_t(ECHO);
            tcsetattr(slave_, TCSANOW, &t);
        }
    }
    ~Keyboard() {
        if (slave_ >= 0) close(slave_);
        if (master_ >= 0) close(master_);
    }
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    /// The descriptor to hand to the program as its standard input; -1 when
    /// the machine has no pseudo-terminals.
    int slave() const { return slave_; }
    /// Closes the test's own copy of the slave side once the program has it.
    void release_slave() {
        if (slave_ >= 0) close(slave_);
        slave_ = -1;
    }
    /// Types the answers (a few short lines: they must fit the terminal's
    /// input queue of 4 KiB) and ends the input.
    void type(const std::string& answers) {
        const std::string text = answers + "\x04";
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t n = write(master_, text.data() + done, text.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
    }

  private:
    int master_ = -1, slave_ = -1;
};

}  // namespace test_terminal
