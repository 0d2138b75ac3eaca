// Jobs of one row run as given and mirrored along the row (every row array
// of the basic package and the basic transport file reversed, the inlet at
// the last column, the water flowing towards column 1): the mirrored run
// gives the same profile reversed and the same budget, whichever way the
// water runs; the mirrored tracer row also follows Ogata-Banks.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "job_run_fixture.h"

namespace brisol_test {
namespace {

struct Mirrored {
    const char* name;
    const char* folder;
    int ncol;
    std::vector<int> columns;  ///< observation columns of the job as given
    const char* budget;        ///< budget file whose last row must agree
    /// Edits of the mirrored job beyond the row arrays: file, text, replacement.
    std::vector<std::vector<std::string>> edits;
    const char* dsp;  ///< first dispersion record of both runs (nullptr: as given)
};

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string s; in >> s;) w.push_back(s);
    return w;
}

bool integers(const std::vector<std::string>& w) {
    return std::all_of(w.begin(), w.end(), [](const std::string& s) {
        return s.find_first_not_of("-0123456789") == std::string::npos;
    });
}

// A row of `ncol` values: fixed-width fields reversed as fields, free-format
// values reversed as words; the observation records (three integer fields
// of ten) get the mirrored column.
std::string mirror_line(const std::string& line, int ncol, bool transport) {
    const std::vector<std::string> w = words(line);
    const std::size_t n = std::size_t(ncol);
    if (w.size() == n) {
        std::string trimmed = line.substr(0, line.find_last_not_of(' ') + 1);
        for (const std::size_t width : {3u, 8u}) {
            if (transport || trimmed.size() != width * n) continue;
            std::string out;
            for (std::size_t f = n; f-- > 0;) out += trimmed.substr(f * width, width);
            return out;
        }
        std::string out;
        for (std::size_t f = n; f-- > 0;) out += w[f] + (f > 0 ? " " : "");
        return out;
    }
    if (transport && w.size() == 3 && integers(w) && line.size() == 30 && w[0] == "1") {
        char record[40];
        std::snprintf(record, sizeof record, "%10s%10s%10d", w[0].c_str(), w[1].c_str(),
                      ncol + 1 - std::stoi(w[2]));
        return record;
    }
    return line;
}

class MirroredJob : public JobRunTest {
  protected:
    void mirror(const Mirrored& c) {
        for (const auto& entry : fs::directory_iterator(dir_)) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".bas" && ext != ".btn") continue;
            std::string out;
            for (const std::string& line : lines_of(read_file(entry.path())))
                out += mirror_line(line, c.ncol, ext == ".btn") + "\n";
            write_file(entry.path(), out);
        }
        for (const auto& e : c.edits) replace(e[0], e[1], e[2]);
    }
    void replace(const std::string& file, const std::string& from, const std::string& to) {
        std::string text = read_file(dir_ / file);
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << file << ": " << from;
        write_file(dir_ / file, text.replace(at, from.size(), to));
    }
    static std::string obs_file(int column) {
        char name[32];
        std::snprintf(name, sizeof name, "  1_  1_%3d.obs", column);
        return name;
    }
    // Runs the case as given (mirrored = false) or mirrored; the last value of
    // every row of each observation column (in the order of the case) and the
    // last row of its budget file.
    struct Result {
        std::vector<std::vector<std::vector<double>>> obs;
        std::vector<double> budget;
    };
    Result run_case(const Mirrored& c, bool mirrored) {
        TearDown();
        SetUp();
        copy_case(c.folder);
        if (c.dsp) {
            std::string dsp = read_file(dir_ / "tracer.dsp");
            write_file(dir_ / "tracer.dsp", std::string(c.dsp) + dsp.substr(dsp.find('\n')));
        }
        if (mirrored) mirror(c);
        Result r;
        EXPECT_EQ(run_job(), -1) << stop_message_ << "\n" << output();
        for (const int column : c.columns)
            r.obs.push_back(rows(obs_file(mirrored ? c.ncol + 1 - column : column)));
        const auto b = rows(c.budget);
        if (!b.empty()) r.budget = b.back();
        return r;
    }
};

