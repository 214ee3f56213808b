#include "verify/temp_folder.h"

#include "platform/folder_listing.h"
#include "platform/path_text.h"
#include "verify/emergency_stop.h"

#include <filesystem>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <random>
#else
#include <stdlib.h>
#endif

namespace vornel::verify {

TempFolder::TempFolder(const char* name_prefix) {
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error)
        return;
    base = std::filesystem::absolute(base, error);
    if (error)
        return;
#ifdef _WIN32
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path candidate =
            base / (std::string(name_prefix) + std::to_string(random()));
        if (std::filesystem::create_directory(candidate, error)) {
            path_ = platform::path_text(candidate);
            return;
        }
    }
#else
    std::string pattern = (base / (std::string(name_prefix) + "XXXXXX")).string();
    std::vector<char> text(pattern.begin(), pattern.end());
    text.push_back('\0');
    if (mkdtemp(text.data()) != nullptr)
        path_ = text.data();
#endif
    // A signal that ends the run at once removes the folder too; one that
    // came while the folder was made may have missed it.
    if (path_.empty())
        return;
    place_ = record_temp_folder(path_.c_str());
    if (stopping_now()) {
        platform::remove_tree(path_);
        forget_temp_folder(place_);
        place_ = -1;
        path_.clear();
    }
}

TempFolder::~TempFolder() {
    if (path_.empty())
        return;
    // Forgotten only once removed: a signal that ends the process while this
    // thread removes the folder still finds it recorded and removes the rest.
    platform::remove_tree(path_);
    forget_temp_folder(place_);
}

} // namespace vornel::verify
