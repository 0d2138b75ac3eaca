// AUSGRZR. The scale factors of a window of one layer stay 1, since its
// aspect ratio has no height to divide by.
#include "calvex/ringpipe/ring_pipe_field_tables.h"

#include <vector>

#include "calvex/ringpipe/ring_pipe_arrays.h"
#include "common/edit_format.h"

namespace calvex::ringpipe {

namespace {

constexpr std::string_view kTableFormat = "(1X,3(1P,E12.5,2X),3X,2(1P,E10.3,1X))";
constexpr std::string_view kRecordHeading = "  Radius,m        z,m         Daten";
constexpr std::string_view kRecordFormat = "(2(1P,E12.5,2X),2X,25(1P,E10.3,1X))";
constexpr std::string_view kFrostHeading = "     z,m        Aussenradius,m  Frostradius,m";
constexpr std::string_view kFrostFormat = "(3(1P,E10.3,6X))";

void scales(double g, double& c, double& d) {
    if (g < 0.5) c = 2.0;
    if (g < double(0.1f)) c = 10.0;
    if (g < double(0.05f)) c = 20.0;
    if (g < double(0.01f)) c = 100.0;
    if (g < double(0.005f)) c = 200.0;
    if (g < double(0.001f)) c = 1000.0;
    if (g > 5.0) d = 2.0;
    if (g > 10.0) d = 10.0;
    if (g > 50.0) d = 20.0;
    if (g > 100.0) d = 100.0;
}

}  // namespace

void AUSGRZR(State& state, std::span<const double> field, std::span<const double> RMITTE,
             std::span<const double> ZMITTE, int i1, int i2, int k1, int k2, int kind,
             std::span<const double> FLREC, int unit, double& c, double& d,
             std::span<const double> RAUSS) {
    const EWSCOMR& r = state.ewscomr;
    const GridIndex g(r);
    common::UnitTable& units = state.units;
    if (kind == 7) {
        auto f = [&](int e, int k, int space) {
            return FLREC[(static_cast<std::size_t>(space - 1) * static_cast<std::size_t>(r.kma) +
                          static_cast<std::size_t>(k - 1)) *
                             FLREC_VALUES +
                         static_cast<std::size_t>(e - 1)];
        };
        const int j1 = k1, j2 = k2;
        bool headed = false;
        std::vector<common::FVal> values;
        for (int i = i1; i <= i2; ++i) {
            units.write_record(unit, "");
            const int n = std::min(r.kmai[static_cast<std::size_t>(i - 1)], r.kma);
            if (n <= 0) continue;
            if (!headed) units.write_record(unit, j1 == 25 ? kFrostHeading : kRecordHeading);
            headed = true;
            for (int k = 1; k <= n; ++k) {
                values.clear();
                if (j1 == 25) {
                    values.emplace_back(ZMITTE[g.depth(i, k)]);
                    values.emplace_back(RAUSS[g.cell(r.iringmax, k)] + f(2, k, r.iringmax));
                } else {
                    values.emplace_back(RMITTE[g.cell(i, k)]);
                    values.emplace_back(ZMITTE[g.depth(i, k)]);
                }
                for (int j = j1; j <= j2; ++j) values.emplace_back(f(j, k, i));
                units.write(unit, j1 == 25 ? kFrostFormat : kRecordFormat, values);
            }
        }
        units.close(unit);
        return;
    }
    if (kind == 9 && k1 != k2)
        scales(RMITTE[g.cell(i2, 1)] / (ZMITTE[g.depth(i1, k1)] - ZMITTE[g.depth(i1, k2)]), c, d);
    bool first = true;
    for (int i = i1; i <= i2; ++i) {
        for (int k = k1; k <= k2; ++k) {
            const std::size_t x = g.cell(i, k);
            if (!(RMITTE[x] > 0.0)) continue;
            if (first) {
                units.write(unit, kTableFormat, {c * RMITTE[x], d * ZMITTE[x], field[x], c, d});
                first = false;
            } else {
                units.write(unit, kTableFormat, {c * RMITTE[x], d * ZMITTE[x], field[x]});
            }
        }
    }
    units.close(unit);
}

}  // namespace calvex::ringpipe
