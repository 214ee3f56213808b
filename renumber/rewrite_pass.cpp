#include "renumber/rewrite_pass.h"

#include "renumber/free_form_continuation.h"
#include "renumber/label_references.h"
#include "renumber/label_table.h"
#include "renumber/line_kind.h"
#include "renumber/output_file.h"
#include "renumber/renumber_job.h"
#include "renumber/renumber_log.h"
#include "renumber/result_codes.h"
#include "renumber/source_reader.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vornel::renumber {

namespace {

// A conditional line's text as its code reads: the sentinel ("!$") is no
// comment there.
std::string without_sentinel(std::string_view text, const LineSentinel& sentinel) {
    std::string code(text);
    const auto at = static_cast<size_t>(sentinel.column - 1);
    if (sentinel.any() && code.size() >= at + 2)
        code.replace(at, 2, "  ");
    return code;
}

class RewritePass {
public:
    RewritePass(RewriteFiles files, const SourceLabels& labels, const JobOptions& options,
                LabelTable& table, JobProgress& progress, ColumnReport& columns)
        : files_(files), labels_(labels), options_(options), table_(table), progress_(progress),
          columns_(columns), editor_(options, table, output_, files.log, renumber_status_),
          drops_sequence_field_(options.fixed_form && options.truncate_73_80 &&
                                options.fixed_line_length != NO_LINE_LIMIT &&
                                options.fixed_line_length < FIXED_CARD_END),
          copies_unedited_lines_(options.fixed_form && options.fixed_line_length != NO_LINE_LIMIT) {
    }

    int run();

private:
    void rewrite_line(std::string_view text);
    // The label this line defines, put in its place.
    RewriteFailure rewrite_initial_line(int& shift);
    // Rewrites the references recorded for this line, each at its column
    // moved by `shift` (what the edits before it moved the text).
    RewriteFailure rewrite_references(int shift);

    // The label definition of this line, if it has one.
    const LabelDefinition* definition_here();
    // Whether this line's statement text runs on inside a constant.
    bool ends_in_constant();
    // Whether references are recorded for this line.
    bool references_here();
    // The sentinel of this line when it is an OpenMP conditional line.
    LineSentinel sentinel_here(std::string_view text);

    // Where the first warning of the job stands: a reference to a label not
    // defined, or one in doubt.
    void note_label_place(const ReferenceRecord& reference) {
        if (columns_.label_place.line == 0) {
            columns_.label_place = {line_number_, reference.first_column, reference.number, 0};
        }
    }

