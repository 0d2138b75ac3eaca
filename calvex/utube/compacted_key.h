// The key of the compacted assembly of a water probe: the layout its rows
// were worked out for, and the inputs an assembly reads, kept or compared
// with those kept bit for bit (calvex/utube/compacted_assembly.cpp).
#pragma once

#include <bit>
#include <cstdint>
#include <span>

#include "calvex/model/calvex_records.h"
#include "calvex/utube/utube_arrays.h"

namespace calvex::assembly {

// Accumulates whether x and y differ bit for bit.
[[gnu::always_inline]] inline void note(std::uint64_t& differs, double x, double y) {
    differs |= std::bit_cast<std::uint64_t>(x) ^ std::bit_cast<std::uint64_t>(y);
}

// The probe layout the compacted rows are worked out for.
CompactedRows::Layout layout_of(const EWSCOM& e);

// The inputs of the compacted assembly of a water probe that CompactedRows
// keeps, kept (`keep`) or compared with those kept (true when all are the
// same, bit for bit).
bool inputs_of(const EWSCOM& e, UTubeArrays& a, double dt, int KPER, std::span<const double> titer,
               std::span<const double> STOFFTAB, std::span<const double> FLUESSTAB, bool keep);

}  // namespace calvex::assembly
