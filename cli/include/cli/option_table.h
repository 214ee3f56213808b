// The options that take a value or may be set per project: one table that the
// command line and the settings file (.vornel.toml) both read, so that an
// option's name, its subcommands, its range or choices and its effect are
// written down once.  A new option is one more line of kOptionTable.
#pragma once

#include "cli/command_line.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vornel::cli {

enum class ValueKind {
    number,    // a whole decimal number from `minimum` to `maximum`
    choice,    // one of the names in `choices` (letter case ignored)
    flag,      // on or off: a switch on the command line, true or false in a settings file
    text,      // any text
    text_list, // repeatable on the command line, an array of texts in a settings file
};

// The subcommands an option belongs to, as bits of OptionSpec::commands.
inline constexpr unsigned kForRenumber = 1U << 0;
inline constexpr unsigned kForSplit = 1U << 1;

struct OptionSpec {
    std::string_view name; // the long option without "--", and the settings key
    ValueKind kind;
    unsigned commands;           // kForRenumber | kForSplit
    bool per_project;            // may be set in a settings file
    std::int64_t minimum;        // number: the range
    std::int64_t maximum;        //
    std::string_view choices;    // choice: the names, "auto|fixed|free"
    std::string_view shown;      // the default as the settings file would write it
    std::string_view value_name; // in --help: "N", "GLOB"
    std::string_view help;
    void (*apply)(ConsoleOptions& options, const OptionValue& value);
    std::string_view short_name = ""; // "-j"
    // number: a word that stands for 0 ("none"), and the least number other
    // than 0 that is taken (0 itself is then always taken)
    std::string_view zero_word = "";
    std::int64_t least_above_zero = 0;
    // text: the reason a text cannot be taken, empty when it can
    std::string (*check_text)(std::string_view text) = nullptr;
};

// Every option of the table, in the order --help lists them.
const std::vector<OptionSpec>& OptionTable();

// The entry named `name` that belongs to one of `commands`; null when none.
const OptionSpec* FindOption(std::string_view name, unsigned commands);

unsigned CommandBit(Command command);

// Reads `text` as a value of `option` as typed on the command line.  Empty
// with `value` set when it fits; otherwise the reason, in a phrase that
// follows the option's name ("'1e3' is not a whole number from 1 to 90000").
std::string ParseOptionText(const OptionSpec& option, std::string_view text, OptionValue& value);

// The reason a number does not fit `option`'s range; empty when it does.
std::string CheckNumberRange(const OptionSpec& option, std::int64_t number);

// The value as a settings file writes it: 100, "keep", true, ["a", "b"].
std::string ShowOptionValue(const OptionSpec& option, const OptionValue& value);

} // namespace vornel::cli
