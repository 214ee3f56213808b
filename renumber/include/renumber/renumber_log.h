// The renumbering log "$_ERROR_$.log": one file kept open for the life of the
// process and continued while consecutive jobs use the same file on disk, and
// the exact lines the engine writes into it.
#pragma once

#include "platform/platform_path.h"
#include "renumber/output_file.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vornel::renumber {

class LabelTable;

inline constexpr const char* LOG_FILE_NAME = "$_ERROR_$.log";

#ifdef _WIN32
inline constexpr std::string_view LOG_LINE_END = "\r\n";
#else
inline constexpr std::string_view LOG_LINE_END = "\n";
#endif

// `value` right-aligned in `width` columns; asterisks when it does not fit.
std::string right_aligned(long long value, int width);
// The same into the `width` characters at `field`.
void put_right_aligned(char* field, long long value, int width);

class RenumberLog {
public:
    // Connects the log of a job: the open log is continued when `path` names
    // the very file that is open (the same file on disk: a log deleted or
    // moved away since is not continued), otherwise it is closed and `path`
    // is created (or replaced).  False when the file cannot be opened.
    bool connect(const std::string& path);
    bool is_open() const { return in_memory_ || file_.is_open(); }
    // Keeps the lines in memory from now on, until connect or close.
    void open_in_memory();
    // The lines kept in memory so far, each ended; they are cleared.
    std::string take_memory_text() { return std::move(memory_); }
    // True when `path` names the open log file.
    bool is_open_log(const std::string& path) const;

    void write(std::string_view line) {
        if (in_memory_) {
            memory_.append(line.data(), line.size());
            memory_.append(LOG_LINE_END.data(), LOG_LINE_END.size());
        } else {
            file_.write_line(line);
        }
    }
    // Text whose lines are already ended, written as it stands.
    void write_text(std::string_view text) { file_.write_text(text); }
    bool flush() { return in_memory_ || file_.flush(); }
    // False when a write, the flush or the close failed.
    bool close();

    void header(std::string_view source_path);
    void duplicate_label(int line_number);
    void too_many_labels(int max_labels, int line_number);
    void not_single_byte_text();
    void undefined_label(int line_number);
    void conversion_doubt(int line_number);
    void label_overflow();
    void debug_column_overflow();
    // One table for the file; one per unit when each unit is numbered on its own.
    void comparison_table(const LabelTable& table);
    void total(int label_count);
    void completed();
    void internal_error(std::string_view what, int line_number);

private:
    void comparison_line(const LabelTable& table, int k);
    // One comparison table per scoping unit, each after a line naming it.
    void unit_comparison_tables(const LabelTable& table);

    OutputFile file_;
    bool in_memory_ = false;
    std::string memory_;
    std::optional<platform::FileIdentity> open_identity_; // of the open log
    std::string open_path_; // absolute; names the open log where no identity can be had
};

} // namespace vornel::renumber
