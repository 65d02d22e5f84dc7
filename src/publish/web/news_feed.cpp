/*
 * Turns the coloured news into an Atom document, written piece by piece as the bulletins are read.
 * The opening elements need the first bulletin's date, so they wait until forEachBulletin hands
 * one over, or until it has ended without any. Board name, subject and body pass through feedText,
 * which converts and escapes in one go; ids and links go through escaped instead.
 */
#include "publish/web/news_feed.hpp"

#include "config/settings.hpp"
#include "config/settings_lines.hpp"
#include "platform/machine/cp437.hpp"
#include "publish/web/news_blocks.hpp"
#include "publish/web/text_out.hpp"
#include "publish/web/web_names.hpp"

namespace dezidu {

namespace {

// Printable ASCII that is no markup: the same bytes in CP437 and in the feed.
bool asItIs(unsigned char c) { return c >= 0x20 && c < 0x7F && c != '&' && c != '<' && c != '>'; }

// CP437 text as the feed holds it: each byte its glyph, a line end and a tab as they are. Runs
// of printable ASCII go over whole.
std::string feedText(std::string_view cp437) {
    std::string utf8;
    utf8.reserve(cp437.size());
    for (std::size_t at = 0; at < cp437.size();) {
        // For "a&b" the first round copies "a" and writes "&amp;", leaving `at` at 2; the second
        // copies "b" and stops at the break, before cp437[run] could be read past the end.
        std::size_t run = at;
        while (run < cp437.size() && asItIs(static_cast<unsigned char>(cp437[run]))) ++run;
        utf8.append(cp437, at, run - at);
        if (run == cp437.size()) break;
        char c = cp437[run];
        at = run + 1;
        if (c == '\n' || c == '\t') {
            utf8 += c;
            continue;
        }
        char32_t glyph = cp437ToUnicode(static_cast<std::uint8_t>(c));
        if (glyph == '&') utf8 += "&amp;";
        else if (glyph == '<') utf8 += "&lt;";
        else if (glyph == '>') utf8 += "&gt;";
        else appendUtf8(utf8, glyph);
    }
    return utf8;
}

// Cuts a fragment off, since each entry appends its own: "news.html#top" gives "news.html".
// Without a '#', find returns npos and substr keeps the whole address.
std::string pageAddress(std::string_view url) {
    auto hash = url.find('#');
    return std::string(url.substr(0, hash));
}

}  // namespace

std::string atomTime(const CalendarDate& date) { return isoDate(date) + "T12:00:00Z"; }

FeedOptions feedOptionsOf(const Settings& settings, const CalendarDate& today) {
    // The values follow the order in which FeedOptions declares its fields.
    return {settings.boardName, settings.boardUrl, settings.feedEntries, today,
            settings.keepHead ? NewsTop::head : NewsTop::bulletins};
}

void writeNewsFeed(const NewsOpener& ansiNews, const FeedOptions& options, const std::function<void(std::string_view)>& write) {
    TextOut out(write);
    // Already escaped here, so it is written below without escaped(), which would turn "&amp;"
    // into "&amp;amp;".
    std::string title = options.boardName.empty() ? "News" : feedText(options.boardName);
    std::string page = isWebAddress(options.pageUrl) ? pageAddress(options.pageUrl) : "";
    bool begun = false;
    auto begin = [&](const CalendarDate& updated) {
        out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<feed xmlns=\"http://www.w3.org/2005/Atom\">\n  <id>"
            << escaped(feedId(options.boardName)) << "</id>\n  <title>" << title << "</title>\n  <updated>"
            << atomTime(updated) << "</updated>\n  <author><name>" << title << "</name></author>\n"
            << "  <generator>Dezidu</generator>\n";
        if (!page.empty()) out << "  <link rel=\"alternate\" type=\"text/html\" href=\"" << escaped(page) << "\"/>\n";
        begun = true;
    };
    // countDigest opens readers of its own, so counting in the middle of an entry does not move
    // the pass below.
    ArticleIds ids([&](std::size_t from, std::size_t to, std::uint64_t digest) { return countDigest(ansiNews, from, to, digest); });
    forEachBulletin(ansiNews, options.top, options.entries, [&](const WebBulletin& b) {
        if (!begun) begin(b.date);
        // Asked for once per entry: the same id goes into the entry's id and its link's fragment.
        auto id = ids.next(b);
        out << "  <entry>\n    <id>" << escaped(entryId(options.boardName, b.date, id)) << "</id>\n    <title>"
            << feedText(b.subject) << "</title>\n    <updated>" << atomTime(b.date) << "</updated>\n";
        if (!page.empty())
            out << "    <link rel=\"alternate\" type=\"text/html\" href=\"" << escaped(page + "#" + id) << "\"/>\n";
        out << "    <content type=\"text\">" << feedText(b.body) << "</content>\n  </entry>\n";
    });
    // Also reached when options.entries is 0, as forEachBulletin then returns at once.
    if (!begun) begin(options.today);
    out << "</feed>\n";
    out.flush();
}

}  // namespace dezidu

namespace dezidu {

void writeNewsFeed(std::string_view ansiNews, const FeedOptions& options, const std::function<void(std::string_view)>& write) {
    writeNewsFeed(openerOf(ansiNews), options, write);
}

}  // namespace dezidu
