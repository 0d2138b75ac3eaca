// Replacing a file of the job by a fully written temporary copy, so that an
// interrupted write leaves the previous file whole.
#pragma once

#include <filesystem>

namespace calvex {

/// Renames `temporary` to `path` (replacing it). A failure writes
/// " FEHLER: Datei <path> nicht ersetzt: <reason>" and stops the run (status 1).
void replace_by_temporary(const std::filesystem::path& temporary,
                          const std::filesystem::path& path);

}  // namespace calvex
