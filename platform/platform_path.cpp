/*
 * Splits and compares paths and renames, links, creates and removes what they name, through the
 * Windows API on Windows and mostly POSIX calls elsewhere. Paths come in as views and are copied
 * into wide or NUL-ended strings for the system calls. Comparison is layered: same_directory asks
 * same_file about existing directories and same_spelling about the rest. So is renaming:
 * rename_no_replace tries rename_to_free_name first and falls back to a link and an unlink where
 * that is not supported.
 */
#include "platform/platform_path.h"

#include "platform/path_text.h"
#include "rename_at.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/syscall.h>
#endif
#endif

namespace fs = std::filesystem;

namespace vornel::platform {

// The parts joined in order give the path back unchanged: the directory keeps its final separator
// and the extension its dot. "a/b.tar.gz" gives "a/", "b.tar" and ".gz".
PathParts split_path(std::string_view path) {
    PathParts parts;
    std::string_view rest = path;
#ifdef _WIN32
    // "C:x.txt" gives the drive "C:" and an empty directory, so a name relative to a drive stays
    // distinct from "C:\x.txt".
    if (rest.size() >= 2 && rest[1] == ':' &&
        ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'))) {
        parts.drive = std::string(rest.substr(0, 2));
        rest.remove_prefix(2);
    }
#endif
    std::size_t name_start = 0;
    // `i` stands one past the character looked at, so the unsigned count stops at 0 and name_start
    // falls just after the last separator. Without a separator it stays 0 and the directory is
    // empty.
    for (std::size_t i = rest.size(); i > 0; --i) {
        if (is_path_separator(rest[i - 1])) {
            name_start = i;
            break;
        }
    }
    parts.directory = std::string(rest.substr(0, name_start));
    std::string_view name = rest.substr(name_start);
    // Searched in the name alone, so a dot in a folder's name does not count. ".profile" gives an
    // empty base name and the extension ".profile".
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) {
        parts.base_name = std::string(name);
    } else {
        parts.base_name = std::string(name.substr(0, dot));
        parts.extension = std::string(name.substr(dot));
    }
    return parts;
}

bool ends_with_separator(std::string_view path) {
    return !path.empty() && is_path_separator(path.back());
}

bool entry_exists(std::string_view path) {
    if (path.empty())
        return false;
    std::error_code ec;
    // The link itself is looked at, so a link whose target is gone still counts as an entry that
    // takes the name.
    const fs::file_status status = entry_status(path, /*follow_links=*/false, ec);
    return !ec && fs::exists(status);
}

bool same_file(std::string_view a, std::string_view b) {
    if (a.empty() || b.empty())
        return false;
#ifdef _WIN32
    // The volume serial number and file index: std::filesystem has no inode
    // numbers to compare on Windows.
    const std::optional<FileIdentity> id_a = file_identity(a);
    // Two empty optionals compare equal, so id_a is tested first: two paths that cannot be opened
    // are not the same file.
    return id_a && id_a == file_identity(b);
#else
    std::error_code ec;
    bool same = fs::equivalent(native_path(a), native_path(b), ec);
    return !ec && same;
#endif
}

