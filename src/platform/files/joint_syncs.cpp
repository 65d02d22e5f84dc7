#include "platform/files/joint_syncs.hpp"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <thread>

#include "platform/base/platform_error.hpp"
#include "platform/files/file_system.hpp"

namespace dezidu {

namespace {

// The system's error of one sync, 0 when it worked.
int syncOne(FileSystem& fs, const JointSync& sync) {
    int result = sync.descriptor >= 0 ? fs.sync(sync.descriptor) : fs.syncDirectory(sync.folder);
    return result == 0 ? 0 : errno;
}

[[noreturn]] void fail(const JointSync& sync, int error) { throwSystemError(error, "write to disk " + sync.shown); }

}  // namespace

namespace {

// Each of `syncs` on a thread of its own but the first, which this one makes; errno is each
// thread's own. Gives the error of each, 0 for one that worked.
std::vector<int> atOnce(FileSystem& fs, const std::vector<const JointSync*>& syncs) {
    std::vector<int> errors(syncs.size(), 0);
    std::vector<std::thread> threads;
    if (!syncs.empty()) threads.reserve(syncs.size() - 1);
    for (std::size_t i = 1; i < syncs.size(); ++i) {
        try {
            threads.emplace_back([&fs, &syncs, &errors, i] { errors[i] = syncOne(fs, *syncs[i]); });
        } catch (const std::system_error&) {
            errors[i] = syncOne(fs, *syncs[i]);  // no thread to be had: made here, in turn
        }
    }
    if (!syncs.empty()) errors[0] = syncOne(fs, *syncs[0]);
    for (auto& thread : threads) thread.join();
    return errors;
}

}  // namespace

void addFolderSyncs(std::vector<JointSync>& syncs, const std::vector<std::string>& folders) {
    for (const auto& folder : folders) {
        bool added = std::any_of(syncs.begin(), syncs.end(),
                                 [&](const JointSync& sync) { return sync.descriptor < 0 && sync.folder == folder; });
        if (!added) syncs.push_back({-1, folder, "the folder " + folder});
    }
}

void syncTogether(FileSystem& fs, const std::vector<JointSync>& syncs) {
    if (!fs.takesCallsAtOnce()) {
        for (const auto& sync : syncs)
            if (int error = syncOne(fs, sync)) fail(sync, error);
        return;
    }
    // The files first, then the folders: a journal that has committed the files' syncs holds
    // the folders' names already, so that their syncs then cost next to nothing.
    std::vector<const JointSync*> files, folders;
    for (const auto& sync : syncs) (sync.descriptor >= 0 ? files : folders).push_back(&sync);
    auto fileErrors = atOnce(fs, files);
    auto folderErrors = atOnce(fs, folders);
    std::size_t file = 0, folder = 0;
    for (const auto& sync : syncs) {
        int error = sync.descriptor >= 0 ? fileErrors[file++] : folderErrors[folder++];
        if (error) fail(sync, error);
    }
}

}  // namespace dezidu
