// The working set of one pass of the component and heat reader IPINS3 over
// name.rho, shared by its block readers: the pass mode, the arrays of its
// argument list, the block status list and the dim marker list.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "brisol/model/component_pass_fields.h"
#include "brisol/model/substance_tables.h"
#include "brisol/model/records.h"
#include "brisol/model/pending_record_fields.h"

namespace brisol {

/// The blocks of IPINS3, numbered as in its block table.
enum Ipins3Block : int {
    BLK_NAM = 1,
    BLK_CCW,
    BLK_CIC,
    BLK_CMD,
    BLK_SP1,
    BLK_SP2,
    BLK_RC1,
    BLK_RC2,
    BLK_SHW,
    BLK_SHM,
    BLK_TEM,
    BLK_HCO,
    BLK_BUL,
    BLK_PIM,
    BLK_DIM,
    BLK_PHR,
    BLK_TCE,
    BLK_DX,
    BLK_DY,
    BLK_FRO,
    BLK_EOF
};
inline constexpr int IPINS3_BLOCKS = 21;

/// Block status values: still expected, met in this pass, not needed in this run.
inline constexpr int STATUS_EXPECTED = -1;
inline constexpr int STATUS_MET = 1;
inline constexpr int STATUS_NOT_NEEDED = 2;

/// Pass modes of IPINS3.
inline constexpr int PASS_FIRST = 1;
inline constexpr int PASS_MAIN = 0;
inline constexpr int PASS_REDUCED = -1;

/// The arrays and values of one IPINS3 call (argument numbers of IPINS3 in brackets).
struct Ipins3Pass {
    State& state;
    const PendingRecordFields& pending;
    ComponentPassFields& fields;
    SpeciesTables species;              ///< species and gas records of the species data file
    int mode = PASS_MAIN;               ///< [1] pass mode
    std::span<std::string> names;       ///< [2] component names (70 characters)
    std::span<double> conc;             ///< [3] concentrations, temperature last
    std::span<double> diffus;           ///< [4] diffusion; temperature slice: heat conductivity
    std::span<double> sorp1;            ///< [5] first sorption; temperature slice: heat of water
    std::span<double> sorp2;            ///< [6] second sorption; temperature slice: heat of matrix
    std::span<double> rate1;            ///< [7] first-order rates
    std::span<double> rate2;            ///< [8] second-order rates
    int isothm = 0;                     ///< [9] sorption type of the reaction package
    int ireact = 0;                     ///< [10] reaction type of the reaction package
    std::string_view rhoname;           ///< [11] name of name.rho, for messages
    std::span<double> bulkdens;         ///< [12] bulk density per layer (kg/m3)
    std::span<double> porimm;           ///< [13] porosity of the immobile part
    std::span<double> cimm;             ///< [14] immobile concentrations
    std::span<double> dimtrans;         ///< [15] mobile-immobile transfer coefficients
    std::span<int> lmphreeq;            ///< [16] PHREEQC cell index
    std::span<double> phrvalues;        ///< [17] PHREEQC start values, one slice per name
    std::span<double> work;             ///< [18] work array: new x, then y increments; row buffer
    std::span<std::string> namephreeq;  ///< [19] PHREEQC names (100 characters)
    std::span<double> zcentre;          ///< [20] cell-centre elevation of the flow grid
    std::span<double> thick;            ///< [21] cell thickness of the flow grid
    std::span<int> cellcodes;           ///< [22] flow and transport codes, then temperature codes
    std::span<double> dxcell;           ///< [23] x increment of the flow grid
    std::span<double> dycell;           ///< [24] y increment of the flow grid
    std::span<double> sc1;              ///< [25] first storage array of the flow grid
    std::span<double> sc2;              ///< [26] second storage array of the flow grid
    std::span<int> tcemarker;           ///< [27] marker array of the temperature cell codes
    std::span<double> tfreeze;          ///< [28] freezing temperature (°C)

    int unit = 600;                           ///< unit of name.rho
    std::array<int, IPINS3_BLOCKS> status{};  ///< status of block b at [b - 1]
    std::array<int, MAXCOMP> dimmarker{};     ///< dim marker of component n at [n - 1]
    bool dxdy_met = false;                    ///< a dx or dy block was met in this pass
    bool end_of_file = false;                 ///< a block reader met the end of name.rho

    int& block_status(Ipins3Block b) { return status[static_cast<std::size_t>(b - 1)]; }
    std::size_t ncell() const { return static_cast<std::size_t>(state.STEUERCOM.NCELL); }
    bool heat_on() const { return state.STEUERCOM.IHEAT > 0; }
    bool immobile_on() const { return state.STEUERCOM.IDUAL == 1; }
};

/// Slice n (from 1) of a per-quantity array: cells NCELL (n - 1) + 1 to NCELL n.
std::span<double> quantity_slice(const Ipins3Pass& p, std::span<double> array, int n);

/// A line of a field block that is passed over: column 1 is c, C, e, E or *.
bool is_skipped_block_line(std::string_view line);

/// Reads the next data line of a one-field or per-component block: lines
/// beginning with c, C, e, E or * are passed over; a header line is given
/// back. Returns false at the header (block ends) or at the end of name.rho
/// (then end_of_file is set).
bool next_block_line(Ipins3Pass& p, std::string& line, int& row);

/// The form error of a "beginn" line whose form letter is not one the block
/// accepts (console, then listing), then a wait for a typed line.
void report_form_error(Ipins3Pass& p, int component, int row, char letter);

/// The blocks of the main pass (component_field_blocks.cpp).
void read_component_block(Ipins3Pass& p, Ipins3Block block);
void read_pim_block(Ipins3Pass& p);

/// The heat and grid blocks (heat_grid_blocks.cpp).
void read_heat_block(Ipins3Pass& p, Ipins3Block block);
void read_bul_block(Ipins3Pass& p);
void read_tce_block(Ipins3Pass& p);
void read_increment_block(Ipins3Pass& p, Ipins3Block block);
void update_flow_grid(Ipins3Pass& p);

/// The phr block of the main pass (phreeqc_cell_data.cpp).
void read_phr_block(Ipins3Pass& p);

}  // namespace brisol
