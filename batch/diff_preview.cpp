#include "batch/diff_preview.h"

#include <algorithm>
#include <dtl/dtl.hpp>
#include <unordered_map>
#include <vector>

namespace vornel {
namespace {

constexpr std::string_view kNoNewline = "\\ No newline at end of file";
constexpr std::string_view kBold = "\033[1m";
constexpr std::string_view kCyan = "\033[36m";
constexpr std::string_view kRed = "\033[31m";
constexpr std::string_view kGreen = "\033[32m";
constexpr std::string_view kReset = "\033[m";

struct Line {
    std::string_view text; // without its line feed
    bool has_newline = true;
};

std::vector<Line> SplitLines(std::string_view text) {
    std::vector<Line> lines;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string_view::npos) {
            lines.push_back({text.substr(begin), false});
            break;
        }
        lines.push_back({text.substr(begin, end - begin), true});
        begin = end + 1;
    }
    return lines;
}

// Lines as numbers, equal numbers for equal lines, so that the diff compares
// integers.  A last line without its line end is another line than the same
// text with one.
class LineNumbering {
public:
    std::vector<long long> Number(const std::vector<Line>& lines) {
        std::vector<long long> ids;
        ids.reserve(lines.size());
        for (const Line& line : lines) {
            std::string key(line.text);
            key += line.has_newline ? '\n' : '\0';
            auto found = ids_.emplace(std::move(key), static_cast<long long>(ids_.size()));
            ids.push_back(found.first->second);
        }
        return ids;
    }

private:
    std::unordered_map<std::string, long long> ids_;
};

enum class Edit { common, remove, add };

struct Step {
    Edit edit;
    std::size_t old_index; // for common and remove
    std::size_t new_index; // for common and add
};

// The edit script, with the removals of each change before its additions.
std::vector<Step> EditScript(const std::vector<long long>& old_ids,
                             const std::vector<long long>& new_ids) {
    // Lines equal at both ends need no search.
    std::size_t prefix = 0;
    while (prefix < old_ids.size() && prefix < new_ids.size() && old_ids[prefix] == new_ids[prefix])
        ++prefix;
    std::size_t suffix = 0;
    while (suffix < old_ids.size() - prefix && suffix < new_ids.size() - prefix &&
           old_ids[old_ids.size() - 1 - suffix] == new_ids[new_ids.size() - 1 - suffix])
        ++suffix;

    std::vector<Step> steps;
    for (std::size_t i = 0; i < prefix; ++i)
        steps.push_back({Edit::common, i, i});
    std::vector<long long> old_middle(old_ids.begin() + prefix, old_ids.end() - suffix);
    std::vector<long long> new_middle(new_ids.begin() + prefix, new_ids.end() - suffix);
    if (old_middle.empty() || new_middle.empty()) {
        for (std::size_t i = 0; i < old_middle.size(); ++i)
            steps.push_back({Edit::remove, prefix + i, 0});
        for (std::size_t i = 0; i < new_middle.size(); ++i)
            steps.push_back({Edit::add, 0, prefix + i});
    } else {
        dtl::Diff<long long> diff(old_middle, new_middle, true);
        diff.compose();
        std::vector<Step> removes;
        std::vector<Step> adds;
        auto flush = [&] {
            steps.insert(steps.end(), removes.begin(), removes.end());
            steps.insert(steps.end(), adds.begin(), adds.end());
            removes.clear();
            adds.clear();
        };
        for (const auto& element : diff.getSes().getSequence()) {
            // dtl counts positions from 1.
            const dtl::elemInfo& info = element.second;
            const std::size_t old_index = prefix + static_cast<std::size_t>(info.beforeIdx - 1);
            const std::size_t new_index = prefix + static_cast<std::size_t>(info.afterIdx - 1);
            if (info.type == dtl::SES_COMMON) {
                flush();
                steps.push_back({Edit::common, old_index, new_index});
            } else if (info.type == dtl::SES_DELETE) {
                removes.push_back({Edit::remove, old_index, 0});
            } else {
                adds.push_back({Edit::add, 0, new_index});
            }
        }
        flush();
    }
    for (std::size_t i = 0; i < suffix; ++i)
        steps.push_back({Edit::common, old_ids.size() - suffix + i, new_ids.size() - suffix + i});
    return steps;
}

// A range as diff writes it: "start,count"; "start" alone for one line; for
// no line, the line before it and ",0".
std::string Range(std::size_t first, std::size_t count) {
    if (count == 0)
        return std::to_string(first) + ",0";
    if (count == 1)
        return std::to_string(first + 1);
    return std::to_string(first + 1) + "," + std::to_string(count);
}

class DiffWriter {
public:
    DiffWriter(const std::vector<Line>& old_lines, const std::vector<Line>& new_lines, bool color)
        : old_lines_(old_lines), new_lines_(new_lines), color_(color) {}

    void Header(std::string_view path) {
        Colored(kBold, "--- " + DiffHeaderName("a/", path));
        Colored(kBold, "+++ " + DiffHeaderName("b/", path));
    }

