#include "publish/readers/news_bulletins.hpp"

#include <algorithm>
#include <set>

#include "config/settings.hpp"
#include "platform/files/files.hpp"
#include "platform/files/host_file.hpp"
#include "platform/machine/cp437.hpp"
#include "publish/readers/bulletin_expiry.hpp"
#include "publish/update/news_paths.hpp"

namespace dezidu {

namespace {

// Every byte of a news file, to its real end.
std::string wholeFile(Files& files, const std::string& path) { return readHostFile(files.fileSystem(), files.hostPath(path)); }

std::string described(const IndexedBulletin& b) {
    return "\"" + cp437ToUtf8(b.subject) + "\" of " + formatIsoDate(b.date) + " (line " + std::to_string(b.firstLine) + ")";
}

std::string whatHas(const std::string& path, const BulletinIndex& index, int number) {
    if (number > static_cast<int>(index.bulletins.size())) return path + " has no bulletin " + std::to_string(number);
    return path + " has " + described(index.bulletins[static_cast<std::size_t>(number) - 1]);
}

// The file without the chosen bulletins: every other byte as it was.
std::string without(const std::string& file, const BulletinIndex& index, const std::set<int>& numbers) {
    std::string kept;
    std::size_t at = 0;
    for (int number : numbers) {
        const auto& b = index.bulletins[static_cast<std::size_t>(number) - 1];
        kept.append(file, at, b.offset - at);
        at = b.offset + b.length;
    }
    kept.append(file, at);
    return kept;
}

void writeWhole(Files& files, const std::string& path, const std::string& bytes) {
    int number = files.open(path, FileMode::output);
    files.write(number, bytes);
    files.close(number);
}

// Leaves the update before anything is put in place.
struct NothingChosen {};

}  // namespace

BothNewsFiles readBothNewsFiles(Files& files, const Settings& settings) {
    BothNewsFiles both;
    both.plain = wholeFile(files, settings.asciiPath);
    both.coloured = wholeFile(files, settings.ansiPath);
    auto top = newsTopOf(settings);
    both.plainIndex = indexBulletins(both.plain, top);
    both.colouredIndex = indexBulletins(both.coloured, top);
    both.partsAt = firstDifferingBulletin(both.plain, both.plainIndex, both.coloured, both.colouredIndex);
    if (both.partsAt != 0)
        both.parting = "the news files part at bulletin " + std::to_string(both.partsAt) + ": " +
                       whatHas(settings.asciiPath, both.plainIndex, both.partsAt) + ", " +
                       whatHas(settings.ansiPath, both.colouredIndex, both.partsAt);
    auto expiry = BulletinExpiry::read(files, kExpiryFileName);
    for (auto& b : both.plainIndex.bulletins) b.lastDay = expiry.lastDayOf(identityOf(both.plain, b));
    return both;
}

NewsTop newsTopOf(const Settings& settings) { return settings.keepHead ? NewsTop::head : NewsTop::bulletins; }

NewsBulletins readNewsBulletins(Files& files, const Settings& settings) {
    auto both = readBothNewsFiles(files, settings);
    NewsBulletins result;
    result.bulletins = both.plainIndex.bulletins;
    result.partsAt = both.partsAt;
    result.parting = both.parting;
    if (both.partsAt != 0) result.bulletins.resize(static_cast<std::size_t>(both.partsAt) - 1);
    return result;
}

std::vector<IndexedBulletin> takeOutBulletins(Files& files, const Settings& settings,
                                              const NewsUpdateOptions& options, const BulletinChoice& choose) {
    std::vector<IndexedBulletin> taken;
    auto update = options;
    update.sideFile = kExpiryFileName;
    try {
        updateNewsFiles(files, settings, update, [&](const NewsWorkFiles& work) {
            auto both = readBothNewsFiles(files, settings);
            if (both.partsAt != 0) throw NewsFilesOutOfStep(both.parting);
            auto chosen = choose(both.plainIndex.bulletins);
            std::set<int> numbers(chosen.begin(), chosen.end());
            if (numbers.empty()) throw NothingChosen{};
            for (int number : numbers) {
                if (number < 1 || number > static_cast<int>(both.plainIndex.bulletins.size()))
                    throw std::out_of_range("no bulletin " + std::to_string(number));
                taken.push_back(both.plainIndex.bulletins[static_cast<std::size_t>(number) - 1]);
            }
            auto plain = without(both.plain, both.plainIndex, numbers);
            writeWhole(files, work.plain, plain);
            writeWhole(files, work.coloured, without(both.coloured, both.colouredIndex, numbers));
            // The last days of the bulletins taken out go with them.
            auto expiry = BulletinExpiry::read(files, kExpiryFileName);
            auto kept = expiry;
            kept.keepOnly(identitiesOf(plain, indexBulletins(plain, newsTopOf(settings))));
            if (kept != expiry) kept.write(files, work.side);
        });
    } catch (const NothingChosen&) {
        return {};
    }
    return taken;
}

}  // namespace dezidu
