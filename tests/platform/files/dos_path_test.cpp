// DOS names on the host file system, the directory search and the file lookup built on it.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "platform/files/directory_search.hpp"
#include "platform/files/dos_path.hpp"
#include "platform/files/file_lookup.hpp"
#include "platform/files/file_system.hpp"
#include "support/test_machine.hpp"

namespace dezidu::testing {
namespace {

namespace fs = std::filesystem;

// The tests write files by relative name and then reach them through machine.files, so both sides
// must see the same current folder, the one folder.path() gives. The fixture adds two ways of
// looking at a name: host() shows which spelling was chosen, and contentOf() shows which file an
// open really reaches.
class DosNamesTest : public MachineTest {
protected:
    Files& files = machine.files;
    // Works out the host path without opening anything, so it can also be asked for a file that
    // does not exist yet.
    std::string host(std::string_view name) { return hostPathFor(systemFileSystem(), name).path; }
    // Gives the first line only, which is enough because the test files hold one short line
    // without a line end. The number is closed again so that repeated calls do not use up the file
    // numbers.
    std::string contentOf(std::string_view name) {
        int number = files.open(name, FileMode::input);
        auto line = files.readLine(number);
        files.close(number);
        return line;
    }
};

// Each part of a path is matched by itself: for SUB\DEEPER\all.dat the parts become sub, Deeper
// and ALL.DAT, each in the spelling found on disk. A drive letter, trailing blanks and a doubled
// backslash leave no trace in the result, while . and .. stay in it as parts.
TEST_F(DosNamesTest, EachPartMatchesWhatExistsWithoutRegardToCase) {
    fs::create_directories("sub/Deeper");
    writeFile("dezidu.tmp", "tmp");
    writeFile("sub/News.txt", "news");
    writeFile("sub/Deeper/ALL.DAT", "all");
    const struct {
        const char* dosName;
        const char* hostName;
    } cases[] = {
        {"DEZIDU.TMP", "dezidu.tmp"},
        {"dezidu.tmp", "dezidu.tmp"},
        {"Dezidu.Tmp", "dezidu.tmp"},
        {"DEZIDU.TMP   ", "dezidu.tmp"},
        {"C:DEZIDU.TMP", "dezidu.tmp"},
        {"c:dezidu.tmp", "dezidu.tmp"},
        {"SUB\\NEWS.TXT", "sub/News.txt"},
        {"sub/news.txt", "sub/News.txt"},
        {"SUB\\DEEPER\\all.dat", "sub/Deeper/ALL.DAT"},
        {"SUB\\\\NEWS.TXT", "sub/News.txt"},
        {".\\SUB\\..\\DEZIDU.TMP", "./sub/../dezidu.tmp"},
        {"sub\\NEW.TXT", "sub/NEW.TXT"},  // a new file gets the name as given
        {"New.File", "New.File"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dosName);
        EXPECT_EQ(host(c.dosName), c.hostName);
    }
    // The same matching has to hold when a file is opened, not just when its path is worked out.
    // The last name combines a drive letter, backslashes and a different case in all three parts.
    EXPECT_EQ(contentOf("DEZIDU.TMP"), "tmp");
    EXPECT_EQ(contentOf("SUB\\NEWS.TXT"), "news");
    EXPECT_EQ(contentOf("C:sub\\deeper\\All.Dat"), "all");
}

TEST_F(DosNamesTest, AnAbsoluteNameIsResolvedFromTheRoot) {
    fs::create_directory("Board");
    writeFile("Board/News.Asc", "root news");
    std::string dosName = folder.path().string() + "/BOARD/NEWS.ASC";
    // This also turns the slashes of the temporary folder's own path into backslashes, so the name
    // starts with a backslash and each part from the root down has to be found.
    std::replace(dosName.begin(), dosName.end(), '/', '\\');
    EXPECT_EQ(host(dosName), (folder.path() / "Board" / "News.Asc").string());
    EXPECT_EQ(contentOf("C:" + dosName), "root news");
}

// The two files can exist side by side only where the host tells upper and lower case apart;
// elsewhere the second write would replace the first.
TEST_F(DosNamesTest, TheExactSpellingWinsOverAnotherCase) {
    writeFile("a.txt", "lower");
    writeFile("A.TXT", "upper");
    EXPECT_EQ(contentOf("a.txt"), "lower");
    EXPECT_EQ(contentOf("A.TXT"), "upper");
    // Neither spelling exactly: the first in sorted order.
    EXPECT_EQ(host("A.txt"), "A.TXT");
}

TEST_F(DosNamesTest, ANewFileGetsTheNameAsGivenInTheFolderThatExists) {
    fs::create_directory("news");
    // The first name lies in a folder that exists under another case, the second in the current
    // folder. Both files are new, so their last parts must keep the case given here.
    for (const char* name : {"NEWS\\Bulletin.TXT", "Fresh.ASC"}) {
        int number = files.open(name, FileMode::output);
        files.write(number, "x");
        files.close(number);
    }
    EXPECT_EQ(folderContents("news"), (std::set<std::string>{"Bulletin.TXT"}));
    // Comparing the whole folder shows that no second folder NEWS was made beside news.
    EXPECT_EQ(folderContents(), (std::set<std::string>{"news", "Fresh.ASC"}));
    // Written again under another case, the same file is truncated; no second file appears.
    int number = files.open("news\\bulletin.txt", FileMode::output);
    files.write(number, "again");
    files.close(number);
    EXPECT_EQ(folderContents("news"), (std::set<std::string>{"Bulletin.TXT"}));
    EXPECT_EQ(readFile("news/Bulletin.TXT"), "again");
}

TEST_F(DosNamesTest, SameNameIgnoringCaseComparesAsciiLettersOnly) {
    EXPECT_TRUE(sameNameIgnoringCase("DEZIDU.TMP", "dezidu.tmp"));
    // A name that is merely the beginning of the other does not count as equal; here the last
    // letter is missing.
    EXPECT_FALSE(sameNameIgnoringCase("dezidu.tm", "dezidu.tmp"));
    EXPECT_FALSE(sameNameIgnoringCase("\x80", "\x87"));  // Ç and ç are different bytes
    EXPECT_TRUE(sameNameIgnoringCase("", ""));
}

// Code 0 means found, 2 that the folder exists but nothing in it matches, 3 that the folder part
// does not lead to a folder. So sub\news.txt gives 2 although news.txt lies one level up, and
// news.txt\inner gives 3 because news.txt is a file.
TEST_F(DosNamesTest, FindFileGivesTheSearchResultCode) {
    fs::create_directory("sub");
    writeFile("news.txt", "x");
    writeFile("sub/inner.dat", "x");
    const struct {
        const char* fileSpec;
        int code;
    } cases[] = {
        {"news.txt", 0},
        {"NEWS.TXT", 0},
        {"sub\\INNER.DAT", 0},
        {"missing.txt", 2},
        {"sub\\news.txt", 2},
        {"nosuch\\news.txt", 3},
        {"nosuch\\*.*", 3},
        {"news.txt\\inner", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileSpec);
        EXPECT_EQ(findFile(files, c.fileSpec), c.code);
        // fileExists folds the codes 2 and 3 into false, so a caller who must tell a missing
        // folder from a missing file needs findFile.
        EXPECT_EQ(fileExists(files, c.fileSpec), c.code == 0);
    }
}

TEST_F(DosNamesTest, HiddenAndReadOnlyFilesAreFoundFoldersAndEmptyNamesAreNot) {
    writeFile(".hidden", "x");
    writeFile("readonly.txt", "x");
    // Takes away all write permission; finding a file must not depend on being able to write it.
    fs::permissions("readonly.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::create_directory("folder");
    // Gives the pattern *.dat a name that matches, so that its result of false comes from the
    // entry being a folder.
    fs::create_directory("folder.dat");
    const struct {
        const char* fileSpec;
        bool found;
    } cases[] = {
        {".hidden", true},
        {".HIDDEN", true},
        {"readonly.txt", true},
        {"folder", false},
        {"FOLDER", false},
        {"*.dat", false},  // only a folder matches
        {"", false},
        {"   ", false},
        {".", false},
        {"..", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileSpec);
        EXPECT_EQ(fileExists(files, c.fileSpec), c.found);
    }
    // Found means found: nothing was opened or created on the way.
    EXPECT_EQ(folderContents(), (std::set<std::string>{".hidden", "readonly.txt", "folder", "folder.dat"}));
}

TEST_F(DosNamesTest, WildcardsMatchWithoutRegardToCase) {
    // The pattern *.* matches a name without a dot, but *.*.* still needs two dots and so refuses
    // a.b. A question mark stands for exactly one character, which is why news.?xt refuses
    // news.xt. For *ab against aab the star first takes nothing, b then fails against the second
    // a, and the star has to take one a before the rest fits.
    const struct {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*", "anything.txt", true},  {"*.*", "noextension", true}, {"*.*", "a.b", true},
        {"*.TXT", "news.txt", true},  {"*.txt", "news.asc", false}, {"NEWS.?XT", "news.txt", true},
        {"news.?xt", "news.xt", false}, {"?", "a", true},           {"?", "ab", false},
        {"n*s.txt", "news.txt", true}, {"n*s.txt", "nets.txt", true}, {"n*s.txt", "news.txt2", false},
        {"*.t*", "a.txt", true},      {"a*", "A", true},            {"dezidu.cfg", "DEZIDU.CFG", true},
        {"", "", true},               {"", "a", false},
        // A star may have to give back what it took for a later part to match.
        {"*ab", "aab", true},         {"*a*b", "xaxxb", true},      {"a*b*c", "abbbc", true},
        {"*?", "", false},            {"**", "", true},             {"*a", "ba", true},
        {"a*a", "a", false},          {"*.*.*", "a.b", false},      {"?*?", "ab", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.name);
        EXPECT_EQ(wildcardMatch(c.pattern, c.name), c.match);
    }
}

TEST_F(DosNamesTest, ManyStarsAgainstALongNameThatDoesNotMatch) {
    // Trying every split for every star would take longer than any test may run: 30 stars
    // against 200 characters is more splits than there are atoms in the world.
    std::string pattern;
    // The finished pattern asks for 30 times an a, with anything before each, and then a b as the
    // last character.
    for (int i = 0; i < 30; ++i) pattern += "*a";
    pattern += "b";
    std::string name(200, 'a');
    EXPECT_FALSE(wildcardMatch(pattern, name));
    EXPECT_TRUE(wildcardMatch(pattern, name + "b"));
    // Here the final b is present, but 20 letters a cannot serve the 30 the pattern asks for.
    EXPECT_FALSE(wildcardMatch(pattern, std::string(20, 'a') + "b"));
}

TEST_F(DosNamesTest, TheSearchGoesThroughEveryMatchThenGives18) {
    fs::create_directory("Sub");
    for (const char* name : {"Sub/b.txt", "Sub/A.TXT", "Sub/.c.txt", "Sub/d.asc"}) writeFile(name, "x");
    // A folder whose name fits *.TXT; it must turn up neither in the names below nor in the later
    // count.
    fs::create_directory("Sub/e.txt");
    DirectorySearch search(systemFileSystem());
    std::set<std::string> names;
    std::set<std::string> paths;
    int code = search.first("SUB\\*.TXT");
    // A search is started by first() and carried on by next(), and name() and hostPath() are read
    // after a call that gave 0. The results go into sets, so the test does not depend on the order
    // of the matches.
    for (; code == 0; code = search.next()) {
        names.insert(search.name());
        paths.insert(search.hostPath());
    }
    EXPECT_EQ(code, 18);
    EXPECT_EQ(names, (std::set<std::string>{"A.TXT", "b.txt", ".c.txt"}));
    EXPECT_EQ(paths, (std::set<std::string>{"Sub/A.TXT", "Sub/b.txt", "Sub/.c.txt"}));
    // Asking again after the end gives 18 again; the search does not start over.
    EXPECT_EQ(search.next(), 18);

    // The same object can begin a new search after the old one has run out.
    EXPECT_EQ(search.first("sub\\*.*"), 0);
    // Starts at 1 because first() has already delivered a match. The other three of b.txt, A.TXT,
    // .c.txt and d.asc come from next(), which makes 4.
    int count = 1;
    while (search.next() == 0) ++count;
    EXPECT_EQ(count, 4);

    // Finding nothing at all is code 2 from first(), while 18 is what next() gives when no further
    // match is left, even after a first() that failed.
    EXPECT_EQ(search.first("sub\\*.xyz"), 2);
    EXPECT_EQ(search.next(), 18);
}

TEST_F(DosNamesTest, FolderOfAndLastPartOf) {
    EXPECT_EQ(folderOf("news.txt"), "");
    EXPECT_EQ(folderOf("sub/news.txt"), "sub");
    // The root keeps its slash. With an empty result it could not be told from the folder of a
    // bare name such as news.txt.
    EXPECT_EQ(folderOf("/news.txt"), "/");
    EXPECT_EQ(folderOf("/a/b/c"), "/a/b");
    EXPECT_EQ(lastPartOf("/a/b/c"), "c");
    EXPECT_EQ(lastPartOf("news.txt"), "news.txt");
}

}  // namespace
}  // namespace dezidu::testing
