#include "publish/news_repair.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

#include "config/settings.hpp"
#include "platform/base/platform_error.hpp"
#include "platform/files/file_identity.hpp"
#include "platform/files/file_reader.hpp"
#include "platform/files/file_steps.hpp"
#include "platform/files/file_system.hpp"
#include "platform/files/files.hpp"
#include "platform/machine/cp437.hpp"
#include "publish/news_files.hpp"
#include "publish/news_formats.hpp"
#include "publish/readers/bulletin_index.hpp"
#include "publish/readers/byte_stretch.hpp"
#include "publish/readers/colour_free.hpp"
#include "publish/readers/digest.hpp"
#include "publish/readers/line_reader.hpp"
#include "publish/readers/news_bulletins.hpp"
#include "publish/readers/news_source.hpp"
#include "publish/update/news_lock.hpp"

namespace dezidu {

namespace {

// The files are read as streams, a piece at a time, and written a piece at a time: only a few
// pieces and lines of each are held, whatever their size. A file is read several times over: to
// find its bulletins, to look ahead for a bulletin held further down, and to write it again.
constexpr std::size_t kPiece = 64 * 1024;

// A news file as the repair found it: none when it does not exist.
struct NewsFile {
    const NewsFormat* format = nullptr;
    std::string shown;  // its path as the settings name it
    std::unique_ptr<FileReader> file;  // none when it does not exist
    bool exists() const { return file != nullptr; }
};

NewsFile openNews(Files& files, const NewsFormat& format, const Settings& settings, const std::string& hostPath) {
    NewsFile news;
    news.format = &format;
    news.shown = format.newsPath(settings);
    if (!statusIfThere(files.fileSystem(), hostPath, news.shown)) return news;
    news.file = openNewsFile(files.fileSystem(), hostPath, news.shown);
    return news;
}

// The text without colours (ESC [ digits and semicolons m) of a stretch of a file: its length and
// its digest.
struct ColourFreeText {
    std::size_t length = 0;
    std::uint64_t digest = 0;
    friend bool operator==(const ColourFreeText&, const ColourFreeText&) = default;
};

ColourFreeText colourFreeOf(ByteSource& file, std::size_t offset, std::size_t length) {
    ByteStretch stretch(file, offset, length);
    ColourFreeText text;
    Digest digest;
    forEachColourFreePiece(stretch, [&](std::string_view piece) {
        text.length += piece.size();
        digest.add(piece);
    });
    text.digest = digest.value();
    return text;
}

// A stretch of a file from the top of its bulletins: a bulletin, or text that cannot be read as
// one: a block that does not close (up to the next bulletin's header, or to the text below), or
// text that is none with bulletins below it.
struct Block {
    std::size_t offset = 0, length = 0;
    int firstLine = 0, lastLine = 0;
    bool isBulletin = false;
    IndexedBulletin bulletin;  // of a bulletin, offsets in the file
    // Of a bulletin: its subject, date, the number of its body lines and its body colours
    // aside, digested: two bulletins alike have the same.
    std::uint64_t sameness = 0;
};

std::uint64_t samenessOf(ByteSource& file, const IndexedBulletin& b) {
    Digest digest;
    digest.add(b.subject);
    digest.addByte(0);
    for (int part : {b.date.year, b.date.month, b.date.day, b.bodyLines}) digest.add(std::to_string(part) + ",");
    ByteStretch body(file, b.bodyOffset, b.bodyLength);
    forEachColourFreePiece(body, [&](std::string_view piece) { digest.add(piece); });
    return digest.value();
}

// The text below the source's bulletins, colours aside, up to a byte 26: a block of another file
// that does not close and runs to its end is taken to end where that same text ends it.
struct BelowText {
    ColourFreeText text;
};

// Where a block that opens a bulletin, does not close and runs to the end of the file ends, when
// the text below the bulletins in the source stands at its end as well, colours aside: the start
// of the line where it begins; the end of the block when it does not. Colours never span a line
// end, so the text from a line's start on is the end of the whole block's text.
std::size_t endBefore(ByteSource& file, std::size_t offset, std::size_t length, const BelowText& below) {
    if (below.text.length == 0) return offset + length;
    auto whole = colourFreeOf(file, offset, length);
    if (whole.length <= below.text.length) return offset + length;
    // The line end after which the text that long begins, counted in the text without colours.
    std::size_t wanted = whole.length - below.text.length, seen = 0, lineEnds = 0;
    bool found = false;
    {
        ByteStretch block(file, offset, length);
        forEachColourFreePiece(block, [&](std::string_view piece) {
            for (std::size_t i = 0; i < piece.size() && !found; ++i) {
                ++seen;
                if (piece[i] == '\n') {
                    ++lineEnds;
                    found = seen == wanted;
                }
            }
        });
    }
    if (!found) return offset + length;
    // That line end in the file itself.
    ByteStretch block(file, offset, length);
    std::vector<char> piece(kPiece);
    std::size_t at = offset;
    while (std::size_t n = block.read(piece.data(), piece.size())) {
        for (std::size_t i = 0; i < n; ++i)
            if (piece[i] == '\n' && --lineEnds == 0) {
                std::size_t start = at + i + 1;
                if (start < offset + length && colourFreeOf(file, start, offset + length - start) == below.text) return start;
                return offset + length;
            }
        at += n;
    }
    return offset + length;
}

// The line ends (LF) in a stretch of a file.
int lineEndsIn(ByteSource& file, std::size_t offset, std::size_t length) {
    ByteStretch stretch(file, offset, length);
    std::vector<char> piece(kPiece);
    long count = 0;
    while (std::size_t n = stretch.read(piece.data(), piece.size()))
        count += std::count(piece.data(), piece.data() + n, '\n');
    return static_cast<int>(count);
}

// The blocks of a file from a line's start (its top, or where a block ends) on, in order; where
// they end, the text below the bulletins begins. Bulletins are read on past text that cannot be
// read as one.
class Blocks {
public:
    Blocks(ByteSource& file, std::size_t offset, int line, NewsTop top, const BelowText& below)
        : file_(file), below_(below) {
        startAt(offset, line, top);
    }

