// Bad input through the console front end: odd files, label counts at the
// limits, destinations that are not folders or disappear, repeated and oddly
// named files.  Each case checks the message, the exit status, and that no
// line of the source is lost.
#include "support/process.h"
#include "tests/robustness/fortran_samples.h"
#include "tests/robustness/vornel_process.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <vector>

#if defined(__SANITIZE_THREAD__)
// GCC defines the __SANITIZE_ macros, Clang answers through __has_feature. The inner #if is nested
// because a compiler without __has_feature could not parse the call, even after a false defined()
// in the same condition.
#define VORNEL_UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VORNEL_UNDER_TSAN 1
#endif
#endif

#if defined(__SANITIZE_ADDRESS__)
#define VORNEL_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORNEL_UNDER_ASAN 1
#endif
#endif

namespace vornel::robustness {
namespace {

namespace fs = std::filesystem;

// An empty `part` is found in any text, so the cases with an empty message do not check stderr.
bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The lines of a text; LF, CR LF and a lone CR each end a line.
std::vector<std::string> Lines(const std::string& text) {
    // A line end at the very end of the text adds no empty last line, and a last line without one
    // still counts: "a\n" and "a" both give one line. Comparisons built on this therefore do not
    // notice changed line ends or a newline added at the end.
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    while (start < text.size()) {
        std::string::size_type end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            end = text.size();
        }
        lines.push_back(text.substr(start, end - start));
        // CR LF is stepped over as one. In "a\r\nb" the first end is 1 and the next start 3; then
        // `end` becomes the size, 4, where compare is still valid and finds nothing, and start 5
        // ends the loop.
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

// The unit files of a split in the order its log lists them.
std::string UnitFilesInLogOrder(const fs::path& unit_folder, const std::string& log) {
    std::string all;
    // Joining with "" puts a slash after the folder, so a path in another folder whose name merely
    // begins the same does not match.
    const std::string prefix = " " + (unit_folder / "").string();
    for (const std::string& line : Lines(log)) {
        if (line.rfind(prefix, 0) == 0) {
            // The path starts after the blank. A listed file that cannot be read adds a marker
            // line, which then shows up as a difference in the comparison.
            all += ReadFile(line.substr(1)).value_or("<unreadable " + line + ">\n");
        }
    }
    return all;
}

std::string RandomBytes(size_t size, unsigned seed) {
    // A fixed seed gives the same bytes on each run, since the standard fixes the output of
    // mt19937, so a failure can be repeated.
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(random() & 0xff);
    }
    return bytes;
}

// What stands at the path before the run: a file with the given contents, nothing, or a folder.
enum class Entry { file, missing, directory };

struct OddFile {
    const char* name;
    const char* file_name;
    Entry entry;
    std::string contents;
    int renumber_status; // -1: 0 or 3
    const char* renumber_message;
    int split_status; // -1: 0 or 3
    const char* split_message;
    bool kept_whole; // no digits inside: every line must come out as it went in
    std::vector<std::string> renumber_options;
};

std::vector<OddFile> OddFiles() {
    // 2^20 characters, set in a comment line in both forms. The fixed-form case passes
    // --columns-73-80 keep to the renumber run, as its line goes far beyond column 72 and must
    // come out whole.
    const std::string megabyte(1 << 20, 'x');
    // For the random bytes the status is left open, 0 or 3; what is checked there is that the
    // program ends by itself and leaves the source alone.
    return {
        {"missing",
         "absent.f",
         Entry::missing,
         "",
         3,
         "Source file cannot be opened.",
         3,
         "Source file cannot be opened.",
         false,
         {}},
        {"directory",
         "folder.f",
         Entry::directory,
         "",
         3,
         "Source file cannot be opened.",
         3,
         "Source file cannot be opened.",
         false,
         {}},
        {"empty", "empty.f90", Entry::file, "", 0, "", 0, "", true, {}},
        {"binary", "noise.f", Entry::file, RandomBytes(20000, 7), -1, "", -1, "", false, {}},
        {"nul bytes",
         "nul.f90",
         Entry::file,
         // The literal's own NUL ends the text: a last line of one NUL byte,
         // a unit without END, which the split reports as an error.
         std::string("program p\n  x = 'a\0b'\n! c\0d\nend program p\n", 43),
         0,
         "",
         3,
         "Units incomplete or out of place: see the split log.",
         true,
         {}},
        {"no final newline",
         "open.f90",
         Entry::file,
         "program p\n  x = y\nend program p",
         0,
         "",
         0,
         "",
         true,
         {}},
        {"CR-only line ends",
         "cr.f90",
         Entry::file,
         "program p\r  x = y\rend program p",
         0,
         "",
         0,
         "",
         true,
         {}},
        {"CR-only line ends in fixed form, columns 73-80 cut",
         "cr.f",
         Entry::file,
         "      PROGRAM P\r      X = 1.0\r      Y = 2.0\r      PRINT *, X, Y\r"
         "      Z = X + Y\r      PRINT *, Z\r      END\r",
         0,
         "",
         0,
         "",
         true,
         {}},
        {"1 MB free-form line",
         "long.f90",
         Entry::file,
         "program p\n! " + megabyte + "\nend program p\n",
         0,
         "",
         0,
         "",
         true,
         {}},
        {"1 MB fixed-form line",
         "long.f",
         Entry::file,
         "      PROGRAM P\nC " + megabyte + "\n      END\n",
         0,
         "",
         0,
         "",
         true,
         {"--columns-73-80", "keep"}},
    };
}

class BadInput : public ::testing::Test {
protected:
    // Declared first because members are initialised in the order of declaration and the three
    // paths are built from it.
    TempFolder root;
    const fs::path sources = root / "src";
    const fs::path dest = root / "dest";
    const fs::path work = root / "work";

