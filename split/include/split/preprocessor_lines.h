// The C preprocessor lines of a source as a split job meets them, kept so
// that every unit file preprocesses as its part of the whole source did:
// - the conditionals open at a point (#if, #ifdef, #ifndef, with the #elif
//   and #else lines of the branch reached), to be opened again at the top of
//   a unit file that starts inside them and closed at the end of one that
//   ends inside them;
// - the #define, #undef and #include lines met outside any unit, and the
//   #define and #undef lines met inside one, to be repeated at the top of
//   every later unit file, each inside the conditionals it stood in.
// A directive line is one whose first character other than a blank or TAB is
// "#"; a directive ends with its line unless the line ends with "\".
#pragma once

#include <cstddef>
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
    // The definitions met so far, each inside its conditionals.
    const std::vector<std::string>& definitions() const { return definitions_; }

    // Directive lines taken so far.
    std::size_t directive_count() const { return count_; }
    // The last line taken ended with "\\": the next line continues it.
    bool continues() const { return continues_; }

private:
    void finish_directive();

    // Per open conditional: its #if line and the #elif/#else lines since,
    // each directive with its continuation lines.
    std::vector<std::vector<std::string>> open_;
    std::vector<std::string> definitions_;
    std::vector<std::string> directive_; // the directive being read
    bool continues_ = false;
    bool directive_in_unit_ = false;
    std::size_t count_ = 0;
};

} // namespace vornel::split