    // The next block; none where the text below begins (below()).
    std::optional<Block> next() {
        while (!done_) {
            auto step = scanner_->next();
            if (step == BulletinScanner::Step::footer) return bulletinBlock(scanner_->bulletin());
            if (step == BulletinScanner::Step::unclosed) return unclosedBlock(scanner_->bulletin());
            if (step == BulletinScanner::Step::rest) return textBlock();
        }
        return std::nullopt;
    }
    std::size_t below() const { return below_at_; }
    // No block follows the last one given.
    bool ended() const { return done_; }
    // The bytes of the head above the bulletins (with head = keep), once a block is read.
    std::size_t headLength() const { return headLength_; }

private:
    void startAt(std::size_t offset, int line, NewsTop top) {
        scanner_.reset();
        lines_.reset();
        stretch_ = std::make_unique<ByteStretch>(file_, offset);
        lines_ = std::make_unique<LineReader>(*stretch_);
        scanner_ = std::make_unique<BulletinScanner>(*lines_, top);
        base_ = offset;
        lineBase_ = line - 1;
        top_ = top;
    }

    Block placed(std::size_t offset, std::size_t length, int firstLine, int lastLine) const {
        Block block;
        block.offset = offset;
        block.length = length;
        block.firstLine = firstLine;
        block.lastLine = lastLine;
        return block;
    }

    std::optional<Block> bulletinBlock(IndexedBulletin b) {
        noteHead();
        b.offset += base_;
        b.bodyOffset += base_;
        b.firstLine += lineBase_;
        auto block = placed(b.offset, b.length, b.firstLine, b.firstLine + b.lineCount - 1);
        block.isBulletin = true;
        block.sameness = samenessOf(file_, b);
        block.bulletin = std::move(b);
        return block;
    }

