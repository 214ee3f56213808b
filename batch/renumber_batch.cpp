#include "batch/renumber_batch.h"

#include "batch/batch_engines.h"
#include "batch/batch_steps.h"
#include "batch/in_place_step.h"
#include "batch/renumbering_ahead.h"
#include "batch/run_state.h"
#include "batch/staged_renumbering.h"
#include "platform/failure_reason.h"
#include "platform/output_registry.h"
#include "platform/platform_path.h"
#include "platform/safe_files.h"
#include "renumber/in_place_paths.h"
#include "renumber/renumber_engine.h"
#include "renumber/renumber_log.h"
#include "renumber/result_codes.h"
#include "verify/emergency_stop.h"
#include "verify/verify_step.h"

#include <cerrno>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vornel {

namespace {

constexpr std::string_view kCaption = "Renumber Error";

constexpr std::string_view kInUseText = "Source file is being renumbered by another run.";
constexpr std::string_view kWrittenBeforeText =
    "Destination file was already written in this run: not written again.";
constexpr std::string_view kLogFailedText = "Open Error for Log File.";
constexpr std::string_view kNoChangeText = "No change: file left as it was.";
// A fault of the batch itself, not of the file.
constexpr std::string_view kInternalErrorText = "Internal Error while Renumbering this File.";

// The engine's settings from the run's; nothing when the start or the
// increment is out of range.
std::optional<renumber::RenumberSettings> ReadSettings(const RunSettings& run) {
    renumber::RenumberSettings settings;
    if (!ReadStartAndIncrement(run, settings.start, settings.increment))
        return std::nullopt;
    settings.debug_lines_as_comments = run.debug_as_comment;
    settings.truncate_73_80 = run.truncate_73_80;
    settings.fixed_line_length = run.fixed_line_length;
    settings.include_folders = run.include_folders;
    settings.per_unit = run.per_unit;
    settings.max_labels = run.max_labels;
    return settings;
}

// Tells the front end that the run's start or increment is out of range, and
// ends the run.
RunOutcome RefuseOptions(const FrontEnd& front) {
    front.messages.Show(
        {"Invalid Start No. or Increment No.!", "Error Information", MessageIcon::Error});
    return FinishRun(front, RunKind::renumber, {RunEnd::invalid_options, 0, 0});
}

struct ResultMessage {
    std::string text; // follows the file's prefix
    MessageIcon icon;
    bool counts_as_error;
};

// The stable identifier of each result's diagnostic.
std::string_view DiagnosticId(int result) {
    switch (result) {
    case RENUMBER_SOURCE_NOT_OPENED:
        return "source-not-opened";
    case RENUMBER_OUTPUT_NOT_CREATED:
        return "output-not-created";
    case RENUMBER_DUPLICATE_LABEL:
        return "duplicate-label";
    case RENUMBER_TOO_MANY_LABELS:
        return "too-many-labels";
    case RENUMBER_LABEL_OVERFLOW:
        return "label-overflow";
    case RENUMBER_LOG_NOT_OPENED:
        return "log-not-written";
    case RENUMBER_DEBUG_COLUMN_OVERFLOW:
        return "debug-column-overflow";
    case RENUMBER_UNDEFINED_LABEL:
        return "undefined-label";
    case RENUMBER_NOT_SINGLE_BYTE_TEXT:
        return "not-single-byte-text";
    case RENUMBER_POSSIBLE_CONVERSION_ERROR:
        return "possible-conversion-error";
    case RENUMBER_TEXT_PAST_CARD:
        return "text-past-card";
    case RENUMBER_LABELS_IN_INCLUDED_TEXT:
        return "label-in-included-text";
    default:
        return "internal-error";
    }
}

// What a file's record says of it: the job's result, and whether the
// renumbered text took the place the run puts it.
FileResult RecordResult(int result, bool placed) {
    switch (result) {
    case RENUMBER_OK:
        return placed ? FileResult::completed : FileResult::not_replaced;
    case RENUMBER_POSSIBLE_CONVERSION_ERROR:
        return FileResult::not_replaced;
    case RENUMBER_SOURCE_NOT_OPENED:
    case RENUMBER_OUTPUT_NOT_CREATED:
    case RENUMBER_LOG_NOT_OPENED:
    case RENUMBER_NO_MEMORY:
    case RENUMBER_INTERNAL_ERROR:
        return FileResult::error;
    default:
        return FileResult::refused;
    }
}

// A message as one line: its line breaks (and the blanks after them) become
// one blank.
std::string OneLine(std::string_view text) {
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n') {
            line += text[i];
            continue;
        }
        while (i + 1 < text.size() && text[i + 1] == ' ')
            ++i;
        if (!line.empty() && line.back() != ' ')
            line += ' ';
    }
    return line;
}

