// The entries of one folder, read through the host's own calls: on Windows
// FindFirstFileExW over the folder's path in the long form that wide_path()
// gives, so that folders past MAX_PATH are listed (std::filesystem of the
// mingw-w64 C runtime lists the current folder for them instead); elsewhere
// opendir and readdir.  And the removal of a folder with what it holds,
// built on that listing.
#pragma once

#include "platform/safe_files.h"

#include <string>
#include <string_view>
#include <vector>

namespace vornel::platform {

struct ListedEntry {
    std::string name; // the name alone, UTF-8
    // What the entry itself is, links not followed: regular, directory,
    // link (on Windows also a junction) or other.
    EntryKind kind = EntryKind::other;
    bool hidden = false; // Windows: the hidden or the system attribute
};

struct FolderListing {
    bool listed = false;              // false: `failure` says why
    std::string failure;              // the system's reason
    std::vector<ListedEntry> entries; // in the system's order, "." and ".." left out
};

// The entries of `folder` (the current folder when empty).  A link to a
// folder is listed as the folder it leads to.  Nothing but the whole
// listing: a read that fails on the way gives the failure and no entries.
FolderListing list_folder(std::string_view folder);

// `name` in `folder` ("" the current folder): joined with the host's
// separator unless the folder ends with one (or, on Windows, is a bare
// drive such as "C:").
std::string path_in_folder(std::string_view folder, std::string_view name);

// Removes `path` and, when it is a folder, everything in it.  Links are
// removed as links and never followed, so nothing outside the folder goes.
// True when nothing is left under the name.
bool remove_tree(std::string_view path);

} // namespace vornel::platform
