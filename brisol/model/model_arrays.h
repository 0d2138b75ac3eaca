// FELDDESK: Brisol's table of model arrays (cell, list and work arrays).
//
// Every array is allocated by the start-up from the grid size, the number of
// transported quantities, the phase model, the switches and the package
// counts, and lives for the whole run; an array the job does not need has one
// element, so every array exists and can be passed. The transport arrays of
// a liquid run without transport start with one element and get their full
// length once, before a transport package or a transport start time needs
// them (array_allocation.h). Routines receive the arrays they need as
// std::span arguments (a slice such as "from element N + 1" is passed as the
// subspan starting there). Arrays of length N hold one
// value per cell (column fastest, then row, then layer); a multiple of N holds
// blocks of N; NC = N x N_comptot holds one block per transported quantity,
// the temperature last. Element [k - 1] of a vector is element k of the array.
// The entry number of each array is its position in the table.
//
// Symbols of the lengths: N = NCELL, NC = NCELLCOMP, T = N_comptot; the rest
// are fields of the control records (brisol/model/records.h).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace brisol {

/// Values of one probe block of PROBEDATA: six per layer and six after the
/// last one, for the larger of the model's and the probe files' layer counts,
/// but never fewer than five layers: positions 0, 6, 12, 18 and 24 carry the
/// probe file's period, layer count, radius and temperature range.
inline int probe_block_length(int nlay, int nlaycopy) {
    return 6 * (std::max(std::max(nlay, nlaycopy), 4) + 1);
}

