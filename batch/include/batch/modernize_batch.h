// The modernizing run: every file of the settings' list through the
// modernizing engine, each result compiled and compared with its source
// before it may replace it (when a compiler is at hand), written in place
// (the source kept as NAME.old) or into the destination folder, with a
// section of the log per file.  With several jobs the files after the
// current one are read, modernized and verified ahead; what the front end is told
// and every write still come in list order.
#pragma once

#include "batch/file_record.h"
#include "batch/front_end.h"
#include "batch/run_state.h"
#include "modernize/modernize_engine.h"
#include "renumber/renumber_engine.h"

#include <functional>
#include <string>
#include <string_view>

namespace vornel {

struct ModernizeRunSettings {
    modernize::ModernizeSettings engine; // its form is decided for each file
    bool write = true; // false: a preview (diff, check) that writes nothing, log included
    // The modernized text is then renumbered in the same run, before it is
    // verified and written, with these settings (start, increment, per unit,
    // label limit); the debug lines, the columns 73-80 and the line length
    // are the modernizing engine's.
    bool renumber_after = false;
    renumber::RenumberSettings renumbering;
    // Where a file's text is read from: its file when empty.  A front end
    // that holds the text in memory gives it here; false: it cannot be read.
    std::function<bool(const std::string& path, std::string& text)> read_source;
};

// What became of a file: the result every run's records give.
using ModernizedOutcome = FileResult;

// What became of one file, for the front ends' reports and previews.
struct ModernizedFile {
    std::string path;
    ModernizedOutcome outcome = ModernizedOutcome::completed;
    modernize::ModernizeResult result; // its text is the modernized text
    std::string message;               // the message shown for the file; empty when none
    std::string verification;          // the verification's one-line verdict; empty when none
    std::string renumbering_log;       // the renumbering's log lines, with renumber_after
};

class ModernizeObserver {
public:
    virtual ~ModernizeObserver() = default;
    // Told of each file in list order, once its outcome is known.
    virtual void FileModernized(const ModernizedFile& file, std::string_view source_text) = 0;
};

// `run` gives the files, the destination, the line length, the verification,
// the backup and the jobs (the run works on its own copy); `settings` the
// rest.
RunOutcome RunModernizeBatch(RunSettings run, const FrontEnd& front,
                             const ModernizeRunSettings& settings,
                             ModernizeObserver* observer = nullptr);

// The file's section of the log.
std::string ModernizeLogSection(const ModernizedFile& file);

// The line of the log and of the dialog's summary with a file's counts.
std::string ModernizeCountsText(const modernize::ModernizeCounts& counts);

} // namespace vornel
