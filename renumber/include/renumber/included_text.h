// The text a source takes from other files (INCLUDE lines, #include) and
// from #define bodies.  An included file is shared by every source that
// includes it, so it cannot be renumbered for one of them: a source whose
// included text defines or references a label, or whose #define body
// references one, is refused.  Included files are looked for in the
// including file's folder, then in the include folders in order; one that is
// not found is noted, its labels unchecked.
#pragma once

#include "fortran/reader_settings.h"
#include "renumber/column_report.h"

#include <string>
#include <string_view>
#include <vector>

namespace vornel::renumber {

// An INCLUDE line or #include of the source: the name it gives.
struct IncludeDirective {
    int line = 0; // physical line of the source, 1-based
    std::string name;
};

// A #define line of the source and its body (the text after the name and
// its parameters).
struct DefineDirective {
    int line = 0;
    std::string body;
};

// The name an INCLUDE statement (its text, label field left out) gives, or
// nothing: INCLUDE, any letter case, blanks around it, then one character
// constant.
bool include_statement_name(std::string_view statement, std::string& name);
// The same for a preprocessor line: #include "name" or #include <name>;
// false for any other.
bool preprocessor_include_name(std::string_view line, std::string& name);
// The body of a #define line; false for any other line.
bool define_body(std::string_view line, std::string& body);

struct IncludedTextCheck {
    IncludedLabels refusal;                // line 0: none
    std::vector<IncludeDirective> missing; // named by the source, not found
};

// Reads the text included by `includes` (of a source whose own folder, where
// included files are looked for first, is `source_folder`: empty or ending
// with a separator; read with `settings`, nested includes too) and the
// `defines`.
IncludedTextCheck check_included_text(const std::string& source_folder,
                                      const std::vector<IncludeDirective>& includes,
                                      const std::vector<DefineDirective>& defines,
                                      const std::vector<std::string>& include_folders,
                                      const fortran::ReaderSettings& settings);

} // namespace vornel::renumber
