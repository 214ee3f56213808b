/*
 * Turns one text of compiler flags into an argument list in a single left-to-right pass. Quoted
 * and plain pieces join the same pending argument, so a"b c"'d' gives the one argument ab cd; a
 * separator outside quotes or the end of the text completes it.
 */
#include "verify/compiler_flags.h"

#include <cstdlib>

namespace vornel::verify {

namespace {

bool is_separator(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The characters a backslash stands for inside double quotes.
bool escapable_in_double_quotes(char c) {
    return c == '\\' || c == '"' || c == '$' || c == '`' || c == '\n';
}

} // namespace

std::optional<std::vector<std::string>> split_compiler_flags(std::string_view text) {
    std::vector<std::string> arguments;
    std::string argument;
    bool in_argument = false; // "" is an argument of its own
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (is_separator(c)) {
            if (in_argument)
                arguments.push_back(std::move(argument));
            // A moved-from string has an unspecified value, so it is emptied before the next
            // argument.
            argument.clear();
            in_argument = false;
            continue;
        }
        in_argument = true;
        if (c == '\\') {
            if (++i == text.size())
                return std::nullopt;
            if (text[i] != '\n') // a backslash before a line end joins the lines
                argument += text[i];
        } else if (c == '\'') {
            const std::size_t close = text.find('\'', i + 1);
            if (close == std::string_view::npos)
                return std::nullopt;
            // For 'ab' at i = 0, close is 3 and two characters are taken; i then rests on the
            // closing quote, which the loop's own step passes.
            argument.append(text.substr(i + 1, close - i - 1));
            i = close;
        } else if (c == '"') {
            for (++i;; ++i) {
                if (i == text.size())
                    return std::nullopt;
                if (text[i] == '"')
                    break;
                // Before any other character the backslash stays, so "\w" keeps both. One that
                // ends the text also stays, and the next turn finds the quote unclosed.
                if (text[i] == '\\' && i + 1 < text.size() &&
                    escapable_in_double_quotes(text[i + 1])) {
                    ++i;
                    if (text[i] == '\n')
                        continue;
                }
                argument += text[i];
            }
        } else {
            argument += c;
        }
    }
    if (in_argument)
        arguments.push_back(std::move(argument));
    return arguments;
}

std::optional<std::vector<std::string>>
chosen_compiler_flags(const std::optional<std::vector<std::string>>& given) {
    // An empty list counts as given, so the variable is not read.
    if (given)
        return given;
    const char* variable = std::getenv(kFlagsVariable);
    if (variable == nullptr)
        return std::vector<std::string>{};
    return split_compiler_flags(variable);
}

} // namespace vornel::verify
