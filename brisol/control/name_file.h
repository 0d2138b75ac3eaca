// The name file orvane.nam, the job file list and the version banner.
#pragma once

#include <string>
#include <string_view>

#include "brisol/model/listing.h"
#include "brisol/model/records.h"

namespace brisol {

/// Reads the name file (job file and output path) and, in pass 1, the job
/// file list: opens every listed model file on its unit, derives the job
/// name, opens name.rho on its unit and checks that the output path can be
/// written. `unittable` is the package unit table of PAKETCOM (IUNIT, the
/// transport units, PHRUNIT, LAKEUNIT, RHOUNIT). Errors stop the run, among
/// them a list without a listing (.lst) record, a text package on a negative
/// (binary) unit and two records that open one unit.
void LESNAM(State& state, int jobunit, int& basunit, int& listunit, int nameunit,
            std::string& rhoname, std::string& jobfile, std::string& outpath, PAKETCOM& unittable,
            int pass);

/// Prints the version banner: mode 0 the title on the console, a negative
/// mode the description, paths and data units on the console (with a pause),
/// a positive mode the same block into that unit, then a console pause.
void BANNER(State& state, int mode, std::string_view inpath, std::string_view outpath);

/// Reports an opened file on the console and then on `listunit`; a negative
/// unit is reported as unformatted on its absolute value.
void OPENINFO(State& state, int listunit, int unit, std::string_view name);

}  // namespace brisol
