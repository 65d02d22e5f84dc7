#include "publish/news_formats.hpp"

#include <array>

#include "publish/ansi_format.hpp"
#include "publish/plain_format.hpp"

namespace dezidu {

NewsFormats newsFormats() {
    // The plain file first: one file named by both settings holds the ANSI content.
    static const std::array<const NewsFormat*, 2> formats{&plainFormat(), &ansiFormat()};
    return formats;
}

const NewsFormat& newsFormat(NewsFormatId id) {
    for (const auto* format : newsFormats())
        if (format->id() == id) return *format;
    return *newsFormats().front();
}

}  // namespace dezidu
