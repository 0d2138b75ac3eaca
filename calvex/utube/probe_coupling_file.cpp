// Name and header of the probe coupling file ews.<n>.
#include "calvex/utube/probe_coupling_file.h"

#include <vector>

#include "common/edit_format.h"

namespace calvex {

namespace {

constexpr std::string_view kHeader1Format =
    "(I5,',',I4,',',4(1P,D12.5,',',1X),'    nstress, kmab, Einzgsradius(m), dz1(m), Tminn, "
    "Tmaxx,  Zyk*** ?')";
constexpr std::string_view kHeader2Format = "('  Zeit/z',6X,1000(1P,D12.5,2X))";
constexpr std::string_view kHeader3Format = "('  T-E/°C',6X,1000(1P,D12.5,2X))";

}  // namespace

std::string coupling_file_name(int n) {
    if (n >= 0 && n <= 99) return "ews." + std::to_string(n);
    return "ews.";
}

void write_coupling_header(State& state, const UTubeArrays& a) {
    EWSCOM& e = state.ewscom;
    common::UnitTable& units = state.units;
    units.open_or_stop(UNIT_COUPLING_FILE, coupling_file_name(e.NSONDE3D),
                       common::OpenStatus::replace);
    e.IUEWS = UNIT_COUPLING_FILE;
    const int g = e.NSAEUL + 1;
    const double dz1 = g <= e.ima && e.kma >= 1 ? a.DZ[a.cell(g, 1)] : 0.0;
    units.write(e.IUEWS, kHeader1Format, {e.nstress, e.kmab, e.REINZUG, dz1, e.Tminn, e.Tmaxx});
    std::vector<common::FVal> z, t;
    for (int k = 1; k <= e.kmab; ++k) {
        z.emplace_back(g <= e.ima ? a.ZKO[a.cell(g, k)] : 0.0);
        t.emplace_back(e.ima >= 1 ? a.TEMP[a.cell(e.ima, k)] : 0.0);
    }
    units.write(e.IUEWS, kHeader2Format, z);
    units.write(e.IUEWS, kHeader3Format, t);
}

}  // namespace calvex
