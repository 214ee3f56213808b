/*
 * Works out the folder that receives the program units of a source, beside the source or in the
 * destination, and tells whether such a folder is the one that holds the source or one above it.
 */
#include "batch/unit_folders.h"

#include "batch/batch_steps.h"
#include "platform/path_text.h"

#include <filesystem>
#include <optional>
#include <system_error>

namespace vornel {

std::string UnitFolderName(const platform::PathParts& source) {
    const bool only_dots = source.base_name.find_first_not_of('.') == std::string::npos;
    // Without an extension the folder would bear the source's own name, and dots alone could mean
    // an existing folder: both take ".units".
    if (only_dots || source.extension.empty())
        return source.file_name() + ".units";
    return source.base_name;
}

std::string UnitFolderFor(const platform::PathParts& source, const std::string& destination,
                          platform::FolderIdentities* folders) {
    const std::string parent =
        WritesBesideSource(source, destination, folders) ? source.folder() : destination;
    return parent + UnitFolderName(source) + platform::kPathSeparator;
}

bool HoldsTheSource(const std::string& unit_folder, const platform::PathParts& source) {
    const std::optional<platform::FileIdentity> unit = platform::file_identity(unit_folder);
    if (!unit)
        return false;
    std::error_code error;
    std::filesystem::path folder = std::filesystem::absolute(
        platform::native_path(source.folder().empty() ? "." : source.folder()), error);
    if (error)
        return false;
    // With ".." resolved first, each parent_path() is a real step up.
    folder = folder.lexically_normal();
    for (;;) {
        if (platform::file_identity(platform::path_text(folder)) == unit)
            return true;
        // The root is its own parent: without this test the loop would not end.
        if (!folder.has_relative_path())
            return false;
        folder = folder.parent_path();
    }
}

} // namespace vornel
