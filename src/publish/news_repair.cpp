#include "publish/news_repair.hpp"

#include <algorithm>
#include <optional>

#include "config/settings.hpp"
#include "platform/base/platform_error.hpp"
#include "platform/files/file_identity.hpp"
#include "platform/files/file_steps.hpp"
#include "platform/files/file_system.hpp"
#include "platform/files/files.hpp"
#include "platform/files/host_file.hpp"
#include "publish/news_formats.hpp"
#include "platform/machine/cp437.hpp"
#include "publish/news_files.hpp"
#include "publish/readers/bulletin_index.hpp"
#include "publish/readers/news_bulletins.hpp"

namespace dezidu {

namespace {

// A news file as the repair found it: none when it does not exist.
struct NewsText {
    const NewsFormat* format = nullptr;
    std::string shown;  // its path as the settings name it
    bool exists = false;
    std::string bytes;
};

NewsText readNews(Files& files, const NewsFormat& format, const Settings& settings, const std::string& hostPath) {
    NewsText text;
    text.format = &format;
    text.shown = format.newsPath(settings);
    if (!statusIfThere(files.fileSystem(), hostPath, text.shown)) return text;
    text.exists = true;
    text.bytes = readRegularHostFile(files.fileSystem(), hostPath, text.shown);
    return text;
}

int linesIn(std::string_view text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// A stretch of a file from the top of its bulletins: a bulletin, or text that cannot be read as
// one: a block that does not close (up to the next bulletin's header, or to the text below), or
// text that is none with bulletins below it.
struct Block {
    std::size_t offset = 0, length = 0;
    int firstLine = 0, lastLine = 0;
    std::optional<IndexedBulletin> bulletin;  // none for text that does not close
};

// The bulletins of a file from its top, read on past text that cannot be read as one; where they
// end, the text below begins.
struct Layout {
    std::vector<IndexedBulletin> bulletins;
    std::vector<Block> blocks;
    std::size_t head = 0;   // length of the text above the bulletins (with head = keep)
    std::size_t below = 0;  // offset of the text below the bulletins
};

bool headerAt(std::string_view bytes, std::size_t at) {
    auto next = nextHeader(bytes, at);
    return next && *next == at;
}

// Where the head of a file ends, with head = keep (see bulletin_index.hpp): below it the
// bulletins begin. A head reaches only to the first header, even one whose block does not close.
std::size_t headEndOf(const NewsFormat& format, std::string_view bytes, NewsTop top) {
    if (top != NewsTop::head) return 0;
    auto end = format.readBulletins(bytes, top).headLength;
    if (auto header = nextHeader(bytes, 0); header && *header < end) end = *header;
    return end;
}

// Where the text `block` (one that opens a bulletin and does not close) ends when the text below
// the bulletins in the source, `below`, stands at its end as well, colours aside: the start of the
// line where it begins; the end of `block` when it does not.
std::size_t endBefore(std::string_view block, std::string_view below) {
    below = below.substr(0, below.find(kEndOfFileMark));
    auto wanted = withoutColours(below);
    if (wanted.empty()) return block.size();
    for (std::size_t lf = block.find('\n'); lf != std::string_view::npos && lf + 1 < block.size(); lf = block.find('\n', lf + 1))
        if (withoutColours(block.substr(lf + 1)) == wanted) return lf + 1;
    return block.size();
}

// `below`: the text below the source's bulletins. A block that does not close and runs to the end
// of the file is taken to end where that same text ends it (the empty line a first post leaves),
// so that this text stays too.
Layout layoutOf(const NewsFormat& format, std::string_view bytes, std::string_view below, std::size_t headEnd) {
    Layout layout;
    std::vector<std::pair<std::size_t, std::size_t>> unclosed;  // offset, end
    std::size_t at = headEnd;
    int lineBase = linesIn(bytes.substr(0, headEnd));
    for (;;) {
        auto index = format.readBulletins(bytes.substr(at), NewsTop::bulletins);
        for (auto b : index.bulletins) {
            b.offset += at;
            b.bodyOffset += at;
            b.firstLine += lineBase;
            layout.bulletins.push_back(std::move(b));
        }
        lineBase += index.restLine - 1;
        at += index.restOffset;
        std::optional<std::size_t> next;
        std::size_t end = 0;
        if (headerAt(bytes, at)) {
            // A block that does not close: up to the next header, or to the text below.
            auto lineEnd = bytes.find('\n', at);
            next = lineEnd == std::string_view::npos ? std::nullopt : nextHeader(bytes, lineEnd + 1);
            end = next ? *next : std::min(bytes.size(), bytes.find(kEndOfFileMark));
            if (!next) end = endBefore(bytes.substr(at, end - at), below) + at;
        } else {
            // Text that is no bulletin, with bulletins below it (a divider line edited, say):
            // the readers stop at it, so it is replaced too. Below the last bulletin it stays.
            next = nextHeader(bytes, at);
            if (!next) break;
            end = *next;
        }
        unclosed.push_back({at, end});
        lineBase += linesIn(bytes.substr(at, end - at));
        at = end;
        if (!next) break;
    }
    layout.below = at;
    // The blocks in the order of the file: the bulletins and the unclosed stretches between them.
    std::size_t u = 0;
    auto addUnclosed = [&](std::size_t before) {
        for (; u < unclosed.size() && unclosed[u].first < before; ++u) {
            auto [offset, end] = unclosed[u];
            int first = linesIn(bytes.substr(0, offset)) + 1;
            layout.blocks.push_back({offset, end - offset, first, first + linesIn(bytes.substr(offset, end - offset)) - 1,
                                     std::nullopt});
        }
    };
    for (const auto& b : layout.bulletins) {
        addUnclosed(b.offset);
        layout.blocks.push_back({b.offset, b.length, b.firstLine, b.firstLine + b.lineCount - 1, b});
    }
    addUnclosed(bytes.size() + 1);
    return layout;
}

bool sameBulletin(std::string_view oneFile, const IndexedBulletin& one, std::string_view otherFile,
                  const IndexedBulletin& other) {
    return firstDifferingBulletin(oneFile, BulletinIndex{{one}}, otherFile, BulletinIndex{{other}}) == 0;
}

// The body lines of a bulletin, their colours taken out.
std::vector<std::string> bodyLinesOf(std::string_view file, const IndexedBulletin& b) {
    auto body = withoutColours(file.substr(b.bodyOffset, b.bodyLength));
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < body.size();) {
        std::size_t lf = body.find('\n', at);
        if (lf == std::string::npos) lf = body.size();
        std::size_t end = lf > at && body[lf - 1] == '\r' ? lf - 1 : lf;
        lines.push_back(body.substr(at, end - at));
        at = lf + 1;
    }
    return lines;
}

// The bulletin `b` of the source written in `format`: the divider texts of its own divider line,
// the colours of the settings where the format carries colours.
std::string rewritten(const NewsFormat& format, const Settings& settings, std::string_view source, const IndexedBulletin& b) {
    auto dividerEnd = source.find('\n', b.offset);
    auto divider = source.substr(b.offset, dividerEnd - b.offset);
    if (!divider.empty() && divider.back() == '\r') divider.remove_suffix(1);
    Settings own = settings;
    if (auto units = dividerUnits(divider)) {
        own.divider1 = withoutColours(units->first);
        own.divider2 = withoutColours(units->second);
    }
    return bulletinBlock(format, own, headingFor(b.subject, b.date), bodyLinesOf(source, b), {});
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

// The new content of `target` and the steps that make it.
std::string repairedText(const NewsText& target, const NewsText& source, const Layout& from, const Settings& settings,
                         std::vector<RepairStep>& steps) {
    const auto& format = *target.format;
    auto head = headEndOf(format, target.bytes, newsTopOf(settings));
    auto layout = layoutOf(format, target.bytes, std::string_view(source.bytes).substr(from.below), head);
    const auto& blocks = layout.blocks;
    // The head above the bulletins stays as it is.
    std::string out = target.bytes.substr(0, head);
    auto append = [&](std::string_view block) {
        out += block;
        if (!out.empty() && out.back() != '\n') out += "\r\n";
    };
    auto drop = [&](const Block& block) {
        if (block.bulletin) {
            steps.push_back(stepFor(RepairStep::Kind::takenOut, format, *block.bulletin, 0, block.firstLine));
        } else {
            RepairStep step;
            step.kind = RepairStep::Kind::replaced;
            step.format = &format;
            step.line = block.firstLine;
            step.lastLine = block.lastLine;
            steps.push_back(step);
        }
    };
    std::size_t next = 0;  // the first block not yet kept or dropped
    for (std::size_t i = 0; i < from.bulletins.size(); ++i) {
        const auto& b = from.bulletins[i];
        int number = static_cast<int>(i) + 1;
        std::size_t match = next;
        while (match < blocks.size() &&
               !(blocks[match].bulletin && sameBulletin(source.bytes, b, target.bytes, *blocks[match].bulletin)))
            ++match;
        if (match < blocks.size()) {
            for (; next < match; ++next) drop(blocks[next]);
            append(std::string_view(target.bytes).substr(blocks[match].offset, blocks[match].length));
            next = match + 1;
            continue;
        }
        // Not held alike: the block where it stands goes, when it is this bulletin held otherwise
        // or text that does not close.
        if (next < blocks.size() && blocks[next].bulletin && blocks[next].bulletin->subject == b.subject &&
            blocks[next].bulletin->date == b.date) {
            steps.push_back(stepFor(RepairStep::Kind::rewritten, format, b, number, blocks[next].firstLine));
            ++next;
        } else {
            if (next < blocks.size() && !blocks[next].bulletin) drop(blocks[next++]);
            steps.push_back(stepFor(RepairStep::Kind::written, format, b, number, 0));
        }
        append(rewritten(format, settings, source.bytes, b));
    }
    for (; next < blocks.size(); ++next) drop(blocks[next]);
    // What lies below the bulletins stays; a new file ends in the one empty line a first post gives it.
    out += target.exists ? std::string_view(target.bytes).substr(layout.below) : std::string_view("\r\n");
    return out;
}

struct Repair {
    RepairPlan plan;
    std::vector<std::string> texts;  // the new content of each format's file
};

Repair computeRepair(Files& files, NewsFormats formats, const Settings& settings, const NewsFormat& source,
                     const std::vector<std::string>& hostPaths) {
    Repair repair;
    std::vector<NewsText> texts;
    const NewsText* from = nullptr;
    for (std::size_t i = 0; i < formats.size(); ++i) {
        texts.push_back(readNews(files, *formats[i], settings, hostPaths[i]));
    }
    for (const auto& text : texts)
        if (text.format == &source) from = &text;
    if (!from) throw RepairRefused(std::string("there is no news file of the format ") + source.name());
    if (!from->exists)
        throw RepairRefused(from->shown + " does not exist: repair from a news file that does");
    auto top = newsTopOf(settings);
    auto index = source.readBulletins(from->bytes, top);
    if (auto header = nextHeader(from->bytes, 0); top == NewsTop::head && header && *header < index.headLength) {
        int line = linesIn(std::string_view(from->bytes).substr(0, *header)) + 1;
        throw RepairRefused(from->shown + " cannot be read as bulletins from line " + std::to_string(line) +
                            " on (a bulletin there does not close): repair from another news file, or mend " +
                            from->shown + " by hand");
    }
    if (headerAt(from->bytes, index.restOffset))
        throw RepairRefused(from->shown + " cannot be read as bulletins from line " + std::to_string(index.restLine) +
                            " on (a bulletin there does not close): repair from another news file, or mend " +
                            from->shown + " by hand");
    // Bulletins below text that is none would be lost to the other files.
    if (auto hidden = nextHeader(from->bytes, index.restOffset))
        throw RepairRefused(from->shown + " holds bulletins below line " + std::to_string(index.restLine) +
                            ", which is not one (line " + std::to_string(linesIn(std::string_view(from->bytes).substr(0, *hidden)) + 1) +
                            "): repair from another news file, or mend " + from->shown + " by hand");
    Layout layout;
    layout.bulletins = index.bulletins;
    layout.below = index.restOffset;
    for (const auto& text : texts) {
        if (&text == from) {
            repair.texts.push_back(text.bytes);
            continue;
        }
        auto before = repair.plan.steps.size();
        repair.texts.push_back(repairedText(text, *from, layout, settings, repair.plan.steps));
        if (!text.exists) repair.plan.created.push_back(text.format);
        // A file whose bulletins all agree keeps every byte, even where a block had no line end.
        if (repair.plan.steps.size() == before && text.exists) repair.texts.back() = text.bytes;
    }
    return repair;
}

bool oneFileForAll(Files& files, NewsFormats formats, const Settings& settings) {
    for (std::size_t i = 1; i < formats.size(); ++i)
        if (!sameFile(files, formats[0]->newsPath(settings), formats[i]->newsPath(settings))) return false;
    return true;
}

void writeWhole(Files& files, const std::string& name, const std::string& bytes) {
    int number = files.open(name, FileMode::output);
    files.write(number, bytes);
    files.close(number);
}

// Leaves the update before anything is put in place.
struct NothingToRepair {};

}  // namespace

RepairPlan planRepair(Files& files, NewsFormats formats, const Settings& settings, const NewsFormat& source) {
    if (oneFileForAll(files, formats, settings)) return {{}, true, {}};
    std::vector<std::string> paths;
    for (const auto* format : formats) paths.push_back(files.hostPath(format->newsPath(settings)));
    return computeRepair(files, formats, settings, source, paths).plan;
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
            auto repair = computeRepair(files, formats, settings, source, paths);
            plan = repair.plan;
            if (plan.steps.empty() && plan.created.empty()) throw NothingToRepair{};
            for (std::size_t i = 0; i < work.size(); ++i) writeWhole(files, work[i].name, repair.texts[i]);
        });
    } catch (const NothingToRepair&) {
    }
    return plan;
}

}  // namespace dezidu
