// Probes with circulating water: the U-tube (u) and coaxial (k) solutions and
// the heat transfer coefficient of water in a pipe or an annulus.
#pragma once

#include <cmath>
#include <span>

#include "bhe-analytic/analytic_records.h"

namespace bhe {

/// Heat transfer coefficient of water, W/(m2 K), after the short forms of
/// Gnielinski's correlation (turbulent) and the VDI laminar forms: flow m3/s,
/// hydraulic diameter and length m, area m2, mean water temperature °C;
/// d_out, d_in the annulus diameters (d_in <= 0: a plain pipe).
double WUEROHR(double flow, double d_h, double area, double T, double d_out, double d_in,
               double length);

/// The closed-form solution of one pass: the constants of the two water
/// channels' temperatures along the probe, z from 0 down to -L.
struct ProbeSolution {
    double H = 0;       ///< capacity flow of the water, W/K
    double w = 0;       ///< conductance between the two channels per metre, W/(m K)
    double D = 0;       ///< conductance between the water and the undisturbed ground, W/(m K)
    double lambda1 = 0, lambda2 = 0;  ///< exponents, 1/m
    double A1 = 0, A2 = 0;            ///< coefficient ratios
    double c1_bottom = 0;             ///< c1 e^(-lambda1 L), K
    double c2 = 0;                    ///< constant of the solution, K
    double kappa = 0;                 ///< 0.5 for the U-tube, 1 for the coaxial probe
    double f_x = 0, f_z = 0;          ///< terms of the U-tube's M(z) (0 for coaxial)
    bool u_tube = true;
    double T0 = 0, GRAD = 0, L = 0;   ///< surface temperature °C, gradient K/m, length m

    double c1() const { return c1_bottom * std::exp(lambda1 * L); }  ///< constant c1, K
    double c0() const { return A1 * c1(); }                         ///< constant c0, K

    /// Temperature of the injection channel (the water from the inlet) at depth z <= 0.
    double T_inj(double z) const;
    /// Temperature of the outlet channel at depth z <= 0.
    double T_aus(double z) const;
    double outlet() const;  ///< outlet temperature, °C
    double bottom() const;  ///< temperature at the bottom of the probe, °C
};

/// One pass of solution u or k at time t (s) with the mean water temperatures
/// of the injection and outlet channels (°C) entering the heat transfer.
ProbeSolution probe_pass(const ANAPARAM& p, const GroundQuantities& g, double t, double T_i_mean,
                         double T_o_mean);

/// Largest number of passes of one time step before the means are taken as they are.
inline constexpr int MAX_PROBE_PASSES = 200;

/// The branch of ANALOES for solutions u and k: power, outlet and bottom
/// temperature per time into RESULT, the last pass's profile on UNITTEMP.
void circulating_water_solution(const ANAPARAM& p, const GroundQuantities& g,
                                common::UnitTable& units, std::span<const double> TIME,
                                const ResultTable& RESULT);

}  // namespace bhe
