// Line-by-line reading of a Calvex job file.
#include "calvex/jobinput/job_file_lines.h"

#include <span>

#include "calvex/jobinput/dialog_console.h"
#include "common/console.h"
#include "common/paths.h"
#include "common/lower_case.h"
#include "common/stop.h"

namespace calvex {
namespace {
constexpr const char* kReadEnd = "Datei endet vorher";
constexpr const char* kNotANumber = "Wert nicht lesbar";
}  // namespace

// Records are taken through next(), which keeps the line count right for messages. first_line_ and
// records_ describe the latest text or free read and let line_of find the line of a value.
JobFileLines::JobFileLines(common::UnitTable& units, int unit, std::string name,
                           std::string_view error_format)
    : units_(units), unit_(unit), name_(std::move(name)), error_format_(error_format) {}

int JobFileLines::text(std::string& record, std::size_t length) {
    std::string raw;
    const int status = next(raw);
    records_.clear();
    first_line_ = line_;
    // After a failed read the record is blank and of full length, so a caller may search or split
    // it before looking at the status.
    record = common::fixed_length(status == common::IO_OK ? raw : std::string(), length);
    return status;
}

int JobFileLines::words(Words& words) {
    std::string record;
    const int status = text(record, 80);
    common::LOWER80(record);
    LESWORT80(record, words);
    return status;
}

int JobFileLines::skip(int count) {
    std::string raw;
    for (int i = 0; i < count; ++i) {
        const int status = next(raw);
        if (status != common::IO_OK) return status;
    }
    return common::IO_OK;
}

int JobFileLines::free(std::initializer_list<common::ReadTarget> targets) {
    records_.clear();
    // Set before the read, because the list may go on over several records and line_ then stands
    // at the last one.
    first_line_ = line_ + 1;
    const common::RecordSource source = [this](std::string& record) {
        if (next(record) != common::IO_OK) return false;
        records_.push_back(record);
        return true;
    };
    return common::read_list(source,
                             std::span<const common::ReadTarget>(targets.begin(), targets.size()));
}

void JobFileLines::back(int count) {
    for (int i = 0; i < count; ++i) {
        units_.backspace(unit_);
        if (at_end_) {
            at_end_ = false;
        } else if (line_ > 0) {
            --line_;
        }
    }
}

void JobFileLines::back_to(int line) {
    while (at_end_ || line_ > line) {
        units_.backspace(unit_);
        if (at_end_) {
            at_end_ = false;
        } else {
            --line_;
        }
    }
}

void JobFileLines::fail(std::string_view reason, int line) {
    common::console::write_formatted(error_format_, {name_, line, std::string(reason)});
    wait_for_enter();
    common::stop_run(common::EXIT_ERROR);
}

void JobFileLines::require(int status) {
    if (status == common::IO_OK) return;
    if (status == common::IO_END) fail(kReadEnd, line_ + 1);
    fail(kNotANumber, line_);
}

void JobFileLines::require(bool readable) {
    if (!readable) fail(kNotANumber, line_);
}

namespace {

// The number of values, up to `limit`, that a list-directed read takes from
// `record`.
std::size_t values_in(const std::string& record, std::size_t limit) {
    // Targets are text, so a word counts whether or not it is a number. The read is repeated with
    // one target more until the single record runs out, and the last count that worked is the
    // answer.
    std::vector<std::string> words(limit);
    std::size_t found = 0;
    for (std::size_t m = 1; m <= limit; ++m) {
        std::vector<common::ReadTarget> targets(words.begin(),
                                                words.begin() + static_cast<std::ptrdiff_t>(m));
        if (common::read_list(record, targets) != common::IO_OK) break;
        found = m;
    }
    return found;
}

}  // namespace

int JobFileLines::line_of(std::size_t index) const {
    std::size_t remaining = index + 1;
    for (std::size_t j = 0; j < records_.size(); ++j) {
        const std::size_t n = values_in(records_[j], remaining);
        if (n >= remaining) return first_line_ + static_cast<int>(j);
        remaining -= n;
    }
    return records_.empty() ? first_line_ : line_;
}

void JobFileLines::check(std::initializer_list<Checked> values) {
    std::size_t index = 0;
    for (const Checked& c : values) {
        if (!in_range(c.value, c.range))
            fail(out_of_range(c.what, c.value, c.range),
                 line_of(c.target == kInListOrder ? index : c.target));
        // Advances also past a value that names its own place, so the index stays the position in
        // the list.
        ++index;
    }
}

int JobFileLines::next(std::string& record) {
    const int status = units_.read_record(unit_, record);
    if (status == common::IO_OK) {
        // Only a record that was read counts; the end of the file is noted apart so that back()
        // can allow for it.
        ++line_;
    } else if (status == common::IO_END) {
        at_end_ = true;
    }
    return status;
}

}  // namespace calvex
