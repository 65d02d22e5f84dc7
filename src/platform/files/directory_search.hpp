// The directory search: ordinary files whose names match a pattern with wildcards.
// Folders are never found; hidden files (names beginning with a dot) and read-only files are.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dezidu {

class FileSystem;

namespace search {
constexpr int found = 0;
constexpr int fileNotFound = 2;
constexpr int pathNotFound = 3;
constexpr int noMoreFiles = 18;
}  // namespace search

class DirectorySearch {
public:
    explicit DirectorySearch(FileSystem& fs) : fs_(fs) {}

    // 0 when an entry matches, else 2 (no match), 3 (no such folder) or 18 (after the last match).
    // A folder or entry that is there but cannot be read throws PlatformError: not knowing is
    // not "not found".
    int first(std::string_view names);
    int next();

    const std::string& name() const { return names_[at_]; }  // bare name of the current match
    std::string hostPath() const;

private:
    FileSystem& fs_;
    std::string folder_;
    std::vector<std::string> names_;
    std::size_t at_ = 0;
};

// DOS wildcard match without regard to case: "*" any run, "?" any one character; "*.*" matches all.
bool wildcardMatch(std::string_view pattern, std::string_view name);

}  // namespace dezidu
