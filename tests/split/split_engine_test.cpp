// The engine as an object: engines that share nothing, line ends of every
// kind, encodings, and faults of the engine told apart from lack of memory.
#include "split/source_lines.h"
#include "split/split_engine.h"
#include "tests/split/split_test_files.h"

#include <gtest/gtest.h>
#include <new>
#ifdef __linux__
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace vornel;
using namespace vornel::split;
using namespace vornel::split_test;
using vornel::fortran::DEFAULT_WINDOW_BYTES;

// Every file of a folder with its text, in name order; the folder's own path
// (in the log) reads "FOLDER/".
std::vector<std::pair<std::string, std::string>> folder_contents(const fs::path& folder) {
    // Joining an empty name gives the path its closing separator, so the replacement takes the
    // separator along with the folder.
    const std::string path = (folder / "").string();
    std::vector<std::pair<std::string, std::string>> contents;
    for (const std::string& name : file_names(folder)) {
        std::string text = read_file(folder / name);
        // Logs name unit files by full path. Without this replacement, two folders with the same
        // units would never compare equal.
        for (std::size_t at = text.find(path); at != std::string::npos; at = text.find(path, at)) {
            text.replace(at, path.size(), "FOLDER/");
        }
        contents.emplace_back(name, text);
    }
    return contents;
}

// A source of `units` units, half of them unnamed, so that the counters matter.
std::string many_units(int units, const std::string& tag) {
    std::string text;
    for (int i = 0; i < units; ++i) {
        // An even i gives a main program without a header, an odd one a named subroutine:
        // many_units(400, "a") holds 200 unnamed units and a1, a3 up to a399.
        text += i % 2 == 0 ? "x = " + std::to_string(i) + "\nend\n"
                           : "subroutine " + tag + std::to_string(i) + "\nend\n";
    }
    return text;
}

// Each source is split twice by one engine, first with the engines run one after the other, then
// with each on a thread of its own. A name counter shared between engines would show as differing
// file names or logs.
TEST(SplitEngine, EnginesOnTwoThreadsWriteWhatSequentialRunsWrite) {
    TempFolder root;
    const std::string sources[] = {many_units(400, "a"), many_units(300, "b")};
    for (int i = 0; i < 2; ++i) {
        write_file(root.path() / ("s" + std::to_string(i) + ".f90"), sources[i]);
        for (const char* run : {"seq", "par"}) {
            // These folders are made before any thread starts; a thread then adds only the pass
            // folders below its own source's number.
            fs::create_directories(root.path() / run / std::to_string(i));
        }
    }
    const auto split_twice = [&](SplitEngine& engine, int i, const char* run) {
        for (int pass = 0; pass < 2; ++pass) {
            // Each pass has a folder of its own, so names used in the first pass are not taken in
            // the second.
            const fs::path folder = root.path() / run / std::to_string(i) / std::to_string(pass);
            fs::create_directories(folder);
            EXPECT_EQ(engine.split_source_file(
                          (root.path() / ("s" + std::to_string(i) + ".f90")).string(),
                          (folder / "").string(), SourceForm::free),
                      SPLIT_OK);
        }
    };
    {
        SplitEngine first, second;
        split_twice(first, 0, "seq");
        split_twice(second, 1, "seq");
    }
    {
        SplitEngine first, second;
        // The lambdas hold the engines by reference, so both joins must come before the end of
        // this block, where the engines are destroyed.
        std::thread a([&] { split_twice(first, 0, "par"); });
        std::thread b([&] { split_twice(second, 1, "par"); });
        a.join();
        b.join();
    }
    for (int i = 0; i < 2; ++i) {
        for (const char* pass : {"0", "1"}) {
            SCOPED_TRACE(std::to_string(i) + "/" + pass);
            const auto sequential = folder_contents(root.path() / "seq" / std::to_string(i) / pass);
            EXPECT_EQ(folder_contents(root.path() / "par" / std::to_string(i) / pass), sequential);
            // Two empty folders would compare equal too. The sources hold 400 and 300 units, so
            // more than 100 files shows that the split took place.
            EXPECT_GT(sequential.size(), 100u);
        }
    }
    // The second job of an engine counts from the first name of its own folder.
    EXPECT_TRUE(fs::exists(root.path() / "seq" / "0" / "1" / "main0001.f90"));
    // The first source has 200 unnamed units. A counter carried over from the first pass would
    // start this folder at main0201.
    EXPECT_FALSE(fs::exists(root.path() / "seq" / "0" / "1" / "main0201.f90"));
}

