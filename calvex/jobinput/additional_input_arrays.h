// The driver's arrays that the additional input file <job>.inp overrides,
// shared by the readers of both technologies and their drivers.
#pragma once

#include <span>

#include "calvex/model/calvex_records.h"

namespace calvex {

inline constexpr int BLOCK_CODE_COUNT = 40;  ///< entries of a driver's block-code list

/// The driver's arrays that the additional input overrides. Cell fields are
/// ima x kma values with the radial index running fastest.
struct AdditionalInputArrays {
    std::span<int> cell_types;               ///< cell-type matrix (log)
    std::span<double> conductivity;          ///< rock thermal conductivity, unfrozen, W/(m K) (wlg)
    std::span<double> conductivity_frozen;   ///< frozen (wlf)
    std::span<double> density;               ///< rock density, unfrozen, kg/m3 (rog)
    std::span<double> density_frozen;        ///< frozen (rof)
    std::span<double> specific_heat;         ///< rock specific heat, unfrozen, J/(kg K) (cgw)
    std::span<double> specific_heat_frozen;  ///< frozen (cgf)
    std::span<double> initial_temperature;   ///< °C (tan)
    std::span<double> z;         ///< z coordinates of the layer boundaries, ima x (kma+1), m (zko)
    std::span<double> radii;     ///< outer radii of the cells, m (rad)
    std::span<double> porosity;  ///< fraction of the volume (por)
    std::span<double>
        flow_spaces;  ///< 26 values per layer (kma) and flow space (6) (zen, ri1..ri5)
    std::span<double> system_temperature;    ///< per stress period, °C (tsy, pam)
    std::span<double> evaporator_power;      ///< per stress period, W after reading (lei)
    std::span<int> ethanol_index;            ///< per stress period (jet)
    std::span<double> angle;                 ///< angle of the probe to the vertical per layer (win)
    std::span<double> freezing_temperature;  ///< per layer, °C (fro)
    std::span<const double> STOFFTAB;        ///< property table of the medium, for TVAMO (pam)
    std::span<int>
        block_codes;      ///< the driver's 40 block codes: entry j is j when block j was read
    int start_month = 1;  ///< month of the operation start, 1..12 (luf)
    int unit = UNIT_ADDITIONAL_INPUT;  ///< unit of <job>.inp
    std::span<double>
        waste_heat;  ///< per stress period (u) or 12 entries (r), W after reading (abw)
};

}  // namespace calvex
