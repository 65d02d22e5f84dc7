/*
 * Walks two news files bulletin by bulletin and reports where they part. readInStep() runs a
 * StepReader, which starts a Side on each file, reads both bodies to their ends while comparing
 * them, and then gathers the findings in one BulletinPair for the visitor. Bulletins are matched
 * by position alone, so one inserted in the middle of a file shifts every later pair. A Side must
 * have its body read out before its next start().
 */
#include "publish/news_pair.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace dezidu {

namespace {

constexpr std::size_t kShownText = 50;  // characters of a line a finding shows
constexpr std::size_t kShownBefore = 15;  // of them before the first that differs

using Step = BulletinScanner::Step;

std::string isoDate(const CalendarDate& d) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
    return text;
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// A body line as compared: colours aside (the coloured file puts one in front of the body, and
// may colour words in it).
struct ComparedLine {
    std::string_view text;
    std::size_t length = 0;
    const NewsLine* line = nullptr;
    std::string stripped;  // the text without its colours, when it has any

    // `text` views the line itself, or `stripped` when colours were taken out, and `length`
    // shrinks by the same amount. ESC[1;36m in front of Hello makes 12 characters; 7 go, so the
    // text is Hello and the length 5. The NewsLine must outlive this object.
    explicit ComparedLine(const NewsLine& l) : line(&l) {
        text = l.text;
        if (l.text.find('\x1b') != std::string::npos) {
            stripped = withoutColours(l.text);
            text = stripped;
        }
        length = l.length - (l.text.size() - text.size());
    }
    // A copy's `text` could still point into the `stripped` of the object it came from.
    ComparedLine(const ComparedLine&) = delete;
    bool operator==(const ComparedLine& o) const {
        // `text` may hold less than the whole line, so the full length and `restSum` have to agree
        // as well.
        return length == o.length && line->crlf == o.line->crlf && line->restSum == o.line->restSum && text == o.text;
    }
};

// The part of a line around `at`, where it differs from the other file's, as a finding shows it.
std::string shownAround(const ComparedLine& line, std::size_t at) {
    // A cut is made only when it drops more than the three dots it adds: a difference at 18 shows
    // the line from its start, one at 19 shows "..." and the text from position 4.
    std::size_t from = at > kShownBefore + 3 ? at - kShownBefore : 0;
    std::string shown = from > 0 ? "..." : "";
    auto piece = line.text.substr(std::min(from, line.text.size()), kShownText);
    shown += withoutColours(piece);
    // `length` counts the whole line, so the dots also appear when `text` holds less than that.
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

    explicit Side(LineReader& lines) : scanner(lines) {}

    void start() {
        has = scanner.next() == Step::bulletin;
        inBody = has;
        unclosed = false;
        if (has) ++bulletins;
    }
    // The next body line, or null once the body has ended.
    const NewsLine* nextBodyLine() {
        // Without this, next() would walk on into the following bulletin while the other file's
        // longer body is still being read.
        if (!inBody) return nullptr;
        Step step = scanner.next();
        if (step == Step::bodyLine) return &scanner.bodyLine();
        inBody = false;
        unclosed = step == Step::unclosed;
        return nullptr;
    }
};

struct BodyDifference {
    bool found = false;
    int plainLine = 0, ansiLine = 0;
    std::string message;
};

// One of `p` and `a` may be null, for a body that has ended, but not both: the first branch reads
// the one that is left.
std::string bodyDifference(const NewsPairNames& names, const ComparedLine* p, const ComparedLine* a) {
    if (!p || !a) {
        const auto* line = p ? p : a;
        const auto& name = p ? names.plain : names.ansi;
        const auto& other = p ? names.ansi : names.plain;
        return shownAround(*line, 0) + " in " + name + ", the end of the body in " + other;
    }
    std::size_t at = 0;
    while (at < p->text.size() && at < a->text.size() && p->text[at] == a->text[at]) ++at;
    if (at == p->text.size() && at == a->text.size() && p->length == a->length)  // the line ends differ
        return shownAround(*p, 0) + lineEnd(*p->line) + " in " + names.plain + ", " + shownAround(*a, 0) +
               lineEnd(*a->line) + " in " + names.ansi;
    // Columns count from 1 in the text without colours: "Hello world" and "Hello there" part at
    // index 6, given as column 7. A difference at the very start gets no column.
    std::string column = at > 0 ? " from column " + std::to_string(at + 1) : "";
    return shownAround(*p, at) + " in " + names.plain + ", " + shownAround(*a, at) + " in " + names.ansi + column;
}

class StepReader {
public:
    StepReader(LineReader& plain, LineReader& ansi, const NewsPairNames& names) : plain_(plain), ansi_(ansi), names_(names) {}

