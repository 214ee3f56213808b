/*
 * Gathers preprocessor directives from source lines and builds the lines that repeat them
 * elsewhere under the same conditions. take() receives one line at a time and hands each complete
 * directive to finish_directive(), which changes the stack of open conditionals or stores a
 * definition wrapped in a copy of that stack. openers(), closers() and definitions() give out the
 * result. Apart from this state, read_included_file() scans a file on disk to tell whether it
 * holds code or only directives and comments.
 */
#include "split/preprocessor_lines.h"

#include "fortran/characters.h"
#include "platform/platform_path.h"
#include "platform/safe_files.h"

#include <cstdio>

namespace vornel::split {

namespace {

// The directive's name: the letters after "#" and any blanks.
std::string_view directive_name(std::string_view line) {
    std::size_t at = line.find('#');
    if (at == std::string_view::npos) {
        return {};
    }
    ++at;
    while (at < line.size() && fortran::is_blank_or_tab(line[at])) {
        ++at;
    }
    std::size_t end = at;
    while (end < line.size() && fortran::is_letter(line[end])) {
        ++end;
    }
    return line.substr(at, end - at);
}

// The file an #include line names, between quotes or angle brackets; the
// line itself when it names none that way (a macro), so that it is still
// told apart from a #define.
std::string included_name(std::string_view line) {
    // An empty name such as "" also falls through to the whole line. The result is thus not empty
    // for an #include line, which definitions() relies on to tell it from a #define.
    const std::size_t include = line.find("include");
    std::size_t open = line.find_first_of("\"<", include);
    if (open != std::string_view::npos) {
        const char close = line[open] == '<' ? '>' : '"';
        const std::size_t end = line.find(close, open + 1);
        if (end != std::string_view::npos && end > open + 1) {
            return std::string(line.substr(open + 1, end - open - 1));
        }
    }
    return std::string(line);
}

// Blanks and a carriage return after the backslash are ignored, so directives continue in text
// with CRLF line ends too.
bool ends_with_backslash(std::string_view line) {
    while (!line.empty() && (fortran::is_blank_or_tab(line.back()) || line.back() == '\r')) {
        line.remove_suffix(1);
    }
    return !line.empty() && line.back() == '\\';
}

bool is_directive_line(std::string_view line) {
    for (char c : line) {
        if (!fortran::is_blank_or_tab(c)) {
            return c == '#';
        }
    }
    return false;
}

} // namespace

// Returns true when the line belongs to a directive. While a continuation is open any line is
// taken, whatever it begins with, and `in_unit` counts only on a directive's first line.
bool PreprocessorLines::take(std::string_view line, bool in_unit) {
    if (!continues_) {
        if (!is_directive_line(line)) {
            return false;
        }
        directive_.clear();
        directive_in_unit_ = in_unit;
    }
    ++count_;
    directive_.emplace_back(line);
    continues_ = ends_with_backslash(line);
    if (!continues_) {
        finish_directive();
    }
    return true;
}

void PreprocessorLines::finish_directive() {
    const std::string_view name = directive_name(directive_.front());
    if (name == "if" || name == "ifdef" || name == "ifndef") {
        open_.push_back(directive_);
        // Pushed and popped together with `open_`; a number is not used again after its
        // conditional closes.
        open_ids_.push_back(opened_++);
    } else if (name == "elif" || name == "else") {
        // The branch line joins the group it belongs to, so a definition in the second branch is
        // stored as #ifdef A, #else, #define N 1, #endif and keeps its condition. With no
        // conditional open the line is ignored.
        if (!open_.empty()) {
            open_.back().insert(open_.back().end(), directive_.begin(), directive_.end());
        }
    } else if (name == "endif") {
        if (!open_.empty()) {
            open_.pop_back();
            open_ids_.pop_back();
        }
    } else if (name == "define" || name == "undef" || name == "include") {
        Definition definition;
        // The open conditionals are copied now, because later directives change or close them; the
        // added #endif lines make each stored definition balanced by itself.
        definition.lines = openers();
        definition.lines.insert(definition.lines.end(), directive_.begin(), directive_.end());
        for (const std::string& closer : closers()) {
            definition.lines.push_back(closer);
        }
        if (name == "include") {
            definition.included = included_name(directive_.front());
            definition.in_unit = directive_in_unit_;
        }
        definitions_.push_back(std::move(definition));
    }
}

std::vector<std::string> PreprocessorLines::definitions(const IncludeChoice& again) const {
    std::vector<std::string> lines;
    for (const Definition& definition : definitions_) {
        // The callback decides for an #include alone; a #define or #undef is always repeated.
        // Source order is kept, so that a later #undef still comes after its #define.
        if (definition.included.empty() || again(definition.included, definition.in_unit)) {
            lines.insert(lines.end(), definition.lines.begin(), definition.lines.end());
        }
    }
    return lines;
}

std::vector<std::string> PreprocessorLines::openers() const {
    std::vector<std::string> lines;
    for (const std::vector<std::string>& conditional : open_) {
        lines.insert(lines.end(), conditional.begin(), conditional.end());
    }
    return lines;
}

std::vector<std::string> PreprocessorLines::closers() const {
    return std::vector<std::string>(open_.size(), "#endif");
}

namespace {

// Included files are looked into this deep, and up to this size.
constexpr int INCLUDE_DEPTH_LIMIT = 8;
constexpr std::size_t INCLUDED_SIZE_LIMIT = std::size_t(1) << 24;

// Goes through the lines until one is neither blank, comment nor directive, which makes the file
// code. An empty file counts as definitions only.
IncludedFile read_included(const std::string& folder, const std::string& included, SourceForm form,
                           int depth) {
    const bool own_path = !included.empty() && (platform::is_path_separator(included[0]) ||
                                                included.find(':') != std::string::npos);
    // `folder` goes in front unchanged, so unless empty it must end in a separator. A name with a
    // leading separator or a colon, such as C:/inc/a.h, is used as it stands.
    const platform::FilePointer file =
        platform::open_source_file(own_path ? included : folder + included);
    // Ends a chain of files that include each other: at depth 9 the answer is not_found, which the
    // callers above turn into code.
    if (!file || depth > INCLUDE_DEPTH_LIMIT) {
        return IncludedFile::not_found;
    }
    std::string text;
    char block[4096];
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, file.get())) > 0;) {
        text.append(block, got);
        if (text.size() > INCLUDED_SIZE_LIMIT) {
            return IncludedFile::code;
        }
    }
    bool continued = false;  // the line before ended a directive with "\"
    bool in_comment = false; // inside a C comment
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string_view line(text.data() + at, end - at);
        at = end + 1;
        // The rest of a continued directive is macro text and must not be mistaken for code.
        if (continued) {
            continued = ends_with_backslash(line);
            continue;
        }
        std::size_t first = 0;
        while (first < line.size() &&
               (fortran::is_blank_or_tab(line[first]) || line[first] == '\r')) {
            ++first;
        }
        if (in_comment) {
            const std::size_t close = line.find("*/");
            if (close == std::string_view::npos) {
                continue;
            }
            in_comment = false;
            line.remove_prefix(close + 2);
            first = 0;
            while (first < line.size() && fortran::is_blank_or_tab(line[first])) {
                ++first;
            }
        }
        if (first >= line.size() || line[first] == '!' ||
            (form == SourceForm::fixed && (line[0] == 'C' || line[0] == 'c' || line[0] == '*'))) {
            continue;
        }
        if (line.compare(first, 2, "/*") == 0) {
            in_comment = line.find("*/", first + 2) == std::string_view::npos;
            continue;
        }
        if (line[first] != '#') {
            return IncludedFile::code;
        }
        continued = ends_with_backslash(line);
        if (directive_name(line) == "include") {
            const std::string nested = included_name(line);
            // A nested file that cannot be opened counts as code too, since its content is
            // unknown.
            if (read_included(folder, nested, form, depth + 1) != IncludedFile::definitions_only) {
                return IncludedFile::code;
            }
        }
    }
    return IncludedFile::definitions_only;
}

} // namespace

IncludedFile read_included_file(const std::string& folder, const std::string& included,
                                SourceForm form) {
    return read_included(folder, included, form, 0);
}

} // namespace vornel::split
