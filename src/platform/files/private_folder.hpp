// A private temporary folder: made new (mode 0700) under $TMPDIR or /tmp, and removed with what
// it holds when it goes, unless it is to be kept.
#pragma once

#include <string>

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
    bool kept_ = false;
};

}  // namespace dezidu
