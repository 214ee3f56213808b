// The settings file `.vornel.toml`: the per-project options of the option
// table, found upward from each source file's folder.  Top-level keys hold
// for every subcommand that has the option, a section ([renumber], [split])
// for its subcommand alone and wins over them; the nearest file wins over
// those further up (they are not merged), and the command line wins over it.
#pragma once

#include "cli/command_line.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vornel::cli {

inline constexpr const char* kSettingsFileName = ".vornel.toml";

// One key of a settings file, checked against the option table.
struct Setting {
    const OptionSpec* option = nullptr;
    OptionValue value;
    unsigned commands = 0; // the subcommands it holds for: a section's, or all of the option's
    int line = 0;
    int column = 0;
};

struct SettingsFile {
    std::string path;              // as found; empty: no settings file
    std::vector<Setting> settings; // top-level keys first, then the sections'
};

// Reads and checks the settings file `path`.  On an error (the file cannot
// be read, is not TOML, has an unknown section or key, or a value of the
// wrong type or out of range) nullopt, with `error` as "PATH:LINE:COLUMN: text".
std::optional<SettingsFile> ReadSettingsFile(const std::string& path, std::string& error);

// Finds and reads the settings files of a run, each once.
class SettingsFinder {
public:
    // `config_file`: the one file for every source (--config); `no_config`:
    // none at all (--no-config).
    SettingsFinder(std::string config_file, bool no_config);

    // The settings in force for `source` (a file that need not exist; its
    // folder is where the search starts); nullptr with `error` set when the
    // file found is in error.
    const SettingsFile* For(const std::string& source, std::string& error);

private:
    const SettingsFile* Read(const std::string& path, std::string& error);
    std::string Nearest(const std::string& folder);

    std::string config_file_;
    bool no_config_;
    SettingsFile none_;
    std::map<std::string, SettingsFile> files_;  // by path
    std::map<std::string, std::string> nearest_; // folder -> its settings file, "" for none
};

// `line`'s options with `file`'s settings for `command` beneath the options
// given on the command line: a given option wins, except that lists (include,
// exclude) add up.
ConsoleOptions OptionsWithSettings(const CommandLine& line, Command command,
                                   const SettingsFile& file);

// `vornel config --show`: the settings in force for `source`, per subcommand
// as a settings file would write them, each with where it comes from.
std::string ShowSettings(const std::string& source, const SettingsFile& file);

} // namespace vornel::cli