    // A block that does not close: up to the next header, or to the text below.
    std::optional<Block> unclosedBlock(const IndexedBulletin& b) {
        noteHead();
        std::size_t offset = base_ + b.offset;
        int first = b.firstLine + lineBase_;
        if (b.offset + b.length < lines_->linesEnd()) return placed(offset, b.length, first, first + b.lineCount - 1);
        // It runs to the end of the lines: it ends before the text below, when that stands there.
        auto cut = endBefore(file_, offset, b.length, below_);
        done_ = true;
        below_at_ = cut;
        return placed(offset, cut - offset, first, first + lineEndsIn(file_, offset, cut - offset) - 1);
    }

    // Text that is no bulletin: with bulletins below it (a divider line edited, say) it is a
    // block too, and the bulletins below are read on; below the last bulletin it stays.
    std::optional<Block> textBlock() {
        noteHead();
        std::size_t offset = base_ + scanner_->restOffset();
        int first = scanner_->restLine() + lineBase_;
        ByteStretch rest(file_, offset);
        LineReader lines(rest);
        auto header = nextHeaderIn(lines);
        if (!header) {
            done_ = true;
            below_at_ = offset;
            return std::nullopt;
        }
        int headerLine = first + header->number - 1;
        startAt(offset + header->offset, headerLine, NewsTop::bulletins);
        return placed(offset, header->offset, first, headerLine - 1);
    }

    void noteHead() {
        if (top_ == NewsTop::head && headLength_ == 0) headLength_ = base_ + scanner_->headLength();
    }

    ByteSource& file_;
    const BelowText& below_;
    std::unique_ptr<ByteStretch> stretch_;
    std::unique_ptr<LineReader> lines_;
    std::unique_ptr<BulletinScanner> scanner_;
    std::size_t base_ = 0;
    int lineBase_ = 0;
    NewsTop top_ = NewsTop::bulletins;
    std::size_t headLength_ = 0;
    bool done_ = false;
    std::size_t below_at_ = 0;
};

// The bulletins of the source, from its top, read as the other files are checked against them.
// The source's bulletins are checked first (see refusalOf): they stand one after the other, with
// nothing that opens a bulletin below them.
class SourceBulletins {
public:
    SourceBulletins(ByteSource& file, NewsTop top) : lines_(stretch(file)), scanner_(lines_, top), file_(file) {}

