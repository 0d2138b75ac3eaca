// The ground-field system between assembly and solve: VERDI compacts the
// full-grid storage to the active unknowns, the residual turns it into a
// system for the correction, and FELDNEU turns the solved correction back
// into a clipped temperature field with its largest change. NANZAEHL counts
// values that are not numbers.
#pragma once

#include <span>
#include <vector>

namespace calvex {

/// Compacts in place: rows of the active cells (ZELLTYP > 0) become the
/// unknowns 1 .. ngg, entries whose column is outside 1 .. ngg are dropped,
/// repeated columns summed into the first, and every row sorted by column.
/// A count mismatch is reported on the console with a pause.
void VERDI(std::span<int> IA, std::span<double> SA, std::span<double> XVEK, std::span<double> BVEK,
           std::span<const int> ZELLTYP, int ima, int kma, int ngg);

/// What VERDI does to a system of one pattern, worked out once: the cells
/// of the unknowns and, for every entry of the compacted rows, its column
/// and the full-grid positions summed into it. Sized once per grid.
struct CompactionPlan {
    int cells = 0;                  ///< cells of the grid the storage holds
    int n = 0;                      ///< unknowns of the pattern; 0 while there is none
    long made = 0;                  ///< the stamp of the plan (tells one plan from another)
    /// Stamps given so far, each plan made taking the next: shared with the
    /// plan it trades places with (assemble_compacted keeps one before).
    long stamps = 0;
    std::vector<int> key;           ///< the active mask and full-grid columns it was made for
    std::vector<int> unknown_cell;  ///< full-grid position of unknown j (1-based)
    std::vector<int> row_start;     ///< first entry of compacted row j (0-based into the lists)
    std::vector<int> column;        ///< column of each compacted entry
    std::vector<int> first, count;  ///< its full-grid positions: first and the number summed
    std::vector<int> source;        ///< the positions summed, in the order VERDI sums them
    std::vector<int> compacted_ia;  ///< the index vector of the compacted system (ngg + 1 + entries)
    std::vector<double> values;     ///< work space: the summed entries, row by row
};

/// Sizes the plan for a grid of ima x kma cells.
void size_compaction_plan(CompactionPlan& plan, int ima, int kma);

/// VERDI by the plan of the pattern the assembly left in IA (the plan is made
/// again when the pattern changed): the same compacted system, without
/// sorting the rows anew in every iteration.
/// A reference path: the run compacts by compact_system_residual, inside
/// assemble_compacted; the test VERDI.CompactionByPlanEqualsVerdi compares
/// both with VERDI.
void compact_system(CompactionPlan& plan, std::span<int> IA, std::span<double> SA,
                    std::span<double> XVEK, std::span<double> BVEK, std::span<const int> ZELLTYP,
                    int ima, int kma, int ngg);

/// Whether the plan serves the pattern the assembly left in IA for ngg
/// unknowns (its key holds that pattern), so that the compaction makes none.
bool plan_matches(const CompactionPlan& plan, std::span<const int> IA,
                  std::span<const int> ZELLTYP, int ngg);

/// compact_system followed by residual, in one pass over the rows: the same
/// compacted system and right-hand side.
void compact_system_residual(CompactionPlan& plan, std::span<int> IA, std::span<double> SA,
                             std::span<double> XVEK, std::span<double> BVEK,
                             std::span<const int> ZELLTYP, int ima, int kma, int ngg);

/// BVEK := BVEK - A XVEK over the compacted system of ngg unknowns.
void residual(std::span<const int> IA, std::span<const double> SA, std::span<const double> XVEK,
              std::span<double> BVEK, int ngg);

/// The results of FELDNEU; cells are (i, k), (0, 0) when none.
struct FieldUpdate {
    double delta = 0.0;  ///< largest change against TITER, K
    int idelta = 0, kdelta = 0;
    int clipped = 0;         ///< cells clipped to a bound
    int clip_iteration = 0;  ///< iteration of the last clipping
    double lowest = 0.0;     ///< lowest clipped value (Tminn when none), °C
    int ilow = 0, klow = 0;
    double highest = 0.0;  ///< highest clipped value (Tmaxx when none), °C
    int ihigh = 0, khigh = 0;
    int counted = 0;  ///< the unknowns it met (ngg, or the mismatch it reported)
};

/// TEMP = XVEK + DXVEK for every active cell, clipped to [Tminn, Tmaxx];
/// Delta only over cells whose ZELLTYP equals IMARKE. A count mismatch with
/// ngg is reported on the console with a pause.
FieldUpdate FELDNEU(std::span<const int> ZELLTYP, std::span<double> TEMP,
                    std::span<const double> TITER, std::span<const double> XVEK,
                    std::span<const double> DXVEK, std::span<const int> IMARKE, int iteration,
                    int ima, int kma, int ngg, double Tminn, double Tmaxx);

/// FELDNEU that also copies the field it leaves, every cell of the grid,
/// into `copy` (which may be TITER: each unknown's old value is read before
/// its copy is written). `unchanged`: the known cells (ZELLTYP 0 or below)
/// are bit for bit as in TITER and every unknown lies above `warmest`
/// before and after, so that no test "t > tf" or "tf >= t" with a freezing
/// point tf up to `warmest` tells the new field from TITER.
FieldUpdate update_field_copying(std::span<const int> ZELLTYP, std::span<double> TEMP,
                                 std::span<const double> TITER, std::span<const double> XVEK,
                                 std::span<const double> DXVEK, std::span<const int> IMARKE,
                                 int iteration, int ima, int kma, int ngg, double Tminn,
                                 double Tmaxx, std::span<double> copy, double warmest,
                                 bool& unchanged);

/// Adds 1 to count when x is not a number.
void NANZAEHL(double x, int& count);

}  // namespace calvex
