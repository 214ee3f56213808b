// File operations that touch nothing but what they are asked to: sources
// opened only when they are regular files and without ever blocking, new
// files created under unique names and never through an existing entry,
// complete files put in place by one rename, the two in-place swaps, and a
// lock that tells a second run that a file is being worked on.
#pragma once

#include "platform/platform_path.h"

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace vornel::platform {

// What a name holds, links not followed.
enum class EntryKind { none, regular, link, directory, other };
EntryKind entry_kind(std::string_view path);

// True when the name leads (links followed) to a regular file.
bool is_regular_file(std::string_view path);

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePointer = std::unique_ptr<std::FILE, FileCloser>;

// Opens a source for reading in binary mode.  The open itself never waits (a
// FIFO or a device without a writer does not hold it up), and only a regular
// file is kept open: anything else gives nullptr, as a missing file does.
// With `identity`, the identity of the file opened is put there.
FilePointer open_source_file(std::string_view path, FileIdentity* identity = nullptr);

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

// Gives the open file the mode of the file `like`, and its owner and group
// where the process may; false when the mode could not be given.
bool copy_mode_and_owner(std::FILE* file, std::string_view like);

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
    // Closes and removes the new file; the target stays as it was.
    void discard();

private:
    FilePointer file_;
    std::string target_;
    std::string temporary_path_;
};

// An exclusive advisory lock on an existing file, held for the object's
// life.  Taking it never waits: a lock held by another process fails at once.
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
};

} // namespace vornel::platform