    std::optional<Block> next() {
        for (;;) {
            auto step = scanner_.next();
            if (step == BulletinScanner::Step::footer) {
                Block block;
                block.bulletin = scanner_.bulletin();
                block.offset = block.bulletin.offset;
                block.length = block.bulletin.length;
                block.isBulletin = true;
                block.sameness = samenessOf(file_, block.bulletin);
                return block;
            }
            if (step == BulletinScanner::Step::unclosed || step == BulletinScanner::Step::rest) return std::nullopt;
        }
    }

private:
    ByteSource& stretch(ByteSource& file) {
        file.seek(0);
        stretch_ = std::make_unique<ByteStretch>(file, 0);
        return *stretch_;
    }
    std::unique_ptr<ByteStretch> stretch_;
    LineReader lines_;
    BulletinScanner scanner_;
    ByteSource& file_;
};

// Of each bulletin of a file, whether it may be held there: a fixed set of bits, so that a
// bulletin of the source that is nowhere in another file is known at once, without a look down
// the rest of that file.
class BulletinSieve {
public:
    BulletinSieve() : bits_(kWords, 0) {}
    void add(std::uint64_t sameness) {
        for (auto bit : bitsOf(sameness)) bits_[bit / 64] |= 1ull << (bit % 64);
    }
    bool mayHold(std::uint64_t sameness) const {
        for (auto bit : bitsOf(sameness))
            if (!(bits_[bit / 64] & (1ull << (bit % 64)))) return false;
        return true;
    }

private:
    static constexpr std::size_t kWords = 1 << 17;  // 8 Mi bits, 1 MiB
    static std::array<std::size_t, 3> bitsOf(std::uint64_t h) {
        std::uint64_t a = h, b = (h >> 33) * 0x9e3779b97f4a7c15ULL | 1;
        constexpr std::uint64_t n = kWords * 64;
        return {static_cast<std::size_t>(a % n), static_cast<std::size_t>((a + b) % n), static_cast<std::size_t>((a + 2 * b) % n)};
    }
    std::vector<std::uint64_t> bits_;
};

// The new content of a file written a piece at a time into its working file.
class Output {
public:
    Output(Files& files, const std::string& name, bool sendOnToDisk) : files_(files) {
        number_ = files.open(name, FileMode::output);
        if (sendOnToDisk) files.writeBackAsWritten(number_);
        buffer_.reserve(kPiece);
    }
    void write(std::string_view bytes) {
        if (bytes.empty()) return;
        last_ = bytes.back();
        written_ = true;
        if (buffer_.size() + bytes.size() > kPiece) flush();
        if (bytes.size() >= kPiece) files_.write(number_, bytes);
        else buffer_ += bytes;
    }
    // The bytes of a stretch of another file.
    void copy(ByteSource& file, std::size_t offset, std::size_t length) {
        ByteStretch stretch(file, offset, length);
        if (!piece_) piece_.reset(new char[kPiece]);
        while (std::size_t n = stretch.read(piece_.get(), kPiece)) write({piece_.get(), n});
    }
    bool endsLine() const { return !written_ || last_ == '\n'; }
    bool empty() const { return !written_; }
    void close() {
        flush();
        files_.close(number_);
    }

private:
    void flush() {
        if (!buffer_.empty()) files_.write(number_, buffer_);
        buffer_.clear();
    }
    Files& files_;
    int number_ = 0;
    std::string buffer_;
    std::unique_ptr<char[]> piece_;  // of a stretch copied
    char last_ = 0;
    bool written_ = false;
};

// The bulletin `b` of the source written in `format`: the divider texts of its own divider line,
// the colours of the settings where the format carries colours, the body lines colours aside.
void writeRewritten(Output& out, const NewsFormat& format, const Settings& settings, ByteSource& source,
                    const IndexedBulletin& b) {
    // The divider line, read again.
    std::string divider;
    {
        ByteStretch line(source, b.offset, b.bodyOffset - b.offset);
        LineReader lines(line);
        NewsLine first;
        if (lines.next(first)) divider = first.text;
    }
    Settings own = settings;
    if (auto units = dividerUnits(divider)) {
        own.divider1 = withoutColours(units->first);
        own.divider2 = withoutColours(units->second);
    }
    // The block around a body line that stands for the body: the body goes in its place.
    const std::string mark = "\x01";
    auto block = bulletinBlock(format, own, headingFor(b.subject, b.date), {mark}, {});
    auto at = block.find(mark + "\r\n");
    out.write(std::string_view(block).substr(0, at));
    // The body lines without colours, each ended by CR LF.
    bool cr = false, any = false, first = true;
    ByteStretch body(source, b.bodyOffset, b.bodyLength);
    forEachColourFreePiece(body, [&](std::string_view piece) {
        std::size_t from = 0;
        for (std::size_t i = 0; i < piece.size(); ++i) {
            char c = piece[i];
            if (c == '\n') {
                out.write(piece.substr(from, i - from));
                out.write("\r\n");
                from = i + 1;
                cr = false;
                any = false;
                first = false;
                continue;
            }
            if (cr) {
                // A CR that does not end the line is text.
                out.write("\r");
                cr = false;
            }
            if (c == '\r') {
                out.write(piece.substr(from, i - from));
                from = i + 1;
                cr = true;
                continue;
            }
            any = true;
        }
        out.write(piece.substr(from));
    });
    if (cr) any = true;  // the last line's CR, with no LF after it, ends it
    if (any) out.write("\r\n");
    // A body without lines: the mark's line stays, empty.
    if (first && !any && format.carriesColours()) out.write("\r\n");
    out.write(std::string_view(block).substr(at + mark.size() + 2));
}

RepairStep stepFor(RepairStep::Kind kind, const NewsFormat& format, const IndexedBulletin& b, int number, int line) {
    RepairStep step;
    step.kind = kind;
    step.format = &format;
    step.number = number;
    step.subject = b.subject;
    step.date = b.date;
    step.line = line;
    return step;
}

// The repair of one file other than the source: the steps that bring it in step and, when
// `out` is given, its new content.
class FileRepair {
public:
    FileRepair(const NewsFile& target, const NewsFile& source, const Settings& settings, const BelowText& below,
               const BulletinSieve& sieve, std::vector<RepairStep>& steps)
        : target_(target), source_(source), settings_(settings), below_(below), sieve_(sieve), steps_(steps) {}