    RewriteFiles files_;
    const SourceLabels& labels_;
    const JobOptions& options_;
    LabelTable& table_;
    JobProgress& progress_;
    ColumnReport& columns_;
    OutputFile output_;
    int renumber_status_ = RENUMBER_OK;
    int line_number_ = 0;
    LineEditor editor_;
    size_t next_definition_ = 0;
    size_t next_reference_ = 0;
    size_t next_line_in_constant_ = 0;
    size_t next_conditional_line_ = 0;
    // A statement whose label was undefined or in doubt: its references on
    // later lines are left as they are.
    int stopped_statement_ = -1;
    int stopped_line_ = 0;
    // Truncation drops the columns after the statement field up to 80.
    const bool drops_sequence_field_;
    // Fixed form with a line length: a statement line that nothing edits
    // is written as it came, up to its code's end with truncation.
    const bool copies_unedited_lines_;
};

int RewritePass::run() {
    renumber_status_ = RENUMBER_OK;
    if (files_.output_text != nullptr) {
        output_.create_in_memory(*files_.output_text, files_.line_end);
    } else if (!output_.create(files_.output_path, files_.line_end, files_.output_like)) {
        renumber_status_ = RENUMBER_OUTPUT_NOT_CREATED;
        files_.log.comparison_table(table_);
        return renumber_status_;
    }
    if (files_.source.has_byte_order_mark()) {
        output_.start_next_line_with(fortran::UTF8_BYTE_ORDER_MARK);
    }
    std::string storage; // a line that the read buffer does not hold whole
    std::string_view text;
    for (;;) {
        const ReadResult read = files_.source.read_source_line(text, storage);
        if (read == ReadResult::end_of_file) {
            break;
        }
        if (read == ReadResult::failure) {
            renumber_status_ = RENUMBER_SOURCE_NOT_OPENED;
            output_.discard(); // a renumbered text without the rest of its source
            break;
        }
        rewrite_line(text);
    }
    if (editor_.has_held_over()) {
        editor_.write_held_over_lines();
    }
    if (leaves_text_aside(renumber_status_) && !files_.aside_path.empty()) {
        output_.take_name_instead(files_.aside_path);
    }
    if (!output_.close() && renumber_status_ != RENUMBER_SOURCE_NOT_OPENED) {
        renumber_status_ = RENUMBER_OUTPUT_NOT_CREATED;
    }
    files_.log.comparison_table(table_);
    return renumber_status_;
}

const LabelDefinition* RewritePass::definition_here() {
    const std::vector<LabelDefinition>& definitions = labels_.definitions;
    while (next_definition_ < definitions.size() &&
           definitions[next_definition_].line < line_number_) {
        ++next_definition_;
    }
    if (next_definition_ < definitions.size() &&
        definitions[next_definition_].line == line_number_) {
        return &definitions[next_definition_];
    }
    return nullptr;
}

bool RewritePass::references_here() {
    const std::vector<ReferenceRecord>& references = labels_.references;
    while (next_reference_ < references.size() && references[next_reference_].line < line_number_) {
        ++next_reference_;
    }
    return next_reference_ < references.size() && references[next_reference_].line == line_number_;
}

bool RewritePass::ends_in_constant() {
    const std::vector<int>& lines = labels_.lines_ending_in_constant;
    while (next_line_in_constant_ < lines.size() && lines[next_line_in_constant_] < line_number_) {
        ++next_line_in_constant_;
    }
    return next_line_in_constant_ < lines.size() && lines[next_line_in_constant_] == line_number_;
}

LineSentinel RewritePass::sentinel_here(std::string_view text) {
    const std::vector<ConditionalLine>& lines = labels_.conditional_lines;
    while (next_conditional_line_ < lines.size() &&
           lines[next_conditional_line_].line < line_number_) {
        ++next_conditional_line_;
    }
    LineSentinel sentinel;
    if (next_conditional_line_ < lines.size() &&
        lines[next_conditional_line_].line == line_number_) {
        const int column = lines[next_conditional_line_].column;
        if (static_cast<int>(text.size()) >= column + 1) {
            sentinel.column = column;
            sentinel.text[0] = text[static_cast<size_t>(column - 1)];
            sentinel.text[1] = text[static_cast<size_t>(column)];
        }
    }
    return sentinel;
}

RewriteFailure RewritePass::rewrite_references(int shift) {
    const std::vector<ReferenceRecord>& references = labels_.references;
    const size_t end = references.size();
    while (next_reference_ < end && references[next_reference_].line < line_number_) {
        ++next_reference_;
    }
    for (; next_reference_ < end && references[next_reference_].line == line_number_;
         ++next_reference_) {
        const ReferenceRecord& reference = references[next_reference_];
        if (reference.statement == stopped_statement_ && reference.line > stopped_line_) {
            continue;
        }
        if (reference.tail) {
            editor_.blank_columns(reference.first_column + shift, reference.last_column + shift);
            continue;
        }
        if (reference.doubt) {
            // Nothing more of the line is read, nor of the statement after it.
            editor_.mark_conversion_doubt(true);
            note_label_place(reference);
            stopped_statement_ = reference.statement;
            stopped_line_ = line_number_;
            while (next_reference_ < end && references[next_reference_].line == line_number_) {
                ++next_reference_;
            }
            return RewriteFailure::none;
        }
        // Blanks that stand after the label, up to the next character of the
        // line, go with it but for one: "GO TO 10   ! c" becomes "GO TO 100 ! c".
        const int last = reference.last_column + shift;
        int span_end = last;
        const WorkingLine& line = editor_.line();
        while (span_end < editor_.code_length() && line.at(span_end + 1) == BLANK) {
            ++span_end;
        }
        span_end = std::max(last, span_end - 1);
        const RewriteResult result = editor_.rewrite_label(
            reference.first_column + shift, span_end, reference.number, PlacementMode::in_place);
        shift += result.delta;
        if (result.undefined) {
            note_label_place(reference);
            stopped_statement_ = reference.statement;
            stopped_line_ = line_number_;
        }
        if (result.failure != RewriteFailure::none) {
            while (next_reference_ < end && references[next_reference_].line == line_number_) {
                ++next_reference_;
            }
            return result.failure;
        }
    }
    return RewriteFailure::none;
}

void RewritePass::rewrite_line(std::string_view text) {
    ++line_number_;
    progress_.enter_line(line_number_);
    table_.enter_line(line_number_);
    const FormFeedSplit split = split_form_feeds(text);
    const std::string_view source_text = split.rest;
    editor_.begin_line(source_text, line_number_, sentinel_here(source_text));
    const WorkingLine& line = editor_.line();
    const LineKind kind_of_line = line_kind(line, editor_.code_length(),
                                            {options_.fixed_form, options_.debug_lines_as_comments},
                                            !split.form_feeds.empty());
    if (kind_of_line == LineKind::form_feed) {
        output_.write_line(text);
        return;
    }
    // Comment and preprocessor lines, and blank lines, which the compiler
    // takes for comments, leave the statement being followed over
    // continuation lines as it is.
    if (kind_of_line == LineKind::preprocessor) {
        if (editor_.has_held_over()) {
            editor_.write_held_over_lines();
        }
        output_.write_line(text);
        return;
    }
    // The form feeds go back in front of the first line written for this one,
    // after the lines that end the statement before it.
    if (kind_of_line == LineKind::comment) {
        if (editor_.has_held_over()) {
            editor_.write_held_over_lines();
        }
        output_.start_next_line_with(split.form_feeds);
        editor_.treat_as_comment_line();
        editor_.write_line();
        return;
    }
    // Where a fixed-form line's statement text begins and whether it
    // continues one, as the reader read it: for the text a grown line before
    // it holds over.  A free-form line holds none over, and defines a label
    // only where the reader found one.
    LineStart kind;
    if (options_.fixed_form) {
        kind = labels_.line_start(line_number_);
        if (kind.statement_start == 0) {
            kind.statement_start = CONTINUATION_COLUMN + 1; // no statement to the reader
        }
    }
    // The source line's sequence field, before the edits move text over it.
    // (Most lines end before the shortest statement field, that of a TAB line.)
    const bool cuts_text =
        drops_sequence_field_ &&
        line.size() > options_.fixed_line_length - (CONTINUATION_COLUMN - 1) &&
        line.size() > editor_.code_end() &&
        holds_text(line, editor_.code_end() + 1, fixed_card_end(line, options_.fixed_line_length));
    const int statement_start = kind.statement_start;
    if (copies_unedited_lines_ && !editor_.has_held_over() && split.form_feeds.empty() &&
        !editor_.sentinel().any() && !references_here() && definition_here() == nullptr) {
        // Nothing to edit (most lines): neither cut nor moved, the line is
        // written as it came, without the columns after its code when they
        // are dropped, in one copy.
        if (cuts_text) {
            ++columns_.lines_cut;
        }
        editor_.put_off_unedited(statement_start, kind.continuation,
                                 files_.source.holds_line(source_text));
        const std::size_t length = options_.truncate_73_80
                                       ? static_cast<std::size_t>(editor_.code_length())
                                       : source_text.size();
        output_.write_line(source_text.substr(0, length));
        return;
    }
    int p = statement_start;
    int shift = 0;
    if (editor_.has_held_over()) {
        // Held-over text goes in front of a continuation line of its own
        // kind: both conditional lines, or neither.
        if (kind.continuation && !editor_.held_over_has_comment() &&
            editor_.held_over_sentinel().any() == editor_.sentinel().any()) {
            shift = editor_.insert_held_over(p);
            p += shift;
        } else {
            editor_.write_held_over_lines();
        }
    }
    output_.start_next_line_with(split.form_feeds);
    RewriteFailure failure = RewriteFailure::none;
    if (kind.continuation) {
        failure = rewrite_references(shift);
    } else {
        failure = rewrite_initial_line(shift);
        if (failure == RewriteFailure::none) {
            failure = rewrite_references(shift);
        }
    }
    if (failure != RewriteFailure::none) {
        editor_.handle_failure(failure); // the line is written whole
        return;
    }
    if (cuts_text) {
        ++columns_.lines_cut;
    }
    if (options_.fixed_form) {
        editor_.cut_long_line(statement_start, kind.continuation, ends_in_constant());
    } else if (editor_.code_length() > FREE_LINE_LIMIT &&
               code_fits_free_form_line(without_sentinel(source_text, editor_.sentinel()))) {
        // Grown past what a compiler reads by default: continued with "&".
        // A line that was longer in the source stays whole.
        for (const std::string& piece :
             free_form_pieces(line.first_columns(editor_.code_length()))) {
            output_.write_line(editor_.with_sentinel(piece));
        }
        return;
    }
    editor_.write_line();
}

RewriteFailure RewritePass::rewrite_initial_line(int& shift) {
    const LabelDefinition* definition = definition_here();
    if (definition == nullptr) {
        return RewriteFailure::none;
    }
    const WorkingLine& line = editor_.line();
    const int field_from = definition->first_column;
    const int field_to = definition->last_column;
    PlacementMode mode = PlacementMode::label_field;
    if (!options_.fixed_form && editor_.sentinel().any()) {
        mode = PlacementMode::in_place; // the sentinel stays where it is, a blank after it
    } else if (!options_.fixed_form) {
        // Label-field mode only when the number stays apart from the statement
        // text: free form needs a blank between a label and its statement.
        // Columns 1 to 5 hold the digit run and blanks only, so that no
        // character of the statement is written over.
        bool field_holds_label_only = field_to <= LABEL_FIELD_END;
        for (int column = 1; column <= LABEL_FIELD_END && field_holds_label_only; ++column) {
            const bool in_run = column >= field_from && column <= field_to;
            field_holds_label_only = in_run || line.at(column) == BLANK;
        }
        const char after_field = line.at(LABEL_FIELD_END + 1);
        if (!field_holds_label_only || (after_field != BLANK && after_field != TAB)) {
            mode = PlacementMode::in_place;
        }
    }
    const RewriteResult result =
        editor_.rewrite_label(field_from, field_to, definition->number, mode);
    shift += result.delta;
    return result.failure;
}

} // namespace

int rewrite_pass(RewriteFiles files, const SourceLabels& labels, const JobOptions& options,
                 LabelTable& table, JobProgress& progress, ColumnReport& columns) {
    RewritePass pass(files, labels, options, table, progress, columns);
    return pass.run();
}

} // namespace vornel::renumber