    void SetUp() override {
        fs::create_directories(sources);
        fs::create_directories(dest);
        fs::create_directories(work);
    }

    ProcessResult Run(const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment = {},
                      const fs::path& working_directory = {}) {
        ProcessOptions options;
        // `work` cannot be the default argument itself, as a default argument may not use a
        // non-static member; an empty path stands for it.
        options.working_directory = working_directory.empty() ? work : working_directory;
        options.environment = environment;
        return RunVornel(arguments, options);
    }

    fs::path Source(const std::string& name, const std::string& contents) {
        WriteFile(sources / name, contents);
        return sources / name;
    }
};

TEST_F(BadInput, OddFilesLoseNothing) {
    for (const OddFile& odd : OddFiles()) {
        SCOPED_TRACE(odd.name);
        // Some cases share a stem: cr.f90 and cr.f both split into dest/cr, long.f90 and long.f
        // into dest/long. Emptying the folder keeps the output of one case from passing for that
        // of the next.
        fs::remove_all(dest);
        fs::create_directories(dest);
        const fs::path path = sources / odd.file_name;
        fs::remove_all(path);
        if (odd.entry == Entry::file) {
            WriteFile(path, odd.contents);
        } else if (odd.entry == Entry::directory) {
            fs::create_directory(path);
        }

        std::vector<std::string> renumber{"renumber", "--yes", "--dest", FolderArgument(dest)};
        renumber.insert(renumber.end(), odd.renumber_options.begin(), odd.renumber_options.end());
        renumber.push_back(path.string());
        const ProcessResult renumbered = Run(renumber);
        // A signal other than 0 means that the program was killed or crashed; the ASSERT then ends
        // the whole test, with the odd files after this one unchecked.
        ASSERT_EQ(renumbered.signal, 0) << renumbered.err;
        if (odd.renumber_status >= 0) {
            EXPECT_EQ(renumbered.exit_status, odd.renumber_status) << renumbered.err;
        } else {
            EXPECT_TRUE(renumbered.exit_status == 0 || renumbered.exit_status == 3);
        }
        EXPECT_TRUE(Contains(renumbered.err, odd.renumber_message)) << renumbered.err;
        if (odd.kept_whole) {
            EXPECT_TRUE(Lines(ReadFile(dest / odd.file_name).value_or("<none>")) ==
                        Lines(odd.contents))
                << "renumbered: " << FirstDifference(ReadFile(dest / odd.file_name), odd.contents);
        }

        const ProcessResult split =
            Run({"split", "--yes", "--dest", FolderArgument(dest), path.string()});
        ASSERT_EQ(split.signal, 0) << split.err;
        if (odd.split_status >= 0) {
            EXPECT_EQ(split.exit_status, odd.split_status) << split.err;
        } else {
            EXPECT_TRUE(split.exit_status == 0 || split.exit_status == 3);
        }
        EXPECT_TRUE(Contains(split.err, odd.split_message)) << split.err;
        if (odd.kept_whole) {
            const fs::path unit_folder = dest / path.stem();
            const std::string log =
                ReadFile(unit_folder / (path.stem().string() + ".log")).value_or("");
            // This holds for the NUL case too, whose split ends with status 3: its log must still
            // report completion.
            EXPECT_TRUE(Contains(log, "*** Sucessfully Completed ***")) << log;
            // The unit files put together in log order must give back the source line by line, so
            // a line lost, doubled or moved to another unit shows.
            const std::string units = UnitFilesInLogOrder(unit_folder, log);
            EXPECT_TRUE(Lines(units) == Lines(odd.contents))
                << "units: " << FirstDifference(units, odd.contents) << "\n"
                << log.substr(0, 2000);
        }
        if (odd.entry == Entry::file) {
            EXPECT_EQ(FirstDifference(ReadFile(path), odd.contents), "")
                << "the source was changed";
        }
    }
}

// One label per line, `count` of them, 1 to count.
std::string ManyLabels(int count) {
    // ManyLabels(2) is "program p", "1 continue", "2 continue", "end program p": count + 2 lines,
    // with label n at index n when the lines are counted from 0.
    std::string text = "program p\n";
    for (int label = 1; label <= count; ++label) {
        text += std::to_string(label) + " continue\n";
    }
    return text + "end program p\n";
}

TEST_F(BadInput, NinetyNineThousandNineHundredNinetyNineLabels) {
    const fs::path source = Source("many.f90", ManyLabels(99999));
    const auto started = std::chrono::steady_clock::now();
    // Start 1, increment 1: the last label would become 99999, one past the largest.
    const ProcessResult result =
        Run({"renumber", "--yes", "--max-labels", "99999", "--start", "1", "--increment", "1",
             "--dest", FolderArgument(dest), source.string()});
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(result.exit_status, 3) << result.err;
    EXPECT_TRUE(
        Contains(result.err, "New Statement Label exceeds Max. Value in Destination Program."))
        << result.err;
    // Refused, the text is left under the scratch name.
    EXPECT_FALSE(fs::exists(dest / "many.f90"));
    const std::vector<std::string> lines = Lines(ReadFile(dest / "many.f$$").value_or(""));
    // The 99999 labels and the two program lines: the refused text is complete to its end.
    ASSERT_EQ(lines.size(), 100001u);
    EXPECT_EQ(lines[1], "1 continue");
    EXPECT_EQ(lines[99998], "99998 continue");
    // Index 99999 is the line of the last label. It is written behind "!!! ", which makes it a
    // comment in free form.
    EXPECT_EQ(lines[99999].rfind("!!! ", 0), 0u) << lines[99999];
    // A wide bound against quadratic growth: a linear search for each label would come to about
    // 99999 * 99999 / 2, or five billion, steps.
    EXPECT_LT(seconds, 30.0) << "time grows faster than the label count";

    // The default limit stops the job at the 1001st definition.
    const ProcessResult limited =
        Run({"renumber", "--yes", "--dest", FolderArgument(dest), source.string()});
    EXPECT_EQ(limited.exit_status, 3);
    EXPECT_TRUE(Contains(limited.err, "Error: <<many.f90>>\nAbort due to excess of Statement "
                                      "Labels over Max. Allowable Number (1000)."))
        << limited.err;
}

TEST_F(BadInput, LabelLimitsAtTheirExtremes) {
    const fs::path one = Source("one.f90", ManyLabels(1));
    const fs::path two = Source("two.f90", ManyLabels(2));
    const ProcessResult fits = Run(
        {"renumber", "--yes", "--max-labels", "1", "--dest", FolderArgument(dest), one.string()});
    EXPECT_EQ(fits.exit_status, 0) << fits.err;
    EXPECT_EQ(ReadFile(dest / "one.f90"), "program p\n100 continue\nend program p\n");

    const ProcessResult over = Run(
        {"renumber", "--yes", "--max-labels", "1", "--dest", FolderArgument(dest), two.string()});
    EXPECT_EQ(over.exit_status, 3);
    EXPECT_TRUE(Contains(over.err, "Max. Allowable Number (1)."));

    // 2^31-1 entries cannot be had within the memory allowed here: the job either
    // needs no such table and succeeds, or reports the shortage; it never crashes.
    std::vector<std::string> environment;
#if defined(VORNEL_UNDER_ASAN)
    // An address-space cap would leave no room for ASan's shadow memory, so here its own allocator
    // sets the limit, at 4096 MB, and answers a larger request with null instead of ending the
    // process.
    environment.push_back("ASAN_OPTIONS=allocator_may_return_null=1:max_allocation_size_mb=4096");
#endif
    // A child process inherits its limits, so the test lowers its own for a moment and needs the
    // old value to go back to.
    rlimit saved{};
    getrlimit(RLIMIT_AS, &saved);
#if !defined(VORNEL_UNDER_ASAN)
    rlimit capped = saved;
    // 4 GiB. The 4 is made an rlim_t before the shift because 4 << 30 does not fit a 32-bit int.
    // The soft limit alone is lowered: a process may raise that again, up to the hard one, without
    // privileges.
    capped.rlim_cur = rlim_t{4} << 30;
    setrlimit(RLIMIT_AS, &capped);
#endif
    const ProcessResult huge = Run({"renumber", "--yes", "--max-labels", "2147483647", "--dest",
                                    FolderArgument(dest), two.string()},
                                   environment);
    // Put back before the first ASSERT after the run, which could leave the function and keep the
    // tests after it under the cap.
    setrlimit(RLIMIT_AS, &saved);
    ASSERT_EQ(huge.signal, 0) << huge.err;
    if (huge.exit_status == 0) {
        EXPECT_EQ(ReadFile(dest / "two.f90"),
                  "program p\n100 continue\n110 continue\nend program p\n");
    } else {
        EXPECT_EQ(huge.exit_status, 3);
        EXPECT_TRUE(Contains(huge.err, "Memory Allocation Error or Insufficient Memory\n for "
                                       "Renumbering Work Area."))
            << huge.err;
    }
    EXPECT_EQ(ReadFile(two), ManyLabels(2));
}

TEST_F(BadInput, StartNinetyThousandWithIncrementNineThousandOverflowsAtTheThirdLabel) {
    // The new labels would be 90000, 99000 and 108000; the third has six digits and does not fit.
    const fs::path source = Source("over.f90", "program p\n"
                                               "10 continue\n"
                                               "20 continue\n"
                                               "30 continue\n"
                                               "go to 10\n"
                                               "end program p\n");
    const ProcessResult result = Run({"renumber", "--yes", "--start", "90000", "--increment",
                                      "9000", "--dest", FolderArgument(dest), source.string()});
    EXPECT_EQ(result.exit_status, 3) << result.err;
    EXPECT_TRUE(
        Contains(result.err, "New Statement Label exceeds Max. Value in Destination Program."));
    EXPECT_FALSE(fs::exists(dest / "over.f90"));
    const std::vector<std::string> lines = Lines(ReadFile(dest / "over.f$$").value_or(""));
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[1], "90000 continue");
    EXPECT_EQ(lines[2], "99000 continue");
    // The label that did not fit becomes five asterisks, and the line is set between !!! marks,
    // the first of which makes it a comment.
    EXPECT_EQ(lines[3], "!!! ***** continue !!!");
    // The reference comes after the overflow and is still rewritten, from 10 to 90000, so the pass
    // goes on past the label that failed.
    EXPECT_EQ(lines[4], "go to 90000");
    EXPECT_TRUE(Contains(ReadFile(dest / "$_ERROR_$.log").value_or(""),
                         "*** Error by Overflow Max. Label No. ***"));
}

// A fixed-form line shorter than the label field that holds only a label:
// the label pass passes it over, the rewrite pass finds 20 in the table; the
// new number must not come out cut to the line's three columns.
TEST_F(BadInput, ShortFixedFormLineHoldingOnlyALabel) {
    const fs::path source = Source("short.f", "      PROGRAM P\n"
                                              "      GO TO 20\n"
                                              " 20\n"
                                              "   20 CONTINUE\n"
                                              "      END\n");
    const ProcessResult result =
        Run({"renumber", "--yes", "--dest", FolderArgument(dest), source.string()});
    ASSERT_EQ(result.signal, 0) << result.err;
    const std::vector<std::string> lines = Lines(ReadFile(dest / "short.f").value_or(""));
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[1], "      GO TO 100");
    bool short_line_kept = false;
    for (const std::string& line : lines) {
        // Picks the lines of digits and blanks that are not wholly blank; a label followed by
        // CONTINUE has letters and is passed over.
        if (line.find_first_not_of(' ') != std::string::npos &&
            line.find_first_not_of(" 0123456789") == std::string::npos) {
            short_line_kept = true;
            // stoi skips the leading blanks, so the number may stand in any column; one cut at its
            // end, such as 10, fails.
            EXPECT_EQ(std::stoi(line), 100) << "the label-only line became \"" << line << "\"";
        }
    }
    // Without this the test would pass when the label-only line is gone from the output.
    EXPECT_TRUE(short_line_kept);
}

