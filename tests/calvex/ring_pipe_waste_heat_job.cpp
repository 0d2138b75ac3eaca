// Checks the value-mode ring-pipe job ringrohr_abwaerme: a 6 kW heating
// period of 10 days, then a cooling load of 5 kW for 60 days, which the
// closed water loop takes in as waste heat. The loop water may not pass the
// highest admissible temperature, so the ground takes less than 5 kW x 60 d
// = 7.2 MWh. What the files book as the period's cold must be the heat the
// water gave the ground: the .kum cold ("Kaelte") against the ground heat
// ("Erdwaerme", conducted out of the borehole plus the borehole's own
// warming, within 0.1 %), against the probe file's mean cooling value
// times 60 days, and the warning of the error file must name the period and
// the share of the 7.2 MWh that was not fed in.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "job_check_support.h"

namespace {

using calvex::job_check::check;
using calvex::job_check::numbers;
using calvex::job_check::rows;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::printf("usage: ring_pipe_waste_heat_job <folder>\n");
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    const double asked = 5.0 * 60.0 * 24.0 / 1000.0;  // MWh

    const auto kum = rows(dir + "ringwert_h2o.kum", 8);
    double cold = 0.0;
    if (kum.size() == 2) {
        cold = -kum[1][4];
        const double ground = -kum[1][3];
        check(cold > 0.0 && cold < asked, "cold of the waste-heat period " + std::to_string(cold) + " MWh");
        check(std::abs(cold - ground) <= 0.001 * cold,
              "cold booked " + std::to_string(cold) + " MWh, the ground took " + std::to_string(ground));
    } else {
        check(false, ".kum lines: " + std::to_string(kum.size()) + ", expected 2");
    }

    // Probe file: line d of the second block, total 2 = mean cooling value (W).
    std::ifstream ews(dir + "ews.7", std::ios::binary);
    std::vector<double> totals;
    for (std::string line; std::getline(ews, line);)
        if (line.rfind("  Gesamt...", 0) == 0) totals.push_back(numbers(line.substr(14)).at(1));
    check(totals.size() == 2, "probe-file blocks: " + std::to_string(totals.size()));
    if (totals.size() == 2) {
        const double probe = -totals[1] * 60.0 * 86400.0 / 3.6e9;
        check(std::abs(probe - cold) <= 1e-3 * cold,
              "probe-file cold " + std::to_string(probe) + " MWh, the tables " + std::to_string(cold));
    }

    // The warning: once, for period 2, with the share not fed in.
    std::ifstream err(dir + "ringwert.err", std::ios::binary);
    int warnings = 0;
    for (std::string line; std::getline(err, line);) {
        const std::string head = " **** WARNUNG Abw\xE4rme: Kreislaufwasser auf ";
        if (line.rfind(head, 0) != 0) continue;
        ++warnings;
        check(line.find("in Stressperiode =    2, ") != std::string::npos, "warning of another period: " + line);
        const std::size_t p = line.rfind(", ");
        const double share = std::strtod(line.c_str() + p + 2, nullptr);
        check(std::abs(share - 100.0 * (1.0 - cold / asked)) <= 0.2, "share cut in the warning: " + line);
    }
    check(warnings == 1, "waste-heat warnings: " + std::to_string(warnings) + ", expected 1");
    std::printf("cold %.4f MWh of %.1f asked\n", cold, asked);
    return calvex::job_check::failures == 0 ? 0 : 1;
}
