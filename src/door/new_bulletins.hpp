// Which bulletins are new to a caller, and the mark a call leaves. New means: not yet shown in
// full to this caller. With a mark, that is a bulletin the mark holds as unseen, or one that was
// not in the file when the mark was written: dated after that day, or dated that day and not
// among the bulletins the mark found of that day. Bulletins taken out since are simply gone from
// the file, and so from the mark when it is next written. Without a mark, the new ones are those
// dated after the caller's last call, or, where the board gives no date, the newest few.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "door/caller_marks.hpp"
#include "door/caller_news.hpp"

namespace dezidu {

struct FirstCall {
    std::optional<CalendarDate> lastCall;  // from the drop file
    int newest = 3;                        // without a date
};

// Which bulletins are new to one caller, asked of each bulletin in the order of the file.
class NewToCaller {
public:
    NewToCaller(const std::optional<CallerMark>& mark, const FirstCall& firstCall);
    // Whether `bulletin`, the next of the file (newest first), is new to the caller.
    bool next(const CallerBulletin& bulletin);

private:
    std::optional<CalendarDate> written_;  // of the mark
    std::set<std::string> present_, unseen_;
    FirstCall firstCall_;
    int position_ = 0;
};

// The caller's mark after a call on `today`, made as the bulletins are read: each bulletin of the
// file is told in order, and each new one that was not shown from its first byte to its last
// (also in the order of the file).
class MarkOfCall {
public:
    explicit MarkOfCall(const CalendarDate& today);
    void found(const CallerBulletin& bulletin);
    void leftUnseen(const CallerBulletin& bulletin);
    const CallerMark& mark() const { return mark_; }

private:
    CallerMark mark_;
    std::set<std::string> present_, unseen_;
};

// For each bulletin (newest first), whether it is new to the caller.
std::vector<bool> newToCaller(const std::vector<CallerBulletin>& bulletins, const std::optional<CallerMark>& mark,
                              const FirstCall& firstCall);

// The caller's mark after a call on `today` in which the bulletins flagged in `shownInFull` were
// shown from their first byte to their last.
CallerMark markAfterCall(const std::vector<CallerBulletin>& bulletins, const std::vector<bool>& isNew,
                         const std::vector<bool>& shownInFull, const CalendarDate& today);

// True when `a` is a day before `b`.
bool dayBefore(const CalendarDate& a, const CalendarDate& b);

}  // namespace dezidu
