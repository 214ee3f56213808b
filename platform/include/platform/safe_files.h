// File operations that touch nothing but what they are asked to: sources
// opened only when they are regular files and without ever blocking, new
// files created under unique names and never through an existing entry,
// complete files put in place by one rename, the two in-place swaps, and a
// lock that tells a second run that a file is being worked on.
#pragma once

#include "platform/platform_path.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vornel::platform {

// What a name holds, links not followed.
enum class EntryKind { none, regular, link, directory, other };
EntryKind entry_kind(std::string_view path);

// True when the name leads (links followed) to a regular file.
bool is_regular_file(std::string_view path);

// What stands under a name, from one look at it: its kind and, for anything
// but `none`, its identity.  `follow_links` looks through a final link (the
// kind is then never `link`); otherwise a link is reported as one.
struct EntryFacts {
    EntryKind kind = EntryKind::none;
    FileIdentity identity;
};
EntryFacts entry_facts(std::string_view path, bool follow_links);

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePointer = std::unique_ptr<std::FILE, FileCloser>;

// Opens a source for reading in binary mode.  The open itself never waits (a
// FIFO or a device without a writer does not hold it up), and only a regular
// file is kept open: anything else gives nullptr, as a missing file does.
// With `identity`, the identity of the file opened is put there.
FilePointer open_source_file(std::string_view path, FileIdentity* identity = nullptr);

// The user's folder for temporary files, ending with a separator: the one
// GetTempPathW names on Windows, elsewhere $TMPDIR, else /tmp.  Empty when
// the system names none.
std::string folder_for_temporaries();

// A scratch file open for reading and writing in binary mode, gone when it
// is closed or the process ends; nullptr when none can be made.  It is
// created exclusively under a fresh name in folder_for_temporaries(), or in
// `fallback_folder` (empty or ending with a separator; the job's own
// folder) where that folder cannot take it.
std::FILE* open_scratch_file(std::string_view fallback_folder);

// A file made by this process: created exclusively under a fresh name in the
// folder (never through an existing name or link), open for writing.
struct NewFile {
    FilePointer file;
    std::string path;
};

// Creates folder + "." + name + ".vornel-" + six random characters with
// `mode` (less the umask); `folder` is empty or ends with a separator.  An
// empty `file` when no such file could be made.  `readable` opens it for
// reading too (a shared lock on it needs that).
NewFile create_unique_file(std::string_view folder, std::string_view name, unsigned mode,
                           bool readable = false);

// Gives the open file the mode of the file `like`, its owner and group where
// the process may, and its extended attributes (POSIX ACLs among them) where
// the file system has them: an attribute the new file got from its folder and
// `like` lacks (an inherited ACL) is taken away, so that no one gains access.
// False when the mode could not be given.
bool copy_mode_and_owner(std::FILE* file, std::string_view like);

// The longest name a folder entry may have on the file systems we write to.
inline constexpr std::size_t kMaxNameBytes = 255;

// What tells whether a file has been changed or replaced since it was looked
// at: its identity, size and time of last change, the name's final link not
// followed.
struct FileVersion {
    FileIdentity identity;
    std::uint64_t size = 0;
    std::int64_t modified_ns = 0;
    bool operator==(const FileVersion& other) const {
        return identity == other.identity && size == other.size && modified_ns == other.modified_ns;
    }
    bool operator!=(const FileVersion& other) const { return !(*this == other); }
};
std::optional<FileVersion> file_version(std::string_view path);

// Whether the file's name may be taken from it or given to another file
// now.  False on Windows, with the system's reason for last_failure(), when
// another program holds the file open without letting it be deleted or
// renamed: then no rename of it, nor the removal of a second name of it,
// would succeed.  True elsewhere, and when the file cannot be looked at (the
// rename reports that).
bool name_may_move(std::string_view path);

