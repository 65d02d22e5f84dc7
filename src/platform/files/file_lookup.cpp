#include "platform/files/file_lookup.hpp"

#include <cerrno>
#include <optional>

#include "platform/files/directory_search.hpp"
#include "platform/files/dos_path.hpp"
#include "platform/files/file_system.hpp"
#include "platform/files/files.hpp"

namespace dezidu {

namespace {

// The answer of the search for a name without wildcards, where the name's own lookup gives it
// (the folder then need not be looked through again); none where only the search can tell.
std::optional<int> foundByName(FileSystem& fs, std::string_view name) {
    if (name.find_first_of("*?") != std::string_view::npos) return std::nullopt;
    auto resolved = hostPathFor(fs, name);
    if (!resolved.folderExists) return search::pathNotFound;
    if (lastPartOf(resolved.path).empty()) return std::nullopt;
    FileStatus st;
    if (fs.status(resolved.path, st) == 0) {
        if (st.isRegular) return search::found;
        return std::nullopt;  // a folder under that name: another spelling may still be a file
    }
    // Nothing under the name, nor (as the lookup saw) under another spelling of it.
    if (errno == ENOENT && fs.linkStatus(resolved.path, st) != 0 && errno == ENOENT) return search::fileNotFound;
    return std::nullopt;
}

}  // namespace

int findFile(Files& files, std::string_view pattern) {
    if (auto found = foundByName(files.fileSystem(), pattern)) return *found;
    DirectorySearch search(files.fileSystem());
    return search.first(pattern);
}

bool fileExists(Files& files, std::string_view name) { return findFile(files, name) == search::found; }

}  // namespace dezidu