// The message for a failed file; result 0 and -10 have none of this kind.
ResultMessage MessageForResult(int result, int max_labels) {
    switch (result) {
    case RENUMBER_SOURCE_NOT_OPENED:
        return {"Source file cannot be opened.", MessageIcon::Error, true};
    case RENUMBER_OUTPUT_NOT_CREATED:
        return {"Desination file cannot be created.", MessageIcon::Error, true};
    case RENUMBER_DUPLICATE_LABEL:
        return {"Abort due to Duplicate Definition of Statement Label in Source Program.",
                MessageIcon::Error, true};
    case RENUMBER_TOO_MANY_LABELS:
        return {"Abort due to excess of Statement Labels over Max. Allowable Number (" +
                    std::to_string(max_labels) + ").",
                MessageIcon::Error, true};
    case RENUMBER_LABEL_OVERFLOW:
        return {"New Statement Label exceeds Max. Value in Destination Program.",
                MessageIcon::Error, true};
    case RENUMBER_LOG_NOT_OPENED:
        return {std::string(kLogFailedText), MessageIcon::Error, true};
    case RENUMBER_DEBUG_COLUMN_OVERFLOW:
        return {"Column Overflow at Debug Line.", MessageIcon::Error, true};
    case RENUMBER_UNDEFINED_LABEL:
        return {"Statement Label is not defined.\n Please check Source Program.",
                MessageIcon::Error, true};
    case RENUMBER_NOT_SINGLE_BYTE_TEXT:
        return {"Source file is not single-byte text (UTF-16 or UTF-32).", MessageIcon::Error,
                true};
    case RENUMBER_POSSIBLE_CONVERSION_ERROR:
        return {"(Warning) Possible Statement Label Conversion Error\n Please check Destination "
                "File.",
                MessageIcon::Warning, false};
    // An engine's internal error (RENUMBER_INTERNAL_ERROR), which the engine
    // has written into the log, falls here too: an error of that file only.
    default:
        return {"Unknown Error", MessageIcon::Error, true};
    }
}

// What each message about a file begins with.
std::string ErrorPrefix(const platform::PathParts& parts) {
    return "Error: <<" + parts.file_name() + ">>\n";
}

InPlaceSwap InPlaceSwapFor(const std::string& source_path, const std::string& renumbered) {
    return {source_path, in_place_paths(source_path).old, renumbered};
}

// Where the engine has written the renumbered text of the current file,
// whose destination is `output_folder` when it is not renumbered in place.
// A text the run refuses keeps the scratch name in the destination folder
// too.
std::string RenumberedPath(bool in_place, const std::string& source_path,
                           const platform::PathParts& parts, const std::string& output_folder,
                           int result = RENUMBER_OK) {
    if (in_place)
        return in_place_paths(source_path).scratch;
    if (leaves_text_aside(result))
        return output_folder + in_place_paths(parts.file_name()).scratch;
    return output_folder + parts.file_name();
}

// What a run holds from its start to its end.
struct RenumberRun {
    RenumberRun(const RunSettings& settings, const FrontEnd& front_end,
                const BatchEngines& run_engines)
        : run_settings(settings), front(front_end), form(front_end.questions),
          engines(run_engines) {}

    const RunSettings& run_settings;
    FrontEnd front;
    RunForm form;
    verify::VerifySettings verification;
    const BatchEngines& engines;
    // Made once the run's settings are known; its log is the session's, or, for
    // texts kept in memory, its own in memory.
    std::optional<renumber::RenumberEngine> engine;
    std::string destination_folder; // empty or ending with a separator
    RunOutcome outcome;
    platform::OutputRegistry outputs;   // the renumbered files written into folders
    platform::FolderIdentities folders; // the folders of the sources and the destination
    InPlaceRun in_place;                // the backup, and which names the run's sources use
    FileRecord record;                  // the file at its turn
    std::string output_folder;          // the destination of the file at its turn (DestinationFor)
    bool file_in_place = false;         // the file at its turn is renumbered in place
    // The text of a run over a text in memory (RunRenumberText).
    const renumber::RenumberText* text = nullptr;
    // A preview's run, which keeps the renumbered texts in memory
    // (keeps_texts_in_memory): the text of the file at its turn.
    bool in_memory = false;
    std::string renumbered_text;
    std::string staged_log; // the log lines of the file at its turn, renumbered ahead

    const renumber::RenumberSettings& settings() const { return engine->settings(); }
    // The batch's own lines after the job's lines in the renumbering log,
    // which is still open; nothing when no log is open.
    void AppendToLog(const std::vector<std::string>& lines) { engine->append_to_log(lines); }
    bool EndLogSection() { return engine->end_log_section(); }
    // Where the engine has written the renumbered text of `path`.
    std::string RenumberedPath(const std::string& path, const platform::PathParts& parts,
                               int result = RENUMBER_OK) const {
        return vornel::RenumberedPath(file_in_place, path, parts, output_folder, result);
    }
};

// Notes a diagnostic about the file at its turn.
void Note(RenumberRun& run, std::string_view id, std::string text,
          Severity severity = Severity::error, int line = 0, int column = 0) {
    run.record.diagnostics.push_back(
        {run.record.path, line, column, std::string(id), std::move(text), severity});
}

// Shows a message about the file at its turn, noted in its record.
MessageAnswer Tell(RenumberRun& run, const std::string& text, MessageButtons buttons,
                   MessageIcon icon) {
    run.record.messages.push_back(text);
    return ShowOrAsk(run.front, {text, kCaption, icon, MessageKind::file, &run.record}, buttons);
}

