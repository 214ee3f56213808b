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

#include <algorithm>
#include <cstdio>
#include <exception>
#include <map>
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
    SplitJob(const SplitEngine::LineObserver& observer, const SplitSettings& settings,
             JobRecord record)
        : observer_(observer), staging_prefix_(settings.staging_prefix),
          window_bytes_(settings.window_bytes), record_(record) {}

    int run(std::string_view source_path_text, std::string_view unit_folder_text, SourceForm form);
    // Splits a source in memory into `result`; the job's files stay there.
    int run_in_memory(const SplitTextSource& source, SourceForm form, SplitTextResult& result);
    std::string take_log_text() { return log_.take_text(); }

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
    // Removes the unit files the folder's log of an earlier split of this
    // source lists, so that the folder holds this split's units only.
    void remove_previous_units(const std::string& unit_folder, const std::string& log_path,
                               const std::string& log_name);
    bool write_unit(FinishedUnit& unit, UnitFileLayout& layout, ScratchFile* tail,
                    std::vector<std::string> closers);
    int write_lines_of_no_unit(UnitFileNames& names, UnitFileLayout& layout, int tab_mode);
    // The folder the job writes its files to: the unit folder, or the
    // staging folder of a job done ahead.
    const std::string& folder_written(const std::string& unit_folder) const {
        return staging_prefix_.empty() ? unit_folder : staging_prefix_;
    }
    // Messages given before the job's log is open.
    void report_unlogged(const std::string& message);
    // Notes a file written under the staging prefix.
    void staged(const std::string& path);

    // Numbered names count per job, so per unit folder: a source splits the
    // same alone or after others.
    NumberedNames numbered_;
    const SplitEngine::LineObserver& observer_;
    const std::string& staging_prefix_;
    std::size_t window_bytes_;
    JobRecord record_;
    // Set for a job in memory: its unit files go here, its includes are
    // looked for in include_folder_.
    SplitTextResult* memory_ = nullptr;
    std::string include_folder_;
    std::string source_path_;
    SourceLines source_;
    ScratchFile scratch_;  // the reader writes the unit being read here
    ScratchFile finished_; // the last unit read, until it is written
    UnitFileNames* names_ = nullptr;
    SplitLog log_;
    std::string current_unit_;
    std::size_t unit_folder_size_ = 0;
    bool no_unit_ = false; // the source held no unit
    // Whether an #include is repeated in later unit files, by the file it
    // names; the answers found so far.
    bool repeats_include(const std::string& folder, const std::string& included, bool in_unit,
                         SourceForm form);
    std::map<std::string, bool> include_answers_;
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
    if (!scratch_.create(folder_written(unit_folder))) {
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
    if (!folder_absent && !is_source(log_path)) {
        remove_previous_units(unit_folder, log_path, log_name);
    }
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

int SplitJob::run_in_memory(const SplitTextSource& source, SourceForm form,
                            SplitTextResult& result) {
    memory_ = &result;
    source_path_ = source.name;
    include_folder_ = source.include_folder;
    std::string unit_folder = source.unit_folder;
    if (!unit_folder.empty() && !platform::ends_with_separator(unit_folder)) {
        unit_folder += platform::kPathSeparator;
    }
    const platform::PathParts parts = platform::split_path(source_path_);
    source_ = SourceLines(source.text);
    scratch_.create_in_memory();
    log_.create_in_memory();
    if (source_.encoding() == fortran::SourceEncoding::not_single_byte) {
        log_.write("*** " + source_path_ +
                   " : not single-byte text (UTF-16 or UTF-32); nothing split ***");
        return SPLIT_SOURCE_NOT_TEXT;
    }
    return split_units(form, unit_folder, parts, unit_folder + parts.base_name + ".log",
                       /*folder_absent=*/true);
}

bool SplitJob::is_source(const std::string& path) const {
    const platform::EntryFacts there = platform::entry_facts(path, /*follow_links=*/true);
    return there.kind != platform::EntryKind::none && there.identity == source_.identity();
}

void SplitJob::remove_previous_units(const std::string& unit_folder, const std::string& log_path,
                                     const std::string& log_name) {
    // Only a plain file is read as the earlier log, and only plain files
    // named in it directly inside the folder are removed, never through a
    // link: whatever else stands there is left alone.
    if (platform::entry_facts(log_path, /*follow_links=*/false).kind !=
        platform::EntryKind::regular) {
        return;
    }
    if (!staging_prefix_.empty()) {
        // What the folder holds is the turn's to change.
        throw NeedsItsTurn{};
    }
    const platform::FilePointer file = platform::open_source_file(log_path);
    if (!file) {
        return;
    }
    std::string text;
    char block[4096];
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, file.get())) > 0;) {
        text.append(block, got);
    }
    const std::string lead = " " + unit_folder;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string_view line(text.data() + at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.compare(0, lead.size(), lead) != 0) {
            continue;
        }
        const std::string_view name = line.substr(lead.size());
        bool plain = !name.empty() && name != "." && name != ".." && name != log_name;
        for (char c : name) {
            plain = plain && !platform::is_path_separator(c);
        }
        const std::string path = unit_folder + std::string(name);
        if (plain &&
            platform::entry_facts(path, /*follow_links=*/false).kind ==
                platform::EntryKind::regular &&
            !is_source(path)) {
            platform::remove_file(path);
        }
    }
}

