/*
 * Follows the preprocessor directives of a source so that the conditionals open at a point, and
 * the definitions made before it, can be repeated elsewhere. take() gathers a directive over its
 * backslash continuations, and finish_directive() then sorts the whole of it by name into open_ or
 * definitions_. openers() and closers() give the lines that reopen and close what is still open.
 * Lines must come in source order, since each result rests on those before.
 */
#include "split/preprocessor_lines.h"

#include "fortran/characters.h"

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

bool PreprocessorLines::take(std::string_view line, bool in_unit) {
    // After a backslash the next line belongs to the directive whatever it holds, so it is not
    // tested for "#".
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
    } else if (name == "elif" || name == "else") {
        // Branch lines join their #if, so that openers() leads into the branch now open and not
        // the first one.
        if (!open_.empty()) {
            open_.back().insert(open_.back().end(), directive_.begin(), directive_.end());
        }
    } else if (name == "endif") {
        if (!open_.empty()) {
            open_.pop_back();
        }
    } else if (name == "define" || name == "undef" || (name == "include" && !directive_in_unit_)) {
        // Each definition is stored inside its own conditionals: "#define X 1" after "#if A" and
        // "#else" becomes "#if A", "#else", "#define X 1", "#endif".
        for (const std::string& opener : openers()) {
            definitions_.push_back(opener);
        }
        definitions_.insert(definitions_.end(), directive_.begin(), directive_.end());
        for (const std::string& closer : closers()) {
            definitions_.push_back(closer);
        }
    }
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

} // namespace vornel::split
