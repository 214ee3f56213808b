#include "fortran/source_reader.h"

#include "fortran/characters.h"
#include "fortran/constants.h"
#include "fortran/line_kinds.h"

#include <algorithm>
#include <utility>

namespace vornel::fortran {

namespace {

constexpr std::size_t LABEL_FIELD_WIDTH = FIXED_LABEL_FIELD_END;
constexpr std::size_t FIRST_STATEMENT_BYTE = FIXED_CONTINUATION_COLUMN; // without TAB
constexpr int LABEL_MODULUS = 100000; // a label has at most five digits

bool only_blanks_and_tabs(std::string_view text) {
    return std::all_of(text.begin(), text.end(), is_blank_or_tab);
}

bool ends_with_backslash(std::string_view text) {
    const std::size_t last = text.find_last_not_of(" \t");
    return last != std::string_view::npos && text[last] == '\\';
}

// Fixed form: "!$", "c$" or "*$" in columns 1-2 and a label field of blanks
// and digits after it (a TAB ends it): an OpenMP conditional line.  "!$omp"
// and the like are directives, comments here.
bool is_fixed_conditional_line(std::string_view text) {
    if (text.size() < 2 || text[1] != '$' ||
        std::string_view("!cC*").find(text[0]) == std::string_view::npos) {
        return false;
    }
    for (std::size_t i = 2; i < text.size() && i < FIRST_STATEMENT_BYTE; ++i) {
        if (text[i] == TAB) {
            return true;
        }
        if (text[i] != ' ' && !is_digit(text[i]) && i + 1 < FIRST_STATEMENT_BYTE) {
            return false;
        }
    }
    return true;
}

// Free form: "!$" as the first characters other than blanks, followed by a
// blank, a TAB, an "&" or nothing.  The index after the sentinel, or
// NO_POSITION.
std::size_t free_conditional_end(std::string_view text, std::size_t first) {
    if (first + 1 >= text.size() || text[first] != '!' || text[first + 1] != '$') {
        return NO_POSITION;
    }
    const std::size_t after = first + 2;
    if (after < text.size() && !is_blank_or_tab(text[after]) && text[after] != '&') {
        return NO_POSITION;
    }
    return after;
}

// The label read from bytes [from, to) of a line, those before `blanked`
// read as blanks: the first digit starts it, blanks between digits do not
// count, anything else ends it; of more than five digits the last five count.
StatementLabel read_label(const PhysicalLine& line, std::size_t from, std::size_t to,
                          std::size_t blanked, bool blanks_inside) {
    StatementLabel label;
    std::size_t first = from;
    while (first < to && (first < blanked || line.text[first] == ' ')) {
        ++first;
    }
    if (first >= to || !is_digit(line.text[first])) {
        return label;
    }
    std::size_t last = first;
    int number = 0;
    for (std::size_t i = first; i < to; ++i) {
        const char c = line.text[i];
        if (is_digit(c)) {
            number = (number * 10 + (c - '0')) % LABEL_MODULUS;
            last = i;
        } else if (c != ' ' || !blanks_inside) {
            break;
        }
    }
    label.number = number;
    label.first = {line.number, first + 1};
    label.length = last - first + 1;
    return label;
}

} // namespace

const ConstantSpan* LogicalLine::constant_at(std::size_t at) const {
    const auto after = std::upper_bound(
        constants.begin(), constants.end(), at,
        [](std::size_t index, const ConstantSpan& span) { return index < span.begin; });
    if (after == constants.begin()) {
        return nullptr;
    }
    const ConstantSpan& span = *(after - 1);
    return at < span.end ? &span : nullptr;
}

SourceReader::SourceReader(std::string_view text, ReaderSettings settings)
    : source_(text), settings_(settings) {}

bool SourceReader::take(Taken& taken) {
    if (!ahead_.empty()) {
        taken = std::move(ahead_.back());
        ahead_.pop_back();
        return true;
    }
    if (pos_ >= source_.size()) {
        return false;
    }
    PhysicalLine line;
    line.number = ++line_number_;
    line.offset = pos_;
    std::size_t end = pos_;
    while (end < source_.size() && source_[end] != '\n' &&
           !(source_[end] == '\r' && (end + 1 == source_.size() || source_[end + 1] == '\n' ||
                                      settings_.lone_cr_ends_line))) {
        ++end;
    }
    line.text = source_.substr(pos_, end - pos_);
    std::size_t end_length = 0;
    if (end < source_.size()) {
        end_length =
            source_[end] == '\r' && end + 1 < source_.size() && source_[end + 1] == '\n' ? 2 : 1;
    }
    line.line_end = source_.substr(end, end_length);
    pos_ = end + end_length;
    taken = Taken{};
    taken.line = line;
    classify(taken);
    return true;
}

void SourceReader::classify(Taken& taken) {
    PhysicalLine& line = taken.line;
    const std::string_view text = line.text;
    if (preprocessor_continues_ || is_preprocessor_line(text)) {
        line.kind = PhysicalLineKind::preprocessor;
        preprocessor_continues_ = ends_with_backslash(text);
        return;
    }
    if (settings_.form == SourceForm::fixed) {
        std::string blanked_text;
        std::string_view code = text;
        if (is_fixed_conditional_line(text)) {
            if (!settings_.conditional_lines_as_code) {
                line.kind = PhysicalLineKind::comment;
                return;
            }
            taken.blanked = 2;
        } else if (is_debug_line(text)) {
            if (!settings_.debug_lines_as_code) {
                line.kind = PhysicalLineKind::debug;
                return;
            }
            taken.blanked = 1;
        }
        if (taken.blanked > 0) {
            blanked_text.assign(text);
            blanked_text.replace(0, taken.blanked, taken.blanked, ' ');
            code = blanked_text;
        }
        if (is_fixed_form_comment_line(code, false)) {
            line.kind =
                only_blanks_and_tabs(code) ? PhysicalLineKind::blank : PhysicalLineKind::comment;
            return;
        }
        line.kind = is_fixed_form_continuation_line(code) ? PhysicalLineKind::continuation
                                                          : PhysicalLineKind::initial;
        return;
    }
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        line.kind = PhysicalLineKind::blank;
        return;
    }
    if (text[first] == '!') {
        const std::size_t after = free_conditional_end(text, first);
        if (after == NO_POSITION || !settings_.conditional_lines_as_code ||
            only_blanks_and_tabs(text.substr(after))) {
            line.kind = PhysicalLineKind::comment;
            return;
        }
        taken.blanked = after;
    }
    line.kind = free_continues_ ? PhysicalLineKind::continuation : PhysicalLineKind::initial;
}

