/*
 * Turns the verdicts of the loop analysis into new text by editing lines in place and adding END
 * DO lines. apply() first gathers edits and additions by line, from the converted nests and then
 * from the labels to remove, and afterwards walks the source once, copying untouched stretches
 * whole. terminals_too_long() finds the nests whose END DO would overrun the line length; it
 * shares indentation_of() and continue_replacement() with apply(), so both reckon with the same
 * layout. The lines must be views of one text, and the analysis must come from the same records.
 */
#include "modernize/loop_edits.h"

#include "fortran/characters.h"
#include "fortran/statement_text.h"

#include <algorithm>
#include <map>

namespace vornel::modernize {

namespace {

constexpr std::string_view END_DO_CAPITALS = "END DO";
constexpr std::string_view END_DO_SMALL = "end do";

std::size_t index_of(int column) {
    return static_cast<std::size_t>(std::max(column - 1, 0));
}

} // namespace

LoopEdits::LoopEdits(const std::vector<SourceLine>& lines,
                     const std::vector<StatementRecord>& records, const LayoutSettings& layout)
    : lines_(lines), records_(records), layout_(layout) {}

// The bytes before the statement's first character, its label blanked out.
std::string LoopEdits::indentation_of(int statement) const {
    const StatementRecord& record = records_[static_cast<std::size_t>(statement)];
    const std::string_view line = lines_[static_cast<std::size_t>(record.text_begin.line)].text;
    std::string indentation(line.substr(0, index_of(record.text_begin.column)));
    // Tabs stay tabs and the rest becomes one blank per byte, so the width is kept: a DO in column
    // 7 behind label 20 gives six blanks. An earlier statement on the same line is blanked the
    // same way.
    for (char& c : indentation) {
        if (!fortran::is_blank_or_tab(c)) {
            c = ' ';
        }
    }
    return indentation;
}

// END DO in the letter case of the DO keyword.
std::string LoopEdits::end_do_text(int do_statement) const {
    const StatementRecord& record = records_[static_cast<std::size_t>(do_statement)];
    const std::string_view line = lines_[static_cast<std::size_t>(record.text_begin.line)].text;
    const std::size_t at = index_of(record.text_begin.column);
    const bool small = at < line.size() && line[at] == 'd';
    return std::string(small ? END_DO_SMALL : END_DO_CAPITALS);
}

// A CONTINUE alone on its one line, which its END DO can take the place of.
bool LoopEdits::lone_continue(int statement) const {
    const StatementRecord& record = records_[static_cast<std::size_t>(statement)];
    // The one-line tests matter because apply() replaces the text up to the statement's end on
    // that line; the rest of a continued CONTINUE would be left behind.
    return record.kind == StatementKind::continue_statement && !record.shares_line &&
           record.first_line == record.last_line && record.text_begin.line == record.first_line &&
           record.text_end.line == record.first_line;
}

// The text before the end of the terminal CONTINUE that makes it the END DO
// of `innermost`: indented like that DO, the label kept in its place when
// it stays and there is room.
std::string LoopEdits::continue_replacement(int terminal, int innermost, bool keep_label) const {
    const StatementRecord& record = records_[static_cast<std::size_t>(terminal)];
    const SourceLine& source_line = lines_[static_cast<std::size_t>(record.first_line)];
    const std::string_view line = source_line.text;
    if (source_line.has_ignored_part()) {
        // Columns past the line length stay where they are only if the bytes
        // before the keyword do: the CONTINUE's own indentation is kept.
        std::string prefix(line.substr(0, index_of(record.text_begin.column)));
        if (!keep_label && record.label != 0) {
            prefix.replace(index_of(record.label_at.column),
                           static_cast<std::size_t>(record.label_length),
                           static_cast<std::size_t>(record.label_length), ' ');
        }
        return prefix + end_do_text(innermost);
    }
    std::string prefix = indentation_of(innermost);
    if (keep_label && record.label != 0) {
        const std::size_t label_begin = index_of(record.label_at.column);
        const std::size_t label_end = label_begin + static_cast<std::size_t>(record.label_length);
        const std::string_view before = line.substr(0, label_end);
        // The prefix must reach past the label so that a blank parts it from END DO. Label 10 in
        // columns 4 and 5 has label_end 5: a DO in column 7 gives a prefix of 6, and the label is
        // copied into it; a DO in column 5 gives 4, and the CONTINUE's own prefix is used. Tabs
        // rule it out because byte counts then say little about where text lines up.
        const bool room = prefix.size() > label_end && prefix.find('\t') == std::string::npos &&
                          before.find('\t') == std::string::npos;
        if (room) {
            prefix.replace(0, label_end, before);
        } else {
            prefix = std::string(line.substr(0, index_of(record.text_begin.column)));
        }
    }
    return prefix + end_do_text(innermost);
}

// Fixed form holds to a positive setting even if the line is longer, while in free form a line
// already past the setting becomes its own limit: with 132 set, a line of 140 bytes gives 140.
int LoopEdits::line_limit(int line) const {
    const int length = static_cast<int>(lines_[static_cast<std::size_t>(line)].text.size());
    if (layout_.form == SourceForm::fixed) {
        return layout_.fixed_line_length > 0 ? layout_.fixed_line_length : std::max(length, 72);
    }
    return layout_.free_line_length > 0 ? std::max(layout_.free_line_length, length)
                                        : std::max(length, 132);
}

std::set<int> LoopEdits::terminals_too_long(const std::vector<LoopNest>& nests) const {
    std::set<int> too_long;
    for (const LoopNest& nest : nests) {
        const StatementRecord& terminal = records_[static_cast<std::size_t>(nest.terminal)];
        for (const int loop : nest.loops) {
            // Both spellings of END DO have six characters, so the case does not matter here. With
            // a limit of 72, a DO in column 67 needs 66 + 6 = 72 and fits; one in column 68 needs
            // 73 and does not.
            const int width =
                static_cast<int>(indentation_of(loop).size() + END_DO_CAPITALS.size());
            if (width > line_limit(records_[static_cast<std::size_t>(loop)].first_line)) {
                too_long.insert(nest.terminal);
            }
        }
        if (lone_continue(nest.terminal)) {
            const SourceLine& line = lines_[static_cast<std::size_t>(terminal.first_line)];
            const std::size_t code_end =
                std::min(line.text.size(), index_of(terminal.text_end.column));
            // Measured with the label kept, as the labels to remove are not known here.
            const std::size_t replaced =
                continue_replacement(nest.terminal, nest.loops.back(), true).size();
            // A comment behind the CONTINUE counts too: 14 bytes of code and 7 of comment, with a
            // replacement of 12, give 19. With an ignored part the new code must fit into the old
            // code's place.
            const bool fits = line.has_ignored_part()
                                  ? replaced <= code_end // END DO is shorter than CONTINUE
                                  : static_cast<int>(replaced + line.text.size() - code_end) <=
                                        line_limit(terminal.first_line);
            if (!fits) {
                too_long.insert(nest.terminal);
            }
        }
    }
    return too_long;
}

// Edits of one line, made from the right so that the columns of the others
// stand.  In fixed form the columns past the line length stay where they
// were (or are cut), whatever the edits did to the length of the code.
std::string LoopEdits::edited_line(int line, std::vector<Edit> edits, bool& cut) const {
    cut = false;
    const SourceLine& source_line = lines_[static_cast<std::size_t>(line)];
    const std::string_view text = source_line.text;
    // Each column refers to the source line, and an edit further right leaves the bytes to its
    // left where they were. This needs edits that do not overlap.
    std::sort(edits.begin(), edits.end(),
              [](const Edit& a, const Edit& b) { return a.column > b.column; });
    const bool has_tail = source_line.has_ignored_part();
    const std::size_t limit = has_tail ? source_line.ignored_begin : text.size();
    std::string code(text.substr(0, limit));
    const std::string_view tail = text.substr(limit);
    for (const Edit& edit : edits) {
        // Position and length are held to the code part, so a cut that runs to the end of the line
        // stops before the ignored columns.
        const std::size_t at = std::min(index_of(edit.column), code.size());
        const std::size_t length =
            std::min(static_cast<std::size_t>(edit.length), code.size() - at);
        code.replace(at, length, edit.text);
    }
    if (!has_tail) {
        return code;
    }
    if (layout_.truncate_past_line_length && layout_.form == SourceForm::fixed) {
        cut = fortran::trimmed_length(tail) > 0;
        code.resize(fortran::trimmed_length(code));
        return code;
    }
    // Pads shortened code and does not clip longer code: with the limit at 72 and 70 bytes left
    // after the edits, two blanks bring the tail back to its column.
    code.resize(std::max(code.size(), limit), ' ');
    return code + std::string(tail);
}

std::string LoopEdits::apply(const LoopAnalysis& analysis, EditCounts& counts) const {
    std::map<int, std::vector<Edit>> edits;        // by line
    std::map<int, std::vector<std::string>> added; // lines after a line, in order
    const std::set<int> removed(analysis.labels_removed.begin(), analysis.labels_removed.end());
    std::set<int> labels_done;

    for (const LoopNest& nest : analysis.converted) {
        for (const int loop : nest.loops) {
            const StatementRecord& record = records_[static_cast<std::size_t>(loop)];
            for (const LabelReference& reference : record.references) {
                if (reference.kind != ReferenceKind::do_target) {
                    continue;
                }
                // The label goes with the blanks after it, and a comma after
                // those with the blanks after that.
                const std::string_view line =
                    lines_[static_cast<std::size_t>(reference.at.line)].text;
                // For DO 10, I = 1, 3 with the DO in column 7, the label begins at index 9; end
                // moves from 11 over the comma to 12 and over the blank to 13, so four bytes go
                // and DO I = 1, 3 is left.
                std::size_t end =
                    index_of(reference.at.column) + static_cast<std::size_t>(reference.length);
                const auto skip_blanks = [&line, &end] {
                    while (end < line.size() && fortran::is_blank_or_tab(line[end])) {
                        ++end;
                    }
                };
                skip_blanks();
                if (end < line.size() && line[end] == ',') {
                    ++end;
                    skip_blanks();
                }
                // At the end of the line the blanks before the label go too.
                std::size_t begin = index_of(reference.at.column);
                if (end >= fortran::trimmed_length(line)) {
                    end = std::max(end, line.size());
                    while (begin > 0 && fortran::is_blank_or_tab(line[begin - 1])) {
                        --begin;
                    }
                }
                // DO10I = 1, 3 (fixed form) keeps a blank between DO and I.
                const bool joins = begin > 0 && !fortran::is_blank_or_tab(line[begin - 1]) &&
                                   end < line.size() && fortran::is_name_char(line[end]);
                edits[reference.at.line].push_back({static_cast<int>(begin) + 1,
                                                    static_cast<int>(end - begin),
                                                    joins ? std::string(" ") : std::string()});
            }
        }
        const StatementRecord& terminal = records_[static_cast<std::size_t>(nest.terminal)];
        std::vector<int> closed(nest.loops.rbegin(), nest.loops.rend()); // innermost first
        counts.loops_converted += static_cast<int>(closed.size());
        if (closed.size() > 1) {
            ++counts.shared_terminations_undone;
        }
        // The END DO already closes the nest's one loop, since the analysis leaves nests that
        // share one; its label, if unused, goes with the other labels below.
        if (terminal.kind == StatementKind::end_do) {
            continue;
        }
        if (lone_continue(nest.terminal)) {
            const bool keep_label = removed.count(nest.terminal) == 0;
            const int length = terminal.text_end.column - 1;
            // The edit covers column 1 to the end of the CONTINUE, label included, so a removed
            // label is noted as done; a second edit for it below would overlap this one.
            edits[terminal.first_line].push_back(
                {1, length, continue_replacement(nest.terminal, closed.front(), keep_label)});
            if (terminal.label != 0 && !keep_label) {
                labels_done.insert(nest.terminal);
                ++counts.labels_removed;
            }
            closed.erase(closed.begin());
        }
        // Three loops ending on a lone CONTINUE get one END DO in its place and two lines after
        // it; on a terminal such as an assignment all three are added, as that statement still
        // belongs to the innermost body.
        for (const int loop : closed) {
            added[terminal.last_line].push_back(indentation_of(loop) + end_do_text(loop));
        }
    }

    for (const int statement : analysis.labels_removed) {
        if (labels_done.count(statement) != 0) {
            continue;
        }
        const StatementRecord& record = records_[static_cast<std::size_t>(statement)];
        // Blanks of the same length take the label's place, so the statement does not move.
        edits[record.label_at.line].push_back(
            {record.label_at.column, record.label_length,
             std::string(static_cast<std::size_t>(record.label_length), ' ')});
        ++counts.labels_removed;
    }

    counts.changed = !edits.empty() || !added.empty();
    // Lines without a change are copied in runs: the lines are views of one
    // text, each followed by its line end.
    std::string out;
    out.reserve(lines_.empty() ? 0
                               : static_cast<std::size_t>(lines_.back().text.data() -
                                                          lines_.front().text.data()) +
                                     lines_.back().text.size() + 64 * added.size());
    const char* run_begin = nullptr;
    const char* run_end = nullptr;
    const auto flush = [&out, &run_begin, &run_end] {
        if (run_begin != nullptr) {
            out.append(run_begin, static_cast<std::size_t>(run_end - run_begin));
        }
        run_begin = run_end = nullptr;
    };
    // Both maps are sorted by line, so one iterator each keeps pace with the loop; a key that is
    // no line index would hold its iterator back for good.
    auto line_edits = edits.begin();
    auto after = added.begin();
    for (int i = 0; i < static_cast<int>(lines_.size()); ++i) {
        const SourceLine& line = lines_[static_cast<std::size_t>(i)];
        const bool edited = line_edits != edits.end() && line_edits->first == i;
        const bool followed = after != added.end() && after->first == i;
        // A run is copied as one block of bytes, so a line can join it only if its end follows its
        // text directly and it begins where the run stopped.
        const bool contiguous =
            line.end.empty() || line.end.data() == line.text.data() + line.text.size();
        if (!edited && contiguous && (run_begin == nullptr || run_end == line.text.data())) {
            run_begin = run_begin == nullptr ? line.text.data() : run_begin;
            run_end = line.text.data() + line.text.size() + line.end.size();
        } else {
            flush();
            if (edited) {
                bool cut = false;
                out += edited_line(i, line_edits->second, cut);
                if (cut) {
                    counts.lines_cut.push_back(i);
                }
            } else {
                out += line.text;
            }
            if (!followed) {
                out += line.end;
            }
        }
        if (edited) {
            ++line_edits;
        }
        if (!followed) {
            continue;
        }
        if (!edited && contiguous && run_begin != nullptr) {
            // The line end goes after the lines added.
            run_end -= line.end.size();
            flush();
        }
        // A last line without a line end still needs a break before the added ones: a newline is
        // put in front of each, and the text again ends without one.
        const std::string_view end = line.end.empty() ? std::string_view("\n") : line.end;
        for (const std::string& added_line : after->second) {
            out += end;
            out += added_line;
        }
        out += line.end;
        ++after;
    }
    // The last run has no later line to force it out.
    flush();
    return out;
}

} // namespace vornel::modernize
