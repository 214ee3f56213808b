// The engine as an object: engines side by side on different files, the log
// that a job finds deleted, faults told apart, the in-place names, and the
// batch's lines appended to the open log.
#include "renumber/in_place_paths.h"
#include "renumber/renumber_engine.h"
#include "renumber/source_reader.h"
#include "tests/renumber/renumber_test_support.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <new>
#include <set>
#include <stdexcept>
#include <thread>

namespace vornel::renumber_test {
namespace {

using renumber::RenumberEngine;

// Runs renumber jobs in temporary folders and compares the result code, renumbered text and log
// that different routes give for the same source: small read windows against whole reading, memory
// against file, two threads against one. FileJob builds the job, the engine carries it out, and
// the log is read back from the output folder under this name. The EngineJob tests share one
// engine per test and leave its log open between jobs, so there the order of the jobs matters. The
// last tests call in_place_paths and SourceReader directly, without an engine.
const char* const LOG_NAME = "$_ERROR_$.log";

// A fixed-form program with many labels and references, long enough that
// two jobs at once overlap.
std::string busy_program(int labels) {
    // Each label is referred to once before its definition and once after it. For k = 1 the lines
    // are "IF (I .EQ. 1) GO TO 3", "    3 CONTINUE" and "WRITE (6, 3) I".
    std::vector<std::string> lines = {"      PROGRAM BUSY"};
    for (int k = 1; k <= labels; ++k) {
        const std::string label = std::to_string(k * 3);
        lines.push_back("      IF (I .EQ. " + std::to_string(k) + ") GO TO " + label);
        // The label is right-aligned in columns 1 to 5. It must not exceed five digits, or the
        // unsigned subtraction wraps; the largest count used here, 3000, ends at label 9000.
        lines.push_back(std::string(5 - label.size(), ' ') + label + " CONTINUE");
        lines.push_back("      WRITE (6, " + label + ") I");
    }
    lines.push_back("      END");
    return join_lines(lines);
}

struct EngineRun {
    int result = 0;
    std::string output;
    std::string log;
};

// The job of `source` into `out`.
struct FileJob {
    FileJob(const fs::path& source, const fs::path& out, SourceForm form = SourceForm::fixed)
        : source_path(source.string()), destination(out.string() + "/") {
        // The job is filled from the struct's own strings, which live as long as it does. A
        // temporary FileJob written inside a call lasts until that call has returned.
        job.source_path = source_path;
        job.destination_folder = destination;
        job.form = form;
    }
    std::string source_path;
    std::string destination;
    renumber::RenumberJob job;
};

// Closes the log before reading it, so that the text is complete. The engine can be passed in
// again afterwards; its next job opens a log anew.
EngineRun run_engine(RenumberEngine& engine, const fs::path& source, const fs::path& out) {
    EngineRun run;
    run.result = engine.renumber(FileJob(source, out).job);
    engine.close_log();
    run.output = read_file(out / source.filename());
    run.log = read_file(out / LOG_NAME);
    return run;
}

// Read in windows of a few bytes, every fixture (form feeds, CR line ends,
// byte-order marks, continuations and long lines among them) is renumbered
// into the file, log and result that reading it whole gives, plain and per
// unit.
TEST(RenumberEngine, TinyWindowsRenumberAsWholeReading) {
    TempFolder folder;
    std::vector<fs::path> sources;
    for (const auto& entry : fs::directory_iterator(VORNEL_RENUMBER_FIXTURES)) {
        sources.push_back(entry.path());
    }
    // Directory order is unspecified; sorting makes the runs and their traces come in the same
    // order everywhere.
    std::sort(sources.begin(), sources.end());
    // A wrong or nearly empty fixture folder would otherwise let the loops below pass without
    // checking much.
    ASSERT_GT(sources.size(), 10u);
    for (const fs::path& source : sources) {
        const SourceForm form = source.extension() == ".f90" ? SourceForm::free : SourceForm::fixed;
        for (const bool per_unit : {false, true}) {
            EngineRun whole;
            // The default window has to come first: its run fills `whole`, which the windows of 1
            // and 13 bytes are then compared with.
            for (const std::size_t window :
                 {fortran::DEFAULT_WINDOW_BYTES, std::size_t(1), std::size_t(13)}) {
                SCOPED_TRACE(source.filename().string() + (per_unit ? " per unit" : "") +
                             ", window " + std::to_string(window));
                const fs::path out = folder.path() / ("w" + std::to_string(window));
                // The plain and the per-unit round use the same folder for a window, so what the
                // earlier round wrote is removed first.
                fs::remove_all(out);
                fs::create_directory(out);
                renumber::RenumberSettings settings;
                settings.per_unit = per_unit;
                settings.window_bytes = window;
                RenumberEngine engine(settings);
                EngineRun run;
                run.result = engine.renumber(FileJob(source, out, form).job);
                engine.close_log();
                run.output = read_file(out / source.filename());
                run.log = read_file(out / LOG_NAME);
                // The output folder's name differs with the window (w1, w13), so where the log
                // mentions it a common word is put in its place. Otherwise equal logs would
                // compare as different.
                const std::string folder_text = out.string() + "/";
                for (std::size_t at = run.log.find(folder_text); at != std::string::npos;
                     at = run.log.find(folder_text, at)) {
                    run.log.replace(at, folder_text.size(), "OUT/");
                }
                if (window == fortran::DEFAULT_WINDOW_BYTES) {
                    whole = run;
                    // Guards the comparisons that follow: two empty logs would be equal too.
                    EXPECT_FALSE(whole.log.empty());
                } else {
                    EXPECT_EQ(run.result, whole.result);
                    EXPECT_EQ(run.output, whole.output);
                    EXPECT_EQ(run.log, whole.log);
                }
            }
        }
    }
}

// A text in memory is renumbered into the text, log and result that the
// same bytes give as a file, with and without truncation, plain and per
// unit; and so are the texts each result code stands for.  Nothing is
// written for it.
TEST(RenumberEngine, TextInMemoryRenumbersAsTheFile) {
    TempFolder folder;
    std::vector<std::pair<std::string, std::string>> sources; // name, text
    for (const auto& entry : fs::directory_iterator(VORNEL_RENUMBER_FIXTURES)) {
        sources.emplace_back(entry.path().filename().string(), read_file(entry.path()));
    }
    std::sort(sources.begin(), sources.end());
    // Small texts that bring about the result codes the fixtures may not reach. The length 14
    // given for wide.f is needed because the text holds zero bytes, at which a plain C string
    // would end.
    sources.insert(
        sources.end(),
        {
            {"duplicate.f", "   10 CONTINUE\n   10 CONTINUE\n"},
            {"undefined.f", "      GO TO 20\n   10 CONTINUE\n"},
            {"overflow.f", "   10 CONTINUE\n   20 CONTINUE\n   30 GO TO 10\n"},
            {"past_card.f", "   10 CONTINUE\n" + std::string(6, ' ') + std::string(80, 'X') + "\n"},
            {"wide.f", std::string("\xFF\xFE \0 \0E\0N\0D\0\n\0", 14)},
            {"includes.f", "      INCLUDE 'inc.f'\n   10 CONTINUE\n"},
            {"empty.f", ""},
        });
    fs::create_directory(folder.path() / "src");
    // Stands beside the sources, so that the INCLUDE line of includes.f finds a text with a label
    // in it. The run in memory is told the same folder through source_folder.
    write_file(folder.path() / "src" / "inc.f", "   77 CONTINUE\n");
    std::set<int> results;
    for (const auto& [name, text] : sources) {
        const fs::path source = folder.path() / "src" / name;
        write_file(source, text);
        const SourceForm form =
            fs::path(name).extension() == ".f90" ? SourceForm::free : SourceForm::fixed;
        for (const bool per_unit : {false, true}) {
            for (const bool truncate : {true, false}) {
                SCOPED_TRACE(name + (per_unit ? " per unit" : "") +
                             (truncate ? "" : ", columns kept"));
                renumber::RenumberSettings settings = numbered_from(90000, 3, true, truncate);
                if (name == "overflow.f") {
                    // Starts so high that the third label overflows: 10 becomes 99990, 20 becomes
                    // 99995, and 30 would become 100000, which has six digits.
                    settings = numbered_from(99990, 5, true, truncate);
                }
                settings.per_unit = per_unit;
                const fs::path out = folder.path() / "out";
                fs::remove_all(out);
                fs::create_directory(out);
                EngineRun file;
                {
                    // No close_log is called here; the block ends the engine's life before its log
                    // is read.
                    RenumberEngine engine(settings);
                    file.result = engine.renumber(FileJob(source, out, form).job);
                }
                file.log = read_file(out / LOG_NAME);
                // The renumbered text may stand under the source's own name or, as after an
                // overflow, under its stem with .f$$ (overflow.f$$). If neither file exists, the
                // output stays empty, and the run in memory must then give an empty text as well.
                for (const char* written : {"", ".f$$"}) {
                    const fs::path path =
                        out / (written[0] == '\0' ? name : source.stem().string() + written);
                    if (fs::exists(path)) {
                        file.output = read_file(path);
                    }
                }

                RenumberEngine engine(settings);
                const std::string source_text = source.string();
                const std::string source_folder = (folder.path() / "src").string() + "/";
                EngineRun memory;
                memory.result =
                    engine.renumber_text({source_text, text, form, source_folder}, memory.output);
                // Takes the place of the log file: the text must equal, byte for byte, what the
                // file job wrote to its log.
                memory.log = engine.take_log_text();
                EXPECT_EQ(memory.result, file.result);
                results.insert(memory.result);
                EXPECT_EQ(memory.output, file.output);
                EXPECT_EQ(memory.log, file.log);
                // The check for labels per unit must also agree between memory and file. A new
                // engine answers for the file, so nothing left from the job above can influence
                // it.
                EXPECT_EQ(engine.labels_fit_per_unit({source_text, text, form, source_folder}),
                          RenumberEngine(settings).labels_fit_per_unit(source_text, form));
            }
        }
    }
    // Compares the whole set, so the sources together must reach each of these codes and no other
    // one. A text that stops bringing about its code fails here even if file and memory still
    // agree.
    EXPECT_EQ(results,
              (std::set<int>{RENUMBER_OK, RENUMBER_DUPLICATE_LABEL, RENUMBER_LABEL_OVERFLOW,
                             RENUMBER_UNDEFINED_LABEL, RENUMBER_NOT_SINGLE_BYTE_TEXT,
                             RENUMBER_TEXT_PAST_CARD, RENUMBER_LABELS_IN_INCLUDED_TEXT}));
    // Only src and out may stand in the folder; a file that the run in memory left beside them
    // would raise the count.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 2);
}

// Each engine first runs alone to give the text to compare with, then both run at the same time
// for three rounds. The engines are reused throughout, so the test also fails if one job leaves
// something behind that changes the next.
TEST(RenumberEngine, TwoEnginesAtOnceWriteWhatEachWritesAlone) {
    TempFolder folder;
    const fs::path first = folder.path() / "first.f";
    const fs::path second = folder.path() / "second.f";
    write_file(first, busy_program(3000));
    write_file(second, busy_program(2000));
    for (const char* out : {"seq1", "seq2", "par1", "par2"}) {
        fs::create_directory(folder.path() / out);
    }
    renumber::RenumberSettings settings_a = numbered_from(100, 10);
    renumber::RenumberSettings settings_b = numbered_from(7, 3);
    // Room for all labels of both programs, 3000 and 2000. The highest new numbers are 100 + 2999
    // * 10 = 30090 and 7 + 1999 * 3 = 6004, so neither overflows.
    settings_a.max_labels = 5000;
    settings_b.max_labels = 5000;
    RenumberEngine engine_a(settings_a);
    RenumberEngine engine_b(settings_b);
    const EngineRun alone_a = run_engine(engine_a, first, folder.path() / "seq1");
    const EngineRun alone_b = run_engine(engine_b, second, folder.path() / "seq2");
    ASSERT_EQ(alone_a.result, RENUMBER_OK);
    ASSERT_EQ(alone_b.result, RENUMBER_OK);

    for (int round = 0; round < 3; ++round) {
        EngineRun together_a;
        EngineRun together_b;
        // Each thread writes only its own EngineRun and folder; the results are read after both
        // joins.
        std::thread thread_a(
            [&] { together_a = run_engine(engine_a, first, folder.path() / "par1"); });
        std::thread thread_b(
            [&] { together_b = run_engine(engine_b, second, folder.path() / "par2"); });
        thread_a.join();
        thread_b.join();
        EXPECT_EQ(together_a.result, RENUMBER_OK);
        EXPECT_EQ(together_b.result, RENUMBER_OK);
        // Compared inside EXPECT_TRUE so that a failure does not print thousands of lines.
        EXPECT_TRUE(together_a.output == alone_a.output);
        EXPECT_TRUE(together_b.output == alone_b.output);
        // In the second and third round par1 already holds a log. The logs are equal only if a job
        // after close_log starts a new one instead of adding to the old.
        EXPECT_TRUE(together_a.log == alone_a.log);
        EXPECT_TRUE(together_b.log == alone_b.log);
    }
}

// One engine and its open log for several jobs into the same folder. Nothing closes the log
// between jobs, so a test sees how the engine treats a log that was moved, deleted or added to in
// the meantime.
class EngineJob : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(out());
        write_file(folder_.path() / "a.f", "   10 CONTINUE\n      GO TO 10\n      END\n");
        write_file(folder_.path() / "b.f", "   20 CONTINUE\n");
    }
    void TearDown() override { engine_.close_log(); }
    fs::path out() const { return folder_.path() / "out"; }
    int job(const char* name) {
        return engine_.renumber(FileJob(folder_.path() / name, out()).job);
    }
    // Reads the file while the engine may still have it open, so a job's lines must have reached
    // the file when the job returns. Line ends are brought to LF to let the expected texts use \n
    // on every platform.
    std::string log() const { return test_support::lf_line_ends(read_file(out() / LOG_NAME)); }

