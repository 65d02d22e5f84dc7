#include "platform/files/joint_syncs.hpp"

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

void syncTogether(FileSystem& fs, const std::vector<JointSync>& syncs) {
    if (syncs.size() < 2 || !fs.takesCallsAtOnce()) {
        for (const auto& sync : syncs)
            if (int error = syncOne(fs, sync)) fail(sync, error);
        return;
    }
    // Each on a thread of its own but the first, which this one makes; errno is each thread's own.
    std::vector<int> errors(syncs.size(), 0);
    std::vector<std::thread> threads;
    threads.reserve(syncs.size() - 1);
    for (std::size_t i = 1; i < syncs.size(); ++i) {
        try {
            threads.emplace_back([&fs, &syncs, &errors, i] { errors[i] = syncOne(fs, syncs[i]); });
        } catch (const std::system_error&) {
            errors[i] = syncOne(fs, syncs[i]);  // no thread to be had: made here, in turn
        }
    }
    errors[0] = syncOne(fs, syncs[0]);
    for (auto& thread : threads) thread.join();
    for (std::size_t i = 0; i < syncs.size(); ++i)
        if (errors[i]) fail(syncs[i], errors[i]);
}

}  // namespace dezidu
