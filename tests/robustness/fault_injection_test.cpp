// Every file operation of a run, made to fail one at a time: a clean run is
// traced first, then each open, read, write, close, rename and folder
// creation it made is failed in a run of its own.  Afterwards the source must
// be whole under its own name (or under ".old" beside the complete
// renumbered file), a failure must be reported with the message that names
// it, and a run that reports success must have written everything.
#include "tests/robustness/fortran_samples.h"
#include "tests/robustness/vornel_process.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace vornel::robustness {
namespace {

namespace fs = std::filesystem;

struct TracedCall {
    std::string kind;
    std::string path;
    int nth; // 1-based among the calls of this kind
};

std::vector<TracedCall> ReadTrace(const fs::path& trace) {
    std::vector<TracedCall> calls;
    std::map<std::string, int> counts;
    std::istringstream in(ReadFile(trace).value_or(""));
    std::string line;
    while (std::getline(in, line)) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) {
            continue;
        }
        TracedCall call{line.substr(0, tab), line.substr(tab + 1), 0};
        call.nth = ++counts[call.kind];
        calls.push_back(call);
    }
    return calls;
}

bool SameFolder(const fs::path& candidate, const fs::path& target) {
    return candidate.parent_path() == target.parent_path() ||
           (candidate.parent_path().empty() && target.parent_path() == fs::path(".")) ||
           (candidate.parent_path().empty() && target.is_relative() &&
            target.parent_path().empty());
}

// The new file without a name that is made in the output's folder and linked
// under the output's name when complete (each test writes one such file per
// folder).  Its open and its link fall back to a named file when they fail.
bool IsUnnamedVersionOf(const std::string& path, const std::string& output) {
    const fs::path candidate(path);
    return candidate.filename() == "(unnamed)" && SameFolder(candidate, fs::path(output));
}

// True for the output itself and for the new file of our own that is
// written beside it (unnamed, or under a fresh name) and then takes the
// output's name.
bool IsVersionOf(const std::string& path, const std::string& output) {
    if (path == output || IsUnnamedVersionOf(path, output)) {
        return true;
    }
    const fs::path candidate(path);
    const fs::path target(output);
    const std::string fresh = "." + target.filename().string() + ".vornel-";
    return candidate.filename().string().rfind(fresh, 0) == 0 &&
           (candidate.parent_path() == target.parent_path() ||
            (candidate.parent_path().empty() && target.parent_path() == fs::path(".")) ||
            (candidate.parent_path().empty() && target.is_relative() &&
             target.parent_path().empty()));
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The contents of every regular file below a folder but the logs, by relative path.
std::map<std::string, std::string> FilesBelow(const fs::path& folder) {
    std::map<std::string, std::string> files;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_regular_file() && it->path().extension() != ".log") {
            files[fs::relative(it->path(), folder).string()] = ReadFile(it->path()).value_or("");
        }
    }
    return files;
}

// What a failed call must lead to: a message that the run shows, or, where
// the engine reports in its log instead (a split that goes on after a failed
// read), one of the log lines that says so.
struct Expectation {
    std::string message;                // empty: the run may also end well
    std::vector<std::string> log_lines; // accepted instead of a failure status
    bool after_the_files = false;       // the failure comes once every file is done
};

class FaultInjection : public ::testing::Test {
protected:
    TempFolder root;
    const fs::path sources = root / "src";
    const fs::path work = root / "work"; // current directory of the run
    const fs::path dest = root / "dest";
    const fs::path trace = root / "trace";
    const std::string original = FixedFormProgram(60);
    const fs::path source = sources / "prog.f";

    void SetUp() override {
        fs::create_directories(sources);
        fs::create_directories(work);
        fs::create_directories(dest);
        WriteFile(source, original);
    }

    void Reset() {
        fs::remove_all(dest);
        fs::create_directories(dest);
        fs::remove_all(work);
        fs::create_directories(work);
        for (const char* name : {"prog.f", "prog.old", "prog.f$$"}) {
            fs::remove(sources / name);
        }
        WriteFile(source, original);
    }

