// Checks the heat books of a finished technology-u job folder against the
// ground: the heat the fluid reports, the integral of Pgeoth (kW) over the
// step rows of <job>_alle.res, must equal the heat the ground gave through
// the borehole wall ("W-erdreich", MWh, from the field's wall faces) at the
// end of every stress period; and every period block of the probe file
// ews.<n> (mean W per probe) times the probes and the period length must
// equal the rise of W-erdreich over that period. Both within the tolerance
// (per cent). Usage: utube_job_balance <folder> <job> <probe number> <probes> <tolerance %>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "job_check_support.h"

using calvex::job_check::check;
using calvex::job_check::numbers;

namespace {

struct StepRow {
    double day = 0.0;     ///< end of the step, d
    double Pgeoth = 0.0;  ///< heat the fluid took in the step, kW
    double ground = 0.0;  ///< W-erdreich at the step's end, MWh
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::printf(
            "usage: utube_job_balance <folder> <job> <probe number> <probes> <tolerance %%>\n");
        return 2;
    }
    const std::string dir = argv[1], job = argv[2], probe = argv[3];
    const double probes = std::stod(argv[4]), tolerance = std::stod(argv[5]) / 100.0;

    // Step rows: the refrigerant layout has 20 values (Pgeoth 4th,
    // W-erdreich 12th), the water layout 19 (Pgeoth 3rd, W-erdreich 11th).
    std::vector<StepRow> steps;
    std::ifstream alle(dir + "/" + job + "_alle.res");
    for (std::string line; std::getline(alle, line);) {
        const std::vector<double> v = numbers(line);
        if (v.size() == 20) steps.push_back({v[0], v[3], v[11]});
        else if (v.size() == 19) steps.push_back({v[0], v[2], v[10]});
    }
    check(!steps.empty(), "no step rows in " + job + "_alle.res");

    // Period ends and their probe-file totals (W per probe).
    std::vector<double> ends, totals;
    std::ifstream ews(dir + "/ews." + probe);
    for (std::string line; std::getline(ews, line);) {
        if (line.find(',') != std::string::npos) continue;
        const std::vector<double> v = numbers(line);
        if (v.size() >= 3) {  // time (s), the layers' W, the total
            ends.push_back(v.front() / 86400.0);
            totals.push_back(v.back());
        }
    }
    check(!ends.empty(), "no period blocks in ews." + probe);

    double fluid = 0.0, previous_day = 0.0, period_start_ground = 0.0, period_start_day = 0.0;
    std::size_t period = 0;
    for (const StepRow& s : steps) {
        fluid += s.Pgeoth * (s.day - previous_day) * 24.0 / 1000.0;
        previous_day = s.day;
        if (period >= ends.size() || std::abs(s.day - ends[period]) > 1e-4 * ends[period]) continue;
        check(std::abs(fluid - s.ground) <= tolerance * std::abs(s.ground),
              "day " + std::to_string(s.day) + ": the fluid's heat " + std::to_string(fluid) +
                  " MWh, the ground's through the wall " + std::to_string(s.ground) + " MWh");
        const double rise = s.ground - period_start_ground;
        const double booked = totals[period] * probes * (s.day - period_start_day) * 86400.0 / 3.6e9;
        check(std::abs(booked - rise) <= tolerance * std::abs(rise),
              "period " + std::to_string(period + 1) + ": the probe file's heat " +
                  std::to_string(booked) + " MWh, the ground's " + std::to_string(rise) + " MWh");
        std::printf("day %8.3f: fluid %.5f MWh, ground %.5f MWh (%+.3f %%), probe file %.5f MWh\n",
                    s.day, fluid, s.ground, 100.0 * (fluid / s.ground - 1.0), booked);
        period_start_ground = s.ground;
        period_start_day = s.day;
        ++period;
    }
    check(period == ends.size(), "step rows miss a period end of the probe file");
    return calvex::job_check::failures == 0 ? 0 : 1;
}
