// The names of the news on the web that stay the same in every later page and feed: the id of
// each bulletin's article, and the tag: URIs of the feed and of its entries. They are made of
// the board's name, the bulletin's date and the digest of its subject and body, so a bulletin
// keeps its names when later ones are posted on top of it or older ones are taken out.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>
#include <string_view>

#include "platform/machine/calendar_date.hpp"

namespace dezidu {

struct WebBulletin;

// Gives each bulletin, from the top of the news, its article id: "n" YYYYMMDD "-" and 16 hex
// digits of the digest. A bulletin that repeats one above it (the same date, subject and body)
// gets "-2", "-3", ... after it, counted from the top among the bulletins of its day (those of
// one date one after the other). The digests of a day are held up to a bound; past it, a digest
// that may have come before is counted again from the news (`recount`), so the ids are the same
// whatever their number, in the same memory.
class ArticleIds {
public:
    // How many bulletins from the offset `from` up to `to` have the digest `digest`.
    using Recount = std::function<int(std::size_t from, std::size_t to, std::uint64_t digest)>;
    explicit ArticleIds(Recount recount = {}) : recount_(std::move(recount)) {}

    std::string next(const WebBulletin& bulletin);

private:
    static constexpr std::size_t kHeld = 8 * 1024;         // digests of a day held with their counts
    static constexpr std::size_t kRecounted = 4 * 1024;    // and of those counted again
    static constexpr std::size_t kMaybeBits = 1u << 23;    // of the filter of the day's digests past them

    int timesBefore(const WebBulletin& bulletin);
    bool maybeSeen(std::uint64_t digest) const;
    void addToFilter(std::uint64_t digest);

    Recount recount_;
    CalendarDate day_{0, 0, 0};
    std::size_t dayBegins_ = 0;  // offset of the day's first bulletin
    std::unordered_map<std::uint64_t, int> seenToday_;
    std::unordered_map<std::uint64_t, int> recounted_;
    std::vector<std::uint64_t> maybe_;  // the filter, once more digests came than are held
};

// The board's name as the authority of a tag: URI: ASCII letters (in lower case) and digits,
// every other run of characters one hyphen; "dezidu" when nothing is left.
std::string tagAuthority(std::string_view boardName);

// tag:AUTHORITY,1980:news
std::string feedId(std::string_view boardName);

// tag:AUTHORITY,YYYY-MM-DD:ARTICLE-ID
std::string entryId(std::string_view boardName, const CalendarDate& date, std::string_view articleId);

}  // namespace dezidu
