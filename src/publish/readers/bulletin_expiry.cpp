/*
 * Keeps the last days of bulletins as text, one line for each, and works out the identities that
 * tie a line to its bulletin. Parsing sorts the text into a map from identity to last day and a
 * list of lines it can't read, and writing joins both again under a fresh heading. An identity
 * comes either from a whole file and its index or line by line during a scan. Both ways must feed
 * the digest alike, or stored days no longer match their bulletins.
 */
#include "publish/readers/bulletin_expiry.hpp"

#include <algorithm>
#include <cstdio>
#include <set>

#include "platform/files/file_lookup.hpp"
#include "platform/files/files.hpp"
#include "platform/files/host_file.hpp"

namespace dezidu {

namespace {

constexpr const char* kHeading = "# Dezidu: the last day of each bulletin that expires (its date, digest, last day)";

std::string hex(std::uint64_t value) {
    char text[24];
    // Pads to the 16 digits that parseHex demands: 255 becomes 00000000000000ff.
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

std::optional<std::uint64_t> parseHex(std::string_view text) {
    // Sixteen digits of four bits fill the 64-bit value exactly, so the shifts below lose nothing.
    if (text.size() != 16) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) return std::nullopt;
        value = value << 4 | static_cast<std::uint64_t>(digit);
    }
    return value;
}

struct Entry {
    BulletinIdentity bulletin;
    CalendarDate lastDay;
};

std::optional<Entry> parseLine(std::string_view line) {
    // The length, 38, is tested first, so positions 10 and 27 exist when they are read. The digest
    // then fills 11 to 26 and the last day 28 to 37.
    if (line.size() != 10 + 1 + 16 + 1 + 10 || line[10] != ' ' || line[27] != ' ') return std::nullopt;
    auto date = parseIsoDate(line.substr(0, 10));
    auto digest = parseHex(line.substr(11, 16));
    auto lastDay = parseIsoDate(line.substr(28));
    if (!date || !digest || !lastDay) return std::nullopt;
    return Entry{{*date, *digest}, *lastDay};
}

}  // namespace

void IdentityDigest::start(std::string_view subject) {
    digest_ = Digest{};
    digest_.add(subject);
    digest_.add("\n");
}

void IdentityDigest::addBodyLine(std::string_view line) {
    // Only a line with an escape character needs a stripped copy.
    if (line.find('\x1b') == std::string_view::npos) digest_.add(line);
    else digest_.add(withoutColours(line));
    digest_.add("\n");
}

BulletinIdentity identityOf(std::string_view plainFile, const IndexedBulletin& b) {
    Digest digest;
    digest.add(b.subject);
    digest.add("\n");
    // The body's text, line by line: a line end is LF whatever it was in the file.
    auto body = withoutColours(plainFile.substr(b.bodyOffset, b.bodyLength));
    std::size_t at = 0;
    while (at < body.size()) {
        auto lf = body.find('\n', at);
        auto end = lf == std::string::npos ? body.size() : lf;
        auto line = std::string_view(body).substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        digest.add(line);
        digest.add("\n");
        // Without a final LF this steps past the end and stops the loop. The bodies "a\r\nb" and
        // "a\nb\n" thus give the same digest.
        at = end + 1;
    }
    return {b.date, digest.value()};
}

std::vector<BulletinIdentity> identitiesOf(std::string_view plainFile, const BulletinIndex& index) {
    std::vector<BulletinIdentity> identities;
    for (const auto& b : index.bulletins) identities.push_back(identityOf(plainFile, b));
    return identities;
}

BulletinExpiry BulletinExpiry::read(Files& files, const std::string& name) {
    if (!fileExists(files, name)) return {};
    return parse(readHostFile(files.fileSystem(), files.hostPath(name)));
}

BulletinExpiry BulletinExpiry::parse(std::string_view text) {
    BulletinExpiry expiry;
    std::size_t at = 0;
    while (at < text.size()) {
        auto lf = text.find('\n', at);
        auto end = lf == std::string_view::npos ? text.size() : lf;
        auto line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        at = end + 1;
        // text() writes the heading anew, so keeping it here would add another copy at each save.
        // Other comment lines go to unread_.
        if (line.empty() || line == kHeading) continue;
        // When an identity is repeated, the later line wins.
        if (auto entry = parseLine(line)) expiry.lastDays_[entry->bulletin] = entry->lastDay;
        else expiry.unread_.emplace_back(line);
    }
    return expiry;
}

std::optional<CalendarDate> BulletinExpiry::lastDayOf(const BulletinIdentity& bulletin) const {
    auto found = lastDays_.find(bulletin);
    if (found == lastDays_.end()) return std::nullopt;
    return found->second;
}

// Bulletins alike in date, subject and body share one entry.
void BulletinExpiry::setLastDay(const BulletinIdentity& bulletin, CalendarDate lastDay) { lastDays_[bulletin] = lastDay; }

// Unread lines stay, and an empty list drops every last day.
void BulletinExpiry::keepOnly(const std::vector<BulletinIdentity>& kept) {
    std::set<BulletinIdentity> keep(kept.begin(), kept.end());
    std::erase_if(lastDays_, [&](const auto& entry) { return !keep.count(entry.first); });
}

std::string BulletinExpiry::text() const {
    std::string text = std::string(kHeading) + "\n";
    // Unread lines move up below the heading in their old order. The entries follow sorted by
    // identity, whatever order they were set in.
    for (const auto& line : unread_) text += line + "\n";
    for (const auto& [bulletin, lastDay] : lastDays_)
        text += isoDate(bulletin.date) + " " + hex(bulletin.digest) + " " + isoDate(lastDay) + "\n";
    return text;
}

void BulletinExpiry::write(Files& files, const std::string& workFile) const {
    int number = files.open(workFile, FileMode::newFile);
    files.write(number, text());
    files.close(number);
}

}  // namespace dezidu
