#include "batch/in_place_step.h"

#include "platform/failure_reason.h"
#include "platform/path_text.h"
#include "platform/read_whole_file.h"
#include "renumber/in_place_paths.h"
#include "verify/emergency_stop.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace vornel {

namespace {

// Numbered backups are looked for from ".~1~" up to this.
constexpr int kMostNumberedBackups = 100000;

std::string FileNameOf(const std::string& path) {
    return platform::split_path(path).file_name();
}

std::string NumberedBackup(const std::string& old, int number) {
    return old + ".~" + std::to_string(number) + "~";
}

// The source as the backup's name: a second name for it where the file
// system allows, a copy where hard links are refused.
bool MakeBackup(const std::string& source, const std::string& backup) {
    return platform::link_no_replace(source, backup) ||
           (!platform::entry_exists(backup) && platform::copy_to_new_file(source, backup));
}

// Whether the source's name still leads to the file that was read.
bool Unchanged(const std::string& source, const std::optional<platform::FileVersion>& read) {
    return !read || platform::file_version(source) == read;
}

} // namespace

InPlaceNames InPlaceNamesFor(std::string_view source_path) {
    InPlacePaths paths = in_place_paths(source_path);
    return {std::move(paths.scratch), std::move(paths.old)};
}

bool InPlaceNamesFit(const InPlaceNames& names, BackupChoice backup) {
    const std::size_t old_length =
        backup == BackupChoice::none
            ? 0
            : FileNameOf(names.old).size() + (backup == BackupChoice::numbered ? 4 : 0);
    return FileNameOf(names.scratch).size() <= platform::kMaxNameBytes &&
           old_length <= platform::kMaxNameBytes;
}

const std::string& InPlaceUsers::CanonicalFolder(const std::string& folder) {
    auto known = canonical_folders_.find(folder);
    if (known == canonical_folders_.end()) {
        std::error_code error;
        const std::filesystem::path resolved = std::filesystem::weakly_canonical(
            platform::native_path(folder.empty() ? "." : folder), error);
        known = canonical_folders_.emplace(folder, error ? folder : platform::path_text(resolved))
                    .first;
    }
    return known->second;
}

std::optional<std::string> InPlaceUsers::EarlierUser(const std::string& source_path,
                                                     const platform::PathParts& parts) {
    std::string key = CanonicalFolder(parts.folder());
    key += '/';
    key += parts.base_name;
    const auto [user, added] = users_.emplace(std::move(key), source_path);
    if (added || user->second == source_path)
        return std::nullopt;
    return user->second;
}

bool SameText(const std::string& source, const std::string& renumbered) {
    // Most renumbered files differ in length from their source: those are
    // told apart without reading them.
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(platform::native_path(source), error);
    if (error || std::filesystem::file_size(platform::native_path(renumbered), error) != size ||
        error)
        return false;
    std::string before;
    std::string after;
    return platform::read_whole_file(source, before) &&
           platform::read_whole_file(renumbered, after) && before == after;
}

std::string BackupExistsText(const std::string& old, const InPlaceWords& words) {
    return FileNameOf(old) + " exists: not " + std::string(words.done) + " (move it away first).";
}

ClaimFileRecords::~ClaimFileRecords() {
    for (const auto& entry : records_)
        verify::forget_work_path(entry.second.place);
}

void ClaimFileRecords::note(const std::string& folder, const platform::NameClaims& claims) {
    Record& record = records_[folder];
    const int descriptor = claims.descriptor_in(folder);
    if (record.place >= 0 && (descriptor < 0 || descriptor == record.descriptor))
        return;
    const int earlier = record.place;
    record.place = verify::record_work_claims(
        (folder + std::string(platform::NameClaims::kFileName)).c_str(), descriptor);
    record.descriptor = descriptor;
    verify::forget_work_path(earlier);
}

std::optional<InPlaceRefusalReason> InPlaceRefusal(InPlaceRun& run, const std::string& path,
                                                   const platform::PathParts& parts,
                                                   const InPlaceWords& words, InPlaceClaim& claim) {
    const std::string done(words.done);
    const platform::EntryKind kind = platform::entry_kind(path);
    if (kind == platform::EntryKind::link)
        return InPlaceRefusalReason{"symbolic-link",
                                    "Source file is a symbolic link: not " + done + " in place (" +
                                        std::string(words.imperative) +
                                        " the file it leads to, or into a destination folder)."};
    if (kind != platform::EntryKind::regular)
        return std::nullopt; // the engine reports what it cannot open
    const InPlaceNames names = InPlaceNamesFor(path);
    const std::string shown = "(" + FileNameOf(names.scratch) + ", " + FileNameOf(names.old) + ")";
    if (const std::optional<std::string> earlier = run.users.EarlierUser(path, parts))
        return InPlaceRefusalReason{"in-place-names-shared",
                                    "Same in-place names " + shown + " as " + *earlier +
                                        ", earlier in this run: not " + done + "."};
    if (!InPlaceNamesFit(names, run.backup))
        return InPlaceRefusalReason{"in-place-names-too-long",
                                    "In-place names " + shown +
                                        " longer than a file name may be: not " + done +
                                        " (use a destination folder)."};
    run.claim_files.note(parts.folder(), run.claims);
    if (run.claims.open_in(parts.folder()) >= 0)
        run.claim_files.note(parts.folder(), run.claims);
    switch (run.claims.claim(parts.folder(), parts.base_name)) {
    case platform::NameClaims::Result::held_elsewhere:
        return InPlaceRefusalReason{"in-place-names-in-use", "In-place names " + shown +
                                                                 " in use by another run: not " +
                                                                 done + "."};
    case platform::NameClaims::Result::claimed:
        run.claim_files.note(parts.folder(), run.claims);
        claim.claims = &run.claims;
        claim.folder = parts.folder();
        claim.base_name = parts.base_name;
        break;
    case platform::NameClaims::Result::failed: // the engine reports what it cannot write
        break;
    }
    if (run.backup == BackupChoice::simple && platform::entry_exists(names.old))
        return InPlaceRefusalReason{"backup-exists", BackupExistsText(names.old, words)};
    return std::nullopt;
}