    void run(Output* out) {
        out_ = out;
        auto top = newsTopOf(settings_);
        std::optional<Blocks> blocks;
        if (target_.exists()) {
            blocks.emplace(*target_.file, 0, 1, top, below_);
            current_ = blocks->next();
            // The head above the bulletins stays as it is.
            if (out_ && blocks->headLength() > 0) out_->copy(*target_.file, 0, blocks->headLength());
        }
        SourceBulletins from(*source_.file, top);
        int number = 0;
        while (auto b = from.next()) {
            ++number;
            if (current_ && current_->isBulletin && current_->sameness == b->sameness) {
                keep(*current_);
                current_ = blocks->next();
                continue;
            }
            if (current_ && sieve_.mayHold(b->sameness) && dropUpToMatch(*blocks, b->sameness)) continue;
            // Not held alike: the block where it stands goes, when it is this bulletin held
            // otherwise or text that does not close.
            if (current_ && current_->isBulletin && current_->bulletin.subject == b->bulletin.subject &&
                current_->bulletin.date == b->bulletin.date) {
                steps_.push_back(stepFor(RepairStep::Kind::rewritten, *target_.format, b->bulletin, number, current_->firstLine));
                current_ = blocks->next();
            } else {
                if (current_ && !current_->isBulletin) {
                    drop(*current_);
                    current_ = blocks->next();
                }
                steps_.push_back(stepFor(RepairStep::Kind::written, *target_.format, b->bulletin, number, 0));
            }
            if (out_) {
                writeRewritten(*out_, *target_.format, settings_, *source_.file, b->bulletin);
                endLine();
            }
        }
        for (; current_; current_ = blocks->next()) drop(*current_);
        if (!out_) return;
        // What lies below the bulletins stays; a new file ends in the one empty line a first post gives it.
        if (target_.exists()) out_->copy(*target_.file, blocks->below(), ByteStretch::kToTheEnd);
        else out_->write("\r\n");
    }

private:
    // Looks down the file from the block after the current one for a bulletin alike; when one is
    // found, every block before it goes and it is kept.
    bool dropUpToMatch(Blocks& blocks, std::uint64_t sameness) {
        if (blocks.ended()) return false;
        Blocks ahead(*target_.file, current_->offset + current_->length, current_->lastLine + 1, NewsTop::bulletins, below_);
        std::size_t before = 1;  // blocks before the match
        auto block = ahead.next();
        for (; block; block = ahead.next(), ++before)
            if (block->isBulletin && block->sameness == sameness) break;
        if (!block) return false;
        for (std::size_t i = 0; i < before; ++i) {
            drop(*current_);
            current_ = blocks.next();
        }
        keep(*current_);
        current_ = blocks.next();
        return true;
    }

