// The records of the ring-pipe technology (technology r).
#pragma once

#include <array>
#include <string>

#include "calvex/model/calvex_records.h"

namespace calvex {

// Stand-ins for the records of the ring-pipe technology, holding only the
// fields the additional input reads or writes, until the ring-pipe driver
// defines them.

/// Model dimensions of the ring-pipe model.
struct MODDIMR {
    int ima = 0;      ///< radial cells
    int kma = 0;      ///< layers
    int kmab = 0;     ///< layers of the probe
    int nstress = 0;  ///< stress periods
    int JMA = 0;      ///< angular cells (not used by the additional input)
    int NROHR = 0;    ///< single pipes of the ring (not used by the additional input)
};

/// Material table of technology r.
struct MATTABR {
    std::array<std::string, MATERIAL_COUNT> names{};  ///< name of material n, 15 characters
    /// Material n: density kg/m3, specific heat J/(kg K), conductivity W/(m K), roughness m.
    std::array<std::array<double, 4>, MATERIAL_COUNT> rows{};
};

/// The ring-pipe record, as far as the additional input uses it.
struct EWSCOMR {
    int LJOBR = 0;           ///< position just after path and name in the job name
    int IMEDIUMR = -1;       ///< fluid selector of the ring-pipe job
    int ITMAX = 0;           ///< iterations of a time step at most
    double EPSITER = 0;      ///< temperature change that ends the iteration, K
    double THETA = 0;        ///< implicit-explicit weighting factor
    double THETA0 = 0;       ///< the weighting factor read from the file
    double FAKTORFLUID = 0;  ///< multiplier of the ring-pipe fluid-cell coefficients (ite: 1)
    std::array<double, 12> Lufttemperatur{};  ///< monthly air temperatures, °C
    double TLUFT0 = 0;                ///< air temperature of the start month, °C (-1e10: none)
    double WTLLEIST = 0;              ///< air heat exchanger power, W/K
    double WTLTEMP = 0;               ///< second value of the wtl line, °C
    double Tkenn = 0;                 ///< characteristic temperature, °C
    std::array<double, 3> KENNWPR{};  ///< coefficients of the heat-pump COP curve
    MATTABR mattabr;                  ///< pipe and backfill materials
    int iringmax = 0;                 ///< radial cell index of the ring-pipe borehole layout
    int IBOHRWAND = 3;                ///< radial cell whose outer radius is the borehole radius
    int NWARN = 0;                    ///< warnings written to <job>.err
};

}  // namespace calvex
