// Solubility of carbon dioxide in pure water after Spycher, Pruess and
// Ennis-King (2003): mutual solubilities from the equilibrium constants of
// water and CO2 and a Redlich-Kwong fugacity of the CO2-rich phase, valid
// for 12 to 100 degrees C and up to 60 MPa.
#pragma once

namespace property_data {

/// Mole fraction of CO2 in the aqueous phase at T (K) and p (Pa); the CO2-rich
/// phase is liquid when `liquid_co2` is set (below 31 degrees C above the CO2
/// saturation pressure), else gaseous.
double co2_mole_fraction_spycher(double T, double p, bool liquid_co2);

/// The same as a mass fraction of CO2 in the liquid (kg CO2 per kg solution).
double co2_mass_fraction_spycher(double T, double p, bool liquid_co2);

}  // namespace property_data