// Runs vornel with `arguments` under `limit` (a prlimit option such as
// "--nofile=8"), in `work`; the test itself stays outside the limit.
test_support::ProcessResult RunLimited(const std::string& limit,
                                       const std::vector<std::string>& arguments,
                                       const fs::path& work) {
    // prlimit sets the limit on itself and then runs the command after "--", which inherits it.
    // The "--" keeps vornel's own options from being read by prlimit.
    std::vector<std::string> command = {"prlimit", limit, "--"};
    for (const std::string& part : test_support::vornel_command(arguments))
        command.push_back(part);
    test_support::ProcessOptions options;
    options.working_folder = work;
    return test_support::run_process(command, options);
}

bool HavePrlimit() {
    return test_support::run_process({"prlimit", "--version"}).exit_status == 0;
}

// Threads whose stacks do not fit in the memory allowed: the run goes on
// with the jobs it could start, says so, and does every file.  Over a range
// of limits, since how many threads fit, and how much room the work then
// has, changes with the limit.
TEST_F(BadInput, FewerJobsWhenThreadsCannotBeHad) {
#if defined(VORNEL_UNDER_ASAN) || defined(VORNEL_UNDER_TSAN)
    GTEST_SKIP() << "a sanitizer's shadow memory does not fit under an address-space limit";
#else
    if (!HavePrlimit())
        GTEST_SKIP() << "prlimit is not installed";
    std::vector<std::string> names;
    for (int i = 0; i < 30; ++i) {
        names.push_back("p" + std::to_string(i) + ".f");
        Source(names.back(), FixedFormProgram(3));
    }
    for (const char* command : {"renumber", "split"}) {
        // Fourteen limits, from 200 to 460 MB in steps of 20.
        for (int megabytes = 200; megabytes <= 460; megabytes += 20) {
            SCOPED_TRACE(std::string(command) + " in " + std::to_string(megabytes) + " MB");
            fs::remove_all(dest);
            fs::create_directories(dest);
            // Even at 1 MB of stack each, 4000 threads would need 4000 MB, far more than the
            // highest limit, so that some cannot be started at any limit tried.
            std::vector<std::string> arguments{command, "--yes",  "--jobs",
                                               "4000",  "--dest", FolderArgument(dest)};
            for (const std::string& name : names)
                arguments.push_back((sources / name).string());
            // prlimit takes bytes: 200 << 20 is 209715200, and the highest, 460 << 20, still fits
            // an int.
            const test_support::ProcessResult result =
                RunLimited("--as=" + std::to_string(megabytes << 20), arguments, work);
            // Fewer threads than asked for is no error: the status stays 0, with a message and no
            // failed file.
            EXPECT_EQ(result.exit_status, 0) << result.err;
            EXPECT_TRUE(Contains(result.err, "of 4000 jobs could be started")) << result.err;
            EXPECT_TRUE(Contains(result.err, "30 Files Completed ! (Error on 0 files)"))
                << result.err;
            for (const std::string& name : names) {
                // `command` is a char pointer, so it is made a string before the ==, which would
                // otherwise compare addresses. renumber keeps the file name, while split makes a
                // folder named after the stem, with MAIN.f in it.
                const fs::path output = std::string(command) == "renumber"
                                            ? dest / name
                                            : dest / fs::path(name).stem() / "MAIN.f";
                EXPECT_TRUE(fs::exists(output)) << output;
            }
        }
    }
#endif
}

