/*
 * Tells a caller's new bulletins from old ones and builds the mark that the next call judges by.
 * MarkOfCall fills the mark's date and its present and unseen lists, and NewToCaller later loads
 * them into sets for lookup. The two free functions at the end run these classes over whole lists.
 */
#include "door/new_bulletins.hpp"

namespace dezidu {

bool dayBefore(const CalendarDate& a, const CalendarDate& b) {
    if (a.year != b.year) return a.year < b.year;
    if (a.month != b.month) return a.month < b.month;
    return a.day < b.day;
}

NewToCaller::NewToCaller(const std::optional<CallerMark>& mark, const FirstCall& firstCall) : firstCall_(firstCall) {
    if (!mark) return;
    written_ = mark->written;
    present_.insert(mark->present.begin(), mark->present.end());
    unseen_.insert(mark->unseen.begin(), mark->unseen.end());
}

bool NewToCaller::next(const CallerBulletin& b) {
    // Advances on each call, so with `newest` at 3 the positions 0, 1 and 2 are new.
    int position = position_++;
    if (written_) {
        // With a mark written on 5 March, a bulletin of 6 March came since; one of 5 March did
        // only if its identity is not in `present_`.
        bool cameSince = dayBefore(*written_, b.date) || (b.date == *written_ && !present_.count(b.identity));
        return cameSince || unseen_.count(b.identity) > 0;
    }
    if (firstCall_.lastCall) return dayBefore(*firstCall_.lastCall, b.date);
    return position < firstCall_.newest;
}

MarkOfCall::MarkOfCall(const CalendarDate& today) { mark_.written = today; }

void MarkOfCall::found(const CallerBulletin& b) {
    // Bulletins of earlier days need no entry, as `next` settles them by date. The set drops a
    // repeated identity while the vector keeps the file's order.
    if (!dayBefore(b.date, mark_.written) && present_.insert(b.identity).second) mark_.present.push_back(b.identity);
}

void MarkOfCall::leftUnseen(const CallerBulletin& b) {
    if (unseen_.insert(b.identity).second) mark_.unseen.push_back(b.identity);
}

std::vector<bool> newToCaller(const std::vector<CallerBulletin>& bulletins, const std::optional<CallerMark>& mark,
                              const FirstCall& firstCall) {
    NewToCaller isNew(mark, firstCall);
    std::vector<bool> result;
    for (const auto& b : bulletins) result.push_back(isNew.next(b));
    return result;
}

CallerMark markAfterCall(const std::vector<CallerBulletin>& bulletins, const std::vector<bool>& isNew,
                         const std::vector<bool>& shownInFull, const CalendarDate& today) {
    MarkOfCall mark(today);
    for (const auto& b : bulletins) mark.found(b);
    for (std::size_t i = 0; i < bulletins.size(); ++i)
        if (isNew[i] && !shownInFull[i]) mark.leftUnseen(bulletins[i]);
    return mark.mark();
}

}  // namespace dezidu
