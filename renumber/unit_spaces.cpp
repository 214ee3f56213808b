#include "renumber/unit_spaces.h"

#include "fortran/columns.h"
#include "fortran/unit_classifiers.h"
#include "fortran/unit_depth.h"
#include "renumber/line_kind.h"
#include "renumber/renumber_log.h"
#include "renumber/source_line.h"
#include "renumber/source_reader.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace vornel::renumber {

int UnitSpaces::unit_of_line(int line_number) const {
    if (runs_.empty()) {
        return 0;
    }
    if (cursor_ >= runs_.size() || runs_[cursor_].first_line > line_number) {
        const auto after =
            std::upper_bound(runs_.begin(), runs_.end(), line_number,
                             [](int line, const Run& run) { return line < run.first_line; });
        cursor_ = after == runs_.begin() ? 0 : static_cast<std::size_t>(after - runs_.begin()) - 1;
    }
    while (cursor_ + 1 < runs_.size() && runs_[cursor_ + 1].first_line <= line_number) {
        ++cursor_;
    }
    return runs_[cursor_].unit;
}

int UnitSpaces::open_unit(int kind, std::string name, int first_line) {
    units_.push_back({kind, std::move(name), first_line});
    return unit_count() - 1;
}

void UnitSpaces::assign_lines(int first_line, int unit) {
    if (!runs_.empty()) {
        // A line holding several statements stays with the unit of its first.
        if (runs_.back().unit == unit || runs_.back().first_line >= first_line) {
            return;
        }
    }
    runs_.push_back({first_line, unit});
}

namespace {

// The words a unit header can begin with: its keyword or a prefix of it.
constexpr std::string_view HEADER_FIRST_WORDS[] = {
    "PROGRAM", "MODULE",    "BLOCK",     "BLOCKDATA", "SUBROUTINE", "FUNCTION", "RECURSIVE",
    "PURE",    "ELEMENTAL", "IMPURE",    "INTEGER",   "REAL",       "DOUBLE",   "DOUBLEPRECISION",
    "COMPLEX", "LOGICAL",   "CHARACTER", "TYPE",
};
constexpr std::size_t LONGEST_HEADER_WORD = 15; // DOUBLEPRECISION

bool is_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The first word of a statement, its label skipped, is one a header can
// begin with.  Most statements are told apart by it, so it is looked at
// before the whole statement is.
bool may_be_header(std::string_view statement) {
    std::size_t at = 0;
    while (at < statement.size() && (statement[at] == BLANK || is_digit(statement[at]))) {
        ++at;
    }
    char word[LONGEST_HEADER_WORD];
    std::size_t length = 0;
    for (; at < statement.size() && is_letter(statement[at]); ++at) {
        if (length == LONGEST_HEADER_WORD) {
            return false;
        }
        word[length++] = to_upper(statement[at]);
    }
    const std::string_view first(word, length);
    if (std::find(std::begin(HEADER_FIRST_WORDS), std::end(HEADER_FIRST_WORDS), first) ==
        std::end(HEADER_FIRST_WORDS)) {
        return false;
    }
    // The classifier also finds keywords inside strings.
    return statement.find('\'') == std::string_view::npos &&
           statement.find('"') == std::string_view::npos;
}

// True when the statement, after its label, begins with `word` (capitals)
// in either case.  Every statement that the body rules take for CONTAINS or
// INTERFACE passes this test.
bool begins_with_word(std::string_view statement, std::string_view word) {
    std::size_t at = 0;
    while (at < statement.size() && (statement[at] == BLANK || is_digit(statement[at]))) {
        ++at;
    }
    if (statement.size() - at < word.size()) {
        return false;
    }
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (to_upper(statement[at + i]) != word[i]) {
            return false;
        }
    }
    return true;
}

bool opens_unit(const fortran::UnitHeader& header) {
    if (header.header_kind == fortran::HeaderKind::block_data) {
        return true;
    }
    // A name that is no name (PROGRAM = 1 assigns to a variable) opens nothing.
    const std::string& name = header.header_name;
    if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) {
        return false;
    }
    if (header.header_kind == fortran::HeaderKind::module) {
        // MODULE PROCEDURE, MODULE SUBROUTINE and MODULE FUNCTION name module
        // procedures, not modules.
        std::string word = name;
        std::transform(word.begin(), word.end(), word.begin(), to_upper);
        return word != "PROCEDURE" && word != "SUBROUTINE" && word != "FUNCTION";
    }
    return true;
}

// Follows the statements of a source and tells, for each, the unit it
// belongs to.  The depth rules are the splitting engine's unit scanner's own
// (step_unit_body): a unit runs from its first statement to the END that
// closes it; a header after INTERFACE, CONTAINS or the END of a contained
// procedure opens a contained procedure (or an interface body), which its own
// END closes.
// One rule is added: a header where only the unit's own statements can stand
// (no procedure or interface block open; where a contained procedure may
// begin, a header of anything else) means that the unit's END went
// unrecognised, and opens the next unit.
class UnitTracker {
public:
    explicit UnitTracker(UnitSpaces& spaces) : spaces_(spaces) {}