struct FELDDESK {
    /// Entry 4: component names; CHARACTER*70 entries (blank-padded), length 100.
    std::vector<std::string> COMPNAMES;
    /// Entry 120: longitudinal dispersivity; length 2 N.
    std::vector<double> ALDISP;
    /// Entry 117: bottom of each cell, turned into the cell thickness by the thickness check;
    /// length N.
    std::vector<double> THICK;
    /// Entry 116: role given by the routines that receive it; length NROW x NCOL x T.
    std::vector<double> FELD116;
    /// Entry 132: recharge layer of each vertical column, two blocks (block 1 the
    /// layer the recharge enters, block 2 the layer found for the period); length 2 x NROW x NCOL.
    std::vector<int> IRCH;
    /// Entry 81: vertical conductance (two blocks of N, the second the base one); length 2 N with
    /// the per-cell property update (JOBCTL 99), else N, or NLAY where leakance_per_layer is on.
    std::vector<double> VCONT;
    /// VCONT holds one value a layer, element k - 1 for layer k: on once
    /// compact_leakance has found every cell of each layer holding the same
    /// bits (LayerValues reads both forms).
    bool leakance_per_layer = false;
    /// Entry 65: mobile concentrations, level 2; length NC.
    std::vector<double> FELD065;
    /// Entry 64: mobile concentrations, level 3; length 3 NC.
    std::vector<double> FELD064;
    /// Entry 63: mobile concentrations (temperature last); length NC.
    std::vector<double> CONC;
    /// Entry 62: mobile concentrations, level 1 (four further arrays beside CONC); length NC.
    std::vector<double> FELD062;
    /// Entry 103: recharge concentrations, one value per row and column for each
    /// transported quantity; length NROW x NCOL x T.
    std::vector<double> CRCH;
    /// Entry 114: x increment of every cell (the extent toward the next row); length N, or
    /// NROW, one value a row, where widths_per_cell is off.
    std::vector<double> DXCELL;
    /// Entry 113: y increment of every cell (the extent toward the next column); length N, or
    /// NCOL, one value a column, where widths_per_cell is off.
    std::vector<double> DYCELL;
    /// DXCELL and DYCELL hold one value a cell; off once compact_cell_widths has
    /// turned them into one value a row and one a column (CellWidths reads both forms).
    bool widths_per_cell = true;
    /// Entry 112: molecular diffusion coefficients; temperature slice: heat conductivity; length NC
    /// + N.
    std::vector<double> DIFFUS;
    /// Entry 110: maximum evapotranspiration rate of each column, as the stress-period input
    /// prepares it; length NROW x NCOL with evapotranspiration, else 1.
    std::vector<double> FELD110;
    /// Entry 109: evapotranspiration extinction depth of each column; length NROW x NCOL with
    /// evapotranspiration, else 1.
    std::vector<double> FELD109;
    /// Entry 52: water pressure (current heads or pressures); length N.
    std::vector<double> HNEW;
    /// Entry 51: water pressure, level 1 (heads or pressures of the previous time step); length N.
    std::vector<double> HOLD;
    /// Entry 108: permeability, four blocks of N (the second the base permeability, the third
    /// and fourth: pressure multiplier and thermal addition); length 4 N with the per-cell
    /// property update (JOBCTL 99), else N.
    std::vector<double> PERM;
    /// Entry 135: cell codes: flow and transport codes, temperature codes, fracture codes, saved
    /// flow codes (four blocks of N); length 4 N with the per-cell property update (JOBCTL 99),
    /// which alone uses the fracture and saved flow codes, else 2 N.
    std::vector<int> CELLCODES;
    /// Entry 133: evapotranspiration layer of each column (IEVT, 1 until the package reads
    /// it); length NROW x NCOL with evapotranspiration, else 1.
    std::vector<int> IAREA2;
    /// Entry 105: role given by the routines that receive it; length 13.
    std::vector<double> FELD105;
    /// Entry 95: role given by the routines that receive it; length 7.
    std::vector<double> FELD095;
    /// Entry 92: role given by the routines that receive it; length 1.
    std::vector<double> FELD092;
    /// Entry 107: role given by the routines that receive it; length 1.
    std::vector<double> FELD107;
    /// Entry 131: integer cell table, 12 values per cell; length 12 N.
    std::vector<int> ICELL12;
    /// Entry 129: integer cell work array (also handed to the well package); length N.
    std::vector<int> ICELLWK;
    /// Entry 73: start values: start heads (first block of N), start temperatures (second block);
    /// length 2 N with heat, else N; after the start-up one element, the value of every cell,
    /// where all cells start from the same value (release_uniform_start_values).
    std::vector<double> STRT;
    /// Entry 50: water pressure, level 4 (filled by the initial PHREEQC state), the
    /// liquid pressure at the start of the time step; length N. Where hold_keeps_step_start
    /// is on, it is written only in a step of several part steps (liquid_step_start).
    std::vector<double> FELD050;
    /// On in a run whose HOLD keeps the start-of-step liquid pressure until the step's
    /// end (release_step_start_level): the last part step leaves HOLD at its start, the
    /// level copies refill it.
    bool hold_keeps_step_start = false;
    /// Where hold_keeps_step_start is on: the run's start level, which its first step
    /// starts from, has the bits the start heads give (start_level_from_heads); until
    /// the first step's end.
    bool start_from_heads = false;
    /// Where the liquid pressure at the start of the time step lies (liquid_step_start).
    enum class StepStart : unsigned char {
        FELD050,  ///< FELD050, written at each step's end
        HOLD,     ///< HOLD, until a part step ends before the step's end
        HEADS,    ///< nowhere: the run's start level, formed from the start heads after the coupled step
        BUFF,     ///< BUFF, where those were formed after the coupled step
    };
    StepStart step_start = StepStart::FELD050;
    /// Entry 49: water pressure, level 2 (four further water-pressure arrays beside HNEW; HOLD is
    /// level 1); between the coupled step and the end of a step the time-step driver keeps the
    /// liquid head field in it; while the solve of a liquid run that shares its solver vectors
    /// runs, it holds the preconditioned residual (shared_solver_vectors); length N.
    std::vector<double> FELD049;
    /// Entry 48: water pressure, level 3: written with the other levels, read by no routine;
    /// one element.
    std::vector<double> FELD048;
    /// Entry 106: effective porosity of the transport model; length N, or NLAY, one value
    /// a layer, where porosity_per_cell is off.
    std::vector<double> FELD106;
    /// FELD106 holds one value a cell; off once compact_layer_values has turned it into
    /// one value a layer (LayerValues reads both forms). So for SC1 and SC2.
    bool porosity_per_cell = true;
    /// Entry 104: first-order reaction rates; length NC.
    std::vector<double> RATE1;
    /// Entry 102: second-order reaction rates; length NC.
    std::vector<double> RATE2;
    /// Entry 101: recharge of each vertical column (per model time unit), two
    /// blocks: block 1 used by the flow rows, block 2 the base recharge of the
    /// period (rate times cell area), written from the first period whose
    /// recharge is cyclic on (until then block 1 holds the base and the pages
    /// of block 2 stay with the system); length 2 x NROW x NCOL.
    std::vector<double> RECH;
    /// Entry 100: second concentration array; length NC.
    std::vector<double> CONC2;
    /// Entry 99: bulk density per layer; length NLAY.
    std::vector<double> BULKDENS;
    /// Entry 97: primary storage; length N, or NLAY where sc1_per_cell is off.
    std::vector<double> SC1;
    bool sc1_per_cell = true;
    /// Entry 96: secondary storage (the porosity term) and its base block; length 2 N with the
    /// per-cell property update (JOBCTL 99), else N, or NLAY where sc2_per_cell is off.
    std::vector<double> SC2;
    bool sc2_per_cell = true;
    /// Entry 94: first sorption parameters; temperature slice: specific heat of water; length NC.
    std::vector<double> SORP1;
    /// Entry 93: second sorption parameters; temperature slice: specific heat of the matrix; length
    /// NC.
    std::vector<double> SORP2;
    /// Entry 91: evapotranspiration surface elevation of each column; length NROW x NCOL with
    /// evapotranspiration, else 1.
    std::vector<double> FELD091;
    /// Entry 90: elements 1 to N: the connection factors of the faces to the next row (one
    /// value a layer on a grid without barriers, connection_factors_per_layer); elements N + 1
    /// onward: the pat table, the four path-dependent dispersivity values of each stress period
    /// (value c of period n at element N + (c - 1) x NPERmod + n), written by IPINS2 and read by
    /// the stress-period input; length N + 4 x NPERmod.
    std::vector<double> FELD090;
    /// Entry 89: the connection factors of the faces to the next column (one value a layer on
    /// a grid without barriers, connection_factors_per_layer); length N.
    std::vector<double> FELD089;
    /// Entry 87: top of each cell, turned into the cell-centre elevation by the thickness check;
    /// length N.
    std::vector<double> ZCENTRE;
    /// Entry 86: ratio of horizontal transverse to longitudinal dispersivity per layer; length
    /// NLAY.
    std::vector<double> TRPT;
    /// Entry 85: ratio of vertical transverse to longitudinal dispersivity per layer; length NLAY.
    std::vector<double> TRPV;
    /// The velocities VXL, VYL, the diagonals SVALUES and the solver vectors
    /// SYSVEC2, 3, 5 and 8 hold one element until the time steps begin
    /// (populate_step_arrays), in a run whose start-up reads none of them.
    bool step_arrays_deferred = false;
    /// Their lengths, noted while they hold one element (VXL, VYL, SVALUES,
    /// SYSVEC8, SYSVEC2, SYSVEC3, SYSVEC5).
    std::array<std::size_t, 7> step_array_lengths{};
    /// Entry 44: liquid face velocity x; length N.
    std::vector<double> VXL;
    /// Entry 82: column widths; length NCOL.
    std::vector<double> DELR;
    /// Entry 45: mobile concentrations, level 4 (filled by the initial PHREEQC state); length NC.
    std::vector<double> FELD045;
    /// Entry 43: liquid face velocity y; length N.
    std::vector<double> VYL;
    /// Entry 42: liquid face velocity z; length N.
    std::vector<double> VZL;
    /// Entry 83: row widths; length NROW.
    std::vector<double> DELC;
    /// Entry 39: role given by the routines that receive it; length 3 NC.
    std::vector<double> FELD039;
    /// Entry 76: scratch buffer of the flow and transport readers (received twice by several of
    /// them); the previous head field after a step; in a liquid run that shares its solver
    /// vectors the search direction while the coupled step runs; length NC.
    std::vector<double> BUFF;
    /// Entry 80: first liquid interface-conductance array: the face flow areas towards the next
    /// row, which the face-section step fills. Of the table's two blocks of N only the second is
    /// filled and read: the array holds that block alone; length N.
    std::vector<double> COND1;
    /// Entry 79: second liquid interface-conductance array (next column), its second block; length N.
    std::vector<double> COND2;
    /// Entry 78: third liquid interface-conductance array (next layer), its second block; length N.
    std::vector<double> COND3;
    /// COND1..3 are not held (one element each): their readers form the face
    /// cross-sections from THICK, the cell widths, PERM and IBOUND at full
    /// thickness, or where thin_cells is held at the saturated thicknesses
    /// HINPUT (release_face_areas; FaceAreas reads them).
    bool faces_from_geometry = false;
    /// Where the faces are formed at saturated thicknesses (flow-mode letter
    /// 'u'): one bit a cell, bit c % 64 of word c / 64 (0-based), set where
    /// the cell's thickness as TRANSPART last formed it is below THICK, for
    /// cells of every code; TRANSPART writes it with HINPUT. Empty otherwise.
    std::vector<std::uint64_t> thin_cells;
    /// Entry 77: input heads as read; used by the initial state, which clears it at the start of
    /// its stage C; then the saturated thickness (TRANSPART); written to and read from the
    /// restart file; length N, or one element where thickness_from_codes is on.
    std::vector<double> HINPUT;
    /// HINPUT is not held (one element): every cell's saturated thickness is THICK where
    /// IBOUND != 0 and 0 elsewhere (release_full_thickness; saturated_thickness reads it).
    bool thickness_from_codes = false;
    /// Entry 126: integer layer table, 13 values per layer; length 13 NLAY.
    std::vector<int> LAYINFO;
    /// Entry 75: horizontal anisotropy per layer; length NLAY.
    std::vector<double> TRPY;
    /// Entry 128: block 1: saturation-suppression marks; block 2: budget zone number of each cell
    /// (written by IPINS2 from element N + 1, read by the zone budget); length 2 N.
    std::vector<int> FELD128;
    /// Entry 127: PHREEQC cell index (first N) and a second block of N; length 2 N.
    std::vector<int> lmphreeq;
    /// Entry 37: role given by the routines that receive it; length NC.
    std::vector<double> FELD037;
    /// Entry 36: role given by the routines that receive it; length NC.
    std::vector<double> FELD036;
    /// Entry 72: porosity of the immobile region; length N.
    std::vector<double> PORIMM;
    /// Entry 124: rock-type domain number of each cell (first N), further blocks of N; length 3 N
    /// (N in a liquid model), or one element, domain 1, in a liquid run without transport
    /// (release_rock_domains).
    std::vector<int> RPDOM;
    /// Entry 10: PHREEQC start values: one slice of n_phreeq values per PHREEQC name, then a second
    /// set of the same size; length 2 x NPHREEQ x n_phreeq.
    std::vector<double> PHRVALUES;
    /// Entry 3: PHREEQC names; CHARACTER*100 entries (blank-padded), length NPHREEQ when above 1,
    /// else 1.
    std::vector<std::string> namephreeq;
    /// Entry 15: budget table: (3 x N-comptot + 12) values per budget zone 0 to MAXBUDGET; length
    /// (3 T + 12) x (MAXBUDGET + 1).
    std::vector<double> BUDTAB;
    /// Entry 121: budget zone index list, one per zone 0 to MAXBUDGET; length MAXBUDGET + 1.
    std::vector<int> BUDZONEIDX;
    /// Entry 13: role given by the routines that receive it; length 54.
    std::vector<double> FELD013;
    /// Entry 34: well work table, 9 rows per well number; length 9 x MAXWELLNO (1 x 1 when
    /// MAXWELLNO is 0).
    std::vector<double> WELLWORK;
    /// Entry 70: latent-heat work array of freezing; length N.
    std::vector<double> HEATWK;
    /// Entry 69: freezing temperature of each cell; length N.
    std::vector<double> TFREEZE;
    /// Entry 71: mobile-immobile transfer coefficients; length NC.
    std::vector<double> DIMTRANS;
    /// Entry 20: immobile concentrations (temperature last); length NC.
    std::vector<double> CIMM;
    /// Entry 19: immobile concentrations, level 1 (four further arrays beside CIMM); length NC.
    std::vector<double> FELD019;
    /// Entry 18: immobile concentrations, level 4 (filled by the initial PHREEQC state); length NC.
    std::vector<double> FELD018;
    /// Entry 17: immobile concentrations, level 2; length NC.
    std::vector<double> FELD017;
    /// Entry 16: immobile concentrations, level 3; length NC.
    std::vector<double> FELD016;
    /// Entry 84: well list, N-comptot + 23 values per well; length (T + 23) x MXWELL.
    std::vector<double> WELLLIST;
    /// Entry 68: probe well layer data, 6 x NLAY + 6 values per probe well; length (6 NLAY + 6) x
    /// NPROBE.
    std::vector<double> PROBEDATA;
    /// Entry 67: probe well values per stress period, 20 per period and probe well (plus one);
    /// length 20 x NPERmod x (NPROBE + 1).
    std::vector<double> PROBEPER;
    /// Entry 119: general-head boundary list, N-comptot + 7 values per cell; length (T + 7) x
    /// MXBND.
    std::vector<double> GHBLIST;
    /// Entry 118: second general-head boundary list; length (T + 7) x MXBND.
    std::vector<double> GHBLIST2;
    /// Entry 115: constant-head list, 15 values per cell; length 15 x MXCHD.
    std::vector<double> CHDLIST;
    /// Entry 111: drain list, N-comptot + 7 values per cell; length (T + 7) x MXDRN.
    std::vector<double> DRNLIST;
    /// Entry 98: river list, N-comptot + 7 values per cell; length (T + 7) x MXRIVR.
    std::vector<double> RIVLIST;
    /// Entry 88: calibration points, 3 values each; length 3 x NCALPT.
    std::vector<double> CALLIST;
    /// Entry 74: flow barrier list, 5 values per barrier; length 5 x number of barriers.
    std::vector<double> BARRIERS;
    /// Entry 40: face array of the flow system; length NFACE (3 N; 6 N for two-phase).
    std::vector<double> FACE1;
    /// Entry 38: second face array of the flow system; length NFACE2.
    std::vector<double> FACE2;
    /// Entry 66: values of the sparse matrix storage; also a work array of the component reader;
    /// length NMAT, 7 N + 1 for a liquid run without the transport arrays (its flow rows alone;
    /// a transport start time extends it to NMAT), N where that run writes its rows into the
    /// solver's banded arrays (the rows' diagonals; banded_liquid_rows).
    std::vector<double> SVALUES;
    /// Entry 136: column indices of the sparse matrix storage; also the work table of the
    /// observation-name check and of the numbering of the result-file headers; length as SVALUES,
    /// one element where the rows go to the solver's banded arrays.
    std::vector<int> ICOLIDX;
    /// Entry 47: vector of the flow system (one value per unknown); length NUNK, one element in a
    /// liquid run that shares its solver vectors (shared_solver_vectors).
    std::vector<double> SYSVEC7;
    /// Entry 46: vector of the flow system (one value per unknown): the fresh-water head field
    /// after a step; in a liquid run that shares its solver vectors the solver's residual while
    /// the coupled step runs; length NUNK.
    std::vector<double> SYSVEC8;
    /// Entry 58: vector of the flow system (one value per unknown); length NUNK, one element in a
    /// liquid run that shares its solver vectors.
    std::vector<double> SYSVEC1;
    /// Entry 57: vector of the flow system (one value per unknown); length NUNK.
    std::vector<double> SYSVEC2;
    /// Entry 56: vector of the flow system (one value per unknown); length NUNK.
    std::vector<double> SYSVEC3;
    /// Entry 55: vector of the flow system (one value per unknown); length NUNK, one element in a
    /// liquid run that shares its solver vectors.
    std::vector<double> SYSVEC4;
    /// Entry 54: vector of the flow system (one value per unknown); length NUNK.
    std::vector<double> SYSVEC5;
    /// Entry 53: vector of the flow system (two values per unknown: the search direction and the
    /// shadow search direction); length 2 NUNK, NUNK for a liquid run without transport, which
    /// solves symmetric systems only, one element where that run shares its solver vectors.
    std::vector<double> SYSVEC6;
    /// Entry 41: auxiliary vector of the flow system; length liquid NAUX, gas NAUX, two-phase 2
    /// NUNK; one element in a liquid run that shares its solver vectors.
    std::vector<double> SYSAUX;
    /// Entry 130: the flow numbering. Liquid: the row of each cell (1-based, 0 where it has
    /// none), length N; gas: the six neighbour lists (the neighbour's row, 0 where none), length
    /// 6 x NFLOWCELL; two-phase (numbered in ICELL12): one element.
    std::vector<int> IFACE6;
    /// Entry 134: boundary codes of the cells (liquid first, then gas); length liquid N, gas 2 N,
    /// two-phase 5 NUNK.
    std::vector<int> IBOUND;
    /// Entry 61: phase concentration array; length liquid NC, gas NC + N, two-phase NC + N.
    std::vector<double> PHASECONC1;
    /// Entry 60: phase concentration array; length liquid NC, gas NC + N, two-phase NC + N.
    std::vector<double> PHASECONC2;
    /// Entry 59: phase concentration array; length liquid NC, gas NC + N, two-phase NC + N.
    std::vector<double> PHASECONC3;
    /// Entry 33: gas (or oil) pressure; length liquid 1, gas N, two-phase N.
    std::vector<double> PGAS;
    /// Entry 32: gas pressure, level 1 (four further gas-pressure arrays beside PGAS); length
    /// liquid 1, gas N, two-phase N.
    std::vector<double> FELD032;
    /// Entry 31: gas pressure, level 2; length liquid 1, gas N, two-phase N.
    std::vector<double> FELD031;
    /// Entry 30: gas pressure, level 3; length liquid 1, gas N, two-phase N.
    std::vector<double> FELD030;
    /// Entry 29: gas pressure, level 4 (filled by the initial PHREEQC state); length liquid 1, gas
    /// N, two-phase N.
    std::vector<double> FELD029;
    /// Entry 23: gas face velocity x; length liquid 1, gas N, two-phase N.
    std::vector<double> VXG;
    /// Entry 22: gas face velocity y; length liquid 1, gas N, two-phase N.
    std::vector<double> VYG;
    /// Entry 21: gas face velocity z; length liquid 1, gas N, two-phase N.
    std::vector<double> VZG;
    /// Entry 28: water saturation; length liquid 1, gas 1, two-phase N.
    std::vector<double> SWAT;
    /// Entry 26: water saturation, level 2; length liquid 1, gas 1, two-phase N.
    std::vector<double> FELD026;
    /// Entry 27: water saturation, level 1 (four further arrays beside SWAT); length liquid 1, gas
    /// 1, two-phase N.
    std::vector<double> FELD027;
    /// Entry 25: water saturation, level 3; length liquid 1, gas 1, two-phase 2 N.
    std::vector<double> FELD025;
    /// Entry 24: water saturation, level 4 (filled by the initial PHREEQC state); length liquid 1,
    /// gas 1, two-phase N.
    std::vector<double> FELD024;
    /// Entry 35: the face flows of the previous write-back, which no routine reads; one element.
    std::vector<double> FELD035;
    /// Entry 9: mobile PHREEQC concentrations; length T x n_phreeq.
    std::vector<double> PHRCMOB;
    /// Entry 7: second mobile PHREEQC concentration array; length T x n_phreeq.
    std::vector<double> PHRCMOB2;
    /// Entry 5: water saturation handed to PHREEQC; length N.
    std::vector<double> PHRCELLWK;
    /// Entry 2: lines of the PHREEQC template; CHARACTER*100 entries (blank-padded), length 2 x
    /// NPHRLINE.
    std::vector<std::string> PHRLINES;
    /// Entry 12: selected-output values; length MXSELCOL.
    std::vector<double> SELVALUE;
    /// Entry 1: PHREEQC selected-output column names; CHARACTER*20 entries (blank-padded), length
    /// MXSELCOL.
    std::vector<std::string> SELNAME;
    /// Entry 123: PHREEQC cell list, two entries per PHREEQC cell; length 2 x n_phreeq.
    std::vector<int> PHRCELLS;
    /// Entry 122: selected-output column index list; length MXSELCOL.
    std::vector<int> SELINDEX;
    /// Gas pressure of each PHREEQC cell (atm); length n_phreeq.
    std::vector<double> PHRPP;
    /// Gas volume of each PHREEQC cell; length n_phreeq.
    std::vector<double> PHRVP;
    /// Entry 8: immobile PHREEQC concentrations; length T x n_phreeq.
    std::vector<double> PHRCIMM;
    /// Entry 6: second immobile PHREEQC concentration array; length T x n_phreeq.
    std::vector<double> PHRCIMM2;
    /// Entry 11: selected-output values of the immobile region; length MXSELCOL when IDUAL is 1.
    std::vector<double> SELVALIMM;
    /// Entry 14: dissolved-gas work array; length N when ICOMPBOTH > 0.
    std::vector<double> DISSGAS;

