/*
 * Words the messages and comparison tables of a renumbering run and manages the log file they go
 * to. The log stays open between runs: connect() keeps it when the new path leads to the same
 * file, and otherwise closes it and opens the other. Text waiting in pending_ reaches the file in
 * flush(), and close() flushes before it resets the state for the next log. After open_in_memory()
 * no file is involved, and flush() leaves the text where it is.
 */
#include "renumber/renumber_log.h"

#include "platform/platform_path.h"
#include "renumber/column_report.h"
#include "renumber/label_table.h"
#include "renumber/unit_spaces.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <vector>

namespace vornel::renumber {

// Writes exactly `width` characters and no terminator, so the field can lie in the middle of a
// longer line. 42 in width 5 gives "   42". A number that does not fit gives stars only, as 12345
// in width 4 gives "****", so that no cut number is taken for a real one.
void put_right_aligned(char* field, long long value, int width) {
    if (value >= 0) {
        // Digits from the right, as a label field or a column of the log
        // needs them: no text is made for them first.
        int at = width;
        long long rest = value;
        // The test comes after the first digit, so that zero is written as "0" and not as a blank
        // field.
        do {
            // Digits are left but no column is: stars cover the ones already written.
            if (at == 0) {
                std::fill_n(field, width, '*');
                return;
            }
            field[--at] = static_cast<char>('0' + rest % 10);
            rest /= 10;
        } while (rest != 0);
        std::fill_n(field, at, ' ');
        return;
    }
    // Room enough for the longest 64-bit value, "-9223372036854775808" with its 20 characters, so
    // the result of to_chars needs no error check.
    char digits[24];
    const std::to_chars_result end = std::to_chars(std::begin(digits), std::end(digits), value);
    const auto length = static_cast<size_t>(end.ptr - digits);
    const auto columns = static_cast<size_t>(width);
    if (length > columns) {
        std::fill_n(field, columns, '*');
        return;
    }
    std::fill_n(field, columns - length, ' ');
    std::copy_n(digits, length, field + (columns - length));
}

std::string right_aligned(long long value, int width) {
    std::string text(static_cast<size_t>(width), ' ');
    put_right_aligned(&text[0], value, width);
    return text;
}

// Once the open log has a file identity, only that is compared, so two spellings of one path count
// as the same file. The absolute path decides only when the log has no identity. A missing
// `identity` against an open log that has one counts as another file.
bool RenumberLog::holds(const std::string& path,
                        const std::optional<platform::FileIdentity>& identity) const {
    if (!shared_.is_open()) {
        return false;
    }
    if (!open_identity_) {
        return open_path_ == platform::absolute_path(path);
    }
    return identity && *identity == *open_identity_;
}

// close() has to come first: it sets in_memory_ back to false, and it writes out what still waits
// for a log file that is open.
void RenumberLog::open_in_memory() {
    close();
    in_memory_ = true;
}

// A log that is already open on this file is kept, and only its section is ended. When the new log
// cannot be opened, the result is false and the earlier one is already closed.
bool RenumberLog::connect(const std::string& path,
                          const std::optional<platform::FileIdentity>& identity) {
    if (holds(path, identity)) {
        end_section();
        return true;
    }
    close();
    if (shared_.open(path) == platform::SharedLog::Opened::failed) {
        return false;
    }
    open_identity_ = shared_.identity();
    // The path is kept only for want of an identity, the one case in which holds() reads it.
    if (!open_identity_) {
        open_path_ = platform::absolute_path(path);
    }
    return true;
}

// A failed append is remembered in failed_, so later calls return false too, even with nothing
// pending, until close() resets it. The text that could not be written is dropped and not tried
// again.
bool RenumberLog::flush() {
    if (in_memory_) {
        return true;
    }
    if (!pending_.empty()) {
        if (!shared_.append(pending_)) {
            failed_ = true;
        }
        pending_.clear();
    }
    return !failed_;
}

// Text kept in memory is not flushed but cleared here, so it has to be taken before this call.
// Closing when no log is open succeeds.
bool RenumberLog::close() {
    in_memory_ = false;
    bool closed = true;
    if (shared_.is_open()) {
        closed = flush();
        // The call stands to the left of && so that the file is closed even when the flush before
        // it failed.
        closed = shared_.close() && closed;
    }
    pending_.clear();
    failed_ = false;
    open_identity_.reset();
    open_path_.clear();
    return closed;
}

void RenumberLog::header(std::string_view source_path) {
    write("");
    std::string line = "============ Renumbering ";
    line.append(source_path.data(), source_path.size());
    line += " ==========";
    write(line);
    write("");
}

void RenumberLog::duplicate_label(int line_number) {
    write("*** Aborting::Duplicate Statement Labels at Source Line (" +
          right_aligned(line_number, 5) + ") ***");
}

void RenumberLog::too_many_labels(int max_labels, int line_number) {
    write("*** Aborting::Statement Labels Exceeds Max. Allowable Number (" +
          right_aligned(max_labels, 5) + ") at Source Line (" + right_aligned(line_number, 5) +
          ") ***");
}

void RenumberLog::not_single_byte_text() {
    write("*** Aborting::Source is not single-byte text (UTF-16 or UTF-32) ***");
}

void RenumberLog::undefined_label(int line_number) {
    write(std::string("*** Warning: Statement Label is not defined") + " at Source Line (" +
          right_aligned(line_number, 5) + ") ***");
}

void RenumberLog::conversion_doubt(int line_number) {
    write(std::string("*** Warning: Possible Statement Label Conversion Error") +
          " at Source Line (" + right_aligned(line_number, 5) + ") ***");
}

void RenumberLog::label_overflow() {
    write("*** Error by Overflow Max. Label No. ***");
}

void RenumberLog::debug_column_overflow() {
    write("*** Error by Column Overflow at Debug Line ***");
}

void RenumberLog::conditional_column_overflow(int line_number) {
    write("*** Error by Column Overflow at OpenMP Conditional Line (" +
          right_aligned(line_number, 5) + ") ***");
}

void RenumberLog::text_left_aside(std::string_view name, std::string_view scratch_name) {
    write("*** Not written as " + std::string(name) + ": the renumbered text is left as " +
          std::string(scratch_name) + " ***");
}

void RenumberLog::debug_line_reference(int line_number) {
    write("*** Warning: Debug Line at Source Line (" + right_aligned(line_number, 5) +
          ") references a renumbered label: a build reading D lines as code needs "
          "--debug-lines code ***");
}

void RenumberLog::included_file_not_found(std::string_view name, int line_number) {
    write("*** Note: Included File " + std::string(name) + " of Source Line (" +
          right_aligned(line_number, 5) + ") not found: its Labels were not checked ***");
}

// An empty `file` marks a label found in a #define body, which has only the source line to point
// to. For an included file both its own line and the line that includes it are given.
void RenumberLog::labels_in_included_text(const IncludedLabels& found) {
    const std::string what =
        "Label " + std::to_string(found.label) + (found.defined ? " defined" : " referenced");
    if (found.file.empty()) {
        write("*** Aborting::" + what + " in #define at Source Line (" +
              right_aligned(found.source_line, 5) + ") ***");
        return;
    }
    write("*** Aborting::" + what + " in Included File " + found.file + " at its Line (" +
          right_aligned(found.line, 5) + "), included at Source Line (" +
          right_aligned(found.source_line, 5) + ") ***");
}

// Table positions count from 1. Without labels, a blank line stands in place of the rows.
void RenumberLog::comparison_table(const LabelTable& table) {
    if (table.per_unit()) {
        unit_comparison_tables(table);
        return;
    }
    write("<<< Comparison Table of Old & New Statement Labels >>>");
    write("          OLD       NEW");
    if (table.label_count == 0) {
        write("");
        return;
    }
    for (int k = 1; k <= table.label_count; ++k) {
        comparison_line(table, k);
    }
}

void RenumberLog::comparison_line(const LabelTable& table, int k) {
    // "     " OLD (8 columns) "  " NEW (8 columns)
    char line[] = "                       ";
    // The two fields end in columns 13 and 23, right below the last letters of OLD and NEW in the
    // heading.
    put_right_aligned(line + 5, table.old_labels[static_cast<size_t>(k)], 8);
    put_right_aligned(line + 15, table.shown_new_label(k), 8);
    write(std::string_view(line, sizeof line - 1));
}

// Groups the positions by a counting sort, which keeps file order within a unit. With labels 1, 2
// and 3 in units 0, 1 and 0, the counts {0, 2, 1} add up to the starts {0, 2, 3}, and `positions`
// becomes {1, 3, 2}.
void RenumberLog::unit_comparison_tables(const LabelTable& table) {
    const std::vector<ScopingUnit>& units = table.unit_spaces()->units();
    // Positions grouped by unit, each group in the order of definition.
    std::vector<int> group_start(units.size() + 1, 0);
    for (int k = 1; k <= table.label_count; ++k) {
        // Counted one slot further on, so that after the summing group_start[u] is where unit u
        // begins and group_start[u + 1] is where it ends.
        ++group_start[static_cast<size_t>(table.unit_of_position(k)) + 1];
    }
    for (size_t u = 1; u <= units.size(); ++u) {
        group_start[u] += group_start[u - 1];
    }
    std::vector<int> positions(static_cast<size_t>(table.label_count));
    // A copy, because these indexes move on as positions are placed, while group_start is still
    // needed as the bounds for printing.
    std::vector<int> next(group_start.begin(), group_start.end() - 1);
    for (int k = 1; k <= table.label_count; ++k) {
        positions[static_cast<size_t>(next[static_cast<size_t>(table.unit_of_position(k))]++)] = k;
    }
    for (size_t u = 0; u < units.size(); ++u) {
        write(unit_heading(units[u]));
        write("<<< Comparison Table of Old & New Statement Labels >>>");
        write("          OLD       NEW");
        // A unit without labels keeps its headings, with a blank line for its rows.
        if (group_start[u] == group_start[u + 1]) {
            write("");
        }
        for (int i = group_start[u]; i < group_start[u + 1]; ++i) {
            comparison_line(table, positions[static_cast<size_t>(i)]);
        }
    }
}

void RenumberLog::text_past_card(int card_end, int line_number) {
    write("*** Aborting::Text past Column " + std::to_string(card_end) + " at Source Line (" +
          right_aligned(line_number, 5) + ") ***");
}

void RenumberLog::lines_cut(int lines, int line_length) {
    write("    " + lines_cut_text(lines, line_length) + ".");
}

// The count has four columns, so 10000 labels or more show as "****".
void RenumberLog::total(int label_count) {
    write("    Total" + right_aligned(label_count, 4) +
          " nos. of Statement Label have been renumbered.");
}

void RenumberLog::completed() {
    write("*** Successfully Completed ***");
}

// A line number of 0 or less means that no place is known, and the message leaves it out.
void RenumberLog::internal_error(std::string_view what, int line_number) {
    std::string line = "*** Internal Error (";
    line.append(what.data(), what.size());
    line += ")";
    if (line_number > 0) {
        line += " at Source Line (" + right_aligned(line_number, 5) + ")";
    }
    line += " ***";
    write(line);
}

} // namespace vornel::renumber
