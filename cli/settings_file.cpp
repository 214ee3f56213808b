/*
 * Turns a TOML settings file into option values for each subcommand, and finds which file applies
 * to a source. ReadSettingsFile parses the text, collects the top-level keys first and the section
 * keys after them, then rebases relative paths on the file's folder. SettingsFinder chooses the
 * file for a source and remembers files and folders it has already looked up. OptionsWithSettings
 * lays the settings under the command line, and ShowSettings prints the same choice with its
 * origin; both rely on the order of the settings, where a later entry wins.
 */
#include "cli/settings_file.h"

#include "cli/option_table.h"
#include "platform/path_text.h"
#include "platform/read_whole_file.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <system_error>
#include <toml++/toml.h>

namespace vornel::cli {

namespace fs = std::filesystem;

namespace {

// The sections of a settings file and the subcommand each one is for (a
// new subcommand adds its line).
struct Section {
    std::string_view name;
    // Bit mask of subcommands, tested with & against an option's own mask.
    unsigned commands;
};
// The order here is also the order of the sections in ShowSettings and in the unknown-section
// message.
constexpr Section kSections[] = {
    {"renumber", kForRenumber},
    {"split", kForSplit},
    {"modernize", kForModernize},
};

struct Located {
    int line;
    int column;
};

Located Where(const toml::source_region& region) {
    return Located{static_cast<int>(region.begin.line), static_cast<int>(region.begin.column)};
}

// Gives the "path:line:column: " start of a message, such as "a.toml:3:7: ".
std::string At(const std::string& path, Located at) {
    return path + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) + ": ";
}

std::string_view TypeName(const toml::node& node) {
    switch (node.type()) {
    case toml::node_type::string:
        return "a string";
    case toml::node_type::integer:
        return "an integer";
    case toml::node_type::floating_point:
        return "a floating-point number";
    case toml::node_type::boolean:
        return "a boolean";
    case toml::node_type::array:
        return "an array";
    case toml::node_type::table:
        return "a table";
    default:
        return "a date or time";
    }
}

// The wording completes "must be ..., not ..." in ReadValue, so each phrase carries its own
// article where it needs one.
std::string_view WantedType(ValueKind kind) {
    switch (kind) {
    case ValueKind::number:
        return "a whole number";
    case ValueKind::choice:
    case ValueKind::text:
        return "a string";
    case ValueKind::flag:
        return "true or false";
    case ValueKind::text_list:
        return "an array of strings";
    }
    return "";
}

// The value of `node` for `option`; the reason when it does not fit.
std::string ReadValue(const OptionSpec& option, const toml::node& node, OptionValue& value) {
    // Built before the switch because each kind can fail this way; a quoted "72" for a number
    // option gives "must be a whole number, not a string".
    const std::string wrong_type =
        "must be " + std::string(WantedType(option.kind)) + ", not " + std::string(TypeName(node));
    switch (option.kind) {
    case ValueKind::number: {
        // value_exact does no conversion, so 72.0 is refused here although its value is whole.
        const std::optional<std::int64_t> number = node.value_exact<std::int64_t>();
        if (!number)
            return wrong_type;
        // Stored before the range check, so the value may be out of range when a reason comes
        // back; ReadKeys then drops the whole setting.
        value.number = *number;
        return CheckNumberRange(option, *number);
    }
    case ValueKind::flag: {
        const std::optional<bool> flag = node.value_exact<bool>();
        if (!flag)
            return wrong_type;
        value.flag = *flag;
        return {};
    }
    case ValueKind::choice:
    case ValueKind::text: {
        const std::optional<std::string> text = node.value_exact<std::string>();
        if (!text)
            return wrong_type;
        return ParseOptionText(option, *text, value);
    }
    case ValueKind::text_list: {
        const toml::array* array = node.as_array();
        if (array == nullptr)
            return wrong_type;
        // An empty array is accepted and leaves an empty list.
        for (const toml::node& element : *array) {
            const std::optional<std::string> text = element.value_exact<std::string>();
            if (!text)
                return wrong_type;
            value.texts.push_back(*text);
        }
        return {};
    }
    }
    return {};
}

// The keys of `table` for `commands`; a key must name a per-project option
// of one of them.
bool ReadKeys(const std::string& path, const toml::table& table, unsigned commands,
              std::string_view section, std::vector<Setting>& settings, std::string& error) {
    for (auto&& [key, node] : table) {
        const std::string name(key.str());
        // Skipped at the top level alone, where section is empty. A table nested inside a section
        // goes on to the option lookup like any other key.
        if (section.empty() && node.is_table()) {
            continue; // a section, read on its own
        }
        const OptionSpec* option = FindOption(name, commands);
        // Tested before the null case so that a known option gets its own message instead of being
        // called an unknown key.
        if (option != nullptr && !option->per_project) {
            error = At(path, Where(key.source())) + "'" + name +
                    "' is an option of the command line only";
            return false;
        }
        if (option == nullptr) {
            error = At(path, Where(key.source())) + "unknown key '" + name + "'" +
                    (section.empty() ? std::string() : " in [" + std::string(section) + "]");
            return false;
        }
        Setting setting;
        setting.option = option;
        // Narrows the setting to where it holds: a top-level key keeps every subcommand its option
        // has, while the same key under [split] keeps the split bit alone.
        setting.commands = option->commands & commands;
        // The position of the value, not of the key; ShowSettings prints it later as the setting's
        // origin.
        const Located at = Where(node.source());
        setting.line = at.line;
        setting.column = at.column;
        const std::string why = ReadValue(*option, node, setting.value);
        if (!why.empty()) {
            error = At(path, at) + name + ": " + why;
            return false;
        }
        settings.push_back(std::move(setting));
    }
    return true;
}

// A relative compiler path with a folder in it is taken from the settings
// file's folder, as a project names its own tools; so is a relative folder
// of include-path, as a project names its own include folders.
void PlaceProjectPaths(const std::string& path, std::vector<Setting>& settings) {
    for (Setting& setting : settings) {
        if (setting.option->name == "include-path") {
            for (std::string& folder : setting.value.texts) {
                if (fs::path(folder).is_relative())
                    folder = (fs::path(path).parent_path() / folder).string();
            }
            continue;
        }
        if (setting.option->name != "compiler" || setting.value.texts.empty())
            continue;
        // Only the first text is treated as a path; further ones stay as they are.
        const fs::path compiler = platform::native_path(setting.value.texts.front());
        // A bare name such as "gfortran" has no parent path and stays as written, while "tools/fc"
        // in "proj/a.toml" becomes "proj/tools/fc".
        if (compiler.is_relative() && compiler.has_parent_path())
            setting.value.texts.front() =
                platform::path_text(platform::native_path(path).parent_path() / compiler);
    }
}

// The setting of `option` in force for the subcommand `bit`: the last that
// holds for it (a section's comes after the top-level keys).
const Setting* InForce(const SettingsFile& file, const OptionSpec& option, unsigned bit) {
    // The loop does not stop at the first match, since a later one must override it. The result
    // points into file.settings and is valid only while that vector is unchanged.
    const Setting* in_force = nullptr;
    for (const Setting& setting : file.settings) {
        if (setting.option == &option && (setting.commands & bit) != 0)
            in_force = &setting;
    }
    return in_force;
}

} // namespace

