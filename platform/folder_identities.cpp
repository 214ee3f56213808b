/*
 * Answers folder comparisons from a cache: same_directory compares the identities that of()
 * returns and falls back to spelling when either is missing.
 */
#include "platform/folder_identities.h"

#include "platform/path_text.h"

namespace vornel::platform {

std::optional<FileIdentity> FolderIdentities::of(std::string_view folder) {
    const auto known = known_.find(folder);
    if (known != known_.end())
        return known->second;
    std::optional<FileIdentity> identity = directory_identity(folder);
    // A failed lookup is stored too, so a folder made later under that name still counts as absent
    // here.
    known_.emplace(std::string(folder), identity);
    return identity;
}

bool FolderIdentities::same_directory(std::string_view a, std::string_view b) {
    if (a.empty() || b.empty())
        return a.empty() && b.empty();
    const std::optional<FileIdentity> id_a = of(a);
    const std::optional<FileIdentity> id_b = id_a ? of(b) : std::nullopt;
    if (id_a && id_b)
        return *id_a == *id_b;
    return same_spelling(a, b);
}

} // namespace vornel::platform
