#include "publish/bulletin_edit.hpp"

#include "config/settings.hpp"
#include "platform/files/files.hpp"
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

std::string editedBlock(NewsKind kind, const Settings& settings, const BulletinEdit& edit, const CalendarDate& date) {
    return bulletinBlock(kind, settings, headingFor(edit.subject, edit.redated.value_or(date)), edit.body, edit.form);
}

bool rewriteBulletin(Files& files, const Settings& settings, const NewsUpdateOptions& options, const BulletinEdit& edit) {
    auto update = options;
    update.sideFile = kExpiryFileName;
    try {
        updateNewsFiles(files, settings, update, [&](const NewsWorkFiles& work) {
            auto both = readBothNewsFiles(files, settings);
            if (both.partsAt != 0 && both.partsAt <= edit.number) throw NewsFilesOutOfStep(both.parting);
            auto count = static_cast<int>(both.plainIndex.bulletins.size());
            auto index = static_cast<std::size_t>(edit.number) - 1;
            if (edit.number < 1 || edit.number > count ||
                identityOf(both.plain, both.plainIndex.bulletins[index]) != edit.was)
                throw BulletinMoved("bulletin " + std::to_string(edit.number) +
                                    " changed while it was edited (another change of the news files came first)");
            const auto& p = both.plainIndex.bulletins[index];
            const auto& c = both.colouredIndex.bulletins[index];
            auto plainBlock = editedBlock(NewsKind::plain, settings, edit, p.date);
            auto colouredBlock = editedBlock(NewsKind::coloured, settings, edit, p.date);
            if (!edit.redated && both.plain.compare(p.offset, p.length, plainBlock) == 0 &&
                both.coloured.compare(c.offset, c.length, colouredBlock) == 0)
                throw NothingChanged{};
            auto top = [&](const BulletinIndex& i) {
                return edit.redated ? std::optional(i.headLength) : std::nullopt;
            };
            auto plain = spliced(both.plain, p, plainBlock, top(both.plainIndex));
            writeWhole(files, work.plain, plain);
            writeWhole(files, work.coloured, spliced(both.coloured, c, colouredBlock, top(both.colouredIndex)));
            // Its last day stays with it under its new identity.
            auto expiry = BulletinExpiry::read(files, kExpiryFileName);
            if (auto lastDay = expiry.lastDayOf(edit.was)) {
                auto edited = indexBulletins(plainBlock).bulletins.at(0);
                expiry.setLastDay(identityOf(plainBlock, edited), *lastDay);
                expiry.keepOnly(identitiesOf(plain, indexBulletins(plain, newsTopOf(settings))));
                expiry.write(files, work.side);
            }
        });
    } catch (const NothingChanged&) {
        return false;
    }
    return true;
}

}  // namespace dezidu
