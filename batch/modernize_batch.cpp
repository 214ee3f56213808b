#include "batch/modernize_batch.h"

#include "batch/batch_steps.h"
#include "batch/in_place_step.h"
#include "batch/job_pool.h"
#include "batch/look_ahead.h"
#include "platform/folder_listing.h"
#include "platform/output_registry.h"
#include "platform/path_text.h"
#include "platform/platform_path.h"
#include "platform/read_whole_file.h"
#include "platform/safe_files.h"
#include "platform/shared_log.h"
#include "renumber/renumber_engine.h"
#include "renumber/renumber_log.h"
#include "renumber/result_codes.h"
#include "verify/emergency_stop.h"
#include "verify/temp_folder.h"
#include "verify/verify_renumbering.h"

#include <atomic>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vornel {

namespace {

constexpr std::string_view kCaption = "Modernize Error";
constexpr std::string_view kLogLineEnd = "\n";
constexpr std::string_view kNotOpenedText = "Source file cannot be opened.";
constexpr std::string_view kNotSingleByteText =
    "The source is not single-byte text: it is not modernized.";
constexpr std::string_view kInternalErrorText = "Internal Error while Modernizing this File.";
constexpr std::string_view kDiffersText =
    "Verification failed: the modernized program differs from the source; the source is kept.";
constexpr std::string_view kNotVerifiedText =
    "Not verified: the source does not compile (see log); the source is kept.";
constexpr std::string_view kNotWrittenText = "Unable to write Destination file.";
constexpr std::string_view kNotRenumberedText =
    "The modernized text could not be renumbered (see log); the source is kept.";
constexpr std::string_view kInUseText = "Source file is in use by another run.";
constexpr std::string_view kWrittenBeforeText =
    "Destination file was already written in this run: not written again.";
// How many files a worker may be ahead of the file whose turn it is.
constexpr int kFilesAheadPerWorker = 4;

// One file's work, done by a worker or, with one job, at its turn.
struct FileJob : StagedJob {
    bool read = false;
    std::string source_text;
    modernize::ModernizeResult result;
    int renumbered = RENUMBER_OK; // the renumbering's result code, with renumber_after
    std::string renumbering_log;
    std::optional<verify::VerifyReport> verification;
    // Where the result goes (empty for a run that writes nothing), and the
    // result written there ahead under a name of its own, to take the
    // target's name at the file's turn.
    std::string target;
    bool in_place = false;
    // In place: what the source was when it was read; its result replaces
    // it only while its name still leads to that.
    std::optional<platform::FileVersion> read_version;
    std::unique_ptr<platform::ReplacingFile> staged;
    // Into a folder, with workers: the whole result in the worker's staging
    // folder instead, so that the workers do not make their files in the
    // folder whose entries the file's turn renames (removed unless placed).
    int index = 0;
    std::string staged_path;

    FileJob() { form = FIXED_FORM; }
    FileJob(const FileJob&) = delete;
    FileJob& operator=(const FileJob&) = delete;
    ~FileJob() {
        if (!staged_path.empty())
            platform::remove_file(staged_path);
    }
};

bool WriteText(const std::string& target, const std::string& like, std::string_view text) {
    platform::ReplacingFile file;
    if (!file.open(target, like))
        return false;
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), file.file()) != text.size())
        return false;
    return file.commit();
}

// The modernized text through an engine of the job's own, in memory: the
// renumbered text replaces it, the log lines, which name the source, are
// kept.  Its included files are looked for beside the source, as for the
// source renumbered on its own.
void RenumberAfter(FileJob& job, const ModernizeRunSettings& settings) {
    renumber::RenumberSettings renumbering = settings.renumbering;
    renumbering.debug_lines_as_comments = settings.engine.debug_lines_as_comments;
    renumbering.truncate_73_80 = settings.engine.truncate_73_80;
    renumbering.fixed_line_length = settings.engine.fixed_line_length;
    renumber::RenumberEngine engine(std::move(renumbering));
    const std::string folder = platform::split_path(job.source_path).folder();
    std::string text;
    job.renumbered = engine.renumber_text(
        {job.source_path, job.result.text, source_form_of(job.form), folder}, text);
    job.renumbering_log = engine.take_log_text();
    if (job.renumbered != RENUMBER_OK)
        return;
    job.result.text = std::move(text);
    job.result.changed = job.result.text != job.source_text;
}

