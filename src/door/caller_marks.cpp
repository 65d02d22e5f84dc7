#include "door/caller_marks.hpp"

#include <cstdio>
#include <thread>

#include "platform/files/file_steps.hpp"
#include "platform/files/file_system.hpp"
#include "platform/files/file_trust.hpp"
#include "platform/files/owned_file.hpp"
#include "platform/files/files.hpp"
#include "platform/files/host_file.hpp"
#include "platform/base/platform_error.hpp"

namespace dezidu {

namespace {

// The file: a first line naming the format, then one line for each caller,
//   KEY <tab> YYYY-MM-DD <tab> IDENTITY,IDENTITY... <tab> IDENTITY,IDENTITY...
// the key, the day of the call, the bulletins present then, those still unseen.
constexpr std::string_view kHeader = "dezidu seen 1";

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t at = 0;
    for (;;) {
        auto end = text.find(separator, at);
        parts.push_back(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        if (end == std::string_view::npos) return parts;
        at = end + 1;
    }
}

std::vector<std::string> identities(std::string_view field) {
    std::vector<std::string> list;
    if (field.empty()) return list;
    for (auto part : split(field, ',')) list.emplace_back(part);
    return list;
}

std::string joined(const std::vector<std::string>& list) {
    std::string text;
    for (const auto& identity : list) text += (text.empty() ? "" : ",") + identity;
    return text;
}

std::optional<CalendarDate> isoDay(std::string_view text) {
    int year = 0, month = 0, day = 0;
    if (text.size() != 10 || std::sscanf(std::string(text).c_str(), "%4d-%2d-%2d", &year, &month, &day) != 3) return std::nullopt;
    return CalendarDate{year, month, day};
}

std::string lineFor(const std::string& key, const CallerMark& mark) {
    return key + "\t" + isoDate(mark.written) + "\t" + joined(mark.present) + "\t" + joined(mark.unseen);
}

// The key of a caller's line, none for a line that is not one.
std::optional<std::string_view> keyOf(std::string_view line) {
    auto tab = line.find('\t');
    if (tab == std::string_view::npos) return std::nullopt;
    return line.substr(0, tab);
}

std::optional<CallerMark> markOf(std::string_view line) {
    auto fields = split(line, '\t');
    if (fields.size() != 4) return std::nullopt;
    auto day = isoDay(fields[1]);
    if (!day) return std::nullopt;
    return CallerMark{*day, identities(fields[2]), identities(fields[3])};
}

std::string marksFileBytes(Files& files) {
    std::string host = files.hostPath(kMarksFileName);
    if (!statusIfThere(files.fileSystem(), host, "open " + std::string(kMarksFileName))) return {};
    return readHostFile(files.fileSystem(), host);
}

std::vector<std::string_view> callerLines(std::string_view bytes) {
    std::vector<std::string_view> lines;
    for (auto line : split(bytes, '\n')) {
        if (line.empty() || line == kHeader) continue;
        lines.push_back(line);
    }
    return lines;
}

// The lock of the marks file, held while it lives. The lock file is made where it is missing; a
// link planted in its place is followed only as the kernel would follow it in a shared folder.
class MarksLock {
public:
    MarksLock(Files& files, std::chrono::milliseconds waitLimit)
        : file_(openLockFile(files.fileSystem(), files.hostPath(kMarksLockName))) {
        auto until = std::chrono::steady_clock::now() + waitLimit;
        while (!file_.tryLock()) {
            if (std::chrono::steady_clock::now() >= until)
                throw PlatformError(err::permissionDenied,
                                    std::string(kMarksLockName) + ": another process holds the lock of the callers' marks");
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

private:
    static OwnedFile openLockFile(FileSystem& fs, const std::string& host) {
        if (auto status = linkStatusIfThere(fs, host); status && status->isSymlink) checkLinkMayBeFollowed(fs, host, *status);
        return OwnedFile(fs, host, OpenFor::readingWriting, kMarksLockName);
    }

    OwnedFile file_;
};

}  // namespace

std::string callerKey(std::string_view name, long recordNumber) {
    if (name.empty()) return "record:" + std::to_string(recordNumber);
    std::string key = "name:";
    for (char c : name) key += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return key;
}

std::optional<CallerMark> readCallerMark(Files& files, const std::string& key) {
    auto bytes = marksFileBytes(files);
    for (auto line : callerLines(bytes))
        if (keyOf(line) == std::string_view(key)) return markOf(line);
    return std::nullopt;
}

void saveCallerMark(Files& files, const std::string& key, const CallerMark& mark, std::chrono::milliseconds waitLimit) {
    MarksLock lock(files, waitLimit);
    auto bytes = marksFileBytes(files);
    std::string out = std::string(kHeader) + "\n";
    bool placed = false;
    for (auto line : callerLines(bytes)) {
        if (keyOf(line) == std::string_view(key)) {
            if (placed) continue;  // one line for each caller
            out += lineFor(key, mark) + "\n";
            placed = true;
        } else {
            out.append(line);  // another caller's, or a line that is not Dezidu's: kept as it is
            out += "\n";
        }
    }
    if (!placed) out += lineFor(key, mark) + "\n";
    int number = files.open(kMarksFileName, FileMode::replace);
    files.write(number, out);
    files.close(number);
}

}  // namespace dezidu
