// LESAUSL: the load profile of <job>.inp, the daily full-load hours of
// heating (block law) and cooling (block lak) of each month.
#pragma once

#include <span>
#include <string_view>

#include "calvex/model/calvex_records.h"

namespace calvex {

/// Monthly load of a month a block does not list (any value <= 0 means not given).
inline constexpr double LOAD_NOT_GIVEN = -1e-5;

/// Reads the law and lak blocks of <job>.inp (".inp" written at LJOB of the
/// job name) into AuslastungWaerme and AuslastungKaelte of EWSCOM as
/// fractions of the day, sets entries 28 and 29 of the block-code list and
/// IANLSW = 0 for each block read; count returns the number of blocks read.
/// Every other block of the file is passed over.
void LESAUSL(State& state, std::span<int> block_codes, int& count, int unit);

/// Reads the month lines "m1 m2 h" of one load block into the 12 months
/// (h / 24 with h limited to 0.00024..23.99) and reports the months left
/// without a value.
void FELDAUSL(common::UnitTable& units, std::span<double> months, std::string_view name, int unit);

}  // namespace calvex
