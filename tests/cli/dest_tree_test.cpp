// `-r --dest`: the files found below a folder keep their place in its tree
// under the destination folder, so that files of one name in different
// folders each get their own output; a file named on its own goes into the
// destination folder itself.
#include "tests/cli/temp_folder.h"
#include "tests/cli/vornel_process.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>

namespace vornel::cli::test {
namespace {

namespace fs = std::filesystem;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::string Program(const std::string& header) {
    return "      " + header + "\n   20 CONTINUE\n      GO TO 20\n      END\n";
}

// Every entry below `root`, hidden ones too, as paths relative to it.
std::set<std::string> EntriesBelow(const fs::path& root) {
    std::set<std::string> entries;
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end;
         it.increment(error))
        entries.insert(it->path().lexically_relative(root).generic_string());
    return entries;
}

class DestTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"src/a/deep", "src/b", "x", "out"})
            fs::create_directories(folder.path() / name);
        // Four files named util.f, each a different unit.
        WriteFile(folder / "src/a/util.f", Program("PROGRAM PA"));
        WriteFile(folder / "src/a/deep/util.f", Program("SUBROUTINE SD"));
        WriteFile(folder / "src/b/util.f", Program("SUBROUTINE SB"));
        WriteFile(folder / "src/top.f", Program("SUBROUTINE ST"));
        WriteFile(folder / "x/util.f", Program("SUBROUTINE SX"));
    }

    VornelResult Run(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin() + 1, "--yes");
        return RunVornel(arguments, folder.path().string());
    }

    fs::path Out() const { return folder.path() / "out"; }

    TempFolder folder;
};

TEST_F(DestTreeTest, OutputsKeepTheirPlaceInTheTree) {
    const struct {
        const char* command;
        std::set<std::string> entries; // below out/
        // An output of each source and the unit it must hold.
        std::vector<std::pair<std::string, std::string>> holds;
    } cases[] = {
        {"renumber",
         {"$_ERROR_$.log", "a", "a/util.f", "a/deep", "a/deep/util.f", "b", "b/util.f", "top.f",
          "util.f"},
         {{"a/util.f", "PROGRAM PA"},
          {"a/deep/util.f", "SUBROUTINE SD"},
          {"b/util.f", "SUBROUTINE SB"},
          {"top.f", "SUBROUTINE ST"},
          {"util.f", "SUBROUTINE SX"}}},
        {"split",
         {"a", "a/util", "a/util/PA.f", "a/util/util.log", "a/deep", "a/deep/util",
          "a/deep/util/SD.f", "a/deep/util/util.log", "b", "b/util", "b/util/SB.f",
          "b/util/util.log", "top", "top/ST.f", "top/top.log", "util", "util/SX.f",
          "util/util.log"},
         {{"a/util/PA.f", "PROGRAM PA"},
          {"a/deep/util/SD.f", "SUBROUTINE SD"},
          {"b/util/SB.f", "SUBROUTINE SB"},
          {"top/ST.f", "SUBROUTINE ST"},
          {"util/SX.f", "SUBROUTINE SX"}}},
    };
    for (const auto& c : cases) {
        for (const char* jobs : {"1", "4"}) {
            SCOPED_TRACE(std::string(c.command) + " -j " + jobs);
            fs::remove_all(Out());
            fs::create_directory(Out());
            const VornelResult result =
                Run({c.command, "-j", jobs, "-r", "--dest", "out", "src", "x/util.f"});
            EXPECT_EQ(result.exit_code, 0) << result.err;
            EXPECT_TRUE(Contains(result.err, "5 Files Completed ! (Error on 0 files)"))
                << result.err;
            // Nothing else: no hidden work folder stays, one log for the run.
            EXPECT_EQ(EntriesBelow(Out()), c.entries);
            for (const auto& [output, unit] : c.holds) {
                const std::string text = ReadFile((Out() / output).string());
                EXPECT_TRUE(Contains(text, unit)) << output << ":\n" << text;
                if (std::string(c.command) == "renumber") {
                    EXPECT_TRUE(Contains(text, "  100 CONTINUE")) << text;
                }
            }
            if (std::string(c.command) == "renumber") {
                const std::string log = ReadFile((Out() / "$_ERROR_$.log").string());
                for (const char* source : {"src/a/util.f", "src/b/util.f", "x/util.f"})
                    EXPECT_TRUE(Contains(log, source)) << log;
            }
        }
    }
}

// A preview writes nothing under the destination, and the report names the
// outputs where the run would put them.
TEST_F(DestTreeTest, PreviewAndReportNameTheMirroredOutputs) {
    const struct {
        std::vector<std::string> arguments;
        int exit_code;
        std::vector<std::string> outputs;
        std::vector<std::string> shown; // on stdout
    } cases[] = {
        {{"renumber", "--check"}, 1, {"out/a/util.f", "out/a/deep/util.f", "out/b/util.f"}, {}},
        {{"renumber", "--diff"},
         0,
         {"out/a/util.f", "out/b/util.f"},
         {"--- a/src/a/util.f\n", "--- a/src/b/util.f\n"}},
        {{"split"}, 0, {"out/a/util\"", "out/a/deep/util\"", "out/b/util\""}, {}},
    };
    for (const auto& c : cases) {
        for (const char* jobs : {"1", "4"}) {
            SCOPED_TRACE(c.arguments[0] + " " + c.arguments.back() + " -j " + jobs);
            fs::remove_all(Out());
            fs::create_directory(Out());
            std::vector<std::string> arguments = c.arguments;
            arguments.insert(arguments.end(),
                             {"-j", jobs, "--report-json", "r.json", "-r", "--dest", "out", "src"});
            const VornelResult result = Run(arguments);
            EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
            const std::string report = ReadFile(folder / "r.json");
            for (const std::string& output : c.outputs)
                EXPECT_TRUE(Contains(report, "\"output\": \"" + output)) << report;
            for (const std::string& shown : c.shown)
                EXPECT_TRUE(Contains(result.out, shown)) << result.out;
            if (c.arguments[0] == "renumber") {
                EXPECT_EQ(EntriesBelow(Out()), std::set<std::string>{});
            }
        }
    }
}

