// The list of the news formats: what the update, the path checks and the readers rely on of
// every format in it.
#include "publish/news_formats.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "config/settings.hpp"
#include "publish/update/news_paths.hpp"
#include "publish/update/news_record.hpp"

namespace dezidu {
namespace {

TEST(NewsFormats, EachFormatHasNamesOfItsOwn) {
    std::set<std::string> names, workFiles, newFiles;
    std::set<NewsFormatId> ids;
    for (const auto* format : newsFormats()) {
        SCOPED_TRACE(format->name());
        EXPECT_TRUE(ids.insert(format->id()).second);
        EXPECT_TRUE(names.insert(format->name()).second);
        EXPECT_TRUE(workFiles.insert(format->workFileName()).second);
        EXPECT_TRUE(newFiles.insert(format->newFileName()).second);
        EXPECT_EQ(&newsFormat(format->id()), format);
        // The working file is not the body, and the new file beside the news file carries the
        // prefix that the path checks refuse as a news file's name, and is not the record.
        EXPECT_NE(std::string(format->workFileName()), kBodyFileName);
        EXPECT_EQ(std::string(format->newFileName()).rfind(".dezidu-", 0), 0u);
        EXPECT_NE(std::string(format->newFileName()), kUpdateRecordName);
    }
}

TEST(NewsFormats, EachFormatReadsItsOwnSetting) {
    Settings settings{"=", "-", "12", "14", "11", "NEWS.TXT", "NEWS.ANS"};
    std::set<const std::string*> settingsRead;
    for (const auto* format : newsFormats()) settingsRead.insert(&format->newsPath(settings));
    EXPECT_EQ(settingsRead.size(), newsFormats().size());
    EXPECT_EQ(newsFormat(NewsFormatId::plain).newsPath(settings), "NEWS.TXT");
    EXPECT_EQ(newsFormat(NewsFormatId::ansi).newsPath(settings), "NEWS.ANS");
}

// One file named by two settings holds the content of the format listed later: the ANSI one.
TEST(NewsFormats, ThePlainFormatComesFirst) {
    ASSERT_FALSE(newsFormats().empty());
    EXPECT_EQ(newsFormats().front()->id(), NewsFormatId::plain);
    EXPECT_EQ(newsFormats().back()->id(), NewsFormatId::ansi);
}

}  // namespace
}  // namespace dezidu
