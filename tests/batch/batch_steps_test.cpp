/*
 * Exercises the small steps around a batch run: reading typed numbers, choosing a source form,
 * wording the closing summary, checking the destination folder, pumping events between files and
 * ending the run. The plain functions are driven by tables; the folder and pump tests go through
 * the fixture's recording host, which holds the typed destination, the queued events and the
 * scripted answers, and collects the messages shown. The pump tests also share the global flags
 * run_active and interrupt_requested, which the fixture clears before each test, so a test that
 * loops has to reset by hand what one pass leaves behind.
 */
#include "batch/batch_steps.h"
#include "batch/leading_number.h"
#include "batch_fixture.h"

#include <climits>

namespace vornel::testing {
namespace {

// Leading blanks are skipped, one sign is accepted and digits count up to the first other
// character. The digits must follow the sign directly, so "- 5" and "+-3" give 0, as does text
// without a number. Values out of range stop at the nearest limit, a case that the C standard
// leaves undefined for atoi.
TEST(LeadingNumber, ReadsLikeAtoi) {
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"120abc", 120},
        {"00150", 150},
        {"  150xyz", 150},
        {"\t\n 7", 7},
        {"+42", 42},
        {"-42", -42},
        {"abc", 0},
        {"", 0},
        {"- 5", 0},
        {"1 2", 1},
        {"+-3", 0},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LeadingNumber(c.text), c.value);
    }
}

// Blanks around the number are accepted, but anything else left over voids the whole text: "10x"
// gives nothing, where LeadingNumber would take the digits. A value too large for int gives
// nothing too, instead of being held at the limit.
TEST(WholeNumber, TheWholeTextOrNothing) {
    const struct {
        const char* text;
        std::optional<int> value;
    } cases[] = {
        {"10", 10},
        {" 9000 ", 9000},
        {"+5", 5},
        {"-3", -3},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"10x", std::nullopt},
        {"1e3", std::nullopt},
        {"1.5", std::nullopt},
        {"+-1", std::nullopt},
        {"99999999999", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(WholeNumber(c.text), c.value);
    }
}

// The argument is the extension with its dot, compared as a whole: ".fo" and ".forr" are near
// misses of ".for" and fall to free form, as does "f" without a dot.
TEST(FormForFile, FixedOnlyForTheFixedExtensions) {
    for (const char* fixed :
         {".f", ".F", ".for", ".FOR", ".For", ".f77", ".F77", ".ftn", ".FTN", ".fpp", ".FPP"}) {
        SCOPED_TRACE(fixed);
        EXPECT_EQ(FormForFile(fixed), FIXED_FORM);
    }
    for (const char* free : {".f90", ".F90", ".f95", "", ".", ".fo", ".forr", ".f7", ".ft", "f"}) {
        SCOPED_TRACE(free);
        EXPECT_EQ(FormForFile(free), FREE_FORM);
    }
}

// The first argument counts the files processed, failed ones included, so 5 processed with 2
// errors reads as 3 completed.
TEST(SummaryText, CompletedFilesLessErrors) {
    EXPECT_EQ(SummaryText(0, 0), "0 Files Completed ! (Error on 0 files)");
    EXPECT_EQ(SummaryText(5, 2), "3 Files Completed ! (Error on 2 files)");
    EXPECT_EQ(SummaryText(1, 1), "0 Files Completed ! (Error on 1 files)");
}

using DestinationTest = BatchTest;

