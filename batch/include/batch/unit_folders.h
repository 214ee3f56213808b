// Where a splitting run puts each source's units.
#pragma once

#include "platform/folder_identities.h"
#include "platform/platform_path.h"

#include <string>

namespace vornel {

// The name of a source's unit folder: its base name, or, where that would be
// no folder of its own (a base name of dots only, which names the folder
// itself or the one above, or a file without an extension, whose base name
// is the file itself), the whole file name with ".units".
std::string UnitFolderName(const platform::PathParts& source);

// The folder that receives a source's units (ending with a separator): named
// after it, in `destination` (the source's destination folder, see
// DestinationFor), or beside the source when that is empty or the source's
// own folder.  With `folders` each folder is looked up once for the run.
std::string UnitFolderFor(const platform::PathParts& source, const std::string& destination,
                          platform::FolderIdentities* folders = nullptr);

// True when the existing folder is the source's own folder or one above it,
// where units and log would land among the user's files.
bool HoldsTheSource(const std::string& unit_folder, const platform::PathParts& source);

} // namespace vornel
