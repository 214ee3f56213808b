// The steps that the renumbering and the splitting run share.
#pragma once

#include "batch/front_end.h"
#include "batch/run_state.h"
#include "platform/folder_identities.h"
#include "platform/platform_path.h"

#include <optional>
#include <string>
#include <string_view>

namespace vornel {

// The destination folder of a run from the text typed for it: trimmed, with
// a separator appended; empty when nothing was typed.
std::string DestinationFolderOf(std::string_view typed);

// The run's destination folder (DestinationFolderOf the settings' text),
// once it is checked to exist; empty for none.  On a missing folder shows
// the message under `caption` and gives nothing.
std::optional<std::string> PrepareDestinationFolder(const RunSettings& settings,
                                                    const FrontEnd& front,
                                                    std::string_view caption);

// Fixed form for ".f", ".for", ".f77", ".ftn" and ".fpp" in any letter case;
// free form otherwise.
int FormForFile(std::string_view extension);

// The question a run asks when the user wants it to stop, and its caption;
// Yes stops the run.  A front end that asks it itself uses these.
inline constexpr std::string_view kInterruptQuestion =
    "Interrupted by User.\nAre you sure to abort ?";
inline constexpr std::string_view kInterruptCaption = "BREAK";

// Handles pending events between two files; returns true when the user
// confirmed an interrupt.
bool PumpBetweenFiles(const FrontEnd& front);

// Sets run_active and tells the front end that the run starts.
void StartRun(const RunSettings& settings, const FrontEnd& front);

// Clears run_active and interrupt_requested and tells the front end that the
// run has ended.
void EndRun(const FrontEnd& front);

enum class RunKind { renumber, split };

// Everything a run does once it stops, for either kind, and its outcome back.
// A renumbering run shows its summary before the actions come back on, and
// none when it refused its options or destination; after running out of
// memory it only clears run_active and tells the front end that the run is
// abandoned.  A splitting run tells that it ended first and always shows
// its summary.
RunOutcome FinishRun(const FrontEnd& front, RunKind kind, const RunOutcome& outcome);

// The form of a run.  Fixed or Free is read once, when the run starts; while
// Auto is chosen each file's form follows its extension, and a Fixed or Free
// choice made during the run keeps the form last decided.  When no form has
// been decided yet (Auto at the start, Fixed or Free now), the extension
// decides for that file alone.
class RunForm {
public:
    explicit RunForm(UserQuestions& questions);
    int ForFile(UserQuestions& questions, std::string_view extension);

private:
    std::optional<int> form_;
};

// True when `destination` is empty or names the folder of the source whose
// parts are given (the same directory on disk, whatever the spelling).  With
// `folders` each folder is looked up once for the run.
bool WritesBesideSource(const platform::PathParts& source, const std::string& destination,
                        platform::FolderIdentities* folders = nullptr);

// The folder that receives entry i's outputs: the run's destination folder
// with the entry's subfolder of the settings below it; empty when the run has no
// destination folder.
std::string DestinationFor(const RunSettings& settings, const std::string& destination_folder,
                           int i);

// Makes `folder` and the folders above it up to the run's destination
// folder, which exists; true when it stands as a folder afterwards.  On failure `reason`
// tells why.
bool MakeDestinationSubfolder(const std::string& folder, std::string& reason);

// What to add to a message that a file could not be opened or created when
// the cause is the process's or the system's limit of open files
// (" (too many open files)"): told by `error_number`, the errno an engine
// left, or else by opening `source` again; empty for any other cause.
std::string OpenFailureCause(int error_number, const std::string& source);

// "%d Files Completed ! (Error on %d files)" for n files of which `errors`
// counted as errors.
std::string SummaryText(int files_processed, int errors);

// Shows the summary of a run: the summary line, and below it, when
// truncation cut lines, how many.
void ShowSummary(const FrontEnd& front, const RunOutcome& outcome);

} // namespace vornel