std::optional<SettingsFile> ReadSettingsFile(const std::string& path, std::string& error) {
    std::string text;
    std::error_code why;
    if (fs::is_directory(platform::native_path(path), why) ||
        !platform::read_whole_file(path, text)) {
        error = path + ": the settings file cannot be read";
        return std::nullopt;
    }
    toml::parse_result parsed = toml::parse(text, path);
    if (!parsed) {
        error =
            At(path, Where(parsed.error().source())) + std::string(parsed.error().description());
        return std::nullopt;
    }
    const toml::table& table = parsed.table();
    SettingsFile file;
    file.path = path;
    // Must run before the sections are read: InForce takes the last match, so the reverse order
    // would let a top-level key override a section's.
    if (!ReadKeys(path, table, kForAllCommands, "", file.settings, error))
        return std::nullopt;
    // Second pass over the same table, now taking just the tables that ReadKeys skipped.
    for (auto&& [key, node] : table) {
        if (!node.is_table())
            continue;
        const std::string_view name = key.str();
        const auto section = std::find_if(std::begin(kSections), std::end(kSections),
                                          [name](const Section& s) { return s.name == name; });
        if (section == std::end(kSections)) {
            std::string known;
            for (const Section& each : kSections)
                known += (known.empty() ? "[" : ", [") + std::string(each.name) + "]";
            error = At(path, Where(key.source())) + "unknown section [" + std::string(name) +
                    "]: the sections are " + known;
            return std::nullopt;
        }
        if (!ReadKeys(path, *node.as_table(), section->commands, section->name, file.settings,
                      error))
            return std::nullopt;
    }
    // Done once, after all keys are in; a second run over a path that is still relative would add
    // the folder again.
    PlaceProjectPaths(path, file.settings);
    return file;
}

