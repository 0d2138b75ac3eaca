// The job values the ring-pipe driver keeps for the run beside the record
// EWSCOMR: dates, probe and borehole dimensions, rock data, months, load
// hours, the per-period table of the value mode and the letters of the job.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace calvex::ringpipe {

inline constexpr int SPDATR_COLUMNS = 5;
inline constexpr int SPDATR_PERIODS = 100000;

struct RingPipeJob {
    int ITAG0 = 0;     ///< start day of operation
    int IMON0 = 0;     ///< start month of operation (0: not given, as in the value mode)
    int IJAHR0 = 0;    ///< start year of operation
    double TLAUF = 0;  ///< total run time, days
    double SONDL = 0;  ///< probe length (depth), m
    double RBOHR = 0;   ///< borehole radius, m
    double RZENTI = 0;  ///< inner radius of the central pipe, m
    double DWZENT = 0;  ///< wall thickness of the central pipe, m
    double DAEINZ = 0;  ///< outer diameter of the single ring pipes, m
    double DWEINZ = 0;  ///< wall of the single ring pipes, m
    double DRING = 0;   ///< as read: distance borehole wall to the ring pipes; after the input the
                        ///< diameter of the circle through the ring-pipe centres, m
    double TOBER = 0;   ///< ground temperature at about 2 m depth, °C
    double TSOHLE = 0;  ///< ground temperature at the probe bottom, °C
    double PORG = 0;    ///< rock porosity, fraction
    double ROGU = 0, CGU = 0, WLGU = 0;  ///< unfrozen rock: density, specific heat, conductivity
    double ROGF = 0, CGF = 0, WLGF = 0;  ///< frozen rock: density, specific heat, conductivity
    std::array<int, 6> MONKG{};  ///< months of dominant cooling, night heating, heating only
    double BELSTH = 0;  ///< full-load hours per year, plant types h and k
    double BELSTO = 0;  ///< full-load hours per year, plant type o
    double BELSTX = 0;  ///< cooling reference hours (1918)
    /// SPDATR(c, i): end time d, power kW, head temperature °C, air-conditioning
    /// maximum °C, circulation rate l/s of period i (value mode).
    std::vector<double> SPDATR;
    std::string ANLTYP = "  ";  ///< (1) plant type h, o or k; (2) injection point z or i
    char MODBUCH = ' ';         ///< load mode letter: m monthly, v all values given
    char typprint = ' ';        ///< print type letter of the stress-period line
    char MEDIUMR = ' ';         ///< medium letter, always w

    double& spdatr(int c, int i) {
        return SPDATR[static_cast<std::size_t>(i - 1) * SPDATR_COLUMNS +
                      static_cast<std::size_t>(c - 1)];
    }
    double spdatr(int c, int i) const {
        return SPDATR[static_cast<std::size_t>(i - 1) * SPDATR_COLUMNS +
                      static_cast<std::size_t>(c - 1)];
    }
};

/// The full circle as the angular shares take it (6.283 in single precision).
inline constexpr double RING_CIRCLE = double(6.283f);

/// True when `NROHR` pipes of outer diameter DAEINZ leave ground cells of
/// some width between them at the ring's outer edge, radius RBOHR - DRING
/// (as read): the pipes' shares of the circle sum to less than 1.
inline bool ring_pipes_fit(const RingPipeJob& job, long long NROHR) {
    const double radius = job.RBOHR - job.DRING;
    return radius > 0.0 && double(NROHR) * job.DAEINZ < RING_CIRCLE * radius;
}

}  // namespace calvex::ringpipe