    ProcessResult Run(const std::vector<std::string>& arguments, const std::string& fault) {
        ProcessOptions options;
        options.working_directory = work;
        options.environment = FaultEnvironment(fault, fault.empty() ? trace : fs::path());
        if (!unnamed_files) {
            options.environment.push_back("VORNEL_FAULT_NO_TMPFILE=1");
        }
        return RunVornel(arguments, options);
    }

    // Off: the file system makes no unnamed files, and outputs are written
    // under fresh names as everywhere else.
    bool unnamed_files = true;

    // Runs once cleanly with the trace on and returns the calls it made.
    std::vector<TracedCall> TraceCleanRun(const std::vector<std::string>& arguments) {
        Reset();
        fs::remove(trace);
        const ProcessResult result = Run(arguments, "");
        EXPECT_EQ(result.exit_status, 0) << result.err;
        return ReadTrace(trace);
    }
};

std::string Describe(const TracedCall& call) {
    return call.kind + " #" + std::to_string(call.nth) + " (" + call.path + ")";
}

TEST_F(FaultInjection, RenumberIntoDestinationReportsEveryFailedStepAndKeepsTheSource) {
    // With unnamed outputs, and where the file system makes none.
    for (const bool unnamed : {true, false}) {
        unnamed_files = unnamed;
        SCOPED_TRACE(unnamed ? "unnamed outputs" : "named outputs");
        const std::vector<std::string> arguments{"renumber", "--yes", "--dest",
                                                 FolderArgument(dest), source.string()};
        const std::vector<TracedCall> calls = TraceCleanRun(arguments);
        const std::string reference = ReadFile(dest / "prog.f").value_or("");
        ASSERT_FALSE(reference.empty());
        const std::string log_path = (dest / "$_ERROR_$.log").string();
        const std::string output_path = (dest / "prog.f").string();

        int failed_steps = 0;
        for (const TracedCall& call : calls) {
            Expectation expected;
            if (call.path == source.string() && (call.kind == "open" || call.kind == "read")) {
                expected.message = "Source file cannot be opened.";
            } else if (IsUnnamedVersionOf(call.path, output_path) &&
                       (call.kind == "open" || call.kind == "rename")) {
                // A named file is made instead.
            } else if (IsVersionOf(call.path, output_path) && call.kind != "read") {
                expected.message = "Desination file cannot be created.";
            } else if (IsVersionOf(call.path, log_path) && call.kind != "read") {
                // Opening, writing or closing the log: the file's account is lost.
                // The log is closed once every file is done.
                expected.message = "Open Error for Log File.";
                expected.after_the_files = call.kind == "close";
            } else if (call.kind == "open" || call.kind == "read" || call.kind == "write" ||
                       call.kind == "close") {
                // Closing the source: the run may go on.
            } else {
                continue;
            }
            SCOPED_TRACE(Describe(call));
            Reset();
            const ProcessResult result =
                Run(arguments, "fail:" + call.kind + ":" + std::to_string(call.nth) + ":*");
            ++failed_steps;
            ASSERT_EQ(result.signal, 0) << result.err;
            EXPECT_EQ(FirstDifference(ReadFile(source), original), "") << "the source was changed";
            EXPECT_FALSE(fs::exists(sources / "prog.old"));
            if (!expected.message.empty()) {
                EXPECT_EQ(result.exit_status, 3) << result.err;
                EXPECT_TRUE(Contains(result.err, expected.message)) << result.err;
                EXPECT_TRUE(expected.after_the_files || Contains(result.err, "(Error on 1 files)"))
                    << result.err;
            } else if (result.exit_status == 0) {
                EXPECT_EQ(FirstDifference(ReadFile(output_path), reference), "")
                    << "success reported, output incomplete";
            }
        }
        EXPECT_GE(failed_steps, 8) << "the trace saw too few file operations";
    }
}

