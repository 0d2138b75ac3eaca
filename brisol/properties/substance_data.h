// The species data file ChemischeSpezies.dat: finding, counting, storing and
// parsing it (chemspec), and the reading of its gas specific-heat section.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "brisol/model/records.h"
#include "brisol/model/property_records.h"

namespace brisol {

/// The name of the species data file.
inline constexpr std::string_view SPECIES_FILE_NAME = "ChemischeSpezies.dat";

/// The data folder of the installation in which the species data file is
/// looked for first: the folder named by the environment variable BRISOL_DATA
/// when it is set, else the installed data folder (share/brisol beside the
/// program's bin/ folder, under whatever prefix it was installed; the source
/// tree's data/ when the program runs from the build tree).
std::string substance_data_folder();

/// Reads the species data file on `unit`. Pass 0 finds and opens the file
/// (data folder, working directory, job directory), counts its lines and
/// returns the line count and the lines of "##cpluft", "##thermo" and
/// "##realga", then rewinds. Pass 1 stores the lines before "##realga"
/// lower-cased in `lines` and parses the general part into the species
/// names and molar masses, the gas records and the water vapour curve of
/// `pt.SPECIES`. The file stays open for the thermodynamic tables.
void chemspec(State& st, PropertyTables& pt, int pass, int maxspecies,
              std::span<double> molmasse, std::span<std::string> spezi,
              std::vector<std::string>& lines, int& nlines, int& LCPLUFT, int& LTHERMO,
              int& LREALGA, int unit, int day, int month, int year);

/// Reads the specific-heat tables of the gas components from the stored
/// lines between "##cpluft" and "##thermo" into CPTAB; a gas component
/// without a table code gets a constant table of air.
void read_gas_specific_heats(State& st, PropertyTables& pt, const std::vector<std::string>& lines,
                             int LCPLUFT, int LTHERMO);

/// Splits a line of the species data file into at most 20 words of at most
/// 20 characters at blanks and commas; absent words are "0". A longer word
/// keeps its first 20 characters and ends the split.
std::array<std::string, 20> split_species_line(std::string_view line);

}  // namespace brisol