// Out of descriptors, a file that cannot be opened or made says why.
TEST_F(BadInput, TooManyOpenFilesIsSaidAsSuch) {
    if (!HavePrlimit())
        GTEST_SKIP() << "prlimit is not installed";
    const fs::path one = Source("one.f", FixedFormProgram(2));
    const fs::path two = Source("two.f", FixedFormProgram(2));
    int failures = 0;
    for (const char* command : {"renumber", "split"}) {
        // Three descriptors go to the standard streams, so 4 leaves one for everything else and 12
        // leaves nine. Trying each limit in between makes the shortage fall on different opens.
        for (int limit = 4; limit <= 12; ++limit) {
            SCOPED_TRACE(std::string(command) + " with " + std::to_string(limit) + " descriptors");
            fs::remove_all(dest);
            fs::create_directories(dest);
            const test_support::ProcessResult result =
                RunLimited("--nofile=" + std::to_string(limit),
                           {command, "--yes", "--jobs", "1", "--dest", FolderArgument(dest),
                            one.string(), two.string()},
                           work);
            for (const char* text :
                 {"Source file cannot be opened.", "Desination file cannot be created.",
                  "Temporary file cannot be created.", "Unable to write Destination file."}) {
                const std::size_t at = result.err.find(text);
                if (at == std::string::npos)
                    continue;
                ++failures;
                // 23 is the length of the suffix, its leading blank and the newline included, so
                // the reason must end the line. The position is at most the size of the text,
                // where compare is still valid.
                EXPECT_EQ(
                    result.err.compare(at + std::strlen(text), 23, " (too many open files)\n"), 0)
                    << result.err;
            }
        }
    }
    // Otherwise runs in which none of the messages appears would pass without having checked a
    // thing.
    EXPECT_GT(failures, 0) << "no limit made a file fail";
}

