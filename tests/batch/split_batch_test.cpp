/*
 * Checks the batch run that splits Fortran sources into a unit folder for each: where that folder
 * goes, what is shown, recorded and counted, and what ends a run early. A test puts sources and a
 * destination into host, may script the engine through result and after_call, calls RunSplitBatch,
 * and then compares the captured engine calls, the messages and the outcome. Captured calls and
 * messages add up from run to run, so a test with several runs either clears them between runs or
 * counts the sum.
 */
#include "batch/split_batch.h"
#include "batch_fixture.h"

namespace vornel::testing {
namespace {

class SplitBatchTest : public BatchTest {
protected:
    // The base fixture is set up first because folder() comes from it and both directories must
    // exist before a test body runs.
    void SetUp() override {
        BatchTest::SetUp();
        src = folder("src");
        out = folder("out");
    }
    // Both paths end in a slash, so tests append file and folder names directly; the case that
    // needs the bare path cuts off the last character.
    std::string src;
    std::string out;
};

TEST_F(SplitBatchTest, UnitFolderInTheDestinationOrBesideTheSource) {
    // A second name for the source folder, so that one case reaches it by a path whose text
    // differs from src.
    std::filesystem::create_directory_symlink(root / "src", root / "link");
    const struct {
        std::string destination;
        std::string unit_folder;
    } cases[] = {
        {"", src + "prog/"},
        {out, out + "prog/"},
        {" " + out.substr(0, out.size() - 1) + " ", out + "prog/"},
        {src, src + "prog/"},
        {src + "./", src + "prog/"},
        {path("link"), src + "prog/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("[" + c.destination + "]");
        engines().split_calls.clear();
        host.destination = c.destination;
        host.items = {src + "prog.f90"};
        outcome = RunSplitBatch(host, session);
        ASSERT_EQ(engines().split_calls.size(), 1u);
        EXPECT_EQ(engines().split_calls[0].unit_folder, c.unit_folder);
        EXPECT_TRUE(std::filesystem::is_directory(c.unit_folder));
        EXPECT_EQ(engines().split_calls[0].form, FREE_FORM);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].text, "1 Files Completed ! (Error on 0 files)");
        host.messages.clear();
        // Four of the cases share src/prog/ and two share out/prog/. Removing the folder makes the
        // directory check of the next case prove a new creation, not a leftover.
        std::filesystem::remove_all(c.unit_folder);
    }
}

// Names that would give no folder of their own: dots only (the folder
// itself or the one above) or no extension (the file itself).
TEST_F(SplitBatchTest, NamesWithoutAUsableBaseNameGetAFolderOfTheirOwn) {
    const struct {
        const char* name;
        const char* folder;
    } cases[] = {
        {".f", ".f.units/"},         {"..f90", "..f90.units/"},
        {"...f90", "...f90.units/"}, {"makefile", "makefile.units/"},
        {"prog.f", "prog/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The source is really on disk, so beside it a folder called just "makefile" could not be
        // created.
        write_file(src + c.name, "      END\n");
        host.items = {src + c.name};
        // The fallback name depends on the file name alone: the same folder name is expected under
        // out and beside the source.
        for (const std::string& destination : {out, std::string()}) {
            host.destination = destination;
            engines().split_calls.clear();
            outcome = RunSplitBatch(host, session);
            ASSERT_EQ(engines().split_calls.size(), 1u);
            const std::string parent = destination.empty() ? src : out;
            EXPECT_EQ(engines().split_calls[0].unit_folder, parent + c.folder);
            EXPECT_TRUE(std::filesystem::is_directory(parent + c.folder));
        }
    }
}

// An existing folder is used again by a later run; within one run a second
// source with the same unit folder is an error and is not split.
// The record of a failed split holds the engine's own code, whatever the
// message says: text that is not single-byte is shown as "Conversion Error."
// and recorded as -8.
TEST_F(SplitBatchTest, EachFileEndsWithItsRecord) {
    host.destination = out;
    host.items = {src + "a.f90", src + "b.f90", src + "c.f90"};
    engines().result = [&](const std::string& p) {
        // b.f90 fails with the not-text code, c.f90 with -4, and a.f90 succeeds with 0.
        return p == src + "b.f90" ? SPLIT_SOURCE_NOT_TEXT : p == src + "c.f90" ? -4 : 0;
    };
    outcome = RunSplitBatch(host, session);
    ASSERT_EQ(host.records.size(), 3u);
    EXPECT_EQ(host.records[0].result, FileResult::completed);
    EXPECT_EQ(host.records[0].code, std::optional<int>(0));
    EXPECT_TRUE(host.records[0].diagnostics.empty());
    const FileRecord& wide = host.records[1];
    EXPECT_EQ(wide.result, FileResult::refused);
    EXPECT_EQ(wide.code, std::optional<int>(SPLIT_SOURCE_NOT_TEXT));
    ASSERT_EQ(wide.messages.size(), 1u);
    EXPECT_EQ(wide.messages[0], "Error: b.f90 :\nConversion Error.");
    ASSERT_EQ(wide.diagnostics.size(), 1u);
    EXPECT_EQ(wide.diagnostics[0].id, "not-single-byte-text");
    EXPECT_EQ(host.records[2].code, std::optional<int>(-4));
    EXPECT_EQ(host.records[2].diagnostics.at(0).id, "name-space-exhausted");
    // The files' boxes are their records' messages; then the summary.
    ASSERT_EQ(host.messages.size(), 3u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(host.messages[i].kind, MessageKind::file);
        // from_record marks a box whose text comes from the file's record; the loop stops before
        // the summary.
        EXPECT_TRUE(host.messages[i].from_record);
    }
    EXPECT_EQ(host.messages[2].kind, MessageKind::summary);
}

TEST_F(SplitBatchTest, UnitFolderIsWrittenOncePerRun) {
    // Both sources have the base name prog, so with a common destination they compete for
    // out/prog/. The first in the list gets it.
    host.items = {src + "prog.f", path("other/prog.for")};
    host.destination = out;
    folder("other");
    // The second run finds out/prog/ already on disk and must still split prog.f. What blocks
    // prog.for is therefore a note kept for one run, not the existence of the folder.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        engines().split_calls.clear();
        host.messages.clear();
        outcome = RunSplitBatch(host, session);
        ASSERT_EQ(engines().split_calls.size(), 1u);
        EXPECT_EQ(engines().split_calls[0].unit_folder, out + "prog/");
        EXPECT_EQ(engines().split_calls[0].form, FIXED_FORM);
        ASSERT_EQ(host.messages.size(), 2u);
        EXPECT_EQ(host.messages[0].text, "Error: prog.for :\nUnit folder was already written in "
                                         "this run: not written again.");
        EXPECT_EQ(host.last_message().text, "1 Files Completed ! (Error on 1 files)");
    }
}

// A destination that makes the unit folder the source's own folder, or one
// above it, is refused for that file.
TEST_F(SplitBatchTest, UnitFolderThatHoldsTheSourceIsRefused) {
    const std::string solver = folder("solver");
    write_file(solver + "solver.f90", "end\n");
    folder("solver/solver"); // solver/solver.f90 beside a folder of its base name: fine
    // With root as destination both files map to root/solver/. For the first that is its own
    // folder, for the second the folder above its own, so both forms of the refusal are covered.
    host.items = {solver + "solver.f90", path("solver/solver/solver.f90")};
    write_file(path("solver/solver/solver.f90"), "end\n");
    host.destination = root.string();
    outcome = RunSplitBatch(host, session);
    // A refusal comes before the engine is called, yet it counts as an error and the run goes on
    // to the next file.
    ASSERT_EQ(engines().split_calls.size(), 0u);
    ASSERT_EQ(host.messages.size(), 3u);
    EXPECT_EQ(host.messages[0].text, "Error: solver.f90 :\nUnit folder would be the source's own "
                                     "folder or one above it: nothing written.");
    EXPECT_EQ(host.last_message().text, "0 Files Completed ! (Error on 2 files)");
}

TEST_F(SplitBatchTest, MissingDestinationIsFollowedByAZeroSummary) {
    host.items = {src + "prog.f"};
    host.destination = path("missing");
    outcome = RunSplitBatch(host, session);
    EXPECT_TRUE(engines().split_calls.empty());
    // No file was selected, so the destination is checked before the loop over the files starts.
    EXPECT_TRUE(host.selected.empty());
    const std::string missing_text =
        "Destination Folder (" + path("missing") + "/) does not exist !";
    // Comparing the whole trace fixes the order too: the buttons come back between the error box
    // and the summary, and nothing else is recorded.
    EXPECT_EQ(host.trace,
              (std::vector<std::string>{"enable 0", "message " + missing_text, "enable 1",
                                        "message 0 Files Completed ! (Error on 0 files)"}));
    EXPECT_EQ(host.messages[0].caption, std::optional<std::string>("Split Error"));
    EXPECT_EQ(host.messages[0].icon, MessageIcon::None);
    EXPECT_FALSE(run_active);
    EXPECT_EQ(outcome.end, RunEnd::missing_destination);
}

TEST_F(SplitBatchTest, ButtonsAreEnabledBeforeTheSummary) {
    host.items = {src + "prog.f"};
    // Starts as true so that the test fails if no message is shown at all.
    bool active_at_summary = true;
    struct SummaryHost : RecordingHost {
        // A local class cannot use the enclosing function's local variables, so the flag is
        // reached through a pointer.
        bool* active;
        void Show(const Message& message) override {
            *active = run_active;
            RecordingHost::Show(message);
        }
    } summary_host;
    summary_host.active = &active_at_summary;
    summary_host.items = host.items;
    outcome = RunSplitBatch(summary_host, session);
    EXPECT_FALSE(active_at_summary);
    ASSERT_GE(summary_host.trace.size(), 2u);
    EXPECT_EQ(summary_host.trace[summary_host.trace.size() - 2], "enable 1");
}

TEST_F(SplitBatchTest, EachResultGivesItsMessage) {
    const struct {
        int result;
        const char* text;
        MessageIcon icon = MessageIcon::Error;
        // Default for the failing rows: prog.f is the error and next.f the completed file.
        const char* summary = "1 Files Completed ! (Error on 1 files)";
    } rows[] = {
        {-1, "Source file cannot be opened."},
        {-2, "Temporary file cannot be created."},
        {-3, "Log file cannot be created."},
        {-4, "Name space exhausted."},
        {-6, "Unable to write Destination file."},
        {-5, "Conversion Error."},
        {-7, "Conversion Error."},
        {-11, "Conversion Error."},
        {3, "Conversion Error."},
        // A source of no unit is split with a warning, no error.
        {-10, "(Warning) No program unit found: all lines kept in one file.", MessageIcon::Warning,
         "2 Files Completed ! (Error on 0 files)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.result);
        host.messages.clear();
        engines().split_calls.clear();
        host.items = {src + "prog.f", src + "next.f"};
        engines().result = [&](const std::string& p) {
            return p == src + "prog.f" ? row.result : 0;
        };
        outcome = RunSplitBatch(host, session);
        ASSERT_EQ(host.messages.size(), 2u);
        EXPECT_EQ(host.messages[0].text, std::string("Error: prog.f :\n") + row.text);
        EXPECT_EQ(host.messages[0].caption, std::optional<std::string>("Split Error"));
        EXPECT_EQ(host.messages[0].buttons, MessageButtons::OkCancel);
        EXPECT_EQ(host.messages[0].icon, row.icon);
        // The box was not answered with Cancel, so next.f is split after every kind of result.
        EXPECT_EQ(engines().split_calls.size(), 2u);
        EXPECT_EQ(host.messages[1].text, row.summary);
        EXPECT_EQ(host.close_calls, 0); // no result ends the application
        EXPECT_EQ(outcome.end, RunEnd::completed);
    }
}

TEST_F(SplitBatchTest, CancelStopsWithTheCurrentFileCounted) {
    host.items = {src + "one.f", src + "two.f"};
    engines().result = [](const std::string&) { return SPLIT_SOURCE_NOT_OPENED; };
    host.answers = {MessageAnswer::Cancel};
    outcome = RunSplitBatch(host, session);
    EXPECT_EQ(engines().split_calls.size(), 1u);
    EXPECT_EQ(host.last_message().text, "0 Files Completed ! (Error on 1 files)");
    EXPECT_EQ(outcome.end, RunEnd::cancelled);
    // files_processed includes the failed file, whereas the summary's first number holds
    // successes: 0 completed and 1 error give 1 processed.
    EXPECT_EQ(outcome.files_processed, 1);
    EXPECT_EQ(outcome.errors, 1);
}

TEST_F(SplitBatchTest, InterruptConfirmedAfterTheFirstOfFour) {
    host.items = {src + "1.f", src + "2.f", src + "3.f", src + "4.f"};
    engines().after_call = [&] {
        if (engines().split_calls.size() == 1)
            host.pending_events.push_back([] { interrupt_requested = true; });
    };
    outcome = RunSplitBatch(host, session);
    EXPECT_EQ(engines().split_calls.size(), 1u);
    EXPECT_EQ(host.last_message().text, "1 Files Completed ! (Error on 0 files)");
    EXPECT_EQ(outcome.end, RunEnd::interrupted);
    // The request is cleared by the run that obeys it; left set, it could stop the next run as
    // well.
    EXPECT_FALSE(interrupt_requested);
}

TEST_F(SplitBatchTest, VanishedDestinationStopsAtTheNextFile) {
    host.items = {src + "a.f", src + "b.f", src + "c.f"};
    host.destination = out;
    // The destination passes the check at the start and disappears once a.f is split, so making
    // the unit folder for b.f fails.
    engines().after_call = [&] { std::filesystem::remove_all(root / "out"); };
    outcome = RunSplitBatch(host, session);
    EXPECT_EQ(engines().split_calls.size(), 1u);
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[0].text, "Unable to make Destination Folder.");
    EXPECT_EQ(host.messages[0].caption, std::optional<std::string>("Split Error"));
    EXPECT_EQ(host.messages[0].buttons, MessageButtons::Ok);
    EXPECT_EQ(host.messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(host.messages[1].text, "1 Files Completed ! (Error on 0 files)");
    // b.f was selected before its folder failed, and c.f was not reached. b.f counts neither as
    // completed nor as an error, which leaves files_processed at 1.
    EXPECT_EQ(host.selected, (std::vector<int>{0, 1}));
    EXPECT_FALSE(run_active);
    EXPECT_EQ(outcome.end, RunEnd::folder_not_created);
    EXPECT_EQ(outcome.files_processed, 1);
}

TEST_F(SplitBatchTest, FolderThatCannotBeMadeForAnotherReasonIsLeftToTheEngine) {
    // A plain file where the unit folder would go: the engine is called and reports it.
    write_file(src + "prog", "not a folder");
    host.items = {src + "prog.f"};
    engines().result = [](const std::string&) { return SPLIT_LOG_NOT_CREATED; };
    outcome = RunSplitBatch(host, session);
    ASSERT_EQ(engines().split_calls.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "Error: prog.f :\nLog file cannot be created.");
    EXPECT_EQ(host.last_message().text, "0 Files Completed ! (Error on 1 files)");
}

TEST_F(SplitBatchTest, EmptyListAndAListChangedDuringTheRun) {
    outcome = RunSplitBatch(host, session);
    EXPECT_EQ(host.last_message().text, "0 Files Completed ! (Error on 0 files)");
    // The run keeps its own copy of the list.
    host.items = {src + "a.f", src + "b.f"};
    RunSettings settings = host.settings();
    engines().after_call = [&] { settings.files.clear(); };
    // This call takes the settings apart from the host, which lets the test hold the very object
    // whose file list it empties after the first split. A run that walked the caller's list would
    // miss b.f or read destroyed strings.
    outcome = vornel::RunSplitBatch(settings, host.front_end(), session);
    ASSERT_EQ(engines().split_calls.size(), 2u);
    EXPECT_EQ(host.selected, (std::vector<int>{0, 1}));
    EXPECT_EQ(host.last_message().text, "2 Files Completed ! (Error on 0 files)");
}

TEST_F(SplitBatchTest, FormReadOnceAndByExtensionUnderAuto) {
    host.items = {src + "a.f90", src + "b.FOR"};
    host.form = FormOption::Fixed;
    outcome = RunSplitBatch(host, session);
    host.form = FormOption::Auto;
    outcome = RunSplitBatch(host, session);
    // The calls of both runs are counted together: 0 and 1 come from the Fixed run, 2 and 3 from
    // the Auto run.
    ASSERT_EQ(engines().split_calls.size(), 4u);
    // A fixed choice overrides the extension, even for a.f90.
    EXPECT_EQ(engines().split_calls[0].form, FIXED_FORM);
    EXPECT_EQ(engines().split_calls[1].form, FIXED_FORM);
    EXPECT_EQ(engines().split_calls[2].form, FREE_FORM);
    // "FOR" in capitals is recognised as fixed form, so the extension is matched without regard to
    // case.
    EXPECT_EQ(engines().split_calls[3].form, FIXED_FORM);
}

} // namespace
} // namespace vornel::testing
