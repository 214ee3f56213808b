#include "batch/renumber_batch.h"

#include "batch/batch_engines.h"
#include "batch/batch_steps.h"
#include "batch/in_place_step.h"
#include "batch/leading_number.h"
#include "batch/renumbering_ahead.h"
#include "batch/run_state.h"
#include "batch/staged_renumbering.h"
#include "platform/output_registry.h"
#include "platform/platform_path.h"
#include "platform/safe_files.h"
#include "renumber/in_place_paths.h"
#include "renumber/renumber_source_file.h"
#include "verify/verify_step.h"

#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vornel {

namespace {

constexpr std::string_view kCaption = "Renumber Error";

constexpr int kMinStart = 1;
constexpr int kMaxStart = 90000;
constexpr int kMinIncrement = 1;
constexpr int kMaxIncrement = 9000;

constexpr std::string_view kInUseText = "Source file is being renumbered by another run.";
constexpr std::string_view kLinkedSourceText =
    "Source file is a symbolic link: not renumbered in place (renumber the file it leads to, "
    "or into a destination folder).";
constexpr std::string_view kWrittenBeforeText =
    "Destination file was already written in this run: not written again.";
constexpr std::string_view kLogFailedText = "Open Error for Log File.";
// A fault of the batch itself, not of the file.
constexpr std::string_view kInternalErrorText = "Internal Error while Renumbering this File.";

struct RenumberOptions {
    bool debug_as_comment;
    bool truncate_73_80;
    int fixed_line_length;
    std::optional<int> increment;
    int start;
    bool per_unit;
    std::vector<std::string> include_folders;
};

RenumberOptions ReadOptions(BatchHost& host) {
    RenumberOptions options;
    options.debug_as_comment = host.DebugAsComment();
    options.truncate_73_80 = host.Truncate73to80();
    options.fixed_line_length = host.FixedLineLength();
    options.include_folders = host.IncludeFolders();
    options.increment = host.IncrementValue();
    options.start = LeadingNumber(host.StartText());
    options.per_unit = host.PerUnit();
    return options;
}

bool OptionsValid(const RenumberOptions& options) {
    return options.start >= kMinStart && options.start <= kMaxStart && options.increment &&
           *options.increment >= kMinIncrement && *options.increment <= kMaxIncrement;
}

struct ResultMessage {
    std::string text; // follows the file's prefix
    MessageIcon icon;
    bool counts_as_error;
};

// The message for a failed file; result 0 and -10 have none of this kind.
ResultMessage MessageForResult(int result) {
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

void ReportRenameFailure(BatchHost& host, const std::string& from, const std::string& to) {
    host.ShowMessage("Error : Can't rename from " + from + " to " + to + ".", kCaption,
                     MessageButtons::Ok, MessageIcon::Error);
}

// What each message about a file begins with.
std::string ErrorPrefix(const platform::PathParts& parts) {
    return "Error: <<" + parts.file_name() + ">>\n";
}

std::string BackupExistsText(const std::string& old) {
    return platform::split_path(old).file_name() + " exists: not renumbered (move it away first).";
}

// After an in-place renumbering the renumbered file takes the source's name
// (SwapInPlace), between the host's two hooks; then a message for each failed
// rename, or for a source that changed meanwhile or whose backup's name was
// taken.  False when the renumbered file did not take the source's place.
bool PutRenumberedFileInPlace(BatchHost& host, const InPlaceSwap& swap, BackupChoice backup,
                              const std::optional<platform::FileVersion>& read) {
    host.BeforeInPlaceSwap(swap);
    const SwapResult result = SwapInPlace(swap, backup, read);
    host.AfterInPlaceSwap();
    for (const RenameFailure& failure : result.failures)
        ReportRenameFailure(host, failure.from, failure.to);
    const platform::PathParts parts = platform::split_path(swap.source);
    switch (result.outcome) {
    case SwapOutcome::replaced:
        return true;
    case SwapOutcome::changed:
        host.ShowMessage(ErrorPrefix(parts) + parts.file_name() +
                             " changed while it was being renumbered: not replaced.",
                         kCaption, MessageButtons::Ok, MessageIcon::Error);
        break;
    case SwapOutcome::backup_exists:
        host.ShowMessage(ErrorPrefix(parts) + BackupExistsText(swap.old_copy), kCaption,
                         MessageButtons::Ok, MessageIcon::Error);
        break;
    case SwapOutcome::failed:
        break;
    }
    return false;
}

InPlaceSwap InPlaceSwapFor(const std::string& source_path, const std::string& renumbered) {
    return {source_path, in_place_paths(source_path).old, renumbered};
}

// Where the engine has written the renumbered text of the current file.
std::string RenumberedPath(const std::string& source_path, const platform::PathParts& parts,
                           int result = RENUMBER_OK) {
    if (in_place)
        return in_place_paths(source_path).scratch;
    // A text the run refuses keeps the scratch name in the destination
    // folder too.
    if (leaves_text_aside(result))
        return destination_folder + in_place_paths(parts.file_name()).scratch;
    return destination_folder + parts.file_name();
}

// The batch's own lines after the job's lines in the renumbering log, which
// is still open; nothing when no log is open.
void AppendToRenumberingLog(const std::vector<std::string>& lines) {
    append_to_renumbering_log(lines);
}

// What a run holds from its start to its end.
struct RenumberRun {
    BatchHost& host;
    RenumberOptions options;
    RunForm form;
    verify::VerifySettings verification;
    BatchEngines engines;
    RunOutcome outcome;
    platform::OutputRegistry outputs;   // the renumbered files written into folders
    platform::FolderIdentities folders; // the folders of the sources and the destination
    BackupChoice backup = BackupChoice::simple;
    InPlaceUsers in_place_users; // which source of the run uses which in-place names
    platform::NameClaims claims; // the in-place names of the file at its turn
};

// What the run does after a file.
enum class AfterFile { go_on, cancel, out_of_memory };

AfterFile AskToGoOn(BatchHost& host, const std::string& text, MessageIcon icon) {
    return host.ShowMessage(text, kCaption, MessageButtons::OkCancel, icon) == MessageAnswer::Cancel
               ? AfterFile::cancel
               : AfterFile::go_on;
}

AfterFile ReportNoMemory(BatchHost& host) {
    end_renumbering_log_section();
    host.ShowMessage("Memory Allocation Error or Insufficient Memory\n for Renumbering Work Area.",
                     kCaption, MessageButtons::OkCancel, MessageIcon::Warning);
    return AfterFile::out_of_memory;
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
    bool replace = in_place;
    const std::string usual = RenumberedPath(path, parts);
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
                                               run.options.debug_as_comment, usual);
        AppendToRenumberingLog(checked.log_lines);
        // The file's lines and the verification's, written as one section:
        // a file whose account is lost is not done.
        const bool logged = end_renumbering_log_section();
        replace = replace && checked.may_replace && logged;
        if (checked.counts_as_error || !logged)
            ++run.outcome.errors;
        if (!logged && AskToGoOn(run.host, ErrorPrefix(parts) + std::string(kLogFailedText),
                                 MessageIcon::Error) == AfterFile::cancel)
            return AfterFile::cancel;
        if (!checked.message.empty() &&
            AskToGoOn(run.host, ErrorPrefix(parts) + checked.message,
                      checked.warning ? MessageIcon::Warning : MessageIcon::Error) ==
                AfterFile::cancel)
            return AfterFile::cancel;
    }
    // A file left unreplaced is not done as asked.
    if (replace &&
        !PutRenumberedFileInPlace(run.host, InPlaceSwapFor(path, renumbered), run.backup, read))
        ++run.outcome.errors;
    return AfterFile::go_on;
}

