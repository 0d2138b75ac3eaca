// Observation-point series: one file per point (two heading lines, then one
// row per call with heads or pressures, face fluxes, source and sink rates
// and the point's concentrations) and observation.dat with the head of every
// point. Called by the coupled step after a completed part time step.
#pragma once

#include <span>
#include <string>

#include "brisol/model/face_areas.h"
#include "brisol/model/property_records.h"
#include "brisol/model/records.h"

namespace brisol {

/// Writes one row per observation point (the headings of every file first,
/// on the first call of the run) and one row of observation.dat (not in
/// gas-only runs); sets the headings flag STEUERCOM.OBSOUTZERO. Cell arrays
/// are indexed by cell m - 1; `phrnames` holds the M PHREEQC result column
/// names, `PHRCELLS` at least n_phreeq cell numbers. `work` receives the
/// gathered concentration values of a point, `obsrow` (cells + 1 elements)
/// the time and the head of every point; `areas` gives the face sections.
void OBSOUT(State& state, PropertyTables& pt, double time, std::span<const double> PL,
            std::span<const double> CREP, std::span<const double> QLX,
            std::span<const double> QLY, std::span<const double> QLZ,
            std::span<const double> Z, const FaceAreas& areas, std::span<double> work,
            std::span<const double> SW,
            std::span<const double> QGX, std::span<const double> QGY,
            std::span<const double> QGZ, std::span<const double> PG,
            std::span<const int> IBOUND, std::span<const int> IROCK,
            std::span<const double> CIMM, std::span<const double> PHRVAL,
            std::span<const int> PHRCELLS, std::span<const double> DRNLIST,
            std::span<const double> RIVLIST, std::span<const double> GHBLIST,
            std::span<const double> WELLLIST, std::span<const std::string> names,
            std::span<const std::string> phrnames, std::span<const double> CMOB,
            std::span<const int> rhoflag, double cinact, std::span<const double> DZ,
            std::span<double> obsrow);

}  // namespace brisol