    // Declared before engine_ and therefore destroyed after it: the folder outlives the engine
    // that writes into it.
    TempFolder folder_;
    RenumberEngine engine_;
};

// The second job must not go on writing to the deleted file. It makes a new log that holds its own
// lines only, the first job's being lost with the old file.
TEST_F(EngineJob, LogDeletedBetweenJobsIsMadeAgain) {
    ASSERT_EQ(job("a.f"), RENUMBER_OK);
    fs::remove(out() / LOG_NAME);
    ASSERT_EQ(job("b.f"), RENUMBER_OK);
    ASSERT_TRUE(fs::exists(out() / LOG_NAME));
    EXPECT_EQ(log().find("a.f =========="), std::string::npos);
    EXPECT_NE(log().find("b.f =========="), std::string::npos);
    EXPECT_NE(log().find("*** Successfully Completed ***"), std::string::npos);
}

// Where a renamed file stays attached to an open stream, the second job's lines would follow it to
// kept.log. They must go to a new file under the log's usual name.
TEST_F(EngineJob, LogMovedAwayBetweenJobsKeepsTheFirstJobOnly) {
    ASSERT_EQ(job("a.f"), RENUMBER_OK);
    fs::rename(out() / LOG_NAME, folder_.path() / "kept.log");
    ASSERT_EQ(job("b.f"), RENUMBER_OK);
    const std::string kept = read_file(folder_.path() / "kept.log");
    EXPECT_NE(kept.find("a.f =========="), std::string::npos);
    EXPECT_EQ(kept.find("b.f =========="), std::string::npos);
    EXPECT_NE(log().find("b.f =========="), std::string::npos);
}

