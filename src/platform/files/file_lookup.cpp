#include "platform/files/file_lookup.hpp"

#include "platform/files/directory_search.hpp"
#include "platform/files/files.hpp"

namespace dezidu {

int findFile(Files& files, std::string_view pattern) {
    DirectorySearch search(files.fileSystem());
    return search.first(pattern);
}

bool fileExists(Files& files, std::string_view name) { return findFile(files, name) == search::found; }

}  // namespace dezidu