TEST_F(BadInput, DestinationThatIsAFileOrMissing) {
    const std::string program = FixedFormProgram(2);
    const fs::path source = Source("prog.f", program);
    const fs::path file = root / "plain";
    WriteFile(file, "not a folder\n");

    // A file named as the destination is a usage error, found before the run.
    for (const char* command : {"renumber", "split"}) {
        SCOPED_TRACE(command);
        const ProcessResult result =
            Run({command, "--yes", "--dest", file.string(), source.string()});
        // Status 2 stands for a usage error, in contrast to 3 for files that fail while the run is
        // going on.
        EXPECT_EQ(result.exit_status, 2) << result.err;
        EXPECT_TRUE(Contains(result.err, file.string() + ": is not a folder")) << result.err;
    }
    EXPECT_EQ(ReadFile(file), "not a folder\n");

    const fs::path missing = root / "missing";
    for (const char* command : {"renumber", "split"}) {
        SCOPED_TRACE(command);
        const ProcessResult result =
            Run({command, "--yes", "--dest", missing.string(), source.string()});
        EXPECT_EQ(result.exit_status, 2);
        // The message shows the folder with a slash at its end although the argument has none.
        EXPECT_TRUE(
            Contains(result.err, "Destination Folder (" + missing.string() + "/) does not exist !"))
            << result.err;
        EXPECT_FALSE(fs::exists(missing));
    }
    EXPECT_EQ(ReadFile(source), program);
}