TEST_F(EngineJob, AnExceptionInAJobIsAnInternalErrorLoggedWithItsLine) {
    engine_.set_line_hook([](int line_number) {
        if (line_number == 2) {
            throw std::logic_error("broken rule");
        }
    });
    EXPECT_EQ(job("a.f"), RENUMBER_INTERNAL_ERROR);
    EXPECT_NE(
        log().find(
            "a.f ==========\n\n*** Internal Error (broken rule) at Source Line (    2) ***\n"),
        std::string::npos)
        << log();
    // The engine goes on with the next job as usual.
    engine_.set_line_hook(nullptr);
    EXPECT_EQ(job("b.f"), RENUMBER_OK);
    EXPECT_NE(log().find("*** Successfully Completed ***"), std::string::npos);
}

// Only std::bad_alloc counts as lack of memory. std::length_error, though containers throw it for
// impossible sizes, is an internal error, and so is a thrown int, which has no what() and is
// logged as an unknown exception.
TEST_F(EngineJob, OnlyLackOfMemoryIsNoMemory) {
    engine_.set_line_hook([](int) { throw std::bad_alloc(); });
    EXPECT_EQ(job("a.f"), RENUMBER_NO_MEMORY);
    engine_.set_line_hook([](int) { throw std::length_error("too long"); });
    EXPECT_EQ(job("a.f"), RENUMBER_INTERNAL_ERROR);
    engine_.set_line_hook([](int) { throw 42; });
    EXPECT_EQ(job("a.f"), RENUMBER_INTERNAL_ERROR);
    EXPECT_NE(log().find("*** Internal Error (unknown exception) at Source Line (    1) ***"),
              std::string::npos);
}

