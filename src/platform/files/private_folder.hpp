// A private temporary folder: made new (mode 0700) under $TMPDIR or /tmp, and removed with what
// it holds when it goes, unless it is to be kept. While it lives, this process holds it (a lock
// on the folder, which goes with the process however it ends), so that a run that was killed
// leaves a folder that a later run can tell from one in use, and reclaim.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace dezidu {

class PrivateFolder {
public:
    // `prefix` begins the folder's name ("dezidu-post" gives /tmp/dezidu-post-Xa3k9Q).
    explicit PrivateFolder(const std::string& prefix);
    ~PrivateFolder();

    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const std::string& path() const { return path_; }
    // The folder and its files stay when it goes.
    void keep() { kept_ = true; }

private:
    std::string path_;
    int held_ = -1;
    bool kept_ = false;
};

// The private folders named `prefix`-XXXXXX, for each of `prefixes`, under $TMPDIR (or /tmp) that
// runs of this user left when they died: folders of this user only, mode 0700, not links, that no
// live process holds. Each is held while `reclaim` runs on its path, then removed if `reclaim`
// left it empty. The folder is looked through once, however many prefixes.
void reclaimLeftFolders(const std::vector<std::string>& prefixes,
                        const std::function<void(const std::string& folder)>& reclaim);

}  // namespace dezidu