void Modernize(FileJob& job, const ModernizeRunSettings& settings,
               const verify::VerifySettings& verify_settings, const std::atomic<bool>& abandon) {
    if (job.in_place)
        job.read_version = platform::file_version(job.source_path);
    job.read = settings.read_source ? settings.read_source(job.source_path, job.source_text)
                                    : platform::read_whole_file(job.source_path, job.source_text);
    if (!job.read)
        return;
    modernize::ModernizeSettings engine = settings.engine;
    engine.form = source_form_of(job.form);
    job.result = modernize::ModernizeEngine(engine).modernize(job.source_text);
    if (job.result.status != modernize::ModernizeStatus::completed)
        return;
    if (settings.renumber_after) {
        RenumberAfter(job, settings);
        if (job.renumbered != RENUMBER_OK)
            return;
    }
    if (!verify_settings.enabled || !job.result.changed)
        return;
    // The modernized text is compiled from a private folder under the
    // source's file name.
    verify::TempFolder folder("vornel-modernize-");
    const platform::PathParts parts = platform::split_path(job.source_path);
    const std::string copy = folder.path() + platform::kPathSeparator + parts.file_name();
    verify::VerifyReport report;
    if (!folder.ok() || !WriteText(copy, {}, job.result.text)) {
        report.result = verify::VerifyResult::different;
        report.summary = "The modernized text could not be written for the compiler.";
    } else {
        verify::VerifyOptions options;
        options.compiler = verify_settings.compiler;
        options.compiler_flags = verify_settings.compiler_flags;
        options.fixed_line_length = verify_settings.fixed_line_length;
        options.time_limit = verify_settings.time_limit;
        options.abandon = &abandon;
        options.renumbered_shown_as = job.source_path;
        options.set_aside_unjumped_labels = true;
        report = verify::verify_renumbering(job.source_path, copy, job.form,
                                            engine.debug_lines_as_comments, options);
    }
    job.verification = std::move(report);
}

// A result that will be written, written ahead into `staging` (a folder of
// the worker's own, for a result that goes into a folder) or else beside its
// target; nothing staged when that fails (the file's turn then writes it, or
// says why not).
void Stage(FileJob& job, const std::string& staging) {
    const bool verified =
        !job.verification || job.verification->result == verify::VerifyResult::equal;
    if (job.target.empty() || !job.read ||
        job.result.status != modernize::ModernizeStatus::completed ||
        job.renumbered != RENUMBER_OK || !verified || (job.in_place && !job.result.changed))
        return;
    const std::string_view text =
        job.result.changed ? std::string_view(job.result.text) : job.source_text;
    if (!job.in_place && !staging.empty()) {
        platform::ReplacingFile file;
        const std::string path = staging + std::to_string(job.index);
        if (file.open(path, job.source_path) &&
            (text.empty() ||
             std::fwrite(text.data(), 1, text.size(), file.file()) == text.size()) &&
            file.commit()) {
            job.staged_path = path;
            return;
        }
    }
    auto staged = std::make_unique<platform::ReplacingFile>();
    // Flushed here, so that the file's turn only renames it.
    if (!staged->open(job.target, job.source_path) ||
        (!text.empty() &&
         std::fwrite(text.data(), 1, text.size(), staged->file()) != text.size()) ||
        std::fflush(staged->file()) != 0)
        return;
    job.staged = std::move(staged);
}

void Work(FileJob& job, const ModernizeRunSettings& settings,
          const verify::VerifySettings& verify_settings, const std::atomic<bool>& abandon,
          const std::string& staging = {}) {
    try {
        Modernize(job, settings, verify_settings, abandon);
        Stage(job, staging);
    } catch (const std::exception&) {
        job.result.status = modernize::ModernizeStatus::internal_error;
    }
}

// The verifier's verdict, told of the modernized file.
std::string VerificationLine(const verify::VerifyReport& report) {
    std::string line = report.summary;
    constexpr std::string_view kRenumbered = "renumbered";
    constexpr std::string_view kModernized = "modernized";
    for (std::size_t at = line.find(kRenumbered); at != std::string::npos;
         at = line.find(kRenumbered, at + kModernized.size()))
        line.replace(at, kRenumbered.size(), kModernized);
    if (!report.error_line.empty())
        line += " " + report.error_line;
    return line;
}

} // namespace

