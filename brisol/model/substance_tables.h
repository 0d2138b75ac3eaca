// A flat view of the species and specific-heat tables of the property library,
// in the layout that the component reader and the start-up index them by.
#pragma once

#include <span>
#include <string>

#include "brisol/model/records.h"

namespace brisol {

/// spezi and molmasse (200 species, then 100 components), GASDATA (7 values per slot 0..200, slot
/// s at [7 s]), GASNAME (slot s at [s]), CPTAB (20000 places, positions
/// counted from 1) and GASTABIDX (6 values per gas component k = 1..101 at
/// [6 (k - 1)]: first and last position and column count of its
/// specific-heat table, then those of its real-gas table).
struct SpeciesTables {
    std::span<std::string> spezi;
    std::span<double> molmasse;
    std::span<double> GASDATA;
    std::span<std::string> GASNAME;
    std::span<double> CPTAB;
    std::span<int> GASTABIDX;
};

/// The view onto State::properties.
SpeciesTables species_tables(State& state);

}  // namespace brisol
