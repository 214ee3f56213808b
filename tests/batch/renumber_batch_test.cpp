/*
 * Drives the renumber batch with a recording host and a scripted engine, and checks the engine's
 * arguments, the messages shown, the run's outcome and the files left on disk. engines().result
 * picks the code returned for a source path, and engines().after_call is a hook that finds the
 * current call already recorded in renumber_calls. Through these hooks a test changes fields,
 * queues events or touches files in the middle of a run. Host, session and engine script live
 * through all the runs of one test, so loops clear the messages and calls they count.
 */
#include "batch/renumber_batch.h"
#include "batch_fixture.h"
#include "platform/platform_path.h"

#include <algorithm>
#include <functional>
#include <map>
#include <new>
#include <stdexcept>

namespace vornel::testing {
namespace {

// Fixture for runs into a separate folder. InPlaceRenameTest builds on it and takes the
// destination away again.
class RenumberBatchTest : public BatchTest {
protected:
    // A destination is set here, so a run writes elsewhere than the source folder unless a test
    // changes host.destination.
    void SetUp() override {
        BatchTest::SetUp();
        out = folder("out");
        host.destination = out;
    }
    std::vector<std::string> summaries() const {
        std::vector<std::string> texts;
        for (const ShownMessage& m : host.messages) {
            // A summary is told from other messages by its looks: the boxes for files carry the
            // caption "Renumber Error" and the interrupt question "BREAK", while the summary has
            // no caption.
            if (!m.caption && m.icon == MessageIcon::Information && m.buttons == MessageButtons::Ok)
                texts.push_back(m.text);
        }
        return texts;
    }
    // Ends with a separator, so tests append names to it directly and cut its last character to
    // get the other spelling.
    std::string out;
};

// The first five rows spoil the start alone, the other ten the increment alone. 90001 and 9001 lie
// one above the highest values accepted in the next test, 90000 and 9000, and 0 lies one below the
// lowest, 1.
TEST_F(RenumberBatchTest, InvalidStartOrIncrementTouchesNoFile) {
    // The increment must be a whole number; the start only begins with one.
    const struct {
        const char* start;
        const char* increment;
    } cases[] = {
        {"0", "10"},   {"90001", "10"},        {"abc", "10"},  {"", "10"},     {"-5", "10"},
        {"100", "0"},  {"100", "9001"},        {"100", "abc"}, {"100", ""},    {"100", "-1"},
        {"100", "x5"}, {"100", "99999999999"}, {"100", "10x"}, {"100", "1e3"}, {"100", "1.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("start [") + c.start + "] increment [" + c.increment + "]");
        host.messages.clear();
        host.trace.clear();
        host.items = {path("prog.f")};
        host.start = c.start;
        host.increment = c.increment;
        outcome = RunRenumberBatch(host, session);
        ASSERT_EQ(host.messages.size(), 1u); // no summary
        EXPECT_EQ(host.messages[0].text, "Invalid Start No. or Increment No.!");
        EXPECT_EQ(host.messages[0].caption, std::optional<std::string>("Error Information"));
        EXPECT_EQ(host.messages[0].icon, MessageIcon::Error);
        EXPECT_EQ(host.messages[0].buttons, MessageButtons::Ok);
        // Neither renumber_calls nor selected is cleared between rows, so a single file touched by
        // an earlier row would show here too. The options are thus refused before the first file's
        // turn.
        EXPECT_TRUE(engines().renumber_calls.empty());
        EXPECT_TRUE(host.selected.empty());
        EXPECT_FALSE(run_active);
        // Even a refused run ends with RunEnded, which brings the actions back.
        EXPECT_EQ(host.trace.back(), "enable 1");
        EXPECT_EQ(outcome.end, RunEnd::invalid_options);
    }
}

TEST_F(RenumberBatchTest, BoundaryAndAtoiStyleOptionsAreAccepted) {
    // The start number is read as atoi reads it; the increment as a whole
    // number, blanks around it and a sign allowed.
    const struct {
        // "  150xyz" passes as 150, since atoi skips leading blanks and stops at the first
        // character that is no digit. The same kind of tail on an increment, "10x", is refused in
        // the test above.
        const char* start;
        const char* increment;
        int start_passed;
        int increment_passed;
    } cases[] = {
        {"00150", "10", 150, 10},     {"  150xyz", "10", 150, 10}, {"1", "1", 1, 1},
        {"9000", "9000", 9000, 9000}, {"+7", "+3", 7, 3},          {"\t25 ", " 25\t", 25, 25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("start [") + c.start + "] increment [" + c.increment + "]");
        engines().renumber_calls.clear();
        host.items = {path("prog.f")};
        host.start = c.start;
        host.increment = c.increment;
        outcome = RunRenumberBatch(host, session);
        ASSERT_EQ(engines().renumber_calls.size(), 1u);
        EXPECT_EQ(engines().renumber_calls[0].start, c.start_passed);
        EXPECT_EQ(engines().renumber_calls[0].increment, c.increment_passed);
    }
    // The highest start accepted; the increment is still the " 25\t" of the last row, read as 25.
    host.start = "90000";
    engines().renumber_calls.clear();
    outcome = RunRenumberBatch(host, session);
    ASSERT_EQ(engines().renumber_calls.size(), 1u);
    EXPECT_EQ(engines().renumber_calls[0].start, 90000);
}

TEST_F(RenumberBatchTest, MissingDestinationEndsWithoutSummary) {
    host.items = {path("prog.f")};
    // The blanks are trimmed and a separator is added before the folder is looked for, and the
    // message quotes the path in that form, not as it was typed.
    host.destination = "  " + path("missing") + "  ";
    outcome = RunRenumberBatch(host, session);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text,
              "Destination Folder (" + path("missing") + "/) does not exist !");
    EXPECT_EQ(host.messages[0].caption, std::optional<std::string>("Renumber Error"));
    EXPECT_EQ(host.messages[0].icon, MessageIcon::None);
    EXPECT_TRUE(engines().renumber_calls.empty());
    EXPECT_FALSE(run_active);
    // The whole trace is compared, so a swap, a close or a second message would fail the test. The
    // message falls between the start and the end of the run.
    EXPECT_EQ(host.trace, (std::vector<std::string>{"enable 0", "message " + host.messages[0].text,
                                                    "enable 1"}));
    EXPECT_EQ(outcome.end, RunEnd::missing_destination);
}

// Each file's renumbered text goes into its subfolder of the destination,
// made at its turn; the log stays in the destination.  Without a
// destination the subfolders mean nothing.
TEST_F(RenumberBatchTest, EachFileGoesIntoItsSubfolderOfTheDestination) {
    host.items = {path("src/a/util.f"), path("src/b/c/util.f"), path("src/top.f")};
    // Two subfolders for three items: top.f has none and goes into the destination itself. "b/c"
    // has two levels and no separator at its end.
    host.subfolders = {"a/", "b/c"};
    for (const bool with_destination : {true, false}) {
        SCOPED_TRACE(with_destination);
        engines().renumber_calls.clear();
        host.destination = with_destination ? out : "";
        outcome = RunRenumberBatch(host, session);
        ASSERT_EQ(engines().renumber_calls.size(), 3u);
        // A subfolder without a separator at its end gets the host's.
        const std::vector<std::string> expected =
            with_destination
                ? std::vector<std::string>{out + "a/", out + "b/c" + platform::kPathSeparator, out}
                : std::vector<std::string>{"", "", ""};
        for (std::size_t k = 0; k < expected.size(); ++k) {
            const RenumberCall& call = engines().renumber_calls[k];
            EXPECT_EQ(call.output_folder, expected[k]) << call.source_path;
            // Only output_folder follows the subfolder; destination_folder stays the same for the
            // three calls.
            EXPECT_EQ(call.destination_folder, with_destination ? out : "");
            EXPECT_EQ(call.in_place, !with_destination);
        }
    }
    // The folder dates from the first pass, as the second has no destination. Its parent b had to
    // be made along with it.
    EXPECT_TRUE(std::filesystem::is_directory(out + "b/c"));
}

TEST_F(RenumberBatchTest, EngineGetsTheOptionsOfTheRun) {
    host.items = {path("src/a.f"), path("src/b.f90")};
    // Blanks around the path and no separator at its end; the engine must still be given exactly
    // out.
    host.destination = " " + out.substr(0, out.size() - 1) + " ";
    // Start, increment and debug_as_comment differ from the host's defaults of 100, 10 and true,
    // so a value that is not passed on shows up in the calls.
    host.start = "500";
    host.increment = "5";
    host.debug_as_comment = false;
    host.truncate_73_80 = true;
    host.fixed_line_length = 132;
    host.max_labels = 2000;
    bool active_during_call = false;
    // run_active is sampled inside the engine call, because it is false again by the time the run
    // returns.
    engines().after_call = [&] { active_during_call = run_active; };
    outcome = RunRenumberBatch(host, session);
    ASSERT_EQ(engines().renumber_calls.size(), 2u);
    for (const RenumberCall& call : engines().renumber_calls) {
        SCOPED_TRACE(call.source_path);
        EXPECT_EQ(call.destination_folder, out);
        EXPECT_EQ(call.start, 500);
        EXPECT_EQ(call.increment, 5);
        EXPECT_FALSE(call.debug_lines_as_comments);
        EXPECT_TRUE(call.truncate_73_80);
        EXPECT_EQ(call.max_labels, 2000);
        EXPECT_FALSE(call.in_place);
        EXPECT_EQ(call.fixed_line_length, 132);
    }
    // The form is left at Auto, so the extension decides: .f gives fixed form and .f90 gives free
    // form.
    EXPECT_EQ(engines().renumber_calls[0].form, FIXED_FORM);
    EXPECT_EQ(engines().renumber_calls[1].form, FREE_FORM);
    EXPECT_TRUE(active_during_call);
    EXPECT_EQ(host.selected, (std::vector<int>{0, 1}));
    EXPECT_EQ(summaries(), std::vector<std::string>{"2 Files Completed ! (Error on 0 files)"});
    // The run's start is the first thing traced and its end the last, after the summary.
    EXPECT_EQ(host.trace.front(), "enable 0");
    EXPECT_EQ(host.trace.back(), "enable 1");
    EXPECT_FALSE(run_active);
    EXPECT_EQ(outcome.end, RunEnd::completed);
    EXPECT_EQ(outcome.files_processed, 2);
    EXPECT_EQ(outcome.errors, 0);
}

TEST_F(RenumberBatchTest, PerUnitIsReadOnceForTheRun) {
    host.items = {path("src/a.f"), path("src/b.f")};
    host.destination = out;
    host.per_unit = true;
    host.per_unit_hint = "hint";
    std::vector<bool> seen;
    engines().after_call = [&] {
        // The value passed is noted first and the field flipped afterwards. If the second file
        // read the field again, the first run would give {true, false} instead of {true, true}.
        seen.push_back(engines().renumber_calls.back().per_unit);
        host.per_unit = !host.per_unit; // changed during the run: no effect
    };
    // Each file fails with a duplicate label, so each gets a message in which a hint could appear.
    // With no answers scripted the host says OK and both files have their turn.
    engines().result = [](const std::string&) { return RENUMBER_DUPLICATE_LABEL; };
    outcome = RunRenumberBatch(host, session);
    EXPECT_EQ(seen, (std::vector<bool>{true, true}));
    seen.clear();
    // The two flips of the first run cancel out and leave true, so false is set by hand.
    host.per_unit = false;
    outcome = RunRenumberBatch(host, session);
    EXPECT_EQ(seen, (std::vector<bool>{false, false}));
    // Engines without a per-unit probe give no hint.
    EXPECT_EQ(host.messages[host.messages.size() - 2].text,
              "Error: <<b.f>>\nAbort due to Duplicate Definition of Statement Label in Source "
              "Program.");
}

TEST_F(RenumberBatchTest, MaxLabelsComesFromTheHostAtEveryRun) {
    host.items = {path("prog.f")};
    // The runs share one session. Going from 2000 down to 1 shows that a former, larger limit is
    // not kept there.
    for (int limit : {1000, 2000, 1}) {
        SCOPED_TRACE(limit);
        host.max_labels = limit;
        engines().renumber_calls.clear();
        outcome = RunRenumberBatch(host, session);
        ASSERT_EQ(engines().renumber_calls.size(), 1u);
        EXPECT_EQ(engines().renumber_calls[0].max_labels, limit);
    }
}

// The form is not among the run's settings: the batch asks the host through FormChoice, so a
// change made during the run can take effect. These rows pin down when it does.
TEST_F(RenumberBatchTest, FormFixedAtStartOrFollowingTheExtension) {
    // Each row: form chosen at the start, form chosen after the first file, forms passed.
    const struct {
        const char* name;
        FormOption at_start;
        FormOption after_first;
        // One entry for each file, 0 for fixed form and 1 for free form, as the two "throughout"
        // rows show.
        std::vector<int> forms;
    } cases[] = {
        {"fixed throughout", FormOption::Fixed, FormOption::Fixed, {0, 0, 0}},
        {"free throughout", FormOption::Free, FormOption::Free, {1, 1, 1}},
        {"auto throughout", FormOption::Auto, FormOption::Auto, {0, 1, 0}},
        // Auto then Free: keeps the form decided for the last file under Auto.
        {"auto then free", FormOption::Auto, FormOption::Free, {0, 0, 0}},
        // Fixed then Auto: from then on by extension.
        {"fixed then auto", FormOption::Fixed, FormOption::Auto, {0, 1, 0}},
        // Free at start, Fixed chosen later: not read again.
        {"free then fixed", FormOption::Free, FormOption::Fixed, {1, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engines().renumber_calls.clear();
        // A free-form extension stands between two fixed-form ones, so a choice by extension gives
        // 0, 1, 0 and can't be mistaken for one form kept for the whole run.
        host.items = {path("a.for"), path("b.f90"), path("c.F77")};
        host.form = c.at_start;
        // The hook runs at each call but sets the same value, so the choice changes once, between
        // the first file and the second. In "auto then free" a.for was decided as 0, and b.f90
        // then keeps that 0 in spite of its extension and of the new choice.
        engines().after_call = [&] { host.form = c.after_first; };
        outcome = RunRenumberBatch(host, session);
        std::vector<int> forms;
        for (const RenumberCall& call : engines().renumber_calls)
            forms.push_back(call.form);
        EXPECT_EQ(forms, c.forms);
    }
}

TEST_F(RenumberBatchTest, AutoAtStartThenFixedBeforeAnyFileDecidesByExtension) {
    // Auto when the run reads the form, Fixed whenever a file asks again.
    struct SwitchingHost : RecordingHost {
        int form_reads = 0;
        FormOption FormChoice() override {
            // The count goes up after the comparison, so the first read gives Auto and each later
            // one Fixed.
            return form_reads++ == 0 ? FormOption::Auto : FormOption::Fixed;
        }
    } switching;
    // The run takes its settings from this host and not from the fixture's, so the destination
    // that SetUp gave the other one has to be set here again.
    switching.items = {path("a.f90"), path("b.f")};
    switching.destination = out;
    outcome = RunRenumberBatch(switching, session);
    ASSERT_EQ(engines().renumber_calls.size(), 2u);
    // Fixed is the answer by the time a.f90 asks, yet it gets free form. No earlier file has left
    // a decided form to keep, so the extension decides.
    EXPECT_EQ(engines().renumber_calls[0].form, FREE_FORM);
    EXPECT_EQ(engines().renumber_calls[1].form, FIXED_FORM);
}

// One engine result and what it must lead to. The icon and the count are separate because a
// warning icon settles nothing about the count: -9 is shown with one and is no error, while lack
// of memory, tested further down, is shown with one and counts as an error.
struct ResultRow {
    int result;
    std::string text; // after the prefix
    MessageIcon icon;
    bool counts_as_error;
};

TEST_F(RenumberBatchTest, EachResultGivesItsMessage) {
    // The 1000 in the row for -4 is the limit in force, here the host's default, as this test
    // leaves max_labels alone. Codes without a text of their own, positive or negative, give
    // "Unknown Error".
    const ResultRow rows[] = {
        {-1, "Source file cannot be opened.", MessageIcon::Error, true},
        {-2, "Desination file cannot be created.", MessageIcon::Error, true},
        {-3, "Abort due to Duplicate Definition of Statement Label in Source Program.",
         MessageIcon::Error, true},
        {-4, "Abort due to excess of Statement Labels over Max. Allowable Number (1000).",
         MessageIcon::Error, true},
        {-5, "New Statement Label exceeds Max. Value in Destination Program.", MessageIcon::Error,
         true},
        {-6, "Open Error for Log File.", MessageIcon::Error, true},
        {-7, "Column Overflow at Debug Line.", MessageIcon::Error, true},
        {-8, "Statement Label is not defined.\n Please check Source Program.", MessageIcon::Error,
         true},
        {-9, "(Warning) Possible Statement Label Conversion Error\n Please check Destination File.",
         MessageIcon::Warning, false},
        {-11, "Unknown Error", MessageIcon::Error, true},
        {-12, "Source file is not single-byte text (UTF-16 or UTF-32).", MessageIcon::Error, true},
        {1, "Unknown Error", MessageIcon::Error, true},
        {-99999, "Unknown Error", MessageIcon::Error, true},
    };
    for (const ResultRow& row : rows) {
        SCOPED_TRACE(row.result);
        host.messages.clear();
        engines().renumber_calls.clear();
        host.items = {path("src/prog.f"), path("src/next.for")};
        // Only prog.f gets the row's code. next.for succeeds, so its call and its count show that
        // the run went on.
        engines().result = [&](const std::string& p) {
            return p == path("src/prog.f") ? row.result : 0;
        };
        outcome = RunRenumberBatch(host, session);
        // One box for prog.f and the summary. A further message for next.for would make three.
        ASSERT_EQ(host.messages.size(), 2u);
        const ShownMessage& shown = host.messages[0];
        EXPECT_EQ(shown.text, "Error: <<prog.f>>\n" + row.text);
        EXPECT_EQ(shown.caption, std::optional<std::string>("Renumber Error"));
        EXPECT_EQ(shown.buttons, MessageButtons::OkCancel);
        EXPECT_EQ(shown.icon, row.icon);
        // OK goes on with the next file.
        EXPECT_EQ(engines().renumber_calls.size(), 2u);
        const int errors = row.counts_as_error ? 1 : 0;
        // The number completed is the files processed less the errors. For -3 that is 2 - 1 = 1;
        // for -9 the file still counts as done, so 2 - 0 = 2.
        EXPECT_EQ(host.messages[1].text, row.counts_as_error
                                             ? "1 Files Completed ! (Error on 1 files)"
                                             : "2 Files Completed ! (Error on 0 files)");
        EXPECT_EQ(outcome.end, RunEnd::completed);
        EXPECT_EQ(outcome.errors, errors);
    }
}

// Every file's turn ends with its record, in list order, a cancelled one
// too: the result and code, the messages shown and a diagnostic for each.
TEST_F(RenumberBatchTest, EachFileEndsWithItsRecord) {
    // One row for each file of a single run. Code 0 has no id, as a file done yields neither a
    // diagnostic nor a message; -3 and -8 are refusals, -1 is an error, and -9 is the one row
    // whose diagnostic is a warning.
    const struct {
        const char* name;
        int code;
        FileResult result;
        const char* id; // of the one diagnostic; none for a file done
    } rows[] = {
        {"a.f", 0, FileResult::completed, nullptr},
        {"b.f", -3, FileResult::refused, "duplicate-label"},
        {"c.f", -9, FileResult::not_replaced, "possible-conversion-error"},
        {"d.f", -1, FileResult::error, "source-not-opened"},
        {"e.f", -8, FileResult::refused, "undefined-label"},
    };
    host.items.clear();
    for (const auto& row : rows)
        host.items.push_back(path(row.name));
    // The code is looked up by path, so the files don't depend on the order in which the engine is
    // called.
    engines().result = [&](const std::string& p) {
        for (const auto& row : rows) {
            if (p == path(row.name))
                return row.code;
        }
        return 0;
    };
    // Four answers serve five files, because a.f completes and asks nothing. The Cancel therefore
    // falls to e.f.
    host.answers = {MessageAnswer::Ok, MessageAnswer::Ok, MessageAnswer::Ok, MessageAnswer::Cancel};
    outcome = RunRenumberBatch(host, session);
    ASSERT_EQ(host.records.size(), 5u); // the cancelled file's record comes too
    for (std::size_t i = 0; i < host.records.size(); ++i) {
        const FileRecord& record = host.records[i];
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(record.path, path(rows[i].name));
        EXPECT_EQ(record.code, std::optional<int>(rows[i].code));
        EXPECT_EQ(record.result, rows[i].result);
        if (rows[i].id == nullptr) {
            EXPECT_TRUE(record.diagnostics.empty());
            EXPECT_TRUE(record.messages.empty());
            continue;
        }
        ASSERT_EQ(record.diagnostics.size(), 1u);
        EXPECT_EQ(record.diagnostics[0].id, rows[i].id);
        EXPECT_EQ(record.diagnostics[0].file, path(rows[i].name));
        EXPECT_EQ(record.diagnostics[0].severity,
                  rows[i].code == -9 ? Severity::warning : Severity::error);
        ASSERT_EQ(record.messages.size(), 1u);
        // rfind with position 0 can match only at the start, so this checks the prefix without
        // searching the rest of the text.
        EXPECT_EQ(record.messages[0].rfind("Error: <<" + std::string(rows[i].name) + ">>\n", 0),
                  0u);
    }
    // e.f is the last in the list, so no file is left out, yet the run still counts as cancelled.
    EXPECT_EQ(outcome.end, RunEnd::cancelled);
    // Each file's box is told as the file's, with its record, whose last
    // message it is; the summary is told as the summary.
    ASSERT_EQ(host.messages.size(), 5u);
    // The host works out from_record at the moment of showing, by comparing the text with the last
    // message of the record. The batch must therefore put a message into the record before it
    // shows the box.
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(host.messages[i].text);
        EXPECT_EQ(host.messages[i].kind, MessageKind::file);
        EXPECT_TRUE(host.messages[i].from_record);
    }
    EXPECT_EQ(host.messages[4].kind, MessageKind::summary);
}

TEST_F(RenumberBatchTest, MaxLabelsInForceIsStatedInTheLimitMessage) {
    // A limit other than the default, so a number fixed in the message text would not match.
    host.max_labels = 250;
    host.items = {path("prog.f")};
    engines().result = [](const std::string&) { return RENUMBER_TOO_MANY_LABELS; };
    outcome = RunRenumberBatch(host, session);
    EXPECT_EQ(host.messages[0].text, "Error: <<prog.f>>\nAbort due to excess of Statement Labels "
                                     "over Max. Allowable Number (250).");
}

TEST_F(RenumberBatchTest, CancelStopsWithTheCurrentFileCounted) {
    host.items = {path("one.f"), path("two.f"), path("three.f")};
    engines().result = [&](const std::string& p) {
        return p == path("two.f") ? RENUMBER_DUPLICATE_LABEL : 0;
    };
    // one.f succeeds without a question, so this answer goes to the box for two.f.
    host.answers = {MessageAnswer::Cancel};
    outcome = RunRenumberBatch(host, session);
    ASSERT_EQ(engines().renumber_calls.size(), 2u); // the third file is not touched
    EXPECT_EQ(host.selected, (std::vector<int>{0, 1}));
    ASSERT_EQ(host.messages.size(), 2u);
    // The file that was cancelled on is still counted: two processed, one of them an error, leaves
    // one completed. three.f appears in neither number.
    EXPECT_EQ(host.messages[1].text, "1 Files Completed ! (Error on 1 files)");
    EXPECT_FALSE(run_active);
    EXPECT_EQ(host.trace.back(), "enable 1");
    EXPECT_EQ(outcome.end, RunEnd::cancelled);
    EXPECT_EQ(outcome.files_processed, 2);
    EXPECT_EQ(outcome.errors, 1);
}

TEST_F(RenumberBatchTest, CancelOnAWarningCountsNoError) {
    host.items = {path("one.f"), path("two.f")};
    engines().result = [](const std::string&) { return RENUMBER_POSSIBLE_CONVERSION_ERROR; };
    host.answers = {MessageAnswer::Cancel};
    outcome = RunRenumberBatch(host, session);
    EXPECT_EQ(engines().renumber_calls.size(), 1u);
    // one.f ended with a warning, which is no error, so it counts as completed although the user
    // cancelled at its box.
    EXPECT_EQ(host.last_message().text, "1 Files Completed ! (Error on 0 files)");
}

// Lack of memory fails that file only: OK goes on with the rest of the list
// to the summary, Cancel ends the run there; the window stays open.
TEST_F(RenumberBatchTest, OutOfMemoryFailsThatFileOnly) {
    // Both passes meet the same failure and differ only in the answer given to its box.
    for (MessageAnswer answer : {MessageAnswer::Ok, MessageAnswer::Cancel}) {
        const bool go_on = answer == MessageAnswer::Ok;
        SCOPED_TRACE(go_on ? "OK" : "Cancel");
        host.messages.clear();
        host.trace.clear();
        host.close_calls = 0;
        engines().renumber_calls.clear();
        host.items = {path("one.f"), path("two.f"), path("three.f")};
        engines().result = [&](const std::string& p) {
            // The other two files fail as well, with an undefined label, so each file asks and the
            // answers line up with the files one to one.
            return p == path("two.f") ? RENUMBER_NO_MEMORY : RENUMBER_UNDEFINED_LABEL;
        };
        // The second answer is the one for two.f. On Cancel the third is left unused.
        host.answers = {MessageAnswer::Ok, answer, MessageAnswer::Ok};
        outcome = RunRenumberBatch(host, session);
        EXPECT_EQ(engines().renumber_calls.size(), go_on ? 3u : 2u);
        // With OK there are three boxes and the summary, four messages; with Cancel two boxes and
        // the summary, three.
        ASSERT_EQ(host.messages.size(), go_on ? 4u : 3u);
        const ShownMessage& shown = host.messages[1];
        EXPECT_EQ(shown.text, "Error: <<two.f>>\nMemory Allocation Error or Insufficient Memory\n "
                              "for Renumbering Work Area.");
        EXPECT_EQ(shown.caption, std::optional<std::string>("Renumber Error"));
        EXPECT_EQ(shown.buttons, MessageButtons::OkCancel);
        // Shown as a warning, yet counted as an error in the summary below.
        EXPECT_EQ(shown.icon, MessageIcon::Warning);
        // close_calls goes up in RunAbandoned, so 0 means that the run was not given up as a
        // whole.
        EXPECT_EQ(host.close_calls, 0);
        EXPECT_FALSE(run_active);
        EXPECT_EQ(host.last_message().text, go_on ? "0 Files Completed ! (Error on 3 files)"
                                                  : "0 Files Completed ! (Error on 2 files)");
        EXPECT_EQ(outcome.end, go_on ? RunEnd::completed : RunEnd::cancelled);
        EXPECT_EQ(outcome.files_processed, go_on ? 3 : 2);
        EXPECT_EQ(outcome.errors, go_on ? 3 : 2);
    }
}

// An engine's fault of its own, an unknown code, an exception in the batch
// or an allocation failure is an error of that file, and the next file
// follows.
TEST_F(RenumberBatchTest, FaultsOtherThanMemoryAreErrorsOfTheirFile) {
    const struct {
        const char* name;
        // A function and not a code, because two of the rows throw. It is called from inside the
        // engine's result, so the exception starts where a failing engine call would raise it.
        std::function<int()> fault;
        std::string text;
        RunEnd end;
        int calls;
    } cases[] = {
        {"internal error code", [] { return RENUMBER_INTERNAL_ERROR; }, "Unknown Error",
         RunEnd::completed, 3},
        {"unknown code", [] { return -99; }, "Unknown Error", RunEnd::completed, 3},
        {"exception", []() -> int { throw std::runtime_error("broken invariant"); },
         "Internal Error while Renumbering this File.", RunEnd::completed, 3},
        {"allocation failure", []() -> int { throw std::bad_alloc(); },
         "Memory Allocation Error or Insufficient Memory\n for Renumbering Work Area.",
         RunEnd::completed, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without scripted answers the host says OK to the box for two.f, which is what lets
        // three.f have its turn.
        host.messages.clear();
        host.close_calls = 0;
        engines().renumber_calls.clear();
        host.items = {path("one.f"), path("two.f"), path("three.f")};
        engines().result = [&](const std::string& p) {
            return p == path("two.f") ? c.fault() : RENUMBER_OK;
        };
        outcome = RunRenumberBatch(host, session);
        // Three calls in each row: a fault or an exception has to be held within the turn of
        // two.f, or the third file would not be reached.
        EXPECT_EQ(int(engines().renumber_calls.size()), c.calls);
        ASSERT_FALSE(host.messages.empty());
        // one.f succeeds silently, so the first message is the one for two.f. A thrown bad_alloc
        // gives the same text as the engine's own code for lack of memory.
        EXPECT_EQ(host.messages[0].text, "Error: <<two.f>>\n" + c.text);
        EXPECT_EQ(outcome.end, c.end);
        EXPECT_EQ(host.close_calls, 0);
        if (c.end == RunEnd::completed) {
            EXPECT_EQ(host.last_message().text, "2 Files Completed ! (Error on 1 files)");
        }
    }
}

// A run whose every file lacked memory ends as any other: the window stays,
// the run is over and the actions are back.
TEST_F(RenumberBatchTest, RunWithoutMemoryLeavesTheWindowOpen) {
    host.destination = out;
    host.items = {path("one.f")};
    // The only file fails, so nothing is completed. The run must still go through its usual end,
    // with RunEnded as the last thing traced.
    engines().result = [](const std::string&) { return RENUMBER_NO_MEMORY; };
    outcome = RunRenumberBatch(host, session);
    EXPECT_EQ(host.close_calls, 0);
    EXPECT_FALSE(run_active);
    EXPECT_EQ(host.trace.back(), "enable 1");
}

TEST_F(RenumberBatchTest, InterruptConfirmedStopsAfterTheCurrentFile) {
    host.items = {path("1.f"), path("2.f"), path("3.f"), path("4.f"), path("5.f")};
    engines().after_call = [&] {
        // The comparison is for equality, so the event is queued once, during the second of five
        // calls. It takes effect only when the batch dispatches pending events, and the file in
        // hand is finished by then.
        if (engines().renumber_calls.size() == 2)
            host.pending_events.push_back([] { interrupt_requested = true; });
    };
    outcome = RunRenumberBatch(host, session);
    EXPECT_EQ(engines().renumber_calls.size(), 2u);
    ASSERT_EQ(host.messages.size(), 2u);
    // No answer is scripted, so the host gives the first choice, which confirms the stop.
    EXPECT_EQ(host.messages[0].text, "Interrupted by User.\nAre you sure to abort ?");
    EXPECT_EQ(host.messages[1].text, "2 Files Completed ! (Error on 0 files)");
    // The request has to be cleared once it is answered, or it would still stand when the next run
    // begins.
    EXPECT_FALSE(interrupt_requested);
    EXPECT_FALSE(run_active);
    EXPECT_EQ(outcome.end, RunEnd::interrupted);
    EXPECT_EQ(outcome.files_processed, 2);
}

TEST_F(RenumberBatchTest, InterruptRefusedGoesOnWithTheNextFile) {
    host.items = {path("1.f"), path("2.f"), path("3.f"), path("4.f"), path("5.f")};
    engines().after_call = [&] {
        if (engines().renumber_calls.size() == 2)
            host.pending_events.push_back([] { interrupt_requested = true; });
    };
    // The question is refused, so the request is dropped and the three remaining files follow.
    host.answers = {MessageAnswer::No};
    outcome = RunRenumberBatch(host, session);
    EXPECT_EQ(engines().renumber_calls.size(), 5u);
    EXPECT_EQ(host.last_message().text, "5 Files Completed ! (Error on 0 files)");
    EXPECT_EQ(outcome.end, RunEnd::completed);
}

TEST_F(RenumberBatchTest, InterruptAfterTheLastFileStillAsks) {
    host.items = {path("1.f")};
    // Here the flag is set straight from the engine call and not through a queued event, during
    // the one file there is.
    engines().after_call = [] { interrupt_requested = true; };
    outcome = RunRenumberBatch(host, session);
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[0].caption, std::optional<std::string>("BREAK"));
    // Nothing was left to stop, but the confirmed question still decides how the run ends. The
    // summary counts the file as completed all the same.
    EXPECT_EQ(outcome.end, RunEnd::interrupted);
    EXPECT_EQ(host.messages[1].text, "1 Files Completed ! (Error on 0 files)");
}

TEST_F(RenumberBatchTest, EmptyListShowsAZeroSummary) {
    // The host's list is empty from the start. No files is not a failure: the summary is shown
    // with zeros and the run ends as completed.
    outcome = RunRenumberBatch(host, session);
    EXPECT_TRUE(engines().renumber_calls.empty());
    EXPECT_EQ(summaries(), std::vector<std::string>{"0 Files Completed ! (Error on 0 files)"});
    EXPECT_EQ(outcome.end, RunEnd::completed);
}

TEST_F(RenumberBatchTest, TheRunKeepsTheListItStartedWith) {
    // The settings are the run's own: a list changed while it goes changes nothing of it.
    host.items = {path("one.f"), path("two.f"), path("three.f")};
    // Kept in a variable of the test so that the hook can reach the settings during the run; the
    // overload that takes the host would build a temporary of its own.
    RunSettings settings = host.settings();
    // Shrinks the list to one entry during the first call. A batch that walked this vector instead
    // of its own copy would lose two.f and three.f.
    engines().after_call = [&] { settings.files.resize(1); };
    outcome = vornel::RunRenumberBatch(settings, host.front_end(), session);
    ASSERT_EQ(engines().renumber_calls.size(), 3u);
    EXPECT_EQ(engines().renumber_calls[2].source_path, path("three.f"));
    EXPECT_EQ(host.selected, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(host.last_message().text, "3 Files Completed ! (Error on 0 files)");
}

TEST_F(RenumberBatchTest, InPlaceWhenTheDestinationIsTheSourceFolderOnDisk) {
    const std::string src = folder("src");
    // A link to the source folder under another name. It counts as the same folder only if folders
    // are compared on disk and not by their spelling.
    std::filesystem::create_directory_symlink(root / "src", root / "link");
    // In place the source is locked before the engine is called: it must exist.
    write_file(src + "prog.f", "      END\n");
    // Blanks alone count as no destination. The spellings without the last separator, with "./",
    // through ".." and through the link all lead to src; the last row is its parent folder, which
    // is a different one.
    const struct {
        std::string destination;
        bool in_place;
    } cases[] = {
        {"", true},
        {"   ", true},
        {src, true},
        {src.substr(0, src.size() - 1), true},
        {src + "./", true},
        {path("src/../src"), true},
        {path("link"), true},
        {out, false},
        {root.string(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("[" + c.destination + "]");
        engines().renumber_calls.clear();
        host.destination = c.destination;
        host.items = {src + "prog.f"};
        // A result other than 0 keeps the source from being swapped. With RENUMBER_OK the first
        // row would leave a prog.old, and the later in-place rows would be refused before the
        // engine is called.
        engines().result = [](const std::string&) { return RENUMBER_UNDEFINED_LABEL; };
        outcome = RunRenumberBatch(host, session);
        ASSERT_EQ(engines().renumber_calls.size(), 1u);
        EXPECT_EQ(engines().renumber_calls[0].in_place, c.in_place);
    }
}

// A stand-in for the engine's in-place output: writes base name + ".f$$".
class InPlaceRenameTest : public RenumberBatchTest {
protected:
    // The empty destination undoes the one set by the base fixture, so the runs are in place. The
    // hook only writes the renumbered file; the renames and backups are the batch's own work,
    // which is what these tests look at.
    void SetUp() override {
        RenumberBatchTest::SetUp();
        src = folder("src");
        host.destination = "";
        engines().after_call = [this] {
            const RenumberCall& call = engines().renumber_calls.back();
            // Cuts the extension at the last dot: prog.for gives prog and so prog.f$$, the same
            // name that prog.f would give.
            std::string stem = call.source_path.substr(0, call.source_path.rfind('.'));
            // The new text is the old one with a word in front, so the content tells how often a
            // file was renumbered.
            write_file(stem + ".f$$", "renumbered " + read_file(call.source_path));
        };
    }
    std::string src;
};

TEST_F(InPlaceRenameTest, SourceBecomesOldAndTheNewTextTakesItsName) {
    write_file(src + "prog.for", "source");
    host.items = {src + "prog.for"};
    outcome = RunRenumberBatch(host, session);
    // The source keeps its own extension, .for, although the renumbered file was written as .f$$.
    EXPECT_EQ(read_file(src + "prog.for"), "renumbered source");
    EXPECT_EQ(read_file(src + "prog.old"), "source");
    EXPECT_FALSE(std::filesystem::exists(src + "prog.f$$"));
    // A successful swap shows nothing of its own; the one message is the summary.
    EXPECT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.last_message().text, "1 Files Completed ! (Error on 0 files)");
}

// A second run finds prog.old: the file is refused before the engine is
// called, says why, and is not done as asked.
TEST_F(InPlaceRenameTest, SecondRunIsRefusedAndLeavesTheSource) {
    write_file(src + "prog.f", "source");
    host.items = {src + "prog.f"};
    // This run succeeds and leaves the prog.old that the second one meets.
    outcome = RunRenumberBatch(host, session);
    host.messages.clear();
    outcome = RunRenumberBatch(host, session);
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[0].text,
              "Error: <<prog.f>>\nprog.old exists: not renumbered (move it away first).");
    EXPECT_EQ(host.messages[0].caption, std::optional<std::string>("Renumber Error"));
    EXPECT_EQ(host.messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(host.messages[1].text, "0 Files Completed ! (Error on 1 files)");
    // The calls are not cleared between the runs, so this one belongs to the first; the second did
    // not reach the engine.
    EXPECT_EQ(engines().renumber_calls.size(), 1u);
    // Renumbered once, not twice, and the backup still holds the first text.
    EXPECT_EQ(read_file(src + "prog.f"), "renumbered source");
    EXPECT_EQ(read_file(src + "prog.old"), "source");
    EXPECT_FALSE(std::filesystem::exists(src + "prog.f$$"));
    EXPECT_EQ(outcome.errors, 1);
}

// Sources of one base name in one folder share the in-place names: each
// after the first is refused before anything is written, naming the first.
TEST_F(InPlaceRenameTest, SourcesOfOneBaseNameInOneRun) {
#ifdef _WIN32
    const std::string third = "a.f90"; // a.F is a.f where letter case is ignored
#else
    // Letter case counts here, so a.F is a file apart from a.f, but both have the base name a.
    const std::string third = "a.F";
#endif
    write_file(src + "a.f", "first");
    write_file(src + "a.for", "second");
    write_file(src + third, "third");
    // The "./" makes the third path differ in spelling from the others; it must still be found to
    // lie in the same folder.
    host.items = {src + "a.f", src + "a.for", src + "./" + third};
    outcome = RunRenumberBatch(host, session);
    ASSERT_EQ(host.messages.size(), 3u);
    // The box for a.for comes first and the third file's second, as in the list. a.old exists by
    // then too, but the message has to name the clash within the run and not the backup.
    for (const std::string& name : {std::string("a.for"), third})
        EXPECT_EQ(host.messages[name == "a.for" ? 0 : 1].text,
                  "Error: <<" + name + ">>\nSame in-place names (a.f$$, a.old) as " + src +
                      "a.f, earlier in this run: not renumbered.");
    EXPECT_EQ(host.messages[2].text, "1 Files Completed ! (Error on 2 files)");
    EXPECT_EQ(engines().renumber_calls.size(), 1u);
    EXPECT_EQ(read_file(src + "a.f"), "renumbered first");
    EXPECT_EQ(read_file(src + "a.old"), "first");
    EXPECT_EQ(read_file(src + "a.for"), "second");
    EXPECT_EQ(read_file(src + third), "third");
    EXPECT_FALSE(std::filesystem::exists(src + "a.f$$"));
}

// The host hears of each swap just before and just after it, with nothing
// in between, and the rename messages follow the second hook.
TEST_F(InPlaceRenameTest, HooksEncloseEverySwapAndNothingElse) {
    write_file(src + "prog.f", "source");
    write_file(src + "other.f", "other");
    write_file(src + "last.f", "last");
    // Three different fates in one run: last.f is swapped, other.f is refused by the engine and so
    // has no swap, and the swap of prog.f fails.
    host.items = {src + "last.f", src + "other.f", src + "prog.f"};
    engines().result = [this](const std::string& p) {
        return p == src + "other.f" ? RENUMBER_UNDEFINED_LABEL : RENUMBER_OK;
    };
    // prog.f's renumbered file is not there at the swap: its rename fails.
    const std::function<void()> write_scratch = engines().after_call;
    // Captured by value: write_scratch is a local copy of the fixture's hook, which this
    // assignment replaces.
    engines().after_call = [this, write_scratch] {
        if (engines().renumber_calls.back().source_path != src + "prog.f")
            write_scratch();
    };
    outcome = RunRenumberBatch(host, session);
    std::vector<std::string> swaps;
    std::string reason; // the system's, on the line after the message's own
    for (const std::string& step : host.trace) {
        // The prefix "swap" takes in both hooks. "message Error :", with the blank before the
        // colon, takes in the rename failure but not the boxes that begin "Error: <<", so the box
        // for other.f is left out of the comparison.
        if (step.rfind("swap", 0) == 0 || step.rfind("message Error :", 0) == 0) {
            // The system's reason differs from one platform to another, so only the first line is
            // compared. Without a newline find gives npos, and substr then keeps the whole step.
            swaps.push_back(step.substr(0, step.find('\n')));
            if (step.find('\n') != std::string::npos)
                reason = step.substr(step.find('\n') + 1);
        }
    }
    const std::string source = src + "prog.f";
    // other.f is absent, as no swap is tried for it. For prog.f the second hook comes even though
    // the rename failed, and the message only after it.
    EXPECT_EQ(swaps, (std::vector<std::string>{
                         "swap " + src + "last.f",
                         "swapped",
                         "swap " + source,
                         "swapped",
                         "message Error : Can't rename from " + src + "prog.f$$ to " + source + ".",
                     }));
    EXPECT_FALSE(reason.empty()) << "the system's reason";
}

// What happens to the source between its reading and its swap: an edit
// (new text, or a new file renamed over it) leaves it unreplaced with the
// user's text; a backup name taken meanwhile refuses the swap.  Either way
// nothing of the run's stays beside it.
TEST_F(InPlaceRenameTest, SourceOrBackupChangedBeforeTheSwap) {
    // act runs during the engine call, after the checks made before it, so each row can be caught
    // only by a second look at swap time. names is what must be left in the folder afterwards.
    const struct {
        const char* what;
        std::function<void(const std::string& src)> act;
        std::string message;
        std::vector<std::string> names;
    } cases[] = {
        {"edited",
         [](const std::string& src) { write_file(src + "prog.f", "edited text"); },
         "prog.f changed while it was being renumbered: not replaced.",
         {"prog.f"}},
        {"replaced",
         [](const std::string& src) {
             // The new file has the very text of the old one, so a comparison of contents alone
             // would miss that it was replaced.
             write_file(src + "new", "source");
             std::filesystem::rename(src + "new", src + "prog.f");
         },
         "prog.f changed while it was being renumbered: not replaced.",
         {"prog.f"}},
        {"backup taken",
         [](const std::string& src) { write_file(src + "prog.old", "other"); },
         "prog.old exists: not renumbered (move it away first).",
         {"prog.f", "prog.old"}},
    };
    // A copy of the fixture's hook, taken before the loop replaces it; reading after_call inside
    // the loop would pick up the hook of the row before.
    const std::function<void()> write_scratch = engines().after_call;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row begins with an empty folder, or files from the row before would turn up in the
        // names compared at the end.
        std::filesystem::remove_all(src);
        std::filesystem::create_directory(src);
        write_file(src + "prog.f", "source");
        const std::string before = read_file(src + "prog.f");
        // The renumbered file is written first and the change made after it, so the engine has
        // read the old text by the time the source or the backup name changes.
        engines().after_call = [&] {
            write_scratch();
            c.act(src);
        };
        host.messages.clear();
        host.items = {src + "prog.f"};
        outcome = RunRenumberBatch(host, session);
        ASSERT_EQ(host.messages.size(), 2u);
        EXPECT_EQ(host.messages[0].text, "Error: <<prog.f>>\n" + c.message);
        EXPECT_EQ(host.messages[1].text, "0 Files Completed ! (Error on 1 files)");
        EXPECT_NE(read_file(src + "prog.f"), "renumbered source");
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(src))
            names.push_back(entry.path().filename().string());
        // directory_iterator gives its entries in no particular order, so they are sorted before
        // the comparison.
        std::sort(names.begin(), names.end());
        // The full list also shows that prog.f$$ was removed, since it appears in none of the
        // rows.
        EXPECT_EQ(names, c.names);
    }
}

// Numbered backups: a new one each time; none: the source replaced alone.
TEST_F(InPlaceRenameTest, NumberedAndNoBackups) {
    write_file(src + "n.f", "n");
    write_file(src + "z.f", "z");
    host.backup = BackupChoice::numbered;
    // The same file twice in one run. The first turn saves "n" as ~1~ and leaves "renumbered n";
    // the second saves that as ~2~ and leaves "renumbered renumbered n".
    host.items = {src + "n.f", src + "n.f"};
    outcome = RunRenumberBatch(host, session);
    EXPECT_EQ(outcome.errors, 0);
    EXPECT_EQ(read_file(src + "n.f"), "renumbered renumbered n");
    EXPECT_EQ(read_file(src + "n.old.~1~"), "n");
    EXPECT_EQ(read_file(src + "n.old.~2~"), "renumbered n");
    // Without a backup the old text of z.f is gone after the run; neither a z.old nor the
    // renumbered file under its own name stays beside it.
    host.backup = BackupChoice::none;
    host.items = {src + "z.f"};
    outcome = RunRenumberBatch(host, session);
    EXPECT_EQ(outcome.errors, 0);
    EXPECT_EQ(read_file(src + "z.f"), "renumbered z");
    EXPECT_FALSE(std::filesystem::exists(src + "z.old"));
    EXPECT_FALSE(std::filesystem::exists(src + "z.f$$"));
}

TEST_F(InPlaceRenameTest, OnlyResultZeroRenames) {
    for (int result : {RENUMBER_POSSIBLE_CONVERSION_ERROR, RENUMBER_UNDEFINED_LABEL,
                       RENUMBER_LABEL_OVERFLOW, RENUMBER_DEBUG_COLUMN_OVERFLOW}) {
        SCOPED_TRACE(result);
        write_file(src + "prog.f", "source");
        // Clears what the previous result left, so the file checked below comes from this run. On
        // the first pass there is nothing to remove, which is no error.
        std::filesystem::remove(src + "prog.f$$");
        engines().result = [result](const std::string&) { return result; };
        host.items = {src + "prog.f"};
        outcome = RunRenumberBatch(host, session);
        // The source stays as it was and the engine's output is left beside it under its .f$$
        // name, even for the warning that counts as no error.
        EXPECT_EQ(read_file(src + "prog.f"), "source");
        EXPECT_EQ(read_file(src + "prog.f$$"), "renumbered source");
        EXPECT_FALSE(std::filesystem::exists(src + "prog.old"));
    }
}

TEST_F(InPlaceRenameTest, DestinationFolderElsewhereRenamesNothing) {
    write_file(src + "prog.f", "source");
    // Overrides the empty destination of this fixture. The hook still writes prog.f$$ next to the
    // source, so only the source and the backup are checked.
    host.destination = out;
    host.items = {src + "prog.f"};
    outcome = RunRenumberBatch(host, session);
    EXPECT_EQ(read_file(src + "prog.f"), "source");
    EXPECT_FALSE(std::filesystem::exists(src + "prog.old"));
}

} // namespace
} // namespace vornel::testing
