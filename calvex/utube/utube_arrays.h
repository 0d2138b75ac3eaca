// The working arrays of a technology-u run, allocated once by the driver
// after the periods and steps are counted and passed by reference down the
// call tree. Cell fields hold cell (i, k) at position (k - 1) * ima + i.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "calvex/model/calvex_records.h"
#include "calvex/utube/banded_solver.h"
#include "calvex/utube/field_update.h"

namespace calvex {

inline constexpr int SAEULE_FIELDS = 26;  ///< values of a probe-column record
inline constexpr int SAEULE_COLUMNS = 6;  ///< probe columns the state array holds
inline constexpr int MAX_PROBE_COLUMNS = 5;

/// What the neighbour tables and the ground faces of the probe update were
/// last made from, so that they are made again only when that changed
/// (calvex/utube/cell_types.h).
struct CellTableCache {
    std::vector<int> neighbour_key;  ///< cell types, fluid codes and layout of NACHBARTAB
    bool neighbours_valid = false;
    long built = 0;   ///< the stamp of the neighbour tables NACHBAR holds (tells one from another)
    long stamps = 0;  ///< stamps given so far: each table made gets the next
    int neighbour_ngg = 0;  ///< the active cells NACHBARTAB counted
    /// The neighbour tables made before the last ones, with their inputs and
    /// stamp: taken back when the inputs return to theirs (a fluid code
    /// switching back and forth), the last ones kept here in their place.
    struct Kept {
        std::vector<int> key, NACHBAR, NINAKTIV;
        int ngg = 0;
        long built = 0;
        bool valid = false;
    };
    Kept before;
    /// A taken-back table as it stood, checked against NACHBARTAB (debug
    /// build, CALVEX_VERIFY_CACHES=1).
    std::vector<int> check_NACHBAR, check_NINAKTIV;
    /// Per cell: no cell (1), frozen in its layer (2), frozen for the face
    /// above (4); a cell's key fills a word so that four are read and written at once.
    std::vector<long long> face_key;
    std::vector<double> faces;  ///< LEITWERT's two slices (ground cells only)
    /// The radial slice of `faces` inverted as radial_conductances inverts
    /// it (ground cells only), formed with the faces.
    std::vector<double> conductances;
    bool faces_valid = false;
    int faces_columns = 0;      ///< the probe columns the faces were made with
    bool any_vertical = false;  ///< LEITWERT formed a vertical face
};

/// How the solution of the ground field's system moved with the inlet
/// temperature when the heat-pump control last changed it within a step:
/// the change of the solution over the change of the inlet. A water
/// circuit's system takes the liquid's properties at the old temperatures,
/// so that within a step its solution is linear in the inlet temperature;
/// the response of the step before is the start of the solve that follows
/// the next change of the inlet.
struct InletResponse {
    std::vector<double> dx;      ///< solution change per kelvin of inlet, by unknown
    std::vector<double> before;  ///< the solution before the change, as the solve took it
    int n = 0;                   ///< unknowns of the system it is for; 0 while there is none
    long pattern = 0;            ///< the pattern stamp of that system (BandedFactors::pattern)
};

/// The solutions of the time steps' first solves, by which the first solve
/// of a step starts where a load cycle repeats (calvex/utube/time_step.cpp):
/// from the first solution of the step a cycle ago, moved by what the
/// solution the step found changed since. Only a start: the solve's own
/// end test decides. Per step of the ring: the solution as the first solve
/// found it (`found`) and as it left it (`first`), valid for the unknowns
/// and the pattern stamp noted.
struct CycleStart {
    static constexpr int kDepth = 65;  ///< steps kept: cycles of up to 64 steps
    static constexpr int kLags = 3;    ///< the starts weighed: the solution found, two cycles
    std::vector<double> found;         ///< kDepth rows of the grid's cells
    std::vector<double> first;
    std::array<int, kDepth> n{};        ///< unknowns of each row; 0: none
    std::array<long, kDepth> pattern{};  ///< pattern stamp of each row
    long steps = 0;                     ///< first solves noted so far
    std::array<int, kLags> lag{};       ///< steps back of each start weighed (0: the one found)
    /// How far each missed the last first solution; HUGE_VAL: not measured
    /// (no row, or the solution found while it was the only start).
    std::array<double, kLags> miss{};
    int taken = 0;                      ///< the start taken last
};

/// What the last outer iteration of a water probe's time step that updated
/// the probe in full read of its iterate and the cell types it left, so that
/// the next can tell whether it would repeat it (calvex/utube/time_step.cpp).
struct FirstIteration {
    std::vector<double> T;     ///< the iterate the probe update and the assembly read
    std::vector<int> ZELLTYP;  ///< the cell types after its probe update
    std::vector<double> LEITW;  ///< its conductances (compared when verifying kept results)
    /// The fluid side the second iteration wrote from its copies, checked
    /// against the full fluid side (debug build, CALVEX_VERIFY_CACHES=1).
    std::vector<double> SAEULE;
    std::vector<int> ROLLE;
    bool kept = false;          ///< the values are those of an iteration of this pass
    int iteration = 0;          ///< that iteration
    /// The inlet's values as the heat-pump control leaves them, after that
    /// iteration's probe update: the inflow temperature record of the inlet
    /// column, TEIN and IFMIN.
    double inlet = 0.0, TEIN = 0.0;
    int IFMIN = 0;
    /// The iteration whose field update found the field it left (which
    /// TITER took) alike to T where the next iteration's readers look
    /// (update_field_copying): iterate_differs would be false. 0: none.
    /// Holds while it equals `iteration`; the record's writers reset it.
    int unchanged = 0;
};

/// The radial couplings of the assembly's grid pass, column by column: they
/// follow from the probe type and the column roles alone, so they are worked
/// out once per layout (calvex/utube/system_assembly.cpp).
struct CouplingRecipe {
    /// One coupling of a cell of the column: the storage slot (0 .. 4), the
    /// NACHBAR entry, the neighbour's column and the face conductance, from
    /// the radial slice of LEITW (rpaar false) or from RPAAR, of face_column.
    struct Link {
        int slot = 0, entry = 0, column = 0, face_column = 0;
        bool rpaar = false;
    };
    std::array<int, 7> key{};  ///< probe type, columns and roles the recipe is for
    bool made = false;         ///< whether the recipe has been made
    std::vector<int> first;  ///< first link of column i at first[i - 1]; ima + 1 values
    std::vector<Link> links;
    /// Per column: whether its links are the plain ones of a ground column,
    /// the inner neighbour (slot 2) then the outer one (slot 3) over the
    /// faces i - 1 and i of the radial slice.
    std::vector<unsigned char> plain;
    std::vector<unsigned char> plain_cell;  ///< work space of the assembly: plain cells of a layer
    std::vector<double> capacity;           ///< and their storage terms
};

/// The compacted ground-field system formed in place by the assembly
/// (calvex/utube/system_assembly.cpp), worked out from a compaction plan:
/// the rows of plain ground cells whose slots are their compacted entries
/// one for one go straight into their places; the others are formed each on
/// its own and put in their places by the plan (through full-grid storage
/// where one does not fit). It holds while the cell types, the neighbour
/// tables and the probe layout are those it was worked out for.
struct CompactedRows {
    /// A direct row: cell, unknown, and for its faces (inner, outer, upper,
    /// lower) how each enters: not at all, as a compacted entry (its place
    /// and column), as a coupling whose column is dropped, or with the known
    /// temperature of the neighbour on the right-hand side.
    struct Direct {
        int m = 0, j = 0, k = 0;     ///< cell, unknown, layer
        bool surface = false;        ///< the surface inflow enters the right-hand side
        bool interior = false;       ///< every face a compacted entry, no surface inflow
        unsigned char link[4] = {};  ///< per face: kNone, kEntry, kDropped, kKnown
        std::uint32_t faces = 0;     ///< the four links as one key, link[0] in the lowest byte
        int entry[4] = {};           ///< per face: compacted entry (from 0)
        int column[4] = {};          ///< per face: its column (from 1)
    };
    /// What the rows were worked out for besides the plan and the tables.
    struct Layout {
        double THETA = 0.0;
        int KREISTYP = 0, NSAEUL = 0, IAUS = 0, IEIN = 0, IKM1 = 0;
        std::array<int, 5> kmai{};
        bool operator==(const Layout&) const = default;
    };
    int n = 0;         ///< unknowns of the plan; 0 while nothing is worked out
    long plan = 0;     ///< the plan it was worked out from (CompactionPlan::made)
    /// The plan whose compacted index vector the arrays' IA holds, 0 for none
    /// (the assembly alone writes IA: the full-grid pass clears it).
    long ia_plan = 0;
    long tables = 0;   ///< the neighbour tables it was worked out with (CellTableCache::built)
    int cells = 0;     ///< cells of the grid the storage holds
    Layout layout;
    std::vector<int> ZELLTYP;     ///< the cell types it was worked out for
    std::vector<int> unknown;     ///< work space: the unknown of each cell (from 0), -1 for none
    /// The unknowns in runs of consecutive cells: unknown j .. j + count - 1
    /// are cells m .. m + count - 1 (from 0).
    struct Run {
        int j = 0, m = 0, count = 0;
    };
    std::vector<Run> runs;
    int run_count = 0;
    std::vector<Direct> direct;   ///< the direct rows
    int direct_rows = 0;
    /// Four direct rows coupled on all faces, of consecutive cells of one
    /// layer and consecutive unknowns, their entries one after the other,
    /// each with the same distance to its upper and its lower neighbour:
    /// they are formed side by side. Two groups may share rows (formed
    /// twice, to the same values).
    struct Group {
        int r = 0;         ///< the first of the four direct rows
        int up = 0;        ///< unknown less the upper neighbour's
        int down = 0;      ///< lower neighbour's unknown less the unknown
        int m = 0, j = 0, k = 0;  ///< the first row's cell, unknown and layer
        int entry = 0;     ///< the first row's first compacted entry (its upper face's)
    };
    std::vector<Group> groups;
    int group_count = 0;
    /// The conductances of each group's four faces (LEITW at the inner,
    /// outer, upper and lower faces of its four rows, as read, 16 a group)
    /// with which it last wrote its couplings into SA. Key of those
    /// couplings: these faces bit for bit, while IA holds the plan's index
    /// vector; the rows worked out anew or traded with those kept before
    /// them invalidate all (group_faces_kept false).
    std::vector<double> group_faces;
    bool group_faces_kept = false;
    /// Four consecutive direct rows of consecutive unknowns (the fourth
    /// row's layer at most the next one), no surface inflow, whatever their
    /// faces: formed side by side, each face masked by the rows that have
    /// it (lane l by bit l): present (its conductance enters the diagonal),
    /// known (the neighbour's temperature the right-hand side) and a
    /// compacted entry; each row's entries of one face at one distance of
    /// unknowns (inner -1, outer +1, `up`, `down`).
    struct MixedGroup {
        int r = 0;         ///< the first of the four direct rows
        int up = 0;        ///< unknown less the upper neighbour's (0 where no row has it)
        int down = 0;      ///< lower neighbour's unknown less the unknown (0 the same)
        int m = 0, j = 0, k = 0;  ///< the first row's cell, unknown and layer
        int next = 4;      ///< the first row in the next layer (4 for none)
        unsigned char present[4] = {}, known[4] = {}, entry[4] = {};  ///< per face (inner, outer, upper, lower)
        unsigned char known_faces = 0;  ///< bit f: some row's face f is a known one
    };
    std::vector<MixedGroup> mixed;
    int mixed_count = 0;
    /// The conductances of each mixed group's four faces as read (16 a
    /// group), with which it last wrote its couplings; the key of those
    /// couplings as group_faces is of the groups' (and invalidated with it).
    std::vector<double> mixed_faces;
    std::vector<int> single;  ///< the direct rows outside the groups
    int single_count = 0;
    /// One of the other rows, in the order of their unknowns: its cell and
    /// what of it follows from the cell types, the neighbour tables and the
    /// layout, so that it can be formed on its own and put straight into its
    /// compacted place.
    struct GridRow {
        int m = 0, j = 0, i = 0, k = 0;  ///< cell, unknown, column, layer
        bool plain = false;      ///< a plain ground row (PlainRows::values)
        bool probe_cell = false; ///< a cell of a probe column (its storage by its fluid code)
        bool transport = false;  ///< the fluid's transport enters it (where its code is not 0)
        int water_at = 0;        ///< its place in the water cells' memo
        /// A coupling in the order the grid pass takes it: the slot, the
        /// column it writes there, the face's conductance (LEITW, from 0),
        /// the neighbour cell, and whether the neighbour is a known one (its
        /// temperature on the right-hand side) and the face a vertical one.
        struct Link {
            int slot = 0, column = 0, g = 0, nb = 0;
            bool known = false, vertical = false;
        };
        std::array<Link, 8> links{};
        int link_count = 0;
        std::array<int, 5> expected{};  ///< the plan's columns of its five slots
        int entries = 0;                ///< its compacted entries
        std::array<unsigned char, 5> entry_count{};  ///< the slots each sums
        std::array<unsigned char, 5> entry_slots{};  ///< those slots, entry after entry, in the plan's order
        bool summed = false;  ///< whether an entry sums more than one slot
    };
    std::vector<GridRow> grid;
    int grid_rows = 0;
    /// Whether every such row is formed on its own (its entries summed from
    /// its own slots, at most eight couplings, THETA 1); else they pass
    /// through the full-grid storage below.
    bool straight = false;
    /// A row formed on its own before the transport and its compaction.
    struct RowValues {
        int code = 0;  ///< the fluid code of a probe column's cell (0 for the others)
        double diagonal = 0.0, rhs = 0.0;
        std::array<double, 5> slot{};
        std::array<int, 5> column{};
    };
    std::vector<RowValues> formed;
    std::vector<double> SA, B;    ///< full-grid storage of those rows
    std::vector<int> IA;
    /// The storage terms C of the direct rows (before their division by
    /// the step length) in three planes of one value a row (both old and
    /// new temperature frozen, one of them, neither), for the PI they were
    /// formed for; the cells'
    /// geometry and rock values they were formed from (R, DR, DZ, CGW, ROG,
    /// CGF, ROF, one cell field after the other), which stay for the run.
    std::vector<double> capacity;
    bool capacities_formed = false;
    double capacity_pi = 0.0;
    std::vector<double> capacity_inputs;
    /// The storage terms over the step length, C / dt, in the planes of
    /// `capacity`, for the last two step lengths (a run's steps alternate
    /// between two lengths in their last bits): slot s at 3 * cells * s.
    /// Key: the step length bit for bit and the storage terms, which
    /// invalidate both slots when they are formed anew.
    std::vector<double> capacity_over_dt;
    std::array<double, 2> capacity_dt{};
    std::array<bool, 2> capacity_dt_kept{};
    int capacity_dt_last = 0;  ///< the slot used last
    /// What the last assembly of a water probe read besides the cell types,
    /// the neighbour tables, the layout and the geometry and rock values
    /// (which hold while the rows do): the scalars, the old temperatures,
    /// the faces and legs, the records of the probe columns it reads, the
    /// values of the liquid table, which cells the latest iterate has above
    /// the freezing point and the values it has in the known and the bridged
    /// cells. An assembly that would read the same, bit for bit, leaves the
    /// system as it stands.
    struct Scalars {
        double dt, PI, THETA, QMOTOR, MKREIS, TKLIMAX, QSOND, outlet, inlet, CWKREIS;
        std::array<double, 12> KUEHLMON, AuslastungKaelte, AuslastungWaerme;
        int KPER, KREISTYP, NSAEUL, IAUS, IEIN, IKM1, IKM2, ITURN, kmab, IMODUS, nstress, ngg,
            IMEDIUM, month;
        std::array<int, 5> kmai;
    };
    bool inputs_kept = false;
    Scalars scalars{};
    double QKLIMA = 0.0;            ///< what that assembly left in EWSCOM
    double cooled_inflow = 0.0;     ///< the same
    std::vector<double> kept_TALT, kept_LEITW, kept_records, kept_TGEFR, kept_known;
    std::vector<double> kept_FLUESSTAB;  ///< the liquid table's values (the refrigerant's are not read)
    /// Which cells lie above their layer's freezing point: per layer a byte
    /// for each four cells (bit l for the l-th), a byte for each cell of the rest.
    std::vector<unsigned char> kept_thawed;
    std::vector<int> known;         ///< the known and the bridged cells (type below 0)
    int known_count = 0;
};

/// Liquid properties (STOFFE) kept by the compacted assembly for the calls
/// of one time step, keyed by the property, the temperature (bit for bit)
/// and the values of the table: the old temperatures stand through the iterations of a
/// step, and a cell's heat capacity enters its storage term and the
/// transport of its neighbours.
struct PropertyMemo {
    struct Entry {
        std::uint64_t T = 0;
        int js = 0;
        long step = -1;
        long table = 0;  ///< the stamp of the table it was evaluated with (TableStamp::stamp)
        double value = 0.0;
    };
    std::vector<Entry> entries;  ///< a power of two of them
    /// Density and specific heat (STOFFE 2 and 3) at each cell's old
    /// temperature, kept the same way: two entries a cell.
    std::vector<Entry> cells;
    long step = 0;  ///< the time step the kept values belong to
    TableStamp table;  ///< the liquid table the entries were evaluated with
    /// Whether the water cells' table (State::water_cells) held the values
    /// of `table` at the two stamps below; -1: not yet compared.
    long shared_at = -1, shared_water_at = -1;
    bool shared = false;
};

struct UTubeArrays {
    int ima = 0;
    int kma = 0;
    std::vector<double> WLG, WLF;     ///< rock conductivity unfrozen, frozen, W/(m K)
    std::vector<double> ROG, ROF;     ///< rock density unfrozen, frozen, kg/m3
    std::vector<double> CGW, CGF;     ///< specific heat unfrozen, frozen, J/(kg K)
    std::vector<double> RA;           ///< outer face radius of each cell, m
    std::vector<double> R, DR;        ///< centre radius and radial width of each cell, m
    std::vector<double> ZKO;          ///< node elevation, m, negative downwards; ima * (kma + 1)
    std::vector<double> DZ;           ///< cell height, m
    std::vector<double> TPEND;        ///< end time of each stress period, s
    std::vector<double> SA;           ///< ground-field matrix, row-indexed sparse storage
    std::vector<int> IA;              ///< its index vector
    std::vector<double> BVEK, DXVEK;  ///< right-hand side and solution of the ground field
    std::vector<double> LINWORK;      ///< work vectors of the sparse solver
    std::vector<double> TEMP;         ///< ground temperature, °C
    std::vector<double> TALT, TITER;  ///< old time level, previous iterate, °C
    std::vector<double> LEITW;        ///< face conductances, then RPAAR (2 x kma)
    std::vector<double> POR;          ///< porosity
    std::vector<int> ZELLTYP;         ///< cell-type table
    std::vector<double> XVEK;         ///< second vector of the ground-field solution
    std::vector<int> NACHBAR;         ///< neighbour tables
    std::vector<int> NINAKTIV;        ///< inactive cells among cells 1 .. n
    std::vector<double> SAEULE;       ///< probe column state (26, kma, 6)
    std::vector<double> TKOPF;        ///< head temperature of each period; then months
    std::vector<double> QPER;         ///< load of each stress period, W
    std::vector<double> ABWAERME;     ///< waste heat input of each stress period, kW
    std::vector<double> EISDAT;       ///< freezing state of each cell (2 per cell)
    std::vector<double> storage_capacity;  ///< storage term C of each cell of the last assembly, J/K
    /// TEMP as the step's solve left it, before the surface and freezing
    /// updates: the temperatures of the step's heat books; read through
    /// solved_field() (see solved_in_temp).
    std::vector<double> solved_temperature;
    /// The solved temperatures are TEMP's: the step's end changed no
    /// temperature, so solved_temperature is not brought up to date.
    /// Invalidated by any write to TEMP: the next step's end sets it anew.
    /// (Verifying, solved_temperature is kept all the same.)
    bool solved_in_temp = false;
    /// Temperature at the end of the last step; read through
    /// last_step_temperature() (see tletzt_in_talt).
    std::vector<double> TLETZT;
    std::vector<int> IPERART;         ///< head-condition code of each stress period
    std::vector<double> WINKEL;       ///< angle of the probe to the vertical, per layer
    std::vector<double> TGEFR;        ///< freezing temperature per layer, °C
    std::vector<int> IMARKE;          ///< second integer cell table of the time step
    std::vector<int> ROLLE;           ///< role list of the probe columns
    std::vector<double> PHASENLISTE;  ///< phase-pattern list of the stress periods
    std::vector<int> NSTEP;           ///< time steps of each stress period
    std::vector<int> NPSTEP;          ///< steps per operating phase of each period
    std::vector<int> NPHASE;          ///< operating phases per day of each period
    std::vector<double> TEMP0;        ///< temperature field at the start of the run
    std::vector<double> TSTEP;        ///< end time of every time step, s
    std::vector<double> SCHRITTERG;   ///< per-step result series
    std::vector<double> SCHRITTERG3;  ///< per-step result series, 3 per step
    std::vector<double> TRELAX;       ///< relaxed temperature copy
    std::vector<double> TVORLAUF;     ///< heating flow temperature of each period, °C
    std::vector<int> JAHRMONAT;       ///< year and month of each stress period
    std::vector<double> EWSSUMTAB;    ///< per-layer sums of the probe coupling file (rows x 7)
    std::vector<double> FAKFILM;      ///< conductance factors of the film cells (ima x kma)
    BandedFactors band;               ///< factors of the ground-field system and their work space
    CompactionPlan compaction;        ///< how the assembled pattern is compacted
    CellTableCache tables;            ///< inputs of the last neighbour tables and ground faces
    CouplingRecipe couplings;         ///< the radial couplings of the assembly by column
    CompactedRows compacted;          ///< how the assembly forms the compacted system in place
    /// The compaction plan and the compacted rows made before the last ones,
    /// taken back with the neighbour tables they were worked out with
    /// (calvex/utube/compacted_assembly.cpp).
    struct PatternBefore {
        CompactionPlan plan;
        CompactedRows rows;
        /// The system formed from taken-back ones, checked against the full
        /// path (debug build, CALVEX_VERIFY_CACHES=1).
        std::vector<double> SA, B, X;
        std::vector<int> IA;
    };
    PatternBefore before;
    PropertyMemo properties;          ///< liquid properties of the time step's assemblies
    FirstIteration first_iteration;   ///< what the step's last full outer iteration read
    InletResponse inlet_response;     ///< the solution's response to the inlet temperature
    CycleStart cycle_start;           ///< the first solves' solutions of the last steps
    CycleStart cycle_start_moved;     ///< those of the steps' first solves after an inlet move
    /// TITER holds TEMP bit for bit, as the end of the last time step left
    /// both: the next step's first outer iteration need not copy.
    bool titer_holds_temp = false;
    /// TLETZT's values are TALT's: a water probe's step end set both to
    /// TEMP and nothing wrote TALT since, so TLETZT's own storage is not
    /// brought up to date. Invalidated by any write to TALT: a writer calls
    /// keep_last_step_temperature() first. (Verifying, TLETZT is kept all
    /// the same and every read checks TALT against it.)
    bool tletzt_in_talt = false;