void ReportRenameFailure(RenumberRun& run, const RenameFailure& failure) {
    Tell(run, RenameFailureText(failure), MessageButtons::Ok, MessageIcon::Error);
    const std::string reason =
        failure.reason.empty() ? platform::writing_failure(failure.to) : failure.reason;
    Note(run, "rename-failed",
         "cannot rename " + failure.from + " to " + failure.to +
             (reason.empty() ? "" : ": " + reason));
}

// After an in-place renumbering the renumbered file takes the source's name
// (SwapInPlace), between the front end's two hooks; then a message for each failed
// rename, or for a source that changed meanwhile or whose backup's name was
// taken.  False when the renumbered file did not take the source's place.
bool PutRenumberedFileInPlace(RenumberRun& run, const InPlaceSwap& swap, BackupChoice backup,
                              const std::optional<platform::FileVersion>& read) {
    run.front.progress.BeforeInPlaceSwap(swap);
    const SwapResult result = SwapInPlace(swap, backup, read);
    run.front.progress.AfterInPlaceSwap();
    for (const RenameFailure& failure : result.failures)
        ReportRenameFailure(run, failure);
    const platform::PathParts parts = platform::split_path(swap.source);
    switch (result.outcome) {
    case SwapOutcome::replaced:
        return true;
    case SwapOutcome::changed:
        Tell(run,
             ErrorPrefix(parts) + parts.file_name() +
                 " changed while it was being renumbered: not replaced.",
             MessageButtons::Ok, MessageIcon::Error);
        Note(run, "source-changed", "changed while it was being renumbered: not replaced");
        break;
    case SwapOutcome::backup_exists:
        Tell(run, ErrorPrefix(parts) + BackupExistsText(swap.old_copy, kRenumberWords),
             MessageButtons::Ok, MessageIcon::Error);
        Note(run, "backup-exists", swap.old_copy + " exists: not renumbered (move it away first)");
        break;
    case SwapOutcome::failed:
        break;
    }
    return false;
}

// What the run does after a file.
enum class AfterFile { go_on, cancel };

AfterFile AskToGoOn(RenumberRun& run, const std::string& text, MessageIcon icon) {
    return Tell(run, text, MessageButtons::OkCancel, icon) == MessageAnswer::Cancel
               ? AfterFile::cancel
               : AfterFile::go_on;
}

// Lack of memory fails the file: the next one, perhaps smaller, follows.
AfterFile ReportNoMemory(RenumberRun& run, const platform::PathParts& parts) {
    run.EndLogSection();
    ++run.outcome.errors;
    Note(run, "no-memory", "no memory for the renumbering work area");
    run.record.result = FileResult::error;
    return AskToGoOn(run,
                     ErrorPrefix(parts) +
                         "Memory Allocation Error or Insufficient Memory\n for Renumbering Work "
                         "Area.",
                     MessageIcon::Warning);
}

// A file renumbered without complaint: with verification it replaces the
// source only when both compile to the same program; with a destination
// folder the outcome is only reported.
// `verified_ahead` is the verification a worker made of the same text, if any.
// `read` is what the source was when it was read; `renumbered` where the
// renumbered text is, which in place may be a name of the run's own (a job
// done ahead) instead of the scratch name.
AfterFile FinishRenumberedFile(RenumberRun& run, const std::string& path,
                               const platform::PathParts& parts, int form,
                               const verify::VerifyStepOutcome* verified_ahead,
                               const std::optional<platform::FileVersion>& read,
                               const std::string& renumbered) {
    bool replace = run.file_in_place;
    const std::string usual = run.RenumberedPath(path, parts);
    // What does not take the source's name stays under the scratch name, as
    // a job at its turn leaves it.
    struct UsualNameAtEnd {
        const std::string& renumbered;
        const std::string& usual;
        ~UsualNameAtEnd() {
            if (renumbered != usual && platform::entry_exists(renumbered) &&
                (!platform::may_replace_entry(usual) ||
                 !platform::rename_replacing(renumbered, usual)))
                platform::remove_file(renumbered);
        }
    } usual_name_at_end{renumbered, usual};
    if (run.verification.enabled) {
        const verify::VerifyStepOutcome checked =
            verified_ahead != nullptr
                ? *verified_ahead
                : verify::VerifyRenumberedFile(run.verification, path, renumbered, form,
                                               run.settings().debug_lines_as_comments, usual);
        run.AppendToLog(checked.log_lines);
        // The file's lines and the verification's, written as one section:
        // a file whose account is lost is not done.
        const bool logged = run.EndLogSection();
        replace = replace && checked.may_replace && logged;
        if (checked.counts_as_error || !logged)
            ++run.outcome.errors;
        if (!logged) {
            Note(run, DiagnosticId(RENUMBER_LOG_NOT_OPENED), "the log could not be written");
            run.record.result = FileResult::error;
        } else if (!checked.may_replace || !checked.message.empty()) {
            run.record.result = FileResult::not_replaced;
        }
        if (!checked.message.empty())
            Note(run, "verify", OneLine(checked.message),
                 checked.warning ? Severity::warning : Severity::error);
        if (!logged && AskToGoOn(run, ErrorPrefix(parts) + std::string(kLogFailedText),
                                 MessageIcon::Error) == AfterFile::cancel)
            return AfterFile::cancel;
        if (!checked.message.empty() &&
            AskToGoOn(run, ErrorPrefix(parts) + checked.message,
                      checked.warning ? MessageIcon::Warning : MessageIcon::Error) ==
                AfterFile::cancel)
            return AfterFile::cancel;
    }
    // A file left unreplaced is not done as asked.
    if (replace && !PutRenumberedFileInPlace(run, InPlaceSwapFor(path, renumbered),
                                             run.in_place.backup, read)) {
        ++run.outcome.errors;
        run.record.result = FileResult::not_replaced;
    }
    return AfterFile::go_on;
}