TEST_F(EngineJob, AppendedLinesFollowTheJobsLines) {
    // Before the first job no log is open, and the call reports that by returning false.
    EXPECT_FALSE(engine_.append_to_log({"nothing open"}));
    ASSERT_EQ(job("a.f"), RENUMBER_OK);
    // The empty string becomes a blank line, which is why the expected tail ends in two line ends.
    EXPECT_TRUE(engine_.append_to_log({"checked: same program", ""}));
    const std::string text = log();
    const std::string tail = "*** Successfully Completed ***\nchecked: same program\n\n";
    // Without this check a shorter log would make the subtraction wrap and substr throw, hiding
    // the real difference.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST(InPlacePaths, ScratchAndOldNamesBesideTheSource) {
    struct Case {
        const char* source;
        const char* scratch;
        const char* old;
    };
    // The extension is replaced whatever its length, and a name without one gets the new ending
    // added. The dot in the folder v1.2 must not be taken for the start of an extension, and a
    // bare name stays without a folder.
    const Case cases[] = {
        {"/src/prog.for", "/src/prog.f$$", "/src/prog.old"},
        {"prog.f", "prog.f$$", "prog.old"},
        {"/src/v1.2/lib.f90", "/src/v1.2/lib.f$$", "/src/v1.2/lib.old"},
        {"/src/noext", "/src/noext.f$$", "/src/noext.old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const InPlacePaths names = in_place_paths(c.source);
        EXPECT_EQ(names.scratch, c.scratch);
        EXPECT_EQ(names.old, c.old);
    }
}

TEST(SourceReaderInMemory, ReadsEveryLineEndAndRewinds) {
    // The text holds all three line ends and a last line without one. CR LF must count as one end,
    // or an empty line would appear between A and B.
    renumber::SourceReader reader(std::string("A\r\nB\rC\nD", 8));
    std::vector<std::string> lines;
    for (int pass = 0; pass < 2; ++pass) {
        std::string line;
        while (reader.read_source_line(line) == renumber::ReadResult::line) {
            lines.push_back(line);
        }
        ASSERT_TRUE(reader.rewind());
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"A", "B", "C", "D", "A", "B", "C", "D"}));
    // Reported from the first line alone; the later CR and LF do not change it, nor do two passes.
    EXPECT_EQ(reader.first_line_end(), "\r\n");
}