    // steps[begin, end) make one hunk.
    void Hunk(const std::vector<Step>& steps, std::size_t begin, std::size_t end) {
        std::size_t old_count = 0;
        std::size_t new_count = 0;
        for (std::size_t i = begin; i < end; ++i) {
            old_count += steps[i].edit != Edit::add;
            new_count += steps[i].edit != Edit::remove;
        }
        // The first line of each side in this hunk (or, when the side has
        // none, the line after the place where it would be).
        std::size_t old_first = 0;
        std::size_t new_first = 0;
        bool old_found = false;
        bool new_found = false;
        for (std::size_t i = begin; i < end && !(old_found && new_found); ++i) {
            if (!old_found && steps[i].edit != Edit::add) {
                old_first = steps[i].old_index;
                old_found = true;
            }
            if (!new_found && steps[i].edit != Edit::remove) {
                new_first = steps[i].new_index;
                new_found = true;
            }
        }
        if (!old_found)
            old_first = OldPosition(steps, begin);
        if (!new_found)
            new_first = NewPosition(steps, begin);
        Colored(kCyan,
                "@@ -" + Range(old_first, old_count) + " +" + Range(new_first, new_count) + " @@");
        for (std::size_t i = begin; i < end; ++i) {
            const Step& step = steps[i];
            if (step.edit == Edit::common)
                Content(kReset, ' ', old_lines_[step.old_index]);
            else if (step.edit == Edit::remove)
                Content(kRed, '-', old_lines_[step.old_index]);
            else
                Content(kGreen, '+', new_lines_[step.new_index]);
        }
    }

    std::string Take() { return std::move(out_); }

private:
    // Number of old lines before step `at`.
    static std::size_t OldPosition(const std::vector<Step>& steps, std::size_t at) {
        for (std::size_t i = at; i-- > 0;)
            if (steps[i].edit != Edit::add)
                return steps[i].old_index + 1;
        return 0;
    }
    static std::size_t NewPosition(const std::vector<Step>& steps, std::size_t at) {
        for (std::size_t i = at; i-- > 0;)
            if (steps[i].edit != Edit::remove)
                return steps[i].new_index + 1;
        return 0;
    }

    void Colored(std::string_view color, const std::string& text) {
        if (color_)
            out_.append(color);
        out_ += text;
        if (color_)
            out_.append(kReset);
        out_ += '\n';
    }

    void Content(std::string_view color, char mark, const Line& line) {
        const bool painted = color_ && mark != ' ';
        if (painted)
            out_.append(color);
        out_ += mark;
        if (color_)
            AppendShown(line.text);
        else
            out_.append(line.text);
        if (painted)
            out_.append(kReset);
        out_ += '\n';
        if (!line.has_newline) {
            out_.append(kNoNewline);
            out_ += '\n';
        }
    }

    void AppendShown(std::string_view text) {
        static const char kHex[] = "0123456789abcdef";
        for (std::size_t i = 0; i < text.size(); ++i) {
            auto byte = static_cast<unsigned char>(text[i]);
            const bool closing_cr = text[i] == '\r' && i + 1 == text.size();
            if (((byte < 0x20 && text[i] != '\t') || byte == 0x7f) && !closing_cr) {
                out_ += "\\x";
                out_ += kHex[byte >> 4];
                out_ += kHex[byte & 0xf];
            } else {
                out_ += text[i];
            }
        }
    }

    const std::vector<Line>& old_lines_;
    const std::vector<Line>& new_lines_;
    bool color_;
    std::string out_;
};

} // namespace

std::string DiffHeaderName(std::string_view prefix, std::string_view path) {
    // The characters that C writes with a letter after the backslash.
    constexpr std::string_view kEscaped = "\a\b\t\n\v\f\r\"\\";
    constexpr std::string_view kLetters = "abtnvfr\"\\";
    const std::string name = std::string(prefix) + std::string(path);
    const auto is_control = [](unsigned char byte) { return byte < 0x20 || byte == 0x7f; };
    const bool plain = std::none_of(name.begin(), name.end(), [&](char c) {
        return is_control(static_cast<unsigned char>(c)) || c == '"' || c == '\\';
    });
    if (plain)
        return name.find(' ') == std::string::npos ? name : name + '\t';
    std::string quoted = "\"";
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (const std::size_t at = kEscaped.find(c); at != std::string_view::npos) {
            quoted += '\\';
            quoted += kLetters[at];
        } else if (is_control(byte)) {
            quoted += '\\';
            quoted += static_cast<char>('0' + (byte >> 6));
            quoted += static_cast<char>('0' + ((byte >> 3) & 7));
            quoted += static_cast<char>('0' + (byte & 7));
        } else {
            quoted += c;
        }
    }
    quoted += '"';
    return quoted;
}

std::string UnifiedDiff(std::string_view old_text, std::string_view new_text, std::string_view path,
                        DiffColor color) {
    if (old_text == new_text)
        return {};
    const std::vector<Line> old_lines = SplitLines(old_text);
    const std::vector<Line> new_lines = SplitLines(new_text);
    LineNumbering numbering;
    const std::vector<long long> old_ids = numbering.Number(old_lines);
    const std::vector<long long> new_ids = numbering.Number(new_lines);
    const std::vector<Step> steps = EditScript(old_ids, new_ids);

    DiffWriter writer(old_lines, new_lines, color == DiffColor::always);
    writer.Header(path);
    // Changes closer than twice the context share a hunk.
    const std::size_t context = kDiffContextLines;
    std::size_t i = 0;
    while (i < steps.size()) {
        if (steps[i].edit == Edit::common) {
            ++i;
            continue;
        }
        const std::size_t begin = i >= context ? i - context : 0;
        std::size_t last_change = i;
        std::size_t j = i;
        while (j < steps.size()) {
            if (steps[j].edit != Edit::common) {
                last_change = j;
                ++j;
                continue;
            }
            std::size_t run_end = j;
            while (run_end < steps.size() && steps[run_end].edit == Edit::common)
                ++run_end;
            if (run_end == steps.size() || run_end - j > 2 * context)
                break;
            j = run_end;
        }
        const std::size_t end = std::min(steps.size(), last_change + 1 + context);
        writer.Hunk(steps, begin, end);
        i = end;
    }
    return writer.Take();
}

} // namespace vornel
