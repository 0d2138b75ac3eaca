// The records of Brisol's fluid and rock property library.
//
// They hold the species data file (species, gas records, water vapour curve,
// specific-heat tables), the thermodynamic tables THERMO90, the real-gas
// factor tables ZGTABFELD and the relative-permeability and capillary-pressure
// tables SATTAB. One PropertyTables instance lives for the whole run in
// brisol::State (State::properties, allocated once on the heap) and is passed
// by reference to every property routine.
//
// Indexing follows brisol/model/records.h: a list indexed 1..n is an array
// of n elements with index i at [i - 1]; a list indexed 0..n has n + 1
// elements with index i at [i]. Texts are stored without trailing blanks.
#pragma once

#include <array>
#include <string>

#include "brisol/model/records.h"
#include "brisol/model/zero_page_table.h"

namespace brisol {

inline constexpr int MAXCOMP0 = 200;     ///< species of the "mol" block that are stored
inline constexpr int NGASSLOTS = 200;    ///< gas record slots 1..200 (slot 0 the default gas)
inline constexpr int MAXGASLINES = 100;  ///< lines of the "gas" block (slots 101..200)
inline constexpr int MAXWATROWS = 500;   ///< rows of the water vapour-pressure curve
inline constexpr int CPTABSIZE = 20000;  ///< places of the specific-heat table store
inline constexpr int NCPCODES = 100;     ///< components with a specific-heat code (one per component)
inline constexpr int NGASTABIDX = 101;   ///< components with a table directory entry
inline constexpr int IZSAT1 = 1500;      ///< places of the saturation curves
inline constexpr int IZGAS1 = 27000;     ///< places of the pressure-temperature tables
inline constexpr int ZGTABSIZE = 20000;  ///< places of the real-gas factor tables
inline constexpr int MAXSATROWS = 1000;  ///< rows of the saturation tables
inline constexpr int MAXDOMAINS = 100;   ///< rock-type domains (datasets)

/// Marker of an empty thermodynamic table place (single-precision -1.0E-10 widened).
inline constexpr double TABLE_MARKER = double(-1.0E-10f);

/// Built-in version date of the species data file: 6.2.2015.
inline constexpr int DATADATE_DAY = 6;
inline constexpr int DATADATE_MONTH = 2;
inline constexpr int DATADATE_YEAR = 2015;

/// Gas record fields, GASDATA[slot][field].
enum GasField : int {
    GAS_MOLMASS = 0,    ///< molar mass (g/mol)
    GAS_PCRIT = 1,      ///< critical pressure (Pa)
    GAS_TCRIT = 2,      ///< critical temperature (K)
    GAS_ACENTRIC = 3,   ///< acentric factor
    GAS_RHONORM = 4,    ///< standard density (kg/m3 at 1.0E5 Pa and 273.16 K)
    GAS_CP = 5,         ///< specific heat (J/(kg K))
    GAS_TABCODE = 6,    ///< table code of the specific-heat block and real-gas table
};

/// Table directory fields of a component, GASTABIDX[c - 1][field].
enum TableIndexField : int {
    CP_FIRST = 0,  ///< first place of the specific-heat table in CPTAB (1-based)
    CP_LAST = 1,   ///< last place of the specific-heat table
    CP_ROWS = 2,   ///< rows of the specific-heat table (pressures + 1); 0 = no table
    ZG_FIRST = 3,  ///< first place of the real-gas factor table in ZGTABFELD (1-based)
    ZG_LAST = 4,   ///< last place of the real-gas factor table
    ZG_COLS = 5,   ///< columns of the real-gas factor table (temperatures + 1); 0 = no table
};

/// State of a component in the reading of the gas specific heats.
enum class CpState : int { none = 0, waiting, read, no_data };

/// The species data file as read: species, gas records, vapour curve, specific heats.
struct SpeciesData {
    /// Species names of the "mol" block (10 characters); behind the NSPECIES
    /// species the job's components (NSPECIES + n), lower-cased.
    std::array<std::string, MAXCOMP0 + MAXCOMP> spezi;
    /// Molar masses of the species (g/mol), then of the components (kg/mol).
    std::array<double, MAXCOMP0 + MAXCOMP> molmasse{};
    int NSPECIES = 0;                          ///< species stored from the "mol" block
    /// Gas records: slot 0 the default gas of the flow model, 1..100 the job's
    /// components, 101..200 the lines of the "gas" block; fields as GasField.
    std::array<std::array<double, 7>, NGASSLOTS + 1> GASDATA{};
    std::array<std::string, NGASSLOTS + 1> GASNAME;  ///< names of slots 1..200 (10 characters)
    int NGASLINES = 0;                         ///< gas lines stored in slots 101, 102, ...
    /// Water vapour-pressure curve: [i][0] temperature (°C), [i][1] pressure (Pa).
    std::array<std::array<double, 2>, MAXWATROWS> WATPSAT{};
    int NWAT = 0;                              ///< rows of WATPSAT
    ZeroPageTable<double, CPTABSIZE> CPTAB;    ///< specific-heat tables (matrix layout, J/(kg K))
    int NCPPLACES = 0;                         ///< places of CPTAB in use
    /// Table directory of the components 1..101, fields as TableIndexField.
    std::array<std::array<int, 6>, NGASTABIDX> GASTABIDX{};
    std::array<std::string, NCPCODES> CPCODE;  ///< specific-heat block code of components 1..100 (3 characters)
    std::array<CpState, NCPCODES> CPSTATE{};   ///< reading state of components 1..100
};

/// Thermodynamic tables of the gas components (from the thermodynamic section).
struct THERMO90 {
    /// Saturation curves: n temperatures (°C, rising), then the n pressures (Pa).
    std::array<double, IZSAT1> SATTHERM{};
    /// Pressure-temperature tables: seven matrices (kinds 1..7) per component.
    std::array<double, IZGAS1> GASTHERM{};
    /// Per component: [c - 1][0] critical temperature (°C), [c - 1][1] critical pressure (Pa).
    std::array<std::array<double, 2>, MAXCOMP> CRITTP{};
    /// Solubility coefficients, SOLCOEF[row - 1][column - 1] (rows of the "loe" block).
    std::array<std::array<double, 6>, 6> SOLCOEF{};
    std::array<int, MAXCOMP> SATFIRST{};  ///< first place of the component's curve (1-based; 0 none)
    std::array<int, MAXCOMP> SATN{};      ///< points of the component's curve
    std::array<int, MAXCOMP> GASFIRST{};  ///< first place of the component's seven matrices (0 none)
    std::array<int, MAXCOMP> GASI{};      ///< columns of each matrix (temperatures + 1)
    std::array<int, MAXCOMP> GASJ{};      ///< rows of each matrix (pressures + 1)
    /// Linked component of a vaporable pair: the gas component of a liquid one and
    /// the liquid component of a gas one; 0 = none.
    std::array<int, MAXCOMP> PAIRLINK{};
    int NSATCOUNT = 0;   ///< saturation places counted by the count pass (-1: section not seen)
    int NGASCOUNT = 0;   ///< gas-table places counted by the count pass
    int NSATPLACES = 0;  ///< saturation places filled
    int NGASPLACES = 0;  ///< gas-table places filled
};

/// Real-gas factor tables of the gas components (matrix layout, pressures in Pa).
struct ZGTABFELD {
    ZeroPageTable<double, ZGTABSIZE> ZGVALUES;  ///< the tables, one after another
    int NZGPLACES = 0;                         ///< places in use
};

/// Relative-permeability and capillary-pressure tables of the rock-type domains.
struct SATTAB {
    std::array<double, MAXSATROWS> TABSW{};   ///< liquid (water) saturation of each row
    std::array<double, MAXSATROWS> TABPC{};   ///< capillary pressure of the row (bar); negative = missing
    std::array<double, MAXSATROWS> TABKRL{};  ///< liquid relative permeability; negative = missing
    std::array<double, MAXSATROWS> TABKRG{};  ///< gas (or oil) relative permeability; negative = missing
    std::array<int, MAXDOMAINS> TABFIRST{};   ///< first row of domain d
    std::array<int, MAXDOMAINS> TABLAST{};    ///< last row of domain d
    std::array<int, MAXDOMAINS> TABTYPE{};    ///< 0 table, 1 Brooks-Corey, 2 van Genuchten-Mualem
    int NDATASET = 0;                         ///< domains (datasets) read
    std::array<double, MAXDOMAINS> SWRES{};   ///< lower liquid-saturation limit of domain d
    std::array<double, MAXDOMAINS> SWGAS{};   ///< upper liquid-saturation limit of domain d
    std::array<double, MAXDOMAINS> SWGAS0{};  ///< upper limit as the table gives it
    std::array<double, MAXDOMAINS> SWGASMIN{};  ///< smallest positive fifth row value (surfactant)
    /// Capillary-pressure scale factor of domain d; element 101 holds the current
    /// cell's value of the scaling quantity, stored by the caller before a lookup.
    std::array<double, MAXDOMAINS + 1> PCSCALE{};
    double SWKRG0 = 1.0;       ///< lowest saturation with gas relative permeability <= 0
    double SATMARGIN = 0.01;   ///< saturation margin of the added rows
    int ICODEFLAG = -1;        ///< field-code flag: -1 at start-up, 1 once cells are marked
    int NCAPCELL = 0;          ///< cells active in both phases with capillary pressure on
};

/// Every record of the property library.
struct PropertyTables {
    SpeciesData SPECIES;                ///< the species data file
    ::brisol::THERMO90 THERMO90;        ///< thermodynamic tables
    ::brisol::ZGTABFELD ZGTABFELD;      ///< real-gas factor tables
    ::brisol::SATTAB SATTAB;            ///< relative permeability and capillary pressure
    int NGASEMPTY = 0;                  ///< gas density evaluations without gas content
};

}  // namespace brisol
