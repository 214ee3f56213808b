/*
 * Turns Fortran source text into text whose labelled DO loops are rewritten, together with a
 * report of what changed. Text that does not look single-byte comes back untouched. Otherwise the
 * source is split into statement records, the loops are analysed over them, and the edits are
 * applied according to that analysis. The analysis may run twice, because only the edits can tell
 * which new END DO lines would be too long. Exceptions derived from std::exception end as a status
 * and a diagnostic.
 */
#include "modernize/modernize_engine.h"

#include "fortran/source_encoding.h"
#include "modernize/loop_analysis.h"
#include "modernize/loop_edits.h"
#include "modernize/statement_records.h"

#include <new>

namespace vornel::modernize {

ModernizeResult ModernizeEngine::modernize(std::string_view text) const {
    try {
        return run(text);
    } catch (const std::bad_alloc&) {
        // A fresh result is built, so nothing half done leaks out: its text is not the source.
        // This handler must stand before the std::exception one, which would also catch
        // std::bad_alloc.
        ModernizeResult result;
        result.status = ModernizeStatus::no_memory;
        result.diagnostics.push_back({0, 0, "not enough memory"});
        return result;
    } catch (const std::exception& error) {
        ModernizeResult result;
        result.status = ModernizeStatus::internal_error;
        result.diagnostics.push_back({0, 0, std::string("internal error: ") + error.what()});
        return result;
    }
}

ModernizeResult ModernizeEngine::run(std::string_view text) const {
    ModernizeResult result;
    // Only the first 4096 bytes are judged; substr takes a shorter text whole.
    if (fortran::detect_source_encoding(text.substr(0, 4096)) ==
        fortran::SourceEncoding::not_single_byte) {
        result.status = ModernizeStatus::not_single_byte_text;
        result.text = std::string(text);
        result.diagnostics.push_back({0, 0, "the source is not single-byte text"});
        return result;
    }
    const ReadSource source = read_statement_records(text, settings_);
    LayoutSettings layout;
    layout.form = settings_.form;
    layout.fixed_line_length = settings_.fixed_line_length;
    layout.free_line_length = settings_.free_line_length;
    layout.truncate_past_line_length = settings_.truncate_73_80;
    const LoopEdits edits(source.lines, source.records, layout);

    AnalysisOptions options;
    options.do_loops = settings_.do_loops;
    options.keep_unused_labels = settings_.keep_unused_labels;
    LoopAnalysis analysis = analyse_loops(source.records, source.facts, options);
    // A nest whose END DO lines would not fit is left, and the labels
    // judged again with its DOs still naming them.
    options.terminals_too_long = edits.terminals_too_long(analysis.converted);
    // The second analysis replaces the first completely, so the counts and the loops left below
    // describe the edits that are really applied.
    if (!options.terminals_too_long.empty()) {
        analysis = analyse_loops(source.records, source.facts, options);
    }

    EditCounts counts;
    result.text = edits.apply(analysis, counts);
    result.changed = counts.changed;
    // Text the compiler does not read is still the user's: its cut is said.
    for (const int line : counts.lines_cut) {
        // Lines count from 0 inside and from 1 in diagnostics. With a line length of 72 the column
        // given is 73, the first one lost.
        result.diagnostics.push_back(
            {line + 1, settings_.fixed_line_length + 1,
             "the columns past " + std::to_string(settings_.fixed_line_length) + " were cut off"});
    }
    result.counts.loops_converted = counts.loops_converted;
    result.counts.shared_terminations_undone = counts.shared_terminations_undone;
    result.counts.labels_removed = counts.labels_removed;
    result.counts.loops_left = static_cast<int>(analysis.left.size());
    for (const LoopLeft& left : analysis.left) {
        const StatementRecord& record = source.records[static_cast<std::size_t>(left.do_statement)];
        // Stays 0 when the statement has no DO target among its references.
        int label = 0;
        for (const LabelReference& reference : record.references) {
            if (reference.kind == ReferenceKind::do_target) {
                label = reference.label;
            }
        }
        LoopLeftRecord loop;
        loop.line = record.first_line + 1;
        loop.label = label;
        loop.reason = leave_reason_text(left.reason);
        // An other_line of -1 becomes 0, which drops the "(line N)" part of the message; 11
        // becomes 12 and is shown.
        loop.other_line = left.other_line + 1;
        result.diagnostics.push_back(
            {loop.line, record.text_begin.column,
             "DO " + std::to_string(label) + " left as it is: " + loop.reason +
                 (loop.other_line > 0 ? " (line " + std::to_string(loop.other_line) + ")"
                                      : std::string())});
        // The message above reads the reason from this record, so the move has to come last.
        result.loops_left.push_back(std::move(loop));
    }
    return result;
}

} // namespace vornel::modernize
