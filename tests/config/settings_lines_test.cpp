// The lines after the seventh of dezidu.cfg: what is wrong with a line, on which line.
#include <gtest/gtest.h>

#include "config/settings_lines.hpp"

namespace dezidu {
namespace {

TEST(SettingsLinesTest, EachLineItCannotReadIsReportedWithItsLineNumber) {
    const struct {
        const char* name;
        std::vector<std::string> lines;
        // Each problem is a line number and its full message, compared in order; an empty list
        // means every line was accepted.
        std::vector<SettingsLineProblem> expected;
    } cases[] = {
        {"good lines, blank lines and comments", {"html = a.html", "", "  # note", "entries=1", "ice = Off", "url ="}, {}},
        {"no equals sign", {"html a.html"},
         {{8, "\"html a.html\" is not a setting: a line after the seventh is name = value (html = PATH, feed = PATH, "
              "board = NAME, url = URL, entries = N, ice = on|off, codes = pipe|off, head = keep|off), or a comment "
              "starting with #"}}},
        {"an unknown name", {"", "Colour = 3"},
         {{9, "there is no setting named \"colour\" (html = PATH, feed = PATH, board = NAME, url = URL, entries = N, "
              "ice = on|off, codes = pipe|off, head = keep|off)"}}},
        {"numbers out of range or not whole", {"entries = 0", "entries = 100001", "entries = 5x", "entries = -3", "entries ="},
         {{8, "entries takes a whole number from 1 to 100000, not \"0\""},
          {9, "entries takes a whole number from 1 to 100000, not \"100001\""},
          {10, "entries takes a whole number from 1 to 100000, not \"5x\""},
          {11, "entries takes a whole number from 1 to 100000, not \"-3\""},
          {12, "entries takes a whole number from 1 to 100000, not \"\""}}},
        {"a switch that is neither on nor off", {"ice = yes"}, {{8, "ice takes on or off, not \"yes\""}}},
        {"codes and head take their one word", {"codes = Pipe", "head = KEEP"}, {}},
        {"or off", {"codes = off", "head = Off"}, {}},
        {"codes and head take no other word", {"codes = ansi", "head = on"},
         {{8, "codes takes pipe or off, not \"ansi\""}, {9, "head takes keep or off, not \"on\""}}},
        {"an address the page is not served at", {"url = https://bbs.example.org/", "url = ftp://x/", "url = https://a b/"},
         {{9, "url takes an address that begins with http:// or https://, not \"ftp://x/\""},
          {10, "url takes an address that begins with http:// or https://, not \"https://a b/\""}}},
        {"a name set twice: the earlier line is told of the later", {"feed = a.xml", "html = x", "feed = b.xml"},
         {{8, "feed is set again on line 10, which counts"}}},
        {"a bad value does not count as setting the name", {"entries = x", "entries = 5"},
         {{8, "entries takes a whole number from 1 to 100000, not \"x\""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole list is compared, so an extra report fails as surely as a missing one. In the
        // last case the bad "entries = x" gets one report, not a second one for being set again.
        EXPECT_EQ(settingsLineProblems(c.lines), c.expected);
    }
}

// A bad value differs from an empty one: "entries = lots" leaves the 20 set before it, where an
// empty value would unset the name. "html" without an equals sign is no setting at all.
TEST(SettingsLinesTest, ALineThatCannotBeReadSetsNothing) {
    Settings settings;
    settings.moreLines = {"entries = 20", "entries = lots", "ice = maybe", "html"};
    // Reads moreLines and writes the named fields of the same object.
    applySettingsLines(settings);
    EXPECT_EQ(settings.feedEntries, 20);
    EXPECT_FALSE(settings.ice);
    EXPECT_EQ(settings.htmlPath, "");
}

TEST(SettingsLinesTest, CodesAndHeadAreOffUntilALineTurnsThemOn) {
    Settings settings;
    // With no lines to apply, both switches must come out off.
    applySettingsLines(settings);
    EXPECT_FALSE(settings.pipeCodes);
    EXPECT_FALSE(settings.keepHead);
    settings.moreLines = {"codes = pipe", "head = keep"};
    applySettingsLines(settings);
    EXPECT_TRUE(settings.pipeCodes);
    EXPECT_TRUE(settings.keepHead);
    // The object still has both switches on from the step before. The later "codes = off" wins
    // over "codes = pipe" in the same list, and keepHead is unaffected.
    settings.moreLines = {"codes = pipe", "head = keep", "codes = off"};
    applySettingsLines(settings);
    EXPECT_FALSE(settings.pipeCodes);
    EXPECT_TRUE(settings.keepHead);
}

}  // namespace
}  // namespace dezidu
