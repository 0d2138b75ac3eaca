// File names as the input files write them.
//
// Input files hold names written for a file system that ignores case and uses
// '\' between directories. Both '\' and '/' separate directories here; a name
// is used as written when it exists, else looked up case-insensitively one
// component at a time.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace common {

/// The name with '\' turned into '/' and trailing blanks removed.
std::string normalize_separators(std::string_view name);

/// The file on disk that `name` denotes: as written when it exists, else each
/// component matched case-insensitively. When nothing matches, the
/// normalized name with its existing directories matched (for creating it).
std::filesystem::path resolve_path(std::string_view name);

/// Refuses a name that does not fit a buffer of `limit` characters, where
/// cutting it would make it another file's name: writes
/// "ERROR: file name longer than <limit> characters (<what>): <name>" and stops.
void check_name_length(std::string_view name, std::size_t limit, std::string_view what);

/// Where an installed program finds its data files: `<bin>/../share/<program>`
/// beside the folder `<bin>` of the running executable, so that an installation
/// under any prefix finds its own data. Empty when the executable is not known.
std::filesystem::path installed_data_folder(std::string_view program);

/// The text with trailing blanks removed (Fortran's TRIM).
std::string_view trim_right(std::string_view text);

/// The text with leading and trailing blanks removed.
std::string_view trim(std::string_view text);

/// The text blank-padded or cut to `length` characters (a CHARACTER*length value).
std::string fixed_length(std::string_view text, std::size_t length);

}  // namespace common