std::string ModernizeLogSection(const ModernizedFile& file) {
    std::string text = " Modernize: " + file.path + std::string(kLogLineEnd);
    const auto add = [&text](const std::string& line) {
        text += "   " + line + std::string(kLogLineEnd);
    };
    if (file.outcome == ModernizedOutcome::completed ||
        file.outcome == ModernizedOutcome::not_replaced) {
        add(ModernizeCountsText(file.result.counts));
        for (const modernize::Diagnostic& diagnostic : file.result.diagnostics)
            add("Line " + std::to_string(diagnostic.line) + ": " + diagnostic.message);
    }
    if (!file.renumbering_log.empty())
        text += file.renumbering_log;
    if (!file.verification.empty())
        add(file.verification);
    if (!file.message.empty())
        add(file.message);
    return text;
}

namespace {

class Run {
public:
    Run(const RunSettings& run, const FrontEnd& front, ModernizeRunSettings settings,
        ModernizeObserver* observer)
        : run_(run), front_(front), settings_(std::move(settings)), observer_(observer),
          form_(front.questions) {}
    ~Run() {
        if (look_ahead_ != nullptr)
            look_ahead_->Stop();
        for (const std::string& folder : staging_) {
            if (!folder.empty())
                platform::remove_tree(folder);
        }
        for (const int place : staging_places_)
            verify::forget_work_path(place);
    }

    // A worker's staging folder, made now and held for the run: a signal that
    // ends the run removes it, and so does a later run that finds it left by
    // a killed one, its lock free.  Empty when it cannot be made: the worker
    // then writes each result beside its target.
    std::string MakeStagingFolder(const std::string& folder) {
        const int place = verify::record_work_folder(folder.c_str());
        std::error_code error;
        if (!std::filesystem::create_directory(platform::native_path(folder), error)) {
            verify::forget_work_path(place);
            return {};
        }
        staging_places_.push_back(place);
        staging_locks_.push_back(std::make_unique<platform::FileLock>());
        std::string unslashed = folder;
        while (unslashed.size() > 1 && platform::is_path_separator(unslashed.back()))
            unslashed.pop_back();
        staging_locks_.back()->lock(unslashed);
        return folder;
    }

    RunOutcome Go() {
        StartRun(run_, front_);
        const std::optional<std::string> destination =
            PrepareDestinationFolder(run_, front_, kCaption);
        if (!destination)
            return FinishRun(front_, RunKind::renumber, {RunEnd::missing_destination, 0, 0});
        destination_folder_ = *destination;
        // The line length is the run's, as for renumbering; the compiler
        // is given it too.
        settings_.engine.fixed_line_length = run_.fixed_line_length;
        verify_ = run_.verify;
        verify_.fixed_line_length = settings_.engine.fixed_line_length;
        in_place_.backup = run_.backup;
        const int count = int(run_.files.size());
        const int workers = std::max(run_.jobs, 1);
        const bool parallel = workers > 1 && count > 1;
        // A verification takes far longer than the rest: one file a task then.
        const int group_size = verify_.enabled ? 1 : FilesPerTask(count, workers);
        LookAhead<FileJob>::Plan plan;
        plan.count = count;
        // On one job the files ahead are only taken from the list (their
        // forms decided), one by one; each is worked on at its turn.
        plan.group_size = parallel ? group_size : 1;
        plan.window = workers * group_size * kFilesAheadPerWorker;
        plan.work_at_turn = !parallel;
        plan.schedule = [this](int i) { return Schedule(i); };
        plan.discard = [](FileJob&) {}; // a job removes what it staged as it goes
        look_ahead_ = std::make_unique<LookAhead<FileJob>>(parallel ? workers : 0, std::move(plan));
        if (parallel && settings_.write && !destination_folder_.empty()) {
            const std::string token = RunToken();
            for (int k = 0; k < workers; ++k)
                staging_.push_back(MakeStagingFolder(destination_folder_ + "." + token + "-" +
                                                     std::to_string(k) + platform::kPathSeparator));
        }

        int processed = 0;
        int errors = 0;
        for (int i = 0; i < count; ++i) {
            FileJob* job = look_ahead_->Take(i);
            front_.progress.FileStarted(i, job->source_path);
            ++processed;
            const ModernizedFile file = Finish(*job);
            const bool error = file.outcome != ModernizedOutcome::completed;
            errors += error ? 1 : 0;
            if (observer_ != nullptr)
                observer_->FileModernized(file, job->source_text);
            look_ahead_->Release();
            if (!file.message.empty()) {
                const std::string prefix =
                    "Error: " + platform::split_path(file.path).file_name() + " :\n";
                const MessageIcon icon = file.outcome == ModernizedOutcome::not_replaced
                                             ? MessageIcon::Warning
                                             : MessageIcon::Error;
                const std::string text = prefix + file.message;
                if (front_.questions.Ask({text, kCaption, icon}, MessageButtons::OkCancel) ==
                    MessageAnswer::Cancel)
                    return End({RunEnd::cancelled, processed, errors});
            }
            if (PumpBetweenFiles(front_))
                return End({RunEnd::interrupted, processed, errors});
        }
        return End({RunEnd::completed, processed, errors});
    }

private:
    // Files are taken from the list, and their forms decided, in list order.
    LookAhead<FileJob>::Scheduled Schedule(int i) {
        const std::string& path = run_.files[std::size_t(i)];
        auto job = std::make_unique<FileJob>();
        job->index = i;
        job->source_path = path;
        const platform::PathParts parts = platform::split_path(path);
        job->form = form_.ForFile(front_.questions, parts.extension);
        if (settings_.write) {
            job->in_place = WritesBesideSource(parts, destination_folder_, &folders_);
            job->target = job->in_place ? path : destination_folder_ + parts.file_name();
        }
        FileJob* staged = job.get();
        return {std::move(job), [this, staged](int worker) {
                    Work(*staged, settings_, verify_, look_ahead_->abandoned_flag(),
                         staging_.empty() ? std::string()
                                          : staging_[static_cast<std::size_t>(worker)]);
                }};
    }

