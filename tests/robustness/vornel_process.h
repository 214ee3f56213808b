// Runs the `vornel` executable as a child process without a shell, with its
// output captured, and optionally with the fault library preloaded or a
// SIGKILL sent after a delay.  Also the small file helpers of these tests.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vornel::robustness {

struct ProcessResult {
    int exit_status = -1; // -1 when the child did not exit normally
    int signal = 0;       // the signal that ended it, 0 when it exited
    std::string out;
    std::string err;
};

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

// A fresh folder under the system's temporary folder, removed with its contents.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

std::optional<std::string> ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& contents);

// "" when both texts are equal, else where they first differ, briefly (the
// texts of these tests run to megabytes).
std::string FirstDifference(const std::optional<std::string>& actual, const std::string& expected);

// Folder path with a trailing separator, as `--dest` may be given.
std::string FolderArgument(const std::filesystem::path& folder);

} // namespace vornel::robustness
