#include "publish/web/page_file.hpp"

#include <algorithm>
#include <optional>

#include "platform/base/platform_error.hpp"
#include "platform/files/file_reader.hpp"
#include "platform/files/files.hpp"
#include "platform/files/mapped_bytes.hpp"
#include "platform/files/owned_file.hpp"
#include "publish/readers/news_source.hpp"
#include "publish/web/write_back.hpp"

namespace dezidu {

namespace {

constexpr std::int64_t kWriteBackStep = 8 * 1024 * 1024;
constexpr std::size_t kCompared = 256 * 1024;

AnsiIdentity identityOf(const FileStatus& st) { return {st.device, st.inode, st.size, st.modified}; }

// Written by this user or by root, and by no one else.
bool onlyOwnWriting(FileSystem& fs, const FileStatus& st) {
    return st.isRegular && (st.owner == fs.userId() || st.owner == 0) && (st.permissions & 022) == 0;
}

// The page being written, its bytes sent on to the disk every few MiB beside the writing.
class PageWork {
public:
    PageWork(FileSystem& fs, const std::string& path, const std::string& shown, bool sendOn)
        : file_(fs, path, OpenFor::newExclusive, shown, "create"), sendOn_(sendOn),
          writeBack_(file_, sendOn && fs.takesCallsAtOnce()) {}

    void write(std::string_view bytes) {
        file_.writeAll(bytes);
        wrote(static_cast<std::int64_t>(bytes.size()));
    }
    // A step at a time, each sent on to the disk while the next is copied (where it is sent on).
    void copy(OwnedFile& from, std::int64_t offset, std::int64_t length) {
        while (length > 0) {
            auto step = sendOn_ ? std::min(length, kWriteBackStep - (written_ - sentOn_)) : length;
            file_.appendCopyOf(from, offset, step);
            wrote(step);
            offset += step;
            length -= step;
        }
    }
    // The last step is asked for here: nothing goes on beside it.
    void close() {
        writeBack_.finish();
        if (sendOn_ && written_ > sentOn_) writeBack_.send(sentOn_, written_ - sentOn_);
        file_.close();
    }

private:
    void wrote(std::int64_t bytes) {
        written_ += bytes;
        if (sendOn_ && written_ - sentOn_ >= kWriteBackStep) {
            writeBack_.send(sentOn_, written_ - sentOn_);
            sentOn_ = written_;
        }
    }

    OwnedFile file_;
    bool sendOn_;
    std::int64_t written_ = 0, sentOn_ = 0;
    WriteBack writeBack_;  // last: its thread ends before the file closes
};

// `count` bytes of a file from `offset` on: seen in place where `inPlace` and the system can, else read.
class Window {
public:
    Window(OwnedFile& file, std::int64_t offset, std::size_t count, bool inPlace) {
        auto start = offset / kPageAlign * kPageAlign;
        auto skip = static_cast<std::size_t>(offset - start);
        if (inPlace) {
            mapped_.emplace(file.descriptor(), start, skip + count);
            if (mapped_->mapped() && mapped_->bytes().size() == skip + count) {
                bytes_ = mapped_->bytes().substr(skip);
                return;
            }
        }
        read_ = file.readAt(offset, count);
        bytes_ = read_;
    }
    std::string_view bytes() const { return bytes_; }

private:
    static constexpr std::int64_t kPageAlign = 64 * 1024;
    std::optional<MappedBytes> mapped_;
    std::string read_;
    std::string_view bytes_;
};

// The earlier page and the old ANSI news, open, and the new ANSI news to compare with the old.
class EarlierFiles : public EarlierPage {
public:
    EarlierFiles(FileSystem& fs, OwnedFile page, FileStatus pageStatus, OwnedFile oldAnsi, FileStatus oldStatus,
                 OwnedFile& newAnsi, FileStatus newStatus, const OldNewsCopy* ansiCopy)
        : fs_(fs), page_(std::move(page)), pageStatus_(pageStatus), oldAnsi_(std::move(oldAnsi)), oldStatus_(oldStatus),
          newAnsi_(newAnsi), newStatus_(newStatus), ansiCopy_(ansiCopy) {}

    OwnedFile& page() { return page_; }