    void keep(const Block& block) {
        if (!out_) return;
        out_->copy(*target_.file, block.offset, block.length);
        endLine();
    }

    void drop(const Block& block) {
        if (block.isBulletin) {
            steps_.push_back(stepFor(RepairStep::Kind::takenOut, *target_.format, block.bulletin, 0, block.firstLine));
            return;
        }
        RepairStep step;
        step.kind = RepairStep::Kind::replaced;
        step.format = target_.format;
        step.line = block.firstLine;
        step.lastLine = block.lastLine;
        steps_.push_back(step);
    }

    void endLine() {
        if (!out_->endsLine()) out_->write("\r\n");
    }

    const NewsFile& target_;
    const NewsFile& source_;
    const Settings& settings_;
    const BelowText& below_;
    const BulletinSieve& sieve_;
    std::vector<RepairStep>& steps_;
    Output* out_ = nullptr;
    std::optional<Block> current_;
};

// Why the source cannot be repaired from, if it cannot: a bulletin of it does not close, or it
// holds bulletins below text that is none, which would be lost to the other files. Gives the
// text below its bulletins otherwise.
BelowText checkSource(const NewsFile& from, NewsTop top) {
    auto& file = *from.file;
    ByteStretch whole(file, 0);
    LineReader lines(whole);
    BulletinScanner scanner(lines, top);
    std::size_t restOffset = 0;
    int restLine = 1;
    bool unclosed = false;
    for (;;) {
        auto step = scanner.next();
        if (step == BulletinScanner::Step::unclosed) {
            restOffset = scanner.bulletin().offset;
            restLine = scanner.bulletin().firstLine;
            unclosed = true;
            break;
        }
        if (step == BulletinScanner::Step::rest) {
            restOffset = scanner.restOffset();
            restLine = scanner.restLine();
            break;
        }
    }
    auto cannotBeRead = [&](int line) {
        return RepairRefused(from.shown + " cannot be read as bulletins from line " + std::to_string(line) +
                             " on (a bulletin there does not close): repair from another news file, or mend " +
                             from.shown + " by hand");
    };
    if (top == NewsTop::head) {
        ByteStretch top(file, 0);
        LineReader fromTop(top);
        if (auto header = nextHeaderIn(fromTop); header && header->offset < scanner.headLength())
            throw cannotBeRead(header->number);
    }
    if (unclosed) throw cannotBeRead(restLine);
    ByteStretch rest(file, restOffset);
    LineReader restLines(rest);
    if (auto hidden = nextHeaderIn(restLines))
        throw RepairRefused(from.shown + " holds bulletins below line " + std::to_string(restLine) +
                            ", which is not one (line " + std::to_string(restLine + hidden->number - 1) +
                            "): repair from another news file, or mend " + from.shown + " by hand");
    // The text below, up to a byte 26.
    ByteStretch below(file, restOffset);
    LineReader belowLines(below);
    NewsLine line;
    while (belowLines.next(line)) {
    }
    BelowText text;
    text.text = colourFreeOf(file, restOffset, belowLines.linesEnd());
    return text;
}

struct Repair {
    RepairPlan plan;
    std::vector<NewsFile> files;  // of each format, open
    const NewsFile* from = nullptr;
    BelowText below;
    std::vector<std::vector<RepairStep>> steps;  // of each file
    std::vector<std::unique_ptr<BulletinSieve>> sieves;  // of each file's bulletins
};

// Of each bulletin of a file, whether it may be held there.
std::unique_ptr<BulletinSieve> sieveOf(const NewsFile& file, const Settings& settings, const BelowText& below) {
    auto sieve = std::make_unique<BulletinSieve>();
    if (!file.exists()) return sieve;
    Blocks blocks(*file.file, 0, 1, newsTopOf(settings), below);
    while (auto block = blocks.next())
        if (block->isBulletin) sieve->add(block->sameness);
    return sieve;
}

Repair planFrom(Files& files, NewsFormats formats, const Settings& settings, const NewsFormat& source,
                const std::vector<std::string>& hostPaths) {
    Repair repair;
    for (std::size_t i = 0; i < formats.size(); ++i) repair.files.push_back(openNews(files, *formats[i], settings, hostPaths[i]));
    for (const auto& file : repair.files)
        if (file.format == &source) repair.from = &file;
    if (!repair.from) throw RepairRefused(std::string("there is no news file of the format ") + source.name());
    if (!repair.from->exists())
        throw RepairRefused(repair.from->shown + " does not exist: repair from a news file that does");
    repair.below = checkSource(*repair.from, newsTopOf(settings));
    repair.steps.resize(repair.files.size());
    for (std::size_t i = 0; i < repair.files.size(); ++i) {
        const auto& file = repair.files[i];
        if (&file == repair.from) continue;
        repair.sieves.resize(repair.files.size());
        repair.sieves[i] = sieveOf(file, settings, repair.below);
        FileRepair(file, *repair.from, settings, repair.below, *repair.sieves[i], repair.steps[i]).run(nullptr);
        if (!file.exists()) repair.plan.created.push_back(file.format);
        repair.plan.steps.insert(repair.plan.steps.end(), repair.steps[i].begin(), repair.steps[i].end());
    }
    return repair;
}

// Writes the new content of each file into its working file: the source and a file whose
// bulletins all agree keep every byte.
void writeRepaired(Files& files, Repair& repair, const Settings& settings, const NewsWorkFiles& work) {
    for (std::size_t i = 0; i < work.size(); ++i) {
        const auto& file = repair.files[i];
        Output out(files, work[i].name, work[i].moves);
        if (&file == repair.from || (file.exists() && repair.steps[i].empty())) {
            out.copy(*file.file, 0, ByteStretch::kToTheEnd);
        } else {
            std::vector<RepairStep> steps;
            FileRepair(file, *repair.from, settings, repair.below, *repair.sieves[i], steps).run(&out);
        }
        out.close();
    }
}

bool oneFileForAll(Files& files, NewsFormats formats, const Settings& settings) {
    for (std::size_t i = 1; i < formats.size(); ++i)
        if (!sameFile(files, formats[0]->newsPath(settings), formats[i]->newsPath(settings))) return false;
    return true;
}

// Leaves the update before anything is put in place.
struct NothingToRepair {};

}  // namespace

RepairPlan planRepair(Files& files, NewsFormats formats, const Settings& settings, const NewsFormat& source) {
    if (oneFileForAll(files, formats, settings)) return {{}, true, {}};
    // Read as a repair reads them: while no update runs.
    auto reading = lockForReading(files, formats, settings);
    std::vector<std::string> paths;
    for (const auto* format : formats) paths.push_back(files.hostPath(format->newsPath(settings)));
    return planFrom(files, formats, settings, source, paths).plan;
}

RepairPlan repairNewsFiles(Files& files, NewsFormats formats, const Settings& settings, const NewsFormat& source,
                           const NewsUpdateOptions& options) {
    if (oneFileForAll(files, formats, settings)) return {{}, true, {}};
    RepairPlan plan;
    try {
        updateNewsFiles(files, withOutputs(formats), settings, options, [&](const NewsWorkFiles& work) {
            std::vector<std::string> paths;
            for (std::size_t i = 0; i < work.size(); ++i)
                paths.push_back(work[i].news.empty() ? files.hostPath(formats[i]->newsPath(settings)) : work[i].news);
            auto repair = planFrom(files, formats, settings, source, paths);
            plan = repair.plan;
            if (plan.steps.empty() && plan.created.empty()) throw NothingToRepair{};
            writeRepaired(files, repair, settings, work);
        });
    } catch (const NothingToRepair&) {
    }
    return plan;
}

}  // namespace dezidu
