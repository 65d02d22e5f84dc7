#include "publish/bulletin_edit.hpp"

#include "config/settings.hpp"
#include "platform/files/files.hpp"
#include "publish/news_formats.hpp"
#include "publish/readers/news_bulletins.hpp"
#include "publish/update/news_paths.hpp"

namespace dezidu {

namespace {

// The file with bulletin `b` written again as `block`: in its place, or at `top` when it moves.
std::string spliced(const std::string& file, const IndexedBulletin& b, const std::string& block,
                    std::optional<std::size_t> top) {
    std::string edited;
    if (top) {
        edited.append(file, 0, *top);
        edited += block;
        edited.append(file, *top, b.offset - *top);
    } else {
        edited.append(file, 0, b.offset);
        edited += block;
    }
    edited.append(file, b.offset + b.length);
    return edited;
}

void writeWhole(Files& files, const std::string& path, const std::string& bytes) {
    int number = files.open(path, FileMode::output);
    files.write(number, bytes);
    files.close(number);
}

// Leaves the update before anything is put in place.
struct NothingChanged {};

}  // namespace

std::string editedBlock(const NewsFormat& format, const Settings& settings, const BulletinEdit& edit,
                        const CalendarDate& date) {
    return bulletinBlock(format, settings, headingFor(edit.subject, edit.redated.value_or(date)), edit.body, edit.form);
}

bool rewriteBulletin(Files& files, NewsFormats formats, const Settings& settings, const NewsUpdateOptions& options,
                     const BulletinEdit& edit) {
    auto update = options;
    update.changesSideFile = true;
    try {
        // The web page and the feed are made again from the edited news.
        updateNewsFiles(files, withOutputs(formats), settings, update, [&](const NewsWorkFiles& work) {
            auto all = readNewsFiles(files, formats, settings, &work);
            if (all.partsAt != 0 && all.partsAt <= edit.number) throw NewsFilesOutOfStep(all.parting);
            const auto& first = all.files.front();
            auto count = static_cast<int>(first.index.bulletins.size());
            auto index = static_cast<std::size_t>(edit.number) - 1;
            if (edit.number < 1 || edit.number > count || identityOf(first.bytes, first.index.bulletins[index]) != edit.was)
                throw BulletinMoved("bulletin " + std::to_string(edit.number) +
                                    " changed while it was edited (another change of the news files came first)");
            auto date = first.index.bulletins[index].date;
            std::vector<std::string> blocks;
            bool same = !edit.redated;
            for (const auto& file : all.files) {
                const auto& b = file.index.bulletins[index];
                blocks.push_back(editedBlock(*file.format, settings, edit, date));
                same = same && file.bytes.compare(b.offset, b.length, blocks.back()) == 0;
            }
            if (same) throw NothingChanged{};
            std::string firstEdited;
            for (std::size_t i = 0; i < all.files.size(); ++i) {
                const auto& file = all.files[i];
                auto top = edit.redated ? std::optional(file.index.headLength) : std::nullopt;
                auto edited = spliced(file.bytes, file.index.bulletins[index], blocks[i], top);
                writeWhole(files, work[i].name, edited);
                if (i == 0) firstEdited = std::move(edited);
            }
            // Its last day stays with it under its new identity.
            auto expiry = BulletinExpiry::read(files, kExpiryFileName);
            if (auto lastDay = expiry.lastDayOf(edit.was)) {
                auto edited = first.format->readBulletins(blocks[0], NewsTop::bulletins).bulletins.at(0);
                expiry.setLastDay(identityOf(blocks[0], edited), *lastDay);
                expiry.keepOnly(identitiesOf(firstEdited, first.format->readBulletins(firstEdited, newsTopOf(settings))));
                expiry.write(files, sideWorkFileIn(options.workingFolder));
            }
        });
    } catch (const NothingChanged&) {
        return false;
    }
    return true;
}

}  // namespace dezidu
