/*
 * Drives the console host directly, with string streams in place of the terminal, and checks the
 * text it writes and the answers it gives. Tables of cases pin how a message is worded, when a
 * question is asked or answered by default, and how options, colour and exit status are worked
 * out. Other tests raise SIGINT for real: one polls the host for the resulting event, others let a
 * child process die and look at the files it left. The handler and interrupt_requested belong to
 * the whole process, so the handler is installed before a signal is raised.
 */
#include "batch/run_state.h"
#include "cli/console_host.h"
#include "cli/diff_color.h"
#include "cli/interrupt_signal.h"
#include "tests/cli/temp_folder.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

namespace vornel::cli {
namespace {

// Shows the message, or asks it for buttons other than OK alone.
MessageAnswer Say(ConsoleHost& host, std::string_view text, std::optional<std::string_view> caption,
                  MessageButtons buttons, MessageIcon icon) {
    const Message message{text, caption, icon};
    // OK alone is a plain notice and goes through Show, whose result is not used; Ok is filled in
    // so that the tables can compare one value in both cases.
    if (buttons != MessageButtons::Ok)
        return host.Ask(message, buttons);
    host.Show(message);
    return MessageAnswer::Ok;
}

struct MessageCase {
    const char* name;
    const char* text;
    std::optional<std::string_view> caption;
    MessageButtons buttons;
    // Becomes ask_questions of the terminal. When it is false the input must stay unread, which is
    // why two of those rows hold a reply that would change the answer.
    bool ask;
    const char* input;
    MessageAnswer expected_answer;
    const char* expected_output;
};

TEST(ConsoleHostMessages, CaptionPrefixAndAnswers) {
    // A typed reply leaves the output at the prompt, since the user's own Enter ends that line on
    // a real terminal. When the host decides, without a terminal or at the end of input, it writes
    // "-> " and the choice. Case and surrounding blanks do not matter in a reply: " CANCEL "
    // counts, while "maybe" brings the prompt a second time.
    const MessageCase cases[] = {
        {"error with caption and prefix", "Error: <<prog.f>>\nSource file cannot be opened.",
         "Renumber Error", MessageButtons::Ok, false, "", MessageAnswer::Ok,
         "Renumber Error: Error: <<prog.f>>\nSource file cannot be opened.\n"},
        {"absent caption shows the name", "2 Files Completed ! (Error on 0 files)", std::nullopt,
         MessageButtons::Ok, false, "", MessageAnswer::Ok,
         "Vornel: 2 Files Completed ! (Error on 0 files)\n"},
        {"ok/cancel without terminal goes on", "Error: prog.f :\nConversion Error.", "Split Error",
         MessageButtons::OkCancel, false, "c\n", MessageAnswer::Ok,
         "Split Error: Error: prog.f :\nConversion Error.\n-> OK\n"},
        {"interrupt question without terminal aborts",
         "Interrupted by User.\nAre you sure to abort ?", "BREAK", MessageButtons::YesNo, false,
         "n\n", MessageAnswer::Yes,
         "BREAK: Interrupted by User.\nAre you sure to abort ?\n-> Yes\n"},
        {"OK alone asks nothing", "x", "C", MessageButtons::Ok, true, "c\n", MessageAnswer::Ok,
         "C: x\n"},
        {"cancel typed", "x", "C", MessageButtons::OkCancel, true, "c\n", MessageAnswer::Cancel,
         "C: x\n[O]K / [C]ancel (Enter: OK)? "},
        {"enter takes OK", "x", "C", MessageButtons::OkCancel, true, "\n", MessageAnswer::Ok,
         "C: x\n[O]K / [C]ancel (Enter: OK)? "},
        {"unknown reply asks again", "x", "C", MessageButtons::OkCancel, true, "maybe\n CANCEL \n",
         MessageAnswer::Cancel, "C: x\n[O]K / [C]ancel (Enter: OK)? [O]K / [C]ancel (Enter: OK)? "},
        {"no typed", "x", "BREAK", MessageButtons::YesNo, true, "No\n", MessageAnswer::No,
         "BREAK: x\n[Y]es / [N]o (Enter: Yes)? "},
        {"end of input takes the first choice", "x", "BREAK", MessageButtons::YesNo, true, "",
         MessageAnswer::Yes, "BREAK: x\n[Y]es / [N]o (Enter: Yes)? \n-> Yes\n"},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream input(c.input);
        std::ostringstream output;
        ConsoleHost host(ConsoleOptions{}, ConsoleTerminal{c.ask, false}, input, output, false);
        EXPECT_EQ(Say(host, c.text, c.caption, c.buttons, MessageIcon::Error), c.expected_answer);
        EXPECT_EQ(output.str(), c.expected_output);
    }
}

TEST(ConsoleHostOptions, HandsOverTheOptionsAsTyped) {
    ConsoleOptions options;
    // Names with a blank, a leading dash or bytes outside ASCII must come through unchanged, and
    // so must the blanks and trailing letters in the texts below: judging them is left to the
    // batch.
    options.files = {"a b.f", "-x.f90", "\xC3\xA9t\xC3\xA9.for"};
    options.start_text = "  150xyz";
    options.destination = "  out  ";
    options.form = FormOption::Free;
    options.renumbering.debug_lines_as_comments = false;
    options.renumbering.truncate_73_80 = false;
    std::istringstream input;
    std::ostringstream output;
    ConsoleHost host(options, ConsoleTerminal{}, input, output, false);
    const RunSettings settings = RunSettingsFor(options);
    EXPECT_EQ(settings.files, options.files);
    EXPECT_EQ(settings.start, "  150xyz");
    EXPECT_EQ(settings.increment, "10");
    EXPECT_EQ(settings.destination, "  out  ");
    EXPECT_EQ(host.FormChoice(), FormOption::Free);
    EXPECT_FALSE(settings.debug_as_comment);
    EXPECT_FALSE(settings.truncate_73_80);
}

TEST(ConsoleHostProgress, FileNumberAndNameOnlyOnATerminal) {
    ConsoleOptions options;
    options.files = {"one.f", "dir/two.f90"};
    for (const bool progress : {true, false}) {
        SCOPED_TRACE(progress ? "terminal" : "no terminal");
        std::istringstream input;
        std::ostringstream output;
        ConsoleHost host(options, ConsoleTerminal{false, progress}, input, output, false);
        // The total is given once here; FileStarted takes an index from 0 and shows it plus one,
        // so index 1 of 2 reads "[2/2]".
        host.RunStarted(2);
        host.FileStarted(0, "one.f");
        host.FileStarted(1, "dir/two.f90");
        EXPECT_EQ(output.str(), progress ? "[1/2] one.f\n[2/2] dir/two.f90\n" : "");
    }
}

// Questions only where someone can choose; progress on a terminal or with -v.
TEST(ConsoleTerminalChoice, AsksOnlyWhereSomeoneCanChoose) {
    // A question needs both stdin and stderr on a terminal, and a run that writes files and has
    // not been answered beforehand. Progress follows stderr alone, except that -q turns it off,
    // while leaving the questions on, and -v turns it on even in a pipe.
    const struct {
        const char* name;
        void (*set)(ConsoleOptions&);
        bool stdin_terminal;
        bool stderr_terminal;
        bool asks;
        bool progress;
    } cases[] = {
        {"writing run on a terminal", [](ConsoleOptions&) {}, true, true, true, true},
        {"stdin not a terminal", [](ConsoleOptions&) {}, false, true, false, true},
        {"stderr not a terminal", [](ConsoleOptions&) {}, true, false, false, false},
        {"--check", [](ConsoleOptions& o) { o.check = true; }, true, true, false, true},
        {"--diff", [](ConsoleOptions& o) { o.diff = true; }, true, true, false, true},
        {"the filter", [](ConsoleOptions& o) { o.files = {"-"}; }, true, true, false, true},
        {"--yes", [](ConsoleOptions& o) { o.assume_yes = true; }, true, true, false, true},
        {"--no", [](ConsoleOptions& o) { o.assume_no = true; }, true, true, false, true},
        {"-q", [](ConsoleOptions& o) { o.quiet = true; }, true, true, true, false},
        {"-v in a pipe", [](ConsoleOptions& o) { o.verbose = true; }, false, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleOptions options;
        // Set before the row's own change, so that the filter row can replace the file list with
        // "-".
        options.files = {"a.f"};
        c.set(options);
        const ConsoleTerminal terminal = TerminalFor(options, c.stdin_terminal, c.stderr_terminal);
        EXPECT_EQ(terminal.ask_questions, c.asks);
        EXPECT_EQ(terminal.show_progress, c.progress);
    }
}

// Unasked, --no cancels a file's question, while an interrupt stays confirmed;
// -q drops the summary and keeps the errors.
TEST(ConsoleHostMessages, NoAndQuiet) {
    std::istringstream input;
    std::ostringstream output;
    ConsoleOptions options;
    options.assume_no = true;
    options.quiet = true;
    ConsoleHost host(options, ConsoleTerminal{}, input, output, false);
    // The OK/Cancel question belongs to a file, so assume_no turns its unasked answer from OK into
    // Cancel.
    EXPECT_EQ(
        Say(host, "Error: <<a.f>>", "Renumber Error", MessageButtons::OkCancel, MessageIcon::Error),
        MessageAnswer::Cancel);
    // Yes means stop here, so a run with nobody to answer still ends on Ctrl-C, even with
    // assume_no.
    EXPECT_EQ(
        Say(host, "Are you sure to abort ?", "BREAK", MessageButtons::YesNo, MessageIcon::Warning),
        MessageAnswer::Yes);
    EXPECT_EQ(Say(host, "1 Files Completed ! (Error on 1 files)", std::nullopt, MessageButtons::Ok,
                  MessageIcon::Information),
              MessageAnswer::Ok);
    EXPECT_EQ(output.str(), "Renumber Error: Error: <<a.f>>\n-> Cancel\n"
                            "BREAK: Are you sure to abort ?\n-> Yes\n");
}

TEST(DiffColorChoice, NoColorAndDumbTerminalTurnAutomaticOff) {
    // An explicit always or never wins over the surroundings. Automatic gives colour only on a
    // terminal, with no_color null or empty and term other than "dumb"; a null term does not count
    // as dumb, so that row still gets colour.
    const struct {
        ColorChoice choice;
        bool terminal;
        const char* no_color;
        const char* term;
        DiffColor expected;
    } cases[] = {
        {ColorChoice::automatic, true, nullptr, "xterm", DiffColor::always},
        {ColorChoice::automatic, false, nullptr, "xterm", DiffColor::never},
        {ColorChoice::automatic, true, "1", "xterm", DiffColor::never},
        {ColorChoice::automatic, true, "", "xterm", DiffColor::always},
        {ColorChoice::automatic, true, nullptr, "dumb", DiffColor::never},
        {ColorChoice::automatic, true, nullptr, nullptr, DiffColor::always},
        {ColorChoice::always, false, "1", "dumb", DiffColor::always},
        {ColorChoice::never, true, nullptr, "xterm", DiffColor::never},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.no_color ? c.no_color : "-") + " " + (c.term ? c.term : "-"));
        EXPECT_EQ(DiffColorFor(c.choice, c.terminal, c.no_color, c.term), c.expected);
    }
}

TEST(ConsoleHostInterrupt, CtrlCBecomesOneRequestUntilSettled) {
    InstallInterruptHandler();
    std::istringstream input;
    std::ostringstream output;
    ConsoleHost host(ConsoleOptions{}, ConsoleTerminal{}, input, output, false);
    // The flag is shared by the whole process and an earlier test may have left it set, so the
    // test starts from a known state.
    interrupt_requested = false;

    EXPECT_FALSE(host.DispatchPendingEvent());
    std::raise(SIGINT);
    // The press turns into interrupt_requested when the host is polled, and polling takes it, so
    // the next poll finds nothing.
    EXPECT_TRUE(host.DispatchPendingEvent());
    EXPECT_TRUE(interrupt_requested);
    EXPECT_FALSE(host.DispatchPendingEvent()) << "one press, one event";

    // The batch clears the flag when the question is answered No; a later
    // press is a first press again, not the one that ends the process.
    interrupt_requested = false;
    EXPECT_FALSE(host.DispatchPendingEvent());
    std::raise(SIGINT);
    EXPECT_TRUE(host.DispatchPendingEvent());
    interrupt_requested = false;
    EXPECT_FALSE(host.DispatchPendingEvent());
}

#ifndef _WIN32 // death by a signal is a POSIX notion
class SwapGuardTest : public ::testing::Test {
protected:
    std::string Path(const char* name) const { return folder_ / name; }
    test::TempFolder folder_;
};

// A second Ctrl-C between the two renames of an in-place swap must not leave
// the source's name empty: the renumbered text takes it, the old text stays.
TEST_F(SwapGuardTest, SecondCtrlCCompletesAHalfDoneSwap) {
    const std::string source = Path("prog.f");
    // The state after the first rename only: the source has become prog.old, and prog.f$$ has not
    // yet taken its place, so there is no prog.f on disk.
    test::WriteFile(Path("prog.old"), "old text\n");
    test::WriteFile(Path("prog.f$$"), "new text\n");
    // The block runs in a child process, so the signal kills only that child and the files can be
    // checked here. The first SIGINT must be survived; the second must finish the swap and then
    // end the process. Reaching _Exit(0) would be an ordinary exit and fail the KilledBySignal
    // check.
    EXPECT_EXIT(
        {
            InstallInterruptHandler();
            ArmInPlaceSwapGuard(source, Path("prog.old"), Path("prog.f$$"));
            std::raise(SIGINT);
            std::raise(SIGINT);
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGINT), "Interrupted");
    EXPECT_EQ(test::ReadFile(source), "new text\n");
    EXPECT_EQ(test::ReadFile(Path("prog.old")), "old text\n");
    EXPECT_FALSE(std::filesystem::exists(Path("prog.f$$")));
}

// The console host arms the guard in the batch's swap hooks only: selecting
// the file arms nothing, and after AfterInPlaceSwap the same half-done state
// is left as it is.
TEST_F(SwapGuardTest, ArmedOnlyBetweenTheSwapHooks) {
    enum Step { selected, before_swap, after_swap };
    for (Step step : {selected, before_swap, after_swap}) {
        SCOPED_TRACE(step);
        const std::string source = Path("prog.f");
        // The before_swap round ends with prog.f in place, so it is removed and the two other
        // files are rewritten to give every step the same half-done start.
        std::filesystem::remove(source);
        test::WriteFile(Path("prog.old"), "old text\n");
        test::WriteFile(Path("prog.f$$"), "new text\n");
        EXPECT_EXIT(
            {
                InstallInterruptHandler();
                ConsoleOptions options;
                options.files = {source};
                std::istringstream answers;
                std::ostringstream shown;
                ConsoleHost host(options, ConsoleTerminal{}, answers, shown, true);
                host.RunStarted(1);
                host.FileStarted(0, source);
                if (step != selected)
                    host.BeforeInPlaceSwap({source, Path("prog.old"), Path("prog.f$$")});
                if (step == after_swap)
                    host.AfterInPlaceSwap();
                std::raise(SIGINT);
                std::raise(SIGINT);
                std::_Exit(0);
            },
            ::testing::KilledBySignal(SIGINT), "Interrupted");
        // Only the armed round moves prog.f$$ onto prog.f; in the other two the second press ends
        // the process and leaves both names as they were.
        EXPECT_EQ(std::filesystem::exists(source), step == before_swap);
        EXPECT_EQ(std::filesystem::exists(Path("prog.f$$")), step != before_swap);
    }
}

// The guard is armed, but the source still has its name because the first rename has not happened.
// This must be told apart from the half-done state, or the partial text would replace a good
// source.
TEST_F(SwapGuardTest, SecondCtrlCLeavesAnUntouchedSourceAlone) {
    const std::string source = Path("prog.f");
    test::WriteFile(source, "source\n");
    test::WriteFile(Path("prog.f$$"), "partial");
    EXPECT_EXIT(
        {
            InstallInterruptHandler();
            ArmInPlaceSwapGuard(source, Path("prog.old"), Path("prog.f$$"));
            std::raise(SIGINT);
            std::raise(SIGINT);
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGINT), "");
    EXPECT_EQ(test::ReadFile(source), "source\n");
    EXPECT_FALSE(std::filesystem::exists(Path("prog.old")));
}
#endif

TEST(ExitStatus, FromTheOutcomeOfTheRun) {
    // Refused options and a missing destination give 2, whether or not a problem was reported.
    // Otherwise 0 needs a completed run with no errors and no reported problem: a completed run
    // whose only trouble was a warning gives 3, and so does an interrupt with no errors.
    const struct {
        RunEnd end;
        int errors;
        bool problem_reported;
        int status;
    } cases[] = {
        {RunEnd::completed, 0, false, 0},
        {RunEnd::completed, 2, true, 3},
        {RunEnd::completed, 0, true, 3},
        {RunEnd::cancelled, 0, true, 3},
        {RunEnd::interrupted, 0, false, 3},
        {RunEnd::out_of_memory, 0, true, 3},
        {RunEnd::folder_not_created, 0, true, 3},
        {RunEnd::invalid_options, 0, true, 2},
        {RunEnd::missing_destination, 0, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.end));
        RunOutcome outcome;
        outcome.end = c.end;
        outcome.errors = c.errors;
        EXPECT_EQ(ExitStatusFor(outcome, c.problem_reported), c.status);
    }
}

TEST(ConsoleHostMessages, ErrorsAndWarningsAreRemembered) {
    for (const MessageIcon icon :
         {MessageIcon::None, MessageIcon::Information, MessageIcon::Warning, MessageIcon::Error}) {
        SCOPED_TRACE(static_cast<int>(icon));
        std::istringstream input;
        std::ostringstream output;
        // A new host for each icon, since a flag raised by an earlier icon would hide whether this
        // one raised it.
        ConsoleHost host(ConsoleOptions{}, ConsoleTerminal{}, input, output, false);
        EXPECT_FALSE(host.problem_reported());
        Say(host, "x", std::nullopt, MessageButtons::Ok, icon);
        EXPECT_EQ(host.problem_reported(),
                  icon == MessageIcon::Warning || icon == MessageIcon::Error);
    }
}

} // namespace
} // namespace vornel::cli