    // `visit` must copy what it wants to keep: the pair lives for one turn of the loop, and its
    // pointers lead into the scanners, which the next start() moves on.
    PairEnd run(const std::function<bool(const BulletinPair&)>& visit) {
        PairEnd end;
        for (int number = 1;; ++number) {
            plain_.start();
            ansi_.start();
            if (!plain_.has && !ansi_.has) break;
            BulletinPair pair = readPair(number);
            if (!visit(pair)) {
                end.stopped = true;
                break;
            }
        }
        // After a stop the counts include the pair that `visit` has just refused, as start()
        // counted it.
        end.plainBulletins = plain_.bulletins;
        end.ansiBulletins = ansi_.bulletins;
        end.plainRest = plain_.scanner.restOffset();
        end.ansiRest = ansi_.scanner.restOffset();
        end.plainRestLine = plain_.scanner.restLine();
        end.ansiRestLine = ansi_.scanner.restLine();
        return end;
    }

private:
    BulletinPair readPair(int number) {
        // The bodies come first: a side's `unclosed` is known only once its body has been read to
        // the end.
        BodyDifference body = compareBodies();
        BulletinPair pair;
        pair.number = number;
        pair.plain = plain_.has ? &plain_.scanner.bulletin() : nullptr;
        pair.ansi = ansi_.has ? &ansi_.scanner.bulletin() : nullptr;
        pair.plainUnclosed = plain_.unclosed;
        pair.ansiUnclosed = ansi_.unclosed;
        // A block that does not close comes first: it is why the rest differs.
        if (pair.plainUnclosed) unclosedIn(pair, NewsFile::plain, *pair.plain);
        if (pair.ansiUnclosed) unclosedIn(pair, NewsFile::ansi, *pair.ansi);
        // Only the first bulletin without a partner gets a count finding: with 3 bulletins against
        // 5, pair 4 carries it, and pair 5 is still visited but adds none.
        if (pair.plain && pair.ansi) compareHeadings(pair, body);
        else if (!lone_) lonePair(pair);
        return pair;
    }

    // Reads both bodies line by line, keeping the first place where they differ.
    BodyDifference compareBodies() {
        BodyDifference difference;
        for (;;) {
            const NewsLine* p = plain_.nextBodyLine();
            const NewsLine* a = ansi_.nextBodyLine();
            if (!p && !a) break;
            // Goes on reading after the first difference, or when only one file has a bulletin, so
            // that both scanners reach the end of their bodies.
            if (difference.found || !plain_.has || !ansi_.has) continue;
            std::optional<ComparedLine> pc, ac;
            if (p) pc.emplace(*p);
            if (a) ac.emplace(*a);
            if (pc && ac && *pc == *ac) continue;
            difference.found = true;
            // A body that ended early has no line to point at, so the line where it ends stands
            // in.
            difference.plainLine = p ? p->number : plain_.scanner.bodyEndLine();
            difference.ansiLine = a ? a->number : ansi_.scanner.bodyEndLine();
            difference.message = bodyDifference(names_, pc ? &*pc : nullptr, ac ? &*ac : nullptr);
        }
        return difference;
    }

    void compareHeadings(BulletinPair& pair, const BodyDifference& body) {
        const auto& p = *pair.plain;
        const auto& a = *pair.ansi;
        // The plain file's subject and date name the bulletin, even when they are what differs.
        std::string which = bulletinWords(pair.number, p);
        if (p.subject != a.subject)
            pair.differences.push_back({NewsFile::both, p.firstLine + 2, a.firstLine + 2, FindingKind::bulletinSubject,
                                        which + " has the subject " + quoted(p.subject) + " in " + names_.plain + " and " +
                                            quoted(a.subject) + " in " + names_.ansi});
        if (p.date != a.date)
            pair.differences.push_back({NewsFile::both, p.firstLine + 3, a.firstLine + 3, FindingKind::bulletinDate,
                                        which + " is dated " + isoDate(p.date) + " in " + names_.plain + " and " +
                                            isoDate(a.date) + " in " + names_.ansi});
        if (body.found)
            pair.differences.push_back({NewsFile::both, body.plainLine, body.ansiLine, FindingKind::bulletinBody,
                                        which + " has another body from here: " + body.message});
    }

    // The first bulletin that one file holds and the other does not.
    void lonePair(BulletinPair& pair) {
        lone_ = true;
        bool inPlain = pair.plain != nullptr;
        const auto& b = inPlain ? *pair.plain : *pair.ansi;
        const auto& other = inPlain ? names_.ansi : names_.plain;
        bool missing = inPlain ? names_.ansiMissing : names_.plainMissing;
        int otherLine = inPlain ? ansi_.scanner.restLine() : plain_.scanner.restLine();
        // Every earlier number had a bulletin in both files, so the other one holds one fewer than
        // this number: 2 gives "1 bulletin", 1 gives "0 bulletins".
        std::string why = missing ? other + " does not exist"
                                  : other + " holds " + std::to_string(pair.number - 1) +
                                        (pair.number == 2 ? " bulletin" : " bulletins");
        // The line numbers go in as plain, then ANSI, whichever file has the bulletin.
        pair.differences.push_back({NewsFile::both, inPlain ? b.firstLine : otherLine, inPlain ? otherLine : b.firstLine,
                                    FindingKind::bulletinCount,
                                    bulletinWords(pair.number, b) + " is only in " + (inPlain ? names_.plain : names_.ansi) +
                                        ": " + why});
    }

    void unclosedIn(BulletinPair& pair, NewsFile file, const IndexedBulletin& b) {
        pair.differences.push_back({file, b.firstLine, 0, FindingKind::unclosedBulletin, unclosedWords(pair.number, b)});
    }

    Side plain_, ansi_;
    // Only a reference: the caller's names must last as long as this reader, which readInStep()
    // uses up within one call.
    const NewsPairNames& names_;
    bool lone_ = false;
};

}  // namespace

std::string bulletinWords(int number, const IndexedBulletin& bulletin) {
    return "bulletin " + std::to_string(number) + " (" + quoted(bulletin.subject) + " of " + isoDate(bulletin.date) + ")";
}

std::string unclosedWords(int number, const IndexedBulletin& bulletin) {
    return bulletinWords(number, bulletin) +
           " does not close (its footer line is gone): from this line on the file cannot be read as bulletins";
}

PairEnd readInStep(LineReader& plain, LineReader& ansi, const NewsPairNames& names,
                   const std::function<bool(const BulletinPair&)>& visit) {
    return StepReader(plain, ansi, names).run(visit);
}

}  // namespace dezidu
