// SONDAKT, the probe update of one outer iteration: the fluid side, the
// ground face resistances, the lumping of bridged probe cells, the minimum
// vertical conductance, the conductances with the film reduction, the
// neighbour tables and the assembly of the ground-field system.
#pragma once

#include <span>
#include <string>

#include "calvex/model/calvex_records.h"
#include "calvex/utube/utube_arrays.h"

namespace calvex {

/// The values of the time step that the probe update passes on.
struct ProbeUpdateStep {
    double DT = 0.0;           ///< length of the time step, s
    int KPER = 1;              ///< stress period
    int JSTEP = 1;             ///< time step within the period
    double time = 0.0;         ///< end of the time step, s
    int iteration = 1;         ///< outer iteration of the step, from 1
    std::string plant = "  ";  ///< plant letters
    std::span<const double> STOFFTAB, FLUESSTAB;
};

/// One probe update. T is the latest iterate (TITER), or TALT itself in the
/// repeated pass; IAKT is the pass flag of the step.
/// A reference path: the run calls probe_update and then assemble_compacted
/// (calvex/utube/time_step.cpp), which forms the compacted system in place.
/// The ProbeUpdateTest tests call SONDAKT; the test
/// TransportTest.CompactedSystemFormedInPlaceIsTheFullPathBitForBit compares
/// the compacted assembly with SYSTEMAUFBAU and its compaction.
void SONDAKT(State& state, UTubeArrays& a, const ProbeUpdateStep& s, std::span<double> T,
             int& IAKT);

/// SONDAKT without its last step, the assembly of the ground-field system.
void probe_update(State& state, UTubeArrays& a, const ProbeUpdateStep& s, std::span<double> T,
                  int& IAKT);

/// The probe update in its two halves: the fluid side (steps 1 and 2 and
/// the fluid columns of the full pass) ...
void probe_fluid_side(State& state, UTubeArrays& a, const ProbeUpdateStep& s,
                      std::span<double> T, int& IAKT);
/// The fluid side of an outer iteration that repeats the last one but for
/// the iterate and TEMP: SONDFLUID_repeated writes only what the fluid
/// columns copy from them, for probes whose columns have the roles of a
/// water circuit and whose inflow enters at the head. False, and nothing
/// written, for other probes, which take probe_fluid_side. The debug build
/// (and CALVEX_VERIFY_CACHES=1) runs the full fluid side after it and checks
/// that it comes out the same.
bool repeat_fluid_side(State& state, UTubeArrays& a, const ProbeUpdateStep& s,
                       std::span<double> T, int& IAKT);
/// ... and the faces: borehole resistances, ground faces, bridged cells, the
/// conductances and the neighbour tables.
void probe_faces(State& state, UTubeArrays& a, const ProbeUpdateStep& s, std::span<double> T);

/// Step 4: bridged cells (-11) beside an active probe cell share the lumped
/// resistance of the run (slice 1 of LEITW as resistances) and take
/// temperatures interpolated along it, in T and in TALT.
void bridge_cells(EWSCOM& e, UTubeArrays& a, std::span<double> T);

/// The film reduction factor of layer k of a column of n cells inclined by
/// phi degrees.
double film_factor(double phi, int k, int n);

/// Step 6: RPAAR and slice 1 of LEITW from resistances to conductances,
/// with the film reduction of the film column's layers taken out (-99).
void radial_conductances(EWSCOM& e, UTubeArrays& a);

}  // namespace calvex
