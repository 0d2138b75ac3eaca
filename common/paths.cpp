// File names as the input files write them: separators, case and lengths.
#include "common/paths.h"

#include <string>
#include <system_error>

#include "common/lower_case.h"
#include "common/stop.h"

namespace common {

namespace fs = std::filesystem;

namespace {

// Compares two names ignoring the case of A to Z, as the programs lower-case them.
bool same_name_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower_letter(a[i]) != lower_letter(b[i])) return false;
    return true;
}

bool exists_quietly(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// The entry of `directory` whose name equals `name` ignoring case; empty when
// none does. Of several such entries the first in byte order is taken, so the
// choice does not depend on the order the directory lists them in.
std::string find_ignoring_case(const fs::path& directory, const std::string& name) {
    std::error_code ec;
    fs::directory_iterator it(directory.empty() ? fs::path(".") : directory, ec);
    std::string found;
    if (ec) return found;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        std::string entry = it->path().filename().string();
        if (same_name_ignoring_case(entry, name) && (found.empty() || entry < found)) found = entry;
    }
    return found;
}

}  // namespace

std::string normalize_separators(std::string_view name) {
    std::string out(trim_right(name));
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

// Walks the name one component at a time from its root (or the current
// directory): a component is taken as written when it exists, else matched
// case-insensitively; from the first one that matches nothing, the rest is
// kept as written, so that the result names a file that can be created.
fs::path resolve_path(std::string_view name) {
    const fs::path written(normalize_separators(name));
    if (written.empty() || exists_quietly(written)) return written;

    fs::path resolved = written.root_path();
    bool matching = true;
    for (const fs::path& part : written.relative_path()) {
        const std::string component = part.string();
        if (!matching || component.empty() || component == "." || component == "..") {
            resolved /= part;
            continue;
        }
        fs::path candidate = resolved / part;
        if (exists_quietly(candidate)) {
            resolved = std::move(candidate);
            continue;
        }
        std::string match = find_ignoring_case(resolved, component);
        if (match.empty()) {
            matching = false;
            resolved /= part;
        } else {
            resolved /= match;
        }
    }
    return resolved;
}

void check_name_length(std::string_view name, std::size_t limit, std::string_view what) {
    const std::string_view used = trim_right(name);
    if (used.size() <= limit) return;
    std::string message = "ERROR: file name longer than " + std::to_string(limit) +
                          " characters (" + std::string(what) + "): " + std::string(used);
    stop_run(EXIT_ERROR, message);
}

fs::path installed_data_folder(std::string_view program) {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return {};
    return (exe.parent_path().parent_path() / "share" / program).lexically_normal();
}

std::string_view trim_right(std::string_view text) {
    std::size_t end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

std::string_view trim(std::string_view text) {
    std::size_t begin = text.find_first_not_of(' ');
    if (begin == std::string_view::npos) return {};
    return trim_right(text.substr(begin));
}

std::string fixed_length(std::string_view text, std::size_t length) {
    std::string out(text.substr(0, length));
    out.resize(length, ' ');
    return out;
}

}  // namespace common
