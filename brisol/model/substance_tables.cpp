// The flat view of the property library's species tables.
#include "brisol/model/substance_tables.h"

#include "brisol/model/property_records.h"

namespace brisol {

// The nested tables hold their rows back to back, so each is viewed as one
// run of values.
static_assert(sizeof(SpeciesData::GASDATA) == sizeof(double) * 7 * (NGASSLOTS + 1));
static_assert(sizeof(SpeciesData::GASTABIDX) == sizeof(int) * 6 * NGASTABIDX);

SpeciesTables species_tables(State& state) {
    SpeciesData& sp = state.properties->SPECIES;
    return {sp.spezi,
            sp.molmasse,
            std::span<double>(sp.GASDATA.front().data(), 7 * sp.GASDATA.size()),
            sp.GASNAME,
            sp.CPTAB,
            std::span<int>(sp.GASTABIDX.front().data(), 6 * sp.GASTABIDX.size())};
}

}  // namespace brisol
