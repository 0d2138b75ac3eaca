// Fixture of the two-phase jobs run end to end: each phase's mass against its
// inventory, and the Buckley-Leverett solution of the oil-water flood
// (tests/jobs/brisol/oil_water_flood) that its saturation profile is held to.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "job_run_fixture.h"

namespace brisol_test {

// Buckley-Leverett solution of the oil-water flood: water at Q = 1e-6 m3/s
// into 50 cells of 1 m (section 0.01 m2, porosity 0.3) of oil at S0 = 0.15,
// without capillarity, with the fractional flow f = (krl/mul) / (krl/mul +
// kro/muo) of the job's rows (krl = Se^2, kro = (1 - Se)^2 at Sw = 0.1 + 0.08
// k, Se = k / 10), interpolated as the program interpolates them: in the
// logarithm between rows of positive values, linearly next to a zero. The
// front is a shock at the saturation Sf whose chord from (S0, f(S0)) touches
// f; it lies Q t / (phi A) times the chord's slope from the inflow face, and
// behind it the saturation falls as x = Q t / (phi A) f'(S).
struct BuckleyLeverett {
    static constexpr double S0 = 0.15, MUL = 0.001, MUO = 0.002;
    double t;      // time (s)
    double Sf = S0, slope = 0.0;

    // The upper concave hull of f from Sf to 1 - Sor (0.9): where the table's
    // pieces leave f convex, the solution holds small shocks along it.
    std::vector<std::pair<double, double>> hull;

    explicit BuckleyLeverett(double time) : t(time) {
        for (double S = S0 + 1.0E-6; S <= 0.9; S += 1.0E-6) {
            const double chord = (fw(S) - fw(S0)) / (S - S0);
            if (chord > slope) slope = chord, Sf = S;
        }
        for (double S = Sf; S <= 0.9 + 1.0E-9; S += 1.0E-4) {
            const std::pair<double, double> p{S, fw(S)};
            while (hull.size() >= 2) {
                const auto& o = hull[hull.size() - 2];
                const auto& a = hull.back();
                if ((a.first - o.first) * (p.second - o.second) -
                        (a.second - o.second) * (p.first - o.first) <
                    0.0)
                    break;
                hull.pop_back();
            }
            hull.push_back(p);
        }
    }
    static double kr(double S, bool water) {
        const double x = std::clamp((S - 0.1) / 0.08, 0.0, 10.0);
        const int k = std::min(int(x), 9);
        const auto row = [&](int r) {
            const double se = 0.1 * r;
            return water ? se * se : (1.0 - se) * (1.0 - se);
        };
        const double a = row(k), b = row(k + 1);
        if (a > 0.0 && b > 0.0) return std::exp(std::log(a) + (x - k) * (std::log(b) - std::log(a)));
        return a + (x - k) * (b - a);
    }
    static double fw(double S) {
        const double w = kr(S, true) / MUL, o = kr(S, false) / MUO;
        return w / (w + o);
    }
    double travel() const { return 1.0E-6 / (0.3 * 0.01) * t; }
    double front() const { return travel() * slope; }
    // The saturation at x behind the front: where the hull's slope falls
    // below x / travel.
    double saturation(double x) const {
        if (x >= front()) return S0;
        const double v = x / travel();
        for (std::size_t i = 0; i + 1 < hull.size(); ++i)
            if ((hull[i + 1].second - hull[i].second) / (hull[i + 1].first - hull[i].first) < v)
                return hull[i].first;
        return hull.back().first;
    }
    // Mean saturation of the cell of width dx (m) whose inflow face is at x0.
    double cell_mean(double x0, double dx = 1.0) const {
        double sum = 0.0;
        for (int k = 0; k < 20; ++k) sum += saturation(x0 + (k + 0.5) / 20.0 * dx);
        return sum / 20.0;
    }
    // Where the profile sw (cells of dx from the inflow face) crosses (S0 +
    // Sf) / 2 on its way down; -1 when it does not.
    double crossing(const std::vector<double>& sw, double dx = 1.0) const {
        const double mid = 0.5 * (S0 + Sf);
        double x = -1.0;
        for (std::size_t c = 0; c + 1 < sw.size(); ++c)
            if (sw[c] >= mid && sw[c + 1] < mid)
                x = (0.5 + double(c) + (sw[c] - mid) / (sw[c] - sw[c + 1])) * dx;
        return x;
    }
};

class TwoPhaseRun : public JobRunTest {
  protected:
    // Per phase (water, then gas or oil), the inventory change of budget_0.dat
    // against the run's cumulative boundary terms (every term of the budget
    // table but storage, at the program's own precision), within `share` of
    // the inventory at the start. The terms named G: or Gas are the gas's (or
    // oil's), the others water's.
    void expect_masses_close(double share) {
        const auto budget = rows("budget_0.dat");
        ASSERT_GE(budget.size(), 2u) << read_file(dir_ / "budget_0.dat");
        const auto& z = state().ZEITCOM;
        double through[2] = {0.0, 0.0};
        for (int t = 0; t + 1 < z.NBIL; ++t) {
            std::string name = z.BILNAM[std::size_t(t)];
            name.erase(0, name.find_first_not_of(' '));
            if (name.find("STORAGE") != std::string::npos) continue;
            const bool gas = name.rfind("G:", 0) == 0 || name.rfind("Gas", 0) == 0;
            through[gas ? 1 : 0] += z.BILVAL[std::size_t(t)][0] - z.BILVAL[std::size_t(t)][1];
        }
        const char* names[] = {"water", "gas"};
        const std::size_t columns[] = {1, 3};
        for (std::size_t p = 0; p < 2; ++p) {
            const double start = budget.front()[columns[p]];
            const double gained = budget.back()[columns[p]] - start;
            ASSERT_GT(start, 0.0) << names[p];
            EXPECT_NEAR(gained, through[p], share * start) << names[p];
        }
    }

