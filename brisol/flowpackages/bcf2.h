// BCF2, the block-centred flow package: option record and layer types
// (allocation), and the per-layer hydraulic arrays, cell widths and elevations
// (read). Only layer type 3 (confined/unconfined with top and bottom) is accepted.
#pragma once

#include <span>

#include "brisol/model/records.h"

namespace brisol {

/// Writes the banner, reads the option record (ISS, IBCFCB, HDRY, IWDFLG and
/// three wetting values that are not kept) and the NLAY layer types into LAYCON
/// (MAXLAYCON entries). A steady-state run sets the flow-mode letter to 's'. More
/// than MAXLAYCON layers, or any type other than 3, stops the run with its
/// message. KB and KT count the layers of type 1 or 3 and of type 2 or 3.
void BCF2ALLOC(State& state, int IN, int& ISS, int IOUT, int& IBCFCB, int& IWDFLG, int NLAY,
               int& KB, int& KT, double& HDRY, char& FLOWMODE, int SHELLMODE,
               std::span<int> LAYCON);

/// Reads the anisotropy per layer (TRPY), the widths DELR (per column) and DELC
/// (per row), spread over every cell, and for each layer the storage
/// coefficients (transient runs), HY, the bottom, Vcont (to the layer below), the
/// top and the wetting parameter (read, not kept). A "dz-variabel" or "konstant"
/// keyword in the bottom control record makes the bottom array hold thicknesses.
/// Then clears Vcont at no-flow cells, eliminates cells that no flow can reach
/// (IBOUND 0, HNEW 888.88) and, in transient runs, turns storage coefficients
/// into storage capacities (times DELR x DELC). Cell arrays hold NCOL x NROW x NLAY.
/// TRAN (transmissivity of layer types 0 and 2, which are not accepted) is not used.
void BCF2READ(State& state, std::span<int> IBOUND, std::span<double> HNEW, std::span<double> SC1,
              std::span<double> HY, std::span<double> TRAN, std::span<double> Vcont, std::span<double> DELR,
              std::span<double> DELC, std::span<double> BOT, std::span<double> TOP,
              std::span<double> SC2, std::span<double> TRPY, int IN, int ISS, int NCOL, int NROW,
              int NLAY, int IOUT, int IWDFLG, std::span<const int> LAYCON);

}  // namespace brisol