    RunOutcome End(const RunOutcome& outcome) {
        look_ahead_->Stop();
        log_.close();
        return FinishRun(front_, RunKind::renumber, outcome);
    }

    ModernizedFile Finish(FileJob& job) {
        ModernizedFile file;
        file.path = job.source_path;
        file.result = std::move(job.result);
        file.renumbering_log = std::move(job.renumbering_log);
        if (!job.read) {
            file.outcome = ModernizedOutcome::error;
            file.message = std::string(kNotOpenedText);
        } else if (file.result.status == modernize::ModernizeStatus::not_single_byte_text) {
            file.outcome = ModernizedOutcome::refused;
            file.message = std::string(kNotSingleByteText);
        } else if (file.result.status != modernize::ModernizeStatus::completed) {
            file.outcome = ModernizedOutcome::error;
            file.message = std::string(kInternalErrorText);
        } else if (job.renumbered != RENUMBER_OK) {
            file.outcome = ModernizedOutcome::not_replaced;
            file.message = std::string(kNotRenumberedText);
        } else if (job.verification) {
            file.verification = VerificationLine(*job.verification);
            if (job.verification->result == verify::VerifyResult::source_not_compilable) {
                file.outcome = ModernizedOutcome::not_replaced;
                file.message = std::string(kNotVerifiedText);
            } else if (job.verification->result != verify::VerifyResult::equal) {
                file.outcome = ModernizedOutcome::not_replaced;
                file.message = job.verification->result == verify::VerifyResult::no_compiler
                                   ? job.verification->summary
                                   : std::string(kDiffersText);
            }
        }
        if (settings_.write && file.outcome == ModernizedOutcome::completed)
            Write(file, job);
        if (settings_.write)
            Log(file);
        return file;
    }

    void Write(ModernizedFile& file, FileJob& job) {
        if (job.in_place) {
            if (file.result.changed)
                ReplaceInPlace(file, job);
            return;
        }
        if (!outputs_.claim(job.target)) {
            file.outcome = ModernizedOutcome::error;
            file.message = std::string(kWrittenBeforeText);
            return;
        }
        const std::string_view text =
            file.result.changed ? std::string_view(file.result.text) : job.source_text;
        const bool written = !job.staged_path.empty()
                                 ? platform::may_replace_entry(job.target) &&
                                       platform::rename_replacing(job.staged_path, job.target)
                             : job.staged != nullptr ? job.staged->commit()
                                                     : WriteText(job.target, file.path, text);
        if (written)
            job.staged_path.clear();
        if (!written) {
            file.outcome = ModernizedOutcome::error;
            file.message = std::string(kNotWrittenText);
        }
    }

