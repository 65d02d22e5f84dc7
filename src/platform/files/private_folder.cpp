#include "platform/files/private_folder.hpp"

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/base/platform_error.hpp"

namespace dezidu {

namespace {

std::string temporaryRoot() {
    const char* root = std::getenv("TMPDIR");
    return root && *root ? root : "/tmp";
}

// The names in `folder`, without . and ..
std::vector<std::string> entriesOf(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return names;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

}  // namespace

PrivateFolder::PrivateFolder(const std::string& prefix) {
    std::string templ = temporaryRoot() + "/" + prefix + "-XXXXXX";
    if (!::mkdtemp(templ.data())) throwSystemError(errno, "make a temporary folder " + templ);
    path_ = templ;
}

// The folder holds only the files the program put in it.
PrivateFolder::~PrivateFolder() {
    if (kept_) return;
    for (const auto& name : entriesOf(path_)) ::unlink((path_ + "/" + name).c_str());
    ::rmdir(path_.c_str());
}

}  // namespace dezidu
