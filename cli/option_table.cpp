/*
 * Describes the command line options in one table and turns their texts into checked values.
 * FindOption picks a row by name and command, ParseOptionText checks a text against that row and
 * fills an OptionValue, and the row's own function copies the value into ConsoleOptions. Those
 * functions check nothing themselves, so their values must have passed ParseOptionText, or
 * CheckNumberRange for a ready number. ShowOptionValue writes a value back in the notation of the
 * table's defaults.
 */
#include "cli/option_table.h"

#include "platform/path_text.h"
#include "renumber/source_line.h"
#include "verify/compiler_flags.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace vornel::cli {

namespace {

constexpr unsigned kForBoth = kForRenumber | kForSplit;
constexpr unsigned kForEditing = kForRenumber | kForModernize; // the runs that change labels
constexpr std::int64_t kIntMax = std::numeric_limits<int>::max();

// A backslash goes before each double quote and backslash, so that neither can be taken for the
// end of the text: a"b becomes "a\"b".
std::string Quoted(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

// The names are views into `choices`, so its characters must outlive them. auto|fixed|free gives
// three names in that order, an empty list none.
std::vector<std::string_view> ChoiceNames(std::string_view choices) {
    std::vector<std::string_view> names;
    while (!choices.empty()) {
        const std::size_t bar = choices.find('|');
        names.push_back(choices.substr(0, bar));
        // After the last name there is no bar: the view is emptied to end the loop, as npos + 1
        // would wrap to 0 and yield the same name for ever.
        choices = bar == std::string_view::npos ? std::string_view() : choices.substr(bar + 1);
    }
    return names;
}

// An empty answer means that the flags can be split. The split itself is dropped, and the
// compiler-flags row repeats it when the value is applied.
std::string CompilerFlagsProblem(std::string_view text) {
    return verify::split_compiler_flags(std::string(text)) ? std::string()
                                                           : "a quote is not closed";
}

// Any name but numbered and none gives simple, the row's default, so a misspelt name must be
// caught earlier, as ParseOptionText does.
BackupChoice BackupNamed(const std::string& name) {
    return name == "numbered" ? BackupChoice::numbered
           : name == "none"   ? BackupChoice::none
                              : BackupChoice::simple;
}

FormOption FormNamed(const std::string& name) {
    return name == "fixed"  ? FormOption::Fixed
           : name == "free" ? FormOption::Free
                            : FormOption::Auto;
}

} // namespace

// Built on the first call and kept until the program ends, so a pointer from FindOption stays
// valid. Rows are filled by position: fields left out at the end take their defaults, but to reach
// a later field the ones before it must be written, as the verify row does with "", "", 0,
// nullptr.
const std::vector<OptionSpec>& OptionTable() {
    // clang-format off
    static const std::vector<OptionSpec> table = {
        {"start", ValueKind::number, kForEditing, true, 1, 90000, "", "100", "N",
         "First new label (1 to 90000)",
         [](ConsoleOptions& o, const OptionValue& v) { o.start_text = std::to_string(v.number); }},
        {"increment", ValueKind::number, kForEditing, true, 1, 9000, "", "10", "N",
         "Step between new labels (1 to 9000)",
         [](ConsoleOptions& o, const OptionValue& v) { o.increment_text = std::to_string(v.number); }},
        {"form", ValueKind::choice, kForAllCommands, true, 0, 0, "auto|fixed|free", "\"auto\"", "",
         "Source form: auto (fixed for .f, .for, .f77, .ftn and .fpp, free otherwise), fixed or free",
         [](ConsoleOptions& o, const OptionValue& v) { o.form = FormNamed(v.texts.front()); }},
        {"debug-lines", ValueKind::choice, kForEditing, true, 0, 0, "comment|code", "\"comment\"", "",
         "Fixed form lines with D in column 1: treated as comments or as code",
         [](ConsoleOptions& o, const OptionValue& v) { o.renumbering.debug_lines_as_comments = v.texts.front() == "comment"; }},
        {"columns-73-80", ValueKind::choice, kForEditing, true, 0, 0, "truncate|keep", "\"truncate\"", "",
         "Fixed form columns 73-80: cut off or kept",
         [](ConsoleOptions& o, const OptionValue& v) { o.renumbering.truncate_73_80 = v.texts.front() == "truncate"; },
         "", "", 0, nullptr, "\"keep\"",
         "Fixed form columns past the line length on a changed line: cut off or kept"},
        {"fixed-line-length", ValueKind::number, kForEditing, true, 0,
         renumber::MAX_FIXED_LINE_LENGTH, "", "72", "N",
         "Fixed form: the last column of a statement, as the compiler's fixed line length "
         "(72, 80, 132, ...; 0 or none: no limit); --verify compiles with it",
         [](ConsoleOptions& o, const OptionValue& v) { o.renumbering.fixed_line_length = static_cast<int>(v.number); },
         "", "none", renumber::MIN_FIXED_LINE_LENGTH},
        {"include-path", ValueKind::text_list, kForRenumber, true, 0, 0, "", "[]", "DIR",
         "Folder where included files (INCLUDE, #include) are looked for after the source's "
         "folder, whose labels refuse the source; repeatable",
         [](ConsoleOptions& o, const OptionValue& v) {
             // Appends instead of assigning, since ParseOptionText yields one folder per use: a
             // and then b leave both, in that order.
             o.renumbering.include_folders.insert(o.renumbering.include_folders.end(), v.texts.begin(), v.texts.end()); }},
        {"max-labels", ValueKind::number, kForRenumber, true, 1, kIntMax, "", "1000", "N",
         "Most statement labels allowed in one file (or, with --per-unit, in one unit)",
         [](ConsoleOptions& o, const OptionValue& v) { o.renumbering.max_labels = static_cast<int>(v.number); }},
        {"per-unit", ValueKind::flag, kForEditing, true, 0, 0, "", "false", "",
         "Renumber each program unit separately: every program unit, and each procedure "
         "contained in one or declared in an interface body, numbers its labels from --start "
         "on its own; --max-labels counts per unit",
         [](ConsoleOptions& o, const OptionValue& v) { o.renumbering.per_unit = v.flag; }},
        {"verify", ValueKind::flag, kForEditing, true, 0, 0, "", "false", "",
         "Before a source is replaced, compile it and the renumbered file and compare the "
         "programs; a file that differs or does not compile is not replaced",
         [](ConsoleOptions& o, const OptionValue& v) { o.verify = v.flag; o.no_verify = !v.flag; },
         "", "", 0, nullptr, "true",
         "Before a source is replaced, compile it and the modernized file and compare the "
         "programs; a file that differs or does not compile is not replaced (on by default "
         "where a compiler is found)"},
        {"compiler", ValueKind::text, kForEditing, true, 0, 0, "", "\"\"", "PATH",
         "Fortran compiler for --verify (default: $VORNEL_FC, else gfortran on PATH)",
         [](ConsoleOptions& o, const OptionValue& v) { o.compiler = v.texts.front(); }},
        {"compiler-flags", ValueKind::text, kForEditing, true, 0, 0, "", "\"\"", "FLAGS",
         "Flags for both compilations of --verify, split as a shell splits words (default: "
         "$VORNEL_FFLAGS)",
         [](ConsoleOptions& o, const OptionValue& v) {
             o.compiler_flags = verify::split_compiler_flags(v.texts.front()); },
         "", "", 0, CompilerFlagsProblem},
        {"verify-timeout", ValueKind::number, kForEditing, true, 1, 86400, "", "60", "SECONDS",
         "Time limit of each compilation for --verify (1 to 86400 seconds), after which the "
         "compiler is stopped",
         [](ConsoleOptions& o, const OptionValue& v) { o.verify_timeout = static_cast<int>(v.number); }},
        {"backup", ValueKind::choice, kForEditing, true, 0, 0, "simple|numbered|none", "\"simple\"", "",
         "In place, what is kept of each source: NAME.old (a file whose NAME.old is there "
         "already is refused), a new NAME.old.~N~ each time, or nothing (the source replaced "
         "in one step)",
         [](ConsoleOptions& o, const OptionValue& v) { o.backup = BackupNamed(v.texts.front()); }},
        {"jobs", ValueKind::number, kForAllCommands, false, 1, 4096, "", "0", "N",
         "Files worked on at once (1 to 4096; default: one per processor); messages, logs, "
         "renames and outputs still come in list order, as with --jobs 1",
         [](ConsoleOptions& o, const OptionValue& v) { o.jobs = static_cast<int>(v.number); }, "-j"},
        {"color", ValueKind::choice, kForEditing, false, 0, 0, "auto|always|never", "\"auto\"", "",
         "Colour the diff: on a terminal (unless NO_COLOR is set or TERM is dumb), always or never",
         [](ConsoleOptions& o, const OptionValue& v) {
             o.color = v.texts.front() == "always" ? ColorChoice::always
                       : v.texts.front() == "never" ? ColorChoice::never : ColorChoice::automatic; }},
        {"include", ValueKind::text_list, kForAllCommands, true, 0, 0, "", "[]", "GLOB",
         "With -r, also take the files whose name matches GLOB (a GLOB with / matches the path "
         "below the folder, ** any run of folders); repeatable",
         [](ConsoleOptions& o, const OptionValue& v) {
             o.include_globs.insert(o.include_globs.end(), v.texts.begin(), v.texts.end()); }},
        {"exclude", ValueKind::text_list, kForAllCommands, true, 0, 0, "", "[]", "GLOB",
         "With -r, leave out the files and folders that match GLOB; repeatable",
         [](ConsoleOptions& o, const OptionValue& v) {
             o.exclude_globs.insert(o.exclude_globs.end(), v.texts.begin(), v.texts.end()); }},
        {"do-loops", ValueKind::flag, kForModernize, true, 0, 0, "", "true", "",
         "Turn labelled DO loops into DO ... END DO (--no-do-loops: remove unused labels only)",
         [](ConsoleOptions& o, const OptionValue& v) { o.do_loops = v.flag; }},
        {"keep-unused-labels", ValueKind::flag, kForModernize, true, 0, 0, "", "false", "",
         "Keep the labels that nothing names",
         [](ConsoleOptions& o, const OptionValue& v) { o.keep_unused_labels = v.flag; }},
        {"renumber", ValueKind::flag, kForModernize, true, 0, 0, "", "false", "",
         "Then renumber what is left of the labels, in the same run, from --start by "
         "--increment (--per-unit: each program unit on its own)",
         [](ConsoleOptions& o, const OptionValue& v) { o.renumber_after = v.flag; }},
    };
    // clang-format on
    return table;
}

// The name must match exactly, letter case included. `commands` is a mask in which one shared bit
// is enough, so kForEditing finds do-loops through its modernize bit; a mask of 0 finds nothing.
const OptionSpec* FindOption(std::string_view name, unsigned commands) {
    for (const OptionSpec& option : OptionTable()) {
        if (option.name == name && (option.commands & commands) != 0)
            return &option;
    }
    return nullptr;
}

unsigned CommandBit(Command command) {
    switch (command) {
    case Command::renumber:
        return kForRenumber;
    case Command::split:
        return kForSplit;
    case Command::modernize:
        return kForModernize;
    // config has no bit, so the result is 0, with which FindOption returns null for every name.
    case Command::config:
        break;
    }
    return 0;
}

ConsoleOptions ModernizeDefaults() {
    ConsoleOptions options;
    // Must agree with the columns-73-80 row, whose modernize default reads "keep": the row only
    // shows that default, this line sets it.
    options.renumbering.truncate_73_80 = false; // the sequence field of a changed line is kept
    return options;
}

// `bit` is compared as a whole, so it must be a single command's bit; a mask such as kForEditing
// gets the general default. For kForModernize, columns-73-80 gives "keep", while start has no
// separate text and gives 100.
std::string_view ShownDefault(const OptionSpec& option, unsigned bit) {
    return bit == kForModernize && !option.modernize_shown.empty() ? option.modernize_shown
                                                                   : option.shown;
}

// Returns an empty string for an allowed number, otherwise a message that begins with the number
// and a space. ParseOptionText cuts the message at that space, so this form must stay.
std::string CheckNumberRange(const OptionSpec& option, std::int64_t number) {
    // Allows 0 but not the gap above it. With least_above_zero 40 and maximum 200, both 0 and 40
    // pass, 39 is refused with the message built here, and 201 falls through to the plain range
    // below.
    if (option.least_above_zero > 0 && number != 0 && number < option.least_above_zero)
        return std::to_string(number) + " is not 0" +
               (option.zero_word.empty() ? "" : " (" + std::string(option.zero_word) + ")") +
               " or a whole number from " + std::to_string(option.least_above_zero) + " to " +
               std::to_string(option.maximum);
    if (number >= option.minimum && number <= option.maximum)
        return {};
    return std::to_string(number) + " is not a whole number from " +
           std::to_string(option.minimum) + " to " + std::to_string(option.maximum);
}

// Returns an empty string on success, otherwise the reason. `value` is reset first, so after a
// failure it holds nothing from an earlier option; the option's kind decides whether number, flag
// or texts is filled.
std::string ParseOptionText(const OptionSpec& option, std::string_view text, OptionValue& value) {
    value = OptionValue{};
    switch (option.kind) {
    case ValueKind::number: {
        // The zero word is accepted in any letter case, so None gives 0 for fixed-line-length; the
        // table must hold it in lower case.
        if (!option.zero_word.empty() && platform::ascii_lowered(text) == option.zero_word) {
            value.number = 0;
            return {};
        }
        const std::string range =
            " from " + std::to_string(option.minimum) + " to " + std::to_string(option.maximum);
        // Signs and spaces are refused here. The test for an empty text is needed because all_of
        // is true for an empty range.
        const bool digits = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
            return c >= '0' && c <= '9';
        });
        if (!digits)
            return "'" + std::string(text) + "' is not a whole number" + range;
        std::int64_t number = 0;
        for (const char c : text) {
            number = number * 10 + (c - '0');
            // Testing after each digit keeps the sum from overflowing, however long the text: with
            // maximum 4096, 5000 stops at its fourth digit, and so does a row of thirty nines.
            // Leading zeros change nothing, so 007 gives 7.
            if (number > option.maximum)
                return "'" + std::string(text) + "' is not a whole number" + range;
        }
        if (number < option.minimum)
            return "'" + std::string(text) + "' is not a whole number" + range;
        // The plain range holds by now, so only the gap between 0 and least_above_zero can still
        // fail. The typed text replaces the number at the front of the message, so 007 is reported
        // as '007', not 7.
        if (const std::string why = CheckNumberRange(option, number); !why.empty())
            return "'" + std::string(text) + "'" + why.substr(why.find(' '));
        value.number = number;
        return {};
    }
    case ValueKind::choice: {
        const std::string lower = platform::ascii_lowered(text);
        std::string names;
        for (const std::string_view name : ChoiceNames(option.choices)) {
            if (lower == name) {
                // The lowered text is stored because the rows compare it with lower-case names:
                // FIXED arrives there as fixed.
                value.texts = {lower};
                return {};
            }
            names += (names.empty() ? "" : ", ") + std::string(name);
        }
        return "'" + std::string(text) + "' is not one of " + names;
    }
    case ValueKind::flag:
        value.flag = true;
        return {};
    case ValueKind::text:
    case ValueKind::text_list:
        // The row's own check runs before the text is stored. Its reason comes first and the text
        // last, as in: a quote is not closed: -O2 '-g.
        if (option.check_text != nullptr) {
            if (std::string why = option.check_text(text); !why.empty())
                return why + ": " + std::string(text);
        }
        value.texts = {std::string(text)};
        return {};
    }
    return {};
}

// Writes 100, true, "auto" or ["a", "b"], depending on the kind. A number is shown in digits even
// where the option has a zero word, so none comes back as 0.
std::string ShowOptionValue(const OptionSpec& option, const OptionValue& value) {
    switch (option.kind) {
    case ValueKind::number:
        return std::to_string(value.number);
    case ValueKind::flag:
        return value.flag ? "true" : "false";
    case ValueKind::choice:
    case ValueKind::text:
        return Quoted(value.texts.empty() ? std::string() : value.texts.front());
    case ValueKind::text_list: {
        std::string list = "[";
        for (const std::string& text : value.texts)
            list += (list.size() > 1 ? ", " : "") + Quoted(text);
        return list + "]";
    }
    }
    return {};
}

} // namespace vornel::cli