    int unit_of_statement(std::string_view statement, int first_line);

private:
    int open_top_unit(const fortran::UnitHeader& header, int first_line);

    UnitSpaces& spaces_;
    bool in_unit_ = false;
    fortran::ScanDepths depths_;
    std::vector<int> open_; // the unit, then its open contained procedures
};

int UnitTracker::open_top_unit(const fortran::UnitHeader& header, int first_line) {
    const int unit =
        spaces_.open_unit(static_cast<int>(header.header_kind), header.header_name, first_line);
    open_.assign(1, unit);
    depths_ = fortran::ScanDepths{};
    in_unit_ = true;
    return unit;
}

int UnitTracker::unit_of_statement(std::string_view statement, int first_line) {
    if (!in_unit_) {
        return open_top_unit(fortran::classify_unit_header(statement), first_line);
    }
    const bool header_was_expected = depths_.header_expected;
    const int contained_before = depths_.contained_depth;
    fortran::UnitHeader header;
    const fortran::EndCode end_code = fortran::classify_end_statement(statement);
    // Most statements change no depth: those are told by their first word
    // before the body rules look at them.
    const bool plain = end_code == fortran::EndCode::other && !depths_.header_expected &&
                       !begins_with_word(statement, "CONTAINS") &&
                       !begins_with_word(statement, "INTERFACE") &&
                       !begins_with_word(statement, "ABSTRACT");
    switch (plain ? fortran::BodyStep::other
                  : fortran::step_unit_body(statement, end_code, depths_, &header)) {
    case fortran::BodyStep::unit_end:
        in_unit_ = false;
        return open_.front();
    case fortran::BodyStep::procedure_end: {
        const int unit = open_.back();
        if (depths_.contained_depth < contained_before && open_.size() > 1) {
            open_.pop_back();
        }
        return unit;
    }
    case fortran::BodyStep::procedure_start: {
        const int unit =
            spaces_.open_unit(static_cast<int>(header.header_kind), header.header_name, first_line);
        open_.push_back(unit);
        return unit;
    }
    case fortran::BodyStep::other:
        break;
    default:
        return open_.back();
    }
    if (depths_.contained_depth == 0 && depths_.interface_depth == 0 && may_be_header(statement)) {
        // Where a subroutine or function would be contained, only a program,
        // module or block data header tells of a lost END.
        if (!header_was_expected) {
            header = fortran::classify_unit_header(statement);
        }
        if (opens_unit(header)) {
            return open_top_unit(header, first_line);
        }
    }
    return open_.back();
}

// Builds the statements of the source from its statement lines, by the
// rewrite pass's rules for comment, continuation and statement lines, and
// hands them to the tracker one by one.
class StatementBuilder {
public:
    StatementBuilder(UnitSpaces& spaces, bool fixed_form, bool debug_lines_as_comments,
                     int line_length)
        : spaces_(spaces), tracker_(spaces), fixed_form_(fixed_form),
          debug_lines_as_comments_(debug_lines_as_comments), line_length_(line_length) {}

    void add_line(std::string_view text, int line_number);
    // A line that the line rules take for a statement line; it may be changed.
    void add_statement_line(WorkingLine& line, int length, int line_number);
    void finish();

private:
    void append(const WorkingLine& line, int from, int to, bool separate);

    UnitSpaces& spaces_;
    UnitTracker tracker_;
    const bool fixed_form_;
    const bool debug_lines_as_comments_;
    const int line_length_;
    WorkingLine line_;
    bool continuation_state_ = false;
    bool have_statement_ = false;
    int statement_line_ = 0;
    std::string logical_;
};

void StatementBuilder::append(const WorkingLine& line, int from, int to, bool separate) {
    if (logical_.size() >= fortran::LOGICAL_LINE_LENGTH) {
        return; // nothing more is kept of the statement
    }
    const int comment = find_comment_start(line, from, to);
    if (comment > 0) {
        to = comment - 1;
    }
    // The piece without its trailing blanks, without a free-form "&" at its
    // end, and then without the TABs and blanks that stood before that.
    int end = to;
    while (end >= from && line.at(end) == BLANK) {
        --end;
    }
    if (!fixed_form_ && end >= from && line.at(end) == '&') {
        --end;
    }
    while (end >= from && fortran::is_blank_or_tab(line.at(end))) {
        --end;
    }
    // Where a unit begins and ends shows in a statement's first words.
    std::size_t room = fortran::LOGICAL_LINE_LENGTH - logical_.size();
    if (separate) {
        logical_ += BLANK;
        --room;
    }
    // Blanks after the line's end were trimmed: columns from..end are its own.
    if (end >= from && room > 0) {
        const std::size_t length = std::min(static_cast<std::size_t>(end - from + 1), room);
        const std::size_t at = logical_.size();
        logical_.append(line.text(), static_cast<std::size_t>(from - 1), length);
        std::replace(logical_.begin() + static_cast<std::ptrdiff_t>(at), logical_.end(), TAB,
                     BLANK);
    }
}