// "text past column 80 on line 12: " and the host's way out: a line length
// that takes the text in, or the columns kept.
std::string TextPastCardText(BatchHost& host, const renumber::ColumnReport& columns) {
    const int longer = columns.card_end < 132 ? 132 : 0;
    return "text past column " + std::to_string(columns.card_end) + " on line " +
           std::to_string(columns.refused_line) + ": " + host.WayOutOfLongLines(longer);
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
                           const renumber::ColumnReport& columns) {
    ResultMessage message = MessageForResult(result);
    if (result == RENUMBER_TEXT_PAST_CARD)
        message.text = TextPastCardText(run.host, columns);
    if (result == RENUMBER_LABELS_IN_INCLUDED_TEXT)
        message.text = IncludedLabelsText(columns.included);
    if (result == RENUMBER_DUPLICATE_LABEL && !run.options.per_unit && run.engines.fits_per_unit) {
        const std::string hint = run.host.PerUnitHint();
        if (!hint.empty() && run.engines.fits_per_unit(path, form, run.options.debug_as_comment))
            message.text += "\n" + hint;
    }
    if (message.counts_as_error)
        ++run.outcome.errors;
    return AskToGoOn(run.host, ErrorPrefix(parts) + message.text, message.icon);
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
std::optional<int> TakeOverStagedJob(StagedRenumbering& staged) {
    const bool writes_output = !staged.in_place && WroteRenumberedFile(staged.result);
    const Placement placement = writes_output ? PlaceStagedOutput(staged) : Placement::placed;
    if (placement == Placement::at_turn)
        return std::nullopt;
    staged.taken_over = true;
    if (staged.log_written && !continue_renumbering_log(staged.log_path, staged.log_text)) {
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

AfterFile ReportRefusedFile(RenumberRun& run, const platform::PathParts& parts,
                            std::string_view text) {
    ++run.outcome.errors;
    return AskToGoOn(run.host, ErrorPrefix(parts) + std::string(text), MessageIcon::Error);
}

// The claim of a source's in-place names (its folder and base name) by the
// run, let go at the end of the file's turn.
struct InPlaceClaim {
    platform::NameClaims* claims = nullptr;
    std::string folder;
    std::string base_name;
    InPlaceClaim() = default;
    InPlaceClaim(const InPlaceClaim&) = delete;
    InPlaceClaim& operator=(const InPlaceClaim&) = delete;
    ~InPlaceClaim() {
        if (claims != nullptr)
            claims->release(folder, base_name);
    }
};

// Why a source may not be renumbered in place, before anything is written:
// a link, names another source of the run uses, names too long, names that
// another run is using, or a backup that is there already.  Nothing when it
// may; `claim` then holds the names for this run.
std::optional<std::string> InPlaceRefusal(RenumberRun& run, const std::string& path,
                                          const platform::PathParts& parts, InPlaceClaim& claim) {
    const platform::EntryKind kind = platform::entry_kind(path);
    if (kind == platform::EntryKind::link)
        return std::string(kLinkedSourceText);
    if (kind != platform::EntryKind::regular)
        return std::nullopt; // the engine reports what it cannot open
    const InPlaceNames names = InPlaceNamesFor(path);
    const std::string shown = "(" + platform::split_path(names.scratch).file_name() + ", " +
                              platform::split_path(names.old).file_name() + ")";
    if (const std::optional<std::string> earlier = run.in_place_users.EarlierUser(path, parts))
        return "Same in-place names " + shown + " as " + *earlier +
               ", earlier in this run: not renumbered.";
    if (!InPlaceNamesFit(names, run.backup))
        return "In-place names " + shown +
               " longer than a file name may be: not renumbered (use a destination folder).";
    switch (run.claims.claim(parts.folder(), parts.base_name)) {
    case platform::NameClaims::Result::held_elsewhere:
        return "In-place names " + shown + " in use by another run: not renumbered.";
    case platform::NameClaims::Result::claimed:
        claim.claims = &run.claims;
        claim.folder = parts.folder();
        claim.base_name = parts.base_name;
        break;
    case platform::NameClaims::Result::failed: // the engine reports what it cannot write
        break;
    }
    if (run.backup == BackupChoice::simple && platform::entry_exists(names.old))
        return BackupExistsText(names.old);
    return std::nullopt;
}

// One file of the list: the engine call, or the job done ahead of its turn,
// and what its result asks for.  A file renumbered in place is locked from
// the engine call (or the taking over of its job) to the end of its swap, so
// that a second run on it at the same time stops at once instead of mixing
// its text in; the names it uses beside it are claimed for as long.
AfterFile RenumberFile(RenumberRun& run, const std::string& path, StagedRenumbering* staged) {
    // A job scheduled ahead has the parts of its path already.
    platform::PathParts own_parts;
    const platform::PathParts& parts =
        staged != nullptr ? staged->parts : (own_parts = platform::split_path(path));
    in_place = staged != nullptr ? staged->in_place : WritesBesideSource(parts, &run.folders);
    const int form = staged != nullptr ? staged->form : run.form.ForFile(run.host, parts.extension);

    platform::FileLock lock;
    InPlaceClaim claim;
    if (in_place) {
        switch (lock.lock(path)) {
        case platform::FileLock::Result::held_elsewhere:
            return ReportRefusedFile(run, parts, kInUseText);
        case platform::FileLock::Result::failed: // the job reports what it cannot open
        case platform::FileLock::Result::locked:
            break;
        }
        if (const std::optional<std::string> refusal = InPlaceRefusal(run, path, parts, claim))
            return ReportRefusedFile(run, parts, *refusal);
    }
    const std::string output = destination_folder + parts.file_name();
    if (!in_place && run.host.KeepsOutputs() && run.outputs.contains(output))
        return ReportRefusedFile(run, parts, kWrittenBeforeText);

    per_unit = run.options.per_unit;
    std::optional<int> taken_over;
    if (staged != nullptr && !staged->at_turn)
        taken_over = TakeOverStagedJob(*staged);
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
    int result = taken_over
                     ? *taken_over
                     : run.engines.renumber(
                           path, destination_folder, run.options.start, *run.options.increment,
                           form, run.options.debug_as_comment, run.options.truncate_73_80,
                           run.options.fixed_line_length, run.options.include_folders, &columns);
    // The file's lines are complete unless its verification adds its own;
    // held back until now, they may fail to be written only now.
    if ((result != RENUMBER_OK || !run.verification.enabled) && !end_renumbering_log_section() &&
        (result == RENUMBER_OK || result == RENUMBER_POSSIBLE_CONVERSION_ERROR))
        result = RENUMBER_LOG_NOT_OPENED;
    if (result == RENUMBER_NO_MEMORY)
        return ReportNoMemory(run.host);
    const bool ahead_in_place =
        staged != nullptr && staged->in_place && staged->result == RENUMBER_OK;
    if (ahead_in_place && result != RENUMBER_OK) {
        // Its log failed after all: the text stays under the scratch name,
        // as at the file's turn.
        const std::string scratch = RenumberedPath(path, parts);
        if (!platform::may_replace_entry(scratch) ||
            !platform::rename_replacing(staged->staged_output, scratch))
            platform::remove_file(staged->staged_output);
    }
    const std::string renumbered = ahead_in_place && result == RENUMBER_OK
                                       ? staged->staged_output
                                       : RenumberedPath(path, parts, result);
    if (WroteRenumberedFile(result)) {
        run.outcome.lines_cut += columns.lines_cut;
        if (!in_place)
            run.outputs.claim(renumbered);
        run.host.FileRenumbered(path, renumbered, result);
    }
    if (result == RENUMBER_OK)
        return FinishRenumberedFile(
            run, path, parts, form,
            staged != nullptr && staged->verified ? &*staged->verified : nullptr, read, renumbered);
    return ReportFailedFile(run, path, parts, form, result, columns);
}

// The same, with a fault of the batch itself told apart: only an allocation
// failure ends the run as lack of memory; any other is an error of this file.
AfterFile RenumberFileSafely(RenumberRun& run, const std::string& path, StagedRenumbering* staged) {
    try {
        return RenumberFile(run, path, staged);
    } catch (const std::bad_alloc&) {
        return ReportNoMemory(run.host);
    } catch (const std::exception&) {
        end_renumbering_log_section();
        ++run.outcome.errors;
        return AskToGoOn(run.host,
                         "Error: <<" + platform::split_path(path).file_name() + ">>\n" +
                             std::string(kInternalErrorText),
                         MessageIcon::Error);
    }
}

} // namespace

RunOutcome RunRenumberBatch(BatchHost& host) {
    run_active = true;
    host.EnableActions(false);

    RenumberRun run{host,
                    ReadOptions(host),
                    RunForm(host),
                    verify::VerifySettings{},
                    CurrentBatchEngines(),
                    {},
                    {},
                    {},
                    BackupChoice::simple,
                    {},
                    {}};
    if (!OptionsValid(run.options)) {
        host.ShowMessage("Invalid Start No. or Increment No.!", "Error Information",
                         MessageButtons::Ok, MessageIcon::Error);
        return FinishRun(host, RunKind::renumber, {RunEnd::invalid_options, 0, 0});
    }
    if (!PrepareDestinationFolder(host, kCaption))
        return FinishRun(host, RunKind::renumber, {RunEnd::missing_destination, 0, 0});
    max_labels = host.MaxLabels();
    run.outcome.fixed_line_length = run.options.fixed_line_length;
    run.verification = host.VerifyChoice();
    run.verification.fixed_line_length = run.options.fixed_line_length;
    run.backup = host.Backup();
    log_lines_follow = run.verification.enabled;

    // With several jobs, the files after the current one are renumbered
    // ahead, each by an engine of its own; the real engines only.
    std::unique_ptr<RenumberingAhead> ahead;
    if (host.Jobs() > 1 && host.ItemCount() > 1 &&
        run.engines.renumber == &renumber_source_file_with_columns) {
        StagingSettings settings{destination_folder,
                                 run.options.start,
                                 *run.options.increment,
                                 run.options.debug_as_comment,
                                 run.options.truncate_73_80,
                                 run.options.per_unit,
                                 max_labels,
                                 run.verification};
        settings.fixed_line_length = run.options.fixed_line_length;
        settings.include_folders = run.options.include_folders;
        ahead = std::make_unique<RenumberingAhead>(
            host, std::move(settings), host.Jobs(),
            [&run](const std::string& extension) { return run.form.ForFile(run.host, extension); });
    }

    const int count = host.ItemCount();
    for (int i = 0; i < count; ++i) {
        // A position left empty by a list replaced during the run holds no file.
        const std::optional<std::string> path = ahead ? ahead->ItemText(i) : host.ItemText(i);
        if (!path)
            continue;
        host.SelectItem(i);
        ++run.outcome.files_processed;
        StagedRenumbering* staged = ahead ? &ahead->Job() : nullptr;
        const AfterFile after = RenumberFileSafely(run, *path, staged);
        end_renumbering_log_section();
        if (staged != nullptr && !staged->taken_over)
            DiscardStagedRenumbering(*staged);
        switch (after) {
        case AfterFile::out_of_memory:
            run.outcome.end = RunEnd::out_of_memory;
            return FinishRun(host, RunKind::renumber, run.outcome);
        case AfterFile::cancel:
            run.outcome.end = RunEnd::cancelled;
            return FinishRun(host, RunKind::renumber, run.outcome);
        case AfterFile::go_on:
            break;
        }
        if (PumpBetweenFiles(host)) {
            run.outcome.end = RunEnd::interrupted;
            return FinishRun(host, RunKind::renumber, run.outcome);
        }
    }
    run.outcome.end = RunEnd::completed;
    return FinishRun(host, RunKind::renumber, run.outcome);
}

} // namespace vornel