// A blank entry gives an optional that holds an empty string. That is a valid result, unlike the
// empty optional returned for a missing folder.
TEST_F(DestinationTest, TrimmedAndCompletedWithASeparator) {
    const std::string out = folder("out");
    // folder() ends its result with '/'. Taking it off gives the table both spellings, and both
    // must be stored with exactly one separator.
    const std::string bare = out.substr(0, out.size() - 1);
    const struct {
        std::string typed;
        std::string stored;
    } cases[] = {
        {"", ""},
        {"  \t ", ""},
        {bare, out},
        {"  " + bare + "  ", out},
        {"\t" + out + "\r\n", out},
        {out, out},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("[" + c.typed + "]");
        host.destination = c.typed;
        EXPECT_EQ(PrepareDestinationFolder(host.settings(), host.front_end(), "Renumber Error"),
                  std::optional<std::string>(c.stored));
    }
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(DestinationTest, MissingFolderShowsItWithTheSeparatorAppended) {
    const std::string missing = path("missing");
    for (const std::string& typed : {"  " + missing + " ", missing + "/", missing + "//"}) {
        SCOPED_TRACE(typed);
        host.messages.clear();
        host.destination = typed;
        EXPECT_FALSE(PrepareDestinationFolder(host.settings(), host.front_end(), "Split Error"));
        ASSERT_EQ(host.messages.size(), 1u);
        const ShownMessage& shown = host.messages[0];
        EXPECT_EQ(shown.text,
                  "Destination Folder (" + DestinationFolderOf(typed) + ") does not exist !");
        EXPECT_EQ(shown.caption, std::optional<std::string>("Split Error"));
        EXPECT_EQ(shown.buttons, MessageButtons::Ok);
        EXPECT_EQ(shown.icon, MessageIcon::None);
    }
    // A text that already ends in '/' gains no other, and a doubled one is kept as typed.
    EXPECT_EQ(DestinationFolderOf(missing + "//"), missing + "//");
    // The loop builds its expected text with DestinationFolderOf itself, so one case is compared
    // with the separator written out.
    host.destination = missing;
    PrepareDestinationFolder(host.settings(), host.front_end(), "Split Error");
    EXPECT_EQ(host.messages.back().text, "Destination Folder (" + missing + "/) does not exist !");
}

// The check accepts a plain file and returns it with '/' appended; refusing it is left to the
// engine, as the tests over the real engine show.
TEST_F(DestinationTest, AnExistingFilePassesTheCheck) {
    write_file(path("plain_file"), "x");
    host.destination = path("plain_file");
    EXPECT_EQ(PrepareDestinationFolder(host.settings(), host.front_end(), "Renumber Error"),
              std::optional<std::string>(path("plain_file") + "/"));
    EXPECT_TRUE(host.messages.empty());
}

using PumpTest = BatchTest;

TEST_F(PumpTest, DispatchesEveryPendingEvent) {
    int dispatched = 0;
    for (int i = 0; i < 3; ++i)
        host.pending_events.push_back([&] { ++dispatched; });
    // False means that no abort was confirmed and the run may go on to its next file.
    EXPECT_FALSE(PumpBetweenFiles(host.front_end()));
    EXPECT_EQ(dispatched, 3);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(PumpTest, InterruptQuestionConfirmedOrRefused) {
    for (MessageAnswer answer : {MessageAnswer::Yes, MessageAnswer::No}) {
        SCOPED_TRACE(answer == MessageAnswer::Yes ? "Yes" : "No");
        host.messages.clear();
        int later_events = 0;
        // The first event raises the request and the second shows whether dispatching went on
        // after the answer.
        host.pending_events.push_back([] { interrupt_requested = true; });
        host.pending_events.push_back([&] { ++later_events; });
        host.answers = {answer};
        const bool confirmed = PumpBetweenFiles(host.front_end());
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].text, "Interrupted by User.\nAre you sure to abort ?");
        EXPECT_EQ(host.messages[0].caption, std::optional<std::string>("BREAK"));
        EXPECT_EQ(host.messages[0].buttons, MessageButtons::YesNo);
        EXPECT_EQ(host.messages[0].icon, MessageIcon::Warning);
        if (answer == MessageAnswer::Yes) {
            EXPECT_TRUE(confirmed);
            EXPECT_EQ(later_events, 0);
            EXPECT_TRUE(interrupt_requested); // cleared by EndRun, not here
        } else {
            // A refusal withdraws the request and the same pump carries on, so the second event
            // still runs.
            EXPECT_FALSE(confirmed);
            EXPECT_EQ(later_events, 1);
            EXPECT_FALSE(interrupt_requested);
        }
        // After Yes the counting event was not dispatched and refers to this pass's later_events,
        // so it must not reach the next pass.
        host.pending_events.clear();
        interrupt_requested = false;
    }
}

// Refusing clears only the request at hand: the second event raises a new one, which is asked
// about again within the same pump.
TEST_F(PumpTest, RefusedThenAskedAgainForALaterRequest) {
    host.pending_events.push_back([] { interrupt_requested = true; });
    host.pending_events.push_back([] { interrupt_requested = true; });
    host.answers = {MessageAnswer::No, MessageAnswer::Yes};
    EXPECT_TRUE(PumpBetweenFiles(host.front_end()));
    EXPECT_EQ(host.messages.size(), 2u);
}

TEST_F(PumpTest, RequestMadeOutsideAnyEventIsAskedToo) {
    // A console front end sets the flag from its Ctrl-C handling, with no event queued.
    interrupt_requested = true;
    // The queue is empty here, so the flag has to be looked at even when no event was dispatched.
    EXPECT_TRUE(PumpBetweenFiles(host.front_end()));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].caption, std::optional<std::string>("BREAK"));
}

TEST_F(PumpTest, EndRunClearsTheFlagsAndEnablesTheActions) {
    run_active = true;
    interrupt_requested = true;
    EndRun(host.front_end());
    EXPECT_FALSE(run_active);
    EXPECT_FALSE(interrupt_requested);
    // Comparing the whole trace also shows that the actions are enabled once and nothing else is
    // traced.
    EXPECT_EQ(host.trace, std::vector<std::string>{"enable 1"});
}

} // namespace
} // namespace vornel::testing
