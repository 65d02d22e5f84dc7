/*
 * Reads the name = value lines against one table, kNamedSettings, whose entries pair a name with
 * the kind of value it takes and the Settings member it fills. Each line goes through readLine,
 * which finds the entry and lets setValue check and store the value. Loading and reporting share
 * that path: applySettingsLines runs it on the real settings and drops the messages, while
 * settingsLineProblems runs it on a scratch copy and keeps them. The defaults and the help text
 * come from the same table.
 */
#include "config/settings_lines.hpp"

#include <charconv>
#include <algorithm>
#include <map>
#include <string_view>
#include <type_traits>
#include <variant>

namespace dezidu {

namespace {

// The kinds of value a named setting takes.
struct TextValue {  // any text, blanks at either end left out; "" unsets it
    std::string Settings::*field;
};
// Both bounds are allowed values. The default is stored without a range check, so a new entry must
// keep byDefault between them.
struct CountValue {  // a whole number from `least` to `most`
    int Settings::*field;
    int least, most;
    int byDefault;
};
struct SwitchValue {  // on or off
    bool Settings::*field;
};
struct WordValue {  // the one word that turns it on, or off
    bool Settings::*field;
    std::string_view word;
};
struct WebAddressValue {  // see isWebAddress; "" unsets it
    std::string Settings::*field;
};
using SettingValue = std::variant<TextValue, CountValue, SwitchValue, WordValue, WebAddressValue>;

// The name must be in lower case here, because readLine lowers the typed name before an exact
// comparison.
struct NamedSetting {
    std::string_view name;
    std::string_view form;  // what the value is, as help and messages name it
    SettingValue value;
};

// The known names. A new one is a line here and its field in Settings.
const NamedSetting kNamedSettings[] = {
    {"html", "PATH", TextValue{&Settings::htmlPath}},
    {"feed", "PATH", TextValue{&Settings::feedPath}},
    {"board", "NAME", TextValue{&Settings::boardName}},
    {"url", "URL", WebAddressValue{&Settings::boardUrl}},
    {"entries", "N", CountValue{&Settings::feedEntries, 1, 100000, 50}},
    {"ice", "on|off", SwitchValue{&Settings::ice}},
    {"codes", "pipe|off", WordValue{&Settings::pipeCodes, "pipe"}},
    {"head", "keep|off", WordValue{&Settings::keepHead, "keep"}},
};

std::string_view trimmed(std::string_view text) {
    auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string lowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// The pointer leads into the static table, so it stays valid after the call; null means an unknown
// name.
const NamedSetting* namedSetting(std::string_view name) {
    for (const auto& setting : kNamedSettings)
        if (setting.name == name) return &setting;
    return nullptr;
}

// A line as it reads: nothing to read (blank or a comment), a setting, or what is wrong with it.
struct ReadLine {
    // Set only when the line stored a value. With setting null and problem empty, the line is
    // blank or a comment; the two are not both filled on return.
    const NamedSetting* setting = nullptr;
    std::string problem;
};

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Sets the setting's field from its value text, or says why the text is not one.
std::string setValue(const NamedSetting& setting, std::string_view text, Settings& settings) {
    // One overload for each kind of value. Each returns an empty string once the value is stored,
    // or else the phrase for what was wanted, leaving the field as it was. A new kind needs an
    // overload here, and a look at setDefaults, whose last branch takes any other kind as a bool.
    struct Setter {
        std::string_view text;
        Settings& settings;
        std::string operator()(const TextValue& v) {
            settings.*v.field = std::string(text);
            return {};
        }
        std::string operator()(const CountValue& v) {
            int n = 0;
            auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
            // The whole text must be the number: 12x stops before its end, and a number too large
            // for int sets error. With bounds 1 and 100000, 0 is refused and 100000 is taken.
            if (text.empty() || error != std::errc() || end != text.data() + text.size() || n < v.least || n > v.most)
                return "a whole number from " + std::to_string(v.least) + " to " + std::to_string(v.most);
            settings.*v.field = n;
            return {};
        }
        std::string operator()(const WebAddressValue& v) {
            if (!text.empty() && !isWebAddress(text)) return "an address that begins with http:// or https://";
            settings.*v.field = std::string(text);
            return {};
        }
        std::string operator()(const SwitchValue& v) {
            auto word = lowerCase(text);
            if (word != "on" && word != "off") return "on or off";
            settings.*v.field = word == "on";
            return {};
        }
        std::string operator()(const WordValue& v) {
            auto word = lowerCase(text);
            if (word != v.word && word != "off") return std::string(v.word) + " or off";
            settings.*v.field = word == v.word;
            return {};
        }
    };
    auto wanted = std::visit(Setter{text, settings}, setting.value);
    if (wanted.empty()) return {};
    return std::string(setting.name) + " takes " + wanted + ", not " + quoted(text);
}

ReadLine readLine(std::string_view line, Settings& settings) {
    ReadLine read;
    auto text = trimmed(line);
    if (text.empty() || text.front() == '#') return read;
    auto equals = text.find('=');
    if (equals == std::string_view::npos) {
        read.problem = quoted(text) + " is not a setting: a line after the seventh is name = value (" +
                       knownSettingsLines() + "), or a comment starting with #";
        return read;
    }
    auto name = lowerCase(trimmed(text.substr(0, equals)));
    read.setting = namedSetting(name);
    if (!read.setting) {
        read.problem = "there is no setting named " + quoted(name) + " (" + knownSettingsLines() + ")";
        return read;
    }
    read.problem = setValue(*read.setting, trimmed(text.substr(equals + 1)), settings);
    // A refused value counts as not set, so settingsLineProblems does not take the line as
    // overriding an earlier one.
    if (!read.problem.empty()) read.setting = nullptr;
    return read;
}

void setDefaults(Settings& settings) {
    for (const auto& setting : kNamedSettings) {
        std::visit(
            [&](const auto& v) {
                using Kind = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<Kind, TextValue> || std::is_same_v<Kind, WebAddressValue>) settings.*v.field = {};
                else if constexpr (std::is_same_v<Kind, CountValue>) settings.*v.field = v.byDefault;
                else settings.*v.field = false;
            },
            setting.value);
    }
}

}  // namespace

void applySettingsLines(Settings& settings) {
    // Defaults come first, so a setting whose line has gone since the last load does not keep its
    // old value. The lines then run in file order, which lets a later one win.
    setDefaults(settings);
    for (const auto& line : settings.moreLines) readLine(line, settings);
}

std::vector<SettingsLineProblem> settingsLineProblems(const std::vector<std::string>& lines) {
    std::vector<SettingsLineProblem> problems;
    // The keys are views of names in the static table, not of the lines, so they outlive each pass
    // of the loop.
    std::map<std::string_view, int> setOn;  // the line each name was last set on
    Settings scratch;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        int number = kFirstNamedLine + static_cast<int>(i);
        auto read = readLine(lines[i], scratch);
        if (!read.problem.empty()) problems.push_back({number, read.problem});
        if (!read.setting) continue;
        auto [earlier, first] = setOn.try_emplace(read.setting->name, number);
        if (first) continue;
        problems.push_back({earlier->second, std::string(read.setting->name) + " is set again on line " +
                                                 std::to_string(number) + ", which counts"});
        earlier->second = number;
    }
    std::stable_sort(problems.begin(), problems.end(), [](const auto& a, const auto& b) { return a.line < b.line; });
    return problems;
}

bool isWebAddress(std::string_view url) {
    auto lower = lowerCase(url.substr(0, 8));
    std::size_t scheme = lower.rfind("https://", 0) == 0 ? 8 : lower.rfind("http://", 0) == 0 ? 7 : 0;
    if (scheme == 0 || url.size() == scheme) return false;
    for (char c : url) {
        // As unsigned, bytes from 128 up compare as large numbers on every platform, where a
        // signed char would make them negative.
        auto b = static_cast<unsigned char>(c);
        if (b <= ' ' || b >= 127 || c == '"' || c == '<' || c == '>') return false;
    }
    return true;
}

std::string knownSettingsLines() {
    std::string known;
    for (const auto& setting : kNamedSettings) {
        if (!known.empty()) known += ", ";
        known += std::string(setting.name) + " = " + std::string(setting.form);
    }
    return known;
}

}  // namespace dezidu