// "text past column 80 on line 12: " and the front end's way out: a line length
// that takes the text in, or the columns kept.
std::string TextPastCardText(const RunSettings& settings, const renumber::ColumnReport& columns) {
    const int longer = columns.card_end < 132 ? 132 : 0;
    return "text past column " + std::to_string(columns.card_end) + " on line " +
           std::to_string(columns.refused_line) + ": " + settings.way_out_of_long_lines(longer);
}

// The located text of a failed file's diagnostic, naming the label, line or
// the system's reason where one is known.
std::string LocatedText(RenumberRun& run, const std::string& path, int result,
                        const renumber::ColumnReport& columns, std::string_view shown) {
    const renumber::ColumnReport::LabelPlace& place = columns.label_place;
    const std::string label = "label " + std::to_string(place.label);
    switch (result) {
    case RENUMBER_SOURCE_NOT_OPENED: {
        const std::string reason = platform::reading_failure(path);
        return "cannot open the source" + (reason.empty() ? "" : ": " + reason);
    }
    case RENUMBER_OUTPUT_NOT_CREATED: {
        const std::string output = run.RenumberedPath(path, platform::split_path(path));
        const std::string reason = platform::writing_failure(output);
        return "cannot create " + output + (reason.empty() ? "" : ": " + reason);
    }
    case RENUMBER_LOG_NOT_OPENED: {
        const std::string log = (run.file_in_place ? std::string() : run.destination_folder) +
                                std::string(renumber::LOG_FILE_NAME);
        const std::string reason = platform::writing_failure(log);
        return "cannot write the log " + log + (reason.empty() ? "" : ": " + reason);
    }
    case RENUMBER_DUPLICATE_LABEL:
        if (place.line == 0)
            break;
        return label + " defined twice" +
               (place.first_line != 0 ? " (first at line " + std::to_string(place.first_line) + ")"
                                      : "");
    case RENUMBER_TOO_MANY_LABELS:
        if (place.line == 0)
            break;
        return label + ": more statement labels than the " +
               std::to_string(run.settings().max_labels) + " allowed";
    case RENUMBER_UNDEFINED_LABEL:
        if (place.line == 0)
            break;
        return label + " is not defined";
    case RENUMBER_POSSIBLE_CONVERSION_ERROR:
        return "possible statement label conversion error: check the renumbered file";
    case RENUMBER_LABEL_OVERFLOW:
        return "a new statement label exceeds the largest label";
    case RENUMBER_DEBUG_COLUMN_OVERFLOW:
        return "a debug line's label does not fit its columns";
    case RENUMBER_NOT_SINGLE_BYTE_TEXT:
        return "the source is not single-byte text (UTF-16 or UTF-32)";
    case RENUMBER_TEXT_PAST_CARD:
        return "text past column " + std::to_string(columns.card_end) + ": " +
               run.run_settings.way_out_of_long_lines(columns.card_end < 132 ? 132 : 0);
    default:
        break;
    }
    return OneLine(shown);
}

// Where a failed file's diagnostic stands: the label's line and column, the
// first column past the card, or the line that includes the refusing text.
std::pair<int, int> LocatedPlace(int result, const renumber::ColumnReport& columns) {
    if (result == RENUMBER_TEXT_PAST_CARD)
        return {columns.refused_line, columns.card_end + 1};
    if (result == RENUMBER_DUPLICATE_LABEL || result == RENUMBER_TOO_MANY_LABELS ||
        result == RENUMBER_UNDEFINED_LABEL || result == RENUMBER_POSSIBLE_CONVERSION_ERROR)
        return {columns.label_place.line, columns.label_place.column};
    if (result == RENUMBER_LABELS_IN_INCLUDED_TEXT)
        return {columns.included.source_line, 0}; // the INCLUDE, #include or #define line
    return {0, 0};
}

// An included file is shared by every source that includes it: a label it
// names cannot be renumbered for one of them.
std::string IncludedLabelsText(const renumber::IncludedLabels& found) {
    const std::string what =
        (found.defined ? "defines label " : "references label ") + std::to_string(found.label);
    if (found.file.empty())
        return "the #define on line " + std::to_string(found.source_line) + " " +
               (found.defined ? "defines" : "references") + " label " +
               std::to_string(found.label) + ": not renumbered.";
    return "included text " + what + ": " + found.file + " line " + std::to_string(found.line) +
           ", included on line " + std::to_string(found.source_line) +
           ": not renumbered (an included file is shared by the files that include it).";
}