// Read in windows of a few bytes, every fixture and a source of many units
// (CR LF and CR line ends among them) is split into the files, logs and
// counts that reading it whole gives.
TEST(SplitEngine, TinyWindowsSplitAsWholeReading) {
    TempFolder root;
    std::vector<fs::path> sources;
    for (const std::string& name : file_names(SPLIT_FIXTURES_DIR)) {
        // The size test comes first because size() - 2 is unsigned and would wrap round for a
        // one-letter name. Headers are left out as they are not sources to split.
        if (name.size() > 2 && name.substr(name.size() - 2) != ".h") {
            sources.push_back(fs::path(SPLIT_FIXTURES_DIR) / name);
        }
    }
    std::string mixed = many_units(20, "m");
    // The search goes on 90 bytes after each change, so the LF of a new CR LF is not found again
    // and most ends stay LF. Here the LF at 51 becomes CR, the one at 146 becomes CR LF and the
    // one at 237 becomes CR. At the end find gives npos, which is not below the size.
    for (std::size_t at = mixed.find('\n', 40); at < mixed.size(); at = mixed.find('\n', at + 90)) {
        mixed.replace(at, 1, at % 2 == 0 ? "\r\n" : "\r");
    }
    write_file(root.path() / "mixed.f90", mixed);
    sources.push_back(root.path() / "mixed.f90");
    // With a fixtures folder that is almost empty the loop below would pass while checking next to
    // nothing.
    ASSERT_GT(sources.size(), 10u);
    for (const fs::path& source : sources) {
        // The comparison heeds letter case: only a lower-case ".f" is read as fixed form here.
        const SourceForm form = source.extension() == ".f" ? SourceForm::fixed : SourceForm::free;
        std::vector<std::pair<std::string, std::string>> whole;
        int whole_result = 0;
        // The default window must come first, since its result and files are what the windows of 1
        // and 13 bytes are compared with.
        for (std::size_t window : {DEFAULT_WINDOW_BYTES, std::size_t(1), std::size_t(13)}) {
            SCOPED_TRACE(source.filename().string() + ", window " + std::to_string(window));
            const fs::path folder = root.path() / ("w" + std::to_string(window)) / "";
            // The folder is used again for the next source, whose contents must not include the
            // units of the one before.
            fs::remove_all(folder);
            fs::create_directories(folder);
            split::SplitSettings settings;
            settings.window_bytes = window;
            SplitEngine engine(settings);
            const int result = engine.split_source_file(source.string(), folder.string(), form);
            auto contents = folder_contents(folder);
            if (window == DEFAULT_WINDOW_BYTES) {
                whole = std::move(contents);
                whole_result = result;
                EXPECT_FALSE(whole.empty());
            } else {
                EXPECT_EQ(result, whole_result);
                EXPECT_EQ(contents, whole);
            }
        }
    }
}

