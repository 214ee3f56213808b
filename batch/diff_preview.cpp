#include "batch/diff_preview.h"

#include <algorithm>
#include <cstdint>
#include <dtl/dtl.hpp>
#include <limits>
#include <ostream>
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

// Where each line of a text begins.  A line is compared with its line feed,
// so that a last line without one differs from the same text with one.
// Four bytes a line where the text allows, so that the index of a file stays
// small beside the file.
class LineIndex {
public:
    explicit LineIndex(std::string_view text) : text_(text) {
        const std::size_t count =
            static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 2;
        const bool narrow = text.size() <= std::numeric_limits<std::uint32_t>::max();
        if (narrow)
            narrow_.reserve(count);
        else
            wide_.reserve(count);
        const auto add = [&](std::size_t start) {
            if (narrow)
                narrow_.push_back(static_cast<std::uint32_t>(start));
            else
                wide_.push_back(start);
        };
        std::size_t begin = 0;
        while (begin < text.size()) {
            add(begin);
            const std::size_t end = text.find('\n', begin);
            begin = end == std::string_view::npos ? text.size() : end + 1;
        }
        add(text.size());
    }

    std::size_t size() const { return (narrow_.empty() ? wide_.size() : narrow_.size()) - 1; }
    // Line i with its line feed, if it has one.
    std::string_view operator[](std::size_t i) const {
        return text_.substr(Start(i), Start(i + 1) - Start(i));
    }
    Line Shown(std::size_t i) const {
        std::string_view text = (*this)[i];
        const bool has_newline = !text.empty() && text.back() == '\n';
        if (has_newline)
            text.remove_suffix(1);
        return {text, has_newline};
    }

private:
    std::size_t Start(std::size_t i) const { return narrow_.empty() ? wide_[i] : narrow_[i]; }

    std::string_view text_;
    std::vector<std::uint32_t> narrow_;
    std::vector<std::size_t> wide_;
};

enum class Edit { common, remove, add };

// A range as diff writes it: "start,count"; "start" alone for one line; for
// no line, the line before it and ",0".
std::string Range(std::size_t first, std::size_t count) {
    if (count == 0)
        return std::to_string(first) + ",0";
    if (count == 1)
        return std::to_string(first + 1);
    return std::to_string(first + 1) + "," + std::to_string(count);
}

// The diff text, handed on to a stream in large pieces when there is one.
class DiffOutput {
public:
    DiffOutput(bool color, std::ostream* stream) : color_(color), stream_(stream) {}

    void Colored(std::string_view color, std::string_view text) {
        if (color_)
            out_.append(color);
        out_.append(text);
        if (color_)
            out_.append(kReset);
        out_ += '\n';
        Pass();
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
        Pass();
    }

    // The rest of the text to the stream; returns the text when there is none.
    std::string Finish() {
        if (stream_ != nullptr && !out_.empty()) {
            stream_->write(out_.data(), static_cast<std::streamsize>(out_.size()));
            out_.clear();
        }
        return std::move(out_);
    }

private:
    static constexpr std::size_t kPieceSize = 1 << 16;