AfterFile ReportFailedFile(RenumberRun& run, const std::string& path,
                           const platform::PathParts& parts, int form, int result,
                           const renumber::ColumnReport& columns, int error_number) {
    ResultMessage message = MessageForResult(result, run.settings().max_labels);
    if (result == RENUMBER_TEXT_PAST_CARD)
        message.text = TextPastCardText(run.run_settings, columns);
    if (result == RENUMBER_SOURCE_NOT_OPENED || result == RENUMBER_OUTPUT_NOT_CREATED ||
        result == RENUMBER_LOG_NOT_OPENED)
        message.text += OpenFailureCause(error_number, path);
    if (result == RENUMBER_LABELS_IN_INCLUDED_TEXT)
        message.text = IncludedLabelsText(columns.included);
    if (result == RENUMBER_DUPLICATE_LABEL && !run.settings().per_unit &&
        (run.engines.fits_per_unit || run.text != nullptr)) {
        const std::string& hint = run.run_settings.per_unit_hint;
        if (!hint.empty() && (run.text != nullptr ? run.engine->labels_fit_per_unit(*run.text)
                                                  : run.engines.fits_per_unit(
                                                        *run.engine, path, source_form_of(form))))
            message.text += "\n" + hint;
    }
    if (message.counts_as_error)
        ++run.outcome.errors;
    const std::pair<int, int> place = LocatedPlace(result, columns);
    Note(run, DiagnosticId(result), LocatedText(run, path, result, columns, message.text),
         message.icon == MessageIcon::Warning ? Severity::warning : Severity::error, place.first,
         place.second);
    return AskToGoOn(run, ErrorPrefix(parts) + message.text, message.icon);
}

// How a renumbered file staged ahead takes the output's name at its turn.
enum class Placement { placed, to_replace, at_turn };

// Where the output's name is free the staged file takes it at once; a name
// that holds what the job itself would not replace (a folder, a FIFO), or a
// file that cannot be moved, leaves the file to be renumbered at its turn,
// which reports it as a run on one job does.
// A text the run refuses takes the scratch name instead of the source's.
Placement PlaceStagedOutput(const StagedRenumbering& staged) {
    const bool aside = leaves_text_aside(staged.result);
    const std::string name =
        aside ? in_place_paths(staged.parts.file_name()).scratch : staged.parts.file_name();
    const std::string output_path =
        aside ? in_place_paths(staged.output_path).scratch : staged.output_path;
    const platform::FreeNameRename renamed =
        staged.staging_folder != nullptr && staged.output_folder != nullptr
            ? platform::rename_to_free_name(*staged.staging_folder, staged.staged_name,
                                            *staged.output_folder, name)
            : platform::rename_to_free_name(staged.staged_output, output_path);
    switch (renamed) {
    case platform::FreeNameRename::renamed:
        return Placement::placed;
    case platform::FreeNameRename::failed:
        return Placement::at_turn;
    case platform::FreeNameRename::name_taken:
    case platform::FreeNameRename::not_supported:
        break;
    }
    return platform::may_replace_entry(output_path) ? Placement::to_replace : Placement::at_turn;
}

// Where the output of a job staged ahead goes at its turn.
std::string StagedOutputTarget(const StagedRenumbering& staged) {
    return !staged.in_place && leaves_text_aside(staged.result)
               ? in_place_paths(staged.output_path).scratch
               : staged.output_path;
}

// What a job renumbered ahead did, taken over at its turn: its log lines go
// into the log as the job would have written them, its renumbered file where
// the job would have put it.  Nothing when the file is to be renumbered at
// its turn after all.
std::optional<int> TakeOverStagedJob(RenumberRun& run, StagedRenumbering& staged) {
    if (run.in_memory) {
        // Nothing was written: the text and the log lines are the run's now.
        staged.taken_over = true;
        run.staged_log += staged.log_text;
        run.renumbered_text = std::move(staged.staged_text);
        return staged.result;
    }
    const bool writes_output = !staged.in_place && WroteRenumberedFile(staged.result);
    const Placement placement = writes_output ? PlaceStagedOutput(staged) : Placement::placed;
    if (placement == Placement::at_turn)
        return std::nullopt;
    staged.taken_over = true;
    if (staged.log_written && !run.engine->continue_log(staged.log_path, staged.log_text)) {
        // The job would have stopped before writing anything: the name it
        // took was free, and is so again.
        if (writes_output && placement == Placement::placed)
            platform::remove_file(StagedOutputTarget(staged));
        DiscardStagedRenumbering(staged);
        return RENUMBER_LOG_NOT_OPENED;
    }
    if (placement == Placement::to_replace &&
        !platform::rename_replacing(staged.staged_output, StagedOutputTarget(staged))) {
        DiscardStagedRenumbering(staged);
        return RENUMBER_OUTPUT_NOT_CREATED;
    }
    // In place the job wrote under a name of the run's own: a file that is
    // to stay beside the source takes the scratch name now that this run has
    // claimed it; one that is to replace the source does so from there.
    if (staged.in_place && WroteRenumberedFile(staged.result) && staged.result != RENUMBER_OK &&
        (!platform::may_replace_entry(staged.output_path) ||
         !platform::rename_replacing(staged.staged_output, staged.output_path))) {
        DiscardStagedRenumbering(staged);
        return RENUMBER_OUTPUT_NOT_CREATED;
    }
    return staged.result;
}

