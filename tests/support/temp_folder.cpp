/*
 * Makes a folder of its own under the system's temporary directory and deletes it when the object
 * goes. The constructor claims a name by creating the folder and stores the path only once that
 * has worked. The destructor first opens up the permissions below the path, then removes the tree,
 * with errors ignored in both steps because a destructor must not throw.
 */
#include "support/temp_folder.h"

#include <atomic>
#include <random>
#include <system_error>

namespace vornel::test_support {
namespace fs = std::filesystem;

namespace {

// Adds the owner's permissions to `folder` and everything below it, so that
// remove_all can reach it.  Symbolic links are neither followed nor changed:
// a link may point out of the folder.
void restore_owner_permissions(const fs::path& folder) {
    std::error_code error;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, error);
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::file_status status = it->symlink_status(error);
        if (error) {
            error.clear();
            continue;
        }
        if (fs::is_directory(status)) {
            restore_owner_permissions(it->path());
        } else if (!fs::is_symlink(status)) {
            fs::permissions(it->path(), fs::perms::owner_read | fs::perms::owner_write,
                            fs::perm_options::add, error);
            error.clear();
        }
    }
}

} // namespace

TempFolder::TempFolder(std::string_view name_prefix) {
    // Shared by all objects in the process, and atomic so that threads draw different numbers; the
    // random part keeps separate processes apart.
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    const fs::path base = fs::temp_directory_path();
    std::error_code error;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = base / (std::string(name_prefix) + std::to_string(counter++) + "-" +
                                     std::to_string(random()));
        // An existing folder gives false without an error, so it is not taken over and the next
        // name is tried.
        if (fs::create_directory(candidate, error)) {
            path_ = std::move(candidate);
            return;
        }
    }
    throw fs::filesystem_error("cannot create a temporary folder", base, error);
}

TempFolder::~TempFolder() {
    restore_owner_permissions(path_);
    std::error_code error;
    fs::remove_all(path_, error);
}

std::string TempFolder::destination() const {
    return (path_ / "").string();
}

} // namespace vornel::test_support