// Exchanges the two names in one step, so that each keeps naming a complete
// file throughout; false when the host or the file system cannot.
bool exchange_names(std::string_view a, std::string_view b);

// Copies the bytes, the mode and (where allowed) the owner of `from` to the
// name `to`, which must not exist: the copy is written under a fresh name and
// takes the name `to` only when complete, never replacing anything.
bool copy_to_new_file(std::string_view from, std::string_view to);

// True when `path` names nothing, a regular file or a link: the entries a
// finished output may be renamed over.  A folder, a FIFO or a device keeps
// its name.
bool may_replace_entry(std::string_view path);

// A new file of our own that takes the target's name at once, replacing a
// regular file or a link there (never writing through it), and stays open
// for writing: for logs, which are read while they grow.  nullptr when it
// cannot be made or the target is neither absent, a regular file nor a link.
FilePointer replace_with_new_file(std::string_view target);

// A new version of a file, written under a unique name in the target's
// folder and renamed over the target only once it is complete (the standard
// write-then-rename), so that the target holds its old text or the whole new
// one, and a hard link or a symbolic link at the target is replaced, never
// written through.  Dropped without commit(), the new file is removed.
// On Linux, where nothing stands under the target and the file system
// allows, the new file has no name at all until it is complete: it is then
// linked under the target's name, which must still be free (a hidden name
// and a rename are made only where that cannot be done).
class ReplacingFile {
public:
    ReplacingFile() = default;
    ~ReplacingFile() { discard(); }
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Creates the new file beside `target`.  With `like` it gets that
    // file's mode, owner and group; otherwise the mode of a file created
    // afresh.  False when it cannot be made or the target is neither absent,
    // a regular file nor a link.
    bool open(std::string_view target, std::string_view like = {});
    std::FILE* file() const { return file_.get(); }
    bool is_open() const { return file_ != nullptr; }
    const std::string& temporary_path() const { return temporary_path_; }

    // Closes the new file and renames it over the target;
    // false, with the target as it was, when any step failed.
    bool commit();
    // The file is to take `target` instead, a name in the same folder.
    void retarget(std::string_view target) {
        target_ = std::string(target);
        target_was_free_ = false;
    }
    // Closes and removes the new file; the target stays as it was.
    void discard();
    // Closes the new file, which stays under temporary_path() for the caller
    // to move into place; false, with the file removed, when it could not be
    // written whole.  discard() still removes it until moved() is called.
    bool close();
    // The closed file has been renamed away: nothing is left to remove.
    void moved() { temporary_path_.clear(); }

private:
    // Gives an unnamed file its hidden name beside the target: a second
    // link to it, or a copy of its bytes where links are refused.
    bool name_unnamed();

    FilePointer file_;
    std::string target_;
    std::string temporary_path_;
    std::string like_;             // whose mode and owner the file has
    bool target_was_free_ = false; // nothing stood under target_ at open()
    bool unnamed_ = false;         // the file has no name yet
};

// How a PlacedFile takes its name.
enum class Placement {
    // Nothing was seen under the name: the file takes it only while it is
    // free; where an entry has come meanwhile, or the host cannot rename
    // without replacing, it is replaced as `replace_existing` does.
    free_name_expected,
    // A regular file or a link was seen under the name: it is looked at
    // again and replaced when it is still one of these.
    replace_existing,
    // Like `replace_existing`, and the name is looked at before the file is
    // made too: open() fails when it holds a folder, a FIFO or a device.
    check_first,
    // The name is taken only while it is free: commit() gives name_taken
    // (the new file removed) when anything stands under it.
    free_name_only,
    // The file is made under the name itself, which must be free: for a
    // folder of the process's own that no one reads before the file is
    // complete.  open() fails, and name_taken() says so, when anything
    // stands there; until commit() succeeds the file is removed as a
    // temporary would be.
    created_at_name,
};

