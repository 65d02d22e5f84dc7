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
std::string wholeFile(Files& files, const std::string& path) {
    return readRegularHostFile(files.fileSystem(), files.hostPath(path), path);
}

std::string described(const IndexedBulletin& b) {
    return "\"" + cp437ToUtf8(b.subject) + "\" of " + isoDate(b.date) + " (line " + std::to_string(b.firstLine) + ")";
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

NewsTop newsTopOf(const Settings& settings) { return settings.keepHead ? NewsTop::head : NewsTop::bulletins; }

ReadNewsFiles readNewsFiles(Files& files, NewsFormats formats, const Settings& settings, const NewsWorkFiles* work) {
    ReadNewsFiles all;
    auto top = newsTopOf(settings);
    for (std::size_t i = 0; i < formats.size(); ++i) {
        const auto* format = formats[i];
        auto bytes = wholeFile(files, work ? (*work)[i].news : format->newsPath(settings));
        auto index = format->readBulletins(bytes, top);
        all.files.push_back({format, std::move(bytes), std::move(index)});
    }
    // Each file against the first: the earliest bulletin where one of them parts from it.
    auto& first = all.files.front();
    for (std::size_t i = 1; i < all.files.size(); ++i) {
        const auto& other = all.files[i];
        int partsAt = firstDifferingBulletin(first.bytes, first.index, other.bytes, other.index);
        if (partsAt == 0 || (all.partsAt != 0 && partsAt >= all.partsAt)) continue;
        all.partsAt = partsAt;
        all.parting = "the news files part at bulletin " + std::to_string(partsAt) + ": " +
                      whatHas(first.format->newsPath(settings), first.index, partsAt) + ", " +
                      whatHas(other.format->newsPath(settings), other.index, partsAt);
    }
    auto expiry = BulletinExpiry::read(files, kExpiryFileName);
    for (auto& b : first.index.bulletins) b.lastDay = expiry.lastDayOf(identityOf(first.bytes, b));
    return all;
}

NewsBulletins readNewsBulletins(Files& files, NewsFormats formats, const Settings& settings) {
    auto all = readNewsFiles(files, formats, settings);
    NewsBulletins result;
    result.bulletins = all.files.front().index.bulletins;
    result.partsAt = all.partsAt;
    result.parting = all.parting;
    if (all.partsAt != 0) result.bulletins.resize(static_cast<std::size_t>(all.partsAt) - 1);
    return result;
}

std::vector<IndexedBulletin> takeOutBulletins(Files& files, NewsFormats formats, const Settings& settings,
                                              const NewsUpdateOptions& options, const BulletinChoice& choose) {
    std::vector<IndexedBulletin> taken;
    auto update = options;
    update.changesSideFile = true;
    try {
        updateNewsFiles(files, formats, settings, update, [&](const NewsWorkFiles& work) {
            auto all = readNewsFiles(files, newsFilesOf(formats), settings, &work);
            if (all.partsAt != 0) throw NewsFilesOutOfStep(all.parting);
            const auto& bulletins = all.files.front().index.bulletins;
            auto chosen = choose(bulletins);
            std::set<int> numbers(chosen.begin(), chosen.end());
            if (numbers.empty()) throw NothingChosen{};
            for (int number : numbers) {
                if (number < 1 || number > static_cast<int>(bulletins.size()))
                    throw std::out_of_range("no bulletin " + std::to_string(number));
                taken.push_back(bulletins[static_cast<std::size_t>(number) - 1]);
            }
            for (std::size_t i = 0; i < work.size(); ++i)
                writeWhole(files, work[i].name, without(all.files[i].bytes, all.files[i].index, numbers));
            // The last days of the bulletins taken out go with them.
            auto first = without(all.files.front().bytes, all.files.front().index, numbers);
            auto expiry = BulletinExpiry::read(files, kExpiryFileName);
            auto kept = expiry;
            kept.keepOnly(identitiesOf(first, all.files.front().format->readBulletins(first, newsTopOf(settings))));
            if (kept != expiry) kept.write(files, sideWorkFileIn(options.workingFolder));
        });
    } catch (const NothingChosen&) {
        return {};
    }
    return taken;
}

}  // namespace dezidu