#ifdef __linux__
// A source far larger than the window is split in memory bounded by the
// window, not by the source: a child splits 96 MB of one unit read in 1 MB
// windows, and its peak resident size stays well below the source's size.
TEST(SplitEngine, LargeSourceIsSplitInBoundedMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's own memory hides the engine's, and it is slow here";
#endif
    TempFolder root;
    const fs::path source = root.path() / "big.f";
    // A statement, its continuation with a mark in column 6, and a comment. None of them is an
    // END, so however often they repeat they stay one unit.
    const std::string body = "      X = X + 1.0\n     +      + 2.0\nC     A COMMENT\n";
    constexpr std::size_t SOURCE_BYTES = std::size_t(96) << 20;
    {
        std::string text = "      SUBROUTINE BIG\n";
        text.reserve(SOURCE_BYTES + body.size());
        while (text.size() < SOURCE_BYTES) {
            text += body;
        }
        text += "      END\n";
        write_file(source, text);
    }
    const fs::path folder = root.path() / "units" / "";
    fs::create_directories(folder);
    // Peak resident size is a high-water mark that does not fall again. A child of its own keeps
    // the memory used by this test's set-up and by earlier tests out of the measurement.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        split::SplitSettings settings;
        settings.window_bytes = std::size_t(1) << 20;
        SplitEngine engine(settings);
        // _exit ends the child at once: it neither goes on into the rest of the test nor runs
        // destructors on its copies of the parent's objects, such as root.
        _exit(engine.split_source_file(source.string(), folder.string(), SourceForm::fixed) ==
                      SPLIT_OK
                  ? 0
                  : 1);
    }
    int status = 0;
    rusage usage{};
    // wait4 gives the usage of this one child, where getrusage would add up all children waited
    // for.
    ASSERT_EQ(wait4(child, &status, 0, &usage), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Equal sizes can be expected because the source has no tabs or trailing blanks, which a split
    // may rewrite.
    EXPECT_EQ(fs::file_size(folder / "BIG.f"), fs::file_size(source));
    const long peak_mb = usage.ru_maxrss / 1024; // kB on Linux
    EXPECT_LT(peak_mb, 40);
}
#endif

TEST(SourceLines, EveryLineEndInMemory) {
    struct LineEndCase {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
        std::string first_line_end;
    };
    // Two CRs end two lines, hence the empty line in the third case, unless an LF follows: then CR
    // CR LF is a single end and is reported as CR LF. Text with a NUL needs its length given, as a
    // plain literal would stop at the NUL.
    const LineEndCase cases[] = {
        {"LF", "a\nb\n", {"a", "b"}, "\n"},
        {"CR LF", "a\r\nb", {"a", "b"}, "\r\n"},
        {"lone CR", "a\rb\r\rc\r", {"a", "b", "", "c"}, "\r"},
        {"CR CR LF is one line end", "a\r\r\nb\r\r\n", {"a", "b"}, "\r\n"},
        {"NUL kept", std::string("a\0b\n", 4), {std::string("a\0b", 3)}, "\n"},
    };
    for (const LineEndCase& c : cases) {
        SCOPED_TRACE(c.name);
        SourceLines source(c.text);
        // This reads the source to its end, so it must come before the check of line_number(),
        // which then equals the count of lines read.
        EXPECT_EQ(lines_copied(source), c.lines);
        EXPECT_EQ(source.first_line_end(), c.first_line_end);
        EXPECT_EQ(source.line_number(), c.lines.size());
    }
}

// A split of a file in the source's folder, through an engine of its own.
class EngineJob : public ::testing::Test {
protected:
    // Further calls within a test use the same engine and the same unit folder, so the later job
    // meets the files of the earlier one.
    int split(const std::string& text, const std::string& name = "prog.f90",
              SourceForm form = SourceForm::free) {
        source = root.path() / name;
        write_file(source, text);
        fs::create_directories(units_path());
        return engine.split_source_file(source.string(), (units_path() / "").string(), form);
    }
    fs::path units_path() const { return root.path() / "prog"; }
    std::string unit(const std::string& file) const { return (units_path() / file).string(); }
    // The name is fixed, so this serves only sources whose name without extension is "prog".
    std::string log() const {
        return test_support::lf_line_ends(read_file(units_path() / "prog.log"));
    }
    std::string unit_text(const std::string& file) const { return read_file(units_path() / file); }

    // Declared before the engine, so it is destroyed after it.
    TempFolder root;
    fs::path source;
    SplitEngine engine;
};

