// The split job: sequences reader, scanner and unit files over one source and
// keeps the split log.
#include "split/split_engine.h"

#include "fortran/statement_text.h"
#include "platform/platform_path.h"
#include "split/preprocessor_lines.h"
#include "split/scratch_file.h"
#include "split/source_lines.h"
#include "split/split_log.h"
#include "split/statement_reader.h"
#include "split/unit_scanner.h"

#include <cstdio>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vornel::split {

namespace {

using fortran::trimmed_length;

// What a job leaves in its engine besides its result.
struct JobRecord {
    std::vector<std::string>& staged_files;
    std::string& unlogged_text;
};

// One job: its files and reader, and what a fault report needs to know.
class SplitJob {
public:
    SplitJob(NumberedNames& numbered, const SplitEngine::LineObserver& observer,
             const SplitSettings& settings, JobRecord record)
        : numbered_(numbered), observer_(observer), staging_prefix_(settings.staging_prefix),
          window_bytes_(settings.window_bytes), record_(record) {}

    int run(std::string_view source_path_text, std::string_view unit_folder_text, SourceForm form);

    // Closes the log; false when it could not be written whole.
    bool close_log() { return log_.close(); }

    // Reports a fault that ended the job.  `bad_alloc` keeps the report to
    // what needs no memory of its own.
    int report_no_memory();
    int report_internal_error(const char* what);

private:
    struct FinishedUnit;
    int split_units(SourceForm form, const std::string& unit_folder,
                    const platform::PathParts& parts, const std::string& log_path,
                    bool folder_absent);
    // Whether the name leads to the source file.
    bool is_source(const std::string& path) const;
    bool write_unit(FinishedUnit& unit, UnitFileLayout& layout, ScratchFile* tail,
                    std::vector<std::string> closers);
    // Messages given before the job's log is open.
    void report_unlogged(const std::string& message);
    // Notes a file written under the staging prefix.
    void staged(const std::string& path);

