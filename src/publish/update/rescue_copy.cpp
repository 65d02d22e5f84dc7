#include "publish/update/rescue_copy.hpp"

#include "platform/files/dos_path.hpp"
#include "platform/files/file_steps.hpp"
#include "platform/files/file_system.hpp"
#include "platform/files/files.hpp"
#include "platform/files/owned_file.hpp"
#include "platform/base/platform_error.hpp"

namespace dezidu {

namespace {

constexpr int kMostRescueCopies = 1000;

std::string rescueName(int attempt) {
    std::string name = kRescueFileName;
    if (attempt > 0) name.append(".").append(std::to_string(attempt));
    return name;
}

// True when a file of that name exists in `folder` in any case of letters, as the program
// compares names.
bool nameTaken(FileSystem& fs, const std::string& folder, const std::string& name) {
    auto entries = fs.list(folder.empty() ? "." : folder);
    if (!entries) return false;
    for (const auto& entry : *entries)
        if (sameNameIgnoringCase(entry, name)) return true;
    return false;
}

// Renames `from` to the first free rescue name in `folder`; an existing file is never replaced.
// Gives the name, or throws.
std::string renameToRescueName(FileSystem& fs, const std::string& from, const std::string& folder) {
    for (int attempt = 0; attempt < kMostRescueCopies; ++attempt) {
        auto name = joinPath(folder, rescueName(attempt));
        if (nameTaken(fs, folder, rescueName(attempt))) continue;
        if (renameIfFree(fs, from, name, "create " + name)) {
            fs.syncDirectory(folder);
            return name;
        }
    }
    throw PlatformError(err::fileExists, "create " + joinPath(folder, kRescueFileName) + ": " +
                                             std::to_string(kMostRescueCopies) + " copies exist already");
}

// Writes `text` to a temporary in `folder`, makes it reach the disk and renames it to a rescue
// name: a crash leaves the whole copy or none.
std::string writeInto(FileSystem& fs, const std::string& folder, std::string_view text) {
    auto temporary = joinPath(folder, ".dezidu-rescue-" + std::to_string(fs.processId()) + ".new");
    fs.remove(temporary);
    // Named in messages as the copy it is to become.
    OwnedFile copy(fs, temporary, OpenFor::newExclusive, joinPath(folder, kRescueFileName), "create");
    FileUnderway underway(fs, temporary);
    copy.writeAll(text);
    copy.sync("write");
    copy.close("write");
    auto name = renameToRescueName(fs, temporary, folder);
    underway.keep();
    return name;
}

// Runs `keep` in the current folder, and when that fails, in the user's home folder.
template <typename Keep>
RescueCopy inCurrentOrHome(FileSystem& fs, Keep&& keep) {
    try {
        return {keep(std::string()), {}};
    } catch (const PlatformError& here) {
        auto home = fs.homeDirectory();
        if (home.empty()) throw;
        try {
            return {keep(home), "the current folder could not take it: " + here.detail()};
        } catch (const PlatformError&) {
            throw here;
        }
    }
}

}  // namespace

RescueCopy writeRescueCopy(Files& files, std::string_view text) {
    auto& fs = files.fileSystem();
    return inCurrentOrHome(fs, [&](const std::string& folder) { return writeInto(fs, folder, text); });
}

RescueCopy keepAsRescueCopy(Files& files, std::string_view name) {
    auto& fs = files.fileSystem();
    auto path = files.hostPath(name);
    try {
        // Renaming needs no room on the disk: it works on a full one too.
        return {renameToRescueName(fs, path, ""), {}};
    } catch (const PlatformError&) {
    }
    // Read it whole and write it as a new copy, here or at home.
    int number = files.open(name, FileMode::input);
    std::string text;
    text = files.readBytes(number, static_cast<std::size_t>(files.length(number)));
    files.close(number);
    auto kept = writeRescueCopy(files, text);
    fs.remove(path);
    return kept;
}

std::string RescueCopy::where() const { return note.empty() ? path : path + " (" + note + ")"; }

}  // namespace dezidu
