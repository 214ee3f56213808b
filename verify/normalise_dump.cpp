/*
 * Rewrites compiler tree dumps as text so that two of them can be compared. normalise_dump passes
 * a dump line by line through a DumpNormaliser, whose helpers replace the varying parts and copy
 * the rest; its NameTable remembers the new names until a line at the margin clears it.
 * set_aside_unjumped_labels is a separate pass that counts label names in a group of lines, then
 * copies the lines to keep. Where both are applied it has to go first: it knows labels by their
 * digits, and normalise_dump turns __label_000010 into __label_#1, which it no longer matches.
 */
#include "verify/normalise_dump.h"

#include <map>
#include <vector>

namespace vornel::verify {
namespace {

constexpr std::string_view kStatementLabelPrefix = "__label_";
constexpr std::string_view kLineNumberText = "At line ";

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_identifier_start(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool is_identifier_char(char c) {
    return is_identifier_start(c) || is_digit(c);
}

// Gives back i itself when no digit stands there; callers compare the two to see whether a number
// was present.
std::size_t digits_from(std::string_view text, std::size_t i) {
    std::size_t end = i;
    while (end < text.size() && is_digit(text[end]))
        ++end;
    return end;
}

// Names made up by the compiler, renamed by order of first appearance within
// one function; each kind ("D.", "L.", "__label_", ...) is counted apart.
class NameTable {
public:
    // Both maps are emptied together: if the counts stayed, the next function's numbers would
    // depend on how many names the previous one had.
    void clear() {
        names_.clear();
        counts_.clear();
    }
    // The whole name is the key; the kind only picks the counter and the new prefix. D.1234,
    // D.1240, D.1234 become D.#1, D.#2, D.#1. The reference points into the map and holds until
    // clear().
    const std::string& rename(std::string_view kind, std::string_view name) {
        auto found = names_.find(std::string(name));
        if (found != names_.end())
            return found->second;
        int number = ++counts_[std::string(kind)];
        return names_[std::string(name)] = std::string(kind) + "#" + std::to_string(number);
    }

private:
    std::map<std::string, std::string> names_;
    std::map<std::string, int> counts_;
};

// Serves for a single dump, since run() moves the collected output out of the object.
class DumpNormaliser {
public:
    explicit DumpNormaliser(std::string_view compiled_path) : path_(compiled_path) {}

    std::string run(std::string_view dump) {
        std::size_t begin = 0;
        while (begin < dump.size()) {
            std::size_t end = dump.find('\n', begin);
            if (end == std::string_view::npos)
                end = dump.size();
            // The line is passed without its line feed and one is added after each, so a missing
            // line feed at the end of a dump makes no difference.
            line(dump.substr(begin, end - begin));
            out_ += '\n';
            begin = end + 1;
        }
        return std::move(out_);
    }

private:
    // Each helper takes the index where its token starts and returns the index after what it
    // consumed, which must be larger or this loop never ends. Quotes are tested before names, so
    // names inside literals are not renamed.
    void line(std::string_view text) {
        // A line at the margin other than a brace opens the next function.
        if (!text.empty() && text[0] != ' ' && text[0] != '\t' && text[0] != '{')
            names_.clear();
        std::size_t i = 0;
        while (i < text.size()) {
            char c = text[i];
            if (c == '"') {
                i = string_literal(text, i);
            } else if (c == '<') {
                i = angle_name(text, i);
            } else if (is_identifier_start(c)) {
                i = identifier(text, i);
            } else if (is_digit(c)) {
                // A number, copied whole so that "1.5e+0" is never read as a name.
                std::size_t end = i;
                // "1.5e+0" is taken as "1.5e", then "+", then "0"; without this the "e" would
                // reach identifier().
                while (end < text.size() && (is_identifier_char(text[end]) || text[end] == '.'))
                    ++end;
                out_.append(text.substr(i, end - i));
                i = end;
            } else {
                out_ += c;
                ++i;
            }
        }
    }

    // "..." with backslash escapes: the file's path and the line numbers of
    // run-time error texts are blanked; nothing else inside is touched.
    std::size_t string_literal(std::string_view text, std::size_t i) {
        out_ += '"';
        ++i;
        while (i < text.size() && text[i] != '"') {
            // The test for an empty path matters: an empty path would match everywhere and advance
            // by nothing, looping forever.
            if (!path_.empty() && text.compare(i, path_.size(), path_) == 0) {
                out_ += "<file>";
                i += path_.size();
            } else if (text.compare(i, kLineNumberText.size(), kLineNumberText) == 0 &&
                       i + kLineNumberText.size() < text.size() &&
                       is_digit(text[i + kLineNumberText.size()])) {
                out_.append(kLineNumberText);
                out_ += "<n>";
                i = digits_from(text, i + kLineNumberText.size());
            } else if (text[i] == '\\' && i + 1 < text.size()) {
                // The escaped character is copied along with its backslash, so that \" does not
                // end the literal.
                out_.append(text.substr(i, 2));
                i += 2;
            } else {
                out_ += text[i++];
            }
        }
        if (i < text.size()) {
            out_ += '"';
            ++i;
        }
        return i;
    }

    // <L12>, <D1234>, <D.1234>: names of anonymous labels and declarations.
    std::size_t angle_name(std::string_view text, std::size_t i) {
        std::size_t end = i + 1;
        while (end < text.size() && is_identifier_start(text[end]) && text[end] != '_')
            ++end;
        std::size_t letters_end = end;
        if (end < text.size() && text[end] == '.')
            ++end;
        std::size_t digits_end = digits_from(text, end);
        // Needs letters, then digits, then ">" at once, so a comparison such as "i < 10" is left
        // alone. For "<L5>" the kind is "<L" and the result "<L#1>"; for "<D.1234>" it is "<D."
        // and "<D.#1>".
        if (letters_end > i + 1 && digits_end > end && digits_end < text.size() &&
            text[digits_end] == '>') {
            std::string kind = "<" + std::string(text.substr(i + 1, end - i - 1));
            out_ += names_.rename(kind, text.substr(i, digits_end + 1 - i));
            out_ += '>';
            return digits_end + 1;
        }
        // Only the "<" is consumed, so whatever follows it is still scanned as ordinary text.
        out_ += '<';
        return i + 1;
    }

    std::size_t identifier(std::string_view text, std::size_t i) {
        std::size_t end = i;
        while (end < text.size() && is_identifier_char(text[end]))
            ++end;
        std::string_view name = text.substr(i, end - i);
        // The whole identifier must be the prefix and at least one digit; a name like __label_12a
        // is copied as it is.
        if (name.size() > kStatementLabelPrefix.size() &&
            name.compare(0, kStatementLabelPrefix.size(), kStatementLabelPrefix) == 0 &&
            digits_from(name, kStatementLabelPrefix.size()) == name.size()) {
            out_ += names_.rename(kStatementLabelPrefix, name);
            return end;
        }
        // name.123: a temporary of the compiler (Fortran names hold no dot).
        if (end + 1 < text.size() && text[end] == '.' && is_digit(text[end + 1])) {
            // Only the first number belongs to the name: "dt_parm.3.common" gives "dt_parm.#1",
            // and scanning goes on at ".common".
            std::size_t digits_end = digits_from(text, end + 1);
            std::string kind = std::string(name) + ".";
            out_ += names_.rename(kind, text.substr(i, digits_end - i));
            return digits_end;
        }
        out_.append(name);
        // The source line of an input/output statement: "dt_parm.0.common.line = 12;".
        constexpr std::string_view kLineAssignment = " = ";
        // The dot before "line" keeps a plain variable of that name, and the value assigned to it,
        // from being blanked.
        if (name == "line" && i > 0 && text[i - 1] == '.' &&
            text.compare(end, kLineAssignment.size(), kLineAssignment) == 0) {
            std::size_t digits_begin = end + kLineAssignment.size();
            std::size_t digits_end = digits_from(text, digits_begin);
            if (digits_end > digits_begin) {
                out_.append(kLineAssignment);
                out_ += "<n>";
                return digits_end;
            }
        }
        return end;
    }

    // A view, not a copy: the caller's path must outlive run().
    std::string_view path_;
    NameTable names_;
    std::string out_;
};

} // namespace

std::string normalise_dump(std::string_view dump, std::string_view compiled_path) {
    return DumpNormaliser(compiled_path).run(dump);
}

namespace {

// "(void) 0;": what a CONTINUE without a label compiles to, a statement
// that does nothing.
bool is_empty_statement(std::string_view line) {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        line.remove_prefix(1);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    return line == "(void) 0;";
}

} // namespace

std::string set_aside_unjumped_labels(std::string_view dump) {
    // The lines of one function at a time: a line at the margin other than a
    // brace opens the next one, as in the normaliser.
    std::vector<std::string_view> lines;
    std::size_t begin = 0;
    while (begin < dump.size()) {
        std::size_t end = dump.find('\n', begin);
        // Here the line keeps its line feed, so lines can be copied to the output byte for byte;
        // the tests below strip it themselves.
        end = end == std::string_view::npos ? dump.size() : end + 1;
        lines.push_back(dump.substr(begin, end - begin));
        begin = end;
    }
    // Returns the label's name when the line holds nothing but its definition, else an empty view.
    const auto label_defined = [](std::string_view line) -> std::string_view {
        std::size_t at = 0;
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
            ++at;
        if (line.compare(at, kStatementLabelPrefix.size(), kStatementLabelPrefix) != 0)
            return {};
        const std::size_t digits_end = digits_from(line, at + kStatementLabelPrefix.size());
        std::string_view rest = line.substr(digits_end);
        while (!rest.empty() && (rest.back() == '\n' || rest.back() == '\r'))
            rest.remove_suffix(1);
        if (digits_end == at + kStatementLabelPrefix.size() || rest != ":;")
            return {};
        return line.substr(at, digits_end - at);
    };
    // Tells a whole name from part of a longer one: __label_000010 does not count inside
    // x__label_000010.
    const auto counts_as_name = [](std::string_view line, std::size_t at, std::size_t length) {
        return (at == 0 || !is_identifier_char(line[at - 1])) &&
               (at + length >= line.size() || !is_identifier_char(line[at + length]));
    };
    std::string out;
    out.reserve(dump.size());
    std::size_t first = 0;
    while (first < lines.size()) {
        // The first line joins its group untested, so a group is never empty and the outer loop
        // always moves on.
        std::size_t last = first + 1;
        while (last < lines.size() && (lines[last].empty() || lines[last][0] == ' ' ||
                                       lines[last][0] == '\t' || lines[last][0] == '{'))
            ++last;
        // Occurrences by name, the definition included: 1 means that nothing else in the group
        // names the label. The keys are views into the dump.
        std::map<std::string_view, int> uses;
        for (std::size_t i = first; i < last; ++i) {
            const std::string_view line = lines[i];
            for (std::size_t at = line.find(kStatementLabelPrefix); at != std::string_view::npos;
                 at = line.find(kStatementLabelPrefix, at + 1)) {
                const std::size_t end = digits_from(line, at + kStatementLabelPrefix.size());
                if (counts_as_name(line, at, end - at))
                    ++uses[line.substr(at, end - at)];
            }
        }
        for (std::size_t i = first; i < last; ++i) {
            const std::string_view defined = label_defined(lines[i]);
            // With "goto __label_000010;" in the group the count is 2 and the definition stays;
            // alone it is 1 and the line is dropped. Empty statements are dropped whatever the
            // counts.
            if ((defined.empty() && !is_empty_statement(lines[i])) ||
                (!defined.empty() && uses[defined] > 1))
                out.append(lines[i]);
        }
        first = last;
    }
    return out;
}

} // namespace vornel::verify