void SplitJob::report_unlogged(const std::string& message) {
    if (staging_prefix_.empty() && memory_ == nullptr) {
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
    if (memory_ != nullptr) {
        // The unit's name in the unit folder, and the bytes its file would hold.
        UnitText text{unit.path.substr(unit_folder_size_), {}};
        if (!finished_.rewind() || (tail != nullptr && !tail->rewind()) ||
            !unit_file_text(lines, layout, log_, text.text)) {
            log_.write("*** " + unit.path + " : Unable to write ***");
            return false;
        }
        memory_->units.push_back(std::move(text));
    } else if (!finished_.rewind() || (tail != nullptr && !tail->rewind()) ||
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
    unit_folder_size_ = unit_folder.size();
    if (memory_ != nullptr) {
        finished_.create_in_memory();
    } else if (!finished_.create(folder_written(unit_folder))) {
        log_.write("*** Unable to open scratch file ***");
        return SPLIT_SCRATCH_NOT_CREATED;
    }
    StatementReader reader(source_, scratch_, log_, form, observer_ ? &observer_ : nullptr,
                           window_bytes_);
    UnitFileNames names(numbered_, unit_folder, parts.extension, source_.identity(), log_path,
                        staging_prefix_, folder_absent);
    if (memory_ != nullptr) {
        names.keep_in_memory();
    }
    names_ = &names;
    UnitFileLayout layout;
    layout.form = form;
    layout.lead_bytes = source_.byte_order_mark();
    const PreprocessorLines& preprocessor = reader.preprocessor();
    const PreprocessorLines::IncludeChoice include_again =
        [this, &parts, form](const std::string& included, bool in_unit) {
            return repeats_include(memory_ != nullptr ? include_folder_ : parts.folder(), included,
                                   in_unit, form);
        };
    // What a unit file begins with: the definitions in force and the
    // conditionals open where it starts.
    std::vector<std::string> head;
    std::size_t region_mark = 0;
    const auto start_file = [&] {
        reader.lines_in_unit = 0;
        reader.tab_mode = TAB_MODE_THREE;
        head = preprocessor.definitions(include_again);
        for (std::string& opener : preprocessor.openers()) {
            head.push_back(std::move(opener));
        }
        region_mark = preprocessor.region_mark();
    };
    std::optional<FinishedUnit> finished;
    // A unit whose END stood inside a conditional opened in its file, and the
    // units joined to it up to that conditional's #endif: its lines stay in
    // scratch_.
    std::optional<FinishedUnit> joined;
    std::vector<std::string> joined_names;
    const auto end_joined = [&] {
        std::string names_text;
        for (const std::string& joined_name : joined_names) {
            names_text += (names_text.empty() ? "" : ", ") +
                          (joined_name.empty() ? std::string("(unnamed)") : joined_name);
        }
        log_.write("*** " + joined->path + " : units " + names_text +
                   " kept together: a preprocessor conditional holds their boundary ***");
        joined->tab_mode = std::max(joined->tab_mode, reader.tab_mode);
        joined->closers = preprocessor.closers();
        finished = std::move(joined);
        joined.reset();
        joined_names.clear();
        std::swap(scratch_, finished_);
        scratch_.clear();
    };
    start_file();
    for (;;) {
        const std::size_t directives_before = preprocessor.directive_count();
        const auto before_header = [&] {
            if (joined && !preprocessor.region_open_since(region_mark)) {
                // The conditional closed before this header: the joined
                // units' file ends here.
                end_joined();
                start_file();
            }
            // Conditionals opened before a unit's header stand around the
            // unit: each unit file opens them again.  One opened after it
            // that is still open at its END holds the boundary.
            if (!joined) {
                region_mark = preprocessor.region_mark();
            }
        };
        const UnitStart start = read_unit_header(reader, log_, form, before_header);
        if (start.status != ReadStatus::ok) {
            if (joined) {
                end_joined();
                if (!write_unit(*finished, layout, nullptr, std::move(finished->closers))) {
                    return SPLIT_UNIT_FILE_NOT_WRITTEN;
                }
                break;
            }
            // The lines after the last END (comments, "!$" lines, directives,
            // INCLUDE lines) go with the last unit.
            const bool keep_trailing = start.trailing_lines && finished;
            if (finished && !write_unit(*finished, layout, keep_trailing ? &scratch_ : nullptr,
                                        keep_trailing ? preprocessor.closers()
                                                      : std::move(finished->closers))) {
                return SPLIT_UNIT_FILE_NOT_WRITTEN;
            }
            if (keep_trailing && preprocessor.directive_count() == directives_before) {
                log_.write("*** Trailing comments kept with the last unit ***");
            }
            if (start.trailing_lines && !finished) {
                const int written = write_lines_of_no_unit(names, layout, reader.tab_mode);
                if (written != SPLIT_OK) {
                    return written;
                }
            }
            break;
        }
        if (finished && !write_unit(*finished, layout, nullptr, std::move(finished->closers))) {
            return SPLIT_UNIT_FILE_NOT_WRITTEN;
        }
        finished.reset();

        std::optional<UnitFileNames::UnitFileName> name;
        if (joined) {
            joined_names.push_back(start.name);
        } else {
            bool exhausted = false;
            name = names.make_unit_file_name(start.kind, start.name, exhausted);
            if (exhausted) {
                log_.write("*** Name space exhausted ***");
                return SPLIT_NAME_SPACE_EXHAUSTED;
            }
            current_unit_ = name->path;
            if (!name->taken_path.empty()) {
                log_.write("*** " + name->path + " : unit " + start.name + " (" + name->taken_path +
                           " is taken) ***");
            }
        }
        fortran::ScanDepths depths = start.depths;
        if (!start.closed &&
            scan_unit_body(reader, log_, form, depths) == ScanResult::end_missing) {
            log_.write("*** " + current_unit_ + " : Missing END statement ***");
            log_.note_broken_split();
        }
        reader.in_unit = false;
        if (name) {
            FinishedUnit unit{std::move(name->path), name->placement, reader.tab_mode,
                              std::move(head), preprocessor.closers()};
            if (preprocessor.region_open_since(region_mark)) {
                joined = std::move(unit);
                joined_names = {start.name};
                continue;
            }
            finished = std::move(unit);
            // The unit's lines wait in finished_ while the reader goes on.
            std::swap(scratch_, finished_);
            scratch_.clear();
            start_file();
        } else if (!preprocessor.region_open_since(region_mark)) {
            end_joined();
            start_file();
        }
    }
    log_.write("*** Sucessfully Completed ***");
    if (log_.reported_broken_split()) {
        return SPLIT_UNITS_INCOMPLETE;
    }
    return no_unit_ ? SPLIT_NO_UNIT_FOUND : SPLIT_OK;
}

bool SplitJob::repeats_include(const std::string& folder, const std::string& included, bool in_unit,
                               SourceForm form) {
    const auto known = include_answers_.find(included);
    if (known != include_answers_.end()) {
        return known->second;
    }
    // A file of definitions only is included again wherever a later unit
    // needs its macros; a file that holds code (or cannot be read) stays
    // where it is included, so that its code is defined once.
    const IncludedFile file = memory_ != nullptr && include_folder_.empty()
                                  ? IncludedFile::not_found
                                  : read_included_file(folder, included, form);
    if (file == IncludedFile::not_found) {
        log_.write("*** #include " + included + " not found beside the source: kept with " +
                   (in_unit ? "its unit" : "the first unit") + " only ***");
    }
    return include_answers_[included] = file == IncludedFile::definitions_only;
}

int SplitJob::write_lines_of_no_unit(UnitFileNames& names, UnitFileLayout& layout, int tab_mode) {
    // A source of no unit (comments, directives, INCLUDE lines only) is
    // kept whole in one file named as an unnamed main program would be.
    bool exhausted = false;
    UnitFileNames::UnitFileName name =
        names.make_unit_file_name(fortran::HeaderKind::main_program, {}, exhausted);
    if (exhausted) {
        log_.write("*** Name space exhausted ***");
        return SPLIT_NAME_SPACE_EXHAUSTED;
    }
    current_unit_ = name.path;
    log_.write("*** No program unit found: all lines kept in " + name.path + " ***");
    no_unit_ = true;
    FinishedUnit unit{std::move(name.path), name.placement, tab_mode, {}, {}};
    std::swap(scratch_, finished_);
    return write_unit(unit, layout, nullptr, {}) ? SPLIT_OK : SPLIT_UNIT_FILE_NOT_WRITTEN;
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
        SplitJob job(observer_, settings_, {staged_files_, unlogged_text_});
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

SplitTextResult SplitEngine::split_text(const SplitTextSource& source, SourceForm form) {
    SplitTextResult result;
    try {
        staged_files_.clear();
        SplitSettings settings = settings_;
        settings.staging_prefix.clear();
        std::string unlogged;
        SplitJob job(observer_, settings, {staged_files_, unlogged});
        try {
            result.result = job.run_in_memory(source, form, result);
        } catch (const std::bad_alloc&) {
            result.result = job.report_no_memory();
        } catch (const std::exception& fault) {
            result.result = job.report_internal_error(fault.what());
        } catch (...) {
            result.result = job.report_internal_error("unknown exception");
        }
        job.close_log();
        result.log_text = job.take_log_text();
        result.unlogged_text = std::move(unlogged);
    } catch (const std::bad_alloc&) {
        result.result = SPLIT_UNIT_FILE_NOT_WRITTEN;
    } catch (...) {
        result.result = SPLIT_INTERNAL_ERROR;
    }
    return result;
}

std::string SplitEngine::take_unlogged_text() {
    std::string text;
    text.swap(unlogged_text_);
    return text;
}

void write_unlogged_text(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
}

} // namespace vornel::split
