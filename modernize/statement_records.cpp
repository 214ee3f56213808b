/*
 * Reads Fortran source into a flat list of physical lines and a list of statement records that
 * carry labels, label references, scope and preprocessor branch. The reader delivers logical
 * lines; their physical lines are stored first, since later checks look text up in that list by
 * index. Branches and Scopes are running state fed in source order, so a record gets the numbers
 * in force where it stands. Comment lines that some compilation may read give records too, with
 * their numbers taken as jumps. Where a label's removal could change the meaning, the record is
 * marked for the later analysis.
 */
#include "modernize/statement_records.h"

#include "fortran/characters.h"
#include "fortran/label_finder.h"
#include "fortran/source_reader.h"
#include "fortran/statement_kinds.h"
#include "fortran/unit_classifiers.h"
#include "fortran/unit_depth.h"

#include <algorithm>
#include <string>

namespace vornel::modernize {

namespace {

// The reader counts lines from 1 and records count them from 0, so that a line indexes the stored
// lines directly. Columns keep counting from 1.
Position position_of(const fortran::CharOrigin& origin) {
    return {static_cast<int>(origin.line) - 1, static_cast<int>(origin.column)};
}

ReferenceKind reference_kind_of(fortran::ReferenceKind kind) {
    switch (kind) {
    case fortran::ReferenceKind::do_loop:
        return ReferenceKind::do_target;
    case fortran::ReferenceKind::assign:
        return ReferenceKind::assign;
    case fortran::ReferenceKind::format:
    case fortran::ReferenceKind::format_item:
        return ReferenceKind::format;
    // A kind not named here counts as a jump, so a reference is kept under a general kind and not
    // dropped.
    default:
        return ReferenceKind::jump;
    }
}

StatementKind statement_kind_of(fortran::StatementKeyword keyword) {
    switch (keyword) {
    case fortran::StatementKeyword::continue_statement:
        return StatementKind::continue_statement;
    case fortran::StatementKeyword::end_do:
        return StatementKind::end_do;
    case fortran::StatementKeyword::format:
        return StatementKind::format;
    case fortran::StatementKeyword::include:
        return StatementKind::include;
    case fortran::StatementKeyword::assigned_go_to:
        return StatementKind::assigned_go_to;
    // A labelled DO also comes out as other here; read_statement_records sets its kind once it
    // finds a DO target among the references.
    default:
        return StatementKind::other;
    }
}

// The preprocessor branches: each #if, #elif and #else opens a branch with
// a number of its own, #endif goes back to the branch around the
// conditional.  #include lines are noted.
class Branches {
public:
    void directive(std::string_view text, int line, SourceLineFacts& facts) {
        // Starts behind the "#" that the caller has checked for. Blanks may follow it, so "#
        // ifdef X" gives the name "ifdef".
        std::size_t at = 1;
        while (at < text.size() && fortran::is_blank_or_tab(text[at])) {
            ++at;
        }
        std::size_t end = at;
        while (end < text.size() && fortran::is_letter(text[end])) {
            ++end;
        }
        const std::string_view name = text.substr(at, end - at);
        if (name == "if" || name == "ifdef" || name == "ifndef") {
            // Numbers are not reused: #if gives 1, its #else 2, an #if nested there 3, and the
            // inner #endif returns to 2. Two statements with the same number are therefore in the
            // same branch, and 0 means outside any conditional.
            open_.push_back(++last_);
        } else if ((name == "elif" || name == "else") && !open_.empty()) {
            // The new number replaces the old one at the same depth, so one #endif closes the
            // conditional however many branches it had. Without an open conditional the directive
            // is ignored.
            open_.back() = ++last_;
        } else if (name == "endif" && !open_.empty()) {
            open_.pop_back();
        } else if (name == "include") {
            facts.preprocessor_includes.push_back(line);
        }
    }
    int current() const { return open_.empty() ? 0 : open_.back(); }

private:
    std::vector<int> open_;
    int last_ = 0;
};

// The scoping units: each program unit, and each procedure contained in one
// or declared in an interface body, sees labels of its own.
class Scopes {
public:
    explicit Scopes(SourceForm form) : form_(form) {}

    // The scope of the statements read so far (a new unit's before its first).
    int current() const { return unit_open_ ? open_.back() : next_; }

