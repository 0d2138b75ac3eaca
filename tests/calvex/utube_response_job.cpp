// Checks a finished thermal response test of technology u against its
// measured series, the rows of <name>.mes made from the infinite line source
// (their header says how). Every step takes the inlet temperature and the rate
// of its row: the rate is the step's Qzirk, and the inlet is what the step's
// ground heat and outlet give back, Tin = Tout - Pgeoth / (cp m) with cp of
// water at 20 °C (4182 J/(kg K)). From the third row on the simulated outlet
// lies within 10 % of the driving difference Tin - Tout of the measurement,
// and so does the mean error of the summary. The slope of the mean fluid
// temperature against ln t from 10 h on gives back the ground's conductivity
// (q / (4 pi slope)) within 5 %.
// Usage: utube_response_job <folder> <job> <series file> <probe length m> <conductivity>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "job_check_support.h"

using calvex::job_check::check;
using calvex::job_check::failures;
using calvex::job_check::lines_of;
using calvex::job_check::numbers;
using calvex::job_check::rows;

int main(int argc, char** argv) {
    if (argc != 6) {
        std::printf(
            "usage: utube_response_job <folder> <job> <series file> <probe length m> "
            "<conductivity>\n");
        return 2;
    }
    const std::string dir = argv[1], job = argv[2], series = argv[3];
    const double H = std::stod(argv[4]), lambda = std::stod(argv[5]);
    constexpr double kCp = 4182.0;  // J/(kg K), water at 20 °C
    constexpr double kPi = 3.14159265358979;

    // The measured rows: time s, inlet, outlet, rate l/s (1 kg/l).
    const std::vector<std::vector<double>> measured = rows(dir + "/" + series, 4);
    // The step rows of the water table (19 values) and the response rows
    // (time, simulated outlet, measured outlet, inlet, two powers, rate).
    const std::string table = dir + "/" + job + "_alle.res";
    const std::vector<std::vector<double>> steps = rows(table, 19);
    const std::vector<std::vector<double>> response = rows(table, 7);
    check(!measured.empty() && steps.size() == measured.size() &&
              response.size() == measured.size(),
          "rows: " + std::to_string(measured.size()) + " measured, " +
              std::to_string(steps.size()) + " steps, " + std::to_string(response.size()) +
              " response rows");
    if (failures > 0) return 1;

    double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0, heat = 0.0;
    int fitted = 0;
    for (std::size_t j = 0; j < measured.size(); ++j) {
        const double t = measured[j][0], tin = measured[j][1], tout = measured[j][2];
        const double rate = measured[j][3];
        const std::vector<double>& s = steps[j];
        const std::vector<double>& r = response[j];
        const std::string at = "row " + std::to_string(j + 1) + " (t = " + std::to_string(t) + " s)";
        check(std::abs(s[0] - t) <= 1e-4 * t && std::abs(r[0] - t) <= 1e-4 * t,
              at + ": step at " + std::to_string(s[0]) + " s");
        // The outlet from the response row, which prints it to four digits.
        const double Pgeoth = s[2], Tsim = r[1], Qzirk = s[8];
        check(std::abs(Qzirk - rate) <= 0.005 * rate,
              at + ": rate " + std::to_string(Qzirk) + " l/s, measured " + std::to_string(rate));
        const double taken = Tsim - Pgeoth * 1000.0 / (kCp * rate);
        check(std::abs(taken - tin) <= 0.05,
              at + ": inlet " + std::to_string(taken) + " C, measured " + std::to_string(tin));
        check(std::abs(s[5] - Tsim) <= 0.06 && std::abs(r[2] - tout) <= 6e-4 * tout &&
                  std::abs(r[3] - tin) <= 6e-4 * tin,
              at + ": response row " + std::to_string(r[1]) + " " + std::to_string(r[2]) + " " +
                  std::to_string(r[3]));
        if (j >= 2)
            check(std::abs(Tsim - tout) <= 0.1 * (tin - tout),
                  at + ": outlet " + std::to_string(Tsim) + " C, measured " +
                      std::to_string(tout) + " C");
        if (t >= 36000.0) {
            const double x = std::log(t), y = 0.5 * (tin + Tsim);
            sx += x;
            sy += y;
            sxx += x * x;
            sxy += x * y;
            heat += -Pgeoth * 1000.0;
            ++fitted;
        }
    }
    const double slope = (fitted * sxy - sx * sy) / (fitted * sxx - sx * sx);
    const double q = heat / fitted / H;  // W/m put into the ground
    const double fit = q / (4.0 * kPi * slope);
    check(fitted >= 5 && std::abs(fit - lambda) <= 0.05 * lambda,
          "conductivity from the ln t slope " + std::to_string(fit) + " W/(m K), job " +
              std::to_string(lambda) + " (" + std::to_string(fitted) + " rows, " +
              std::to_string(q) + " W/m)");

    // The summary: mean temperature error, driving difference, their ratio in %.
    bool summary = false;
    for (const std::string& line : lines_of(table)) {
        if (line.find("mittl.Temperatur-Fehler=") == std::string::npos) continue;
        std::vector<double> v;  // the number behind each "="
        for (std::size_t at = line.find('='); at != std::string::npos;
             at = line.find('=', at + 1))
            v.push_back(std::strtod(line.c_str() + at + 1, nullptr));
        summary = v.size() == 3;
        if (summary)
            check(v[2] <= 10.0, "mean temperature error " + std::to_string(v[0]) + " K, " +
                                    std::to_string(v[2]) + " % of the driving difference");
    }
    check(summary, "no summary in " + table);
    std::printf("conductivity from the slope %.3f W/(m K) (job %.3f), %.2f W/m\n", fit, lambda, q);
    return failures == 0 ? 0 : 1;
}
