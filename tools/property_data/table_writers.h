// Writers of the shipped property data banks: Calvex's Calvex.stf (250-byte
// text records behind a record count) and the thermodynamic, solubility and
// real-gas sections of Brisol's ChemischeSpezies.dat.
#pragma once

#include <string>
#include <vector>

namespace property_data {

/// The property records of Calvex.stf, in order (each at most 249 characters).
std::vector<std::string> calvex_records(const std::string& fluids_dir);

/// Writes the records as Calvex.stf: a 4-byte little-endian count, then each
/// record padded with blanks to 250 bytes.
void write_calvex_file(const std::string& path, const std::vector<std::string>& records);

/// The lines of ChemischeSpezies.dat: the kept general part and specific-heat
/// section (from `general_part`), then the generated sections.
std::vector<std::string> species_lines(const std::string& fluids_dir,
                                       const std::string& general_part);

/// Writes text lines, each ended by a line feed.
void write_text_file(const std::string& path, const std::vector<std::string>& lines);

}  // namespace property_data
