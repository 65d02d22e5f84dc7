#include "door/new_bulletins.hpp"

#include <algorithm>

namespace dezidu {

namespace {

bool holds(const std::vector<std::string>& list, const std::string& identity) {
    return std::find(list.begin(), list.end(), identity) != list.end();
}

}  // namespace

bool dayBefore(const CalendarDate& a, const CalendarDate& b) {
    if (a.year != b.year) return a.year < b.year;
    if (a.month != b.month) return a.month < b.month;
    return a.day < b.day;
}

std::vector<bool> newToCaller(const std::vector<CallerBulletin>& bulletins, const std::optional<CallerMark>& mark,
                              const FirstCall& firstCall) {
    std::vector<bool> result(bulletins.size(), false);
    for (std::size_t i = 0; i < bulletins.size(); ++i) {
        const auto& b = bulletins[i];
        if (mark) {
            bool cameSince = dayBefore(mark->written, b.date) || (b.date == mark->written && !holds(mark->present, b.identity));
            result[i] = cameSince || holds(mark->unseen, b.identity);
        } else if (firstCall.lastCall) {
            result[i] = dayBefore(*firstCall.lastCall, b.date);
        } else {
            result[i] = static_cast<int>(i) < firstCall.newest;
        }
    }
    return result;
}

CallerMark markAfterCall(const std::vector<CallerBulletin>& bulletins, const std::vector<bool>& isNew,
                         const std::vector<bool>& shownInFull, const CalendarDate& today) {
    CallerMark mark;
    mark.written = today;
    for (std::size_t i = 0; i < bulletins.size(); ++i) {
        const auto& b = bulletins[i];
        if (!dayBefore(b.date, today) && !holds(mark.present, b.identity)) mark.present.push_back(b.identity);
        if (isNew[i] && !shownInFull[i] && !holds(mark.unseen, b.identity)) mark.unseen.push_back(b.identity);
    }
    return mark;
}

}  // namespace dezidu