    // A changed source replaced by its result through the in-place step, as
    // a renumbered one is: refused before anything is written when it is a
    // link, shares its in-place names with an earlier source, or its backup
    // is there already; left as it is when it changed since it was read.
    // A file with nothing to change is not looked at: it needs no names.
    void ReplaceInPlace(ModernizedFile& file, FileJob& job) {
        const platform::PathParts parts = platform::split_path(file.path);
        const auto refuse = [&file, &job](std::string text, ModernizedOutcome outcome) {
            job.staged.reset();
            file.outcome = outcome;
            file.message = std::move(text);
        };
        platform::FileLock lock;
        if (lock.lock(file.path) == platform::FileLock::Result::held_elsewhere)
            return refuse(std::string(kInUseText), ModernizedOutcome::refused);
        InPlaceClaim claim;
        if (std::optional<InPlaceRefusalReason> refusal =
                InPlaceRefusal(in_place_, file.path, parts, kModernizeWords, claim))
            return refuse(std::move(refusal->text), ModernizedOutcome::refused);
        if (job.staged == nullptr) {
            // Not written ahead (its name could not be made then): once more.
            auto staged = std::make_unique<platform::ReplacingFile>();
            const std::string& text = file.result.text;
            if (staged->open(file.path, file.path) &&
                (text.empty() ||
                 std::fwrite(text.data(), 1, text.size(), staged->file()) == text.size()))
                job.staged = std::move(staged);
        }
        if (job.staged == nullptr || !job.staged->close())
            return refuse(std::string(kNotWrittenText), ModernizedOutcome::error);
        const InPlaceSwap swap{file.path, InPlaceNamesFor(file.path).old,
                               job.staged->temporary_path()};
        front_.progress.BeforeInPlaceSwap(swap);
        const SwapResult swapped = SwapInPlace(swap, in_place_.backup, job.read_version);
        front_.progress.AfterInPlaceSwap();
        if (swapped.outcome == SwapOutcome::replaced) {
            job.staged->moved();
            return;
        }
        std::string text;
        for (const RenameFailure& failure : swapped.failures)
            text += (text.empty() ? "" : "\n") + RenameFailureText(failure);
        const std::string outcome = SwapOutcomeText(swapped.outcome, swap, kModernizeWords);
        if (!outcome.empty())
            text += (text.empty() ? "" : "\n") + outcome;
        refuse(text,
               swapped.failures.empty() ? ModernizedOutcome::refused : ModernizedOutcome::error);
    }

    void Log(const ModernizedFile& file) {
        if (!log_.is_open() && !log_failed_) {
            const std::string path = destination_folder_ + std::string(renumber::LOG_FILE_NAME);
            log_failed_ = log_.open(path) == platform::SharedLog::Opened::failed;
        }
        if (log_.is_open()) {
            log_.append(ModernizeLogSection(file));
            log_.end_section();
        }
    }

    const RunSettings& run_;
    FrontEnd front_;
    ModernizeRunSettings settings_;
    ModernizeObserver* observer_;
    RunForm form_;
    std::string destination_folder_; // empty or ending with a separator
    verify::VerifySettings verify_;
    platform::OutputRegistry outputs_;
    platform::FolderIdentities folders_;
    InPlaceRun in_place_; // the backup, and which names the run's sources use
    platform::SharedLog log_;
    bool log_failed_ = false;
    std::vector<std::string> staging_; // each worker's folder, for a run into a folder
    std::vector<int> staging_places_;  // their records for the stop after a signal
    std::vector<std::unique_ptr<platform::FileLock>> staging_locks_; // held while the run lasts
    // Last: its workers stop before the rest goes.
    std::unique_ptr<LookAhead<FileJob>> look_ahead_;
};

} // namespace

std::string ModernizeCountsText(const modernize::ModernizeCounts& counts) {
    return "Loops converted: " + std::to_string(counts.loops_converted) +
           ", shared terminations undone: " + std::to_string(counts.shared_terminations_undone) +
           ", labels removed: " + std::to_string(counts.labels_removed) +
           ", loops left: " + std::to_string(counts.loops_left);
}

RunOutcome RunModernizeBatch(RunSettings run, const FrontEnd& front,
                             const ModernizeRunSettings& settings, ModernizeObserver* observer) {
    return Run(run, front, settings, observer).Go();
}

} // namespace vornel
