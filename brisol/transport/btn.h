// The basic transport package (.btn, MT3D 1.8 layout): BTNDEFINE reads the
// heading, units and package switches and prints the transport control values
// of the job file; BTNREAD reads the layer data, the inactive value, output
// control, save times, observation points and the mass-balance switch, makes
// the transport codes consistent with the flow model and prepares the initial
// concentrations.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "brisol/model/records.h"

namespace brisol {

/// Save times the basic transport file may list (MXPRS).
inline constexpr int MXPRS = 200;
/// Observation points the start-up's observation table holds.
inline constexpr int MAXOBS = 199;
/// The marker of a constant-concentration cell of the current stress period.
inline constexpr int ICBUND_CONSTANT = -999999991;

/// Records 1 to 5 of the basic transport file on `unit`; the listing echo of
/// the heading, the units, the weightings, the water, component, pressure and
/// heat data of STOFFDAT and the switched-on packages. With TRANS 'n' record 4
/// holds two words and the mass unit is "  kg".
void BTNDEFINE(State& state, int unit, int IOUT, std::array<bool, 4>& switches,
               std::string& timeunit, std::string& lengthunit, std::string& massunit,
               int& courantdomains, double& cno, double& cnoad, double& tstepctl, int N_ncomp,
               int N_comptot, char TRANS);

/// Records 6 to 19. DELRW/DELCW are the column and row widths per cell, DZ the
/// cell thickness, XCOL/YROW the column and row centres and ZCENTRE the
/// cell-centre elevations of the flow grid. The layer types go to `laytypes`
/// (NLAY values) and the geometry records 7 to 9 to `geometrywork`
/// (at least NCOL x NROW, NCOL and NROW values); both are work arrays only.
void BTNREAD(State& state, int unit, int NCOL, int NROW, int NLAY, std::span<const double> DELRW,
             std::span<const double> DELCW, std::span<const double> DZ, std::span<double> porosity,
             std::span<int> icbund, std::span<double> initconc, std::span<double> CONC,
             double& cinact, std::span<const double> YROW, std::span<const double> XCOL,
             std::span<const double> ZCENTRE, std::span<double> retardation, double& rmin,
             std::span<double> geometrywork, int savelimit, int& nsave,
             std::vector<double>& savetimes, std::vector<int>& obspoints,
             std::span<const int> IBOUND, std::span<int> laytypes);

/// The name of the mass summary file: in the mt3d.in layout the package file
/// opened last with ".MAS" in place of the extension of its file-name part
/// (appended when it has none); in the shell layout the job name + ".MAS" in
/// the input directory.
std::string mass_summary_name(const State& state);

}  // namespace brisol
