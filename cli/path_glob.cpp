/*
 * Matches a whole path against a glob by walking both from the left and calling itself wherever a
 * star leaves several places to go on. A single star, a question mark and a class stay inside one
 * path component; only a double star that fills a component crosses slashes. Ignoring case folds
 * ASCII letters and leaves other bytes alone.
 */
#include "cli/path_glob.h"

namespace vornel::cli {

namespace {

char Folded(char c, bool ignore_case) {
    return ignore_case && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Compared as unsigned, so that bytes from 0x80 up sort after ASCII even where char is signed.
bool InRange(char c, char low, char high) {
    return static_cast<unsigned char>(c) >= static_cast<unsigned char>(low) &&
           static_cast<unsigned char>(c) <= static_cast<unsigned char>(high);
}

// One character class at the start of `glob` (just after "["); advances `glob`
// past the closing "]".  False when the class is not closed.
bool ClassMatches(std::string_view& glob, char c, bool ignore_case, bool& matched) {
    bool negated = false;
    if (!glob.empty() && (glob.front() == '!' || glob.front() == '^')) {
        negated = true;
        glob.remove_prefix(1);
    }
    // Both cases are tried against the range: q fails [A-Z] as it stands but passes as Q when case
    // is ignored.
    const char lower = Folded(c, true);
    const char upper = lower >= 'a' && lower <= 'z' ? static_cast<char>(lower - 'a' + 'A') : lower;
    bool found = false;
    bool first = true;
    // A "]" in first place is an ordinary member, so []a] matches "]" or a.
    while (!glob.empty() && (first || glob.front() != ']')) {
        first = false;
        char low = glob.front();
        glob.remove_prefix(1);
        if (low == '\\' && !glob.empty()) {
            low = glob.front();
            glob.remove_prefix(1);
        }
        char high = low;
        // A "-" just before "]" is no range, so [a-] matches a or "-".
        if (glob.size() >= 2 && glob.front() == '-' && glob[1] != ']') {
            high = glob[1];
            glob.remove_prefix(2);
        }
        if (InRange(c, low, high) ||
            (ignore_case && (InRange(lower, low, high) || InRange(upper, low, high))))
            found = true;
    }
    if (glob.empty())
        return false;
    glob.remove_prefix(1); // "]"
    matched = found != negated;
    return true;
}

// `component_start`: the glob stands at the start of a path component.
bool MatchFrom(std::string_view glob, std::string_view text, bool ignore_case,
               bool component_start) {
    while (!glob.empty()) {
        if (glob.front() == '*') {
            const bool whole_component = component_start && glob.size() >= 2 && glob[1] == '*' &&
                                         (glob.size() == 2 || glob[2] == '/');
            if (whole_component) {
                if (glob.size() == 2)
                    return true; // "**" at the end: everything below
                // "**/": no component, or any run of them.
                const std::string_view rest = glob.substr(3);
                if (MatchFrom(rest, text, ignore_case, true))
                    return true;
                for (std::size_t i = 0; i < text.size(); ++i) {
                    if (text[i] == '/' && MatchFrom(rest, text.substr(i + 1), ignore_case, true))
                        return true;
                }
                return false;
            }
            while (!glob.empty() && glob.front() == '*')
                glob.remove_prefix(1);
            for (std::size_t i = 0;; ++i) {
                if (MatchFrom(glob, text.substr(i), ignore_case, false))
                    return true;
                // Tested after the attempt, so the star may stop in front of a slash or at the end
                // of the text but never takes a slash in.
                if (i == text.size() || text[i] == '/')
                    return false;
            }
        }
        if (text.empty())
            return false;
        const char c = text.front();
        std::string_view rest = glob.substr(1);
        bool matched = false;
        switch (glob.front()) {
        case '?':
            matched = c != '/';
            break;
        case '[':
            if (!ClassMatches(rest, c, ignore_case, matched)) {
                // An unclosed class makes "[" an ordinary character; `rest` is set again because
                // ClassMatches has moved it.
                rest = glob.substr(1);
                matched = c == '[';
            }
            // Without this, a negated class such as [!a] would match a slash.
            matched = matched && c != '/';
            break;
        case '\\':
            if (glob.size() >= 2) {
                matched = Folded(c, ignore_case) == Folded(glob[1], ignore_case);
                rest = glob.substr(2);
            } else {
                matched = c == '\\';
            }
            break;
        default:
            matched = Folded(c, ignore_case) == Folded(glob.front(), ignore_case);
        }
        if (!matched)
            return false;
        component_start = c == '/';
        glob = rest;
        text.remove_prefix(1);
    }
    return text.empty();
}

} // namespace

bool GlobMatches(std::string_view glob, std::string_view text, bool ignore_case) {
    return MatchFrom(glob, text, ignore_case, true);
}

} // namespace vornel::cli