std::size_t SourceReader::scan(LogicalLine& logical, bool record, bool hold_last_quote) {
    ScanState state = state_;
    const std::string_view text = logical.text;
    std::size_t comment = NO_POSITION;
    std::size_t i = state.scanned;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (state.hollerith_left > 0) {
            const std::size_t step = std::min(state.hollerith_left, text.size() - i);
            state.hollerith_left -= step;
            i += step - 1;
            if (state.hollerith_left == 0 && record) {
                logical.constants.push_back({state.open_begin, i + 1, ConstantKind::hollerith});
            }
            continue;
        }
        if (state.quote != 0) {
            if (c == state.quote) {
                if (i + 1 < text.size() && text[i + 1] == state.quote) {
                    ++i; // a doubled quote stands for one
                    continue;
                }
                if (i + 1 == text.size() && hold_last_quote) {
                    break;
                }
                state.quote = 0;
                if (record) {
                    logical.constants.push_back({state.open_begin, i + 1, ConstantKind::character});
                }
            }
            continue;
        }
        if (is_quote(c)) {
            state.quote = c;
            state.open_begin = i;
        } else if (c == '!') {
            comment = i;
            break;
        } else if (c == ';') {
            if (record) {
                logical.statements.push_back({state.statement_begin, i});
            }
            state.statement_begin = i + 1;
        } else if (is_digit(c)) {
            std::size_t count = 0;
            const std::size_t h =
                hollerith_marker(text, state.statement_begin, i, settings_.form, count);
            if (h != NO_POSITION) {
                state.open_begin = i;
                state.hollerith_left = count;
                i = h;
            }
        }
    }
    if (record) {
        state.scanned = i;
        state_ = state;
    }
    return comment;
}

