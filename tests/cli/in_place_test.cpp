// Renumbering (and modernizing) in place never gives a file another file's
// text: sources that share their in-place names, a second run, a run beside
// another, an edit saved during the run, backups, links, attributes and long
// names.
#include "support/files.h"
#include "support/fortran_compiler.h"
#include "support/temp_folder.h"
#include "tests/cli/file_trees.h"
#include "tests/cli/vornel_process.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using vornel::cli::test::RunVornel;
using vornel::cli::test::Tree;
using vornel::cli::test::VornelProcess;
using vornel::cli::test::VornelResult;
namespace support = vornel::test_support;

namespace {

// A fixed-form or free-form program whose one label is `label`.
std::string Program(const std::string& name, int label, bool fixed) {
    const std::string number = std::to_string(label);
    if (fixed)
        return "      PROGRAM " + name + "\n" + std::string(5 - number.size(), ' ') + number +
               " CONTINUE\n      GO TO " + number + "\n      END\n";
    return "program " + name + "\n" + number + " continue\ngo to " + number + "\nend\n";
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The names in a folder, hidden ones too.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A compiler around gfortran that, for the file `name`, marks its start in
// `started` and then takes a while, so that a test can act while a run
// verifies that file.
fs::path WriteSlowCompiler(const fs::path& folder, const std::string& name,
                           const fs::path& started) {
    const fs::path compiler = folder / "slow-fc";
    support::write_file(compiler, "#!/bin/sh\nfor last in \"$@\"; do :; done\n"
                                  "case \"$last\" in */" +
                                      name + ") : > '" + started.string() +
                                      "'; sleep 1;; esac\nexec '" + support::gfortran_path() +
                                      "' \"$@\"\n");
    fs::permissions(compiler, fs::perms::owner_all);
    return compiler;
}

bool WaitFor(const fs::path& path) {
    for (int i = 0; i < 3000 && !fs::exists(path); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return fs::exists(path);
}

// Sources of one base name in one folder: the first is renumbered, each
// other one is refused before anything is written and names the first; the
// same with one job and with several.
TEST(InPlace, SourcesOfOneBaseNameAreRefusedAfterTheFirst) {
    const std::vector<std::vector<std::string>> groups = {{"t.f", "t.f90"},
                                                          {"a.f", "a.for", "a.F"}};
    for (const std::vector<std::string>& names : groups) {
        std::string first_err;
        for (const std::vector<std::string>& jobs :
             std::vector<std::vector<std::string>>{{"--jobs", "1"}, {}, {"--jobs", "4"}}) {
            SCOPED_TRACE(names.front() + (jobs.empty() ? " default jobs" : " --jobs " + jobs[1]));
            support::TempFolder folder("vornel-stems-");
            std::map<std::string, std::string> texts;
            // Many copies of the pair, so that jobs run side by side.
            std::vector<std::string> arguments = {"renumber", "--yes"};
            arguments.insert(arguments.end(), jobs.begin(), jobs.end());
            arguments.push_back("--");
            for (int copy = 0; copy < 8; ++copy) {
                const fs::path sub = folder.path() / ("d" + std::to_string(copy));
                fs::create_directory(sub);
                for (std::size_t k = 0; k < names.size(); ++k) {
                    const std::string name = "d" + std::to_string(copy) + "/" + names[k];
                    const bool fixed = names[k] != "t.f90";
                    texts[name] = Program("P" + std::to_string(k), 10 + int(k), fixed);
                    support::write_file(folder.path() / name, texts[name]);
                    arguments.push_back(name);
                }
            }
            const VornelResult result = RunVornel(arguments, folder.path().string());
            EXPECT_EQ(result.exit_code, 3) << result.err;
            if (first_err.empty())
                first_err = result.err;
            EXPECT_EQ(result.err, first_err);
            const std::string stem = names.front().substr(0, names.front().find('.'));
            for (int copy = 0; copy < 8; ++copy) {
                const std::string sub = "d" + std::to_string(copy) + "/";
                const std::string renumbered = support::read_file(folder.path() / (sub + names[0]));
                EXPECT_TRUE(Contains(renumbered, "PROGRAM P0") && Contains(renumbered, "100"))
                    << renumbered;
                EXPECT_EQ(support::read_file(folder.path() / (sub + stem + ".old")),
                          texts[sub + names[0]]);
                for (std::size_t k = 1; k < names.size(); ++k) {
                    EXPECT_EQ(support::read_file(folder.path() / (sub + names[k])),
                              texts[sub + names[k]]);
                    EXPECT_TRUE(Contains(result.err, "Error: <<" + names[k] +
                                                         ">>\nSame in-place names (" + stem +
                                                         ".f$$, " + stem + ".old) as " + sub +
                                                         names[0] + ", earlier in this run"))
                        << result.err;
                }
                std::vector<std::string> expected = names;
                expected.push_back(stem + ".old");
                std::sort(expected.begin(), expected.end());
                EXPECT_EQ(Names(folder.path() / sub), expected);
            }
        }
    }
}

// A second run finds NAME.old: with the simple backup the file is refused
// before anything is written and the run fails; numbered backups make a new
// one each run that changes the file (none for a file already in order);
// none keeps nothing.
TEST(InPlace, BackupChoices) {
    const std::string program = Program("P", 10, true);
    const struct {
        const char* backup;
        int second_exit;
        std::vector<std::string> names_after_two_runs;
    } cases[] = {
        {"simple", 3, {"p.f", "p.old"}},
        {"numbered", 0, {"p.f", "p.old.~1~"}},
        {"none", 0, {"p.f"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.backup);
        support::TempFolder folder("vornel-backup-");
        fs::create_directory(folder.path() / "src");
        support::write_file(folder.path() / "src/p.f", program);
        const std::vector<std::string> arguments = {"renumber", "--yes",
                                                    std::string("--backup=") + c.backup, "src/p.f"};
        const VornelResult first = RunVornel(arguments, folder.path().string());
        EXPECT_EQ(first.exit_code, 0) << first.err;
        const std::string renumbered = support::read_file(folder.path() / "src/p.f");
        const VornelResult second = RunVornel(arguments, folder.path().string());
        EXPECT_EQ(second.exit_code, c.second_exit) << second.err;
        EXPECT_EQ(Names(folder.path() / "src"), c.names_after_two_runs);
        EXPECT_EQ(support::read_file(folder.path() / "src/p.f"), renumbered);
        if (c.second_exit != 0) {
            EXPECT_TRUE(Contains(second.err, "p.old exists")) << second.err;
            EXPECT_FALSE(Contains(second.err, "Successfully")) << second.err;
            EXPECT_EQ(support::read_file(folder.path() / "src/p.old"), program);
        } else if (std::string(c.backup) == "numbered") {
            EXPECT_EQ(support::read_file(folder.path() / "src/p.old.~1~"), program);
            EXPECT_TRUE(Contains(support::read_file(folder.path() / "$_ERROR_$.log"),
                                 "No change: file left as it was."));
        }
    }
}

// Files that stay beside their sources (a failed verification, a warning)
// keep the renumbered text under the scratch name, with several jobs as with
// one, and nothing hidden is left.
TEST(InPlace, FilesNotReplacedLeaveTheSameNamesWithEveryJobCount) {
    support::TempFolder compiler_folder("vornel-refusing-fc-");
    const fs::path compiler = compiler_folder.path() / "fc";
    support::write_file(compiler, "#!/bin/sh\nfor last in \"$@\"; do :; done\n"
                                  "case \"$last\" in */bad*) echo 'Error: refused'; exit 1;; esac\n"
                                  "exec '" +
                                      support::gfortran_path() + "' \"$@\"\n");
    fs::permissions(compiler, fs::perms::owner_all);
    std::map<std::string, std::string> trees[2];
    std::string errors[2];
    const char* jobs[2] = {"1", "4"};
    for (int k = 0; k < 2; ++k) {
        support::TempFolder folder("vornel-kept-");
        const std::vector<std::string> names = {"a.f", "bad1.f", "c.f", "bad2.f", "e.f"};
        std::vector<std::string> arguments = {"renumber",        "--yes",  "--verify", "--compiler",
                                              compiler.string(), "--jobs", jobs[k],    "--"};
        for (std::size_t i = 0; i < names.size(); ++i) {
            support::write_file(folder.path() / names[i], Program("P", 10 + int(i), true));
            arguments.push_back(names[i]);
        }
        const VornelResult result = RunVornel(arguments, folder.path().string());
        EXPECT_EQ(result.exit_code, 3) << result.err;
        errors[k] = result.err;
        trees[k] = Tree(folder.path());
        trees[k].erase("$_ERROR_$.log");
    }
    EXPECT_EQ(errors[1], errors[0]);
    EXPECT_EQ(trees[1], trees[0]);
    EXPECT_EQ(trees[0].count("bad1.f$$"), 1u);
    EXPECT_EQ(trees[0].count("a.old"), 1u);
    EXPECT_EQ(trees[0].size(), 5u + 3u + 2u); // sources, backups, scratch files
}

// A run on t.f that is verifying holds t.f$$ and t.old: a run on t.f90
// meanwhile is refused and writes nothing, and the first run's file gets its
// own text.
TEST(InPlace, ARunBesideAnotherNeverSharesItsNames) {
    support::TempFolder folder("vornel-beside-");
    const fs::path started = folder.path() / "started";
    const fs::path compiler = WriteSlowCompiler(folder.path(), "t.f", started);
    const std::string fixed = Program("FIXED", 10, true);
    const std::string free = Program("free", 20, false);
    support::write_file(folder.path() / "t.f", fixed);
    support::write_file(folder.path() / "t.f90", free);
    VornelProcess first({"renumber", "--yes", "--verify", "--compiler", compiler.string(), "t.f"},
                        folder.path().string());
    ASSERT_TRUE(WaitFor(started));
    const VornelResult second = RunVornel({"renumber", "--yes", "t.f90"}, folder.path().string());
    EXPECT_EQ(second.exit_code, 3) << second.err;
    EXPECT_TRUE(Contains(second.err, "(t.f$$, t.old) in use by another run")) << second.err;
    const VornelResult result = first.Wait();
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_TRUE(Contains(support::read_file(folder.path() / "t.f"), "PROGRAM FIXED"));
    EXPECT_TRUE(Contains(support::read_file(folder.path() / "t.f"), "  100 CONTINUE"));
    EXPECT_EQ(support::read_file(folder.path() / "t.old"), fixed);
    EXPECT_EQ(support::read_file(folder.path() / "t.f90"), free);
}

// A symbolic link named as an in-place source is refused: the link stays a
// link, its target as it was, and no backup is made.
TEST(InPlace, ALinkedSourceIsRefused) {
    support::TempFolder folder("vornel-link-");
    const std::string program = Program("P", 10, true);
    fs::create_directory(folder.path() / "real");
    support::write_file(folder.path() / "real/p.f", program);
    fs::create_symlink("real/p.f", folder.path() / "l.f");
    const VornelResult result = RunVornel({"renumber", "--yes", "l.f"}, folder.path().string());
    EXPECT_EQ(result.exit_code, 3) << result.err;
    EXPECT_TRUE(Contains(result.err, "Error: <<l.f>>\nSource file is a symbolic link: not "
                                     "renumbered in place"))
        << result.err;
    EXPECT_TRUE(fs::is_symlink(folder.path() / "l.f"));
    EXPECT_EQ(support::read_file(folder.path() / "real/p.f"), program);
    EXPECT_FALSE(fs::exists(folder.path() / "l.old"));
    EXPECT_EQ(Names(folder.path() / "real"), std::vector<std::string>{"p.f"});
}

// The renumbered file keeps the source's ACL and extended attributes, and
// the group's permissions exactly; where ACLs cannot be set the test says so.
TEST(InPlace, AclAndAttributesAreKept) {
    support::TempFolder folder("vornel-acl-");
    const fs::path source = folder.path() / "p.f";
    support::write_file(source, Program("P", 10, true));
    fs::permissions(source, fs::perms(0640));
    const std::string quoted = "'" + source.string() + "'";
    if (std::system(("setfacl -m u:nobody:rw " + quoted + " 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "setfacl is missing or this file system has no ACLs";
    const bool has_user_attributes = setxattr(source.c_str(), "user.origin", "lab", 3, 0) == 0;
    const fs::path before = folder.path() / "acl-before";
    const fs::path after = folder.path() / "acl-after";
    ASSERT_EQ(
        std::system(("getfacl --omit-header " + quoted + " 2>/dev/null > '" + before.string() + "'")
                        .c_str()),
        0);
    struct stat old_status {};
    ASSERT_EQ(stat(source.c_str(), &old_status), 0);

    const VornelResult result = RunVornel({"renumber", "--yes", "p.f"}, folder.path().string());
    ASSERT_EQ(result.exit_code, 0) << result.err;
    ASSERT_TRUE(Contains(support::read_file(source), "  100 CONTINUE"));
    ASSERT_EQ(
        std::system(("getfacl --omit-header " + quoted + " 2>/dev/null > '" + after.string() + "'")
                        .c_str()),
        0);
    EXPECT_EQ(support::read_file(after), support::read_file(before));
    struct stat new_status {};
    ASSERT_EQ(stat(source.c_str(), &new_status), 0);
    EXPECT_EQ(new_status.st_mode & 07777, old_status.st_mode & 07777);
    if (has_user_attributes) {
        char value[8] = {};
        EXPECT_EQ(getxattr(source.c_str(), "user.origin", value, sizeof value), 3);
        EXPECT_EQ(std::string(value), "lab");
    }
}

// Names up to the file system's limit: in place where the scratch and backup
// names fit, into --dest always; where they cannot fit the file is refused
// before anything is written.
TEST(InPlace, LongNames) {
    const struct {
        std::size_t length;
        const char* extension;
        bool in_place_fits;
    } cases[] = {{255, ".f90", true}, {253, ".f", true}, {255, ".f", false}};
    for (const auto& c : cases) {
        const std::string name =
            std::string(c.length - std::string(c.extension).size(), 'n') + c.extension;
        SCOPED_TRACE(name.size());
        support::TempFolder folder("vornel-long-");
        const bool fixed = std::string(c.extension) == ".f";
        const std::string program = Program("P", 10, fixed);
        support::write_file(folder.path() / name, program);
        fs::create_directory(folder.path() / "out");
        // Two of them, so that a parallel run works on them side by side.
        const std::string other = "o" + name.substr(1);
        support::write_file(folder.path() / other, program);
        const VornelResult into =
            RunVornel({"renumber", "--yes", "--jobs", "2", "--dest", "out", "--", name, other},
                      folder.path().string());
        EXPECT_EQ(into.exit_code, 0) << into.err;
        EXPECT_TRUE(Contains(support::read_file(folder.path() / "out" / name), "100"));
        std::vector<std::string> outputs = {"$_ERROR_$.log", name, other};
        std::sort(outputs.begin(), outputs.end());
        EXPECT_EQ(Names(folder.path() / "out"), outputs);
        fs::remove(folder.path() / other);
        const VornelResult in_place =
            RunVornel({"renumber", "--yes", "--", name}, folder.path().string());
        EXPECT_EQ(in_place.exit_code, c.in_place_fits ? 0 : 3) << in_place.err;
        if (c.in_place_fits) {
            EXPECT_TRUE(Contains(support::read_file(folder.path() / name), "100"));
            EXPECT_EQ(
                support::read_file(folder.path() / (name.substr(0, name.rfind('.')) + ".old")),
                program);
        } else {
            EXPECT_TRUE(Contains(in_place.err, "longer than a file name may be")) << in_place.err;
            EXPECT_EQ(support::read_file(folder.path() / name), program);
            EXPECT_EQ(Names(folder.path()), (std::vector<std::string>{name, "out"}));
        }
    }
}

// A file whose renumbered text equals its source is not touched: the same
// inode and modification time, no backup, nothing of the run's left beside
// it; its log section says so.  The same with several jobs, with every
// backup choice and with --verify.
TEST(InPlace, AFileThatDoesNotChangeIsLeftAsItIs) {
    const std::string in_order = "  100 CONTINUE\n      GO TO 100\n      END\n";
    const std::vector<std::vector<std::string>> option_rows = {
        {}, {"--jobs", "4"}, {"--backup", "numbered"}, {"--backup", "none"}, {"--verify"}};
    for (const std::vector<std::string>& options : option_rows) {
        SCOPED_TRACE(options.empty() ? std::string("plain") : options.front());
        if (!options.empty() && options.front() == "--verify" && support::gfortran_path().empty())
            continue;
        support::TempFolder folder;
        const fs::path& work = folder.path();
        support::write_file(work / "same.f", in_order);
        support::write_file(work / "other.f", Program("B", 20, true));
        support::write_file(work / "also.f", in_order);
        // An mtime in the past, so that a rewrite within the same second shows.
        const auto past = fs::file_time_type::clock::now() - std::chrono::hours(24);
        fs::last_write_time(work / "same.f", past);
        struct stat before {};
        ASSERT_EQ(::stat((work / "same.f").c_str(), &before), 0);
        std::vector<std::string> arguments = {"renumber"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.insert(arguments.end(), {"same.f", "other.f", "also.f"});
        const VornelResult result = RunVornel(arguments, work.string());
        EXPECT_EQ(result.exit_code, 0) << result.err;
        struct stat after {};
        ASSERT_EQ(::stat((work / "same.f").c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        EXPECT_EQ(support::read_file(work / "same.f"), in_order);
        // The file that changes is renumbered as ever.
        EXPECT_TRUE(Contains(support::read_file(work / "other.f"), "  100 CONTINUE"));
        std::vector<std::string> expected = {"$_ERROR_$.log", "also.f", "other.f", "same.f"};
        if (options.empty() || options.front() == "--jobs" || options.front() == "--verify")
            expected.push_back("other.old");
        else if (options.back() == "numbered")
            expected.push_back("other.old.~1~");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Names(work), expected);
        const std::string log = support::read_file(work / "$_ERROR_$.log");
        // After the usual section of each file left as it was, and of no other.
        EXPECT_TRUE(Contains(log, "*** Successfully Completed ***\nNo change: file left as it "
                                  "was.\n\n============ Renumbering other.f"))
            << log;
        std::size_t count = 0;
        for (std::size_t at = log.find("No change"); at != std::string::npos;
             at = log.find("No change", at + 1))
            ++count;
        EXPECT_EQ(count, 2u) << log;
    }
}

// A program whose one labelled DO loop modernizing turns into DO ... END DO.
std::string LoopProgram(const std::string& name, bool fixed) {
    if (fixed)
        return "      PROGRAM " + name + "\n      DO 10 I = 1, 2\n   10 CONTINUE\n      END\n";
    return "program " + name + "\ndo 10 i = 1, 2\n10 continue\nend\n";
}

// Modernizing takes the same in-place step: a source that shares its names
// with an earlier one of the run, one whose NAME.old is there, and a link
// are refused before anything is written; the other backups are made as for
// renumbering; a file with nothing to change needs no names.
TEST(InPlace, ModernizingRefusesAsRenumberingDoes) {
    const std::string loop = LoopProgram("P", true);
    const struct {
        const char* what;
        std::vector<std::string> files;     // written with a loop, the first given
        std::vector<std::string> jobs;      // a run with each --jobs count, or one without
        std::vector<std::string> arguments; // after "modernize --yes --no-verify"
        const char* present;                // a file there before the run
        int exit_code;
        const char* message;                  // in stderr
        std::vector<std::string> names_after; // in the folder
    } cases[] = {
        {"shared names",
         {"t.f", "t.f90"},
         {"1", "4"},
         {"t.f", "t.f90"},
         "",
         3,
         "Error: t.f90 :\nSame in-place names (t.f$$, t.old) as t.f, earlier in this run: not "
         "modernized.",
         {"t.f", "t.f90", "t.old"}},
        {"NAME.old there",
         {"p.f"},
         {},
         {"p.f"},
         "p.old",
         3,
         "Error: p.f :\np.old exists: not modernized (move it away first).",
         {"p.f", "p.old"}},
        {"numbered backup",
         {"p.f"},
         {},
         {"--backup=numbered", "p.f"},
         "p.old",
         0,
         "",
         {"p.f", "p.old", "p.old.~1~"}},
        {"no backup", {"p.f"}, {}, {"--backup", "none", "p.f"}, "", 0, "", {"p.f"}},
        {"a link",
         {"real.f"},
         {},
         {"l.f"},
         "",
         3,
         "Error: l.f :\nSource file is a symbolic link: not modernized in place (modernize the "
         "file it leads to, or into a destination folder).",
         {"l.f", "real.f"}},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> job_counts =
            c.jobs.empty() ? std::vector<std::string>{""} : c.jobs;
        for (const std::string& jobs : job_counts) {
            SCOPED_TRACE(std::string(c.what) + (jobs.empty() ? "" : ", --jobs " + jobs));
            support::TempFolder folder("vornel-modernize-in-place-");
            for (const std::string& name : c.files)
                support::write_file(folder.path() / name,
                                    LoopProgram("P", name.substr(name.size() - 2) == ".f"));
            if (*c.present != '\0')
                support::write_file(folder.path() / c.present, "kept\n");
            if (std::string(c.what) == "a link")
                fs::create_symlink("real.f", folder.path() / "l.f");
            std::vector<std::string> arguments = {"modernize", "--yes", "--no-verify"};
            if (!jobs.empty())
                arguments.insert(arguments.end(), {"--jobs", jobs});
            arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
            const VornelResult result = RunVornel(arguments, folder.path().string());
            EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
            if (*c.message != '\0') {
                EXPECT_TRUE(Contains(result.err, c.message)) << result.err;
            }
            std::vector<std::string> names = c.names_after;
            names.insert(names.begin(), "$_ERROR_$.log"); // the run's log, in its folder
            EXPECT_EQ(Names(folder.path()), names);
            if (*c.present != '\0') {
                EXPECT_EQ(support::read_file(folder.path() / c.present), "kept\n");
            }
            const bool refused = c.exit_code != 0;
            const std::string first = support::read_file(folder.path() / c.files.front());
            EXPECT_EQ(Contains(first, "END DO"),
                      std::string(c.what) != "NAME.old there" && std::string(c.what) != "a link")
                << first;
            if (refused && c.files.size() > 1) {
                EXPECT_EQ(support::read_file(folder.path() / c.files[1]), LoopProgram("P", false));
            }
            if (std::string(c.what) == "numbered backup") {
                EXPECT_EQ(support::read_file(folder.path() / "p.old.~1~"), loop);
            }
        }
    }

    // A second run over a modernized file finds nothing to change: its
    // NAME.old is no reason to refuse it.
    support::TempFolder folder("vornel-modernize-again-");
    support::write_file(folder.path() / "p.f", loop);
    for (int run = 0; run < 2; ++run) {
        const VornelResult result =
            RunVornel({"modernize", "--yes", "--no-verify", "p.f"}, folder.path().string());
        EXPECT_EQ(result.exit_code, 0) << result.err;
    }
    EXPECT_EQ(support::read_file(folder.path() / "p.old"), loop);
}

// An editor's save during a slow verification, renumbering or modernizing:
// the run does not replace the file, says so, keeps the new text and leaves
// nothing of its own.
TEST(InPlace, AnEditSavedDuringTheRunIsKept) {
    const struct {
        const char* subcommand;
        const char* how;
        bool by_rename;
        bool needs_gfortran;
        std::string (*text)(const std::string& name, int label);
        const char* message; // in stderr
        const char* summary; // in stderr, when not empty
    } saves[] = {
        {"renumber", "saved under a new name and renamed", true, false,
         [](const std::string& name, int label) { return Program(name, label, true); },
         "Error: <<p.f>>\np.f changed while it was being renumbered: not replaced",
         "1 Files Completed ! (Error on 1 files)"},
        {"renumber", "written over", false, false,
         [](const std::string& name, int label) { return Program(name, label, true); },
         "Error: <<p.f>>\np.f changed while it was being renumbered: not replaced",
         "1 Files Completed ! (Error on 1 files)"},
        {"modernize", "written over", false, true,
         [](const std::string& name, int) { return LoopProgram(name, true); },
         "Error: p.f :\np.f changed while it was being modernized: not replaced.", ""},
    };
    for (const auto& save : saves) {
        if (save.needs_gfortran && support::gfortran_path().empty())
            continue;
        for (const char* jobs : {"1", "2"}) {
            SCOPED_TRACE(std::string(save.subcommand) + ", " + save.how + ", --jobs " + jobs);
            support::TempFolder folder("vornel-edit-");
            const fs::path started = folder.path() / "started";
            const fs::path compiler = WriteSlowCompiler(folder.path(), "p.f", started);
            fs::create_directory(folder.path() / "src");
            const fs::path source = folder.path() / "src/p.f";
            support::write_file(source, save.text("P", 10));
            support::write_file(folder.path() / "src/q.f", save.text("Q", 20));
            VornelProcess run({save.subcommand, "--yes", "--verify", "--jobs", jobs, "--compiler",
                               compiler.string(), "src/p.f", "src/q.f"},
                              folder.path().string());
            ASSERT_TRUE(WaitFor(started));
            const std::string edited = save.text("EDITED", 30);
            if (save.by_rename) {
                support::write_file(folder.path() / "src/p.f.tmp", edited);
                fs::rename(folder.path() / "src/p.f.tmp", source);
            } else {
                support::write_file(source, edited);
            }
            const VornelResult result = run.Wait();
            EXPECT_EQ(result.exit_code, 3) << result.err;
            EXPECT_TRUE(Contains(result.err, save.message)) << result.err;
            if (*save.summary != '\0') {
                EXPECT_TRUE(Contains(result.err, save.summary)) << result.err;
            }
            EXPECT_EQ(support::read_file(source), edited);
            EXPECT_EQ(Names(folder.path() / "src"),
                      (std::vector<std::string>{"p.f", "q.f", "q.old"}));
        }
    }
}

// The hidden folder a modernize run stages its results in inside --dest is
// its own while the run lasts: a run over the tree meanwhile leaves it, and
// the first run ends with its results and nothing else in the folder.
TEST(InPlace, AStagingFolderInUseOutlivesAnotherRunOverTheTree) {
    if (support::gfortran_path().empty())
        GTEST_SKIP() << "gfortran is not installed";
    support::TempFolder folder("vornel-modernize-staging-");
    const fs::path started = folder.path() / "started";
    const fs::path compiler = WriteSlowCompiler(folder.path(), "p.f", started);
    const fs::path tree = folder.path() / "tree";
    fs::create_directories(tree / "out");
    fs::create_directories(tree / "src");
    for (const char* name : {"p", "q", "r"})
        support::write_file(tree / "src" / (std::string(name) + ".f"), LoopProgram("P", true));
    VornelProcess run({"modernize", "--yes", "--verify", "--jobs", "2", "--compiler",
                       compiler.string(), "--dest", "out", "src/p.f", "src/q.f", "src/r.f"},
                      tree.string());
    ASSERT_TRUE(WaitFor(started));
    std::vector<fs::path> staging;
    for (const auto& entry : fs::directory_iterator(tree / "out")) {
        if (entry.path().filename().string().rfind(".vornel-", 0) == 0)
            staging.push_back(entry.path());
    }
    ASSERT_FALSE(staging.empty());
    const VornelResult walk = RunVornel({"renumber", "-r", "--check", "."}, tree.string());
    for (const fs::path& held : staging)
        EXPECT_TRUE(fs::exists(held)) << held << "\n" << walk.err;
    const VornelResult result = run.Wait();
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(Names(tree / "out"),
              (std::vector<std::string>{"$_ERROR_$.log", "p.f", "q.f", "r.f"}));
}

} // namespace
