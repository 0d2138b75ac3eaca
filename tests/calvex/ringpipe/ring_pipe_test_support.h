// The example ring-pipe job file as records, to be varied line by line.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "calvex/ringpipe/ring_pipe_driver.h"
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

/// The grid of the example job (ima 20, kma 14, kmab 10, four ring pipes in
/// eight angular cells, two periods of 31 and 30 days) as the job input and
/// the time regime leave it for the borehole geometry; job name "ring".
inline void example_grid(State& state, ringpipe::RingPipeRun& run) {
    EWSCOMR& r = state.ewscomr;
    test::set_job(state, "ring");
    ringpipe::preset_ring_pipe(state, 1, state.ewscom.LJOB);
    r.ima = 20;
    r.kma = 14;
    r.kmab = 10;
    r.JMA = 8;
    r.NROHR = 4;
    r.njrohr = 2;
    r.nstress = 2;
    r.NZSMAX = 1200;
    r.ZIRKRATE = 0.5;
    r.TINJMIN = -3;
    r.TKLIMAX2 = 16;
    ringpipe::derive_sizes(r);
    ringpipe::allocate_ring_pipe_arrays(r, run.a);
    r.MATDATR[1] = {940, 2000, 0.38, 7e-6};
    r.MATDATR[8] = {2000, 900, 2.0, 0};
    ringpipe::RingPipeJob& j = run.job;
    j.ANLTYP = "HZ";
    j.RBOHR = 0.076;
    j.RZENTI = 0.0257;
    j.DWZENT = 0.0058;
    j.DAEINZ = 0.032;
    j.DWEINZ = 0.0029;
    j.DRING = 0.11;
    j.SONDL = 100;
    j.TOBER = 10;
    j.TSOHLE = 13;
    j.PORG = 0.18;
    j.ROGU = j.ROGF = 2450;
    j.CGU = j.CGF = 900;
    j.WLGU = 2.4;
    j.WLGF = 3.12;
    j.MONKG = {5, 9, 0, 0, 0, 0};
    run.a.TPEREND = {31 * 86400.0, 61 * 86400.0};
    run.a.MONPER = {2015, 2015, 10, 11};
}

}  // namespace calvex::test
