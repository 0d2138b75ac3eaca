// Numbering of the unknowns of the flow and transport systems (NUMUNK) and
// the compaction of an assembled system to those unknowns with its count
// check (VERDIL).
//
// Positions: block 1 = cell, block 2 = cell + NCELL, block 3 = cell + 2 NCELL.
// Two-phase flow: a block-1 unknown where the liquid code is above 0, a
// block-2 unknown where the gas code is above 0 (also without a liquid code),
// a block-3 (saturation) unknown where both codes and IROCK are above 0. The
// block-2 unknown of a cell with both codes above 0 and a negative IROCK is
// its saturation (no capillary row); it counts into the third group.
#pragma once

#include <span>

#include "brisol/model/records.h"

namespace brisol {

/// Block size of the unknown vector: (1 + IDUAL) NCELL for the liquid model,
/// NCELL for the gas model, 3 NCELL for the two-phase models.
int unknown_block_size(const STEUERCOM& sc);

/// Numbers the unknowns. mode < 0: nothing; 0: transport (exclusion flags
/// `excl` and the keep flag apply); >= 1: flow (two-phase numbering for NPhase
/// 2 and 3). `count` is the single-block count or "nggl"; `lists1`/`lists2`
/// six neighbour lists of NCELL each, or, for a single-block flow numbering,
/// `lists1` shorter than six lists: one list of NCELL, the row of each cell
/// (0 where it has none), which the liquid rows read (IFACE6); `offsets` the
/// empty positions up to and including each position; `rowtable` the four blocks (position, column, row,
/// layer) of the two-phase rows, in the order of the compacted rows.
void NUMUNK(State& st, int& count, std::span<const int> codes, std::span<int> lists1,
            std::span<int> offsets, int mode, std::span<const int> excl, int& nggg, int& nggs,
            std::span<int> lists2, std::span<int> rowtable, std::span<const int> IROCK, int keep);

/// VERDIL's count check of liquid rows that are not copied (a liquid run
/// whose rows go to the solver's banded arrays alone): `rows` cells of the
/// liquid codes above 0 against ngg unknowns numbered. Where they differ it
/// reports, stops on the eleventh consecutive mismatch as VERDIL does,
/// numbers the unknowns anew through NUMUNK (the codes, the neighbour lists
/// and `offsets`, NCELL values of scratch, as VERDIL's), raises IRETRYFLOW
/// and returns true; else it resets IRETRYFLOW and returns false.
bool liquid_count_mismatch(State& st, int ngg, int rows, std::span<const int> codes,
                           std::span<int> lists, std::span<int> offsets, int& nggl, int& nggg,
                           int& nggs);

/// Numbers the flow unknowns of the model arrays: the numbering the flow
/// rows read (IFACE6: liquid the row of each cell, gas six neighbour lists;
/// two-phase: the twelve lists of ICELL12, liquid then gas) and, two-phase, the row table one block size into IBOUND, with the
/// sparse index vector as the scratch of the offsets.
void number_flow_unknowns(State& st, int& nggl, int& nggg, int& nggs);

/// Marks the ngg compacted two-phase flow unknowns: 1 where the unknown is the
/// saturation of a suppressed cell (its gas row's unknown), else 0. Reads the
/// row table one block size into IBOUND; returns the count marked.
int mark_saturation_unknowns(const State& st, int ngg, std::span<unsigned char> marks);

/// Compacts an assembled system (flow: mode >= 1, transport: mode <= 0) to the
/// rows carrying unknowns and checks their number against ngg. On a mismatch
/// it reports, renumbers through NUMUNK (the index vector holds the offsets),
/// raises the retry counter and returns; the eleventh consecutive mismatch
/// stops the run. Otherwise it drops empty entries and forms the residual.
/// Transport: `codes` holds both slices of the transport codes (slice 2 for
/// the temperature, quantity q = N_comptot with heat on). `codetable` holds the
/// flow codes followed, one block size in, by the row table.
void VERDIL(State& st, std::span<double> SA, std::span<int> IA, std::span<const int> codes,
            int& ngg, std::span<double> rhs, std::span<const int> excl, int mode,
            std::span<double> unknowns, int compaction, int& last, int keep, int& nggl, int& nggg,
            int& nggs, std::span<const int> IROCK, int q, std::span<double> rhsout,
            std::span<int> flowlists, std::span<int> translists, std::span<int> codetable,
            std::span<double> residual);

}  // namespace brisol
