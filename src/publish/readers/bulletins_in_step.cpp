#include "publish/readers/bulletins_in_step.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "platform/files/file_reader.hpp"
#include "publish/readers/line_reader.hpp"
#include "publish/readers/quick_feeds.hpp"

namespace dezidu {

namespace {

constexpr std::size_t kShownText = 50;  // characters of a line a finding shows
constexpr std::size_t kShownBefore = 15;  // of them before the first that differs

using Step = BulletinScanner::Step;


std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// A body line as compared: colours aside (the coloured file puts one in front of the body, and
// may colour words in it).
struct ComparedLine {
    std::string_view text;
    std::size_t length = 0;
    const NewsLine* line = nullptr;
    std::string stripped;  // the text without its colours, when it has any

    explicit ComparedLine(const NewsLine& l) : line(&l) {
        text = l.text;
        if (l.text.find('\x1b') != std::string::npos) {
            stripped = withoutColours(l.text);
            text = stripped;
        }
        length = l.length - (l.text.size() - text.size());
    }
    ComparedLine(const ComparedLine&) = delete;
    bool operator==(const ComparedLine& o) const {
        return length == o.length && line->crlf == o.line->crlf && line->restSum == o.line->restSum && text == o.text;
    }
};

// The part of a line around `at`, where it differs from the other file's, as a finding shows it.
std::string shownAround(const ComparedLine& line, std::size_t at) {
    std::size_t from = at > kShownBefore + 3 ? at - kShownBefore : 0;
    std::string shown = from > 0 ? "..." : "";
    auto piece = line.text.substr(std::min(from, line.text.size()), kShownText);
    shown += withoutColours(piece);
    if (from + piece.size() < line.length) shown += "...";
    return quoted(shown);
}

std::string lineEnd(const NewsLine& line) { return line.crlf ? " (ending in CR LF)" : " (ending in LF)"; }

// One file's side of the reading: its scanner and where its bulletin stands.
struct Side {
    BulletinScanner scanner;
    bool has = false;       // holds a bulletin at the number being read
    bool inBody = false;
    bool unclosed = false;
    int bulletins = 0;

    Side(LineReader& lines, NewsTop top) : scanner(lines, top) {}

    void start() {
        has = scanner.next() == Step::bulletin;
        inBody = has;
        unclosed = false;
        if (has) ++bulletins;
    }
    // The next body line, or null once the body has ended.
    const NewsLine* nextBodyLine() {
        if (!inBody) return nullptr;
        Step step = scanner.next();
        if (step == Step::bodyLine) return &scanner.bodyLine();
        inBody = false;
        unclosed = step == Step::unclosed;
        return nullptr;
    }
};

std::string bodyDifference(const std::string& pName, const ComparedLine* p, const std::string& aName, const ComparedLine* a) {
    if (!p || !a) {
        const auto* line = p ? p : a;
        const auto& name = p ? pName : aName;
        const auto& other = p ? aName : pName;
        return shownAround(*line, 0) + " in " + name + ", the end of the body in " + other;
    }
    std::size_t at = 0;
    while (at < p->text.size() && at < a->text.size() && p->text[at] == a->text[at]) ++at;
    if (at == p->text.size() && at == a->text.size() && p->length == a->length)  // the line ends differ
        return shownAround(*p, 0) + lineEnd(*p->line) + " in " + pName + ", " + shownAround(*a, 0) + lineEnd(*a->line) +
               " in " + aName;
    std::string column = at > 0 ? " from column " + std::to_string(at + 1) : "";
    return shownAround(*p, at) + " in " + pName + ", " + shownAround(*a, at) + " in " + aName + column;
}

struct BodyDifference {
    bool found = false;
    int line = 0, otherLine = 0;
    std::string message;
};

class StepReader {
public:
    StepReader(std::span<const SteppedFile> files, const SteppedOptions& options)
        : files_(files), options_(options), lone_(files.size(), false) {
        sides_.reserve(files.size());  // each side's scanner points into itself
        for (const auto& file : files) sides_.emplace_back(*file.lines, options.top);
    }

