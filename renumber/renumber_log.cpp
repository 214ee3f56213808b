#include "renumber/renumber_log.h"

#include "batch/platform/platform_path.h"
#include "renumber/label_table.h"

namespace vornel::renumber {

std::string right_aligned(long long value, int width) {
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) > width) {
        return std::string(static_cast<size_t>(width), '*');
    }
    return std::string(static_cast<size_t>(width) - digits.size(), ' ') + digits;
}

bool RenumberLog::is_open_log(const std::string& path) const {
    if (!file_.is_open()) {
        return false;
    }
    return open_path_ == platform::absolute_path(path) || platform::same_file(open_path_, path);
}

bool RenumberLog::connect(const std::string& path) {
    if (is_open_log(path)) {
        return true;
    }
    close();
    if (!file_.create(path, LOG_LINE_END)) {
        return false;
    }
    open_path_ = platform::absolute_path(path);
    return true;
}

void RenumberLog::close() {
    file_.close();
    open_path_.clear();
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

void RenumberLog::comparison_table(const LabelTable& table) {
    write("<<< Comparison Table of Old & New Statement Labels >>>");
    write("          OLD       NEW");
    if (table.label_count == 0) {
        write("");
        return;
    }
    for (int k = 1; k <= table.label_count; ++k) {
        write("     " + right_aligned(table.old_labels[static_cast<size_t>(k)], 8) + "  " +
              right_aligned(table.shown_new_label(k), 8));
    }
}

void RenumberLog::total(int label_count) {
    write("    Total" + right_aligned(label_count, 4) +
          " nos. of Statement Label have been renumbered.");
}

void RenumberLog::completed() {
    write("*** Successfully Completed ***");
}

} // namespace vornel::renumber