    // Takes one statement in source order and returns its scope. For a unit with one contained
    // procedure the unit's statements get 0, the procedure's get 1, the statements after it 0
    // again, and the next unit starts at 2. Skipping or repeating a statement would put the
    // depths, and so the later scopes, out of step.
    int enter(std::string_view statement) {
        if (!unit_open_) {
            unit_open_ = true;
            open_.assign(1, next_++);
            depths_ = {};
        }
        // Read before the step, so that the END of a procedure or unit still belongs to the scope
        // it closes.
        const int scope = open_.back();
        const fortran::EndCode end_code = fortran::classify_end_statement(statement, form_);
        switch (fortran::step_unit_body(statement, end_code, depths_)) {
        case fortran::BodyStep::unit_end:
            unit_open_ = false;
            break;
        case fortran::BodyStep::procedure_start:
            open_.push_back(next_++);
            // The opening statement of a procedure already belongs to the new scope, not to the
            // one around it.
            return open_.back();
        case fortran::BodyStep::procedure_end:
            // The bottom entry is the unit's own scope and stays until the unit ends.
            if (open_.size() > 1) {
                open_.pop_back();
            }
            break;
        default:
            break;
        }
        return scope;
    }

private:
    SourceForm form_;
    bool unit_open_ = false;
    std::vector<int> open_;
    int next_ = 0;
    fortran::ScanDepths depths_;
};

// The first and the character after the last of text[begin, end) that are
// not blanks.
std::pair<std::size_t, std::size_t> trimmed_span(const std::string& text, std::size_t begin,
                                                 std::size_t end) {
    // A span of nothing but blanks comes back with begin equal to end, which the caller takes as
    // no statement.
    while (begin < end && fortran::is_blank_or_tab(text[begin])) {
        ++begin;
    }
    while (end > begin && fortran::is_blank_or_tab(text[end - 1])) {
        --end;
    }
    return {begin, end};
}

// A comment line that an OpenMP compilation reads: a directive or a
// conditional line ("!$omp", "!$ ", and "c$", "*$" in column 1 of fixed
// form).
bool is_sentinel_line(std::string_view text, SourceForm form) {
    std::size_t at = 0;
    // In fixed form a "c", "C" or "*" in column 1 settles the answer: the line counts only if "$"
    // follows at once. The "!$" form is also accepted after leading blanks, in either source form.
    if (form == SourceForm::fixed && !text.empty() &&
        (text[0] == 'c' || text[0] == 'C' || text[0] == '*')) {
        return text.size() > 1 && text[1] == '$';
    }
    while (at < text.size() && fortran::is_blank_or_tab(text[at])) {
        ++at;
    }
    return text.compare(at, 2, "!$") == 0;
}

// Every number in such a line, or in a debug line read as a comment, may
// name a label when the line is compiled: each is taken as a jump from the
// line, so that its label stays and no loop around it is changed on a guess.
StatementRecord sentinel_record(std::string_view text, int line) {
    StatementRecord record;
    record.first_line = record.last_line = line;
    record.text_begin = record.text_end = {line, 1};
    // Starts at the second character because the one before is looked at. A digit straight after a
    // name character, as in "x10", does not begin a number.
    for (std::size_t at = 1; at < text.size();) {
        if (!fortran::is_digit(text[at]) || fortran::is_name_char(text[at - 1])) {
            ++at;
            continue;
        }
        std::size_t end = at;
        int number = 0;
        while (end < text.size() && fortran::is_digit(text[end])) {
            // Only six digits are added up, which keeps the int from overflowing. 1234567 stops at
            // 123456, which is above 99999 and so is passed over as no label.
            number = end - at < 6 ? number * 10 + (text[end] - '0') : number;
            ++end;
        }
        if (number > 0 && number <= 99999) {
            record.references.push_back({number,
                                         ReferenceKind::jump,
                                         {line, static_cast<int>(at) + 1},
                                         static_cast<int>(end - at)});
        }
        at = end;
    }
    return record;
}

// The first character after a label on its line is a "!" that begins a
// comment (in fixed form, anywhere but in column 6).
bool comment_after_label(const std::vector<SourceLine>& lines, const StatementRecord& record,
                         SourceForm form) {
    if (record.label_at.line < 0 ||
        static_cast<std::size_t>(record.label_at.line) >= lines.size()) {
        return false;
    }
    const std::string_view text = lines[static_cast<std::size_t>(record.label_at.line)].text;
    // The index of the character just behind the label: column 1 with length 2 gives 1 - 1 + 2 =
    // 2.
    std::size_t at = static_cast<std::size_t>(record.label_at.column - 1 + record.label_length);
    while (at < text.size() && fortran::is_blank_or_tab(text[at])) {
        ++at;
    }
    // Index 5 is column 6, where fixed form reads a mark of continuation and not the start of a
    // comment.
    return at < text.size() && text[at] == '!' && (form == SourceForm::free || at != 5);
}

// The first character after a DO's label and the comma that may follow it
// is a digit (on the label's line).
bool digit_after_do_label(const std::vector<SourceLine>& lines, const LabelReference& label) {
    // A length of 0 means the label is split over two lines, so there is no single place behind it
    // to look at.
    if (label.length <= 0 || label.at.line < 0 ||
        static_cast<std::size_t>(label.at.line) >= lines.size()) {
        return false;
    }
    const std::string_view text = lines[static_cast<std::size_t>(label.at.line)].text;
    std::size_t at = static_cast<std::size_t>(label.at.column - 1 + label.length);
    bool comma = false;
    for (; at < text.size(); ++at) {
        if (text[at] == ',' && !comma) {
            comma = true;
        } else if (!fortran::is_blank_or_tab(text[at])) {
            break;
        }
    }
    return at < text.size() && fortran::is_digit(text[at]);
}

} // namespace

ReadSource read_statement_records(std::string_view text, const ModernizeSettings& settings) {
    fortran::ReaderSettings reader;
    reader.form = settings.form;
    reader.fixed_line_length = settings.fixed_line_length;
    reader.debug_lines_as_code = !settings.debug_lines_as_comments;
    reader.free_line_length = settings.free_line_length;

    ReadSource source;
    const auto line_count = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    // One more than the newlines, for a last line that has none. The room for records is only an
    // estimate and the vector grows past it when needed.
    source.lines.reserve(line_count + 1);
    source.records.reserve(line_count / 2 + 1);
    Branches branches;
    Scopes scopes(settings.form);
    fortran::SourceReader lines(text, reader);
    fortran::LogicalLine logical;
    while (lines.next(logical)) {
        int first_code = -1;
        int last_code = -1;
        for (const fortran::PhysicalLine& line : logical.lines) {
            const int index = static_cast<int>(line.number) - 1;
            // Stored for lines of every kind, comments and directives included, so that a
            // position's line stays the index of its text.
            source.lines.push_back({line.text, line.line_end, line.ignored_begin});
            if (line.kind == fortran::PhysicalLineKind::preprocessor && !line.text.empty() &&
                line.text[0] == '#') {
                branches.directive(line.text, index, source.facts);
            }
            if (line.is_code()) {
                // A statement's range runs from its first code line to its last, so comment lines
                // before or after it in the same logical line stay outside.
                first_code = first_code < 0 ? index : first_code;
                last_code = index;
            } else if (line.kind == fortran::PhysicalLineKind::debug ||
                       (line.kind == fortran::PhysicalLineKind::comment &&
                        is_sentinel_line(line.text, settings.form))) {
                // These records go in while the physical lines are walked, ahead of the statement
                // of the same logical line, and their scope is the one before that statement is
                // entered.
                StatementRecord record = sentinel_record(line.text, index);
                record.scope = scopes.current();
                record.branch = branches.current();
                // A line without a usable number could hold no label down, so it gives no record.
                if (!record.references.empty()) {
                    source.records.push_back(std::move(record));
                }
            }
        }
        if (!logical.is_statement || first_code < 0) {
            continue;
        }
        const fortran::LabelFindings findings = fortran::find_labels(logical, settings.form);
        // Judged by the statements the reader found, before blank ones are skipped below.
        const bool shared = logical.statements.size() > 1;
        for (std::size_t s = 0; s < logical.statements.size(); ++s) {
            const fortran::StatementSpan span = logical.statements[s];
            const auto [begin, end] = trimmed_span(logical.text, span.begin, span.end);
            if (begin >= end) {
                continue;
            }
            const std::string_view statement =
                std::string_view(logical.text).substr(begin, end - begin);
            StatementRecord record;
            record.first_line = first_code;
            record.last_line = last_code;
            record.text_begin = position_of(logical.origin[begin]);
            record.text_end = position_of(logical.origin[end - 1]);
            // The end is one past the last character: a statement in columns 7 to 14 ends at 15.
            ++record.text_end.column;
            record.shares_line = shared;
            record.kind = statement_kind_of(fortran::classify_statement_keyword(statement));
            // Called for each statement that is not blank, since this is also what moves the
            // scopes on.
            record.scope = scopes.enter(statement);
            record.branch = branches.current();
            // A label stands before the first statement of a line, so the others after a ";" get
            // none.
            if (s == 0 && logical.label) {
                record.label = logical.label.number;
                record.label_at = position_of(logical.label.first);
                record.label_length = static_cast<int>(logical.label.length);
                // The label has to stay where its removal would change how the line reads: a
                // statement that begins with a digit could have that digit taken for a label, and
                // a line whose label is followed by "!" would become a comment altogether.
                record.label_needed = fortran::is_digit(statement.front()) ||
                                      comment_after_label(source.lines, record, settings.form);
            }
            for (const fortran::LabelDoubt& doubt : findings.doubts) {
                // A single doubt about this statement is enough, and later ones cannot clear it.
                record.unread_reference = record.unread_reference || doubt.statement == s;
            }
            record.references.reserve(findings.references.size());
            for (const fortran::LabelReference& found : findings.references) {
                if (found.statement != s) {
                    continue;
                }
                LabelReference reference;
                reference.label = found.place.number;
                reference.kind = reference_kind_of(found.kind);
                reference.at = position_of(found.place.first);
                // Both columns are inclusive, so a label in columns 10 to 12 has length 3. A label
                // that runs on to another line gets 0, which marks it as having no single stretch
                // of text.
                reference.length =
                    found.place.first.line == found.place.last.line
                        ? static_cast<int>(found.place.last.column - found.place.first.column + 1)
                        : 0;
                if (reference.kind == ReferenceKind::do_target) {
                    // Overrides the kind taken from the keyword: the label reference is what makes
                    // a DO a labelled one.
                    record.kind = StatementKind::labelled_do;
                    // DO 10, 20, 30: without its label the DO would name 20.
                    record.unread_reference =
                        record.unread_reference || digit_after_do_label(source.lines, reference);
                }
                record.references.push_back(reference);
            }
            source.records.push_back(std::move(record));
        }
    }
    return source;
}

} // namespace vornel::modernize