std::size_t SourceReader::append_code(LogicalLine& logical, PhysicalLine& line, std::size_t from,
                                      std::size_t to, bool runs_on) {
    const std::size_t start = logical.text.size();
    logical.text.append(line.text.substr(from, to - from));
    const std::size_t comment = scan(logical, false);
    std::size_t end = to;
    if (comment != NO_POSITION) {
        end = from + (comment - start);
        line.comment_begin = end;
    }
    if (settings_.form == SourceForm::free) {
        std::size_t last = end;
        while (last > from && is_blank_or_tab(line.text[last - 1])) {
            --last;
        }
        free_continues_ = last > from && line.text[last - 1] == '&';
        if (free_continues_) {
            end = last - 1;
        }
    }
    logical.text.resize(start + (end - from));
    for (std::size_t i = from; i < end; ++i) {
        logical.origin.push_back({line.number, i + 1});
    }
    // In free form a line that a "&" continues runs on after its text.
    // A "!" comment ends a fixed-form line's text before its last column.
    scan(logical, true,
         settings_.form == SourceForm::free ? free_continues_ : runs_on && comment == NO_POSITION);
    line.code_begin = from;
    line.code_end = end;
    return end;
}

void SourceReader::append_fixed(LogicalLine& logical, Taken& taken, bool initial) {
    PhysicalLine& line = taken.line;
    const std::string_view text = line.text;
    // The label field ends at column 5 or at a TAB in columns 1-6.
    std::size_t label_end = std::min(text.size(), LABEL_FIELD_WIDTH);
    std::size_t statement_begin = std::min(text.size(), FIRST_STATEMENT_BYTE);
    for (std::size_t i = taken.blanked; i < text.size() && i < FIRST_STATEMENT_BYTE; ++i) {
        if (text[i] == TAB) {
            label_end = i;
            statement_begin = i + 1 < text.size() && is_nonzero_digit(text[i + 1]) ? i + 2 : i + 1;
            break;
        }
    }
    std::size_t statement_end = text.size();
    if (settings_.fixed_line_length > 0) {
        const auto field = static_cast<std::size_t>(
            std::max(settings_.fixed_line_length - FIXED_CONTINUATION_COLUMN, 0));
        if (text.size() - statement_begin > field) {
            statement_end = statement_begin + field;
            line.ignored_begin = statement_end;
        }
    }
    if (initial) {
        logical.label = read_label(line, 0, label_end, taken.blanked, true);
    }
    const bool runs_on = settings_.fixed_line_length <= 0 ||
                         statement_end - statement_begin ==
                             static_cast<std::size_t>(std::max(
                                 settings_.fixed_line_length - FIXED_CONTINUATION_COLUMN, 0));
    const std::size_t end = append_code(logical, line, statement_begin, statement_end, runs_on);
    if (settings_.fixed_line_length > 0 && (state_.quote != 0 || state_.hollerith_left > 0)) {
        // A constant goes on past the line's end: a compiler reads the line
        // padded with blanks to its last column.
        const std::size_t used = FIRST_STATEMENT_BYTE + (end - statement_begin);
        const auto last = static_cast<std::size_t>(settings_.fixed_line_length);
        if (used < last) {
            logical.text.append(last - used, ' ');
            logical.origin.insert(logical.origin.end(), last - used, CharOrigin{line.number, 0});
            scan(logical, true);
        }
    }
}

void SourceReader::append_free(LogicalLine& logical, Taken& taken, bool initial) {
    PhysicalLine& line = taken.line;
    const std::string_view text = line.text;
    std::size_t limit = text.size();
    if (settings_.free_line_length > 0 &&
        text.size() > static_cast<std::size_t>(settings_.free_line_length)) {
        limit = static_cast<std::size_t>(settings_.free_line_length);
        line.ignored_begin = limit;
    }
    std::size_t begin = std::min(taken.blanked, limit);
    const std::size_t first = std::min(limit, text.find_first_not_of(" \t", begin));
    if (initial) {
        begin = first;
        std::size_t digits = first;
        while (digits < limit && is_digit(text[digits])) {
            ++digits;
        }
        if (digits > first && (digits == limit || is_blank_or_tab(text[digits]))) {
            logical.label = read_label(line, first, digits, 0, false);
            begin = digits;
        }
    }
    if (first < limit && text[first] == '&' && (!initial || begin == first)) {
        begin = first + 1; // a leading "&" continues the line before
    }
    append_code(logical, line, begin, limit, false);
}

