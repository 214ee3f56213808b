#include "platform/safe_files.h"

#include "platform/path_text.h"
#include "platform/platform_path.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
// After windows.h, which it needs.
#include <aclapi.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/syscall.h>
#include <sys/xattr.h>
#endif
#endif

namespace vornel::platform {

namespace {

constexpr int kUniqueNameAttempts = 100;
constexpr std::size_t kCopyBlock = 1 << 16;

std::string random_suffix() {
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string suffix(6, ' ');
    for (char& c : suffix)
        c = kLetters[pick(generator)];
    return suffix;
}

#ifndef _WIN32
// Opens without following a final link and without waiting.
int open_new(const std::string& path, unsigned mode, bool readable) {
    return ::open(path.c_str(),
                  (readable ? O_RDWR : O_WRONLY) | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  static_cast<mode_t>(mode));
}
#endif

} // namespace

EntryKind entry_kind(std::string_view path) {
    if (path.empty())
        return EntryKind::none;
    std::error_code ec;
    const std::filesystem::file_status status = entry_status(path, /*follow_links=*/false, ec);
    if (ec || !std::filesystem::exists(status))
        return EntryKind::none;
    switch (status.type()) {
    case std::filesystem::file_type::regular:
        return EntryKind::regular;
    case std::filesystem::file_type::symlink:
        return EntryKind::link;
    case std::filesystem::file_type::directory:
        return EntryKind::directory;
    default:
        return EntryKind::other;
    }
}

bool is_regular_file(std::string_view path) {
    std::error_code ec;
    return !path.empty() &&
           std::filesystem::is_regular_file(entry_status(path, /*follow_links=*/true, ec));
}

EntryFacts entry_facts(std::string_view path, bool follow_links) {
    EntryFacts facts;
    if (path.empty())
        return facts;
#ifdef _WIN32
    facts.kind = entry_kind(path);
    if (follow_links && facts.kind == EntryKind::link) {
        std::error_code ec;
        const std::filesystem::file_status status = entry_status(path, /*follow_links=*/true, ec);
        facts.kind = ec || !std::filesystem::exists(status)     ? EntryKind::none
                     : std::filesystem::is_regular_file(status) ? EntryKind::regular
                     : std::filesystem::is_directory(status)    ? EntryKind::directory
                                                                : EntryKind::other;
    }
    if (facts.kind != EntryKind::none) {
        const std::optional<FileIdentity> identity = file_identity(path);
        if (identity)
            facts.identity = *identity;
    }
#else
    struct stat status;
    const std::string name(path);
    if ((follow_links ? stat(name.c_str(), &status) : lstat(name.c_str(), &status)) != 0)
        return facts;
    facts.kind = S_ISREG(status.st_mode)   ? EntryKind::regular
                 : S_ISLNK(status.st_mode) ? EntryKind::link
                 : S_ISDIR(status.st_mode) ? EntryKind::directory
                                           : EntryKind::other;
    facts.identity = FileIdentity{std::uint64_t(status.st_dev), std::uint64_t(status.st_ino)};
#endif
    return facts;
}

bool may_replace_entry(std::string_view path) {
    const EntryKind kind = entry_kind(path);
    return kind == EntryKind::none || kind == EntryKind::regular || kind == EntryKind::link;
}

FilePointer open_source_file(std::string_view path, FileIdentity* identity) {
    const std::string name(path);
#ifdef _WIN32
    if (!is_regular_file(name))
        return nullptr;
    FilePointer file(open_file(name, "rb"));
    if (file && identity != nullptr) {
        const std::optional<FileIdentity> known = file_identity(name);
        if (!known)
            return nullptr;
        *identity = *known;
    }
    return file;
#else
    const int descriptor = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return nullptr;
    struct stat status;
    // Reads wait again once the file is known to be a regular one (of the
    // flags F_SETFL sets, O_NONBLOCK is the only one the open gave).
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
        fcntl(descriptor, F_SETFL, 0) != 0) {
        ::close(descriptor);
        return nullptr;
    }
    if (identity != nullptr)
        *identity = FileIdentity{std::uint64_t(status.st_dev), std::uint64_t(status.st_ino)};
    std::FILE* file = fdopen(descriptor, "rb");
    if (file == nullptr)
        ::close(descriptor);
    return FilePointer(file);
#endif
}

