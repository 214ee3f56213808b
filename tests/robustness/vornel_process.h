// Runs the `vornel` executable as a child process without a shell, with its
// output captured, and optionally with the fault library preloaded or a
// SIGKILL sent after a delay.  Also the small file helpers of these tests.
#pragma once

#include "support/files.h"
#include "support/process.h"
#include "support/temp_folder.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vornel::robustness {

// exit_status (-1 when the child did not exit normally), signal, out, err.
using ProcessResult = test_support::ProcessResult;

struct ProcessOptions {
    std::filesystem::path working_directory; // empty: the test's own
    std::vector<std::string> environment;    // "NAME=VALUE", added to or replacing the inherited
    double kill_after_seconds = -1;          // SIGKILL after this long; negative: never
};

// Runs vornel with these arguments (argv[0] is supplied).
ProcessResult RunVornel(const std::vector<std::string>& arguments,
                        const ProcessOptions& options = {});

// The environment that preloads the fault library with VORNEL_FAULT=fault_plan (an
// empty fault_plan only traces when trace_file is given).
std::vector<std::string> FaultEnvironment(const std::string& fault_plan,
                                          const std::filesystem::path& trace_file = {});

using test_support::TempFolder;

// The file's bytes, or nullopt when it is not a readable regular file.
inline std::optional<std::string> ReadFile(const std::filesystem::path& path) {
    return test_support::read_file_if_exists(path);
}
inline void WriteFile(const std::filesystem::path& path, const std::string& contents) {
    test_support::write_file(path, contents);
}

// "" when both texts are equal, else where they first differ, briefly (the
// texts of these tests run to megabytes).
std::string FirstDifference(const std::optional<std::string>& actual, const std::string& expected);

// Folder path with a trailing separator, as `--dest` may be given.
std::string FolderArgument(const std::filesystem::path& folder);

} // namespace vornel::robustness
