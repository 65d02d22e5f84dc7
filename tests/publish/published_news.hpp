// News files as Dezidu's own publications leave them: bulletins stacked through the real builders,
// each under settings of its own, over old news written by hand.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "config/settings.hpp"
#include "config/settings_file.hpp"
#include "platform/files/file_system.hpp"
#include "platform/files/files.hpp"
#include "publish/update/news_paths.hpp"
#include "publish/publication.hpp"
#include "support/test_machine.hpp"

namespace dezidu::testing {

struct BulletinToPublish {
    Settings settings;  // dividers, colours and the two news paths
    std::string subject;
    std::vector<std::string> body;  // lines, CP437
    CalendarDate date;
};

// The body as the editor saves it: each line ended by CR LF.
inline std::string savedBody(const std::vector<std::string>& lines) {
    std::string body;
    for (const auto& line : lines) body += line + "\r\n";
    return body;
}

// Publishes one bulletin in the current folder, as the full-screen program does after F2.
inline void publishOne(Files& files, const BulletinToPublish& b) {
    writeFile(kBodyFileName, savedBody(b.body));
    publishBulletin(files, b.settings, {b.subject, b.date});
}
inline void publishOne(const BulletinToPublish& b) {
    Files files(systemFileSystem());
    publishOne(files, b);
}

// Three settings over the years: other dividers, other colours, one with no colours at all.
inline Settings settingsOfYear(int year) {
    switch (year % 3) {
    case 0: return {"=", "-", "12", "14", "11", "NEWS.TXT", "NEWS.ANS"};
    case 1: return {"\xCD", "\xC4", "9", "1", "7", "NEWS.TXT", "NEWS.ANS"};
    default: return {"*", "", "", "", "", "NEWS.TXT", "NEWS.ANS"};
    }
}

// Old news written by hand (no bulletin of Dezidu's) in both files.
inline const std::string kHandWrittenPlain = "Welcome to the board!\r\n\r\nOld news: the board opens.\r\n";
inline const std::string kHandWrittenAnsi = "\x1b[1;33mWelcome to the board!\r\n\r\n\x1b[0;37mOld news: the board opens.\r\n";

// The three bulletins of the stack, oldest first.
inline std::vector<BulletinToPublish> threeBulletins() {
    return {
        {settingsOfYear(1994), "Board opens", {"We are online.", "", "Call 555-0199."}, {1994, 3, 7}},
        {settingsOfYear(1995), "New modem", {"A 28.8k modem on line 2."}, {1995, 11, 2}},
        {settingsOfYear(1996), "Maintenance, 02:00", {"The board goes down at 02:00.", "Back at 03:00.", "  -- the sysop"}, {1996, 1, 30}},
    };
}

// Writes the hand-written news, publishes the three bulletins over it and leaves dezidu.cfg with
// the settings of the last one.
inline void publishThreeBulletins(Files& files) {
    writeFile("NEWS.TXT", kHandWrittenPlain);
    writeFile("NEWS.ANS", kHandWrittenAnsi);
    for (const auto& b : threeBulletins()) publishOne(files, b);
    saveSettings(files, threeBulletins().back().settings);
}
inline void publishThreeBulletins() {
    Files files(systemFileSystem());
    publishThreeBulletins(files);
}

}  // namespace dezidu::testing
