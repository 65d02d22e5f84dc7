// dezidu post while another publication of the same news files runs: it waits for it, or, with
// --wait, fails after that many seconds without writing. The running publication is a real one in
// a child process, held in the middle of building its working files; the posts are the built
// program.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include "config/settings.hpp"
#include "platform/files/files.hpp"
#include "publish/expected_news.hpp"
#include "publish/news_paths.hpp"
#include "publish/publication.hpp"
#include "shell/command_runs.hpp"

namespace dezidu::testing {
namespace {

namespace fs = std::filesystem;

// The real file system, except that the first write to the plain working file stops: it tells
// `reached` and waits for a byte on `go`.
class PausingFileSystem final : public FileSystem {
public:
    PausingFileSystem(int reached, int go) : reached_(reached), go_(go) {}

    int open(const std::string& path, OpenFor how) override {
        int fd = real_.open(path, how);
        if (fd >= 0) paths_[fd] = path;
        return fd;
    }
    long write(int fd, const char* data, std::size_t count) override {
        if (!paused_ && fs::path(paths_[fd]).filename() == kAsciiWorkFileName) {
            paused_ = true;
            char byte = 'r';
            if (::write(reached_, &byte, 1) != 1 || ::read(go_, &byte, 1) != 1) ::_exit(3);
        }
        return real_.write(fd, data, count);
    }
    long read(int fd, char* buffer, std::size_t count) override { return real_.read(fd, buffer, count); }
    int close(int fd) override { return real_.close(fd); }
    int sync(int fd) override { return real_.sync(fd); }
    int setPermissions(int fd, unsigned permissions) override { return real_.setPermissions(fd, permissions); }
    std::int64_t seek(int fd, std::int64_t offset) override { return real_.seek(fd, offset); }
    int rename(const std::string& from, const std::string& to) override { return real_.rename(from, to); }
    int remove(const std::string& path) override { return real_.remove(path); }
    int status(const std::string& path, FileStatus& result) override { return real_.status(path, result); }
    int linkStatus(const std::string& path, FileStatus& result) override { return real_.linkStatus(path, result); }
    std::optional<std::string> linkTarget(const std::string& path) override { return real_.linkTarget(path); }
    std::optional<std::vector<std::string>> list(const std::string& directory) override { return real_.list(directory); }
    int syncDirectory(const std::string& directory) override { return real_.syncDirectory(directory); }
    std::string currentDirectory() override { return real_.currentDirectory(); }
    unsigned newFilePermissions() override { return real_.newFilePermissions(); }

private:
    FileSystem& real_ = systemFileSystem();
    int reached_, go_;
    bool paused_ = false;
    std::map<int, std::string> paths_;
};

pid_t startBuiltPost(const std::vector<std::string>& arguments) {
    pid_t child = ::fork();
    if (child == 0) {
        std::vector<std::string> argv = {std::string(DEZIDU_BINARY_DIR) + "/dezidu"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<char*> raw;
        for (auto& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        std::freopen("/dev/null", "r", stdin);
        std::freopen("post.err", "a", stderr);
        ::execv(raw[0], raw.data());
        ::_exit(127);
    }
    return child;
}

int exitStatusOf(pid_t child) {
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Needs the lock of the news files: enable it where publications of the same files are serialised.
TEST_F(CommandTest, DISABLED_PostWaitsForARunningPublication) {
    const Settings settings{"=", "-", "12", "14", "11", "NEWS.TXT", "NEWS.ANS"};
    writeFile("dezidu.cfg", "=\r\n-\r\n12\r\n14\r\n11\r\nNEWS.TXT\r\nNEWS.ANS\r\n");
    writeFile("NEWS.TXT", kOldAscii);
    writeFile("NEWS.ANS", kOldAnsi);
    writeFile("body.txt", "From cron\n");

    int reached[2], go[2];
    ASSERT_EQ(::pipe(reached), 0);
    ASSERT_EQ(::pipe(go), 0);
    pid_t running = ::fork();
    if (running == 0) {
        // The full-screen program's publication, after F2: in the current folder.
        PausingFileSystem disk(reached[1], go[0]);
        Files files(disk);
        writeFile(kBodyFileName, "Typed in\r\n");
        try {
            publishBulletin(files, settings, {"Running", {1994, 3, 7}});
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(reached[0], &byte, 1), 1);  // it is building its working files now

    pid_t bounded = startBuiltPost({"post", "-s", "Bounded", "--wait", "1", "body.txt"});
    EXPECT_EQ(exitStatusOf(bounded), 1);
    auto lines = linesOf(readFile("post.err"));
    EXPECT_EQ(lines.size(), 1u);
    EXPECT_EQ(readFile("NEWS.TXT"), kOldAscii);
    EXPECT_EQ(readFile("NEWS.ANS"), kOldAnsi);

    pid_t waiting = startBuiltPost({"post", "-s", "Waiting", "body.txt"});
    ::usleep(300 * 1000);
    int status = 0;
    pid_t ended = ::waitpid(waiting, &status, WNOHANG);
    EXPECT_EQ(ended, 0) << "the post did not wait";
    EXPECT_EQ(readFile("NEWS.TXT"), kOldAscii);

    ASSERT_EQ(::write(go[1], "g", 1), 1);
    EXPECT_EQ(exitStatusOf(running), 0);
    EXPECT_EQ(ended == waiting ? (WIFEXITED(status) ? WEXITSTATUS(status) : -1) : exitStatusOf(waiting), 0);
    auto listed = run({"list"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    auto entries = linesOf(listed.out);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_NE(entries[0].find("Waiting"), std::string::npos);
    EXPECT_EQ(entries[1], "  2  1994-03-07  Running");
    auto plain = readFile("NEWS.TXT");
    auto waitingAt = plain.find("Subject : Waiting");
    auto runningAt = plain.find("Subject : Running");
    EXPECT_NE(waitingAt, std::string::npos);
    EXPECT_NE(runningAt, std::string::npos);
    EXPECT_LT(waitingAt, runningAt);
    EXPECT_EQ(plain.substr(plain.size() - kOldAscii.size()), kOldAscii);
}

}  // namespace
}  // namespace dezidu::testing