TEST_F(FaultInjection, RenumberInPlaceNeverLosesTheSource) {
    // With unnamed outputs, and where the file system makes none.
    for (const bool unnamed : {true, false}) {
        unnamed_files = unnamed;
        SCOPED_TRACE(unnamed ? "unnamed outputs" : "named outputs");
        const std::vector<std::string> arguments{"renumber", "--yes", source.string()};
        const std::vector<TracedCall> calls = TraceCleanRun(arguments);
        const std::string reference = ReadFile(source).value_or("");
        ASSERT_TRUE(reference != original) << "nothing renumbered";
        ASSERT_EQ(FirstDifference(ReadFile(sources / "prog.old"), original), "");
        const std::string renumbered_path = (sources / "prog.f$$").string();

        for (const TracedCall& call : calls) {
            Expectation expected;
            const bool of_renumbered_file = IsVersionOf(call.path, renumbered_path);
            const bool of_log = IsVersionOf(call.path, "$_ERROR_$.log");
            const bool fresh_file = call.path != renumbered_path && (of_renumbered_file || of_log);
            if (IsUnnamedVersionOf(call.path, renumbered_path) &&
                (call.kind == "open" || call.kind == "rename")) {
                // A named file is made instead: the run must still end well.
                expected.message = "";
            } else if (call.kind == "rename" && !fresh_file) {
                // The swap may recover by another way (a copy when the link
                // fails); if it cannot, it says so and leaves the source as it was.
            } else if (call.path == source.string() && call.kind == "open" && call.nth == 1) {
                // The first open of the source is the in-place lock's: a lock that
                // cannot be taken leaves the job to report what it cannot open.
                SCOPED_TRACE(Describe(call));
                Reset();
                const ProcessResult result =
                    Run(arguments, "fail:" + call.kind + ":" + std::to_string(call.nth) + ":*");
                const bool completed = ReadFile(sources / "prog.old") == original &&
                                       ReadFile(source) == reference && result.exit_status == 0;
                const bool refused = ReadFile(source) == original &&
                                     !fs::exists(sources / "prog.old") &&
                                     Contains(result.err, "Source file cannot be opened.") &&
                                     result.exit_status == 3;
                EXPECT_TRUE(completed || refused) << result.err;
                continue;
            } else if (call.path == source.string() &&
                       (call.kind == "open" || call.kind == "read")) {
                expected.message = "Source file cannot be opened.";
            } else if (of_renumbered_file && call.kind != "read") {
                expected.message = "Desination file cannot be created.";
            } else if (of_log && call.kind != "read") {
                expected.message = "Open Error for Log File.";
                expected.after_the_files = call.kind == "close";
            } else if (call.kind != "open" && call.kind != "read" && call.kind != "write" &&
                       call.kind != "close") {
                continue;
            }
            SCOPED_TRACE(Describe(call));
            Reset();
            const ProcessResult result =
                Run(arguments, "fail:" + call.kind + ":" + std::to_string(call.nth) + ":*");
            ASSERT_EQ(result.signal, 0) << result.err;

            const std::optional<std::string> under_name = ReadFile(source);
            const std::optional<std::string> old = ReadFile(sources / "prog.old");
            const bool untouched = under_name == original && !old;
            const bool replaced = old == original && under_name == reference;
            EXPECT_TRUE(untouched || replaced)
                << "prog.f " << (under_name ? "present" : "missing") << ", prog.old "
                << (old ? (old == original ? "holds the source" : "differs") : "missing")
                << ", prog.f$$ " << (fs::exists(renumbered_path) ? "present" : "missing") << "\n"
                << result.err;
            if (!expected.message.empty()) {
                EXPECT_TRUE(Contains(result.err, expected.message)) << result.err;
                EXPECT_EQ(result.exit_status, 3) << result.err;
                EXPECT_TRUE(expected.after_the_files ? replaced : untouched);
            } else if (!Contains(result.err, "Can't rename")) {
                EXPECT_TRUE(replaced) << "no failure reported, file not renumbered\n" << result.err;
            } else {
                EXPECT_EQ(result.exit_status, 3) << result.err;
                EXPECT_TRUE(Contains(result.err, ".\nInput/output error")) << "no reason given\n"
                                                                           << result.err;
            }
        }
    }
}