namespace {

// A descriptor of a new file: created exclusively under
// folder + "." + name + ".vornel-" + six random characters; -1 and an empty
// path when none could be made.
struct NewDescriptor {
    int descriptor = -1;
    std::string path;
};

// Creates the file `path` exclusively, never through an existing name or
// link; -1 when it cannot, with `exists` set when something stands there.
// A `scratch` file is open for reading and writing and goes when it is
// closed (or the process ends): on Windows it is marked to be deleted on
// close, elsewhere its name is removed at once.
int create_descriptor(const std::string& path, unsigned mode, bool readable, bool& exists,
                      bool scratch = false) {
    exists = false;
#ifdef _WIN32
    // Shared for deletion, so that the file can take its name by a rename
    // while it is still open, as on POSIX systems.  A scratch file is
    // shared with no one.
    const HANDLE handle =
        scratch ? CreateFileW(wide_path(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0,
                              nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr)
                : CreateFileW(wide_path(path).c_str(),
                              GENERIC_WRITE | WRITE_DAC | (readable ? GENERIC_READ : 0),
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        exists = GetLastError() == ERROR_FILE_EXISTS;
        return -1;
    }
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle),
                                           (scratch ? _O_RDWR : _O_WRONLY) | _O_BINARY);
    if (descriptor < 0) {
        CloseHandle(handle);
        if (!scratch)
            remove_file(path);
    }
    (void)mode;
    return descriptor;
#else
    const int descriptor = open_new(path, mode, readable || scratch);
    exists = descriptor < 0 && errno == EEXIST;
    if (descriptor >= 0 && scratch && ::unlink(path.c_str()) != 0) {
        ::close(descriptor);
        (void)::unlink(path.c_str());
        return -1;
    }
    return descriptor;
#endif
}

// The part of `name` that a hidden name made of it may hold: as much of it as
// leaves room for the dot and the suffix, cut where a character begins.
std::string_view hidden_name_part(std::string_view name) {
    constexpr std::size_t kAdded = 1 + 8 + 6; // "." + ".vornel-" + random
    if (name.size() + kAdded <= kMaxNameBytes)
        return name;
    std::size_t keep = kMaxNameBytes - kAdded;
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
        --keep;
    return name.substr(0, keep);
}

// A fresh hidden name for a new version of `name` in `folder`.
std::string hidden_path(std::string_view folder, std::string_view name) {
    std::string path(folder);
    path += '.';
    path += hidden_name_part(name);
    path += ".vornel-";
    path += random_suffix();
    return path;
}

NewDescriptor create_unique_descriptor(std::string_view folder, std::string_view name,
                                       unsigned mode, bool readable, bool scratch = false) {
    NewDescriptor created;
    for (int attempt = 0; attempt < kUniqueNameAttempts; ++attempt) {
        std::string path = hidden_path(folder, name);
        bool exists = false;
        const int descriptor = create_descriptor(path, mode, readable, exists, scratch);
        if (descriptor < 0) {
            if (exists)
                continue;
            return created;
        }
        created.descriptor = descriptor;
        created.path = std::move(path);
        return created;
    }
    return created;
}

#if defined(__linux__) && defined(O_TMPFILE)
#define VORNEL_HAS_UNNAMED_FILES 1
// A new file without a name in `folder` (empty: the working folder), open
// for reading and writing, that no one sees until it is linked under a name;
// -1 where the file system makes none.
int open_unnamed(const std::string& folder, unsigned mode) {
    return ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC,
                  static_cast<mode_t>(mode));
}

// Gives the unnamed file open as `descriptor` the name `path`, which must be
// free: 0 when done, else the error.  Through the descriptor's entry in /proc,
// as a link from the descriptor itself (AT_EMPTY_PATH) needs a privilege.
int link_unnamed(int descriptor, const std::string& path) {
    char own[32];
    std::snprintf(own, sizeof own, "/proc/self/fd/%d", descriptor);
    return ::linkat(AT_FDCWD, own, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}
#endif

int close_descriptor(int descriptor) {
#ifdef _WIN32
    return _close(descriptor);
#else
    return ::close(descriptor);
#endif
}

} // namespace

std::string folder_for_temporaries() {
#ifdef _WIN32
    std::wstring folder(MAX_PATH + 1, L'\0');
    DWORD length = GetTempPathW(DWORD(folder.size()), folder.data());
    if (length > folder.size()) { // the size it needs, its final NUL included
        folder.resize(length);
        length = GetTempPathW(DWORD(folder.size()), folder.data());
    }
    if (length == 0 || length >= folder.size())
        return {};
    folder.resize(length);
    return to_utf8(folder);
#else
    const char* named = std::getenv("TMPDIR");
    std::string folder = named != nullptr && *named != '\0' ? named : "/tmp";
    if (!ends_with_separator(folder))
        folder += kPathSeparator;
    return folder;
#endif
}

