// Sizing, allocation and clearing of the model arrays at start-up, with the
// memory-demand tally (FELDDESK::MEMSUM1, MEMSUM2).
//
// Each routine allocates one group of FELDDESK from the sizes in the control
// records, in the order and under the conditions of the start-up; an array
// the job does not need gets one element.
#pragma once

#include "brisol/model/records.h"

namespace brisol {

/// Whether the run transports at any time: transport on, or a transport
/// start time that switches it on later. A run that never does keeps one
/// element of each transport work array.
inline bool run_transports(const State& state) {
    return state.SCHALTER.TRANS == 'y' || state.STOFFDAT.TRANSSTART > 0.0;
}

/// Whether the connection factors of the faces to the next row and column
/// (first block of FELD090, FELD089) hold one value a layer, element k for
/// layer k + 1: on a grid without barriers, whose factors are those of the
/// layer (DZCHECK); the rest of the block keeps its zeros, the pages of which
/// are handed back. With barriers they hold one value a cell.
inline bool connection_factors_per_layer(const State& state) {
    return state.STEUERCOM.NBARRIER <= 0;
}

/// Whether a liquid run of one porosity without the transport arrays, which
/// solves symmetric systems only, shares its solver vectors with arrays that
/// hold nothing it needs while the coupled step runs (size_coupled_step_work
/// binds them): SYSVEC1, SYSVEC4, SYSVEC6, SYSVEC7 and SYSAUX then keep one
/// element. A transport start time, known after the allocation, ends it.
bool shared_solver_vectors(const State& state);

/// Whether such a run (shared_solver_vectors) with the solver "lbcg" writes
/// its liquid rows into the solver's banded arrays alone: SVALUES then holds
/// the rows' diagonals (NCELL) and ICOLIDX one element.
bool banded_liquid_rows(const State& state);

/// Whether the run needs the transport arrays from the start: it transports,
/// or its start-up reads or its steps use heat, an immobile region, PHREEQC,
/// several components or a second phase. A liquid run of one component
/// without all of them keeps one element of the dispersivities, diffusion,
/// sorption and rate parameters, immobile porosity, PHREEQC cell index,
/// evapotranspiration concentrations, face concentrations and the level
/// copies of the concentrations (where it reads a level, CONC holds the same
/// values), until a transport package or a transport start time needs them.
bool transport_arrays_needed(const State& state);

/// The component-name array: 100 blank names of 70 characters.
void allocate_component_names(State& state);

/// The arrays every phase model uses, cleared by their allocation (ZEROALL
/// would clear them a second time), the heat pair (HEATWK 0, TFREEZE
/// -1.0E20, length N with heat, else 1), the six immobile-region
/// arrays (length NC with IDUAL 1, else 1) and their memory terms (the
/// tally's terms whatever the lengths). The start temperatures (second block
/// of STRT) only with heat; the base blocks of PERM, SC2 and VCONT and the
/// saved flow codes of CELLCODES only for the per-cell property update
/// (JOBCTL 99); the evapotranspiration arrays
/// and their layers (IAREA2) only with the package; FELD048, which no routine
/// reads, one element.
void allocate_common_arrays(State& state);

/// Once the transport packages are defined, before their files are read: the
/// arrays a package of a run without transport fills get their full length,
/// cleared (dispersion: ALDISP, DIFFUS; reactions: SORP1, SORP2, RATE1,
/// RATE2; source/sink mixing, which sets concentrations: FELD116 and the
/// concentration levels); so do the evapotranspiration arrays (FELD110,
/// FELD109, FELD091, and IAREA2 filled with ones) of a run without the package
/// whose source/sink switches turn evapotranspiration on.
void size_transport_package_arrays(State& state);

/// Once the transport start time is known: a run that transports (from that
/// time on) gets the transport arrays that a run without transport keeps at
/// one element at their full length, cleared.
void size_late_transport_arrays(State& state);

/// After the well package: WELLWORK (9 x MAXWELLNO), WELLLIST and the two
/// probe tables, sized with the probe layer bound (STEUERZUS::NLAYCOPY, at
/// least NLAY) and the probe period bound `probeperiods` (at least NPERmod);
/// sets the probe result unit to 3001 when heat is on and probe wells exist;
/// clears ICELLWK again.
void allocate_well_arrays(State& state, int probeperiods);

/// The boundary lists (general-head, constant heads, drains, rivers,
/// calibration points, barriers), each cleared, one element when unused.
void allocate_boundary_lists(State& state);

/// The sparse-system sizes of the phase model and its arrays (liquid, gas,
/// two-phase; none for a negative NPhase), cleared by their allocation as
/// ZEROLIQ / ZEROGAS / ZEROTWOPH would, then PHASECONC1..3 cleared (one element while the transport arrays are
/// not needed) and IRCH and a full IAREA2 filled with ones (IFILL1).
void allocate_phase_arrays(State& state);

/// The PHREEQC name list: NPHREEQ entries when PHREEQC is on and NPHREEQ > 1
/// (released and allocated again), blank.
void allocate_phreeqc_names(State& state);

/// The PHREEQC cell arrays, the template line list, the selected-output
/// arrays and the immobile PHREEQC arrays: full length when PHREEQC is on,
/// N_ncomp > 1 and n_phreeq > 0, else one element; all cleared.
void allocate_phreeqc_arrays(State& state);

/// The dissolved-gas work array: N elements (cleared, counted) when
/// `full`, else one element.
void allocate_dissolved_gas(State& state, bool full);

/// Once the start-up has filled the cell arrays, before the work arrays of
/// the time steps are allocated: the whole pages of the cell inputs, codes
/// and faces that hold zeros alone (a liquid run's concentrations, zone
/// numbers and temperature codes; the leakance, flows and face areas below
/// the last layer, ...) are handed back to the system; they read as zero and
/// take memory once written. Every value stays: the start-up calls it after
/// the option blocks too.
void release_unwritten_pages(State& state);

/// Sets the transport and heat codes (CELLCODES) to zero, every block; the
/// whole pages of blocks no reader writes later take no memory.
void clear_cell_codes(State& state);

/// The whole pages of `a` that hold zeros alone are handed back to the
/// system (as release_unwritten_pages does for the cell arrays): pages that
/// are never written take no memory.
void release_zero_pages_of(std::vector<int>& a);

/// After the option blocks (IPINS2) and again after the start-up: ICELLWK,
/// the cell integers the start-up uses as
/// scratch (field input, numbering offsets), is cleared and its whole pages
/// handed back. Its users in the run (the renumbering's offsets, the markers
/// of the source records) write each entry before they read it, so the pages
/// take memory only in a run that renumbers.
/// Whether the start-up reads none of the arrays that the time steps alone
/// write in full (the velocities VXL, VYL, the diagonals SVALUES and the solver
/// vectors SYSVEC2, 3, 5 and 8): a liquid run that shares its solver vectors
/// (no heat, PHREEQC or transport, whose start-up uses SVALUES as scratch) and
/// restores no arrays from a restart file. Such a run allocates them before
/// the first step (FELDDESK::step_arrays_deferred).
bool step_arrays_deferred(const State& state);

/// Before the first step (size_coupled_step_work), after the start-up's
/// scratch is handed back: the arrays held back by step_arrays_deferred take
/// their lengths, their pages made present at once and cleared, so that they
/// do not add to the start-up's peak. Nothing where they were allocated at
/// the start-up.
void populate_step_arrays(State& state);

void release_start_up_scratch(State& state);

/// Whether the time steps of the run read the cell widths through CellWidths
/// alone: a liquid run that shares its solver vectors (shared_solver_vectors:
/// no transport, heat, PHREEQC, second porosity or further component at any
/// time) and does not update its cell properties (JOBCTL 99).
bool widths_by_row_and_column(const State& state);

/// Once the initial state is formed (the start-up's last reader of the widths
/// per cell), in such a run (widths_by_row_and_column): where every
/// cell's DXCELL is its row's and every DYCELL its column's, bit for bit (a grid
/// of DELR and DELC, which cell-increment blocks may have replaced), DXCELL
/// keeps one value a row and DYCELL one a column, and
/// FELDDESK::widths_per_cell is turned off; else both stay per cell.
void compact_cell_widths(State& state);

/// Whether the run writes the storage arrays SC1, SC2 and the porosity FELD106
/// at the start-up alone and reads them through LayerValues: a liquid run that
/// shares its solver vectors (no transport, heat, PHREEQC, second porosity,
/// phase or further component at any time), does not update its cell
/// properties (JOBCTL 99, whose porosity change writes SC2) and saves or
/// restores no arrays (a restart file).
bool storage_by_layer(const State& state);

/// Once the initial state is formed (their last writer at the start-up), in
/// such a run (storage_by_layer): each of SC1, SC2 and FELD106 whose every
/// cell holds its layer's value, bit for bit, keeps one value a layer and its
/// FELDDESK switch (sc1_per_cell, sc2_per_cell, porosity_per_cell) is turned
/// off; else it stays per cell.
void compact_layer_values(State& state);
/// Whether the run reads its leakance (VCONT) through LayerValues alone: it
/// neither updates its cell properties (JOBCTL 99), which writes and reads the
/// leakance and its base block per cell, nor writes or reads a restart file,
/// which saves and restores it per cell.
bool leakance_by_layer(const State& state);

/// Once the initial state is formed (the leakance's last writer and the
/// start-up's last reader per cell), in such a run (leakance_by_layer): where
/// every cell of each layer above the last holds the bits of the layer's first
/// cell, VCONT keeps one value a layer (the last layer's 0: no routine writes
/// the face below it) and FELDDESK::leakance_per_layer is turned on.
void compact_leakance(State& state);

/// Once the initial state is formed: STRT keeps one element, the start value of every
/// cell, where all its values have the same bits and the output's drawdown
/// is its only reader (no heat, whose start temperatures the heat equation
/// reads, and no per-cell property update). Its pages are handed back.
void release_uniform_start_values(State& state);

/// Before the time steps of a liquid run at full thickness (shared_solver_vectors,
/// flow-mode letter not 'u', no per-cell property update, no restart file): where
/// HINPUT holds THICK for every cell with IBOUND != 0 and 0 elsewhere, bit for bit,
/// HINPUT keeps one element and FELDDESK::thickness_from_codes is turned on. Neither
/// THICK nor IBOUND changes in such a run, so the face sections leave it unwritten.
void release_full_thickness(State& state);

/// Before the time steps of a liquid run at full thickness (the conditions of
/// release_full_thickness, whose saturated thickness is taken from the codes,
/// FELDDESK::thickness_from_codes): where COND1..3 hold the sections that
/// FormedFaces forms, bit for bit, and every face between two cells of
/// non-zero code has a positive section (so that the face flows need only the
/// codes to tell an open face), COND1..3 keep one element each and
/// FELDDESK::faces_from_geometry is turned on: their readers form the sections
/// (FaceAreas). Neither THICK, PERM nor IBOUND changes in such a run.
/// A liquid run of the flow-mode letter 'u' on the same conditions but for the
/// letter (HINPUT held) takes the same course where COND1..3 hold the sections
/// formed at the thicknesses HINPUT with no cell thin; FELDDESK::thin_cells is
/// then held, and TRANSPART writes it with HINPUT (the face flows take the
/// formed sections).
void release_face_areas(State& state);

/// Whether COND1..3 hold the sections FormedFaces::of(f, sc) forms, bit
/// for bit; `all_open`: and every face between two cells of non-zero code
/// has a positive section.
bool face_areas_formed_alike(const FELDDESK& f, const STEUERCOM& sc, bool all_open);

/// Before the time steps of a liquid run that shares its solver vectors (no
/// constant-head package and no per-cell property update, whose stress input and
/// update set HOLD apart from FELD050; a restart file is read at the start-up alone
/// and written from HNEW): where HOLD and FELD050 hold the same
/// bits, HOLD keeps the start-of-step level (FELDDESK::hold_keeps_step_start) and the
/// whole pages of FELD050 are handed back; it keeps its length for a step of several
/// part steps (keep_step_start_level). Where also every cell's HOLD has the bits
/// start_level_from_heads gives, FELDDESK::start_from_heads is turned on.
void release_step_start_level(State& state);

/// The run's start level of cell c from the start heads (STRT, one value for all
/// cells where it holds one element), as the start-up forms it with the water
/// density: rho_w g (h - z) + p_atm; HNOFLO where IBOUND is 0.
double start_level_from_heads(const State& state, std::size_t c);

/// The liquid pressure at the start of the time step (FELDDESK::step_start): HOLD,
/// FELD050 or BUFF; an empty span while it lies nowhere (before
/// form_step_start_level), so that a reader stops on its length check.
std::span<double> liquid_step_start(FELDDESK& felddesk);

/// Before a part step that ends before the time step's end moves HOLD on: where
/// HOLD holds the step's start level, that level goes nowhere in the run's first
/// step whose start level the start heads give (start_from_heads), else to FELD050,
/// which holds it from then on to the step's end.
void keep_step_start_level(FELDDESK& felddesk, std::size_t n);

/// After the coupled step: a start level that lies nowhere is formed into BUFF
/// (the solver's search direction during the coupled step, free until the next).
void form_step_start_level(State& state);

/// The level copies at the step's end of a run whose HOLD keeps the start level:
/// HOLD takes HNEW and holds the next step's start level; start_from_heads ends.
void hold_next_step_start(FELDDESK& felddesk);

/// Before the time steps of a liquid run without transport (shared_solver_vectors,
/// no per-cell property update): where every cell lies in rock-type domain 1, as
/// the initial state of a model without a second phase sets it, RPDOM keeps one
/// element. Only the two-phase and gas rows, the transport and the property
/// update read the domains per cell; its pages are handed back.
void release_rock_domains(State& state);

/// The saturated thickness array for the routines that write or read it: HINPUT,
/// or an empty span where FELDDESK::thickness_from_codes is on (the readers then
/// take THICK where IBOUND != 0 and 0 elsewhere).
std::span<double> saturated_thickness(FELDDESK& felddesk);

/// The memory demand in megabytes: (MEMSUM1 + MEMSUM2) x 8 / 1.0E6 + 2.
double memory_demand_mb(const FELDDESK& felddesk);

/// Before any cell array is allocated: the memory demand that the common and
/// phase-model arrays of `ncell` cells add to the tally (sizes in 64 bits).
/// When it exceeds the machine's physical memory, or an array length would
/// not fit an INTEGER, writes the memory-demand line and the reason to the
/// console and IOUT and stops with status 1.
void check_grid_and_memory(State& state, long long ncell, long long ncellcomp);

/// Writes the memory-demand line to the console and then to IOUT.
void memory_demand_message(State& state);

}  // namespace brisol