    /// Memory-demand tally: element counts added at the allocation steps; the
    /// demand in megabytes is (MEMSUM1 + MEMSUM2) x 8 / 1.0E6 + 2.
    double MEMSUM1 = 0.0;
    double MEMSUM2 = 0.0;
};

/// Clears the common set of model arrays (every element to 0). THICK and
/// COMPNAMES are passed, as the table's order has them, but not changed;
/// NPERmod is passed for the length of FELD090 (N + 4 x NPERmod).
void ZEROALL(std::span<double> THICK, std::span<double> FELD116, std::span<int> IRCH,
             std::span<double> VCONT, std::span<double> FELD065, std::span<double> FELD064,
             std::span<double> CONC, std::span<double> FELD062, std::span<double> CRCH,
             std::span<double> DXCELL, std::span<double> DYCELL, std::span<double> DIFFUS,
             std::span<double> FELD110, std::span<double> FELD109, std::span<double> HNEW,
             std::span<double> HOLD, std::span<double> PERM, std::span<int> CELLCODES,
             std::span<int> IAREA2, std::span<int> ICELL12, std::span<int> ICELLWK,
             std::span<double> STRT, std::span<double> FELD050, std::span<double> FELD049,
             std::span<double> FELD048, std::span<double> FELD106, std::span<double> RATE1,
             std::span<double> RATE2, std::span<double> RECH, std::span<double> CONC2,
             std::span<double> BULKDENS, std::span<double> SC1, std::span<double> SC2,
             std::span<double> SORP1, std::span<double> SORP2, std::span<double> FELD091,
             std::span<double> FELD090, std::span<double> FELD089, std::span<double> ZCENTRE,
             std::span<double> TRPT, std::span<double> TRPV, std::span<double> VXL,
             std::span<double> DELR, std::span<double> FELD045, std::span<double> VYL,
             std::span<double> VZL, std::span<double> DELC, std::span<double> FELD039,
             std::span<double> BUFF, std::span<double> COND1, std::span<double> COND2,
             std::span<double> COND3, std::span<double> HINPUT, std::span<int> LAYINFO,
             std::span<double> TRPY, std::span<int> FELD128, int NPERmod, std::span<double> ALDISP,
             std::span<int> lmphreeq, std::span<const std::string> COMPNAMES,
             std::span<double> FELD037, std::span<double> FELD036, std::span<double> PORIMM,
             std::span<int> RPDOM);

