// Checks a finished technology-u water job of value-by-value periods whose
// heat pump holds the inlet at the period's lowest inlet temperature: for
// every period, the share of the plant's heat power (kW, given per period)
// that the step rows of <job>_alle.res do not deliver, 1 - mean(P-total) /
// load, worked out here from the table. A period short by more than 1 % has
// its warning in the error file, naming the period, the limit (°C) and that
// share (within 0.5 points: the table prints three digits); a period that
// meets its load has none.
// Usage: utube_inlet_floor_job <folder> <job> <error file> <limit °C> <day:kW>...
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "job_check_support.h"

using calvex::job_check::check;
using calvex::job_check::numbers;

namespace {

struct Period {
    double end = 0.0;   ///< d
    double load = 0.0;  ///< kW
};

// The warning of period p in the error file: its share (per cent) and limit,
// or false when there is none.
bool warning_of(const std::vector<std::string>& lines, int p, double& share, double& limit) {
    for (const std::string& line : lines) {
        if (line.find("WARNUNG") == std::string::npos ||
            line.find("Injektionstemperatur auf") == std::string::npos)
            continue;
        const std::size_t at = line.find("Stressperiode =");
        if (at == std::string::npos || std::atoi(line.c_str() + at + 15) != p) continue;
        limit = std::atof(line.c_str() + line.find(" auf ") + 5);
        share = std::atof(line.c_str() + line.find(',', at) + 1);
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::printf("usage: utube_inlet_floor_job <folder> <job> <error file> <limit> <day:kW>...\n");
        return 2;
    }
    const std::string dir = argv[1], job = argv[2];
    const double floor = std::atof(argv[4]);
    std::vector<Period> periods;
    for (int i = 5; i < argc; ++i) {
        const std::string a = argv[i];
        periods.push_back({std::atof(a.c_str()), std::atof(a.c_str() + a.find(':') + 1)});
    }
    const std::vector<std::string> errors = calvex::job_check::lines_of(dir + "/" + argv[3]);
    check(!errors.empty(), std::string("no error file ") + argv[3]);

    std::vector<double> sum(periods.size(), 0.0);
    std::vector<int> count(periods.size(), 0);
    for (const std::vector<double>& v : calvex::job_check::rows(dir + "/" + job + "_alle.res", 19)) {
        std::size_t p = 0;
        while (p < periods.size() && v[0] > periods[p].end + 1e-6) ++p;
        if (p == periods.size() || v[4] <= 0.0) continue;
        sum[p] += v[4];
        ++count[p];
    }
    for (std::size_t p = 0; p < periods.size(); ++p) {
        const int n = static_cast<int>(p + 1);
        check(count[p] > 0, "no operating step rows in period " + std::to_string(n));
        const double mean = count[p] > 0 ? sum[p] / count[p] : 0.0;
        const double short_share = 100.0 * (1.0 - mean / periods[p].load);
        double share = 0.0, limit = 0.0;
        const bool warned = warning_of(errors, n, share, limit);
        std::printf("period %d: %.3f kW of %.3f kW, %.1f %% short, warning %s\n", n, mean,
                    periods[p].load, short_share, warned ? "given" : "none");
        if (short_share > 1.0) {
            check(warned, "period " + std::to_string(n) + " short by " +
                              std::to_string(short_share) + " % without a warning");
            check(!warned || std::abs(share - short_share) <= 0.5,
                  "period " + std::to_string(n) + ": warning of " + std::to_string(share) +
                      " %, the table " + std::to_string(short_share) + " %");
            check(!warned || std::abs(limit - floor) <= 1e-6,
                  "period " + std::to_string(n) + ": warning names " + std::to_string(limit) + " °C");
        } else {
            check(!warned, "period " + std::to_string(n) + " meets its load but warns");
        }
    }
    return calvex::job_check::failures == 0 ? 0 : 1;
}