// The destination is moved away just as the second file is opened.
TEST_F(BadInput, DestinationThatVanishesMidRun) {
    std::vector<fs::path> files;
    for (const char* name : {"a.f", "b.f", "c.f"}) {
        files.push_back(Source(name, FixedFormProgram(3)));
    }
    // The lambda lets `environment` be const though it is built in two steps: the fault, tied to
    // the path of b.f, and the folder that is to vanish.
    const std::vector<std::string> environment = [&] {
        std::vector<std::string> env = FaultEnvironment("vanish:open:1:" + files[1].string());
        env.push_back("VORNEL_FAULT_VANISH=" + dest.string());
        return env;
    }();
    const fs::path gone = root / "dest.gone";

    // The destination vanishes when b.f is opened: a moment of a run on one
    // job (with several, b.f is read before a.f's results are put in place).
    const ProcessResult renumber =
        Run({"renumber", "--yes", "--jobs", "1", "--dest", FolderArgument(dest), files[0].string(),
             files[1].string(), files[2].string()},
            environment);
    EXPECT_EQ(renumber.exit_status, 3) << renumber.err;
    // a.f is done by then; b.f and c.f both fail, since neither has a destination any more.
    EXPECT_TRUE(Contains(renumber.err, "1 Files Completed ! (Error on 2 files)")) << renumber.err;
    // Either message will do, as both mean that a file for b.f could not be made in the folder.
    EXPECT_TRUE(Contains(renumber.err, "Error: <<b.f>>\nDesination file cannot be created.") ||
                Contains(renumber.err, "Error: <<b.f>>\nOpen Error for Log File."))
        << renumber.err;
    EXPECT_TRUE(fs::exists(gone / "a.f"));

    // The split run needs a destination again, and dest.gone has to be free for the next move: a
    // folder cannot be renamed onto one that is not empty.
    fs::remove_all(gone);
    fs::create_directories(dest);
    const ProcessResult split =
        Run({"split", "--yes", "--jobs", "1", "--dest", FolderArgument(dest), files[0].string(),
             files[1].string(), files[2].string()},
            environment);
    EXPECT_EQ(split.exit_status, 3) << split.err;
    EXPECT_TRUE(Contains(split.err, "Error: b.f :\nLog file cannot be created.")) << split.err;
    EXPECT_TRUE(Contains(split.err, "Unable to make Destination Folder.")) << split.err;
    EXPECT_TRUE(Contains(split.err, "1 Files Completed ! (Error on 1 files)")) << split.err;
    EXPECT_TRUE(fs::exists(gone / "a" / "a.log"));
    for (const fs::path& file : files) {
        EXPECT_EQ(ReadFile(file), FixedFormProgram(3));
    }
}

