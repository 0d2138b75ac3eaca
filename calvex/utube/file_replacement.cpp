// The rename that puts a temporary copy in place of a job file, and the
// whole replacement of a file by new contents through such a copy.
#include "calvex/utube/file_replacement.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "calvex/jobinput/job_error_file.h"
#include "common/console.h"
#include "common/stop.h"

namespace calvex {

namespace {

std::string failure(const std::filesystem::path& path, const std::string& reason) {
    return " FEHLER: Datei " + path.string() + " nicht ersetzt: " + reason;
}

// Writes all bytes to a new file `name`; the reason of a failure, "" on success.
std::string write_new(const std::filesystem::path& name, std::span<const char> bytes) {
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return std::generic_category().message(errno);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const std::string reason = std::generic_category().message(n < 0 ? errno : ENOSPC);
            ::close(fd);
            return reason;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) {
        const std::string reason = std::generic_category().message(errno);
        ::close(fd);
        return reason;
    }
    if (::close(fd) != 0) return std::generic_category().message(errno);
    return "";
}

}  // namespace

void replace_by_temporary(const std::filesystem::path& temporary,
                          const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        common::console::write_line(failure(path, error.message()));
        common::stop_run(common::EXIT_ERROR);
    }
}

void write_file_replacing(common::UnitTable& units, const std::filesystem::path& path,
                          std::span<const char> bytes) {
    std::filesystem::path temporary = path;
    temporary += ".neu";
    std::string reason = write_new(temporary, bytes);
    if (reason.empty()) {
        std::error_code error;
        std::filesystem::rename(temporary, path, error);
        if (error) reason = error.message();
    }
    if (reason.empty()) return;
    // Only a regular file of our own making is taken away again.
    std::error_code ignored;
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(temporary, ignored)))
        std::filesystem::remove(temporary, ignored);
    write_console_and_error_file(units, failure(path, reason));
    common::stop_run(common::EXIT_ERROR);
}

}  // namespace calvex