TEST_F(FaultInjection, SplitReportsEveryFailedStepAndKeepsTheSource) {
    const std::vector<std::string> arguments{"split", "--yes", "--dest", FolderArgument(dest),
                                             source.string()};
    const std::vector<TracedCall> calls = TraceCleanRun(arguments);
    const std::map<std::string, std::string> reference = FilesBelow(dest);
    ASSERT_GE(reference.size(), 2u);
    const std::string unit_folder = (dest / "prog").string();
    const std::string log_path = (dest / "prog" / "prog.log").string();

    for (const TracedCall& call : calls) {
        Expectation expected;
        const bool in_unit_folder = call.path.rfind(unit_folder + "/", 0) == 0;
        const bool scratch =
            fs::path(call.path).filename().string().rfind(".vornel-scratch.vornel-", 0) == 0;
        if (call.path == source.string() && call.kind == "open") {
            expected.message = "Source file cannot be opened.";
        } else if (call.path == source.string() && call.kind == "read") {
            expected.message = "Source file cannot be opened.";
            expected.log_lines = {" Problem reading input"};
        } else if (scratch && call.kind == "open") {
            // The scratch file is made in the unit folder instead.
            expected.message = "";
        } else if (scratch && call.kind == "write") {
            expected.message = "Unable to write Destination file.";
            expected.log_lines = {" Problem writing scratch file"};
        } else if (scratch && call.kind == "read") {
            expected.message = "Unable to write Destination file.";
        } else if (IsVersionOf(call.path, log_path) &&
                   (call.kind == "open" || call.kind == "rename")) {
            expected.message = "Log file cannot be created.";
        } else if (IsVersionOf(call.path, log_path) &&
                   (call.kind == "write" || call.kind == "close")) {
            // An incomplete log is no success either.
            expected.message = "Log file cannot be created.";
        } else if (call.kind == "mkdir" && call.path.rfind(unit_folder, 0) == 0) {
            // Any failure but a missing parent is passed over; the log then
            // cannot be created in the folder that is not there.
            expected.message = "Log file cannot be created.";
        } else if (in_unit_folder && !IsVersionOf(call.path, log_path) && call.kind != "read") {
            expected.message = "Unable to write Destination file.";
        } else if (call.kind != "open" && call.kind != "read" && call.kind != "write" &&
                   call.kind != "close" && call.kind != "mkdir") {
            continue;
        }
        SCOPED_TRACE(Describe(call));
        Reset();
        const ProcessResult result =
            Run(arguments, "fail:" + call.kind + ":" + std::to_string(call.nth) + ":*");
        ASSERT_EQ(result.signal, 0) << result.err;
        EXPECT_EQ(FirstDifference(ReadFile(source), original), "") << "the source was changed";

        const std::string log = ReadFile(log_path).value_or("");
        bool logged = false;
        for (const std::string& line : expected.log_lines) {
            logged = logged || Contains(log, line);
        }
        if (!expected.message.empty()) {
            if (result.exit_status == 0) {
                EXPECT_TRUE(logged) << "a failure reported as success; log:\n" << log;
            } else {
                EXPECT_EQ(result.exit_status, 3) << result.err;
                EXPECT_TRUE(Contains(result.err, expected.message)) << result.err;
            }
        } else if (result.exit_status == 0 && !Contains(log, "Problem")) {
            EXPECT_TRUE(FilesBelow(dest) == reference) << "success reported, units incomplete";
        }
        // A failed split leaves no half unit folder behind.
        if (result.exit_status != 0) {
            EXPECT_FALSE(fs::exists(unit_folder)) << result.err;
        }
    }
}

} // namespace
} // namespace vornel::robustness
