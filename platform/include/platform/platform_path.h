// The host's path rules in one place: splitting a path into its parts,
// telling whether two names are the same file or folder on disk, renaming
// without replacing and one-level folder creation.  On Windows builds the
// Windows rules apply (drive, backslash or slash, names compared without
// regard to case); elsewhere the POSIX rules ('/', names compared exactly).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vornel::platform {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

constexpr bool is_path_separator(char c) {
#ifdef _WIN32
    return c == '\\' || c == '/';
#else
    return c == '/';
#endif
}

// A path cut into drive ("C:" on Windows, always empty elsewhere), directory
// (with its trailing separator; empty for a bare file name), base name and
// extension (from the last dot of the file name on, the dot included; empty
// when the file name has no dot).  drive + directory + base_name + extension
// gives the path back unchanged.
struct PathParts {
    std::string drive;
    std::string directory;
    std::string base_name;
    std::string extension;

    std::string folder() const { return drive + directory; }
    std::string file_name() const { return base_name + extension; }
    std::string path() const { return drive + directory + base_name + extension; }
};

PathParts split_path(std::string_view path);

// True when the text ends with a path separator.
bool ends_with_separator(std::string_view path);

// True when a file-system entry (file, folder or anything else) of that name exists.
bool entry_exists(std::string_view path);

// True when both names lead to one existing entry on disk (same device and
// inode, or the platform's file identity), whatever their spelling.
bool same_file(std::string_view a, std::string_view b);

// What tells one file on disk from every other: device and inode, or the
// platform's volume and file index.  Two names with equal identities are the
// same file, as same_file tells.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t index = 0;
    bool operator==(const FileIdentity& other) const {
        return device == other.device && index == other.index;
    }
    bool operator!=(const FileIdentity& other) const { return !(*this == other); }
};

// The identity of the existing entry a name leads to (links followed);
// nothing when there is none or it cannot be had.
std::optional<FileIdentity> file_identity(std::string_view path);

// The identity of the folder a name leads to (links followed); nothing when
// the name holds no folder.
std::optional<FileIdentity> directory_identity(std::string_view path);

// True when both names denote the same folder: the same entry on disk when
// both exist, otherwise the same spelling by the host's rules (case-insensitive
// on Windows) once trailing separators are set aside.
bool same_directory(std::string_view a, std::string_view b);

// True when both names are spelled alike by the host's rules, trailing
// separators set aside.
bool same_spelling(std::string_view a, std::string_view b);

// Renames `from` to `to`; fails, leaving both names as they were, when `to`
// exists already.  Returns true on success.
bool rename_no_replace(std::string_view from, std::string_view to);

// What a rename that replaces nothing did.
enum class FreeNameRename {
    renamed,       // `from` has the name `to` now
    name_taken,    // an entry stands under `to`: both names stay as they were
    not_supported, // the host or the file system has no such rename
    failed,        // any other failure
};

// Renames `from` to `to` in one step where nothing stands under `to`
// (renameat2 with RENAME_NOREPLACE on Linux, a move that replaces nothing on
// Windows).  Unlike rename_no_replace it never falls back to a link and an
// unlink, so that a caller may take a path of its own where the host has no
// such rename.
FreeNameRename rename_to_free_name(std::string_view from, std::string_view to);

// Gives the file `from` the second name `to` (a hard link) without replacing
// anything.  Fails when `to` exists or the file system has no hard links.
bool link_no_replace(std::string_view from, std::string_view to);

// Renames `from` to `to` in one step, replacing `to` when it exists, so that
// the name `to` never goes missing on the way.  On Windows a read-only `to`
// is refused (ERROR_ACCESS_DENIED), as Windows itself refuses it.
bool rename_replacing(std::string_view from, std::string_view to);

// True when the name leads to a file with the read-only attribute (Windows;
// elsewhere the mode says who may write, and this is false).
bool is_read_only(std::string_view path);

// The read-only attribute of a file taken off for the object's life, so that
// the file can be replaced or a second name of it removed (Windows refuses
// both for a read-only file), and given back at the end to whatever file the
// name leads to then (the file that replaced it, or itself) and to the other
// names noted with also().  Does nothing elsewhere, where the new file is
// given the mode of the old one.
class ReadOnlyLifted {
public:
    explicit ReadOnlyLifted(std::string_view path);
    ~ReadOnlyLifted();
    ReadOnlyLifted(const ReadOnlyLifted&) = delete;
    ReadOnlyLifted& operator=(const ReadOnlyLifted&) = delete;

    // A further name (a backup) made read-only again at the end, if it is
    // still there.
    void also(std::string path) {
        if (lifted_)
            others_.push_back(std::move(path));
    }

private:
    std::string path_;
    bool lifted_ = false;
    std::vector<std::string> others_;
};

// Removes one file name; true when it is gone.
bool remove_file(std::string_view path);

enum class MakeDirectoryResult {
    created,        // the folder was made
    already_exists, // an entry of that name exists
    parent_missing, // the path to it does not exist
    failed,         // any other failure
};

// Creates one folder level; its parent must exist.
MakeDirectoryResult make_directory(std::string_view path);

// Absolute form of a path, made from the current directory when relative; the
// path is returned unchanged when the system cannot make it absolute.
std::string absolute_path(std::string_view path);

} // namespace vornel::platform