std::string RenameFailureText(const RenameFailure& failure) {
    return "Error : Can't rename from " + failure.from + " to " + failure.to + "." +
           (failure.reason.empty() ? "" : "\n" + failure.reason);
}

std::string SwapOutcomeText(SwapOutcome outcome, const InPlaceSwap& swap,
                            const InPlaceWords& words) {
    switch (outcome) {
    case SwapOutcome::changed:
        return FileNameOf(swap.source) + " changed while it was being " + std::string(words.done) +
               ": not replaced.";
    case SwapOutcome::backup_exists:
        return BackupExistsText(swap.old_copy, words);
    case SwapOutcome::replaced:
    case SwapOutcome::failed:
        break;
    }
    return {};
}

SwapResult SwapInPlace(const InPlaceSwap& swap, BackupChoice backup,
                       const std::optional<platform::FileVersion>& read) {
    SwapResult result;
    auto changed = [&]() {
        platform::remove_file(swap.renumbered);
        result.outcome = SwapOutcome::changed;
        return result;
    };
    if (backup == BackupChoice::none && !Unchanged(swap.source, read))
        return changed();
    // A source that another program holds open so that it cannot be renamed
    // is left before a backup is made: a backup that is a second name of it
    // could not be taken away again.
    if (!platform::name_may_move(swap.source)) {
        const std::string reason = platform::last_failure();
        if (backup != BackupChoice::none)
            result.failures.push_back({swap.source, swap.old_copy, reason});
        result.failures.push_back({swap.renumbered, swap.source, reason});
        return result;
    }
    // Windows replaces no read-only file and removes no second name of one:
    // the attribute is off for the swap, and given back at the end to the
    // file under the source's name and to its backup.
    platform::ReadOnlyLifted read_only(swap.source);
    std::string made_backup;
    std::string backup_failure;
    switch (backup) {
    case BackupChoice::simple:
        if (MakeBackup(swap.source, swap.old_copy)) {
            made_backup = swap.old_copy;
        } else if (backup_failure = platform::last_failure();
                   platform::entry_exists(swap.old_copy)) {
            // Taken since the file was let in: as when it was there before,
            // nothing of the run's stays.
            platform::remove_file(swap.renumbered);
            result.outcome = SwapOutcome::backup_exists;
            return result;
        }
        break;
    case BackupChoice::numbered:
        for (int number = 1; number <= kMostNumberedBackups && made_backup.empty(); ++number) {
            std::string name = NumberedBackup(swap.old_copy, number);
            if (MakeBackup(swap.source, name)) {
                made_backup = std::move(name);
            } else if (backup_failure = platform::last_failure(); !platform::entry_exists(name)) {
                break;
            }
        }
        break;
    case BackupChoice::none:
        break;
    }
    if (backup != BackupChoice::none) {
        if (made_backup.empty()) {
            result.failures.push_back({swap.source, swap.old_copy, backup_failure});
            result.failures.push_back({swap.renumbered, swap.source, backup_failure});
            return result;
        }
        read_only.also(made_backup);
        // The backup is a second name of what the source's name led to at
        // that moment: it must be the file that was read, as it was read.
        // A copy (where links are refused) is of another identity: then the
        // source itself is looked at once more.
        const std::optional<platform::FileVersion> kept = platform::file_version(made_backup);
        const bool linked = read && kept && kept->identity == read->identity;
        const bool as_read = !read || (linked ? *kept == *read : Unchanged(swap.source, read));
        if (!as_read) {
            platform::remove_file(made_backup);
            return changed();
        }
    }
    if (!platform::rename_replacing(swap.renumbered, swap.source)) {
        const std::string reason = platform::last_failure();
        // Back to where we started: the source under its own name only.
        if (!made_backup.empty())
            platform::remove_file(made_backup);
        result.failures.push_back({swap.renumbered, swap.source, reason});
        return result;
    }
    result.outcome = SwapOutcome::replaced;
    return result;
}

} // namespace vornel