    // Hands on the rows from the one after `visited` on (those before are read, not handed on).
    StepEnd run(const std::function<bool(const BulletinRow&)>& visit, int visited = 0) {
        StepEnd end;
        for (int number = 1;; ++number) {
            bool any = false;
            for (auto& side : sides_) {
                side.start();
                any |= side.has;
            }
            if (!any) break;
            auto row = readRow(number);
            if (number > visited && !visit(row)) {
                end.stopped = true;
                break;
            }
        }
        for (const auto& side : sides_) end.bulletins.push_back(side.bulletins);
        return end;
    }

private:
    BulletinRow readRow(int number) {
        if (options_.identities && sides_[0].has) digest_.start(sides_[0].scanner.bulletin().subject);
        auto bodies = compareBodies();
        BulletinRow row;
        if (options_.identities && sides_[0].has) row.identity = digest_.identity(sides_[0].scanner.bulletin().date);
        row.number = number;
        for (auto& side : sides_) {
            row.bulletins.push_back(side.has ? &side.scanner.bulletin() : nullptr);
            row.unclosed.push_back(side.unclosed);
        }
        // A block that does not close comes first: it is why the rest differs.
        for (std::size_t i = 0; i < sides_.size(); ++i)
            if (row.unclosed[i])
                row.differences.push_back({files_[i].format, row.bulletins[i]->firstLine, 0, FindingKind::unclosedBulletin,
                                           unclosedWords(number, *row.bulletins[i]), std::nullopt});
        for (std::size_t i = 1; i < sides_.size(); ++i) {
            if (row.bulletins[0] && row.bulletins[i]) compareHeadings(row, i, bodies[i]);
            else if (!lone_[i] && (row.bulletins[0] || row.bulletins[i])) lonePair(row, i);
        }
        return row;
    }

    // Reads the bodies line by line, keeping the first place where each differs from the first's.
    std::vector<BodyDifference> compareBodies() {
        std::vector<BodyDifference> differences(sides_.size());
        std::vector<const NewsLine*> lines(sides_.size());
        for (;;) {
            bool any = false;
            for (std::size_t i = 0; i < sides_.size(); ++i) any |= (lines[i] = sides_[i].nextBodyLine()) != nullptr;
            if (!any) break;
            if (!sides_[0].has) continue;
            if (options_.identities && lines[0]) digest_.addBodyLine(lines[0]->text);
            std::optional<ComparedLine> first;
            if (lines[0]) first.emplace(*lines[0]);
            for (std::size_t i = 1; i < sides_.size(); ++i) {
                auto& d = differences[i];
                if (d.found || !sides_[i].has) continue;
                std::optional<ComparedLine> other;
                if (lines[i]) other.emplace(*lines[i]);
                if (first && other && *first == *other) continue;
                d.found = true;
                d.line = lines[0] ? lines[0]->number : sides_[0].scanner.bodyEndLine();
                d.otherLine = lines[i] ? lines[i]->number : sides_[i].scanner.bodyEndLine();
                d.message = bodyDifference(files_[0].name, first ? &*first : nullptr, files_[i].name, other ? &*other : nullptr);
            }
        }
        return differences;
    }

    NewsFinding between(std::size_t i, int line, int otherLine, FindingKind kind, std::string message) const {
        return {files_[0].format, line, otherLine, kind, std::move(message), files_[i].format};
    }

    void compareHeadings(BulletinRow& row, std::size_t i, const BodyDifference& body) {
        const auto& p = *row.bulletins[0];
        const auto& a = *row.bulletins[i];
        const auto& first = files_[0].name;
        const auto& other = files_[i].name;
        std::string which = bulletinWords(row.number, p);
        if (p.subject != a.subject)
            row.differences.push_back(between(i, p.firstLine + 2, a.firstLine + 2, FindingKind::bulletinSubject,
                                              which + " has the subject " + quoted(p.subject) + " in " + first + " and " +
                                                  quoted(a.subject) + " in " + other));
        if (p.date != a.date)
            row.differences.push_back(between(i, p.firstLine + 3, a.firstLine + 3, FindingKind::bulletinDate,
                                              which + " is dated " + isoDate(p.date) + " in " + first + " and " +
                                                  isoDate(a.date) + " in " + other));
        if (body.found)
            row.differences.push_back(between(i, body.line, body.otherLine, FindingKind::bulletinBody,
                                              which + " has another body from here: " + body.message));
    }

    // The first bulletin that the first file holds and file `i` does not, or the other way round.
    void lonePair(BulletinRow& row, std::size_t i) {
        lone_[i] = true;
        bool inFirst = row.bulletins[0] != nullptr;
        std::size_t holder = inFirst ? 0 : i, lacking = inFirst ? i : 0;
        const auto& b = *row.bulletins[holder];
        const auto& lacks = files_[lacking];
        int restLine = sides_[lacking].scanner.restLine();
        std::string why = lacks.missing ? lacks.name + " does not exist"
                                        : lacks.name + " holds " + std::to_string(row.number - 1) +
                                              (row.number == 2 ? " bulletin" : " bulletins");
        row.differences.push_back(between(i, inFirst ? b.firstLine : restLine, inFirst ? restLine : b.firstLine,
                                          FindingKind::bulletinCount,
                                          bulletinWords(row.number, b) + " is only in " + files_[holder].name + ": " + why));
    }

