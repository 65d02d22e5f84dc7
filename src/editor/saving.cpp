// F2's save: the text byte for byte to the file the caller named. Open, write, close and the
// name given back are each a step of their own, so a failure in one is reported and the rest
// still runs (after a failed open, the write reports that no file is open).
#include "editor/editor.hpp"

#include "platform/machine/platform.hpp"

namespace dezidu {

namespace {
constexpr std::size_t kNameLength = 40;
}

bool Editor::SaveTextToFile() {
    auto& files = machine_.files;
    std::string workingName = (p_.fileName + std::string(kNameLength, ' ')).substr(0, kNameLength);
    auto diskName = workingName.substr(0, workingName.find_last_not_of(' ') + 1);
    if (workingName.find_last_not_of(' ') == std::string::npos) diskName.clear();

    int number = 0;
    bool opened = trap_.step(step_at::saveOpen, [&] {
        number = files.freeFile();
        files.open(diskName, FileMode::output, number);
    });
    bool written = trap_.step(step_at::saveWrite, [&] { files.write(number, p_.text); });
    // Closing a file that never opened is no error of its own.
    bool closed = trap_.step(step_at::saveClose, [&] {
        if (opened) files.close(number);
    });
    bool named = trap_.step(step_at::saveName, [&] { p_.fileName = workingName; });
    return opened && written && closed && named;
}

}  // namespace dezidu
