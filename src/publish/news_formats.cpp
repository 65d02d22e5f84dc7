/*
 * Keeps the order of the formats in two fixed tables, from which the other functions pick by
 * property or by id.
 */
#include "publish/news_formats.hpp"

#include <array>

#include "publish/ansi_format.hpp"
#include "publish/feed_format.hpp"
#include "publish/page_format.hpp"
#include "publish/plain_format.hpp"

namespace dezidu {

NewsFormats newsFormats() {
    // The plain file first: one file named by both settings holds the ANSI content.
    static const std::array<const NewsFormat*, 2> formats{&plainFormat(), &ansiFormat()};
    return formats;
}

NewsFormats updatedFormats() {
    static const std::array<const NewsFormat*, 4> formats{&plainFormat(), &ansiFormat(), &pageFormat(), &feedFormat()};
    return formats;
}

std::vector<const NewsFormat*> withOutputs(NewsFormats formats) {
    std::vector<const NewsFormat*> all(formats.begin(), formats.end());
    // Nothing here looks for duplicates: a format with madeFrom() that `formats` already holds
    // would be listed twice.
    for (const auto* format : updatedFormats())
        if (format->madeFrom()) all.push_back(format);
    return all;
}

const NewsFormat& newsFormat(NewsFormatId id) {
    for (const auto* format : updatedFormats())
        if (format->id() == id) return *format;
    // An id that no format carries gives the plain format, the front of the list.
    return *newsFormats().front();
}

}  // namespace dezidu