void SourceReader::finish(LogicalLine& logical) {
    const std::size_t size = logical.text.size();
    if (state_.quote != 0 && state_.scanned < size) {
        scan(logical, true); // a quote held for a continuation that did not come
    }
    if (state_.quote != 0 || state_.hollerith_left > 0) {
        logical.constants.push_back(
            {state_.open_begin, size,
             state_.quote != 0 ? ConstantKind::character : ConstantKind::hollerith});
        logical.ends_in_constant = true;
    }
    logical.statements.push_back({state_.statement_begin, size});
    const std::string_view text = logical.text;
    logical.statements.erase(std::remove_if(logical.statements.begin(), logical.statements.end(),
                                            [text](const StatementSpan& span) {
                                                return only_blanks_and_tabs(
                                                    text.substr(span.begin, span.end - span.begin));
                                            }),
                             logical.statements.end());
}

bool SourceReader::next(LogicalLine& logical) {
    logical.lines.clear();
    logical.is_statement = false;
    logical.text.clear();
    logical.origin.clear();
    logical.constants.clear();
    logical.statements.clear();
    logical.label = {};
    logical.ends_in_constant = false;
    Taken taken;
    if (!take(taken)) {
        return false;
    }
    if (!taken.line.is_code()) {
        logical.lines.push_back(taken.line);
        return true;
    }
    logical.is_statement = true;
    state_ = {};
    const bool fixed = settings_.form == SourceForm::fixed;
    if (fixed) {
        append_fixed(logical, taken, true);
    } else {
        append_free(logical, taken, true);
    }
    logical.lines.push_back(taken.line);
    if (fixed) {
        // Comment lines may stand between a line and its continuation; those
        // after the statement's last line are not its own.
        std::vector<Taken> between;
        while (take(taken)) {
            if (!taken.line.is_code()) {
                between.push_back(std::move(taken));
                continue;
            }
            if (taken.line.kind != PhysicalLineKind::continuation) {
                between.push_back(std::move(taken));
                break;
            }
            for (Taken& comment : between) {
                logical.lines.push_back(comment.line);
            }
            between.clear();
            append_fixed(logical, taken, false);
            logical.lines.push_back(taken.line);
        }
        ahead_.assign(std::make_move_iterator(between.rbegin()),
                      std::make_move_iterator(between.rend()));
    } else {
        while (free_continues_ && take(taken)) {
            if (taken.line.is_code()) {
                append_free(logical, taken, false);
            }
            logical.lines.push_back(taken.line);
        }
        free_continues_ = false;
    }
    finish(logical);
    return true;
}

std::vector<LogicalLine> read_logical_lines(std::string_view text, const ReaderSettings& settings) {
    std::vector<LogicalLine> lines;
    SourceReader reader(text, settings);
    LogicalLine line;
    while (reader.next(line)) {
        lines.push_back(std::move(line));
        line = LogicalLine{};
    }
    return lines;
}

std::size_t conditional_sentinel_column(const PhysicalLine& line, SourceForm form) {
    if (!line.is_code()) {
        return 0;
    }
    const std::string_view text = line.text;
    if (form == SourceForm::fixed) {
        // A code line with one of these in column 1 is a conditional line.
        return text.size() >= 2 && text[1] == '$' &&
                       std::string_view("!cC*").find(text[0]) != std::string_view::npos
                   ? 1
                   : 0;
    }
    // A free-form code line that begins with "!" is a conditional line.
    const std::size_t first = text.find_first_not_of(" \t");
    return first != std::string_view::npos && text[first] == '!' ? first + 1 : 0;
}

bool holds_conditional_lines(std::string_view text, ReaderSettings settings) {
    settings.conditional_lines_as_code = true;
    SourceReader reader(text, settings);
    LogicalLine line;
    while (reader.next(line)) {
        for (const PhysicalLine& physical : line.lines) {
            if (conditional_sentinel_column(physical, settings.form) != 0) {
                return true;
            }
        }
    }
    return false;
}

} // namespace vornel::fortran
