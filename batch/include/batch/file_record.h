// What became of one file of a run, as a record: the batch fills it and
// hands it to its host when the file's turn ends.  The console's text, the
// dialog's boxes, the log and the JSON report are renderings of it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vornel {

enum class FileResult {
    completed,    // the job succeeded and its result is where the run puts it
    refused,      // the job declined the file's text (duplicate label, too many labels...)
    error,        // the file could not be worked on (not readable, output not writable...)
    not_replaced, // renumbered, but the source kept (warning, failed check, rename refused)
};

enum class Severity { error, warning };

// One thing the run has to say about a file, located: line and column of
// the source (from 1; 0 for the file as a whole), a stable identifier such
// as "duplicate-label", and a short text that names what is concerned
// ("label 10 defined twice (first at line 5)").
struct Diagnostic {
    std::string file; // the path as given
    int line = 0;
    int column = 0;
    std::string id;
    std::string text;
    Severity severity = Severity::error;
};

struct LabelChange {
    int old_label = 0;
    std::optional<long long> new_label;
    std::string unit; // the unit's heading line when each unit is numbered on its own
};

struct FileRecord {
    std::string path; // as given
    // Where the run puts the file's result outside the source's folder: the
    // renumbered file, or the unit folder (without a trailing separator);
    // empty when it takes the source's place, or beside it.
    std::string output;
    FileResult result = FileResult::completed;
    std::optional<int> code;         // the engine's result code; none when no engine ran
    std::optional<bool> changed;     // renumbering: whether the new text differs, when known
    std::vector<LabelChange> labels; // renumbering: the comparison table
    std::vector<Diagnostic> diagnostics;
    std::vector<std::string> messages; // the messages shown for the file, as shown
    int lines_cut = 0;                 // renumbering: lines that lost columns 73-80
    bool left_unchanged = false;       // in place: new text equal to the source, not touched
    // Renumbering refused after the text was written: where the text is
    // left, under the scratch name (never under the source's name).
    std::optional<std::string> left_as;
};

} // namespace vornel
