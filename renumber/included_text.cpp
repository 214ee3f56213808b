/*
 * Looks for statement labels in text that a source brings in from outside its own lines: included
 * files and #define bodies. check_included_text first reads the source's #define bodies, then
 * follows its includes depth first, running find_source_labels on each file and descending through
 * the includes and defines which that call returns. The first label found fills the refusal, whose
 * non-zero source_line then stops both loops. Includes named by the source itself that cannot be
 * found or read are gathered apart. The three line parsers at the end supply the LabelCollector
 * with the include names and bodies this walk starts from.
 */
#include "renumber/included_text.h"

#include "fortran/characters.h"
#include "platform/platform_path.h"
#include "platform/read_whole_file.h"
#include "platform/safe_files.h"
#include "renumber/label_references.h"

#include <algorithm>
#include <cctype>

namespace vornel::renumber {

namespace {

// Included files within included files are followed this deep.
constexpr int MAX_INCLUDE_DEPTH = 16;

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// `text` from `at` on, past blanks and TABs.
std::size_t skip_blanks(std::string_view text, std::size_t at) {
    // The result may be text.size(), so callers compare it with the size before using it as an
    // index.
    while (at < text.size() && is_blank(text[at])) {
        ++at;
    }
    return at;
}

// After "#" and blanks: the directive `word`, and where its operand begins.
bool directive(std::string_view line, std::string_view word, std::size_t& operand) {
    std::size_t at = skip_blanks(line, 0);
    if (at >= line.size() || line[at] != '#') {
        return false;
    }
    at = skip_blanks(line, at + 1);
    // `at` is at most line.size() here, because a "#" stood before it, and compare accepts that
    // position; a line of "#" alone just fails to match.
    if (line.compare(at, word.size(), word) != 0) {
        return false;
    }
    operand = at + word.size();
    // The word must end here, so "#includes" is no include, while `#include"a.h"` and
    // "#include<a.h>" pass without a blank.
    return operand == line.size() || is_blank(line[operand]) || line[operand] == '"' ||
           line[operand] == '<';
}

std::string folder_of(std::string_view path) {
    return platform::split_path(path).folder();
}

// Where `name`, included by a file in `including_folder`, is found; empty
// when nowhere.
std::string find_included(const std::string& name, const std::string& including_folder,
                          const std::vector<std::string>& folders) {
    if (name.empty()) {
        return {};
    }
    if (name.front() == '/') {
        return platform::entry_exists(name) ? name : std::string();
    }
    // The including file's own folder comes first. It is joined without a separator, so it must be
    // empty or already end in one.
    std::vector<std::string> candidates{including_folder + name};
    for (const std::string& folder : folders) {
        // An empty folder would turn "a.inc" into "/a.inc" and search the root.
        if (folder.empty()) {
            continue;
        }
        const bool separated = folder.back() == '/';
        candidates.push_back(folder + (separated ? "" : "/") + name);
    }
    for (const std::string& candidate : candidates) {
        if (platform::entry_kind(candidate) == platform::EntryKind::regular) {
            return candidate;
        }
    }
    return {};
}

// State of one check. The folders and settings are held by reference and must outlive it. A
// refusal is recognised by its non-zero source_line, so the source's lines must be counted from 1.
class Checker {
public:
    Checker(const std::vector<std::string>& folders, const fortran::ReaderSettings& settings)
        : folders_(folders), settings_(settings) {}

    // The #define bodies of the source (`file` empty) or of an included file
    // that the source's line `source_line` brought in.
    void check_defines(const std::vector<DefineDirective>& defines, const std::string& file,
                       int source_line) {
        for (const DefineDirective& define : defines) {
            if (result_.refusal.source_line != 0) {
                return;
            }
            // The body read as a statement of the source's form.
            const std::string text =
                (settings_.form == SourceForm::fixed ? "      " : "") + define.body + "\n";
            // In fixed form the six blanks put the body at column 7, past the label field and the
            // continuation column; a body such as "GOTO 10" would otherwise begin in column 1.
            const SourceLabels labels = find_source_labels(text, settings_);
            for (const ReferenceRecord& reference : labels.references) {
                // A doubt carries no label number to report, and a tail repeats a reference whose
                // first record stands earlier.
                if (!reference.doubt && !reference.tail) {
                    IncludedLabels& refusal = result_.refusal;
                    refusal.file = file;
                    refusal.line = file.empty() ? 0 : define.line;
                    refusal.source_line = file.empty() ? define.line : source_line;
                    refusal.label = reference.number;
                    return;
                }
            }
        }
    }

