// The split job: sequences reader, scanner and unit files over one source

#include "fortran/statement_text.h"
// and keeps the split log.
#include "split/split_source_file.h"

#include "platform/platform_path.h"
#include "split/scratch_file.h"
#include "split/source_lines.h"
#include "split/split_log.h"
#include "split/statement_reader.h"
#include "split/unit_files.h"
#include "split/unit_scanner.h"

#include <cstdio>
#include <new>
#include <string>

namespace vornel {

namespace {

using namespace split;
using fortran::trimmed_length;

// Messages given before the job's log is open.
void report_unlogged(const std::string& message) {
    std::fwrite(message.data(), 1, message.size(), stderr);
    std::fputc('\n', stderr);
}

int run_split_job(std::string_view source_path_text, std::string_view unit_folder_text,
                  SourceForm form, SplitLog& log, std::string& current_unit) {
    std::string source_path(source_path_text.substr(0, trimmed_length(source_path_text)));
    std::string unit_folder(unit_folder_text);
    if (!unit_folder.empty() && !platform::ends_with_separator(unit_folder)) {
        unit_folder += platform::kPathSeparator;
    }
    const platform::PathParts parts = platform::split_path(source_path);

    SourceLines source;
    if (!source.open(source_path)) {
        report_unlogged("*** Source file (" + source_path + ") is not found ***");
        return SPLIT_SOURCE_NOT_OPENED;
    }
    ScratchFile scratch;
    if (!scratch.create()) {
        report_unlogged("*** Unable to open scratch file ***");
        return SPLIT_SCRATCH_NOT_CREATED;
    }
    const std::string log_path = unit_folder + parts.base_name + ".log";
    if (platform::same_file(log_path, source_path) || !log.create(log_path)) {
        report_unlogged("*** Unable to open Log file ***");
        return SPLIT_LOG_NOT_CREATED;
    }

    StatementReader reader(source, scratch, log, form);
    UnitFileNames names(unit_folder, parts.extension, source_path, log_path);
    for (;;) {
        reader.lines_in_unit = 0;
        reader.tab_mode = TAB_MODE_THREE;
        const UnitStart start = read_unit_header(reader);
        if (start.kind == UNIT_TRAILING_LINES) {
            log.write("*** Trailing comments removed ***");
            break;
        }
        if (start.status != READ_OK) {
            break;
        }
        bool exhausted = false;
        const std::string path = names.make_unit_file_name(start.kind, start.name, exhausted);
        if (exhausted) {
            log.write("*** Name space exhausted ***");
            return SPLIT_NAME_SPACE_EXHAUSTED;
        }
        current_unit = path;
        if (scan_unit_body(reader, log) == SCAN_END_MISSING) {
            log.write("*** " + path + " : Missing END statement ***");
        }
        if (!scratch.rewind() ||
            !copy_unit_file(path, scratch, reader.tab_mode, form, source.first_line_end(), log)) {
            log.write("*** " + path + " : Unable to write ***");
            return SPLIT_UNIT_FILE_NOT_WRITTEN;
        }
        names.written(path);
        log.write(path);
        current_unit.clear();
        scratch.clear();
    }
    log.write("*** Sucessfully Completed ***");
    return SPLIT_OK;
}

} // namespace

int split_source_file(std::string_view source_path, std::string_view unit_folder, int form) {
    SplitLog log;
    std::string current_unit;
    try {
        const int result = run_split_job(source_path, unit_folder, source_form_of(form), log, current_unit);
        // A log that could not be written whole is no success: the user would
        // read an incomplete account of the job.
        if (!log.close() && result == SPLIT_OK) {
            return SPLIT_LOG_NOT_CREATED;
        }
        return result;
    } catch (const std::exception&) {
        // Out of memory (or another library failure): the unit at hand is not written.
        if (!current_unit.empty()) {
            try {
                log.write("*** " + current_unit + " : Unable to write ***");
            } catch (const std::exception&) {
            }
        }
        return SPLIT_UNIT_FILE_NOT_WRITTEN;
    } catch (...) {
        return SPLIT_UNIT_FILE_NOT_WRITTEN;
    }
}

} // namespace vornel