namespace {

std::FILE* open_scratch_file_in(std::string_view folder) {
    const NewDescriptor made = create_unique_descriptor(folder, "vornel-scratch", 0600,
                                                        /*readable=*/true, /*scratch=*/true);
    if (made.descriptor < 0)
        return nullptr;
#ifdef _WIN32
    std::FILE* file = _fdopen(made.descriptor, "w+b");
#else
    std::FILE* file = fdopen(made.descriptor, "w+b");
#endif
    if (file == nullptr)
        close_descriptor(made.descriptor);
    return file;
}

} // namespace

std::FILE* open_scratch_file(std::string_view fallback_folder) {
    const std::string temporaries = folder_for_temporaries();
    std::FILE* file = temporaries.empty() ? nullptr : open_scratch_file_in(temporaries);
    return file != nullptr ? file : open_scratch_file_in(fallback_folder);
}

NewFile create_unique_file(std::string_view folder, std::string_view name, unsigned mode,
                           bool readable) {
    NewFile created;
    NewDescriptor made = create_unique_descriptor(folder, name, mode, readable);
    if (made.descriptor < 0)
        return created;
#ifdef _WIN32
    created.file.reset(_fdopen(made.descriptor, "wb"));
#else
    created.file.reset(fdopen(made.descriptor, "wb"));
#endif
    if (!created.file) {
        close_descriptor(made.descriptor);
        remove_file(made.path);
        return created;
    }
    created.path = std::move(made.path);
    return created;
}

namespace {

#ifdef __linux__
// The names of a list of extended attributes, each ended by a NUL.
std::vector<std::string> attribute_names(const std::string& list) {
    std::vector<std::string> names;
    for (std::size_t at = 0; at < list.size();) {
        const std::size_t end = list.find('\0', at);
        names.push_back(list.substr(at, end - at));
        at = end == std::string::npos ? list.size() : end + 1;
    }
    return names;
}

// A list of attribute names read by `list_names` (flistxattr or listxattr);
// empty where there are none or the file system has none.
template <typename List> std::string read_attribute_list(List list_names) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = list_names(nullptr, 0);
        if (size <= 0)
            return {};
        std::string list(static_cast<std::size_t>(size), '\0');
        const ssize_t got = list_names(&list[0], list.size());
        if (got >= 0) {
            list.resize(static_cast<std::size_t>(got));
            return list;
        }
        if (errno != ERANGE)
            return {};
    }
    return {};
}

// The extended attributes of `like` given to the open file, and those that
// it has of its own (from its folder's default ACL) and `like` lacks taken
// away.  What the file system or the process's rights do not allow is left
// as it is.
void copy_attributes(int descriptor, const std::string& like) {
    const std::vector<std::string> wanted = attribute_names(read_attribute_list(
        [&like](char* list, std::size_t size) { return listxattr(like.c_str(), list, size); }));
    const std::vector<std::string> present = attribute_names(read_attribute_list(
        [descriptor](char* list, std::size_t size) { return flistxattr(descriptor, list, size); }));
    for (const std::string& name : present) {
        if (std::find(wanted.begin(), wanted.end(), name) == wanted.end())
            (void)fremovexattr(descriptor, name.c_str());
    }
    std::string value;
    for (const std::string& name : wanted) {
        const ssize_t size = getxattr(like.c_str(), name.c_str(), nullptr, 0);
        if (size < 0)
            continue;
        value.assign(static_cast<std::size_t>(size), '\0');
        const ssize_t got = getxattr(like.c_str(), name.c_str(), &value[0], value.size());
        if (got >= 0)
            (void)fsetxattr(descriptor, name.c_str(), value.data(), static_cast<std::size_t>(got),
                            0);
    }
}
#endif

} // namespace

bool copy_mode_and_owner(std::FILE* file, std::string_view like) {
#ifdef _WIN32
    // The access list (DACL) of `like`, as the mode and the ACLs are copied
    // elsewhere: a protected one whole, otherwise its own entries, the new
    // file having the inherited ones from the folder as `like` has.  The
    // owner stays the process's user, as Windows gives away no file
    // without a privilege.  False only when the file cannot be looked at.
    if (file == nullptr)
        return false;
    PACL access = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(wide_path(like).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, &access, nullptr, &descriptor) != ERROR_SUCCESS)
        return is_regular_file(like);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    if (access != nullptr && GetSecurityDescriptorControl(descriptor, &control, &revision)) {
        if ((control & SE_DACL_PROTECTED) != 0) {
            (void)SetSecurityInfo(handle, SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                  nullptr, nullptr, access, nullptr);
        } else {
            // The entries of its own; the new file has the inherited ones.
            std::vector<unsigned char> own_list(access->AclSize);
            PACL own = reinterpret_cast<PACL>(own_list.data());
            bool any = false;
            if (InitializeAcl(own, access->AclSize, ACL_REVISION)) {
                for (DWORD i = 0; i < access->AceCount; ++i) {
                    void* entry = nullptr;
                    if (!GetAce(access, i, &entry))
                        continue;
                    const auto* header = static_cast<const ACE_HEADER*>(entry);
                    if ((header->AceFlags & INHERITED_ACE) != 0)
                        continue;
                    any = AddAce(own, ACL_REVISION, MAXDWORD, entry, header->AceSize) || any;
                }
            }
            if (any)
                (void)SetSecurityInfo(handle, SE_FILE_OBJECT,
                                      DACL_SECURITY_INFORMATION |
                                          UNPROTECTED_DACL_SECURITY_INFORMATION,
                                      nullptr, nullptr, own, nullptr);
        }
    }
    LocalFree(descriptor);
    return true;
