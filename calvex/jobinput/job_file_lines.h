// Line-by-line reading of a Calvex job file (<job>.dia) with the line count
// that the read-error message names; shared by the job file readers of both
// technologies.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "calvex/jobinput/answer_words.h"
#include "calvex/jobinput/value_check.h"
#include "common/list_input.h"
#include "common/units.h"

namespace calvex {

class JobFileLines {
  public:
    /// `error_format` is the reader's read-error message: file name, line, reason.
    JobFileLines(common::UnitTable& units, int unit, std::string name,
                 std::string_view error_format);

    const std::string& name() const { return name_; }
    /// Records read so far (the line number of the last one).
    int line() const { return line_; }

    /// Reads the next record as text of `length` characters.
    int text(std::string& record, std::size_t length);
    /// Reads an 80-character record, lower-cased and split into words.
    int words(Words& words);
    /// Passes over `count` records; the status of the first that fails.
    int skip(int count);
    /// A list-directed read that may go on over further records.
    int free(std::initializer_list<common::ReadTarget> targets);
    /// Moves back over `count` records.
    void back(int count);
    /// Moves back to just before record `line` + 1.
    void back_to(int line);

    /// The read-error message for `line`, a wait for Enter, then a stop (status 1).
    [[noreturn]] void fail(std::string_view reason, int line);
    /// Stops on a read that did not succeed: the end of the file names the
    /// line after the last one, any other failure the last line read.
    void require(int status);
    void require(bool readable);

    /// A value of the last read and its range.
    struct Checked {
        double value;
        Range range;
        std::string_view what;              ///< the value's name in the message
        std::size_t target = kInListOrder;  ///< its place among the read's targets
    };
    static constexpr std::size_t kInListOrder = std::size_t(-1);
    /// Stops with the read-error message, naming the line the value came
    /// from, at the first value that is not finite or lies outside its
    /// range. Each value is the target of the last read at its place in the
    /// list, unless it names its place (a text record's words: all from its
    /// one line).
    void check(std::initializer_list<Checked> values);
    /// The line that gave target `index` (0-based) of the last read.
    int line_of(std::size_t index) const;

  private:
    int next(std::string& record);

    common::UnitTable& units_;
    int unit_;
    std::string name_;
    std::string error_format_;
    int line_ = 0;
    bool at_end_ = false;
    int first_line_ = 0;                ///< line of the first record of the last read
    std::vector<std::string> records_;  ///< the records of the last free-format read
};

}  // namespace calvex
