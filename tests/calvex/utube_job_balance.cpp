// Checks the heat books of a finished technology-u job folder against the
// ground. Per stress period, the heat the fluid carried (the period block of
// the probe file ews.<n>: mean W per probe, times the probes and the period
// length) must equal the ground's heat of that period ("Erdwaerme" of the
// period's row of <job>.kum, scaled back from its month), within the
// tolerance (per cent) of the larger of that heat and a hundredth of the
// run's largest period heat. At every period end the integral of Pgeoth (kW)
// over the step rows of <job>_alle.res must equal W-erdreich (MWh) of the
// same row, within the tolerance plus half a unit of the last digit of each
// value the rows print (three digits in the water layout). With a step
// tolerance (per cent) every step row's Pgeoth times its length must equal
// the rise of W-erdreich over the step within that share plus the rows'
// rounding (for the five digits of the refrigerant layout).
// Usage: utube_job_balance <folder> <job> <probe number> <probes> <tolerance %>
//        [<step tolerance %>]
#include <algorithm>
#include <array>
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

// The scale of a monthly row after `elapsed` days of its month (the
// program's own rule, in single precision).
double month_scale(int month, double elapsed) {
    constexpr std::array<int, 12> days = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const float length = float(days[static_cast<std::size_t>(month - 1)]);
    const float e = float(elapsed);
    return e > 0.0f && e < length - 0.1f ? double(length / e) : 1.0;
}

// Half a unit of the last of `digits` significant digits of x.
double half_unit(double x, int digits) {
    if (x == 0.0) return 0.0;
    return 0.5 * std::pow(10.0, std::floor(std::log10(std::abs(x))) - (digits - 1));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6 && argc != 7) {
        std::printf(
            "usage: utube_job_balance <folder> <job> <probe number> <probes> <tolerance %%> "
            "[<step tolerance %%>]\n");
        return 2;
    }
    const double step_tolerance = argc == 7 ? std::stod(argv[6]) / 100.0 : -1.0;
    const std::string dir = argv[1], job = argv[2], probe = argv[3];
    const double probes = std::stod(argv[4]), tolerance = std::stod(argv[5]) / 100.0;

    // Step rows: the refrigerant layout has 20 values (Pgeoth 4th,
    // W-erdreich 12th, five digits), the water layout 19 (Pgeoth 3rd,
    // W-erdreich 11th, three digits).
    std::vector<StepRow> steps;
    int digits = 5;
    std::ifstream alle(dir + "/" + job + "_alle.res");
    for (std::string line; std::getline(alle, line);) {
        const std::vector<double> v = numbers(line);
        if (v.size() == 20) steps.push_back({v[0], v[3], v[11]});
        else if (v.size() == 19) steps.push_back({v[0], v[2], v[10]}), digits = 3;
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

    // The monthly rows: time (d), month, heat, ground heat, cooling, drive
    // energy (MWh) and two temperatures.
    std::vector<std::vector<double>> months;
    std::ifstream kum(dir + "/" + job + ".kum");
    for (std::string line; std::getline(kum, line);) {
        const std::vector<double> v = numbers(line);
        if (v.size() == 8) months.push_back(v);
    }
    check(months.size() == ends.size(), job + ".kum has " + std::to_string(months.size()) +
                                            " rows for " + std::to_string(ends.size()) +
                                            " periods");

    std::vector<double> fluid_of(ends.size()), ground_of(ends.size());
    double largest = 0.0;
    for (std::size_t p = 0; p < ends.size() && p < months.size(); ++p) {
        const double days = ends[p] - (p == 0 ? 0.0 : ends[p - 1]);
        fluid_of[p] = totals[p] * probes * days * 86400.0 / 3.6e9;
        const int month = static_cast<int>(months[p][1]);
        check(month >= 1 && month <= 12 && std::abs(months[p][0] - ends[p]) <= 1e-4 * ends[p],
              "row " + std::to_string(p + 1) + " of " + job + ".kum is no period end");
        if (month < 1 || month > 12) continue;
        ground_of[p] = months[p][3] / month_scale(month, days);
        largest = std::max(largest, std::abs(ground_of[p]));
    }
    for (std::size_t p = 0; p < ends.size() && p < months.size(); ++p) {
        const double allowed = tolerance * std::max(std::abs(ground_of[p]), largest / 100.0);
        check(std::abs(fluid_of[p] - ground_of[p]) <= allowed,
              "period " + std::to_string(p + 1) + ": the probe file's heat " +
                  std::to_string(fluid_of[p]) + " MWh, the ground's " +
                  std::to_string(ground_of[p]) + " MWh");
        std::printf("period %3zu, day %9.3f: fluid %.6f MWh, ground %.6f MWh (%+.4f %%)\n", p + 1,
                    ends[p], fluid_of[p], ground_of[p],
                    ground_of[p] != 0.0 ? 100.0 * (fluid_of[p] / ground_of[p] - 1.0) : 0.0);
    }

    double fluid = 0.0, printed = 0.0, previous_day = 0.0, previous_ground = 0.0;
    std::size_t period = 0;
    for (const StepRow& s : steps) {
        const double hours = (s.day - previous_day) * 24.0;
        fluid += s.Pgeoth * hours / 1000.0;
        printed += half_unit(s.Pgeoth, digits) * hours / 1000.0;
        if (step_tolerance >= 0.0) {
            const double carried = s.Pgeoth * hours / 1000.0, rise = s.ground - previous_ground;
            const double allowed = step_tolerance * std::abs(rise) +
                                   half_unit(s.Pgeoth, digits) * hours / 1000.0 +
                                   half_unit(s.ground, digits) + half_unit(previous_ground, digits);
            check(std::abs(carried - rise) <= allowed,
                  "step to day " + std::to_string(s.day) + ": the fluid's heat " +
                      std::to_string(carried) + " MWh, the ground's " + std::to_string(rise) +
                      " MWh");
        }
        previous_day = s.day;
        previous_ground = s.ground;
        if (period >= ends.size() || std::abs(s.day - ends[period]) > 1e-4 * ends[period]) continue;
        const double allowed =
            tolerance * std::abs(s.ground) + half_unit(s.ground, digits) + printed;
        check(std::abs(fluid - s.ground) <= allowed,
              "day " + std::to_string(s.day) + ": the fluid's heat " + std::to_string(fluid) +
                  " MWh, the ground's " + std::to_string(s.ground) + " MWh");
        ++period;
    }
    check(period == ends.size(), "step rows miss a period end of the probe file");
    return calvex::job_check::failures == 0 ? 0 : 1;
}
