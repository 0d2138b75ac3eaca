// Checks the files of the value-mode ring-pipe job ringrohr_werte against
// values worked out by hand. The job: three heating periods ending at 10, 30
// and 40 days with 10 steps each, a constant COP of 4 from <job>.inp (#cop
// 4 0 0), drive-heat factor 1, one observation point, probe file ews.7 of
// ten layers, loads of 6, 4 and 6 kW. So: the water takes (4 - 1)/4 of the
// load from the ground, mass flow x heat capacity x (outlet - inlet) as the
// column Pgeoth holds it, and the plant delivers the load, both within 1 %
// over each period (every step within 1.5 %: the control accepts 1 % about
// a target that follows the delivered heat); 30 step lines at 1, 2, ..., 10, 12, ..., 30, 31, ..., 40
// days; a day line (the values of the day's last step), a .dat line and a
// .kum line at each period end; the drive power of a step is the ground
// power / (4 - 1) plus the pump's pressure difference times the circulation
// / 0.9; the .kum ground heat, scaled by 31 days over the period length, is
// the probe file's total 1 times the period length within 0.1 % (both the
// heat the water carried); four probe-file lines a
// period in the layout of 1PD12.5 with two blanks after every number.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "job_check_support.h"

namespace {

using calvex::job_check::check;
using calvex::job_check::lines_of;
using calvex::job_check::numbers;
using calvex::job_check::rows;

bool near(double a, double b, double rel, double abs = 0.0) {
    return std::abs(a - b) <= rel * std::abs(b) + abs;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::printf("usage: ring_pipe_value_job <folder>\n");
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    const double ends[] = {10.0, 30.0, 40.0};
    const double loads[] = {6.0, 4.0, 6.0};  // kW
    std::vector<double> times;
    for (double start = 0.0; double end : ends) {
        for (int n = 1; n <= 10; ++n) times.push_back(start + (end - start) * n / 10.0);
        start = end;
    }

    // Step lines: times and the plant balance of every line.
    const auto steps = rows(dir + "ringwert_h2o_alle.res", 19);
    check(steps.size() == times.size(), "step lines: " + std::to_string(steps.size()) + ", expected 30");
    for (std::size_t i = 0; i < steps.size() && i < times.size(); ++i) {
        const std::vector<double>& v = steps[i];
        const std::string at = " at " + std::to_string(v[0]) + " d";
        check(near(v[0], times[i], 1e-5), "step line time" + at);
        const double load = loads[i / 10];
        check(near(v[2], 0.75 * load, 0.015), "the water's heat " + std::to_string(v[2]) +
                                                  " kW is not 3/4 of the load" + at);
        check(near(v[4], load, 0.015), "delivered heat " + std::to_string(v[4]) + " kW is not the load" + at);
        check(near(v[4], v[2] + v[3], 0.006), "P-total is not Pgeoth + P-wp" + at);
        check(near(v[3], v[2] / 3.0 + v[1] * v[8] / 9.0, 0.01), "P-wp is not Pgeoth / 3 + pump" + at);
        check(v[6] == 45.0, "flow temperature not 45" + at);
        check(v[8] == 0.5, "circulation not 0.5 l/s" + at);
        check(v[15] > 3.9 && v[15] <= 4.0, "seasonal factor outside 3.9..4" + at);
    }

    for (std::size_t p = 0; p < 3 && steps.size() == times.size(); ++p) {
        double water = 0.0, delivered = 0.0;
        for (std::size_t i = 10 * p; i < 10 * p + 10; ++i) {
            water += steps[i][2] / 10.0;
            delivered += steps[i][4] / 10.0;
        }
        const std::string in = " in period " + std::to_string(p + 1);
        check(near(water, 0.75 * loads[p], 0.01), "mean heat of the water " + std::to_string(water) + " kW" + in);
        check(near(delivered, loads[p], 0.01), "mean delivered heat " + std::to_string(delivered) + " kW" + in);
    }

    // Day lines: one at each period end, equal to the step line there.
    const auto days = rows(dir + "ringwert_h2o_tag.res", 19);
    check(days.size() == 3, "day lines: " + std::to_string(days.size()) + ", expected 3");
    for (std::size_t p = 0; p < days.size() && p < 3; ++p) {
        check(near(days[p][0], ends[p], 1e-6), "day line time " + std::to_string(days[p][0]));
        const std::vector<double>& s = steps.at(10 * p + 9);
        for (std::size_t c = 1; c < 19; ++c)
            check(near(days[p][c], s[c], 1e-6, 1e-12),
                  "day line value " + std::to_string(c + 1) + " differs from the last step's");
    }

    // .dat: a line at each day end (none at the first step).
    const auto dat = rows(dir + "ringwert_h2o.dat", 6);
    check(dat.size() == 3, ".dat lines: " + std::to_string(dat.size()) + ", expected 3");
    for (std::size_t p = 0; p < dat.size() && p < days.size(); ++p) {
        check(near(dat[p][0], ends[p], 1e-6), ".dat time");
        check(near(dat[p][1], days[p][2], 0.006), ".dat power differs from the day line's");
        check(dat[p][3] == 100.0, ".dat load share not 100");
    }

    // Probe file: header of 3 lines and four lines a period.
    const auto ews = lines_of(dir + "ews.7");
    check(ews.size() == 3 + 4 * 3, "ews.7 has " + std::to_string(ews.size()) + " lines, expected 15");
    check(!ews.empty() && ews[0].rfind("    3,  10,", 0) == 0, "ews.7 header: nstress 3, kmab 10");
    std::vector<double> total1;
    for (std::size_t p = 0; p < 3 && 3 + 4 * p + 3 < ews.size(); ++p) {
        const std::string& a = ews[3 + 4 * p];
        const std::string& b = ews[4 + 4 * p];
        const std::string& c = ews[5 + 4 * p];
        const std::string& d = ews[6 + 4 * p];
        const std::string block = " in block " + std::to_string(p + 1);
        check(a.size() == 14 * 12 && b.size() == 14 * 12 && c.size() == 14 * 12 && d.size() == 14 * 11,
              "line widths (14 columns a number)" + block);
        check(b.rfind("  T-B/\xB0" "C", 0) == 0 && c.rfind("  Kaelte", 0) == 0 &&
                  d.rfind("  Gesamt...", 0) == 0,
              "line labels" + block);
        const std::vector<double> va = numbers(a);
        const std::vector<double> vb = numbers(b.size() > 14 ? b.substr(14) : "");
        const std::vector<double> vc = numbers(c.size() > 14 ? c.substr(14) : "");
        const std::vector<double> vd = numbers(d.size() > 14 ? d.substr(14) : "");
        if (va.size() != 12 || vb.size() != 11 || vc.size() != 11 || vd.size() != 10) {
            check(false, "numbers per line" + block);
            continue;
        }
        check(va[0] == ends[p] * 86400.0, "period end time" + block);
        double layers = 0.0;
        for (std::size_t k = 1; k <= 10; ++k) layers += va[k];
        check(near(layers, va[11], 1e-5), "layers do not add up to the total" + block);
        check(vd[0] == va[11], "total 1 is not line a's total" + block);
        check(vb[10] == 0.0, "line b does not end with 0" + block);
        for (double x : vc) check(x == 0.0, "cooling in a heating period" + block);
        check(vd[1] == 0.0 && vd[7] == 0.0 && vd[9] == 0.0, "totals 2, 8, 10 not 0" + block);
        check(near(vd[2], vd[0] / 3.0, 0.01), "total 3 (drive power, W) is not total 1 / 3" + block);
        check(near(vd[5], vd[0] + vd[2], 1e-5), "total 6 is not total 1 + total 3" + block);
        check(vd[6] > 3.9 && vd[6] <= 4.0, "total 7 outside 3.9..4" + block);
        check(vd[8] == 1.0, "total 9 not 1 (heating)" + block);
        total1.push_back(vd[0]);
    }

    // .kum: a line at each period end, month 1; the ground heat scaled by 31
    // days over the period length against total 1 times the period length.
    const auto kum = rows(dir + "ringwert_h2o.kum", 8);
    check(kum.size() == 3, ".kum lines: " + std::to_string(kum.size()) + ", expected 3");
    double start = 0.0;
    for (std::size_t p = 0; p < kum.size() && p < 3; ++p) {
        const double length = ends[p] - start;
        check(near(kum[p][0], ends[p], 1e-6) && kum[p][1] == 1.0, ".kum time and month");
        if (p < total1.size()) {
            const double gain = total1[p] * length * 86400.0 / 3.6e9;
            const double ground = kum[p][3] * length / 31.0;
            check(near(ground, gain, 0.001),
                  ".kum ground heat " + std::to_string(ground) + " MWh of period " +
                      std::to_string(p + 1) + " far from the fluid's gain " + std::to_string(gain));
        }
        start = ends[p];
    }

    // Observation file: four header records and a line per step.
    const auto obs = lines_of(dir + "ringwert_h2o.obs");
    check(obs.size() == 4 + times.size(), "observation file: " + std::to_string(obs.size()) + " lines");
    for (std::size_t i = 4; i < obs.size() && i - 4 < times.size(); ++i) {
        const std::vector<double> v = numbers(obs[i]);
        check(!v.empty() && near(v[0], times[i - 4], 1e-5), "observation time: " + obs[i]);
    }
    std::printf("%zu step lines, %zu day lines, %zu probe blocks checked\n", steps.size(), days.size(),
                total1.size());
    return calvex::job_check::failures == 0 ? 0 : 1;
}