void StatementBuilder::add_line(std::string_view text, int line_number) {
    const FormFeedSplit split = split_form_feeds(text);
    line_.view(split.rest);
    const int length = code_length(line_, fixed_form_, line_length_);
    if (line_kind(line_, length, {fixed_form_, debug_lines_as_comments_},
                  !split.form_feeds.empty()) != LineKind::statement) {
        return;
    }
    add_statement_line(line_, length, line_number);
}

void StatementBuilder::add_statement_line(WorkingLine& line, int length, int line_number) {
    const LineClass kind = fixed_form_ ? classify_fixed_form_line(line, length)
                                       : classify_free_form_line(line, length, continuation_state_);
    if (kind.continuation && have_statement_) {
        int from = kind.statement_start;
        const bool joined = !fixed_form_ && line.at(from) == '&';
        if (joined) {
            ++from;
        }
        append(line, from, length, !fixed_form_ && !joined);
        return;
    }
    finish();
    have_statement_ = true;
    statement_line_ = line_number;
    logical_.clear();
    if (fixed_form_) {
        // The label field stays in the text, as the classifiers expect; the
        // D of a debug line taken for code is no part of its statement.
        if (!debug_lines_as_comments_ && (line.at(1) == 'D' || line.at(1) == 'd')) {
            line.put(1, BLANK);
        }
        append(line, 1, length, false);
    } else {
        append(line, kind.statement_start, length, false);
    }
}

void StatementBuilder::finish() {
    if (!have_statement_) {
        return;
    }
    have_statement_ = false;
    // Statements separated by ";" outside quotes, as the statement reader cuts them.
    std::size_t start = 0;
    bool first = true;
    // Most statements hold no ";" at all.
    const bool one_statement = logical_.find(';') == std::string::npos;
    while (start < logical_.size()) {
        std::size_t end = logical_.size();
        char quote = 0;
        for (std::size_t i = start; i < logical_.size() && !one_statement; ++i) {
            const char c = logical_[i];
            if (quote != 0) {
                if (c == quote) {
                    quote = 0;
                }
            } else if (is_quote(c)) {
                quote = c;
            } else if (c == ';') {
                end = i;
                break;
            }
        }
        const std::string_view statement = std::string_view(logical_).substr(start, end - start);
        if (statement.find_first_not_of(' ') != std::string_view::npos) {
            const int unit = tracker_.unit_of_statement(statement, statement_line_);
            if (first) {
                spaces_.assign_lines(statement_line_, unit);
                first = false;
            }
        }
        start = end + 1;
    }
}

} // namespace

class UnitFinder::Builder : public StatementBuilder {
    using StatementBuilder::StatementBuilder;
};

UnitFinder::UnitFinder(UnitSpaces& spaces, bool fixed_form, bool debug_lines_as_comments,
                       int line_length)
    : builder_(
          std::make_unique<Builder>(spaces, fixed_form, debug_lines_as_comments, line_length)) {}

UnitFinder::~UnitFinder() = default;

void UnitFinder::add_line(std::string_view text, int line_number) {
    builder_->add_line(text, line_number);
}

void UnitFinder::add_statement_line(WorkingLine& line, int code_length, int line_number) {
    builder_->add_statement_line(line, code_length, line_number);
}

void UnitFinder::finish() {
    builder_->finish();
}

bool find_unit_spaces(SourceReader& source, bool fixed_form, bool debug_lines_as_comments,
                      UnitSpaces& spaces, int line_length) {
    UnitFinder finder(spaces, fixed_form, debug_lines_as_comments, line_length);
    std::string text;
    int line_number = 0;
    for (;;) {
        const ReadResult read = source.read_source_line(text);
        if (read == ReadResult::end_of_file) {
            finder.finish();
            return true;
        }
        if (read == ReadResult::failure) {
            return false;
        }
        finder.add_line(text, ++line_number);
    }
}

std::string unit_heading(const ScopingUnit& unit) {
    static constexpr const char* KIND_WORDS[] = {"PROGRAM", "BLOCK DATA", "SUBROUTINE", "FUNCTION",
                                                 "MODULE"};
    std::string line = "--- ";
    line += unit.kind >= 0 && unit.kind <= 4 ? KIND_WORDS[unit.kind] : "PROGRAM";
    if (!unit.name.empty()) {
        line += ' ';
        line += unit.name;
    }
    line += " at Source Line (" + right_aligned(unit.first_line, 5) + ") ---";
    return line;
}

} // namespace vornel::renumber
