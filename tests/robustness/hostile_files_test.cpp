// A run that meets what a user's tree, a script or an attacker puts in its
// way: devices and FIFOs among the sources, links where outputs go, a second
// run on the same file, snapshots of the destination, names made of dots,
// a full disk.  Only the files the run was asked to change may change, and
// every failure is reported.
#include "tests/robustness/fortran_samples.h"
#include "tests/robustness/vornel_process.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vornel::robustness {
namespace {

namespace fs = std::filesystem;

constexpr double kHangLimit = 20; // seconds; a run that takes longer hangs

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class HostileFiles : public ::testing::Test {
protected:
    TempFolder root;
    const fs::path src = root / "src";
    const fs::path dest = root / "dest";
    const fs::path work = root / "work";
    const std::string program = FixedFormProgram(3);

    void SetUp() override {
        fs::create_directories(src);
        fs::create_directories(dest);
        fs::create_directories(work);
    }

    ProcessResult Run(const std::vector<std::string>& arguments,
                      const fs::path& folder = fs::path()) const {
        ProcessOptions options;
        options.working_directory = folder.empty() ? work : folder;
        options.kill_after_seconds = kHangLimit;
        return RunVornel(arguments, options);
    }

    // The renumbered text of `text` under these extra options, from a run
    // into a folder of its own.
    std::string Renumbered(const std::string& text, const std::vector<std::string>& options) {
        const fs::path folder = root / ("expected" + std::to_string(++expected_runs_));
        fs::create_directories(folder / "out");
        WriteFile(folder / "prog.f", text);
        std::vector<std::string> arguments{"renumber", "--yes", "--dest",
                                           FolderArgument(folder / "out")};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back((folder / "prog.f").string());
        const ProcessResult result = Run(arguments);
        EXPECT_EQ(result.exit_status, 0) << result.err;
        return ReadFile(folder / "out" / "prog.f").value_or("");
    }

    // The names of a folder's entries.
    static std::set<std::string> Entries(const fs::path& folder) {
        std::set<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

private:
    int expected_runs_ = 0;
};

// Item: a device node, a FIFO or an endless device is never a source, and
// no FIFO where an output goes holds the run up.
TEST_F(HostileFiles, OnlyRegularFilesAreSourcesAndNothingHangs) {
    ASSERT_EQ(mkfifo((src / "pipe.f").c_str(), 0600), 0);
    const bool root_user = geteuid() == 0;
    if (root_user) {
        ASSERT_EQ(mknod((src / "null.f").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    }
    std::vector<std::string> refused{(src / "pipe.f").string(), "/dev/urandom"};
    if (root_user) {
        refused.push_back((src / "null.f").string());
    }
    for (const std::string& source : refused) {
        SCOPED_TRACE(source);
        const ProcessResult result = Run({"renumber", "--yes", source});
        ASSERT_EQ(result.signal, 0) << "the run hung";
        EXPECT_EQ(result.exit_status, 3) << result.err;
        EXPECT_TRUE(Contains(result.err, "Source file cannot be opened.")) << result.err;
        const ProcessResult split = Run({"split", "--yes", "--dest", FolderArgument(dest), source});
        ASSERT_EQ(split.signal, 0) << "the split hung";
        EXPECT_EQ(split.exit_status, 3) << split.err;
    }
    EXPECT_EQ(fs::status(src / "pipe.f").type(), fs::file_type::fifo);
    if (root_user) {
        EXPECT_EQ(fs::status(src / "null.f").type(), fs::file_type::character);
    }
    EXPECT_FALSE(fs::exists(src / "pipe.old"));
    EXPECT_FALSE(fs::exists(src / "null.old"));

    // FIFOs where the log and a unit file would go.
    WriteFile(src / "prog.f", program);
    ASSERT_EQ(mkfifo((dest / "$_ERROR_$.log").c_str(), 0600), 0);
    const ProcessResult log =
        Run({"renumber", "--yes", "--dest", FolderArgument(dest), (src / "prog.f").string()});
    ASSERT_EQ(log.signal, 0) << "the run hung";
    EXPECT_EQ(log.exit_status, 3);
    EXPECT_TRUE(Contains(log.err, "Open Error for Log File.")) << log.err;
    EXPECT_EQ(fs::status(dest / "$_ERROR_$.log").type(), fs::file_type::fifo);
    fs::create_directories(dest / "prog");
    ASSERT_EQ(mkfifo((dest / "prog" / "S2.f").c_str(), 0600), 0);
    const ProcessResult unit =
        Run({"split", "--yes", "--dest", FolderArgument(dest), (src / "prog.f").string()});
    ASSERT_EQ(unit.signal, 0) << "the split hung";
    EXPECT_EQ(unit.exit_status, 3);
    EXPECT_TRUE(Contains(unit.err, "Unable to write Destination file.")) << unit.err;
    EXPECT_EQ(fs::status(dest / "prog" / "S2.f").type(), fs::file_type::fifo);
}

// Item: an existing scratch name (a symbolic or a hard link to another file)
// is never written through; the source gets the run's own text.
TEST_F(HostileFiles, ScratchNameThatIsALinkIsNeverWrittenThrough) {
    const std::string expected = Renumbered(program, {});
    for (bool symbolic : {true, false}) {
        SCOPED_TRACE(symbolic ? "symbolic link" : "hard link");
        fs::remove_all(src);
        fs::create_directories(src);
        WriteFile(src / "prog.f", program);
        WriteFile(root / "victim", "victim text\n");
        if (symbolic) {
            fs::create_symlink(root / "victim", src / "prog.f$$");
        } else {
            fs::create_hard_link(root / "victim", src / "prog.f$$");
        }
        const ProcessResult result = Run({"renumber", "--yes", (src / "prog.f").string()});
        EXPECT_EQ(result.exit_status, 0) << result.err;
        EXPECT_EQ(ReadFile(root / "victim"), "victim text\n");
        EXPECT_EQ(FirstDifference(ReadFile(src / "prog.f"), expected), "");
        EXPECT_EQ(ReadFile(src / "prog.old"), program);
        EXPECT_EQ(fs::symlink_status(src / "prog.f").type(), fs::file_type::regular);
    }
}

// Item: two runs on one file at the same time never mix their texts: the
// source ends up holding one run's complete text, the other run fails.
TEST_F(HostileFiles, TwoRunsOnOneFileNeverMixTheirTexts) {
    const std::string big = FixedFormProgram(400);
    const std::string first = Renumbered(big, {"--max-labels", "100000", "--start", "100"});
    const std::string second = Renumbered(big, {"--max-labels", "100000", "--start", "500"});
    ASSERT_NE(first, second);
    int both_succeeded = 0;
    for (int trial = 0; trial < 12; ++trial) {
        SCOPED_TRACE(trial);
        fs::remove_all(src);
        fs::create_directories(src);
        WriteFile(src / "prog.f", big);
        ProcessResult a;
        ProcessResult b;
        std::thread run_a([&] {
            a = Run({"renumber", "--yes", "--max-labels", "100000", "--start", "100",
                     (src / "prog.f").string()});
        });
        std::thread run_b([&] {
            b = Run({"renumber", "--yes", "--max-labels", "100000", "--start", "500",
                     (src / "prog.f").string()},
                    root / "src");
        });
        run_a.join();
        run_b.join();
        const std::optional<std::string> result = ReadFile(src / "prog.f");
        EXPECT_TRUE(result == first || result == second)
            << FirstDifference(result, first) << " / " << FirstDifference(result, second);
        EXPECT_EQ(ReadFile(src / "prog.old"), big);
        both_succeeded += a.exit_status == 0 && b.exit_status == 0;
        // A run that reports success put its own text in place.
        if (a.exit_status == 0 && b.exit_status != 0) {
            EXPECT_EQ(result, first);
        }
        if (b.exit_status == 0 && a.exit_status != 0) {
            EXPECT_EQ(result, second);
        }
    }
    EXPECT_EQ(both_succeeded, 0);
}

// Item: outputs already in the destination are replaced by new files, so a
// hard-linked snapshot keeps its text and a symbolic link is not written
// through.
TEST_F(HostileFiles, OutputsInTheDestinationAreReplacedNeverRewritten) {
    WriteFile(src / "prog.f", program);
    ASSERT_EQ(Run({"renumber", "--yes", "--dest", FolderArgument(dest), (src / "prog.f").string()})
                  .exit_status,
              0);
    ASSERT_EQ(Run({"split", "--yes", "--dest", FolderArgument(dest), (src / "prog.f").string()})
                  .exit_status,
              0);
    // A snapshot as `cp -al` makes it, and a link placed among the outputs.
    const fs::path snapshot = root / "snapshot";
    fs::create_directories(snapshot / "prog");
    for (const char* name : {"prog.f", "$_ERROR_$.log", "prog/S2.f", "prog/prog.log"}) {
        fs::create_hard_link(dest / name, snapshot / name);
    }
    const std::string before = ReadFile(dest / "prog.f").value_or("");
    WriteFile(root / "victim", "victim text\n");
    fs::create_symlink(root / "victim", dest / "other.f");
    WriteFile(src / "prog.f", FixedFormProgram(4));
    WriteFile(src / "other.f", program);
    const ProcessResult renumber = Run({"renumber", "--yes", "--dest", FolderArgument(dest),
                                        (src / "prog.f").string(), (src / "other.f").string()});
    EXPECT_EQ(renumber.exit_status, 0) << renumber.err;
    const ProcessResult split =
        Run({"split", "--yes", "--dest", FolderArgument(dest), (src / "prog.f").string()});
    EXPECT_EQ(split.exit_status, 0) << split.err;
    EXPECT_EQ(ReadFile(snapshot / "prog.f"), before);
    EXPECT_NE(ReadFile(dest / "prog.f"), before);
    EXPECT_NE(ReadFile(snapshot / "$_ERROR_$.log"), ReadFile(dest / "$_ERROR_$.log"));
    EXPECT_NE(ReadFile(snapshot / "prog/prog.log"), ReadFile(dest / "prog/prog.log"));
    EXPECT_EQ(ReadFile(root / "victim"), "victim text\n");
    EXPECT_EQ(fs::symlink_status(dest / "other.f").type(), fs::file_type::regular);
    // No fresh file of a run stays behind.
    for (const fs::path& folder : {dest, dest / "prog", src}) {
        for (const std::string& name : Entries(folder)) {
            EXPECT_EQ(name.find(".vornel-"), std::string::npos) << folder / name;
        }
    }
}

// Item: an output written once in a run is never written again: the later
// source that would write it is an error, named in its message.
TEST_F(HostileFiles, OneRunNeverOverwritesItsOwnOutput) {
    fs::create_directories(src / "a");
    fs::create_directories(src / "b");
    WriteFile(src / "a" / "x.f", program);
    WriteFile(src / "b" / "x.f", FixedFormProgram(5));
    const std::string from_a = Renumbered(program, {});
    const ProcessResult renumber =
        Run({"renumber", "--yes", "--dest", FolderArgument(dest), (src / "a" / "x.f").string(),
             (src / "b" / "x.f").string()});
    EXPECT_EQ(renumber.exit_status, 3);
    EXPECT_TRUE(Contains(renumber.err, "Error: <<x.f>>\nDestination file was already written in "
                                       "this run: not written again."))
        << renumber.err;
    EXPECT_TRUE(Contains(renumber.err, "1 Files Completed ! (Error on 1 files)"));
    EXPECT_EQ(FirstDifference(ReadFile(dest / "x.f"), from_a), "");

    // Split: one base name in two folders, and t.f beside t.f90.
    WriteFile(src / "t.f", program);
    WriteFile(src / "t.f90", "program t\nend program t\n");
    for (const std::vector<std::string>& pair :
         {std::vector<std::string>{(src / "a" / "x.f").string(), (src / "b" / "x.f").string()},
          std::vector<std::string>{(src / "t.f").string(), (src / "t.f90").string()}}) {
        SCOPED_TRACE(pair[1]);
        const ProcessResult split =
            Run({"split", "--yes", "--dest", FolderArgument(dest), pair[0], pair[1]});
        EXPECT_EQ(split.exit_status, 3);
        EXPECT_TRUE(Contains(split.err, "Unit folder was already written in this run"))
            << split.err;
        EXPECT_TRUE(Contains(split.err, "1 Files Completed ! (Error on 1 files)")) << split.err;
    }
    EXPECT_FALSE(fs::exists(dest / "t" / "t.f90"));
}

// Item: names of dots only, a destination that makes the unit folder the
// source's own folder, a file without an extension: the user's files stay
// as they are.
TEST_F(HostileFiles, SplitNeverWritesAmongTheSources) {
    const std::string units = "      SUBROUTINE HELPER\n      END\n      PROGRAM MAIN\n      END\n";
    const fs::path solver = src / "solver";
    fs::create_directories(solver);
    WriteFile(solver / "solver.f90", "program solver\nend program solver\n");
    WriteFile(solver / "helper.f90", "mine\n");
    WriteFile(src / "helper.f", "mine too\n");
    WriteFile(src / "..f", units);
    WriteFile(src / "...f", units);
    WriteFile(src / "makefile", units);
    const std::set<std::string> before = Entries(src);

    const ProcessResult dots = Run({"split", "--yes", "..f", "...f", "makefile"}, src);
    EXPECT_EQ(dots.exit_status, 0) << dots.err;
    std::set<std::string> expected = before;
    expected.insert({"..f.units", "...f.units", "makefile.units"});
    EXPECT_EQ(Entries(src), expected);
    EXPECT_EQ(ReadFile(src / "helper.f"), "mine too\n");
    EXPECT_EQ(ReadFile(src / "..f.units" / "HELPER.f").has_value(), true);

    const ProcessResult own = Run({"split", "--yes", "--dest", ".", "solver/solver.f90"}, src);
    EXPECT_EQ(own.exit_status, 3);
    EXPECT_TRUE(Contains(own.err, "Unit folder would be the source's own folder")) << own.err;
    EXPECT_EQ(ReadFile(solver / "helper.f90"), "mine\n");
    EXPECT_EQ(Entries(solver), (std::set<std::string>{"helper.f90", "solver.f90"}));
}

// Item: the renumbered file keeps the source's mode, and its owner and group
// where the run may give them (a run as root).
TEST_F(HostileFiles, RenumberedFileKeepsModeAndOwner) {
    for (fs::perms mode :
         {fs::perms::owner_read | fs::perms::owner_write,
          fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read}) {
        SCOPED_TRACE(static_cast<int>(mode));
        fs::remove_all(src);
        fs::create_directories(src);
        WriteFile(src / "prog.f", program);
        fs::permissions(src / "prog.f", mode);
        const bool give_away = geteuid() == 0;
        if (give_away) {
            ASSERT_EQ(chown((src / "prog.f").c_str(), 1234, 5678), 0);
        }
        const ProcessResult result = Run({"renumber", "--yes", (src / "prog.f").string()});
        EXPECT_EQ(result.exit_status, 0) << result.err;
        EXPECT_EQ(fs::status(src / "prog.f").permissions(), mode);
        if (give_away) {
            struct stat status;
            ASSERT_EQ(stat((src / "prog.f").c_str(), &status), 0);
            EXPECT_EQ(status.st_uid, 1234u);
            EXPECT_EQ(status.st_gid, 5678u);
        }
    }
}

// A tmpfs of a few kilobytes: a real full disk.  Needs the right to mount.
class FullDisk : public HostileFiles {
protected:
    void SetUp() override {
        HostileFiles::SetUp();
        full = root / "full";
        fs::create_directories(full);
        mounted = mount("tmpfs", full.c_str(), "tmpfs", 0, "size=12k") == 0;
        if (!mounted) {
            GTEST_SKIP() << "no tmpfs can be mounted here (needs root): full-disk cases skipped";
        }
    }
    void TearDown() override {
        if (mounted) {
            umount2(full.c_str(), MNT_DETACH);
        }
    }
    fs::path full;
    bool mounted = false;
};

// Item: a renumbered file, a unit file or a log that does not fit is an
// error of that file, and nothing partial takes an output's name.
TEST_F(FullDisk, OutputsThatDoNotFitAreErrors) {
    WriteFile(src / "big.f", FixedFormProgram(200));
    ASSERT_GT(fs::file_size(src / "big.f"), 16u * 1024);
    const ProcessResult renumber = Run({"renumber", "--yes", "--max-labels", "100000", "--dest",
                                        FolderArgument(full), (src / "big.f").string()});
    EXPECT_EQ(renumber.exit_status, 3) << renumber.err;
    EXPECT_TRUE(Contains(renumber.err, "Desination file cannot be created.") ||
                Contains(renumber.err, "Open Error for Log File."))
        << renumber.err;
    EXPECT_FALSE(fs::exists(full / "big.f"));

    const ProcessResult split =
        Run({"split", "--yes", "--dest", FolderArgument(full), (src / "big.f").string()});
    EXPECT_EQ(split.exit_status, 3) << split.err;
    // No half unit folder stays behind.
    EXPECT_FALSE(fs::exists(full / "big")) << split.err;

    // The renumbered file fits, the log does not: the file fails all the same.
    fs::remove_all(full / "big");
    for (const std::string& name : Entries(full)) {
        fs::remove_all(full / name);
    }
    WriteFile(full / "filler", std::string(12 * 1024 - 2048, 'x'));
    WriteFile(src / "small.f", FixedFormProgram(1));
    const ProcessResult log =
        Run({"renumber", "--yes", "--dest", FolderArgument(full), (src / "small.f").string()});
    EXPECT_EQ(log.exit_status, 3) << log.err;
}

// Item: an explicitly empty destination is refused before anything is done.
TEST_F(HostileFiles, EmptyDestinationIsAnInvalidOption) {
    WriteFile(src / "prog.f", program);
    for (const char* destination : {"", "   "}) {
        SCOPED_TRACE(std::string("'") + destination + "'");
        for (const char* command : {"renumber", "split"}) {
            const ProcessResult result =
                Run({command, "--yes", "--dest", destination, (src / "prog.f").string()});
            EXPECT_EQ(result.exit_status, 2) << result.err;
            EXPECT_TRUE(Contains(result.err, "--dest")) << result.err;
        }
    }
    EXPECT_EQ(Entries(src), (std::set<std::string>{"prog.f"}));
    EXPECT_EQ(ReadFile(src / "prog.f"), program);
}

// Item: a trailing blank is part of the name; the file next to it is not
// split in its place.
TEST_F(HostileFiles, SplitTakesTheNameAsGiven) {
    WriteFile(src / "x.f90", "program other\nend program other\n");
    const ProcessResult missing = Run({"split", "--yes", "x.f90 "}, src);
    EXPECT_EQ(missing.exit_status, 3);
    EXPECT_TRUE(Contains(missing.err, "Source file cannot be opened.")) << missing.err;
    EXPECT_FALSE(fs::exists(src / "x" / "other.f90"));
    WriteFile(src / "x.f90 ", "program blank\nend program blank\n");
    const ProcessResult blank =
        Run({"split", "--yes", "--dest", FolderArgument(dest), "x.f90 "}, src);
    EXPECT_EQ(blank.exit_status, 0) << blank.err;
    EXPECT_TRUE(fs::exists(dest / "x" / "blank.f90 "));
    EXPECT_FALSE(fs::exists(dest / "x" / "other.f90"));
}

} // namespace
} // namespace vornel::robustness