    // The oil-water flood's profile at 3.6e4 s on `cells` cells over its 50 m
    // against Buckley-Leverett, cell by cell against the solution's means
    // over the cells: the front (the crossing of (S0 + Sf) / 2 between cell
    // centres) within 0.5 % of where the solution's cell means cross, and
    // within 1 % of the shock itself (on cells of 1 m the means cross 0.4 %
    // ahead of it); the summed |Sw - mean| dx within 0.16 m (the cells at the
    // shock give most of it), the inflow cell within 0.02 of the solution's
    // mean over it (its face takes the injected water behind it), and each
    // cell from the second to the second before the front within 0.02.
    void expect_buckley_leverett(const std::vector<double>& SWAT, int cells = 50) {
        ASSERT_GE(SWAT.size(), std::size_t(cells));
        const double dx = 50.0 / cells;
        const BuckleyLeverett bl(3.6E4);
        const std::vector<double> sw(SWAT.begin(), SWAT.begin() + cells);
        std::vector<double> exact(std::size_t(cells), 0.0);
        std::string profile;
        double l1 = 0.0;
        for (std::size_t c = 0; c < std::size_t(cells); ++c) {
            exact[c] = bl.cell_mean(double(c) * dx, dx);
            l1 += std::abs(sw[c] - exact[c]) * dx;
            profile += std::to_string(c + 1) + " " + std::to_string(sw[c]) + " " +
                       std::to_string(exact[c]) + "\n";
        }
        const double means_cross = bl.crossing(exact, dx);
        EXPECT_NEAR(bl.crossing(sw, dx), means_cross, 0.005 * means_cross)
            << "Sf " << bl.Sf << ", shock at " << bl.front() << "\n" << profile;
        EXPECT_NEAR(bl.crossing(sw, dx), bl.front(), 0.01 * bl.front());
        EXPECT_LT(l1, 0.16) << profile;
        EXPECT_NEAR(sw[0], exact[0], 0.02);
        for (int c = 2; c <= int(bl.front() / dx) - 2; ++c)
            EXPECT_NEAR(sw[std::size_t(c - 1)], exact[std::size_t(c - 1)], 0.02) << "cell " << c;
    }
};

}  // namespace brisol_test