// Ogata-Banks C/C0 for the pore velocity v and dispersion D (no retardation).
double ogata_banks(double x, double t, double v, double D) {
    const double s = 2.0 * std::sqrt(D * t);
    const double far = v * x / D < 700.0 ? std::exp(v * x / D) * std::erfc((x + v * t) / s) : 0.0;
    return 0.5 * (std::erfc((x - v * t) / s) + far);
}

TEST_F(MirroredJob, SameProfileReversedAndSameBudgetWhicheverWayTheWaterRuns) {
    const std::vector<Mirrored> cases = {
        // The Ogata-Banks row: 161 cells of 0.25 m, dispersivity 1 m (grid Péclet 0.25).
        {"tracer, grid Peclet 0.25", "tracer_ogata_banks", 161, {21, 41, 61}, "tracer.MAS", {}, nullptr},
        // The same row with dispersivity 0.025 m: grid Péclet 10.
        {"tracer, grid Peclet 10", "tracer_ogata_banks", 161, {21, 41, 61}, "tracer.MAS", {},
         "         0     0.025"},
        // The heat of a fixed-temperature cell carried along 41 cells of 1 m.
        {"heat", "heat_advection", 41, {6, 11, 16}, "heatflux.dat",
         {{"tracer.rho", "1 1 1 1 1 1 30.", "1 1 1 1 41 41 30."}}, nullptr},
    };
    for (const Mirrored& c : cases) {
        SCOPED_TRACE(c.name);
        const Result given = run_case(c, false), mirrored = run_case(c, true);
        ASSERT_EQ(given.obs.size(), mirrored.obs.size());
        for (std::size_t p = 0; p < given.obs.size(); ++p) {
            SCOPED_TRACE(c.columns[p]);
            ASSERT_GE(given.obs[p].size(), 10u);
            ASSERT_EQ(given.obs[p].size(), mirrored.obs[p].size());
            for (std::size_t r = 0; r < given.obs[p].size(); ++r) {
                const double t = given.obs[p][r][0], v = given.obs[p][r].back();
                EXPECT_DOUBLE_EQ(mirrored.obs[p][r][0], t);
                EXPECT_NEAR(mirrored.obs[p][r].back(), v, 1.0E-6 * std::max(1.0, std::fabs(v)))
                    << "at t = " << t;
            }
        }
        ASSERT_FALSE(given.budget.empty());
        ASSERT_EQ(given.budget.size(), mirrored.budget.size());
        for (std::size_t i = 0; i < given.budget.size(); ++i)
            EXPECT_NEAR(mirrored.budget[i], given.budget[i],
                        1.0E-6 * std::max(1.0E-3, std::fabs(given.budget[i])))
                << c.budget << " entry " << i;
    }
}

// The mirrored Ogata-Banks row itself: the inlet in column 161, x counted
// from it towards column 1, against the closed form within 0.02 from 24 days on
// (K 1e-4 m/s, fixed heads 10 m and 9.59 m 40 m apart, porosity 0.3,
// dispersivity 1 m, the tracer at 1000 mg/kg in the inlet).
TEST_F(MirroredJob, MirroredTracerRowFollowsOgataBanks) {
    const Mirrored c{"tracer", "tracer_ogata_banks", 161, {21, 41, 61}, "tracer.MAS", {}, nullptr};
    const Result r = run_case(c, true);
    const double q = 1.0E-4 * 86400.0 * 0.41 / 40.0, v = q / 0.3, D = 1.0 * v + 1.0E-9;
    int compared = 0;
    for (std::size_t p = 0; p < r.obs.size(); ++p) {
        const double x = 0.25 * (c.columns[p] - 1);
        for (const auto& row : r.obs[p]) {
            if (row[0] < 24.0) continue;
            EXPECT_NEAR(row.back() / 1000.0, ogata_banks(x, row[0], v, D), 0.02)
                << "column " << c.ncol + 1 - c.columns[p] << " at t = " << row[0];
            ++compared;
        }
    }
    EXPECT_GE(compared, 100);
}

}  // namespace
}  // namespace brisol_test