    std::span<const SteppedFile> files_;
    SteppedOptions options_;
    IdentityDigest digest_;
    std::vector<Side> sides_;
    std::vector<bool> lone_;
};

// The rows as the quick readings of the files give them (see quick_bulletins.hpp), each file
// read on a thread of its own (quick_feeds.hpp), as long as they vouch for every file's bulletin
// and the bulletins agree.
class QuickStep {
public:
    QuickStep(std::span<const SteppedFile> files, const SteppedOptions& options)
        : options_(options), sources_(sourcesOf(files)), feeds_(sources_, options.top, options.identities),
          current_(files.size()) {}

    // Whether the files can be read so: each from its start, its bytes handed on to no one.
    static bool fits(std::span<const SteppedFile> files) {
        return std::all_of(files.begin(), files.end(),
                           [](const SteppedFile& f) { return f.lines->untouched() && !f.lines->observed(); });
    }

    // Hands on the rows it can; the end of the reading when that is all of them.
    std::optional<StepEnd> run(const std::function<bool(const BulletinRow&)>& visit) {
        BulletinRow row;
        row.bulletins.resize(current_.size());
        row.unclosed.assign(current_.size(), false);
        for (int number = 1;; ++number) {
            std::size_t held = 0;
            for (std::size_t i = 0; i < current_.size(); ++i) held += (current_[i] = feeds_.next(i)) ? 1 : 0;
            if (held == 0 && allAtRest()) return StepEnd{std::vector<int>(current_.size(), number - 1), false};
            if (held < current_.size() || !agree()) {
                visited_ = number - 1;
                return std::nullopt;
            }
            row.number = number;
            for (std::size_t i = 0; i < current_.size(); ++i) row.bulletins[i] = &current_[i]->bulletin;
            if (options_.identities) row.identity = current_.front()->identity;
            if (!visit(row)) return StepEnd{std::vector<int>(current_.size(), number), true};
        }
    }
    // The rows handed on before it stopped.
    int visited() const { return visited_; }

private:
    static std::vector<ByteSource*> sourcesOf(std::span<const SteppedFile> files) {
        std::vector<ByteSource*> sources;
        for (const auto& file : files) sources.push_back(&file.lines->source());
        return sources;
    }
    bool allAtRest() const {
        for (std::size_t i = 0; i < current_.size(); ++i)
            if (!feeds_.atRest(i)) return false;
        return true;
    }
    bool agree() const {
        const auto& first = *current_.front();
        for (std::size_t i = 1; i < current_.size(); ++i) {
            const auto& other = *current_[i];
            if (other.body != first.body || other.bulletin.bodyLines != first.bulletin.bodyLines ||
                other.bulletin.date != first.bulletin.date || other.bulletin.subject != first.bulletin.subject)
                return false;
        }
        return true;
    }

    SteppedOptions options_;
    std::vector<ByteSource*> sources_;
    QuickFeeds feeds_;
    std::vector<const QuickBulletin*> current_;
    int visited_ = 0;
};

}  // namespace

std::string bulletinWords(int number, const IndexedBulletin& bulletin) {
    return "bulletin " + std::to_string(number) + " (" + quoted(bulletin.subject) + " of " + isoDate(bulletin.date) + ")";
}

std::string unclosedWords(int number, const IndexedBulletin& bulletin) {
    return bulletinWords(number, bulletin) +
           " does not close (its footer line is gone): from this line on the file cannot be read as bulletins";
}

StepEnd readInStep(std::span<const SteppedFile> files, const SteppedOptions& options,
                   const std::function<bool(const BulletinRow&)>& visit) {
    int visited = 0;
    if (QuickStep::fits(files)) {
        {
            QuickStep quick(files, options);
            if (auto end = quick.run(visit)) return *end;
            visited = quick.visited();
        }
        // The careful reading from the start says what differs, or what the quick one could not tell.
        for (const auto& file : files) file.lines->source().seek(0);
    }
    return StepReader(files, options).run(visit, visited);
}

}  // namespace dezidu
