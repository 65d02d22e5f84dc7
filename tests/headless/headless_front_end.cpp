// The scripted front end of the tests.
#include "headless/headless_front_end.hpp"

#include "platform/machine/cp437.hpp"
#include "platform/machine/key_codes.hpp"
#include "platform/machine/termination.hpp"

namespace dezidu {

namespace {
// A loop that polls this often without ever waiting is spinning; the test fails instead of hanging.
constexpr long kMostPollsWithoutWait = 10'000'000;
}

void HeadlessFrontEnd::type(std::string_view script) { pressKeys(parseKeyScript(script)); }

void HeadlessFrontEnd::pressKeys(std::string_view codes) {
    for (auto& key : splitKeys(codes)) script_.emplace_back(std::move(key));
}

void HeadlessFrontEnd::changeLocks(LockFlags flags) { script_.emplace_back(flags); }

void HeadlessFrontEnd::requestTermination(int signal) { script_.emplace_back(Termination{signal}); }

std::string HeadlessFrontEnd::row(int r) const {
    auto text = cp437ToUtf8(frame_.rowText(r));
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

void HeadlessFrontEnd::present(const ScreenMemory& screen, const CursorState& cursor) {
    frame_ = screen;
    cursor_ = cursor;
    frameBrightBackgrounds_ = brightBackgrounds_;
    ++frames_;
}

std::string HeadlessFrontEnd::readKey(std::optional<Microseconds> timeout) {
    bool mayWait = !timeout || timeout->count() > 0;
    if (!mayWait && ++pollsWithoutWait_ > kMostPollsWithoutWait)
        throw std::logic_error("the program polls the keyboard without ever waiting");
    if (mayWait) {
        pollsWithoutWait_ = 0;
        ++waits_;
    }
    if (script_.empty()) {
        if (mayWait) throw ScriptExhausted();
        return {};
    }
    // The request stays: like the signal's flag, it is seen by every later read too.
    if (auto* termination = std::get_if<Termination>(&script_.front())) throw TerminationRequested{termination->signal};
    if (auto* flags = std::get_if<LockFlags>(&script_.front())) {
        if (!mayWait) return {};
        locks_ = *flags;
        script_.pop_front();
        return {};
    }
    auto key = std::get<std::string>(std::move(script_.front()));
    script_.pop_front();
    return key;
}

void HeadlessFrontEnd::tone(int hertz, Microseconds duration) {
    tones_.push_back({hertz, duration});
    elapsed_ += duration;
}

}  // namespace dezidu
