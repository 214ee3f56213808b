/*
 * Adapts the tests' process options to the support library's runner, and builds the fault
 * environment, mismatch message and folder argument that tests use.
 */
#include "tests/robustness/vornel_process.h"

#include <algorithm>
#include <chrono>
#include <sstream>

namespace vornel::robustness {

namespace fs = std::filesystem;

ProcessResult RunVornel(const std::vector<std::string>& arguments, const ProcessOptions& options) {
    test_support::ProcessOptions run;
    run.working_folder = options.working_directory;
    run.environment = options.environment;
    // Zero is a real limit; only a negative value leaves kill_after at its default. The cast drops
    // fractions of a millisecond, so 0.0015 s becomes 1 ms.
    if (options.kill_after_seconds >= 0) {
        run.kill_after = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::duration<double>(options.kill_after_seconds));
    }
    ProcessResult result = test_support::run_vornel(arguments, run);
    // The runner's own error replaces the captured stderr, so tests that print err show it.
    if (!result.error.empty()) {
        result.err = result.error;
    }
    return result;
}

std::vector<std::string> FaultEnvironment(const std::string& fault_plan,
                                          const fs::path& trace_file) {
    std::vector<std::string> env{std::string("LD_PRELOAD=") + VORNEL_FAULT_SHIM,
                                 // The sanitizer runtime must not insist on coming first.
                                 "ASAN_OPTIONS=verify_asan_link_order=0"};
    if (!fault_plan.empty()) {
        env.push_back("VORNEL_FAULT=" + fault_plan);
    }
    if (!trace_file.empty()) {
        env.push_back("VORNEL_FAULT_TRACE=" + trace_file.string());
    }
    return env;
}

std::string FirstDifference(const std::optional<std::string>& actual, const std::string& expected) {
    if (!actual) {
        return "missing";
    }
    if (*actual == expected) {
        return "";
    }
    size_t at = 0;
    // Both bounds matter: when one text is a prefix of the other, the loop stops at the shorter
    // one's end, where substr still validly yields "".
    while (at < actual->size() && at < expected.size() && (*actual)[at] == expected[at]) {
        ++at;
    }
    const size_t line =
        static_cast<size_t>(std::count(expected.begin(), expected.begin() + at, '\n')) + 1;
    std::ostringstream text;
    text << "differs at byte " << at << " (line " << line << "): sizes " << actual->size()
         << " and " << expected.size() << "; got \"" << actual->substr(at, 40) << "\", expected \""
         << expected.substr(at, 40) << "\"";
    return text.str();
}

std::string FolderArgument(const fs::path& folder) {
    return folder.string() + "/";
}

} // namespace vornel::robustness
