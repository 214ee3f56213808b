// The steps of an in-place renumbering around the engine's call: the names a
// source's renumbering uses beside it, the run's record of which source uses
// them, and the swap that puts the renumbered file in the source's place only
// while the source's name still leads to the file that was read.
#pragma once

#include "batch/front_end.h"
#include "platform/platform_path.h"
#include "platform/safe_files.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vornel {

struct InPlaceNames {
    std::string scratch; // base name + ".f$$": where the engine writes the renumbered file
    std::string old;     // base name + ".old": the backup of --backup=simple
};
InPlaceNames InPlaceNamesFor(std::string_view source_path);

// Whether each of the names is short enough for a folder entry (a numbered
// backup needs room for ".~N~" too).
bool InPlaceNamesFit(const InPlaceNames& names, BackupChoice backup);

// The sources of one run by the in-place names they use: two sources of one
// base name in one folder (t.f and t.f90) share them, so only the first may
// be renumbered in place.
class InPlaceUsers {
public:
    // The earlier source that uses the names of `source_path`, if any;
    // otherwise the names are noted as this source's.  A source named again
    // is its own earlier user: nothing is returned for it.
    std::optional<std::string> EarlierUser(const std::string& source_path,
                                           const platform::PathParts& parts);

private:
    const std::string& CanonicalFolder(const std::string& folder);

    std::unordered_map<std::string, std::string> canonical_folders_; // by spelling
    std::unordered_map<std::string, std::string> users_;             // canonical folder + base name
};

// True when the two files hold the same bytes: a renumbered text that
// changes nothing leaves its source as it is.  False when either cannot be
// read.
bool SameText(const std::string& source, const std::string& renumbered);

// How a run names its work in the messages of its in-place step.
struct InPlaceWords {
    std::string_view done;       // "renumbered"
    std::string_view imperative; // "renumber"
};
inline constexpr InPlaceWords kRenumberWords{"renumbered", "renumber"};
inline constexpr InPlaceWords kModernizeWords{"modernized", "modernize"};

// "NAME.old exists: not renumbered (move it away first)."
std::string BackupExistsText(const std::string& old, const InPlaceWords& words);

// The claim of a source's in-place names (its folder and base name) by a
// run, let go when the object ends.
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

// The claim files of the folders a run works in, recorded once each for the
// stop after a signal, which removes them as the end of the run would.
class ClaimFileRecords {
public:
    ClaimFileRecords() = default;
    ClaimFileRecords(const ClaimFileRecords&) = delete;
    ClaimFileRecords& operator=(const ClaimFileRecords&) = delete;
    ~ClaimFileRecords();
    // Before a claim file in `folder` is made, once it is open and after a
    // claim: the file is recorded before it may be made, and again with each
    // descriptor it is open under, before a lock is held through it (a stop
    // that knew the file only by its name would take this run's own lock for
    // another run's and leave the file).
    void note(const std::string& folder, const platform::NameClaims& claims);

private:
    struct Record {
        int place = -1;
        int descriptor = -1;
    };
    std::unordered_map<std::string, Record> records_;
};

// What a run keeps for the in-place steps of its files.
struct InPlaceRun {
    BackupChoice backup = BackupChoice::simple;
    InPlaceUsers users;           // which source of the run uses which in-place names
    ClaimFileRecords claim_files; // outlives the claims, which remove the files
    platform::NameClaims claims;  // the in-place names of the file at its turn
};

// Why a source may not take its result in place: a stable identifier and
// the message.
struct InPlaceRefusalReason {
    std::string_view id;
    std::string text;
};

// Why a source may not take its result in place, before anything is
// written: a link, names another source of the run uses, names too long,
// names that another run is using, or a backup that is there already.
// Nothing when it may; `claim` then holds the names for this run.
std::optional<InPlaceRefusalReason> InPlaceRefusal(InPlaceRun& run, const std::string& path,
                                                   const platform::PathParts& parts,
                                                   const InPlaceWords& words, InPlaceClaim& claim);

struct RenameFailure {
    std::string from;
    std::string to;
    std::string reason; // the system's; empty when it gave none
};

enum class SwapOutcome {
    replaced,      // the renumbered file has the source's name
    changed,       // the source was edited or replaced meanwhile: left as it is
    backup_exists, // NAME.old appeared meanwhile: the source left as it is
    failed,        // a rename failed: see the failures
};

struct SwapResult {
    SwapOutcome outcome = SwapOutcome::failed;
    std::vector<RenameFailure> failures;
};

// Puts `swap.renumbered` in the place of `swap.source`, keeping the source as
// `backup` says, once `read` (what the source was when it was read; nothing
// when it could not be looked at) is still what its name leads to.  The
// source's name holds the old or the complete new text at every moment.  The
// renumbered file is removed when the source changed or its backup's name
// was taken meanwhile; after a failed rename it stays, as the engine left it,
// and a backup made for the swap is taken away again.
SwapResult SwapInPlace(const InPlaceSwap& swap, BackupChoice backup,
                       const std::optional<platform::FileVersion>& read);

// "Error : Can't rename from A to B.", then the system's reason on a line of
// its own when there is one.
std::string RenameFailureText(const RenameFailure& failure);

// Why a swap that did not fail a rename left the source (changed, backup
// taken); empty for `replaced` and `failed`.
std::string SwapOutcomeText(SwapOutcome outcome, const InPlaceSwap& swap,
                            const InPlaceWords& words);

} // namespace vornel
