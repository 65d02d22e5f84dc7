// The last days of the bulletins that expire, kept beside dezidu.cfg in dezidu.exp and never in
// the news files, where callers would see them. A bulletin is known there by what stays the same
// while other bulletins come and go, files are repaired and their line ends change: its date and
// a digest of its subject and its body's text (the plain file's, colours and line ends aside). A
// bulletin without a line there never expires. The file changes only with the news files, in one
// update (NewsUpdateOptions::sideFile).
//
// Its lines: "# ..." comments, and one line for each bulletin that expires:
//     1997-02-01 8f3a5c0d1e2b4a69 1997-02-28
// the bulletin's date, the digest (16 hex digits), its last day. A line that cannot be read is
// kept as it stands and means nothing.
#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/calendar_date.hpp"
#include "publish/readers/bulletin_index.hpp"
#include "publish/readers/digest.hpp"

namespace dezidu {

class Files;

struct BulletinIdentity {
    CalendarDate date;
    std::uint64_t digest = 0;
    friend auto operator<=>(const BulletinIdentity&, const BulletinIdentity&) = default;
};

// The identity of bulletin `b` of the plain news file `plainFile`.
BulletinIdentity identityOf(std::string_view plainFile, const IndexedBulletin& b);

// The same worked out as the bulletin is read: its subject, then each body line as the file holds
// it (colours and the line end aside are left out).
class IdentityDigest {
public:
    void start(std::string_view subject);
    void addBodyLine(std::string_view line);
    BulletinIdentity identity(const CalendarDate& date) const { return {date, digest_.value()}; }

private:
    Digest digest_;
};

class BulletinExpiry {
public:
    // The store in `name` (a DOS name); empty when there is none. Failures throw PlatformError.
    static BulletinExpiry read(Files& files, const std::string& name);
    static BulletinExpiry parse(std::string_view text);

    std::optional<CalendarDate> lastDayOf(const BulletinIdentity& bulletin) const;
    void setLastDay(const BulletinIdentity& bulletin, CalendarDate lastDay);
    // Forgets the last days of every bulletin but `kept`.
    void keepOnly(const std::vector<BulletinIdentity>& kept);
    bool empty() const { return lastDays_.empty() && unread_.empty(); }

    std::string text() const;
    // Writes the text into `workFile`, a new file.
    void write(Files& files, const std::string& workFile) const;

    friend bool operator==(const BulletinExpiry&, const BulletinExpiry&) = default;

private:
    std::map<BulletinIdentity, CalendarDate> lastDays_;
    std::vector<std::string> unread_;  // lines that could not be read, as they stand
};

// The identities of every bulletin of `index` over `plainFile`, in order.
std::vector<BulletinIdentity> identitiesOf(std::string_view plainFile, const BulletinIndex& index);

}  // namespace dezidu
