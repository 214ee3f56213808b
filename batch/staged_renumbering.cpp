#include "batch/staged_renumbering.h"

#include "fortran/characters.h"
#include "platform/platform_path.h"
#include "platform/read_whole_file.h"
#include "platform/safe_files.h"
#include "renumber/renumber_engine.h"
#include "renumber/result_codes.h"
#include "verify/emergency_stop.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <exception>
#include <filesystem>
#include <system_error>

namespace vornel {

bool WroteRenumberedFile(int result) {
    return result == RENUMBER_OK || result == RENUMBER_LABEL_OVERFLOW ||
           result == RENUMBER_DEBUG_COLUMN_OVERFLOW || result == RENUMBER_UNDEFINED_LABEL ||
           result == RENUMBER_POSSIBLE_CONVERSION_ERROR;
}

namespace {

// Compilers run ahead at once, across all workers: one place of the
// emergency stop stays for the compiler of the file at its turn.
constexpr int kVerificationsAhead = verify::kProgramSlots - 1;

// Whether the text names "include" in any case: an INCLUDE line or a
// preprocessor #include may bring in a file of the source's folder.
bool MentionsInclude(std::string_view text) {
    constexpr std::string_view kWord = "include";
    return std::search(text.begin(), text.end(), kWord.begin(), kWord.end(),
                       [](char a, char b) { return fortran::to_lower(a) == b; }) != text.end();
}

// The compiler reads the source, the renumbered file and, from the source's
// folder, included files and modules.  What earlier files' turns write there
// could change the verdict; such a file is verified at its turn.
bool SameAtTurn(const StagedRenumbering& job) {
    if (!job.folder_written_before)
        return true;
    if (job.module_written_before)
        return false;
    std::string source;
    return platform::read_whole_file(job.source_path, source) && !MentionsInclude(source);
}

void VerifyAhead(StagedRenumbering& job, const StagingSettings& settings) {
    if (job.result != RENUMBER_OK || !settings.verification.enabled || !SameAtTurn(job) ||
        settings.verifications_ahead == nullptr)
        return;
    std::atomic<int>& verifications_ahead = *settings.verifications_ahead;
    if (verifications_ahead.fetch_add(1) < kVerificationsAhead)
        job.verified = verify::VerifyRenumberedFile(
            settings.verification, job.source_path, job.staged_output, job.form,
            settings.renumbering.debug_lines_as_comments, job.output_path);
    verifications_ahead.fetch_sub(1);
}

// The worker's folder for the renumbered files of a task, made at its
// first use; nullptr when it cannot be made.
StagingFolder* StagingFolderFor(RenumberingWorker& worker, int task) {
    if (task != worker.last_task) {
        worker.last_task = task;
        worker.current_folder = (worker.current_folder + 1) % RenumberingWorker::kStagingFolders;
    }
    StagingFolder& folder = worker.staging[worker.current_folder];
    if (!folder.made && !folder.failed) {
        std::error_code error;
        folder.made = std::filesystem::create_directory(folder.path, error);
        folder.failed = !folder.made;
        if (folder.made) {
            folder.open = platform::OpenFolder(folder.path);
            std::string unslashed = folder.path;
            while (unslashed.size() > 1 && platform::is_path_separator(unslashed.back()))
                unslashed.pop_back();
            folder.lock.lock(unslashed);
        }
    }
    return folder.made ? &folder : nullptr;
}

// Whether the job's real output or log is the source itself, which the
// engine's own checks find at the file's turn.  Each name is looked up once.
// A name that the destination did not hold when the run began is one that
// the run made, or another program since: not the source's.
bool AnOutputIsTheSource(const StagedRenumbering& job) {
    const std::optional<platform::FileIdentity> source = platform::file_identity(job.source_path);
    return source &&
           ((!job.output_absent_at_start && platform::file_identity(job.output_path) == source) ||
            platform::file_identity(job.log_path) == source);
}

// The file's name in the worker's folder: its number and as much of the end
// of its name (the extension with it) as a name may hold.
std::string StagedName(int index, const std::string& file_name) {
    std::string name = std::to_string(index) + "-";
    const std::size_t room = platform::kMaxNameBytes - name.size();
    std::size_t from = file_name.size() > room ? file_name.size() - room : 0;
    while (from < file_name.size() && (static_cast<unsigned char>(file_name[from]) & 0xC0) == 0x80)
        ++from;
    return name + file_name.substr(from);
}

void Stage(StagedRenumbering& job, const StagingSettings& settings, RenumberingWorker& worker,
           int index, int task) {
    StagingFolder* folder = nullptr;
    std::string source;
    if (settings.in_memory) {
        // Nothing is written: no output or log can be the source.
    } else if (AnOutputIsTheSource(job)) {
        job.at_turn = true;
    } else if (job.folder_written_before &&
               (!platform::read_whole_file(job.source_path, source) || MentionsInclude(source))) {
        // The job reads the files its source includes, which an earlier
        // file's turn may write: it is renumbered at its turn.
        job.at_turn = true;
    } else if (job.in_place) {
        job.staged_output = job.in_place_output;
    } else if ((folder = StagingFolderFor(worker, task)) != nullptr) {
        job.staged_name = StagedName(index, job.parts.file_name());
        job.staged_output = folder->path + job.staged_name;
        job.staging_folder = &folder->open;
    } else {
        job.at_turn = true;
    }
    if (job.at_turn)
        return;
    if (job.in_place)
        job.read_version = platform::file_version(job.source_path);
    renumber::RenumberEngine& engine = worker.engine;
    engine.take_log_text(); // nothing of an earlier job stays
    renumber::RenumberJob renumbering;
    renumbering.source_path = job.source_path;
    renumbering.destination_folder = settings.destination_folder;
    renumbering.form = source_form_of(job.form);
    renumbering.in_place = job.in_place;
    renumbering.output_path = job.staged_output;
    renumbering.output_text = settings.in_memory ? &job.staged_text : nullptr;
    job.result = engine.renumber(renumbering);
    job.columns = engine.last_columns();
    job.log_text = engine.take_log_text();
    job.log_written = !job.log_text.empty();
    if (job.result == RENUMBER_NO_MEMORY) {
        // Alone, at its turn, the job may fare better.
        DiscardStagedRenumbering(job);
        job.at_turn = true;
        return;
    }
    VerifyAhead(job, settings);
}

} // namespace

namespace {

renumber::RenumberSettings WorkerSettings(renumber::RenumberSettings settings) {
    settings.log_in_memory = true;
    settings.log_lines_follow = false;
    return settings;
}

} // namespace

RenumberingWorker::RenumberingWorker(const renumber::RenumberSettings& settings)
    : engine(WorkerSettings(settings)) {}

void StageRenumbering(StagedRenumbering& job, const StagingSettings& settings,
                      RenumberingWorker& worker, int index, int task) {
    if (!job.at_turn) {
        try {
            Stage(job, settings, worker, index, task);
        } catch (const std::exception&) {
            DiscardStagedRenumbering(job);
            job.at_turn = true;
        }
    }
}

void DiscardStagedRenumbering(StagedRenumbering& job) {
    if (job.at_turn)
        return; // the worker wrote nothing for it
    if (WroteRenumberedFile(job.result) && !job.staged_output.empty())
        platform::remove_file(job.staged_output);
    job.staged_output.clear();
    job.staging_folder = nullptr;
}

} // namespace vornel
