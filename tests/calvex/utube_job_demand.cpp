// Checks a finished technology-u water job of monthly stress periods against
// its plant's demand, worked out here from the job's answers: the plant power
// P (kW) over the operating hours of each month, which are either the hours
// per day given ("daily h") or the annual hours spread by the heating table
// of the load diagram ("curve h": month m gets min(1.632, h / 2551) times its
// table hours a day). Every monthly row of <job>.kum (a short month
// extrapolated to the whole month, as the table does) and the total heat of
// <job>_alle.res at the end of the run must lie within the tolerance (per
// cent) of the demand; every step without delivered heat delivers no total
// power, and the first step after a pause delivers the plant power within
// 10 %. Usage: utube_job_demand <folder> <job> <kW> daily|curve <hours> <tolerance %>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "job_check_support.h"

using calvex::job_check::check;
using calvex::job_check::failures;
using calvex::job_check::numbers;

namespace {

constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// Daily operating hours of the heating table at the load factor 1 (2551 h a year).
constexpr std::array<double, 12> kTableHours = {14.7, 13.7, 10.7, 7.1, 2.7,  1.2,
                                                1.2,  1.2,  2.0,  5.7, 10.9, 13.2};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7) {
        std::printf(
            "usage: utube_job_demand <folder> <job> <kW> daily|curve <hours> <tolerance %%>\n");
        return 2;
    }
    const std::string dir = argv[1], job = argv[2], kind = argv[4];
    const double power = std::stod(argv[3]), hours = std::stod(argv[5]);
    const double tolerance = std::stod(argv[6]) / 100.0;
    auto daily_hours = [&](int month) {
        if (kind == "daily") return hours;
        return std::min(1.632, hours / 2551.0) * kTableHours[static_cast<std::size_t>(month - 1)];
    };

    // Monthly rows: time, month, heat, ground heat, cooling, drive, two temperatures.
    std::ifstream kum(dir + "/" + job + ".kum");
    int months = 0;
    for (std::string line; std::getline(kum, line);) {
        const std::vector<double> v = numbers(line);
        if (v.size() != 8) continue;
        const int month = static_cast<int>(v[1]);
        const double demand =
            power * daily_hours(month) * kDays[static_cast<std::size_t>(month - 1)] / 1000.0;
        check(std::abs(v[2] - demand) <= tolerance * demand,
              "month " + std::to_string(month) + " at day " + std::to_string(v[0]) + ": heat " +
                  std::to_string(v[2]) + " MWh, demand " + std::to_string(demand) + " MWh");
        ++months;
    }
    check(months > 0, "no monthly rows in " + job + ".kum");

    // Step rows: the total heat at the end against the demand of the days run
    // (the job starts on the 1st of its first month), the rest steps and the
    // first steps after a pause.
    std::ifstream alle(dir + "/" + job + "_alle.res");
    std::vector<double> last;
    bool resting = false;
    int restarts = 0;
    for (std::string line; std::getline(alle, line);) {
        const std::vector<double> v = numbers(line);
        if (v.size() != 19) continue;
        const double ground = v[2], total = v[4];
        if (ground == 0.0) {
            check(total == 0.0, "a rest step delivering power: " + line);
            resting = true;
        } else if (resting) {
            check(std::abs(total - power) <= 0.1 * power, "first step after a pause: " + line);
            resting = false;
            ++restarts;
        }
        last = v;
    }
    check(!last.empty(), "no step rows in " + job + "_alle.res");
    check(restarts > 0, "no pause in the run");
    if (!last.empty()) {
        double days = last[0], demand = 0.0;
        int month = 0;
        std::ifstream kum2(dir + "/" + job + ".kum");
        for (std::string line; std::getline(kum2, line);) {
            const std::vector<double> v = numbers(line);
            if (v.size() == 8) {
                month = static_cast<int>(v[1]);
                break;
            }
        }
        // Walk the calendar from the first month over the days run.
        while (days > 1e-9 && month >= 1) {
            const double d = std::min(days, double(kDays[static_cast<std::size_t>(month - 1)]));
            demand += power * daily_hours(month) * d / 1000.0;
            days -= d;
            month = month % 12 + 1;
        }
        check(std::abs(last[9] - demand) <= tolerance * demand,
              "total heat " + std::to_string(last[9]) + " MWh, demand " + std::to_string(demand) +
                  " MWh");
        std::printf("total heat %.4f MWh, demand %.4f MWh (%+.2f %%), %d restarts after a pause\n",
                    last[9], demand, 100.0 * (last[9] / demand - 1.0), restarts);
    }
    return failures == 0 ? 0 : 1;
}
