// The split job: sequences reader, scanner and unit files over one source and
// keeps the split log.
#include "split/split_engine.h"

#include "fortran/statement_text.h"
#include "platform/platform_path.h"
#include "split/scratch_file.h"
#include "split/source_lines.h"
#include "split/split_log.h"
#include "split/statement_reader.h"
#include "split/unit_scanner.h"

#include <cstdio>
#include <exception>
#include <new>
#include <string>

namespace vornel::split {

namespace {

using fortran::trimmed_length;

// Messages given before the job's log is open.
void report_unlogged(const std::string& message) {
    std::fwrite(message.data(), 1, message.size(), stderr);
    std::fputc('\n', stderr);
}

// One job: its files and reader, and what a fault report needs to know.
class SplitJob {
public:
    SplitJob(NumberedNames& numbered, const SplitEngine::LineObserver& observer)
        : numbered_(numbered), observer_(observer) {}

    int run(std::string_view source_path_text, std::string_view unit_folder_text, SourceForm form);

    // Closes the log; false when it could not be written whole.
    bool close_log() { return log_.close(); }

    // Reports a fault that ended the job.  `bad_alloc` keeps the report to
    // what needs no memory of its own.
    int report_no_memory();
    int report_internal_error(const char* what);

private:
    int split_units(SourceForm form, const std::string& unit_folder,
                    const platform::PathParts& parts, const std::string& log_path);

    NumberedNames& numbered_;
    const SplitEngine::LineObserver& observer_;
    std::string source_path_;
    SourceLines source_;
    ScratchFile scratch_;
    SplitLog log_;
    std::string current_unit_;
};

int SplitJob::run(std::string_view source_path_text, std::string_view unit_folder_text,
                  SourceForm form) {
    source_path_.assign(source_path_text.substr(0, trimmed_length(source_path_text)));
    std::string unit_folder(unit_folder_text);
    if (!unit_folder.empty() && !platform::ends_with_separator(unit_folder)) {
        unit_folder += platform::kPathSeparator;
    }
    const platform::PathParts parts = platform::split_path(source_path_);

    if (!source_.open(source_path_)) {
        report_unlogged("*** Source file (" + source_path_ + ") is not found ***");
        return SPLIT_SOURCE_NOT_OPENED;
    }
    if (!scratch_.create()) {
        report_unlogged("*** Unable to open scratch file ***");
        return SPLIT_SCRATCH_NOT_CREATED;
    }
    const std::string log_path = unit_folder + parts.base_name + ".log";
    if (platform::same_file(log_path, source_path_) || !log_.create(log_path)) {
        report_unlogged("*** Unable to open Log file ***");
        return SPLIT_LOG_NOT_CREATED;
    }
    if (source_.encoding() == fortran::SourceEncoding::not_single_byte) {
        log_.write("*** " + source_path_ +
                   " : not single-byte text (UTF-16 or UTF-32); nothing split ***");
        return SPLIT_SOURCE_NOT_TEXT;
    }
    return split_units(form, unit_folder, parts, log_path);
}

int SplitJob::split_units(SourceForm form, const std::string& unit_folder,
                          const platform::PathParts& parts, const std::string& log_path) {
    StatementReader reader(source_, scratch_, log_, form, observer_ ? &observer_ : nullptr);
    UnitFileNames names(numbered_, unit_folder, parts.extension, source_path_, log_path);
    UnitFileLayout layout;
    layout.form = form;
    // The byte-order mark goes where it was: at the start of the first unit.
    layout.lead_bytes = source_.byte_order_mark();
    for (;;) {
        reader.lines_in_unit = 0;
        reader.tab_mode = TAB_MODE_THREE;
        const UnitStart start = read_unit_header(reader);
        if (start.trailing_lines) {
            log_.write("*** Trailing comments removed ***");
            break;
        }
        if (start.status != ReadStatus::ok) {
            break;
        }
        bool exhausted = false;
        const std::string path = names.make_unit_file_name(start.kind, start.name, exhausted);
        if (exhausted) {
            log_.write("*** Name space exhausted ***");
            return SPLIT_NAME_SPACE_EXHAUSTED;
        }
        current_unit_ = path;
        if (scan_unit_body(reader, log_) == ScanResult::end_missing) {
            log_.write("*** " + path + " : Missing END statement ***");
        }
        layout.tab_mode = reader.tab_mode;
        layout.line_end = source_.first_line_end();
        if (!scratch_.rewind() || !copy_unit_file(path, scratch_, layout, log_)) {
            log_.write("*** " + path + " : Unable to write ***");
            return SPLIT_UNIT_FILE_NOT_WRITTEN;
        }
        layout.lead_bytes = {};
        names.written(path);
        log_.write(path);
        current_unit_.clear();
        scratch_.clear();
    }
    log_.write("*** Sucessfully Completed ***");
    return SPLIT_OK;
}

int SplitJob::report_no_memory() {
    // The unit at hand is not written.
    if (!current_unit_.empty()) {
        try {
            log_.write("*** " + current_unit_ + " : Unable to write ***");
        } catch (const std::exception&) {
        }
    }
    return SPLIT_UNIT_FILE_NOT_WRITTEN;
}

int SplitJob::report_internal_error(const char* what) {
    try {
        std::string message = "*** Internal error at line " +
                              std::to_string(source_.line_number()) + " of " + source_path_ + ": " +
                              what + " ***";
        if (log_.is_open()) {
            log_.write(message);
        } else {
            report_unlogged(message);
        }
    } catch (const std::exception&) {
    }
    return SPLIT_INTERNAL_ERROR;
}

} // namespace

int SplitEngine::split_source_file(std::string_view source_path, std::string_view unit_folder,
                                   SourceForm form) {
    try {
        SplitJob job(numbered_names_, observer_);
        int result;
        try {
            result = job.run(source_path, unit_folder, form);
        } catch (const std::bad_alloc&) {
            result = job.report_no_memory();
        } catch (const std::exception& fault) {
            result = job.report_internal_error(fault.what());
        } catch (...) {
            result = job.report_internal_error("unknown exception");
        }
        // A log that could not be written whole is no success: the user would
        // read an incomplete account of the job.
        if (!job.close_log() && result == SPLIT_OK) {
            return SPLIT_LOG_NOT_CREATED;
        }
        return result;
    } catch (const std::bad_alloc&) {
        return SPLIT_UNIT_FILE_NOT_WRITTEN;
    } catch (...) {
        return SPLIT_INTERNAL_ERROR;
    }
}

SplitEngine& default_split_engine() {
    static SplitEngine engine;
    return engine;
}

} // namespace vornel::split
