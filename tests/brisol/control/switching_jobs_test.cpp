// Jobs whose heads cross a drain elevation, a river bottom or the top of a
// layer within a time step: the heads of every step against MODFLOW-2005 run
// on the same model (its input and heads beside each job, in mf2005/), and
// every step's fluid mass budget in the listing closes within 0.01 %.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "job_run_fixture.h"

namespace brisol_test {
namespace {

struct Case {
    const char* name;
    const char* peer_heads;  // MODFLOW-2005's heads of the observed cells, per saved time
    int steps;
    double tol;              // m: what the E11.4 observation rows resolve, and more
    const char* rate;        // the well rate written into job.wel ("" keeps the job's)
    bool iterating = false;  // the iterating flow mode (step mode u) in place of the linear one
};

class SwitchingJob : public JobRunTest {
  protected:
    // The rows of the peer's head table (time, then the heads of the cells).
    std::vector<std::vector<double>> peer_rows(const Case& c) {
        const fs::path file = fs::path(SUITE_SOURCE_DIR) / "tests/jobs/brisol" / c.name /
                              "mf2005" / c.peer_heads;
        std::vector<std::vector<double>> out;
        for (const auto& line : lines_of(read_file(file))) {
            if (line.empty() || line[0] == '#') continue;
            std::istringstream in(line);
            std::vector<double> v;
            for (double x; in >> x;) v.push_back(x);
            out.push_back(v);
        }
        return out;
    }

    // Runs the case; compares every saved MODFLOW-2005 time with the
    // observation row of that time and every step's discrepancy; returns the
    // last observation row.
    std::vector<double> run_against_peer(const Case& c) {
        copy_case(c.name);
        if (*c.rate) replace_in("job.wel", "   -0.1000", c.rate);
        if (c.iterating) replace_in("job.rho", "n t c n n", "n t u n n");
        EXPECT_EQ(run_job(), -1) << stop_message_ << "\n" << output();
        const auto peer = peer_rows(c);
        const auto obs = rows("observation.dat");
        EXPECT_FALSE(peer.empty());
        for (const auto& p : peer) {
            const auto row = std::find_if(obs.begin(), obs.end(), [&](const std::vector<double>& o) {
                return std::fabs(o[0] - p[0]) <= 1.0E-4 * p[0];
            });
            if (row == obs.end()) {
                ADD_FAILURE() << "no observation row at t = " << p[0];
                continue;
            }
            EXPECT_EQ(row->size(), p.size());
            for (std::size_t j = 1; j < std::min(p.size(), row->size()); ++j)
                EXPECT_NEAR((*row)[j], p[j], c.tol) << "t = " << p[0] << ", cell " << j;
        }
        const std::vector<double> d = step_discrepancies(read_file(dir_ / "job.lst"));
        EXPECT_EQ(d.size(), std::size_t(c.steps));
        for (std::size_t s = 0; s < d.size(); ++s)
            EXPECT_LT(std::fabs(d[s]), 1.0E-2) << "step " << s + 1;
        return obs.empty() ? std::vector<double>{} : obs.back();
    }
};

// A confined row of 10 cells (T 1e-3 m2/s, S 1e-4) draining through eight
// drains at -0.2 to -0.3 m while the boundary head of column 1 drops from 0
// to -0.25 and -0.6 m over three periods: the heads fall through the drain
// elevations within the steps. A river of stage 0.5 m and bottom 0 m over a
// cell at -1 m: the cell rises above the bottom and nearly to the stage in
// the first part step. Both in the linear and in the iterating flow mode
// (the cells stay full, so both hold the same transmissivity).
TEST_F(SwitchingJob, DrainsAndRiversSwitchOnTheIterateAsMODFLOWDoes) {
    const Case cases[] = {{"drains_falling_head", "heads.txt", 12, 1.0E-4, ""},
                          {"river_below_bottom", "heads.txt", 8, 1.0E-4, ""},
                          {"drains_falling_head", "heads.txt", 12, 1.0E-4, "", true},
                          {"river_below_bottom", "heads.txt", 8, 1.0E-4, "", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.iterating ? ", iterating" : ""));
        TearDown();
        SetUp();
        run_against_peer(c);
    }
}

// 21 x 21 cells of 50 m, top 10 m, bottom 0, start 12 m under a fixed outer
// ring, SF1·SF2 1e-4 (SF2 0.2), T 1e-2 m2/s; the centre pumped for a day in
// ten steps: the cells near the well fall below the top and take the
// water-table storage SF2 below it, as MODFLOW-2005's convertible layer
// (LAYCON 2) does. A larger rate leaves a lower head at the well.
TEST_F(SwitchingJob, CellDrawnBelowItsTopStoresAsAWaterTableBelowIt) {
    const Case cases[] = {{"pumped_below_top", "heads_0.08.txt", 10, 1.0E-3, "   -0.0800"},
                          {"pumped_below_top", "heads_0.10.txt", 10, 1.0E-3, ""},
                          {"pumped_below_top", "heads_0.15.txt", 10, 1.0E-3, "   -0.1500"}};
    std::vector<double> well_heads;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.peer_heads);
        TearDown();
        SetUp();
        const std::vector<double> last = run_against_peer(c);
        ASSERT_EQ(last.size(), 22u);
        well_heads.push_back(last[11]);
    }
    EXPECT_GT(well_heads[0], well_heads[1]);
    EXPECT_GT(well_heads[1], well_heads[2]);
}

}  // namespace
}  // namespace brisol_test
