// Fixture of the jobs run end to end in the test process: a job folder copied
// into the working directory, the start-up and the time-step driver run to
// the end with the job's answers file, and the numbers of its result files.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "brisol/control/start_up.h"
#include "brisol/control/time_step_driver.h"
#include "control_test_support.h"

namespace brisol_test {

class JobRunTest : public ControlTest {
  protected:
    void copy_job(const fs::path& folder) {
        for (const auto& entry : fs::directory_iterator(folder))
            fs::copy_file(entry.path(), dir_ / entry.path().filename());
    }
    void copy_example(const std::string& name) {
        copy_job(fs::path(SUITE_SOURCE_DIR) / "examples/brisol" / name);
    }
    void copy_case(const std::string& name) {
        copy_job(fs::path(SUITE_SOURCE_DIR) / "tests/jobs/brisol" / name / "input");
    }
    // Runs the job with its answers file; returns the exit status (-1: ended normally).
    int run_job() {
        set_answers(read_file(dir_ / "answers.txt"));
        return run([&] {
            brisol::INITJOB(state());
            brisol::TimeStepDriver driver(state());
            while (state().NAMENCOM.STEPNO >= 0) brisol::NEXT(state(), driver);
            state().units.close_all();
        });
    }
    // Replaces the first `from` of a job file by `to`; fails when it is not there.
    void replace_in(const std::string& file, const std::string& from, const std::string& to) {
        std::string text = read_file(dir_ / file);
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << file << ": " << from;
        write_file(dir_ / file, text.replace(at, from.size(), to));
    }
    // The numbers of every record of a result file that starts with a number.
    std::vector<std::vector<double>> rows(const std::string& file) {
        std::vector<std::vector<double>> out;
        for (const auto& line : lines_of(read_file(dir_ / file))) {
            std::istringstream in(line);
            std::vector<double> v;
            for (double x; in >> x;) v.push_back(x);
            if (!v.empty()) out.push_back(v);
        }
        return out;
    }
};

// The rate discrepancy (percent) of every time step's fluid mass budget in
// the listing.
inline std::vector<double> step_discrepancies(const std::string& listing) {
    std::vector<double> out;
    const std::string head = "TIME STEP FLUID MASS budget";
    const std::string key = "DISCREPANCY (PERCENT):";
    for (std::size_t at = listing.find(head); at != std::string::npos;
         at = listing.find(head, at + 1)) {
        const std::size_t d = listing.find(key, at);
        if (d == std::string::npos) break;
        out.push_back(std::stod(listing.substr(d + key.size(), 20)));
    }
    return out;
}

}  // namespace brisol_test