// Why the batch refused a file before any job: a stable identifier and the
// message's text.
using Refusal = InPlaceRefusalReason;

AfterFile ReportRefusedFile(RenumberRun& run, const platform::PathParts& parts,
                            const Refusal& refusal) {
    ++run.outcome.errors;
    run.record.result = FileResult::error;
    std::string text = OneLine(refusal.text);
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    Note(run, refusal.id, std::move(text));
    return AskToGoOn(run, ErrorPrefix(parts) + refusal.text, MessageIcon::Error);
}

// One file of the list: the engine call, or the job done ahead of its turn,
// and what its result asks for.  A file renumbered in place is locked from
// the engine call (or the taking over of its job) to the end of its swap, so
// that a second run on it at the same time stops at once instead of mixing
// its text in; the names it uses beside it are claimed for as long.
// The job's result as its record holds it: when its log section ends here
// and cannot be written, a result that was to keep its text fails instead.
int RecordEngineResult(RenumberRun& run, int result, bool section_ends) {
    if (section_ends && !run.EndLogSection() &&
        (result == RENUMBER_OK || result == RENUMBER_POSSIBLE_CONVERSION_ERROR))
        result = RENUMBER_LOG_NOT_OPENED;
    run.record.code = result;
    run.record.result = RecordResult(result, true);
    return result;
}

// What the columns of a written file's lines came to: the lines cut and the
// labels renumbered, for the run's summary and the file's record.
void RecordColumns(RenumberRun& run, const renumber::ColumnReport& columns) {
    run.outcome.lines_cut += columns.lines_cut;
    run.record.lines_cut = columns.lines_cut;
    for (const renumber::ColumnReport::LabelChange& label : columns.labels)
        run.record.labels.push_back({label.old_label, label.new_label, label.unit});
}

