// A pure fluid from its reference equation of state in Helmholtz form, read
// from a coefficient file: the Helmholtz energy and its derivatives, the
// thermodynamic properties, density from (T, p) in the stable phase, the
// saturation state, and viscosity and thermal conductivity.
//
// Units are SI: K, Pa, kg/m3, J/kg, J/(kg K), Pa s, W/(m K); the molar
// quantities of the equation of state are converted with the file's molar mass.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace property_data {

/// The reduced Helmholtz energy and its derivatives at (tau, delta): ideal
/// part (depends on delta only through ln delta) and residual part.
struct Helmholtz {
    double a0 = 0, a0_t = 0, a0_tt = 0;
    double ar = 0, ar_d = 0, ar_dd = 0, ar_t = 0, ar_tt = 0, ar_dt = 0;
};

/// A thermodynamic state with its properties (mass units).
struct FluidState {
    double T = 0;       ///< temperature, K
    double p = 0;       ///< pressure, Pa
    double rho = 0;     ///< density, kg/m3
    double h = 0;       ///< enthalpy, J/kg
    double s = 0;       ///< entropy, J/(kg K)
    double cp = 0;      ///< isobaric heat capacity, J/(kg K)
    double cv = 0;      ///< isochoric heat capacity, J/(kg K)
    double dpdrho = 0;  ///< (dp/drho)_T, Pa m3/kg
};

/// The two coexisting phases at one temperature.
struct Saturation {
    FluidState liquid;
    FluidState vapour;
    double T = 0;  ///< K
    double p = 0;  ///< Pa, from the vapour side
    double hvap() const { return vapour.h - liquid.h; }
};

/// Which root of p(T, rho) = p is wanted.
enum class Phase { stable, liquid, vapour };

class Fluid {
  public:
    /// Reads the coefficient file (JSON) of one fluid; stops with an
    /// exception naming the file when it cannot be read.
    explicit Fluid(const std::string& path);
    ~Fluid();
    Fluid(const Fluid&) = delete;
    Fluid& operator=(const Fluid&) = delete;

    const std::string& name() const { return name_; }
    double molar_mass() const { return M_; }       ///< kg/mol
    double gas_constant() const { return R_; }     ///< J/(mol K)
    double T_critical() const { return Tc_; }      ///< K
    double p_critical() const { return pc_; }      ///< Pa
    double rho_critical() const { return rhoc_; }  ///< kg/m3
    double T_triple() const { return Ttriple_; }   ///< K
    double T_reducing() const { return Tred_; }
    double rhomolar_reducing() const { return rhored_; }
    double acentric() const { return acentric_; }

    /// Reduced Helmholtz energy and derivatives at tau = T_red/T, delta = rho/rho_red (molar).
    Helmholtz alpha(double tau, double delta) const;

    /// All properties at temperature T (K) and density rho (kg/m3).
    FluidState state_Trho(double T, double rho) const;
    double pressure(double T, double rho) const;

    /// The state at (T, p): the stable phase, or the liquid or vapour root
    /// (which must exist, i.e. lie on the stable side of saturation); a
    /// bracketed Newton search that accepts only roots with dp/drho > 0.
    FluidState state_Tp(double T, double p, Phase phase = Phase::stable) const;

    /// Saturation at temperature T (triple point <= T < critical point):
    /// equal pressure and equal Gibbs energy, started from the ancillaries.
    Saturation saturation_T(double T) const;
    /// Saturation at pressure p (triple-point pressure <= p < critical pressure).
    Saturation saturation_p(double p) const;
    double p_triple() const;

    /// Dynamic viscosity (Pa s) and thermal conductivity (W/(m K)) at (T, rho).
    double viscosity(double T, double rho) const;
    double conductivity(double T, double rho) const;
    /// Dilute-gas viscosity (Pa s) at T.
    double viscosity_dilute(double T) const;

    /// Surface tension (N/m) at T from the file's correlation; 0 when absent.
    double surface_tension(double T) const;

    /// Shifts enthalpy and entropy so that the saturated liquid at T_ref gets
    /// h_ref (J/kg) and s_ref (J/(kg K)).
    void set_reference(double T_ref, double h_ref, double s_ref);

    /// Ancillary estimates: saturation pressure and densities (kg/m3) at T.
    double ancillary_p(double T) const;
    double ancillary_rho_liquid(double T) const;
    double ancillary_rho_vapour(double T) const;

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
    std::string name_;
    double R_ = 0, M_ = 0, Tred_ = 0, rhored_ = 0, Tc_ = 0, pc_ = 0, rhoc_ = 0;
    double Ttriple_ = 0, acentric_ = 0;
    double dh_ = 0, ds_ = 0;  ///< reference-state shifts, J/kg and J/(kg K)
    mutable std::map<double, Saturation> sat_p_cache_;
};

/// The stable state at (T, p), or, when `phase` does not exist there, the
/// saturated state of that phase at p (below the triple-point pressure the
/// triple-point liquid; above the critical pressure the single fluid state).
FluidState phase_state(const Fluid& f, double T, double p, Phase phase);

}  // namespace property_data
