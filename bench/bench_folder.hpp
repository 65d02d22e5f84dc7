// A scratch folder for a benchmark's files: made under `base`, the current folder while it lives,
// and removed with everything in it at the end.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

class BenchFolder {
public:
    explicit BenchFolder(const std::filesystem::path& base) : base_(base) {
        std::string pattern = (base / "dezidu-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder under " + base.string());
        path_ = pattern;
        std::filesystem::current_path(path_);
    }
    ~BenchFolder() {
        std::error_code ignored;
        std::filesystem::current_path(base_, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

private:
    std::filesystem::path base_;
    std::filesystem::path path_;
};
