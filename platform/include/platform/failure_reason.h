// The system's reason why a file could not be read or written, looked up
// after the fact for a message: the operation that failed is tried again in
// a way that changes nothing.
#pragma once

#include <string>
#include <string_view>

namespace vornel::platform {

// Why `path` cannot be opened for reading ("No such file or directory",
// "Permission denied", "Is a directory"); empty when it can be now.
std::string reading_failure(std::string_view path);

// Why a file cannot be created or replaced at `path`: the entry there or
// its folder; empty when nothing stands in the way now.
std::string writing_failure(std::string_view path);

// The system's text for the error of the call that failed last in this
// thread (errno; on Windows GetLastError), to be taken at once, before
// another call sets it; empty when none is recorded.
std::string last_failure();

} // namespace vornel::platform