#else
    struct stat status;
    const std::string like_path(like);
    if (file == nullptr || stat(like_path.c_str(), &status) != 0)
        return false;
    const int descriptor = fileno(file);
    // Owner first: a change of owner may clear the set-id bits that the mode
    // then gives back.  Where the process may not give the file away it
    // stays the process's own, as a copy made by the user would.
    if (fchown(descriptor, status.st_uid, status.st_gid) != 0)
        (void)!fchown(descriptor, static_cast<uid_t>(-1), status.st_gid);
#ifdef __linux__
    // The attributes before the mode: an access ACL sets the group bits of
    // the mode to its mask, which the source's mode then gives again.
    copy_attributes(descriptor, like_path);
#endif
    return fchmod(descriptor, status.st_mode & 07777) == 0;
#endif
}

std::optional<FileVersion> file_version(std::string_view path) {
    if (path.empty())
        return std::nullopt;
#ifdef _WIN32
    const HANDLE handle = CreateFileW(wide_path(path).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    if (!known)
        return std::nullopt;
    // The time of last writing in 100 ns steps.
    const std::int64_t written = (std::int64_t(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                 info.ftLastWriteTime.dwLowDateTime;
    return FileVersion{
        FileIdentity{info.dwVolumeSerialNumber,
                     (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow},
        (std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow, written * 100};
#else
    struct stat status;
    if (lstat(std::string(path).c_str(), &status) != 0)
        return std::nullopt;
    return FileVersion{FileIdentity{std::uint64_t(status.st_dev), std::uint64_t(status.st_ino)},
                       std::uint64_t(status.st_size),
                       std::int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
#endif
}

bool name_may_move(std::string_view path) {
#ifdef _WIN32
    // Opening for deletion is refused while another handle does not share
    // deletion; ours shares everything and goes at once.
    const HANDLE handle = CreateFileW(
        wide_path(path).c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return GetLastError() != ERROR_SHARING_VIOLATION;
    CloseHandle(handle);
    return true;
#else
    (void)path;
    return true;
#endif
}

bool exchange_names(std::string_view a, std::string_view b) {
#if defined(__linux__) && defined(SYS_renameat2)
    constexpr unsigned kRenameExchange = 2; // RENAME_EXCHANGE
    return syscall(SYS_renameat2, AT_FDCWD, std::string(a).c_str(), AT_FDCWD,
                   std::string(b).c_str(), kRenameExchange) == 0;
#else
    (void)a;
    (void)b;
    return false;
#endif
}

bool copy_to_new_file(std::string_view from, std::string_view to) {
    if (entry_exists(to))
        return false;
    FilePointer in = open_source_file(from);
    if (!in)
        return false;
    // The copy is made under a fresh name and takes its own only when whole.
    const PathParts parts = split_path(to);
    NewFile copy = create_unique_file(parts.folder(), parts.file_name(), 0600);
    if (!copy.file)
        return false;
    std::string block(kCopyBlock, '\0');
    bool ok = copy_mode_and_owner(copy.file.get(), from);
    while (ok) {
        const std::size_t got = std::fread(&block[0], 1, block.size(), in.get());
        if (got > 0 && std::fwrite(block.data(), 1, got, copy.file.get()) != got)
            ok = false;
        if (got < block.size()) {
            ok = ok && std::ferror(in.get()) == 0;
            break;
        }
    }
    ok = std::fclose(copy.file.release()) == 0 && ok;
    if (!ok || !rename_no_replace(copy.path, to)) {
        remove_file(copy.path);
        return false;
    }
    return true;
}

FilePointer replace_with_new_file(std::string_view target) {
    if (!may_replace_entry(target))
        return nullptr;
    const PathParts parts = split_path(target);
    NewFile created = create_unique_file(parts.folder(), parts.file_name(), 0666);
    if (!created.file)
        return nullptr;
    if (!may_replace_entry(target) || !rename_replacing(created.path, target)) {
        created.file.reset();
        remove_file(created.path);
        return nullptr;
    }
    return std::move(created.file);
}

bool ReplacingFile::open(std::string_view target, std::string_view like) {
    discard();
    const EntryKind kind = entry_kind(target);
    if (kind != EntryKind::none && kind != EntryKind::regular && kind != EntryKind::link)
        return false;
    target_was_free_ = kind == EntryKind::none;
    const PathParts parts = split_path(target);
    target_ = std::string(target);
    like_ = std::string(like);
#ifdef VORNEL_HAS_UNNAMED_FILES
    // Linked under the free name once complete; where the folder takes no
    // unnamed file, a named one is made as elsewhere.
    if (target_was_free_) {
        const int descriptor = open_unnamed(parts.folder(), like.empty() ? 0666 : 0600);
        if (descriptor >= 0) {
            file_.reset(fdopen(descriptor, "wb"));
            if (!file_) {
                ::close(descriptor);
            } else {
                unnamed_ = true;
                if (!like.empty() && !copy_mode_and_owner(file_.get(), like)) {
                    discard();
                    return false;
                }
                return true;
            }
        }
    }
#endif
    NewFile created =
        create_unique_file(parts.folder(), parts.file_name(), like.empty() ? 0666 : 0600);
    if (!created.file)
        return false;
    file_ = std::move(created.file);
    temporary_path_ = std::move(created.path);
    if (!like.empty() && !copy_mode_and_owner(file_.get(), like)) {
        discard();
        return false;
    }
    return true;
}

bool ReplacingFile::name_unnamed() {
    unnamed_ = false;
#ifdef VORNEL_HAS_UNNAMED_FILES
    const PathParts parts = split_path(target_);
    const int descriptor = fileno(file_.get());
    for (int attempt = 0; attempt < kUniqueNameAttempts; ++attempt) {
        std::string path = hidden_path(parts.folder(), parts.file_name());
        const int error = link_unnamed(descriptor, path);
        if (error == 0) {
            temporary_path_ = std::move(path);
            return true;
        }
        if (error != EEXIST)
            break;
    }
    // Links refused: the bytes go into a named file with the same mode.
    NewFile copy =
        create_unique_file(parts.folder(), parts.file_name(), like_.empty() ? 0666 : 0600);
    if (!copy.file)
        return false;
    bool ok = like_.empty() || copy_mode_and_owner(copy.file.get(), like_);
    std::string block(kCopyBlock, '\0');
    for (off_t at = 0; ok;) {
        const ssize_t got = ::pread(descriptor, &block[0], block.size(), at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        const std::size_t size = static_cast<std::size_t>(got);
        ok = std::fwrite(block.data(), 1, size, copy.file.get()) == size;
        at += got;
    }
    if (!ok || std::fflush(copy.file.get()) != 0) {
        copy.file.reset();
        remove_file(copy.path);
        return false;
    }
    file_ = std::move(copy.file); // the unnamed file goes as it closes
    temporary_path_ = std::move(copy.path);
    return true;
#else
    return false;
#endif
}

bool ReplacingFile::commit() {
    if (!file_)
        return false;
    bool written = std::fflush(file_.get()) == 0 && std::ferror(file_.get()) == 0;
#ifdef VORNEL_HAS_UNNAMED_FILES
    if (unnamed_ && written && target_was_free_ &&
        link_unnamed(fileno(file_.get()), target_) == 0) {
        unnamed_ = false;
        struct stat linked;
        const bool known = fstat(fileno(file_.get()), &linked) == 0;
        if (std::fclose(file_.release()) == 0)
            return true;
        // Not written whole after all: the name, free before, is freed again.
        struct stat named;
        if (known && lstat(target_.c_str(), &named) == 0 && named.st_dev == linked.st_dev &&
            named.st_ino == linked.st_ino)
            (void)::unlink(target_.c_str());
        return false;
    }
#endif
    // The name taken meanwhile, or no link to be made there: the file takes
    // a hidden name and is renamed as a named one is.
    if (unnamed_ && written)
        written = name_unnamed();
    unnamed_ = false;
    const bool closed = std::fclose(file_.release()) == 0;
    // Where nothing stood under the name when the file was begun, a rename
    // that replaces nothing puts it there without looking again; only when
    // something has come meanwhile (or the host has no such rename) is the
    // name looked at before it is replaced.  A rename that failed otherwise
    // fails the commit, as the replacing one would.
    FreeNameRename free = FreeNameRename::not_supported;
    if (written && closed && target_was_free_)
        free = rename_to_free_name(temporary_path_, target_);
    const bool placed = free == FreeNameRename::renamed ||
                        (free != FreeNameRename::failed && written && closed &&
                         may_replace_entry(target_) && rename_replacing(temporary_path_, target_));
    if (!placed) {
        if (!temporary_path_.empty())
            remove_file(temporary_path_);
        temporary_path_.clear();
        return false;
    }
    temporary_path_.clear();
    return true;
}

bool ReplacingFile::close() {
    if (!file_)
        return false;
    bool written = std::fflush(file_.get()) == 0 && std::ferror(file_.get()) == 0;
    if (unnamed_ && written)
        written = name_unnamed();
    unnamed_ = false;
    const bool closed = std::fclose(file_.release()) == 0;
    if (written && closed)
        return true;
    if (!temporary_path_.empty())
        remove_file(temporary_path_);
    temporary_path_.clear();
    return false;
}

void ReplacingFile::discard() {
    unnamed_ = false;
    if (file_)
        std::fclose(file_.release());
    if (!temporary_path_.empty()) {
        remove_file(temporary_path_);
        temporary_path_.clear();
    }
}

bool PlacedFile::open(std::string_view target, Placement placement) {
    discard();
    name_taken_ = false;
    if (placement == Placement::check_first && !may_replace_entry(target))
        return false;
    if (placement == Placement::created_at_name) {
        std::string path(target);
        descriptor_ = create_descriptor(path, 0666, /*readable=*/false, name_taken_);
        if (descriptor_ < 0)
            return false;
        // Removed as a temporary is, until it is complete.
        temporary_path_ = path;
        target_ = std::move(path);
        placement_ = placement;
        return true;
    }
    const PathParts parts = split_path(target);
    NewDescriptor created = create_unique_descriptor(parts.folder(), parts.file_name(), 0666,
                                                     /*readable=*/false);
    if (created.descriptor < 0)
        return false;
    descriptor_ = created.descriptor;
    temporary_path_ = std::move(created.path);
    target_ = std::string(target);
    placement_ = placement;
    return true;
}

bool PlacedFile::write(std::string_view bytes) {
    if (descriptor_ < 0)
        return false;
    while (!bytes.empty()) {
#ifdef _WIN32
        const int written =
            _write(descriptor_, bytes.data(),
                   static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 1u << 30)));
#else
        const ssize_t written = ::write(descriptor_, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
#endif
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool PlacedFile::close_file() {
    const int descriptor = descriptor_;
    descriptor_ = -1;
    return descriptor < 0 || close_descriptor(descriptor) == 0;
}

PlacedFile::Result PlacedFile::commit() {
    if (descriptor_ < 0)
        return Result::failed;
    const Result result = close_file() ? place() : Result::failed;
    if (result != Result::placed)
        remove_file(temporary_path_);
    temporary_path_.clear();
    return result;
}

PlacedFile::Result PlacedFile::place() const {
    if (placement_ == Placement::created_at_name)
        return Result::placed;
    if (placement_ == Placement::free_name_expected || placement_ == Placement::free_name_only) {
        switch (rename_to_free_name(temporary_path_, target_)) {
        case FreeNameRename::renamed:
            return Result::placed;
        case FreeNameRename::failed:
            return Result::failed;
        case FreeNameRename::name_taken:
            if (placement_ == Placement::free_name_only)
                return Result::name_taken;
            break;
        case FreeNameRename::not_supported:
            if (placement_ == Placement::free_name_only && entry_exists(target_))
                return Result::name_taken;
            break;
        }
    }
    // The replacing rename, over what may be replaced only.
    return may_replace_entry(target_) && rename_replacing(temporary_path_, target_)
               ? Result::placed
               : Result::failed;
}

void PlacedFile::discard() {
    close_file();
    if (!temporary_path_.empty()) {
        remove_file(temporary_path_);
        temporary_path_.clear();
    }
}

namespace {

// The byte of the claim file that stands for a name: FNV-1a, the same in
// every build, kept within what an offset may be.
std::int64_t claim_offset(std::string_view name) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : name) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return static_cast<std::int64_t>(hash >> 2);
}

#ifdef _WIN32
// Windows locks byte ranges of an open handle, not of the process, so two
// objects of one process exclude each other as two runs do.  Its locks are
// mandatory: the bytes a lock covers cannot be read through other handles.
// A lock on a file that is read meanwhile (FileLock's) is therefore taken on
// the last byte an offset may name, past the end of any file.
constexpr std::uint64_t kFarByte = 0xFFFFFFFFFFFFFFFEull;

HANDLE handle_of(int descriptor) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
}

// Takes (`take`) or lets go of `length` bytes from `offset` (0: to the
// last byte), never waiting; false with the error in GetLastError.
bool set_range_lock(int descriptor, bool take, std::uint64_t offset, std::uint64_t length) {
    if (length == 0)
        length = ~std::uint64_t(0) - offset;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    const DWORD low = static_cast<DWORD>(length);
    const DWORD high = static_cast<DWORD>(length >> 32);
    return take ? LockFileEx(handle_of(descriptor),
                             LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, low, high,
                             &at) != 0
                : UnlockFileEx(handle_of(descriptor), 0, low, high, &at) != 0;
}

std::string without_trailing_separators_of(std::string path) {
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    return path;
}

bool lock_held_elsewhere() {
    const DWORD error = GetLastError();
    return error == ERROR_LOCK_VIOLATION || error == ERROR_SHARING_VIOLATION;
}

std::optional<FileIdentity> descriptor_identity(int descriptor) {
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(handle_of(descriptor), &info) == 0)
        return std::nullopt;
    return FileIdentity{info.dwVolumeSerialNumber,
                        (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

// A descriptor of `path` that may be locked, shared for reading, writing and
// renaming, so that holding it keeps no one from using the file; -1 when it
// cannot be opened.
int open_lockable(const std::string& path, DWORD creation) {
    const HANDLE handle =
        CreateFileW(wide_path(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, creation,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return -1;
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
    if (descriptor < 0)
        CloseHandle(handle);
    return descriptor;
}

bool names_file(const std::string& path, const FileIdentity& identity) {
    const std::optional<FileIdentity> named = file_identity(path);
    return named && named->device == identity.device && named->index == identity.index;
}

// Removes the claim file unless a claim in it is still held: the run's own
// descriptor is closed first (which lets go of its claims), and a fresh one
// tries for the whole file, marked to be deleted when it closes.
void remove_claims_unless_held(const std::string& path, int own) {
    const std::optional<FileIdentity> identity = descriptor_identity(own);
    _close(own);
    const int probe = open_lockable(path, OPEN_EXISTING);
    if (probe < 0)
        return;
    const std::optional<FileIdentity> found = descriptor_identity(probe);
    if (identity && found && found->device == identity->device && found->index == identity->index &&
        set_range_lock(probe, true, 0, 0)) {
        FILE_DISPOSITION_INFO gone{};
        gone.DeleteFile = TRUE;
        (void)SetFileInformationByHandle(handle_of(probe), FileDispositionInfo, &gone, sizeof gone);
    }
    _close(probe);
}
#else

// Takes (F_WRLCK) or lets go (F_UNLCK) of `length` bytes from `offset`
// (0: to any end), never waiting: a lock of the open file, not the process,
// so that two objects of one process exclude each other as two runs do.
bool set_range_lock(int descriptor, short type, off_t offset, off_t length) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = offset;
    range.l_len = length;
#ifdef F_OFD_SETLK
    return fcntl(descriptor, F_OFD_SETLK, &range) == 0;
#else
    return fcntl(descriptor, F_SETLK, &range) == 0;
#endif
}

bool names_file(const std::string& path, const FileIdentity& identity) {
    struct stat named;
    return lstat(path.c_str(), &named) == 0 && std::uint64_t(named.st_dev) == identity.device &&
           std::uint64_t(named.st_ino) == identity.index;
}

bool names_descriptor(const std::string& path, int descriptor) {
    struct stat opened;
    return fstat(descriptor, &opened) == 0 &&
           names_file(path,
                      FileIdentity{std::uint64_t(opened.st_dev), std::uint64_t(opened.st_ino)});
}
#endif

} // namespace

NameClaims::~NameClaims() {
#ifdef _WIN32
    for (const auto& [folder, descriptor] : descriptors_) {
        if (descriptor >= 0)
            remove_claims_unless_held(folder + std::string(kFileName), descriptor);
    }
    for (const int descriptor : retired_)
        _close(descriptor);
#else
    for (const auto& [folder, descriptor] : descriptors_) {
        if (descriptor < 0)
            continue;
        // The whole file is ours only where no other run holds a claim in
        // it: then it is removed while that lock keeps newcomers off it
        // (they find the name gone and make a new file).
        const std::string path = folder + std::string(kFileName);
        if (set_range_lock(descriptor, F_WRLCK, 0, 0) && names_descriptor(path, descriptor))
            (void)::unlink(path.c_str());
        ::close(descriptor);
    }
    for (const int descriptor : retired_)
        ::close(descriptor);
#endif
}

int NameClaims::descriptor_for(const std::string& folder, bool fresh) {
    auto known = descriptors_.find(folder);
    if (known != descriptors_.end() && !fresh)
        return known->second;
    if (known != descriptors_.end() && known->second >= 0)
        retired_.push_back(known->second); // its claims, if any, stay until the end
    const std::string path = folder + std::string(kFileName);
#ifdef _WIN32
    // Hidden like a dot file elsewhere; OPEN_ALWAYS takes over a file left
    // by a run that ended abruptly.
    int descriptor = open_lockable(path, OPEN_ALWAYS);
    const std::optional<FileIdentity> opened =
        descriptor >= 0 ? descriptor_identity(descriptor) : std::nullopt;
    if (descriptor >= 0 && !opened) {
        _close(descriptor);
        descriptor = -1;
    }
    if (descriptor >= 0) {
        identities_[folder] = *opened;
        (void)SetFileAttributesW(wide_path(path).c_str(), FILE_ATTRIBUTE_HIDDEN);
    }
    descriptors_[folder] = descriptor;
    return descriptor;
#else
    int descriptor =
        ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    struct stat opened;
    if (descriptor >= 0 && fstat(descriptor, &opened) != 0) {
        ::close(descriptor);
        descriptor = -1;
    }
    if (descriptor >= 0)
        identities_[folder] =
            FileIdentity{std::uint64_t(opened.st_dev), std::uint64_t(opened.st_ino)};
    descriptors_[folder] = descriptor;
    return descriptor;
#endif
}

NameClaims::Result NameClaims::claim(std::string_view folder, std::string_view name) {
    const std::string folder_text(folder);
    const std::string path = folder_text + std::string(kFileName);
    const std::int64_t offset = claim_offset(name);
    bool fresh = false;
    for (int attempt = 0; attempt < kUniqueNameAttempts; ++attempt, fresh = true) {
        const int descriptor = descriptor_for(folder_text, fresh);
        if (descriptor < 0)
            return Result::failed;
#ifdef _WIN32
        const bool locked = set_range_lock(descriptor, true, std::uint64_t(offset), 1);
        const bool held = !locked && lock_held_elsewhere();
        if (!names_file(path, identities_[folder_text])) {
            if (locked)
                set_range_lock(descriptor, false, std::uint64_t(offset), 1);
            continue;
        }
#else
        const bool locked = set_range_lock(descriptor, F_WRLCK, offset, 1);
        const bool held = !locked && (errno == EAGAIN || errno == EACCES);
        // A claim file removed (by the run that held it last) since it was
        // opened stands for nothing: the name is looked at again.
        if (!names_file(path, identities_[folder_text])) {
            if (locked)
                set_range_lock(descriptor, F_UNLCK, offset, 1);
            continue;
        }
#endif
        if (locked)
            return Result::claimed;
        return held ? Result::held_elsewhere : Result::failed;
    }
    return Result::failed;
}

int NameClaims::descriptor_in(std::string_view folder) const {
    const auto known = descriptors_.find(std::string(folder));
    return known == descriptors_.end() ? -1 : known->second;
}

void NameClaims::release(std::string_view folder, std::string_view name) {
    const auto known = descriptors_.find(std::string(folder));
    if (known == descriptors_.end() || known->second < 0)
        return;
#ifdef _WIN32
    set_range_lock(known->second, false, std::uint64_t(claim_offset(name)), 1);
#else
    set_range_lock(known->second, F_UNLCK, claim_offset(name), 1);
#endif
}

FileLock::Result FileLock::lock(std::string_view path) {
    release();
#ifdef _WIN32
    // Windows replaces or renames no file that a handle holds open, so the
    // lock is a claim in the claim file of the file's folder, on the name
    // with a colon before it (which no file name has), in lower case as the
    // file system compares names.  It works for folders as well.
    const std::string name(path);
    if (entry_kind(name) == EntryKind::none)
        return Result::failed;
    const PathParts parts = split_path(without_trailing_separators_of(name));
    std::string key = ":" + parts.file_name();
    std::transform(key.begin(), key.end(), key.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    claims_path_ = parts.folder() + std::string(NameClaims::kFileName);
    const int descriptor = open_lockable(claims_path_, OPEN_ALWAYS);
    if (descriptor < 0)
        return Result::failed;
    (void)SetFileAttributesW(wide_path(claims_path_).c_str(), FILE_ATTRIBUTE_HIDDEN);
    if (!set_range_lock(descriptor, true, std::uint64_t(claim_offset(key)), 1)) {
        const bool held = lock_held_elsewhere();
        remove_claims_unless_held(claims_path_, descriptor);
        return held ? Result::held_elsewhere : Result::failed;
    }
    descriptor_ = descriptor;
    return Result::locked;
#else
    const int descriptor =
        ::open(std::string(path).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return Result::failed;
    if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(descriptor);
        return held ? Result::held_elsewhere : Result::failed;
    }
    descriptor_ = descriptor;
    return Result::locked;
#endif
}

void FileLock::release() {
#ifdef _WIN32
    if (descriptor_ >= 0)
        remove_claims_unless_held(claims_path_, descriptor_);
#else
    if (descriptor_ >= 0)
        ::close(descriptor_);
#endif
    descriptor_ = -1;
}

} // namespace vornel::platform
