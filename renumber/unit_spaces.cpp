#include "renumber/unit_spaces.h"

#include "fortran/characters.h"
#include "fortran/columns.h"
#include "fortran/unit_classifiers.h"
#include "fortran/unit_depth.h"
#include "renumber/label_references.h"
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
    if (name.empty() || !fortran::is_letter(name[0])) {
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

} // namespace

class UnitFinder::Tracker : public UnitTracker {
    using UnitTracker::UnitTracker;
};

UnitFinder::UnitFinder(UnitSpaces& spaces, SourceForm form)
    : spaces_(spaces), tracker_(std::make_unique<Tracker>(spaces)), form_(form) {}

UnitFinder::~UnitFinder() = default;

void UnitFinder::add(const fortran::LogicalLine& line) {
    if (!line.is_statement || line.lines.empty()) {
        return;
    }
    const bool fixed = form_ == SourceForm::fixed;
    const fortran::PhysicalLine& initial = line.lines.front();
    bool first = true;
    for (const fortran::StatementSpan& span : line.statements) {
        // The statement as the classifiers read it: TABs as blanks, each
        // line's piece without its trailing blanks, a free-form piece after
        // a line break without "&" set off by a blank; the first statement
        // of the line with its label in front (in fixed form the label
        // field and column 6, the D of a debug line read as code a blank).
        statement_.clear();
        if (first) {
            std::size_t from = 0;
            if (!fixed) {
                from = std::min(initial.text.find_first_not_of(" \t"), initial.code_begin);
            }
            statement_.assign(initial.text.substr(from, initial.code_begin - from));
            if (fixed && !statement_.empty() && (statement_[0] == 'D' || statement_[0] == 'd')) {
                statement_[0] = BLANK;
            }
        }
        std::size_t line_number =
            span.begin < line.origin.size() ? line.origin[span.begin].line : 0;
        for (std::size_t at = span.begin; at < span.end; ++at) {
            const fortran::CharOrigin& origin = line.origin[at];
            if (origin.column == 0) {
                continue; // the blanks a line ending inside a constant is read with
            }
            if (origin.line != line_number) {
                line_number = origin.line;
                trim_trailing_blanks();
                if (!fixed && !continues_after_ampersand(line, origin.line)) {
                    statement_ += BLANK;
                }
            }
            statement_ += line.text[at] == TAB ? BLANK : line.text[at];
        }
        trim_trailing_blanks();
        if (statement_.size() > fortran::LOGICAL_LINE_LENGTH) {
            statement_.resize(fortran::LOGICAL_LINE_LENGTH);
        }
        if (statement_.find_first_not_of(BLANK) == std::string::npos) {
            continue;
        }
        const int first_line = static_cast<int>(initial.number);
        const int unit = tracker_->unit_of_statement(statement_, first_line);
        if (first) {
            spaces_.assign_lines(first_line, unit);
        }
        first = false;
    }
}

void UnitFinder::trim_trailing_blanks() {
    while (!statement_.empty() && statement_.back() == BLANK) {
        statement_.pop_back();
    }
}

bool UnitFinder::continues_after_ampersand(const fortran::LogicalLine& line,
                                           std::size_t line_number) {
    for (const fortran::PhysicalLine& physical : line.lines) {
        if (physical.number == line_number) {
            const std::size_t first = physical.text.find_first_not_of(" \t");
            return first != std::string_view::npos && physical.text[first] == '&';
        }
    }
    return false;
}

void UnitFinder::finish() {}

bool find_unit_spaces(SourceReader& source, bool fixed_form, bool debug_lines_as_comments,
                      UnitSpaces& spaces, int line_length) {
    UnitFinder finder(spaces, fixed_form ? SourceForm::fixed : SourceForm::free);
    if (!read_logical_lines(source,
                            reader_settings(fixed_form, debug_lines_as_comments, line_length),
                            fortran::DEFAULT_WINDOW_BYTES,
                            [&](const fortran::LogicalLine& line) { finder.add(line); })) {
        return false;
    }
    finder.finish();
    return true;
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