    std::size_t cell(int i, int k) const {
        return static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(ima) +
               static_cast<std::size_t>(i - 1);
    }
    /// Field f (1..26) of layer k of probe column c (1..6).
    double& saeule(int f, int k, int c) {
        return SAEULE[static_cast<std::size_t>(f - 1) +
                      SAEULE_FIELDS *
                          (static_cast<std::size_t>(k - 1) +
                           static_cast<std::size_t>(kma) * static_cast<std::size_t>(c - 1))];
    }
    double saeule(int f, int k, int c) const { return const_cast<UTubeArrays*>(this)->saeule(f, k, c); }
};

/// The temperatures as the last step's solve left them (see solved_in_temp).
inline const std::vector<double>& solved_field(const UTubeArrays& a) {
    return a.solved_in_temp ? a.TEMP : a.solved_temperature;
}

/// Allocates every array from the dimensions and counts of EWSCOM (the
/// extents of the driver's table; an extent below zero gives an empty array)
/// and zeroes them; ABWAERME takes the plant's waste heat input.
void allocate_utube_arrays(const EWSCOM& e, UTubeArrays& a);

/// The temperatures at the end of the last step: TALT while it holds them
/// (tletzt_in_talt), TLETZT otherwise.
const std::vector<double>& last_step_temperature(const UTubeArrays& a);

/// Before a write to TALT: TLETZT takes the temperatures of the last step's
/// end where TALT alone held them.
void keep_last_step_temperature(UTubeArrays& a);

}  // namespace calvex
