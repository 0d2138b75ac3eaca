// The example ring-pipe job file as records, to be varied line by line.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "calvex_test_support.h"

namespace calvex::test {

inline std::vector<std::string> example_job_records() { return read_records(EXAMPLE_JOB); }

/// The example job file with the records of `changes` (1-based line numbers)
/// replaced; an empty change removes the line.
inline std::string ring_job(const std::map<int, std::string>& changes) {
    std::string text;
    const std::vector<std::string> records = example_job_records();
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto c = changes.find(static_cast<int>(i) + 1);
        if (c == changes.end()) {
            text += records[i] + "\n";
        } else if (c->second != "<drop>") {
            text += c->second + "\n";
        }
    }
    return text;
}

}  // namespace calvex::test
