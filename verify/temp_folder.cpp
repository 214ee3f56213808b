#include "verify/temp_folder.h"

#include <filesystem>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <random>
#else
#include <stdlib.h>
#endif

namespace vornel::verify {

namespace {

std::string make_folder(const std::filesystem::path& parent, const char* name_prefix) {
    std::error_code error;
    const std::filesystem::path base = std::filesystem::absolute(parent, error);
    if (error)
        return {};
#ifdef _WIN32
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path candidate =
            base / (std::string(name_prefix) + std::to_string(random()));
        if (std::filesystem::create_directory(candidate, error))
            return candidate.string();
    }
    return {};
#else
    std::string pattern = (base / (std::string(name_prefix) + "XXXXXX")).string();
    std::vector<char> text(pattern.begin(), pattern.end());
    text.push_back('\0');
    return mkdtemp(text.data()) != nullptr ? std::string(text.data()) : std::string();
#endif
}

} // namespace

TempFolder::TempFolder(const char* name_prefix) {
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (!error)
        path_ = make_folder(base, name_prefix);
}

TempFolder::TempFolder(const std::string& parent_folder, const char* name_prefix)
    : path_(make_folder(parent_folder.empty() ? std::filesystem::path(".")
                                              : std::filesystem::path(parent_folder),
                        name_prefix)) {}

TempFolder::~TempFolder() {
    if (path_.empty())
        return;
    std::error_code error;
    std::filesystem::remove_all(path_, error);
}

} // namespace vornel::verify