TEST_F(BadInput, SameFileTwiceInTheList) {
    const std::string program = FixedFormProgram(3);
    const fs::path source = Source("twice.f", program);

    const ProcessResult once =
        Run({"renumber", "--yes", "--dest", FolderArgument(dest), source.string()});
    ASSERT_EQ(once.exit_status, 0) << once.err;
    const std::optional<std::string> renumbered = ReadFile(dest / "twice.f");
    ASSERT_TRUE(renumbered);

    // The second job would write the same output again: it is an error.
    const ProcessResult twice = Run(
        {"renumber", "--yes", "--dest", FolderArgument(dest), source.string(), source.string()});
    // twice.f is already in dest from the run before, and still one of the two jobs succeeds: it
    // is the repeat in the list that fails, not the existing output.
    EXPECT_EQ(twice.exit_status, 3) << twice.err;
    EXPECT_TRUE(Contains(twice.err, "1 Files Completed ! (Error on 1 files)"));
    EXPECT_EQ(ReadFile(dest / "twice.f"), renumbered);

    // In place: the second job finds twice.old and is refused before it
    // writes anything; it counts as an error.
    const ProcessResult in_place = Run({"renumber", "--yes", source.string(), source.string()});
    EXPECT_EQ(in_place.exit_status, 3) << in_place.err;
    EXPECT_TRUE(Contains(in_place.err, "1 Files Completed ! (Error on 1 files)"));
    EXPECT_TRUE(Contains(in_place.err, "twice.old exists")) << in_place.err;
    EXPECT_FALSE(fs::exists(sources / "twice.f$$"));
    EXPECT_EQ(ReadFile(source), renumbered);
    // Had the second job gone on, twice.old could hold text already renumbered, and the original
    // would be lost.
    EXPECT_EQ(ReadFile(sources / "twice.old"), program);

    const ProcessResult split =
        Run({"split", "--yes", "--dest", FolderArgument(dest), source.string(), source.string()});
    EXPECT_EQ(split.exit_status, 3) << split.err;
    EXPECT_TRUE(Contains(split.err, "1 Files Completed ! (Error on 1 files)"));
    EXPECT_TRUE(fs::exists(dest / "twice" / "S3.f"));
}

