// The input record of bhe-analytic, the program state and the constants of its formulae.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "common/constants.h"
#include "common/units.h"

namespace bhe {

/// The dialog's answers in SI units, one instance for the run.
struct ANAPARAM {
    int NT = 0;                          ///< number of times of the time grid
    int NR = 1;                          ///< number of radii (1 for t, 3 for u and k)
    int NZ = 0;                          ///< number of depths (solution l)
    int NSAVE = 0;                       ///< number of save times (solution l), 0 to 9
    double TMITTEL = 0;                  ///< mean undisturbed ground temperature, °C
    double T0 = 0;                       ///< ground temperature at the surface, °C
    double TB = 0;                       ///< borehole wall / injection temperature, °C
    double GRAD = 0;                     ///< geothermal gradient, K/m
    double RB = 0;                       ///< borehole radius, m
    double LAMBDA = 0;                   ///< thermal conductivity of the ground, W/(m K)
    double RHOL = 0;                     ///< density of the injection layer, kg/m3
    double CL = 0;                       ///< specific heat of the injection layer, J/(kg K)
    double RHOG = 0;                     ///< density of the ground, kg/m3
    double CG = 0;                       ///< specific heat of the ground, J/(kg K)
    double RHOF = 0;                     ///< density of the fluid, kg/m3 (0 for t and q)
    double CF = 0;                       ///< specific heat of the fluid, J/(kg K) (0 for t and q)
    double MLAYER = 0;                   ///< thickness of the injection layer, m
    double POWER = 0;                    ///< power of the line source or injection, W
    std::array<double, 9> SAVETIME{};    ///< save times of the 2D fields, days
    double PORL = 0;                     ///< porosity of the injection layer
    double PORG = 0;                     ///< porosity of the ground
    double LPROBE = 0;                   ///< probe length, m
    double RO1 = 0;                      ///< outer radius of the outer pipe (k) or U pipe (u), m
    double RO2 = 0;                      ///< outer radius of the inner pipe (k) or U pipe (u), m
    double WALL1 = 0;                    ///< wall thickness of the outer pipe (k) or U pipe (u), m
    double WALL2 = 0;                    ///< wall thickness of the inner pipe (k) or U pipe (u), m
    double LAMP1 = 0;                    ///< conductivity of the outer pipe (k) or U pipe (u), W/(m K)
    double LAMP2 = 0;                    ///< conductivity of the inner pipe (k) or U pipe (u), W/(m K)
    double VFLOW = 0;                    ///< circulation rate, m3/s
    double DCEM = 0;                     ///< cement thickness, m
    double LAMCEM = 0;                   ///< cement conductivity, W/(m K)
    int UNITTEMP = 0;                    ///< unit of the depth-profile file (11 for u and k), else 0
    char CHOICE = 'u';                   ///< chosen solution: t, u, k, q or l
    std::string STEM = std::string(100, ' ');  ///< file stem of the solution, 100 characters
    double TMIN = 0;                     ///< first time, s (always 0)
    double DT = 0;                       ///< time step, s
    double TMAX = 0;                     ///< end time, s
    double RMIN = 0;                     ///< first radius, m
    double DR = 0;                       ///< radius step, m
    double RMAX = 0;                     ///< last radius, m
    double ZMIN = 0;                     ///< first depth, m
    double DZ = 0;                       ///< depth step, m
    double ZMAX = 0;                     ///< last depth, m
};

/// Quantities every solution derives from the input record.
struct GroundQuantities {
    double C_g = 0;  ///< volumetric heat capacity of the ground, J/(m3 K)
    double a = 0;    ///< thermal diffusivity of the ground, m2/s
    double C_L = 0;  ///< volumetric heat capacity of the injection layer, J/(m3 K)
    double r_w = 0;  ///< effective borehole radius (cement ring replaced by ground), m
};

/// Everything the run keeps: the file units and the input record.
struct ProgramState {
    common::UnitTable units;  ///< the program's files by unit number
    ANAPARAM anaparam;        ///< the dialog's answers
};

// File units.
inline constexpr int UNIT_TABLE = 10;    ///< <stem>.dat
inline constexpr int UNIT_PROFILE = 11;  ///< <stem>.temp (u and k)
inline constexpr int UNIT_FIELD = 10;    ///< <stem>_2D_<n>.dat is on UNIT_FIELD + n

/// RESULT: NT rows by NR + 1 columns, stored column by column; (row, column) 1-based.
struct ResultTable {
    std::span<double> data;
    int nt = 0;
    double& operator()(int row, int column) const {
        return data[static_cast<std::size_t>(column - 1) * nt + (row - 1)];
    }
};

/// FIELD2D: 9 save numbers by NR radii by NZ depths, first index fastest; 1-based.
struct FieldTable {
    std::span<double> data;
    int nr = 0;
    double& operator()(int save, int radius, int depth) const {
        return data[(save - 1) + 9 * ((static_cast<std::size_t>(radius) - 1) +
                                      static_cast<std::size_t>(nr) * (depth - 1))];
    }
};

// Constants of the formulae: the program holds its decimal constants in single
// precision and computes in double, so the widened values are the ones used.
inline constexpr double PI_S = double(3.1415f);                  ///< pi as the program takes it
inline constexpr double TWO_PI_S = double(6.283f);               ///< 2 pi
inline constexpr double FOUR_PI_S = double(12.566f);             ///< 4 pi
inline constexpr double PI_QUARTER_S = double(3.1415f) / 4;      ///< pi / 4
inline constexpr double DAY_PI_S = common::SECONDS_PER_DAY * double(3.1415f);  ///< 86400 pi
inline constexpr double SHANK_PI_S = double(1.196f) * double(3.1415f);  ///< 1.196 pi (3.757233932522297)
using common::SECONDS_PER_DAY;

}  // namespace bhe
