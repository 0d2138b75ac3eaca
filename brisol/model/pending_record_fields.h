// Program-wide values that the readers of name.rho set or read but that the
// control records (brisol/model/records.h) do not carry yet.
//
// STAND-IN: one instance lives in brisol::State (pending_fields) and is passed
// by reference to the readers that need it. When these fields move into the control
// records, this header and the extra argument of those readers go away.
#pragma once

#include <array>
#include <string>

namespace brisol {

/// Values of the option blocks and of the stress section that have no place
/// in the control records yet (see the header comment).
struct PendingRecordFields {
    // Pressure law of the liquid and of the oil (rhp block; STOFFDAT).
    double RHP_P0 = 0.0;         ///< first reference pressure (Pa; default 1)
    double RHP_PMAX = 0.0;       ///< second reference pressure (Pa; default 1)
    double RHP_RHO0 = 0.0;       ///< liquid density at RHP_P0 (kg/m3)
    double RHP_RHOMAX = 0.0;     ///< liquid density at RHP_PMAX (kg/m3)
    double RHP_ETA0 = 0.0;       ///< liquid viscosity at RHP_P0 (Pa s)
    double RHP_ETAMAX = 0.0;     ///< liquid viscosity at RHP_PMAX (Pa s)
    double RHP_OILRHO0 = 0.0;    ///< oil density at RHP_P0 (kg/m3)
    double RHP_OILRHOMAX = 0.0;  ///< oil density at RHP_PMAX (kg/m3)
    double RHP_OILETA0 = 0.0;    ///< oil viscosity at RHP_P0 (Pa s)
    double RHP_OILETAMAX = 0.0;  ///< oil viscosity at RHP_PMAX (Pa s)
    // Temperature law of the liquid and of the oil (rht block; STOFFDAT).
    double RHT_T0 = 0.0;         ///< first reference temperature (°C)
    double RHT_TMAX = 0.0;       ///< second reference temperature (°C)
    double RHT_RHO0 = 0.0;       ///< liquid density at RHT_T0 (kg/m3)
    double RHT_RHOMAX = 0.0;     ///< liquid density at RHT_TMAX (kg/m3)
    double RHT_ETA0 = 0.0;       ///< liquid viscosity at RHT_T0 (Pa s)
    double RHT_ETAMAX = 0.0;     ///< liquid viscosity at RHT_TMAX (Pa s)
    double RHT_OILRHO0 = 0.0;    ///< oil density at RHT_T0 (kg/m3)
    double RHT_OILRHOMAX = 0.0;  ///< oil density at RHT_TMAX (kg/m3)
    double RHT_OILETA0 = 0.0;    ///< oil viscosity at RHT_T0 (Pa s)
    double RHT_OILETAMAX = 0.0;  ///< oil viscosity at RHT_TMAX (Pa s)
    // Permeability function of salt (per block; STOFFDAT).
    double KEXP = 0.0;           ///< exponent of the permeability function of salt
    double SALTDENS = 0.0;       ///< salt density (kg/m3; default 2200)
    /// Step counter of the coupled step; counts only while not negative
    /// (preset -10000 by the start-up; 0 after a capital eps letter with transport).
    int ISTEPCNT = -10000;
    /// Option letters of the fracture model from the stress section (five
    /// characters, blank until the first stress period is read).
    std::string PTFOPTIONS = "     ";
};

}  // namespace brisol