    // `includes` of the file in `folder`; `source_line` is the source's line
    // that brought that file in (0: the file is the source).
    void check_includes(const std::vector<IncludeDirective>& includes, const std::string& folder,
                        int source_line, int depth) {
        for (const IncludeDirective& include : includes) {
            if (result_.refusal.source_line != 0) {
                return;
            }
            // At any depth the line reported is the one in the source that began the chain, since
            // that is passed down unchanged.
            const int line = source_line != 0 ? source_line : include.line;
            const std::string path = find_included(include.name, folder, folders_);
            if (path.empty()) {
                // Just the source's own includes are listed as missing; one named inside an
                // included file is passed over.
                if (source_line == 0) {
                    result_.missing.push_back(include);
                }
                continue;
            }
            // The source's includes have depth 0, so files are read at depths 0 to 15. A path is
            // barred only while it is open: two includes of one file side by side are both read.
            if (depth >= MAX_INCLUDE_DEPTH ||
                std::find(open_.begin(), open_.end(), path) != open_.end()) {
                continue; // a file that includes itself
            }
            std::string text;
            if (!platform::read_whole_file(path, text)) {
                if (source_line == 0) {
                    result_.missing.push_back(include);
                }
                continue;
            }
            const SourceLabels labels = find_source_labels(text, settings_);
            const LabelDefinition* definition =
                labels.definitions.empty() ? nullptr : &labels.definitions.front();
            const ReferenceRecord* reference = nullptr;
            for (const ReferenceRecord& record : labels.references) {
                if (!record.doubt) {
                    reference = &record;
                    break;
                }
            }
            if (definition != nullptr || reference != nullptr) {
                // The earlier of the two is reported, and on the same line the definition wins:
                // "10 GOTO 20" reports label 10 as defined.
                const bool defined = definition != nullptr &&
                                     (reference == nullptr || definition->line <= reference->line);
                IncludedLabels& refusal = result_.refusal;
                refusal.file = include.name;
                refusal.source_line = line;
                refusal.defined = defined;
                refusal.line = defined ? definition->line : reference->line;
                refusal.label = defined ? definition->number : reference->number;
                return;
            }
            // Nothing returns between push and pop, so open_ holds just the chain above the
            // current file. If check_defines fills the refusal, check_includes stops at its first
            // include.
            open_.push_back(path);
            check_defines(labels.defines, include.name, line);
            check_includes(labels.includes, folder_of(path), line, depth + 1);
            open_.pop_back();
        }
    }

    IncludedTextCheck result() const { return result_; }

private:
    const std::vector<std::string>& folders_;
    const fortran::ReaderSettings& settings_;
    std::vector<std::string> open_; // the files being read, to stop at a cycle
    IncludedTextCheck result_;
};

} // namespace

bool include_statement_name(std::string_view statement, std::string& name) {
    std::size_t at = skip_blanks(statement, 0);
    // INCLUDE with blanks anywhere in it, as fixed form reads it.
    constexpr std::string_view WORD = "include";
    for (const char letter : WORD) {
        at = skip_blanks(statement, at);
        if (at >= statement.size() || fortran::to_lower(statement[at]) != letter) {
            return false;
        }
        ++at;
    }
    at = skip_blanks(statement, at);
    if (at >= statement.size() || (statement[at] != '\'' && statement[at] != '"')) {
        return false;
    }
    const char quote = statement[at];
    std::string text;
    std::size_t i = at + 1;
    for (; i < statement.size(); ++i) {
        // A doubled quote stands for one quote and does not end the name: 'it''s.inc' gives
        // it's.inc.
        if (statement[i] == quote) {
            if (i + 1 < statement.size() && statement[i + 1] == quote) {
                text += quote;
                ++i;
                continue;
            }
            break;
        }
        text += statement[i];
    }
    // Reaching the end means the quote was never closed. After the closing quote only blanks may
    // follow, and `name` stays untouched on each refusal.
    if (i >= statement.size() || skip_blanks(statement, i + 1) != statement.size()) {
        return false;
    }
    name = text;
    return true;
}

bool preprocessor_include_name(std::string_view line, std::string& name) {
    std::size_t at = 0;
    if (!directive(line, "include", at)) {
        return false;
    }
    at = skip_blanks(line, at);
    if (at >= line.size() || (line[at] != '"' && line[at] != '<')) {
        return false;
    }
    // An operand that begins with neither mark, such as a macro name, was refused above. Text
    // after the closing mark is ignored.
    const char close = line[at] == '"' ? '"' : '>';
    const std::size_t end = line.find(close, at + 1);
    if (end == std::string_view::npos) {
        return false;
    }
    name = std::string(line.substr(at + 1, end - at - 1));
    return true;
}

bool define_body(std::string_view line, std::string& body) {
    std::size_t at = 0;
    if (!directive(line, "define", at)) {
        return false;
    }
    at = skip_blanks(line, at);
    while (at < line.size() && (fortran::is_name_char(line[at]))) {
        ++at;
    }
    // A "(" counts as a parameter list only directly after the name: "#define F(x) GOTO x" gives
    // "GOTO x", but "#define N (10)" keeps "(10)" as its body.
    if (at < line.size() && line[at] == '(') {
        const std::size_t close = line.find(')', at);
        if (close == std::string_view::npos) {
            return false;
        }
        at = close + 1;
    }
    // A macro without a body yields an empty string and still returns true.
    body = std::string(line.substr(skip_blanks(line, at)));
    return true;
}

IncludedTextCheck check_included_text(const std::string& source_folder,
                                      const std::vector<IncludeDirective>& includes,
                                      const std::vector<DefineDirective>& defines,
                                      const std::vector<std::string>& include_folders,
                                      const fortran::ReaderSettings& settings) {
    Checker checker(include_folders, settings);
    checker.check_defines(defines, {}, 0);
    checker.check_includes(includes, source_folder, 0, 0);
    return checker.result();
}

} // namespace vornel::renumber