    NumberedNames& numbered_;
    const SplitEngine::LineObserver& observer_;
    const std::string& staging_prefix_;
    std::size_t window_bytes_;
    JobRecord record_;
    std::string source_path_;
    SourceLines source_;
    ScratchFile scratch_;  // the reader writes the unit being read here
    ScratchFile finished_; // the last unit read, until it is written
    UnitFileNames* names_ = nullptr;
    SplitLog log_;
    std::string current_unit_;
};

int SplitJob::run(std::string_view source_path_text, std::string_view unit_folder_text,
                  SourceForm form) {
#ifdef _WIN32
    // Windows drops trailing blanks of a name when it opens the file.
    source_path_.assign(source_path_text.substr(0, trimmed_length(source_path_text)));
#else
    // The name as given: a trailing blank is part of a file name here.
    source_path_.assign(source_path_text);
#endif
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
    const std::string log_name = parts.base_name + ".log";
    const std::string log_path = unit_folder + log_name;
    const std::string written_log_path =
        staging_prefix_.empty() ? log_path : staging_prefix_ + log_name;
    // A job done ahead finds the unit folder absent as a rule: then neither
    // the log's name nor a unit's name there can lead to the source.
    const bool folder_absent = !staging_prefix_.empty() &&
                               platform::entry_facts(unit_folder, /*follow_links=*/true).kind !=
                                   platform::EntryKind::directory;
    if ((!folder_absent && is_source(log_path)) || !log_.create(written_log_path)) {
        report_unlogged("*** Unable to open Log file ***");
        return SPLIT_LOG_NOT_CREATED;
    }
    staged(log_name);
    if (source_.encoding() == fortran::SourceEncoding::not_single_byte) {
        log_.write("*** " + source_path_ +
                   " : not single-byte text (UTF-16 or UTF-32); nothing split ***");
        return SPLIT_SOURCE_NOT_TEXT;
    }
    return split_units(form, unit_folder, parts, written_log_path, folder_absent);
}

bool SplitJob::is_source(const std::string& path) const {
    const platform::EntryFacts there = platform::entry_facts(path, /*follow_links=*/true);
    return there.kind != platform::EntryKind::none && there.identity == source_.identity();
}

void SplitJob::report_unlogged(const std::string& message) {
    if (staging_prefix_.empty()) {
        write_unlogged_text(message + "\n");
    } else {
        record_.unlogged_text += message;
        record_.unlogged_text += '\n';
    }
}

void SplitJob::staged(const std::string& name) {
    if (!staging_prefix_.empty()) {
        record_.staged_files.push_back(name);
    }
}

// A unit read to its END and not yet written: what follows it decides
// whether the lines after its END go with it.
struct SplitJob::FinishedUnit {
    std::string path;
    platform::Placement placement = platform::Placement::free_name_expected;
    int tab_mode = TAB_MODE_THREE;
    std::vector<std::string> head;
    std::vector<std::string> closers; // for the conditionals open at its END
};

bool SplitJob::write_unit(FinishedUnit& unit, UnitFileLayout& layout, ScratchFile* tail,
                          std::vector<std::string> closers) {
    UnitFileLines lines;
    lines.head = std::move(unit.head);
    lines.body = &finished_;
    lines.tail = tail;
    lines.foot = std::move(closers);
    layout.tab_mode = unit.tab_mode;
    layout.line_end = source_.first_line_end();
    const std::string written_path = names_->write_path(unit.path);
    if (!finished_.rewind() || (tail != nullptr && !tail->rewind()) ||
        !copy_unit_file(written_path, unit.placement, lines, layout, log_, unit.path)) {
        log_.write("*** " + unit.path + " : Unable to write ***");
        return false;
    }
    // The byte-order mark goes where it was: at the start of the first unit.
    layout.lead_bytes = {};
    names_->written(unit.path);
    staged(written_path.substr(staging_prefix_.size()));
    log_.write(unit.path);
    finished_.clear();
    return true;
}

int SplitJob::split_units(SourceForm form, const std::string& unit_folder,
                          const platform::PathParts& parts, const std::string& log_path,
                          bool folder_absent) {
    if (!finished_.create()) {
        log_.write("*** Unable to open scratch file ***");
        return SPLIT_SCRATCH_NOT_CREATED;
    }
    StatementReader reader(source_, scratch_, log_, form, observer_ ? &observer_ : nullptr,
                           window_bytes_);
    UnitFileNames names(numbered_, unit_folder, parts.extension, source_.identity(), log_path,
                        staging_prefix_, folder_absent);
    names_ = &names;
    UnitFileLayout layout;
    layout.form = form;
    layout.lead_bytes = source_.byte_order_mark();
    std::optional<FinishedUnit> finished;
    for (;;) {
        reader.lines_in_unit = 0;
        reader.tab_mode = TAB_MODE_THREE;
        // A unit file that starts inside conditionals, or after definitions,
        // repeats them first.
        const PreprocessorLines& preprocessor = reader.preprocessor();
        std::vector<std::string> head = preprocessor.definitions();
        for (std::string& opener : preprocessor.openers()) {
            head.push_back(std::move(opener));
        }
        const std::size_t directives_before = preprocessor.directive_count();

        const UnitStart start = read_unit_header(reader, log_, form);
        if (start.status != ReadStatus::ok) {
            // Preprocessor lines after the last END (a closing #endif) go
            // with the last unit, and so do the comments among them.
            const bool keep_trailing = start.trailing_lines && finished &&
                                       preprocessor.directive_count() > directives_before;
            if (finished && !write_unit(*finished, layout, keep_trailing ? &scratch_ : nullptr,
                                        keep_trailing ? preprocessor.closers()
                                                      : std::move(finished->closers))) {
                return SPLIT_UNIT_FILE_NOT_WRITTEN;
            }
            if (start.trailing_lines && !keep_trailing) {
                log_.write("*** Trailing comments removed ***");
            }
            break;
        }
        if (finished && !write_unit(*finished, layout, nullptr, std::move(finished->closers))) {
            return SPLIT_UNIT_FILE_NOT_WRITTEN;
        }
        finished.reset();

        bool exhausted = false;
        UnitFileNames::UnitFileName name =
            names.make_unit_file_name(start.kind, start.name, exhausted);
        const std::string& path = name.path;
        if (exhausted) {
            log_.write("*** Name space exhausted ***");
            return SPLIT_NAME_SPACE_EXHAUSTED;
        }
        current_unit_ = path;
        fortran::ScanDepths depths = start.depths;
        if (!start.closed &&
            scan_unit_body(reader, log_, form, depths) == ScanResult::end_missing) {
            log_.write("*** " + path + " : Missing END statement ***");
            log_.note_broken_split();
        }
        reader.in_unit = false;
        finished = FinishedUnit{std::move(name.path), name.placement, reader.tab_mode,
                                std::move(head), preprocessor.closers()};
        // The unit's lines wait in finished_ while the reader goes on.
        std::swap(scratch_, finished_);
        scratch_.clear();
    }
    log_.write("*** Sucessfully Completed ***");
    return log_.reported_broken_split() ? SPLIT_UNITS_INCOMPLETE : SPLIT_OK;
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
        staged_files_.clear();
        SplitJob job(numbered_names_, observer_, settings, {staged_files_, unlogged_text_});
        int result;
        try {
            result = job.run(source_path, unit_folder, form);
        } catch (const NeedsItsTurn&) {
            result = SPLIT_NEEDS_ITS_TURN;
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

std::string SplitEngine::take_unlogged_text() {
    std::string text;
    text.swap(unlogged_text_);
    return text;
}

void write_unlogged_text(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
}

SplitEngine& default_split_engine() {
    static SplitEngine engine;
    return engine;
}

} // namespace vornel::split
