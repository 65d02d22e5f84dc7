#include "publish/readers/news_step.hpp"

#include "publish/readers/news_bulletins.hpp"

namespace dezidu {

std::string howNewsFilesPart(Files& files, NewsFormats formats, const Settings& settings) {
    return readNewsBulletins(files, formats, settings).parting;
}

}  // namespace dezidu
