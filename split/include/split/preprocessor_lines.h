// The C preprocessor lines of a source as a split job meets them, kept so
// that every unit file preprocesses as its part of the whole source did:
// - the conditionals open at a point (#if, #ifdef, #ifndef, with the #elif
//   and #else lines of the branch reached), to be opened again at the top of
//   a unit file that starts inside them and closed at the end of one that
//   ends inside them;
// - the #define, #undef and #include lines met so far, inside units or
//   outside, to be repeated at the top of every later unit file, each inside
//   the conditionals it stood in; which #include lines are repeated is the
//   caller's choice (a file of code is included once only).
// A directive line is one whose first character other than a blank or TAB is
// "#"; a directive ends with its line unless the line ends with "\".
#pragma once

#include "fortran/source_form.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vornel::split {

class PreprocessorLines {
public:
    // Takes the line when it is a directive or continues one ("\" at the end
    // of the line before); false for any other line.  `in_unit`: the line
    // stands inside a unit's statements.
    bool take(std::string_view line, bool in_unit);

    // Lines that open the conditionals open now, outermost first.
    std::vector<std::string> openers() const;
    // One "#endif" per conditional open now.
    std::vector<std::string> closers() const;
    // Whether the file an #include line names (as written between its
    // quotes or angle brackets) is to be included again; `in_unit`: the line
    // stood inside a unit's statements.
    using IncludeChoice = std::function<bool(const std::string& included, bool in_unit)>;
    // The definitions met so far, each inside its conditionals: the #define
    // and #undef lines, and the #include lines `again` takes.
    std::vector<std::string> definitions(const IncludeChoice& again) const;

    // A mark for the conditionals opened from now on.
    std::size_t region_mark() const { return opened_; }
    // Whether a conditional opened since the mark is open now.
    bool region_open_since(std::size_t mark) const {
        return !open_ids_.empty() && open_ids_.back() >= mark;
    }

    // Directive lines taken so far.
    std::size_t directive_count() const { return count_; }
    // The last line taken ended with "\\": the next line continues it.
    bool continues() const { return continues_; }

private:
    void finish_directive();

    // Per open conditional: its #if line and the #elif/#else lines since,
    // each directive with its continuation lines.
    std::vector<std::vector<std::string>> open_;
    std::vector<std::size_t> open_ids_; // per open conditional, its number
    std::size_t opened_ = 0;            // conditionals opened so far
    struct Definition {
        std::vector<std::string> lines; // with the conditionals around it
        std::string included;           // for an #include, the file it names
        bool in_unit = false;
    };
    std::vector<Definition> definitions_;
    std::vector<std::string> directive_; // the directive being read
    bool continues_ = false;
    bool directive_in_unit_ = false;
    std::size_t count_ = 0;
};

// What a file an #include names holds, looked for in `folder` (a name that
// is a path of its own is taken as it stands): nothing but directives,
// comments and blank lines (its nested #include files alike), or code.
enum class IncludedFile { definitions_only, code, not_found };
IncludedFile read_included_file(const std::string& folder, const std::string& included,
                                SourceForm form);

} // namespace vornel::split