// A new file of our own, written through its descriptor (no stream buffer)
// under a unique name beside the target and given the target's name only
// once it is complete and closed: the name holds what it held before or the
// whole new file, and an entry under it is replaced, never written through.
// Dropped without commit(), the new file is removed.
class PlacedFile {
public:
    PlacedFile() = default;
    ~PlacedFile() { discard(); }
    PlacedFile(const PlacedFile&) = delete;
    PlacedFile& operator=(const PlacedFile&) = delete;

    // Creates the new file beside `target`, with the mode of a file created
    // afresh.  False when it cannot be made (or, with `check_first`, when the
    // target holds a folder, a FIFO or a device).
    bool open(std::string_view target, Placement placement);
    bool is_open() const { return descriptor_ >= 0; }
    // After a failed open() under `created_at_name`: something stood under
    // the name.
    bool name_taken() const { return name_taken_; }

    // Writes all the bytes; false when any could not be written.
    bool write(std::string_view bytes);

    enum class Result { placed, name_taken, failed };
    // Closes the new file and gives it the target's name as its placement
    // says; on any result but `placed` the new file is gone and the target
    // as it was.
    Result commit();
    // Closes and removes the new file; the target stays as it was.
    void discard();
    // Closes the new file, which stays under temporary_path() for the caller
    // to move into place; false, with the file removed, when it could not be
    // written whole.  discard() still removes it until moved() is called.
    bool close();
    // The closed file has been renamed away: nothing is left to remove.
    void moved() { temporary_path_.clear(); }

private:
    bool close_file();
    Result place() const;

    int descriptor_ = -1;
    bool name_taken_ = false;
    Placement placement_ = Placement::free_name_expected;
    std::string target_;
    std::string temporary_path_;
};

// Claims on names within folders, for as long as this object holds them:
// each is a lock on one byte of a small hidden file per folder, ".vornel-
// claims", at an offset given by the name's hash, so that claiming a name
// creates no file of its own.  Another process that claims the same name
// meanwhile fails at once.  A claim file that no process holds a lock on any
// more is removed when the object ends; one left by a run that ended
// abruptly is taken over.
class NameClaims {
public:
    NameClaims() = default;
    ~NameClaims();
    NameClaims(const NameClaims&) = delete;
    NameClaims& operator=(const NameClaims&) = delete;

    enum class Result { claimed, held_elsewhere, failed };
    // `folder` is empty or ends with a separator.
    Result claim(std::string_view folder, std::string_view name);
    void release(std::string_view folder, std::string_view name);
    // Opens the claim file of `folder`, making it when missing, and claims
    // nothing yet: so that a stop after a signal can know the file by its
    // descriptor before this object holds a lock in it.  -1 when it cannot
    // be opened.
    int open_in(std::string_view folder) { return descriptor_for(std::string(folder), false); }
    // The open claim file of `folder` as spelled in claim; -1 when none.
    int descriptor_in(std::string_view folder) const;

    static constexpr std::string_view kFileName = ".vornel-claims";

private:
    // The folder's claim file, open; -1 when it cannot be opened.  `fresh`
    // opens it again, the name having been found to lead elsewhere.
    int descriptor_for(const std::string& folder, bool fresh);

    std::unordered_map<std::string, int> descriptors_;         // by folder as spelled
    std::unordered_map<std::string, FileIdentity> identities_; // of the files open there
    std::vector<int> retired_; // descriptors of claim files removed by others
};

// An exclusive advisory lock on an existing file or folder, held for the
// object's life.  Taking it never waits: a lock held by another process fails
// at once.  On Windows, which renames or replaces no file held open, it is a
// claim on the file's name in its folder's claim file (see NameClaims).
class FileLock {
public:
    FileLock() = default;
    ~FileLock() { release(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    enum class Result { locked, held_elsewhere, failed };
    Result lock(std::string_view path);
    void release();

private:
    int descriptor_ = -1;
    std::string claims_path_; // Windows: the claim file holding the lock
};

} // namespace vornel::platform