    std::int64_t size() override { return pageStatus_.size; }
    std::string read(std::int64_t offset, std::size_t count) override { return page_.readAt(offset, count); }
    AnsiIdentity oldAnsi() override { return identityOf(oldStatus_); }
    bool sameAnsiTail(std::int64_t newOffset, std::int64_t oldOffset) override {
        auto length = newStatus_.size - newOffset;
        if (newOffset < 0 || oldOffset < 0 || length != oldStatus_.size - oldOffset) return false;
        if (copiedUnchanged(newOffset, oldOffset)) return true;
        // The new news is this run's own; the old is seen in place only where no one else may
        // shorten it meanwhile, and read otherwise.
        bool mapOld = onlyOwnWriting(fs_, oldStatus_);
        for (std::int64_t done = 0; done < length;) {
            auto n = static_cast<std::size_t>(std::min<std::int64_t>(length - done, kCompared));
            Window fresh(newAnsi_, newOffset + done, n, true), old(oldAnsi_, oldOffset + done, n, mapOld);
            if (fresh.bytes() != old.bytes()) return false;
            done += static_cast<std::int64_t>(n);
        }
        return true;
    }

private:
    // The ANSI writer told that it copied the old news unchanged from the very file at hand, and
    // the two offsets stand at the same byte of that copy.
    bool copiedUnchanged(std::int64_t newOffset, std::int64_t oldOffset) const {
        const auto* copy = ansiCopy_;
        return copy && copy->unchanged && copy->device == oldStatus_.device && copy->inode == oldStatus_.inode &&
               copy->size == oldStatus_.size && copy->modified == oldStatus_.modified && oldOffset >= copy->oldFrom &&
               newOffset - copy->newFrom == oldOffset - copy->oldFrom;
    }

    FileSystem& fs_;
    OwnedFile page_;
    FileStatus pageStatus_;
    OwnedFile oldAnsi_;
    FileStatus oldStatus_;
    OwnedFile& newAnsi_;
    FileStatus newStatus_;
    const OldNewsCopy* ansiCopy_;
};

// The earlier page and the old news, when both are there and the page is one Dezidu could have
// written; none otherwise (a page that cannot be opened or looked at is only replaced).
std::unique_ptr<EarlierFiles> earlierFiles(FileSystem& fs, const PageFiles& names, OwnedFile& newAnsi,
                                           const FileStatus& newStatus) {
    if (names.earlierPage.empty() || names.oldAnsi.empty()) return nullptr;
    try {
        auto page = OwnedFile::openIfThere(fs, names.earlierPage, OpenFor::readingAtOnce, names.earlierPage);
        if (!page) return nullptr;
        auto pageStatus = page->status();
        if (!onlyOwnWriting(fs, pageStatus)) return nullptr;
        auto old = OwnedFile::openIfThere(fs, names.oldAnsi, OpenFor::readingAtOnce, names.oldAnsi);
        if (!old) return nullptr;
        auto oldStatus = old->status();
        if (!oldStatus.isRegular) return nullptr;
        return std::make_unique<EarlierFiles>(fs, std::move(*page), pageStatus, std::move(*old), oldStatus, newAnsi,
                                              newStatus, names.ansiCopy);
    } catch (const PlatformError&) {
        return nullptr;
    }
}

}  // namespace

void writePageFile(Files& files, const PageFiles& names, const PageOptions& options) {
    auto& fs = files.fileSystem();
    auto hostPath = files.hostPath(names.ansiNews);
    OwnedFile ansi(fs, hostPath, OpenFor::readingAtOnce, names.ansiNews);
    auto ansiStatus = ansi.status();
    NewsOpener open = [&]() -> std::unique_ptr<ByteSource> { return openNewsFile(fs, hostPath, names.ansiNews); };
    auto earlier = earlierFiles(fs, names, ansi, ansiStatus);
    PageWork work(fs, files.hostPath(names.workFile), names.workFile, names.sendOnToDisk);
    PageOut out{[&](std::string_view text) { work.write(text); },
                [&](std::int64_t offset, std::int64_t length) { work.copy(earlier->page(), offset, length); }};
    writeNewsPage(open, options, out, identityOf(ansiStatus), earlier.get());
    work.close();
}

}  // namespace dezidu
