/*
 * Lists a folder through the host's own calls and removes trees by means of that listing. A
 * listing is gathered in full and its handle closed before it is returned, so remove_tree()
 * deletes entries only when the folder is no longer being read. Entries are classified without
 * following links, and remove_tree() likewise examines the path itself, so a link is removed and
 * not entered. Error codes are saved before the clean-up calls that could replace them.
 */
#include "platform/folder_listing.h"

#include "platform/failure_reason.h"
#include "platform/path_text.h"

#include <cerrno>

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vornel::platform {

#ifdef _WIN32
namespace {

// The link test comes first because a junction or a link to a folder also carries the directory
// attribute. Reparse points with other tags fall through and are classed by their attributes.
EntryKind kind_of(const WIN32_FIND_DATAW& found) {
    const DWORD attributes = found.dwFileAttributes;
    // dwReserved0 holds the reparse tag of a reparse point.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
        (found.dwReserved0 == IO_REPARSE_TAG_SYMLINK ||
         found.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT))
        return EntryKind::link;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return EntryKind::directory;
    if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0)
        return EntryKind::other;
    return EntryKind::regular;
}

} // namespace

FolderListing list_folder(std::string_view folder) {
    FolderListing listing;
    std::wstring pattern = wide_path(folder.empty() ? std::string_view(".") : folder);
    const wchar_t last = pattern.back();
    // A separator is added only where none stands. After a colon it would turn a drive's current
    // folder into its root.
    if (last != L'\\' && last != L'/' && last != L':')
        pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW found;
    const HANDLE search =
        FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                         FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        // Saved before last_failure(), whose own calls may change the last error, because the code
        // is compared again below.
        const DWORD error = GetLastError();
        listing.failure = last_failure();
        // An empty root folder has not even "." to show.
        if (error == ERROR_FILE_NOT_FOUND && is_directory(folder.empty() ? "." : folder)) {
            listing.failure.clear();
            listing.listed = true;
        }
        return listing;
    }
    do {
        const std::wstring_view name(found.cFileName);
        if (name == L"." || name == L"..")
            continue;
        listing.entries.push_back(ListedEntry{
            to_utf8(name), kind_of(found),
            (found.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0});
    } while (FindNextFileW(search, &found));
    // FindNextFileW returns false both at the end and on an error, and only this code tells them
    // apart. It must be read before FindClose.
    const DWORD end = GetLastError();
    if (end != ERROR_NO_MORE_FILES) {
        listing.failure = last_failure();
        listing.entries.clear();
    }
    FindClose(search);
    listing.listed = end == ERROR_NO_MORE_FILES;
    return listing;
}
#else
FolderListing list_folder(std::string_view folder) {
    FolderListing listing;
    const std::string name = folder.empty() ? std::string(".") : std::string(folder);
    DIR* const entries = opendir(name.c_str());
    if (entries == nullptr) {
        listing.failure = last_failure();
        return listing;
    }
    for (;;) {
        // readdir returns null both at the end and on an error. Clearing errno before each call
        // keeps a value left by the work on the previous entry from looking like a failed read.
        errno = 0;
        const dirent* const entry = readdir(entries);
        if (entry == nullptr) {
            if (errno != 0) {
                // The reason is taken before closedir, which may set errno itself.
                listing.failure = last_failure();
                listing.entries.clear();
            }
            break;
        }
        const std::string_view entry_name(entry->d_name);
        if (entry_name == "." || entry_name == "..")
            continue;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            // File systems that give no type in the entry: asked of the entry.
            struct stat status;
            // Looked up relative to the open folder and without following a link. If the lookup
            // fails the type stays unknown and the entry is listed as other.
            if (fstatat(dirfd(entries), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0)
                type = S_ISREG(status.st_mode)   ? DT_REG
                       : S_ISDIR(status.st_mode) ? DT_DIR
                       : S_ISLNK(status.st_mode) ? DT_LNK
                                                 : DT_UNKNOWN;
        }
        const EntryKind kind = type == DT_REG   ? EntryKind::regular
                               : type == DT_DIR ? EntryKind::directory
                               : type == DT_LNK ? EntryKind::link
                                                : EntryKind::other;
        listing.entries.push_back(ListedEntry{std::string(entry_name), kind, false});
    }
    closedir(entries);
    listing.listed = listing.failure.empty();
    return listing;
}
#endif

std::string path_in_folder(std::string_view folder, std::string_view name) {
    std::string path(folder);
    // An empty folder means the current one, so the name stands alone; a separator in front would
    // make it a path from the root.
    if (path.empty())
        return std::string(name);
#ifdef _WIN32
    // "C:" with "a.f" gives "C:a.f", a file in that drive's current folder, while "C:\a.f" would
    // be one in its root.
    const bool bare_drive = path.size() == 2 && path[1] == ':';
#else
    const bool bare_drive = false;
#endif
    if (!is_path_separator(path.back()) && !bare_drive)
        path += kPathSeparator;
    path += name;
    return path;
}

bool remove_tree(std::string_view path) {
    // list_folder() reads an empty path as the current folder, so an empty name must stop here
    // before anything is listed.
    if (path.empty())
        return false;
#ifdef _WIN32
    const std::wstring wide = wide_path(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        // A name that is already gone counts as removed; any other error means that something may
        // still be there.
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        // A link or junction to a folder goes as itself, what it leads to stays.
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
            // The results for the entries are not looked at: whatever could not be removed keeps
            // the folder from being empty, and the removal of the folder then fails and gives
            // false.
            for (const ListedEntry& entry : list_folder(path).entries)
                remove_tree(path_in_folder(path, entry.name));
        }
        return RemoveDirectoryW(wide.c_str()) != 0;
    }
    // DeleteFileW refuses a file with the read-only attribute, so that one bit is cleared and the
    // others are kept.
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0)
        SetFileAttributesW(wide.c_str(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
    return DeleteFileW(wide.c_str()) != 0;
#else
    const std::string name(path);
    struct stat status;
    // lstat describes a link itself, so a link to a folder is not taken for a folder below and
    // goes through unlink.
    if (lstat(name.c_str(), &status) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(status.st_mode))
        return unlink(name.c_str()) == 0;
    for (const ListedEntry& entry : list_folder(path).entries)
        remove_tree(path_in_folder(path, entry.name));
    // rmdir takes only an empty folder, so an entry left behind by the loop above shows here as
    // false.
    return rmdir(name.c_str()) == 0;
#endif
}

} // namespace vornel::platform
