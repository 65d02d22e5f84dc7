#include "publish/news_paths.hpp"

#include <vector>

#include "platform/files/atomic_file.hpp"
#include "platform/files/dos_path.hpp"
#include "platform/files/file_system.hpp"
#include "platform/machine/platform.hpp"
#include "platform/files/platform_error.hpp"

namespace dezidu {

namespace {

// "/a/./b/../c" -> "/a/c"; the path must be absolute.
std::string withoutDotParts(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (at <= path.size()) {
        auto slash = path.find('/', at);
        if (slash == std::string::npos) slash = path.size();
        std::string part = path.substr(at, slash - at);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(std::move(part));
        }
        at = slash + 1;
    }
    std::string result;
    for (const auto& part : parts) result += "/" + part;
    return result.empty() ? "/" : result;
}

std::string absolute(Platform& machine, const std::string& hostPath) {
    if (!hostPath.empty() && hostPath[0] == '/') return withoutDotParts(hostPath);
    return withoutDotParts(machine.files.fileSystem().currentDirectory() + "/" + hostPath);
}

}  // namespace

std::string resolvedFile(Platform& machine, std::string_view name) {
    auto& fs = machine.files.fileSystem();
    auto path = absolute(machine, machine.files.hostPath(name));
    return absolute(machine, followLinks(fs, path));
}

bool sameFile(Platform& machine, std::string_view a, std::string_view b) {
    return sameNameIgnoringCase(resolvedFile(machine, a), resolvedFile(machine, b));
}

void refuseWorkingFileAsNewsPath(Platform& machine, std::string_view newsPath) {
    if (newsPath.find_first_not_of(' ') == std::string_view::npos) return;
    for (const char* workingFile : {kBodyFileName, kAsciiWorkFileName, kAnsiWorkFileName}) {
        if (sameFile(machine, newsPath, workingFile))
            throw PlatformError(err::badFileName, "the news file " + std::string(newsPath) + " is the working file " +
                                                      workingFile + ", which publishing overwrites and deletes");
    }
}

}  // namespace dezidu