    void Pass() {
        if (stream_ != nullptr && out_.size() >= kPieceSize) {
            stream_->write(out_.data(), static_cast<std::streamsize>(out_.size()));
            out_.clear();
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

    bool color_;
    std::ostream* stream_;
    std::string out_;
};

// Turns the edit script, one step at a time, into hunks: changes closer than
// twice the context share a hunk, and each hunk has up to three lines of
// context on either side.  Only the hunk being built is held, as runs of
// steps.
class HunkWriter {
public:
    HunkWriter(const LineIndex& old_lines, const LineIndex& new_lines, DiffOutput& out)
        : old_lines_(old_lines), new_lines_(new_lines), out_(out) {}

    void Step(Edit edit) {
        constexpr std::size_t context = kDiffContextLines;
        if (edit == Edit::common) {
            ++old_at_;
            ++new_at_;
            if (!in_hunk_) {
                ++commons_;
                return;
            }
            Add(edit);
            if (++trailing_ > 2 * context) {
                Trim(trailing_ - context);
                Write();
                commons_ = trailing_ - context;
                in_hunk_ = false;
            }
            return;
        }
        if (!in_hunk_) {
            const std::size_t before = std::min(context, commons_);
            hunk_old_ = old_at_ - before;
            hunk_new_ = new_at_ - before;
            runs_.clear();
            if (before > 0)
                runs_.push_back({Edit::common, before});
            in_hunk_ = true;
        }
        Add(edit);
        trailing_ = 0;
        if (edit == Edit::remove)
            ++old_at_;
        else
            ++new_at_;
    }

    void Finish() {
        if (!in_hunk_)
            return;
        Trim(trailing_ - std::min<std::size_t>(trailing_, kDiffContextLines));
        Write();
        in_hunk_ = false;
    }

private:
    struct Run {
        Edit edit;
        std::size_t count;
    };

    void Add(Edit edit) {
        if (!runs_.empty() && runs_.back().edit == edit)
            ++runs_.back().count;
        else
            runs_.push_back({edit, 1});
    }

    // Leaves out the last `count` steps, which are common lines.
    void Trim(std::size_t count) {
        if (count > 0)
            runs_.back().count -= count;
    }

    void Write() {
        std::size_t old_count = 0;
        std::size_t new_count = 0;
        for (const Run& run : runs_) {
            old_count += run.edit != Edit::add ? run.count : 0;
            new_count += run.edit != Edit::remove ? run.count : 0;
        }
        out_.Colored(kCyan, "@@ -" + Range(hunk_old_, old_count) + " +" +
                                Range(hunk_new_, new_count) + " @@");
        std::size_t old_line = hunk_old_;
        std::size_t new_line = hunk_new_;
        for (const Run& run : runs_) {
            for (std::size_t k = 0; k < run.count; ++k) {
                if (run.edit == Edit::common) {
                    out_.Content(kReset, ' ', old_lines_.Shown(old_line++));
                    ++new_line;
                } else if (run.edit == Edit::remove) {
                    out_.Content(kRed, '-', old_lines_.Shown(old_line++));
                } else {
                    out_.Content(kGreen, '+', new_lines_.Shown(new_line++));
                }
            }
        }
    }

    const LineIndex& old_lines_;
    const LineIndex& new_lines_;
    DiffOutput& out_;
    std::size_t old_at_ = 0; // old lines before the next step
    std::size_t new_at_ = 0;
    bool in_hunk_ = false;
    std::size_t commons_ = 0;  // common lines in a row before the next step, outside a hunk
    std::size_t trailing_ = 0; // common lines since the hunk's last change
    std::size_t hunk_old_ = 0; // first old line of the hunk (or the lines before it)
    std::size_t hunk_new_ = 0;
    std::vector<Run> runs_;
};

// The edit script of two texts, with the removals of each change before its
// additions.  Equal lines are followed one by one; where they part, the
// nearest place from which a run of equal lines goes on (or both texts end)
// closes a region, and only that region is searched for its shortest edit
// script.  Time and memory stay in proportion to the texts, however many
// changes they hold.
class EditScript {
public:
    EditScript(const LineIndex& old_lines, const LineIndex& new_lines, HunkWriter& out)
        : old_(old_lines), new_(new_lines), out_(out) {}

    void Run() {
        const std::size_t old_size = old_.size();
        const std::size_t new_size = new_.size();
        // Lines equal at both ends need no search.
        std::size_t prefix = 0;
        while (prefix < old_size && prefix < new_size && old_[prefix] == new_[prefix])
            ++prefix;
        std::size_t suffix = 0;
        while (suffix < old_size - prefix && suffix < new_size - prefix &&
               old_[old_size - 1 - suffix] == new_[new_size - 1 - suffix])
            ++suffix;
        old_end_ = old_size - suffix;
        new_end_ = new_size - suffix;
        for (std::size_t k = 0; k < prefix; ++k)
            Common();
        std::size_t i = prefix;
        std::size_t j = prefix;
        while (i < old_end_ || j < new_end_) {
            if (i < old_end_ && j < new_end_ && old_[i] == new_[j]) {
                Common();
                ++i;
                ++j;
                continue;
            }
            const Offsets region = Region(i, j, RegionEnd(i, j));
            i += region.old_lines;
            j += region.new_lines;
        }
        for (std::size_t k = 0; k < suffix; ++k)
            Common();
        Flush();
    }

private:
    // Equal lines in a row that end a region.
    static constexpr std::size_t kSyncRun = 2 * kDiffContextLines + 1;
    // How far (old and new lines together) the texts are searched for the
    // place where they are in step again.  A change that reaches farther is
    // searched in a region of kMaxRegion lines, taken up to its last common
    // line; so are texts that have nothing in common.
    static constexpr std::size_t kSyncReach = 64;
    static constexpr std::size_t kMaxRegion = 400;

    struct Offsets {
        std::size_t old_lines;
        std::size_t new_lines;
        bool in_step = true; // the texts are in step again after the region
    };

    bool Synchronised(std::size_t i, std::size_t j) const {
        for (std::size_t t = 0; t < kSyncRun; ++t, ++i, ++j) {
            if (i == old_end_ || j == new_end_)
                return i == old_end_ && j == new_end_;
            if (old_[i] != new_[j])
                return false;
        }
        return true;
    }

    // The region from lines i and j on: the fewest lines, old and new
    // together, after which the texts are in step again.
    Offsets RegionEnd(std::size_t i, std::size_t j) const {
        const std::size_t old_left = old_end_ - i;
        const std::size_t new_left = new_end_ - j;
        const std::size_t reach = std::min(old_left + new_left, kSyncReach);
        for (std::size_t k = 1; k <= reach; ++k) {
            const std::size_t first = k > new_left ? k - new_left : 0;
            for (std::size_t a = first; a <= std::min(k, old_left); ++a) {
                if (Synchronised(i + a, j + k - a))
                    return {a, k - a};
            }
        }
        return {std::min(old_left, kMaxRegion / 2), std::min(new_left, kMaxRegion / 2), false};
    }

    // The shortest edit script of the region from lines i and j on.  A
    // region that ends before the texts are in step again is taken only up to
    // its last common line, so that the next one starts where the texts
    // agree; returns the lines taken.
    Offsets Region(std::size_t i, std::size_t j, Offsets region) {
        if (region.old_lines == 0 || region.new_lines == 0) {
            removes_ += region.old_lines;
            adds_ += region.new_lines;
            return region;
        }
        std::vector<std::string_view> old_part;
        std::vector<std::string_view> new_part;
        for (std::size_t k = 0; k < region.old_lines; ++k)
            old_part.push_back(old_[i + k]);
        for (std::size_t k = 0; k < region.new_lines; ++k)
            new_part.push_back(new_[j + k]);
        dtl::Diff<std::string_view> diff(old_part, new_part, true);
        diff.compose();
        const auto script = diff.getSes().getSequence();
        std::size_t end = script.size();
        if (!region.in_step) {
            std::size_t last_common = script.size();
            for (std::size_t k = 0; k < script.size(); ++k)
                if (script[k].second.type == dtl::SES_COMMON)
                    last_common = k;
            if (last_common < script.size())
                end = last_common + 1;
        }
        Offsets taken{0, 0};
        for (std::size_t k = 0; k < end; ++k) {
            const dtl::edit_t type = script[k].second.type;
            if (type == dtl::SES_COMMON) {
                Common();
            } else if (type == dtl::SES_DELETE) {
                ++removes_;
            } else {
                ++adds_;
            }
            taken.old_lines += type != dtl::SES_ADD;
            taken.new_lines += type != dtl::SES_DELETE;
        }
        return taken;
    }

    // The removals and additions of a change go out when the change ends,
    // the removals first, also when the change spans several regions.
    void Flush() {
        for (; removes_ > 0; --removes_)
            out_.Step(Edit::remove);
        for (; adds_ > 0; --adds_)
            out_.Step(Edit::add);
    }

    void Common() {
        Flush();
        out_.Step(Edit::common);
    }

    const LineIndex& old_;
    const LineIndex& new_;
    HunkWriter& out_;
    std::size_t old_end_ = 0;
    std::size_t new_end_ = 0;
    std::size_t removes_ = 0; // of the change going on
    std::size_t adds_ = 0;
};

// The whole diff into `out`; returns what was not handed to a stream.
std::string Diff(std::string_view old_text, std::string_view new_text, std::string_view path,
                 DiffColor color, std::ostream* stream) {
    if (old_text == new_text)
        return {};
    DiffOutput out(color == DiffColor::always, stream);
    out.Colored(kBold, "--- " + DiffHeaderName("a/", path));
    out.Colored(kBold, "+++ " + DiffHeaderName("b/", path));
    const LineIndex old_lines(old_text);
    const LineIndex new_lines(new_text);
    HunkWriter hunks(old_lines, new_lines, out);
    EditScript(old_lines, new_lines, hunks).Run();
    hunks.Finish();
    return out.Finish();
}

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
    return Diff(old_text, new_text, path, color, nullptr);
}

void WriteUnifiedDiff(std::ostream& out, std::string_view old_text, std::string_view new_text,
                      std::string_view path, DiffColor color) {
    Diff(old_text, new_text, path, color, &out);
}

} // namespace vornel
