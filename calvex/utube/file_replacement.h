// Replacing a file of the job by a fully written temporary copy beside it,
// so that an interrupted or failed write leaves the previous file whole.
#pragma once

#include <filesystem>
#include <span>

#include "common/units.h"

namespace calvex {

/// Renames `temporary` to `path` (replacing it). A failure writes
/// " FEHLER: Datei <path> nicht ersetzt: <reason>" and stops the run (status 1).
void replace_by_temporary(const std::filesystem::path& temporary,
                          const std::filesystem::path& path);

/// Writes `bytes` as the new contents of `path`: into `<path>.neu` beside
/// it, flushed to the disk, then renamed over `path` in one step. Any
/// failure removes the temporary, leaves `path` as it was, writes
/// " FEHLER: Datei <path> nicht ersetzt: <reason>" to the console and the
/// error file and stops the run (status 1).
void write_file_replacing(common::UnitTable& units, const std::filesystem::path& path,
                          std::span<const char> bytes);

}  // namespace calvex
