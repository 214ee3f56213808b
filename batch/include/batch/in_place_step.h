// The steps of an in-place renumbering around the engine's call: the names a
// source's renumbering uses beside it, the run's record of which source uses
// them, and the swap that puts the renumbered file in the source's place only
// while the source's name still leads to the file that was read.
#pragma once

#include "batch/batch_host.h"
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

struct RenameFailure {
    std::string from;
    std::string to;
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
// was taken meanwhile; after a failed rename it stays, as the engine left it.
SwapResult SwapInPlace(const InPlaceSwap& swap, BackupChoice backup,
                       const std::optional<platform::FileVersion>& read);

} // namespace vornel