SettingsFinder::SettingsFinder(std::string config_file, bool no_config)
    : config_file_(std::move(config_file)), no_config_(no_config) {}

// Returns null with error set on failure, and the empty settings for an empty path. The result is
// owned by the finder. A failed read is not remembered, so asking again reads the file and reports
// the problem again.
const SettingsFile* SettingsFinder::Read(const std::string& path, std::string& error) {
    if (path.empty())
        return &none_;
    const auto known = files_.find(path);
    if (known != files_.end())
        return &known->second;
    std::optional<SettingsFile> file = ReadSettingsFile(path, error);
    if (!file)
        return nullptr;
    return &files_.emplace(path, std::move(*file)).first->second;
}

// Looks in the folder, then in each parent through recursion, so the closest file wins. An empty
// result means that none was found up to the root.
std::string SettingsFinder::Nearest(const std::string& folder) {
    const auto known = nearest_.find(folder);
    if (known != nearest_.end())
        return known->second;
    std::error_code error;
    const fs::path here = platform::native_path(folder);
    std::string found;
    const fs::path candidate = here / kSettingsFileName;
    if (fs::is_regular_file(candidate, error))
        found = platform::path_text(candidate);
    else if (here.has_parent_path() && here.parent_path() != here)
        found = Nearest(platform::path_text(here.parent_path()));
    // Each level stores its answer, even an empty one. If /a/b/c finds its file in /a, then
    // /a/b/c, /a/b and /a are all remembered, and sources in sibling folders stop at /a/b.
    nearest_.emplace(folder, found);
    return found;
}

// The order decides precedence: no_config_ beats a named file, and a named file beats the search
// from the source's folder.
const SettingsFile* SettingsFinder::For(const std::string& source, std::string& error) {
    if (no_config_)
        return &none_;
    if (!config_file_.empty())
        return Read(config_file_, error);
    std::error_code why;
    // Normalised by text before the folder is taken, so "/p/src/../lib/a.f" searches from /p/lib
    // and the climb through parents meets no "..".
    fs::path folder =
        fs::absolute(platform::native_path(source), why).lexically_normal().parent_path();
    if (why)
        return &none_;
    return Read(Nearest(platform::path_text(folder)), error);
}

ConsoleOptions OptionsWithSettings(const CommandLine& line, Command command,
                                   const SettingsFile& file) {
    ConsoleOptions options = line.options;
    const unsigned bit = CommandBit(command);
    for (const OptionSpec& option : OptionTable()) {
        const Setting* setting = InForce(file, option, bit);
        if (setting == nullptr)
            continue;
        // Options are compared by address, so both sides must refer to the same option table
        // entries.
        const bool given =
            std::any_of(line.given.begin(), line.given.end(),
                        [&option](const GivenOption& g) { return g.option == &option; });
        // An option given on the command line keeps its value, except that a list from the
        // settings is applied even then, on top of options that already hold the command line's
        // values.
        if (!given || option.kind == ValueKind::text_list)
            option.apply(options, setting->value);
    }
    return options;
}

// Lists every per-project option of each section, set or not, with the value in force and where it
// comes from.
std::string ShowSettings(const std::string& source, const SettingsFile& file) {
    std::ostringstream text;
    text << "# settings for " << source << '\n'
         << "# settings file: " << (file.path.empty() ? "none" : file.path) << '\n';
    for (const Section& section : kSections) {
        text << "\n[" << section.name << "]\n";
        for (const OptionSpec& option : OptionTable()) {
            if (!option.per_project || (option.commands & section.commands) == 0)
                continue;
            const Setting* in_force = InForce(file, option, section.commands);
            std::string line = std::string(option.name) + " = " +
                               (in_force ? ShowOptionValue(option, in_force->value)
                                         : std::string(ShownDefault(option, section.commands)));
            // Pads to column 32 so the origins line up, but keeps at least one space: a
            // 20-character line grows to 32, a 40-character one to 41.
            line.resize(std::max<std::size_t>(line.size() + 1, 32), ' ');
            text << line << "# "
                 << (in_force ? file.path + ":" + std::to_string(in_force->line) + ":" +
                                    std::to_string(in_force->column)
                              : std::string("default"))
                 << '\n';
        }
    }
    return text.str();
}

} // namespace vornel::cli
