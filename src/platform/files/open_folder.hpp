// A folder opened to be locked or marked (see FileSystem::lockFolder and markFolder): its lock
// and its mark go when it goes. Each step that fails throws PlatformError with the words given.
#pragma once

#include <cstdint>
#include <string>

namespace dezidu {

class FileSystem;

class OpenFolder {
public:
    // Opens the folder at `path`; failing, throws `what`.
    OpenFolder(FileSystem& fs, const std::string& path, const std::string& what);
    ~OpenFolder();

    OpenFolder(OpenFolder&& other) noexcept;
    OpenFolder& operator=(OpenFolder&& other) noexcept;
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    // Takes the folder's exclusive lock, waiting for it with `wait`; false when another holds it
    // and it is not waited for. Failing otherwise, throws `what`.
    bool lock(bool wait, const std::string& what);
    // The same for its shared lock, which others may hold too (but not the exclusive one).
    bool lockShared(bool wait, const std::string& what);
    // The position of a mark another descriptor holds on the folder, from `from` on for `length`
    // positions (0: to the end); 0 when there is none.
    std::int64_t otherMark(std::int64_t from, std::int64_t length, const std::string& what);
    // Marks the folder at position `at`.
    void mark(std::int64_t at, const std::string& what);

private:
    FileSystem* fs_;
    int fd_;
};

}  // namespace dezidu
