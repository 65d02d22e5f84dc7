/*
 * Builds article ids and tag: URIs from the board's name, the date and the digest. Bulletins must
 * come to next() from the top of the news down, as repeats are counted in state that a change of
 * date resets. The count comes from a map while few digests are held, then from a bit filter that
 * decides whether the news must be counted again.
 */
#include "publish/web/web_names.hpp"

#include <cstdio>

#include "publish/web/news_blocks.hpp"

namespace dezidu {

std::string ArticleIds::next(const WebBulletin& bulletin) {
    if (!(bulletin.date == day_)) {
        day_ = bulletin.date;
        dayBegins_ = bulletin.offset;
        seenToday_.clear();
        recounted_.clear();
        maybe_.clear();
        maybe_.shrink_to_fit();
    }
    char text[40];
    std::snprintf(text, sizeof text, "n%04d%02d%02d-%016llx", bulletin.date.year % 10000, bulletin.date.month % 100,
                  bulletin.date.day % 100, static_cast<unsigned long long>(bulletin.digest));
    // A digest of 255 on 5 March 2024 gives "n20240305-00000000000000ff"; with one repeat above
    // it, "-2" follows.
    std::string id = text;
    int repeats = timesBefore(bulletin);
    if (repeats > 0) id += "-" + std::to_string(repeats + 1);
    return id;
}

// How often the bulletin's digest came before it on its day, and notes that it came once more.
int ArticleIds::timesBefore(const WebBulletin& bulletin) {
    auto digest = bulletin.digest;
    if (auto held = seenToday_.find(digest); held != seenToday_.end()) return held->second++;
    if (seenToday_.size() < kHeld && maybe_.empty()) {
        seenToday_.emplace(digest, 1);
        return 0;
    }
    // More digests than are held: the filter tells those that surely did not come yet.
    if (maybe_.empty()) {
        maybe_.assign(kMaybeBits / 64, 0);
        for (const auto& [seen, times] : seenToday_) addToFilter(seen);
    }
    if (auto again = recounted_.find(digest); again != recounted_.end()) return again->second++;
    int before = 0;
    // The filter can take a new digest for a seen one, never the reverse, so a recount may return
    // 0 but no repeat is missed. Without a recount function such a repeat counts as 0.
    if (maybeSeen(digest) && recount_) before = recount_(dayBegins_, bulletin.offset, digest);
    addToFilter(digest);
    // The stored count includes this bulletin. When the map is full, the digest is simply
    // recounted each time it comes.
    if (before > 0 && recounted_.size() < kRecounted) recounted_.emplace(digest, before + 1);
    return before;
}

namespace {

// Adding a multiple that differs by round makes one digest yield six bit positions.
std::uint64_t mixed(std::uint64_t digest, int round) {
    std::uint64_t x = digest + 0x9e3779b97f4a7c15ull * static_cast<std::uint64_t>(round + 1);
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

constexpr int kFilterRounds = 6;

}  // namespace

bool ArticleIds::maybeSeen(std::uint64_t digest) const {
    for (int round = 0; round < kFilterRounds; ++round) {
        auto bit = mixed(digest, round) % kMaybeBits;
        if (!(maybe_[bit / 64] >> (bit % 64) & 1)) return false;
    }
    return true;
}

void ArticleIds::addToFilter(std::uint64_t digest) {
    for (int round = 0; round < kFilterRounds; ++round) {
        auto bit = mixed(digest, round) % kMaybeBits;
        maybe_[bit / 64] |= std::uint64_t{1} << (bit % 64);
    }
}

// A hyphen is written only before a following letter or digit, so "The  Cave!" becomes "the-cave"
// with none at either end.
std::string tagAuthority(std::string_view boardName) {
    std::string authority;
    bool gap = false;
    for (char c : boardName) {
        bool letter = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
            letter = true;
        }
        if (!letter) {
            gap = true;
            continue;
        }
        if (gap && !authority.empty()) authority += '-';
        gap = false;
        authority += c;
    }
    return authority.empty() ? "dezidu" : authority;
}

std::string feedId(std::string_view boardName) { return "tag:" + tagAuthority(boardName) + ",1980:news"; }

std::string entryId(std::string_view boardName, const CalendarDate& date, std::string_view articleId) {
    return "tag:" + tagAuthority(boardName) + "," + isoDate(date) + ":" + std::string(articleId);
}

}  // namespace dezidu
