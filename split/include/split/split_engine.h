// The splitting engine as an object.  An engine splits one source at a time.
// Each job's own state (source, scratch file, log, reader, the counters of
// numbered names) lives in the job and is gone when it returns.  Engines
// share nothing: several can split different sources at once on different
// threads.
#pragma once

#include "fortran/source_form.h"
#include "fortran/source_window.h"
#include "split/result_codes.h"
#include "split/unit_files.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vornel::split {

// Given only to a job done ahead of its turn, never to a caller's user: the
// job's outcome depends on the jobs before it (a numbered name) or on what
// stands in the unit folder at its turn (a link at a unit's name), and it is
// to be done again at its turn.
inline constexpr int SPLIT_NEEDS_ITS_TURN = -100;

struct SplitSettings {
    // For a batch that splits files ahead of their turn and acts on each in
    // list order.  Set, the job writes its log and unit files under this
    // prefix (an existing folder, ending with a separator, and the start of
    // a file name) followed by the names they get in the unit folder, while
    // the names chosen, the checks made and the paths logged are those of
    // the unit folder; staged_files() lists them.  The messages given before
    // the log is open are kept for take_unlogged_text instead of going to
    // the diagnostic stream.
    std::string staging_prefix;
    // The source is read in pieces of this many bytes: memory stays bounded
    // whatever its length.
    std::size_t window_bytes = fortran::DEFAULT_WINDOW_BYTES;
};

// A source in memory to split.
struct SplitTextSource {
    // The source's file name: the units take its extension, the log its base
    // name, and messages name it.
    std::string name;
    std::string text;
    // The folder the units' names stand in, in the log (empty or ending
    // with a separator); nothing is looked up there.
    std::string unit_folder;
    // Where the files #include names are looked for, as beside a source file
    // (empty or ending with a separator); when empty, none is read and each
    // counts as not found.
    std::string include_folder;
};

// One unit file of a split in memory: its name in the unit folder and its
// bytes.
struct UnitText {
    std::string name;
    std::string text;
};

// What a split in memory yields: the result code, the unit files in the
// order a split into a folder writes them, the log's bytes and the messages
// given before the log was open (lines ended).
struct SplitTextResult {
    int result = SPLIT_OK;
    std::vector<UnitText> units;
    std::string log_text;
    std::string unlogged_text;
};

class SplitEngine {
public:
    // Called with the number of each physical line read; lets a caller follow
    // a long job.  An exception it throws ends the job like a fault of the
    // engine.
    using LineObserver = std::function<void(std::size_t line_number)>;

    explicit SplitEngine(SplitSettings settings = {}, LineObserver observer = {})
        : settings_(std::move(settings)), observer_(std::move(observer)) {}

    const SplitSettings& settings() const { return settings_; }

    // Splits the source into `unit_folder`, which exists (with a staging
    // prefix: need not exist yet).  The unit files an earlier log of the
    // source there lists are removed first.  Never throws.
    int split_source_file(std::string_view source_path, std::string_view unit_folder,
                          SourceForm form);

    // Splits a source in memory as split_source_file splits a file of that
    // text into an empty folder, byte for byte, and touches no file but the
    // included ones it is told to read.  The staging prefix plays no part.
    // Never throws.
    SplitTextResult split_text(const SplitTextSource& source, SourceForm form);

    // The files the last job wrote under the staging prefix, by their names
    // after it, in the order written: the log first.
    const std::vector<std::string>& staged_files() const { return staged_files_; }
    // The messages (lines ended) kept since the last call.
    std::string take_unlogged_text();

private:
    SplitSettings settings_;
    LineObserver observer_;
    std::vector<std::string> staged_files_;
    std::string unlogged_text_;
};

// Writes messages given before a job's log was open (lines ended) to the
// diagnostic stream, as a job at its turn writes them.
void write_unlogged_text(std::string_view text);

} // namespace vornel::split
