// The no-replace rename of Linux, between two folders given as descriptors
// (AT_FDCWD for names relative to the working folder), for the platform
// layer's own use.
#pragma once

#include "platform/platform_path.h"

#if defined(__linux__)
#include <sys/syscall.h>
#endif

#if defined(__linux__) && defined(SYS_renameat2)
#define VORNEL_HAS_RENAMEAT2 1

namespace vornel::platform {

FreeNameRename rename_at_to_free_name(int from_folder, const char* from, int to_folder,
                                      const char* to);

} // namespace vornel::platform
#endif
