// The renumbering log "$_ERROR_$.log": one file kept open for the life of the
// process and continued while consecutive jobs use the same file on disk, and
// the exact lines the engine writes into it.  The lines of a job are kept
// until the job hands them to the system (flush), then written at the end of
// the file in one section that the lines of another run using the same log
// never cut into.
#pragma once

#include "platform/platform_path.h"
#include "platform/shared_log.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vornel::renumber {

class LabelTable;
struct IncludedLabels;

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
    RenumberLog() = default;
    ~RenumberLog() { close(); }
    RenumberLog(const RenumberLog&) = delete;
    RenumberLog& operator=(const RenumberLog&) = delete;

    // Connects the log of a job: the open log is continued when `path` names
    // the very file that is open (the same file on disk: a log deleted or
    // moved away since is not continued), otherwise it is closed and `path`
    // is opened: continued when another run has it open, else created (or
    // replaced).  Ends the section of the job before.  False when the file
    // cannot be opened.
    bool connect(const std::string& path) { return connect(path, platform::file_identity(path)); }
    // The same, with the identity of what `path` holds now already known
    // (nothing when it holds nothing).
    bool connect(const std::string& path, const std::optional<platform::FileIdentity>& identity);
    bool is_open() const { return in_memory_ || shared_.is_open(); }
    // Keeps the lines in memory from now on, until connect or close.
    void open_in_memory();
    // The lines kept in memory so far, each ended; they are cleared.
    std::string take_memory_text() { return std::move(memory_); }
    // True when `path` names the open log file.
    bool is_open_log(const std::string& path) const {
        return holds(path, open_identity_ ? platform::file_identity(path) : std::nullopt);
    }
    // The same, with the identity of what `path` holds already known.
    bool holds(const std::string& path,
               const std::optional<platform::FileIdentity>& identity) const;

    void write(std::string_view line) {
        std::string& text = in_memory_ ? memory_ : pending_;
        text.append(line.data(), line.size());
        text.append(LOG_LINE_END.data(), LOG_LINE_END.size());
    }
    // Text whose lines are already ended, written as it stands.
    void write_text(std::string_view text) {
        (in_memory_ ? memory_ : pending_).append(text.data(), text.size());
    }
    // Writes the lines kept so far into the file, in the current section;
    // false when this or an earlier write of the file failed.
    bool flush();
    // The job's lines, and the lines the batch adds after them, are
    // complete: writes those not yet written and lets other runs write into
    // the file again.  False when this or an earlier write failed.
    bool end_section() {
        const bool written = flush();
        shared_.end_section();
        return written;
    }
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
    void included_file_not_found(std::string_view name, int line_number);
    void labels_in_included_text(const IncludedLabels& found);
    // A debug line read as a comment that references a label being renumbered.
    void debug_line_reference(int line_number);
    // A renumbered text that a destination folder receives under the
    // scratch name, not the source's.
    void text_left_aside(std::string_view name, std::string_view scratch_name);
    // A new label too long for the label field (columns 3 to 5) of a
    // fixed-form OpenMP conditional line.
    void conditional_column_overflow(int line_number);
    void text_past_card(int card_end, int line_number);
    // The lines whose sequence field truncation dropped (lines_cut_text).
    void lines_cut(int lines, int line_length);
    // One table for the file; one per unit when each unit is numbered on its own.
    void comparison_table(const LabelTable& table);
    void total(int label_count);
    void completed();
    void internal_error(std::string_view what, int line_number);

private:
    void comparison_line(const LabelTable& table, int k);
    // One comparison table per scoping unit, each after a line naming it.
    void unit_comparison_tables(const LabelTable& table);

    platform::SharedLog shared_;
    std::string pending_; // written lines not yet handed to the system
    bool failed_ = false; // a write into the open file failed
    bool in_memory_ = false;
    std::string memory_;
    std::optional<platform::FileIdentity> open_identity_; // of the open log
    std::string open_path_; // absolute; names the open log where no identity can be had
};

} // namespace vornel::renumber
