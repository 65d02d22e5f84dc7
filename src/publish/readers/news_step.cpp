/*
 * Runs the whole bulletin read and keeps only its account of where the files part.
 */
#include "publish/readers/news_step.hpp"

#include "publish/readers/news_bulletins.hpp"

namespace dezidu {

std::string howNewsFilesPart(Files& files, NewsFormats formats, const Settings& settings, const NewsWorkFiles* work) {
    return readNewsBulletins(files, formats, settings, {}, work).parting;
}

}  // namespace dezidu