// A file is read for two passes: one of up to 1 MiB comes again from the
// buffer, which grows behind its first block, a longer one from the file.
// Both passes give the same lines, the byte-order mark stepped over, in every
// line end (LF, CR LF, a lone CR), also where a line ends just at, or runs
// over, the end of a block or of the buffer.
TEST(SourceReaderFile, RewindGivesTheSameLinesAtEverySize) {
    const size_t block = 1 << 16;
    struct Case {
        const char* name;
        size_t size; // of the text, the mark included
    };
    const Case cases[] = {
        {"empty", 0},
        {"small", 300},
        {"one block less one", block - 1},
        {"one block", block},
        {"one block and one", block + 1},
        {"several blocks", 3 * block + 17},
        {"the largest held whole", 16 * block},
        {"one more than that", 16 * block + 1},
        {"several buffers", 40 * block + 5},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.size == 0 ? "" : "\xEF\xBB\xBF";
        std::vector<std::string> expected;
        // Builds lines of varying length until the text has exactly the wanted size, so that line
        // ends fall at many different places relative to the blocks. `expected` gets each line
        // without its end and without the byte-order mark.
        for (int k = 0; text.size() < c.size; ++k) {
            std::string line = "      X" + std::to_string(k) + " = " + std::string(k % 70, 'Y');
            // The last line is cut to the bytes that are left; it then has no line end.
            line.resize(std::min(line.size(), c.size - text.size()));
            text += line;
            expected.push_back(line);
            if (text.size() < c.size) {
                // CR LF, LF and CR take turns. A lone CR cannot merge with what follows, since
                // each line begins with a blank.
                text += k % 3 == 0 ? "\r\n" : k % 3 == 1 ? "\n" : "\r";
                if (text.size() > c.size) {
                    text.resize(c.size); // the last line ends in a lone CR
                }
            }
        }
        // The cases are about exact block edges, so a size off by one byte would test something
        // else.
        ASSERT_EQ(text.size(), c.size);
        const auto path = folder / (std::string(c.name) + ".f");
        write_file(path, text);
        // Lines as copies, and as views of the read buffer (lines across a
        // block's end, and a last line without a line end, are copied).
        for (const bool as_view : {false, true}) {
            SCOPED_TRACE(as_view ? "views" : "copies");
            renumber::SourceReader reader;
            ASSERT_TRUE(reader.open(path.string()));
            EXPECT_EQ(reader.has_byte_order_mark(), c.size > 0);
            for (int pass = 0; pass < 2; ++pass) {
                SCOPED_TRACE(pass);
                std::vector<std::string> lines;
                std::string storage;
                std::string_view view;
                while ((as_view ? reader.read_source_line(view, storage)
                                : reader.read_source_line(storage)) == renumber::ReadResult::line) {
                    // Copied at once, because the view need not outlast the next read.
                    lines.emplace_back(as_view ? view : std::string_view(storage));
                }
                EXPECT_EQ(lines, expected);
                ASSERT_TRUE(reader.rewind());
                EXPECT_EQ(reader.has_byte_order_mark(), c.size > 0);
            }
            EXPECT_EQ(reader.first_line_end(), c.size > 0 ? "\r\n" : "\n");
        }
    }
}

} // namespace
} // namespace vornel::renumber_test