/// Clears the liquid model's flow-system arrays (15 arrays).
void ZEROLIQ(int NCELL, int NFLOWCELL, int NAUX, int NUNK, std::span<double> SYSVEC1,
             std::span<double> SYSVEC2, std::span<double> SYSVEC3, std::span<double> SYSVEC4,
             std::span<double> SYSVEC5, std::span<double> SYSVEC6, std::span<double> SYSAUX,
             std::span<double> FACE1, std::span<double> FACE2, std::span<double> SVALUES,
             std::span<int> ICOLIDX, std::span<double> SYSVEC7, std::span<double> SYSVEC8,
             std::span<int> IFACE6, std::span<int> IBOUND, int NMAT);

/// Clears the gas model's flow-system arrays (9 arrays).
void ZEROGAS(int NCELL, int NFLOWCELL, int NAUX, int NUNK, std::span<double> SYSVEC1,
             std::span<double> SYSVEC2, std::span<double> SYSVEC3, std::span<double> SYSVEC4,
             std::span<double> SYSVEC5, std::span<double> SYSVEC6, std::span<double> SYSAUX,
             std::span<int> IFACE6, std::span<int> IBOUND);

/// Clears the two-phase (liquid-gas and liquid-oil) model's arrays (28 arrays).
void ZEROTWOPH(int NCELL, std::span<double> PGAS, std::span<double> FELD032,
               std::span<double> FELD031, std::span<double> FELD030, std::span<double> SWAT,
               std::span<double> FELD027, std::span<double> FELD026, std::span<double> FELD025,
               std::span<double> FELD024, std::span<double> VXG, std::span<double> VYG,
               std::span<double> VZG, std::span<double> SYSVEC7, std::span<double> SYSVEC8,
               std::span<double> SYSAUX, std::span<int> IBOUND, int NUNK, int NAUX, int NMAT,
               std::span<double> SVALUES, std::span<int> ICOLIDX, std::span<double> FACE1,
               std::span<double> FACE2, std::span<double> SYSVEC1, std::span<double> SYSVEC2,
               std::span<double> SYSVEC3, std::span<double> SYSVEC4, std::span<double> SYSVEC5,
               std::span<double> SYSVEC6, std::span<int> IFACE6, std::span<double> FELD029);

}  // namespace brisol
