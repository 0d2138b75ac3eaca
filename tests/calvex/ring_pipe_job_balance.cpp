// Checks the energy identities of a finished ring-pipe job folder: every
// step line of <job>_h2o_alle.res has P-total = Pgeoth + P-wp (the drive
// heat of a heat pump with drive-heat factor 1 and the pump heat), every
// period block of the probe file has layer values that add up to its total,
// and every monthly line of <job>_h2o.kum has heat less drive energy, the
// heat the water carried, equal to the ground heat (what passed the borehole
// wall and what the borehole gave up) within 0.1 %, which with one period
// per month is the probe file's mean power times the period length. The .dat day series has a
// line at every day end of <job>_h2o_tag.res but none at the run's first step. With the
// fourth argument "monthly", every day line holds the mean of the day's step lines
// (ground, drive and delivered power, flow temperature), pauses included.
// With a fifth argument, the plant's heating load in kW: the heat delivered
// while the water circulates, which the water takes from the ground less the
// heat pump's drive, is that load within 1 % on the mean of those steps.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "job_check_support.h"

using calvex::job_check::check;
using calvex::job_check::numbers;

int main(int argc, char** argv) {
    if (argc < 4 || argc > 6) {
        std::printf("usage: ring_pipe_job_balance <folder> <job> <probe number> [monthly [load kW]]\n");
        return 2;
    }
    const std::string dir = argv[1], job = argv[2];
    const bool monthly = argc >= 5 && std::string(argv[4]) == "monthly";
    const double load = argc == 6 ? std::atof(argv[5]) : 0.0;
    int lines = 0;
    std::vector<std::vector<double>> steps, rows;
    std::ifstream alle(dir + "/" + job + "_h2o_alle.res");
    for (std::string line; std::getline(alle, line);) {
        const std::vector<double> v = numbers(line);
        if (v.size() != 19) continue;
        ++lines;
        if (steps.empty()) steps.push_back(v);
        rows.push_back(v);
        const double sum = v[2] + v[3];
        check(std::abs(v[4] - sum) <= 0.006 * (std::abs(v[2]) + std::abs(v[3])) + 1e-12,
              "step line with P-total != Pgeoth + P-wp: " + line);
    }
    check(lines > 0, "no step lines in " + job + "_h2o_alle.res");
    if (load > 0.0) {
        double delivered = 0.0;
        int operating = 0;
        for (const std::vector<double>& r : rows) {
            if (r[8] <= 0.0) continue;  // no circulation (Qspuel 0)
            delivered += r[4];
            ++operating;
        }
        const double mean = operating > 0 ? delivered / operating : 0.0;
        check(operating > 0 && std::abs(mean - load) <= 0.01 * load,
              "mean delivered heat " + std::to_string(mean) + " kW of " + std::to_string(operating) +
                  " circulating steps, load " + std::to_string(load) + " kW");
        std::printf("mean delivered heat %.4f kW over %d circulating steps\n", mean, operating);
    }
    // Day lines and the .dat day series: the same day ends, but no .dat line
    // at the run's first step.
    std::vector<double> day_times;
    std::ifstream tag(dir + "/" + job + "_h2o_tag.res");
    for (std::string line; std::getline(tag, line);) {
        const std::vector<double> v = numbers(line);
        if (v.size() != 19) continue;
        if (monthly) {
            // The step lines after the previous day end up to this one.
            const double from = day_times.empty() ? -1.0 : day_times.back();
            std::vector<double> mean(19, 0.0);
            int n = 0;
            for (const std::vector<double>& r : rows) {
                if (r[0] <= from + 1e-6 || r[0] > v[0] + 1e-6) continue;
                for (std::size_t i = 0; i < 19; ++i) mean[i] += r[i];
                ++n;
            }
            check(n > 0, "no step lines for the day line " + line);
            for (std::size_t i : {2u, 3u, 4u, 6u}) {
                const double m = n > 0 ? mean[i] / n : 0.0;
                check(std::abs(v[i] - m) <= 0.01 * std::abs(m) + 0.006,
                      "day line value " + std::to_string(i + 1) + " (" + std::to_string(v[i]) +
                          ") is not the day's mean " + std::to_string(m) + ": " + line);
            }
        }
        day_times.push_back(v[0]);
    }
    check(!day_times.empty(), "no day lines in " + job + "_h2o_tag.res");
    std::vector<double> dat_times;
    for (const std::vector<double>& v : calvex::job_check::rows(dir + "/" + job + "_h2o.dat", 6))
        dat_times.push_back(v[0]);
    std::vector<double> expected_dat = day_times;
    if (!steps.empty() && !expected_dat.empty() &&
        std::abs(expected_dat.front() - steps.front()[0]) < 1e-9)
        expected_dat.erase(expected_dat.begin());  // no .dat line at the first step
    check(dat_times.size() == expected_dat.size(), "the .dat file misses or adds day lines");
    for (std::size_t i = 0; i < std::min(dat_times.size(), expected_dat.size()); ++i)
        check(std::abs(dat_times[i] - expected_dat[i]) <= 1e-4 * std::abs(expected_dat[i]),
              ".dat day line at another time than the day line");
    std::printf("%zu day lines, %zu .dat lines\n", day_times.size(), dat_times.size());
    int blocks = 0;
    std::vector<double> block_times, block_totals;
    std::ifstream ews(dir + "/ews." + argv[3]);
    for (std::string line; std::getline(ews, line);) {
        if (line.find(',') != std::string::npos) continue;
        const std::vector<double> v = numbers(line);
        if (v.size() != 12) continue;
        ++blocks;
        block_times.push_back(v[0]);
        block_totals.push_back(v[11]);
        double sum = 0;
        for (std::size_t k = 1; k <= 10; ++k) sum += v[k];
        check(std::abs(sum - v[11]) <= 1e-5 * std::abs(v[11]) + 1e-9,
              "probe block whose layers miss the total: " + line);
    }
    check(blocks > 0, "no period blocks in ews." + std::string(argv[3]));
    int months = 0;
    std::vector<double> ground_heat;
    std::ifstream kum(dir + "/" + job + "_h2o.kum");
    for (std::string line; std::getline(kum, line);) {
        const std::vector<double> v = numbers(line);
        if (v.size() != 8) continue;
        ++months;
        ground_heat.push_back(v[3]);
        check(std::abs(v[2] - v[5] - v[3]) <= 0.001 * std::abs(v[3]),
              "monthly heat less drive far from the ground heat: " + line);
    }
    check(months > 0, "no monthly lines in " + job + "_h2o.kum");
    // One period per month: the ground heat of the month ("Erdwaerme", MWh)
    // against the probe file's total 1 (W) times the period length.
    if (ground_heat.size() == block_totals.size()) {
        double start = 0.0;
        for (std::size_t i = 0; i < block_totals.size(); ++i) {
            const double gain = block_totals[i] * (block_times[i] - start) / 3.6e9;
            // Within 0.1 %: both sum the heat the water carried in the
            // reported steps, the month in MWh, the probe file as the
            // period's mean flow.
            check(std::abs(gain - ground_heat[i]) <= 0.001 * std::abs(ground_heat[i]) + 1e-6,
                  "probe-file heat of period " + std::to_string(i + 1) + " (" +
                      std::to_string(gain) + " MWh) far from the month's ground heat");
            start = block_times[i];
        }
    }
    std::printf("%d step lines, %d probe blocks, %d monthly lines checked\n", lines, blocks, months);
    return calvex::job_check::failures == 0 ? 0 : 1;
}