AfterFile RenumberFile(RenumberRun& run, const std::string& path, StagedRenumbering* staged) {
    // A job scheduled ahead has the parts of its path already.
    platform::PathParts own_parts;
    const platform::PathParts& parts =
        staged != nullptr ? staged->parts : (own_parts = platform::split_path(path));
    run.file_in_place =
        staged != nullptr
            ? staged->in_place
            : !run.in_memory && WritesBesideSource(parts, run.output_folder, &run.folders);
    const bool in_place = run.file_in_place;
    const int form =
        staged != nullptr ? staged->form : run.form.ForFile(run.front.questions, parts.extension);

    platform::FileLock lock;
    InPlaceClaim claim;
    if (in_place) {
        switch (lock.lock(path)) {
        case platform::FileLock::Result::held_elsewhere:
            return ReportRefusedFile(run, parts, {"source-in-use", std::string(kInUseText)});
        case platform::FileLock::Result::failed: // the job reports what it cannot open
        case platform::FileLock::Result::locked:
            break;
        }
        if (const std::optional<InPlaceRefusalReason> refusal =
                InPlaceRefusal(run.in_place, path, parts, kRenumberWords, claim))
            return ReportRefusedFile(run, parts, *refusal);
    }
    const std::string output = run.output_folder + parts.file_name();
    if (!in_place)
        run.record.output = output;
    if (!in_place && run.run_settings.keeps_outputs && run.outputs.contains(output))
        return ReportRefusedFile(run, parts, {"written-before", std::string(kWrittenBeforeText)});
    // The folders of the source's place in its tree, below the destination
    // folder, are made as the first file in each needs them.
    std::string folder_failure;
    if (!in_place && !run.in_memory && run.output_folder != run.destination_folder &&
        !MakeDestinationSubfolder(run.output_folder, folder_failure))
        return ReportRefusedFile(run, parts,
                                 {"folder-not-made", "Destination folder " + run.output_folder +
                                                         " cannot be made: " + folder_failure +
                                                         "."});

    std::optional<int> taken_over;
    if (staged != nullptr && !staged->at_turn)
        taken_over = TakeOverStagedJob(run, *staged);
    if (!taken_over)
        staged = nullptr;
    renumber::ColumnReport columns;
    if (taken_over)
        columns = staged->columns;
    // What the source is as the engine reads it: the swap replaces it only
    // while its name still leads to that.
    const std::optional<platform::FileVersion> read = !in_place ? std::nullopt
                                                      : staged != nullptr
                                                          ? staged->read_version
                                                          : platform::file_version(path);
    // The scratch file of a file renumbered in place at its turn, with the
    // hidden temporary it is written through: a signal that ends the run
    // removes them (one that stood before is not recorded).
    struct ScratchRecord {
        int place;
        ~ScratchRecord() { verify::forget_work_path(place); }
    };
    const ScratchRecord scratch{
        in_place && !taken_over ? verify::record_work_file(run.RenumberedPath(path, parts).c_str())
                                : -1};
    renumber::RenumberJob job;
    job.source_path = path;
    job.destination_folder = run.destination_folder;
    job.form = source_form_of(form);
    job.in_place = in_place;
    job.output_folder = run.output_folder;
    job.output_text = run.in_memory ? &run.renumbered_text : nullptr;
    errno = 0;
    int result = taken_over ? *taken_over : run.engines.renumber(*run.engine, job, columns);
    // What a failure to open or create a file was caused by.
    const int error_number = errno;
    // The file's lines are complete unless its verification adds its own;
    // held back until now, they may fail to be written only now.
    // In place, a renumbered text that changes nothing leaves the source as
    // it is: no backup, no rename, nothing compiled; the log says so.
    const std::string& written =
        staged != nullptr && staged->in_place && staged->result == RENUMBER_OK
            ? staged->staged_output
            : run.RenumberedPath(path, parts);
    const bool unchanged = in_place && result == RENUMBER_OK && SameText(path, written);
    if (unchanged)
        run.AppendToLog({std::string(kNoChangeText)});
    result = RecordEngineResult(run, result,
                                result != RENUMBER_OK || !run.verification.enabled || unchanged);
    if (result == RENUMBER_NO_MEMORY)
        return ReportNoMemory(run, parts);
    const bool ahead_in_place =
        staged != nullptr && staged->in_place && staged->result == RENUMBER_OK;
    if (ahead_in_place && result != RENUMBER_OK) {
        // Its log failed after all: the text stays under the scratch name,
        // as at the file's turn.
        const std::string scratch = run.RenumberedPath(path, parts);
        if (!platform::may_replace_entry(scratch) ||
            !platform::rename_replacing(staged->staged_output, scratch))
            platform::remove_file(staged->staged_output);
    }
    const std::string renumbered = ahead_in_place && result == RENUMBER_OK
                                       ? staged->staged_output
                                       : run.RenumberedPath(path, parts, result);
    if (WroteRenumberedFile(result)) {
        RecordColumns(run, columns);
        if (leaves_text_aside(result) && (run.in_memory || platform::entry_exists(renumbered)))
            run.record.left_as = renumbered;
        if (!in_place)
            run.outputs.claim(renumbered);
        if (run.in_memory)
            run.front.progress.TextRenumbered(path, run.renumbered_text, result);
        else
            run.front.progress.FileRenumbered(path, renumbered, result);
    }
    if (result == RENUMBER_OK && unchanged) {
        platform::remove_file(renumbered);
        run.record.changed = false;
        run.record.left_unchanged = true;
        return AfterFile::go_on;
    }
    if (result == RENUMBER_OK)
        return FinishRenumberedFile(
            run, path, parts, form,
            staged != nullptr && staged->verified ? &*staged->verified : nullptr, read, renumbered);
    return ReportFailedFile(run, path, parts, form, result, columns, error_number);
}

// The same, with a fault of the batch itself told apart: an allocation
// failure is told as lack of memory, any other as an internal error; either
// is an error of this file.
AfterFile RenumberFileSafely(RenumberRun& run, const std::string& path, StagedRenumbering* staged) {
    try {
        return RenumberFile(run, path, staged);
    } catch (const std::bad_alloc&) {
        return ReportNoMemory(run, platform::split_path(path));
    } catch (const std::exception&) {
        run.EndLogSection();
        ++run.outcome.errors;
        run.record.result = FileResult::error;
        Note(run, "internal-error", "internal error while renumbering this file");
        return AskToGoOn(run,
                         "Error: <<" + platform::split_path(path).file_name() + ">>\n" +
                             std::string(kInternalErrorText),
                         MessageIcon::Error);
    }
}

// The text of a run over a text in memory: the engine's job, and what its
// result asks for, as for a file renumbered into a destination folder.
AfterFile RenumberTextAtItsTurn(RenumberRun& run, const RenumberTextItem& item,
                                std::string& renumbered) {
    const platform::PathParts parts = platform::split_path(item.file_name);
    const std::string path(item.path);
    const int form = run.form.ForFile(run.front.questions, parts.extension);
    const std::string folder(item.folder);
    const renumber::RenumberText text{item.path, item.text, source_form_of(form), folder};
    run.text = &text;
    int result = run.engine->renumber_text(text, renumbered);
    const renumber::ColumnReport columns = run.engine->last_columns();
    result = RecordEngineResult(run, result, true);
    if (result == RENUMBER_NO_MEMORY)
        return ReportNoMemory(run, parts);
    if (WroteRenumberedFile(result)) {
        RecordColumns(run, columns);
        run.record.changed = renumbered != item.text;
    }
    if (result == RENUMBER_OK)
        return AfterFile::go_on;
    return ReportFailedFile(run, path, parts, form, result, columns, 0);
}

} // namespace