// Fault: a file with old Macintosh line ends was one line, one unit.
TEST_F(EngineJob, LoneCarriageReturnsEndLines) {
    ASSERT_EQ(split("      subroutine a\r      x = 1\r      end\rC next\r      subroutine b\r"
                    "      end\r",
                    "prog.f", SourceForm::fixed),
              SPLIT_OK);
    EXPECT_EQ(log(),
              " " + unit("a.f") + "\n " + unit("b.f") + "\n *** Sucessfully Completed ***\n");
    EXPECT_EQ(unit_text("a.f"), "      subroutine a\r      x = 1\r      end\r");
    EXPECT_EQ(unit_text("b.f"), "C next\r      subroutine b\r      end\r");
}

// In fixed form a C marks a comment only in column 1. Were the three bytes of the mark counted,
// the C would stand in column 4 and the line would be read as a statement.
TEST_F(EngineJob, ByteOrderMarkIsSkippedForReadingAndKeptInTheFirstUnit) {
    const std::string bom = "\xEF\xBB\xBF";
    ASSERT_EQ(split(bom + "C a comment, not a statement\n      subroutine a\n      end\n"
                          "      subroutine b\n      end\n",
                    "prog.f", SourceForm::fixed),
              SPLIT_OK);
    EXPECT_EQ(unit_text("a.f"),
              bom + "C a comment, not a statement\n      subroutine a\n      end\n");
    EXPECT_EQ(unit_text("b.f"), "      subroutine b\n      end\n");

    // The first line's header is read past the mark.
    ASSERT_EQ(split(bom + "module m\nend module\n"), SPLIT_OK);
    EXPECT_EQ(unit_text("m.f90"), bom + "module m\nend module\n");
}

TEST_F(EngineJob, WideTextIsRefusedAndLeftAsItIs) {
    const std::string utf16 = std::string("\xFF\xFE", 2) + std::string("e\0n\0d\0\n\0", 8);
    // These are the four characters of "end" and a line end, each followed by a NUL. NUL bytes
    // alone do not get a source refused: BinaryTextWithNulBytesLosesNothing splits text that holds
    // them.
    const std::string utf16_without_mark = std::string("e\0n\0d\0\n\0", 8);
    for (const std::string& text : {utf16, utf16_without_mark}) {
        EXPECT_EQ(split(text), SPLIT_SOURCE_NOT_TEXT);
        EXPECT_EQ(read_file(source), text);
        EXPECT_EQ(log(), " *** " + source.string() +
                             " : not single-byte text (UTF-16 or UTF-32); nothing split ***\n");
        EXPECT_EQ(file_names(units_path()), std::vector<std::string>{"prog.log"});
    }
}

TEST(SplitEngineFaults, OnlyLackOfMemoryIsReportedAsSuch) {
    TempFolder root;
    write_file(root.path() / "prog.f90", "subroutine a\nend\nsubroutine b\nx = 1\nend\n");
    const std::string units = (root.path() / "").string();
    {
        SplitEngine engine({}, [](std::size_t line) {
            if (line == 4) {
                throw std::logic_error("broken invariant");
            }
        });
        EXPECT_EQ(
            engine.split_source_file((root.path() / "prog.f90").string(), units, SourceForm::free),
            SPLIT_INTERNAL_ERROR);
        EXPECT_EQ(test_support::lf_line_ends(read_file(root.path() / "prog.log")),
                  " " + units + "a.f90\n *** Internal error at line 4 of " +
                      (root.path() / "prog.f90").string() + ": broken invariant ***\n");
    }
    {
        // The same folder is used again, yet a.f90 keeps its name and the log holds this run's
        // lines only: the earlier run's files do not count as taken.
        SplitEngine engine({}, [](std::size_t line) {
            if (line == 4) {
                throw std::bad_alloc();
            }
        });
        EXPECT_EQ(
            engine.split_source_file((root.path() / "prog.f90").string(), units, SourceForm::free),
            SPLIT_UNIT_FILE_NOT_WRITTEN);
        EXPECT_EQ(test_support::lf_line_ends(read_file(root.path() / "prog.log")),
                  " " + units + "a.f90\n *** " + units + "b.f90 : Unable to write ***\n");
    }
}

} // namespace
