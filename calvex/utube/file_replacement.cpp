// The rename that puts a temporary copy in place of a job file.
#include "calvex/utube/file_replacement.h"

#include <string>
#include <system_error>

#include "common/console.h"
#include "common/stop.h"

namespace calvex {

void replace_by_temporary(const std::filesystem::path& temporary,
                          const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        common::console::write_line(" FEHLER: Datei " + path.string() +
                                    " nicht ersetzt: " + error.message());
        common::stop_run(common::EXIT_ERROR);
    }
}

}  // namespace calvex