TextRunOutcome RunRenumberText(const RunSettings& settings, const FrontEnd& front,
                               const RenumberTextItem& item) {
    StartRun(settings, front);

    TextRunOutcome ran;
    BatchSession session;
    RenumberRun run(settings, front, session.engines);
    std::optional<renumber::RenumberSettings> engine_settings = ReadSettings(settings);
    if (!engine_settings) {
        ran.outcome = RefuseOptions(front);
        return ran;
    }
    run.outcome.fixed_line_length = engine_settings->fixed_line_length;
    run.engine.emplace(*engine_settings);

    front.progress.FileStarted(0, item.path);
    ++run.outcome.files_processed;
    run.record.path = std::string(item.path);
    AfterFile after = AfterFile::go_on;
    try {
        after = RenumberTextAtItsTurn(run, item, ran.renumbered);
    } catch (const std::bad_alloc&) {
        after = ReportNoMemory(run, platform::split_path(item.file_name));
    } catch (const std::exception&) {
        run.EndLogSection();
        ++run.outcome.errors;
        run.record.result = FileResult::error;
        Note(run, "internal-error", "internal error while renumbering this file");
        after = AskToGoOn(run,
                          "Error: <<" + platform::split_path(item.file_name).file_name() + ">>\n" +
                              std::string(kInternalErrorText),
                          MessageIcon::Error);
    }
    run.EndLogSection();
    ran.log = run.engine->take_log_text();
    front.progress.FileDone(run.record);
    if (after == AfterFile::cancel) {
        run.outcome.end = RunEnd::cancelled;
    } else if (PumpBetweenFiles(front)) {
        run.outcome.end = RunEnd::interrupted;
    } else {
        run.outcome.end = RunEnd::completed;
    }
    ran.outcome = FinishRun(front, RunKind::renumber, run.outcome);
    return ran;
}

RunOutcome RunRenumberBatch(RunSettings settings, const FrontEnd& front) {
    BatchSession session;
    return RunRenumberBatch(std::move(settings), front, session);
}

RunOutcome RunRenumberBatch(RunSettings settings, const FrontEnd& front, BatchSession& session) {
    StartRun(settings, front);

    RenumberRun run(settings, front, session.engines);
    std::optional<renumber::RenumberSettings> engine_settings = ReadSettings(settings);
    if (!engine_settings)
        return RefuseOptions(front);
    // A preview that keeps its texts in memory writes nothing: its
    // destination need not exist.
    run.in_memory = settings.keeps_texts_in_memory;
    const std::optional<std::string> destination =
        run.in_memory ? DestinationFolderOf(settings.destination)
                      : PrepareDestinationFolder(settings, front, kCaption);
    if (!destination)
        return FinishRun(front, RunKind::renumber, {RunEnd::missing_destination, 0, 0});
    run.destination_folder = *destination;
    run.outcome.fixed_line_length = engine_settings->fixed_line_length;
    run.verification = settings.verify;
    run.verification.enabled = run.verification.enabled && !run.in_memory; // compilers read files
    run.verification.fixed_line_length = engine_settings->fixed_line_length;
    run.in_place.backup = settings.backup;
    engine_settings->log_lines_follow = run.verification.enabled;
    engine_settings->log_in_memory = run.in_memory;
    run.engine.emplace(*engine_settings, run.in_memory ? nullptr : &session.renumbering_log);

    // With several jobs, the files after the current one are renumbered
    // ahead, each by an engine of its own; the real engines only.
    const int count = int(settings.files.size());
    std::unique_ptr<RenumberingAhead> ahead;
    if (settings.jobs > 1 && count > 1 && run.engines.real) {
        StagingSettings staging{run.destination_folder, *engine_settings, run.verification};
        staging.in_memory = run.in_memory;
        ahead = std::make_unique<RenumberingAhead>(
            settings, front.messages, std::move(staging), settings.jobs,
            [&run](const std::string& extension) {
                return run.form.ForFile(run.front.questions, extension);
            });
    }

    for (int i = 0; i < count; ++i) {
        const std::string& path = settings.files[std::size_t(i)];
        front.progress.FileStarted(i, path);
        ++run.outcome.files_processed;
        StagedRenumbering* staged = ahead ? &ahead->Take(i) : nullptr;
        run.record = FileRecord{};
        run.record.path = path;
        run.output_folder = DestinationFor(settings, run.destination_folder, i);
        const AfterFile after = RenumberFileSafely(run, path, staged);
        run.EndLogSection();
        if (run.in_memory) {
            session.log_text += run.staged_log;
            session.log_text += run.engine->take_log_text();
            run.staged_log.clear();
        }
        front.progress.FileDone(run.record);
        if (staged != nullptr && !staged->taken_over)
            DiscardStagedRenumbering(*staged);
        switch (after) {
        case AfterFile::cancel:
            run.outcome.end = RunEnd::cancelled;
            return FinishRun(front, RunKind::renumber, run.outcome);
        case AfterFile::go_on:
            break;
        }
        if (PumpBetweenFiles(front)) {
            run.outcome.end = RunEnd::interrupted;
            return FinishRun(front, RunKind::renumber, run.outcome);
        }
    }
    run.outcome.end = RunEnd::completed;
    return FinishRun(front, RunKind::renumber, run.outcome);
}

} // namespace vornel