// A folder of the tree that cannot be made under the destination (a file
// stands in its place) fails the files that go there: renumbering goes on
// with the next file, splitting stops as for any unit folder not made.  Two
// trees that give one output: the second is refused, the first kept.
TEST_F(DestTreeTest, FolderNotMadeAndOutputsThatMeet) {
    fs::create_directories(folder.path() / "src2/a");
    WriteFile(folder / "src2/a/util.f", Program("SUBROUTINE S2"));
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        bool blocked; // out/b is a file
        std::vector<std::string> messages;
        std::vector<std::string> written; // below out/
        std::vector<std::string> absent;  // below out/
    } cases[] = {
        {"renumber, folder not made",
         {"renumber", "-r", "--dest", "out", "src"},
         true,
         {"src/b/util.f:1:1: error: Destination folder out/b/ cannot be made",
          "3 Files Completed ! (Error on 1 files)"},
         {"a/util.f", "top.f"},
         {}},
        {"split, folder not made",
         {"split", "-r", "--dest", "out", "src"},
         true,
         {"Unable to make Destination Folder.",
          "src/b/util.f:1:1: error: cannot make the unit folder out/b/util/"},
         {"a/util/PA.f", "a/deep/util/SD.f"},
         {"top"}},
        {"renumber, one output from two trees",
         {"renumber", "-r", "--dest", "out", "src", "src2"},
         false,
         {"src2/a/util.f:1:1: error: Destination file was already written in this run",
          "4 Files Completed ! (Error on 1 files)"},
         {"a/util.f"},
         {}},
        {"split, one output from two trees",
         {"split", "-r", "--dest", "out", "src", "src2"},
         false,
         {"src2/a/util.f:1:1: error: Unit folder was already written in this run",
          "4 Files Completed ! (Error on 1 files)"},
         {"a/util/PA.f"},
         {"a/util/S2.f"}},
    };
    for (const auto& c : cases) {
        for (const char* jobs : {"1", "4"}) {
            SCOPED_TRACE(std::string(c.name) + " -j " + jobs);
            fs::remove_all(Out());
            fs::create_directory(Out());
            if (c.blocked)
                WriteFile((Out() / "b").string(), "in the way\n");
            std::vector<std::string> arguments = c.arguments;
            arguments.insert(arguments.begin() + 1, {"-j", jobs});
            const VornelResult result = Run(arguments);
            EXPECT_EQ(result.exit_code, 3) << result.err;
            for (const std::string& message : c.messages)
                EXPECT_TRUE(Contains(result.err, message)) << result.err;
            for (const std::string& written : c.written)
                EXPECT_TRUE(fs::exists(Out() / written)) << written;
            for (const std::string& absent : c.absent)
                EXPECT_FALSE(fs::exists(Out() / absent)) << absent;
            if (c.blocked) {
                EXPECT_EQ(ReadFile((Out() / "b").string()), "in the way\n");
            }
            if (c.arguments.back() == "src2") {
                EXPECT_TRUE(Contains(
                    ReadFile((Out() / "a" / (c.arguments[0] == "split" ? "util/PA.f" : "util.f"))
                                 .string()),
                    "PROGRAM PA"));
            }
        }
    }
}

// A text refused after it was written (an undefined label) never takes its
// own name in the folder of its tree: it is left there as NAME.f$$, an
// earlier file of its name stays, and the report says where it was left.
TEST_F(DestTreeTest, RefusedTextIsLeftUnderTheScratchNameAtItsPlace) {
    WriteFile(folder / "src/b/util.f", "      GO TO 77\n      END\n");
    for (const char* jobs : {"1", "4"}) {
        SCOPED_TRACE(jobs);
        fs::remove_all(Out());
        fs::create_directories(Out() / "b");
        WriteFile((Out() / "b/util.f").string(), "an earlier run's\n");
        const VornelResult result = Run({"renumber", "--jobs", jobs, "-r", "--dest", "out",
                                         "--report-json", "report.json", "src"});
        EXPECT_EQ(result.exit_code, 3) << result.err;
        EXPECT_EQ(ReadFile((Out() / "b/util.f").string()), "an earlier run's\n");
        EXPECT_TRUE(Contains(ReadFile((Out() / "b/util.f$$").string()), "GO TO ?????"));
        EXPECT_TRUE(fs::exists(Out() / "a/util.f"));
        const std::string report = ReadFile(folder / "report.json");
        EXPECT_TRUE(Contains(report, "\"left_as\": \"out/b/util.f$$\"")) << report;
    }
}

} // namespace
} // namespace vornel::cli::test