std::optional<FileIdentity> file_identity(std::string_view path) {
    if (path.empty())
        return std::nullopt;
#ifdef _WIN32
    // Access 0 is enough to ask for the file's information, and sharing everything keeps the
    // handle out of other users' way. CreateFileW opens directories only with
    // FILE_FLAG_BACKUP_SEMANTICS.
    HANDLE handle = CreateFileW(wide_path(path).c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    if (!known)
        return std::nullopt;
    // The high half is widened before the shift, as a 32-bit value cannot be shifted by 32. High 1
    // and low 2 give 0x100000002.
    return FileIdentity{info.dwVolumeSerialNumber,
                        (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
#else
    const std::string name(path);
    struct stat status;
    // stat follows links, so a link has the identity of its target.
    if (stat(name.c_str(), &status) != 0)
        return std::nullopt;
    return FileIdentity{std::uint64_t(status.st_dev), std::uint64_t(status.st_ino)};
#endif
}

static std::string_view without_trailing_separators(std::string_view path) {
    // The last character stays whatever it is, so "/" remains the root while "a//" becomes "a".
    while (path.size() > 1 && is_path_separator(path.back()))
        path.remove_suffix(1);
    return path;
}

// Compares text only: "a/./b" and "a/b" differ even where both lead to the same folder.
bool same_spelling(std::string_view a, std::string_view b) {
    a = without_trailing_separators(a);
    b = without_trailing_separators(b);
#ifdef _WIN32
    // Compared as the file system compares names: either separator, each
    // character upper-cased alone, without regard to the user's locale.
    std::wstring wide_a = to_wide(a);
    std::wstring wide_b = to_wide(b);
    std::replace(wide_a.begin(), wide_a.end(), L'/', L'\\');
    std::replace(wide_b.begin(), wide_b.end(), L'/', L'\\');
    return CompareStringOrdinal(wide_a.data(), int(wide_a.size()), wide_b.data(),
                                int(wide_b.size()), TRUE) == CSTR_EQUAL;
#else
    return a == b;
#endif
}

std::optional<FileIdentity> directory_identity(std::string_view path) {
    if (path.empty())
        return std::nullopt;
#ifdef _WIN32
    if (!is_directory(path))
        return std::nullopt;
    return file_identity(path);
#else
    struct stat status;
    // One stat answers both questions, so the type and the identity belong to the same entry even
    // if the name changes hands meanwhile.
    if (stat(std::string(path).c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return std::nullopt;
    return FileIdentity{std::uint64_t(status.st_dev), std::uint64_t(status.st_ino)};
#endif
}

// An empty path equals only another empty one. Unless both are existing directories the spelling
// decides, so folders not yet made can be compared too.
bool same_directory(std::string_view a, std::string_view b) {
    if (a.empty() || b.empty())
        return a.empty() && b.empty();
    if (is_directory(a) && is_directory(b))
        return same_file(a, b);
    return same_spelling(a, b);
}

FreeNameRename rename_to_free_name(std::string_view from, std::string_view to) {
#ifdef _WIN32
    // Without MOVEFILE_REPLACE_EXISTING the move fails when `to` exists.
    if (MoveFileExW(wide_path(from).c_str(), wide_path(to).c_str(), 0) != 0)
        return FreeNameRename::renamed;
    const DWORD error = GetLastError();
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? FreeNameRename::name_taken
                                                                       : FreeNameRename::failed;
#elif defined(VORNEL_HAS_RENAMEAT2)
    return rename_at_to_free_name(AT_FDCWD, std::string(from).c_str(), AT_FDCWD,
                                  std::string(to).c_str());
#else
    (void)from;
    (void)to;
    return FreeNameRename::not_supported;
#endif
}

#if defined(VORNEL_HAS_RENAMEAT2)
FreeNameRename rename_at_to_free_name(int from_folder, const char* from, int to_folder,
                                      const char* to) {
    constexpr unsigned kRenameNoReplace = 1; // RENAME_NOREPLACE
    // The kernel checks for the target and renames in one step, so no other process can take the
    // name in between.
    if (syscall(SYS_renameat2, from_folder, from, to_folder, to, kRenameNoReplace) == 0)
        return FreeNameRename::renamed;
    switch (errno) {
    case EEXIST:
        return FreeNameRename::name_taken;
    case EINVAL: // the file system has no RENAME_NOREPLACE
    case ENOSYS: // nor the kernel renameat2
        return FreeNameRename::not_supported;
    default:
        return FreeNameRename::failed;
    }
}
#endif

bool rename_no_replace(std::string_view from, std::string_view to) {
    const FreeNameRename renamed = rename_to_free_name(from, to);
    // Only not_supported goes on to the fallback; a taken name or any other failure is final.
    if (renamed != FreeNameRename::not_supported)
        return renamed == FreeNameRename::renamed;
#ifdef _WIN32
    return false;
#else
    // File systems without an atomic no-replace rename: link, then unlink.
    // link() fails when the target exists, so nothing is ever replaced.
    const std::string source(from);
    const std::string target(to);
    if (link(source.c_str(), target.c_str()) != 0)
        return false;
    // Until the unlink both names lead to the same file. If the old name cannot be removed, the
    // new one is taken away again, so that a failed call does not leave two names.
    if (unlink(source.c_str()) != 0) {
        unlink(target.c_str());
        return false;
    }
    return true;
#endif
}

bool link_no_replace(std::string_view from, std::string_view to) {
#ifdef _WIN32
    // CreateHardLinkW takes the new name first, the reverse of link().
    return CreateHardLinkW(wide_path(to).c_str(), wide_path(from).c_str(), nullptr) != 0;
#else
    return link(std::string(from).c_str(), std::string(to).c_str()) == 0;
#endif
}

bool rename_replacing(std::string_view from, std::string_view to) {
#ifdef _WIN32
    // Windows replaces no read-only file; wine would, so it is refused here
    // for every host alike.
    const std::wstring target = wide_path(to);
    const DWORD attributes = GetFileAttributesW(target.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, so it must be ruled out before the bits are
    // tested, or a missing target would look read-only.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        // Callers that read GetLastError after a false find the reason here, as after a failed
        // move.
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return MoveFileExW(wide_path(from).c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
    return std::rename(std::string(from).c_str(), std::string(to).c_str()) == 0;
#endif
}

bool is_read_only(std::string_view path) {
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesW(wide_path(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
#else
    (void)path;
    return false;
#endif
}

#ifdef _WIN32
namespace {

bool set_read_only(const std::string& path, bool read_only) {
    const std::wstring name = wide_path(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    // Only the one bit changes: 0x21 (archive and read-only) becomes 0x20 when lifted.
    const DWORD wanted = read_only ? attributes | FILE_ATTRIBUTE_READONLY
                                   : attributes & ~DWORD(FILE_ATTRIBUTE_READONLY);
    // Nothing is written when the bit already stands as wanted. A file left with no attributes is
    // given FILE_ATTRIBUTE_NORMAL, the value that stands for none.
    return wanted == attributes ||
           SetFileAttributesW(name.c_str(), wanted == 0 ? FILE_ATTRIBUTE_NORMAL : wanted) != 0;
}

} // namespace
#endif

ReadOnlyLifted::ReadOnlyLifted(std::string_view path) : path_(path) {
#ifdef _WIN32
    // True only when the attribute was there and was cleared, so the destructor does not mark a
    // file that was writable before.
    lifted_ = is_read_only(path_) && set_read_only(path_, false);
#endif
}

ReadOnlyLifted::~ReadOnlyLifted() {
#ifdef _WIN32
    if (!lifted_)
        return;
    set_read_only(path_, true);
    // The names in others_ are marked only when the attribute was lifted from path_. Failures are
    // ignored, as a file may be gone by now.
    for (const std::string& other : others_)
        set_read_only(other, true);
#endif
}

// Called by destructors and cleanups, so it never throws: the name is
// copied to the stack where it fits, and a name that cannot be converted for
// want of memory is not removed (false).
bool remove_file(std::string_view path) {
#ifdef _WIN32
    try {
        return DeleteFileW(wide_path(path).c_str()) != 0;
    } catch (const std::bad_alloc&) {
        return false;
    }
#else
    char name[4096];
    // Strictly less, to leave room for the NUL: 4095 bytes fit, 4096 go through the heap.
    if (path.size() < sizeof name) {
        std::memcpy(name, path.data(), path.size());
        name[path.size()] = '\0';
        // std::remove also takes an empty directory here, which DeleteFileW refuses.
        return std::remove(name) == 0;
    }
    try {
        return std::remove(std::string(path).c_str()) == 0;
    } catch (const std::bad_alloc&) {
        return false;
    }
#endif
}

// Makes the last folder only; parent_missing tells the caller that the one above must come first.
// already_exists does not promise a folder, as a file of that name gives it too.
MakeDirectoryResult make_directory(std::string_view path) {
    const std::string_view folder = without_trailing_separators(path);
#ifdef _WIN32
    if (CreateDirectoryW(wide_path(folder).c_str(), nullptr))
        return MakeDirectoryResult::created;
    switch (GetLastError()) {
    case ERROR_ALREADY_EXISTS:
        return MakeDirectoryResult::already_exists;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILE_NOT_FOUND:
        return MakeDirectoryResult::parent_missing;
    default:
        return MakeDirectoryResult::failed;
    }
#else
    // The process's umask takes bits away from 0777: with 022 the folder gets 0755.
    if (mkdir(std::string(folder).c_str(), 0777) == 0)
        return MakeDirectoryResult::created;
    switch (errno) {
    case EEXIST:
        return MakeDirectoryResult::already_exists;
    case ENOENT:
        return MakeDirectoryResult::parent_missing;
    default:
        return MakeDirectoryResult::failed;
    }
#endif
}

std::string absolute_path(std::string_view path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(native_path(path), ec);
    // On failure the path comes back as given, so the result may still be relative.
    if (ec)
        return std::string(path);
    return path_text(absolute);
}

} // namespace vornel::platform