// Names given as typed, relative to the current directory.
TEST_F(BadInput, FileNamesWithSpacesNonAsciiAndLeadingDashes) {
    const std::string program = FixedFormProgram(2);
    // The literal is split after \xbc because the f that follows is a hex digit and would be read
    // as part of the escape. The two bytes are one non-ASCII letter in UTF-8.
    for (const std::string name : {"with space.f",
                                   "pr\xc3\xbc"
                                   "fung.f",
                                   "-dash.f"}) {
        SCOPED_TRACE(name);
        Source(name, program);
        // The run starts in `sources`, so the bare name finds the file, and "--" ends the options
        // so that -dash.f is read as a file name.
        const ProcessResult to_dest =
            Run({"renumber", "--yes", "--dest", FolderArgument(dest), "--", name}, {}, sources);
        EXPECT_EQ(to_dest.exit_status, 0) << to_dest.err;
        const std::optional<std::string> renumbered = ReadFile(dest / name);
        ASSERT_TRUE(renumbered);

        const ProcessResult in_place = Run({"renumber", "--yes", "--", name}, {}, sources);
        EXPECT_EQ(in_place.exit_status, 0) << in_place.err;
        const std::string old = fs::path(name).stem().string() + ".old";
        EXPECT_EQ(ReadFile(sources / name), renumbered);
        EXPECT_EQ(ReadFile(sources / old), program);

        // .old is no Fortran extension, so the form is given outright. The unit files take over
        // the extension of their source, hence S2.old.
        const ProcessResult split =
            Run({"split", "--yes", "--form", "fixed", "--dest", FolderArgument(dest), "--", old},
                {}, sources);
        EXPECT_EQ(split.exit_status, 0) << split.err;
        EXPECT_TRUE(fs::exists(dest / fs::path(name).stem() / "S2.old")) << split.err;
    }

    // A leading dash without "--" is taken as an option: a usage error, nothing touched.
    Source("-other.f", program);
    const ProcessResult dash = Run({"renumber", "--yes", "-other.f"}, {}, sources);
    EXPECT_EQ(dash.exit_status, 2) << dash.err;
    EXPECT_EQ(ReadFile(sources / "-other.f"), program);
    EXPECT_FALSE(fs::exists(sources / "-other.old"));
}

} // namespace
} // namespace vornel::robustness
