/*
 * Checks which labelled DO loops the analysis converts, which it leaves and why, and which labels
 * it then drops. Each test describes a program unit as a short list of statements, turns it into
 * records with records_of, runs analyse_loops and compares the result, written out by summary,
 * with one expected string. Numbers in that string are positions in the list, counted from 0, and
 * those after an @ are line numbers. The two agree unless a test moves its records to other lines.
 */
#include "modernize/loop_analysis.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <vector>

namespace vornel::modernize {
namespace {

using K = StatementKind;
using R = ReferenceKind;

// One statement of a case: its label, kind and the labels it names; the
// scope and the preprocessor branch it stands in.
struct Statement {
    // Zero stands for a statement without a label, the default in the helpers below.
    int label = 0;
    K kind = K::other;
    std::vector<std::pair<int, R>> references;
    int scope = 0;
    int branch = 0;
    bool shares_line = false;
};

// The target goes in as a do_target reference, which ties the loop to its terminal; label is the
// DO statement's own, for jumps back to it.
Statement do_loop(int target, int label = 0) {
    return {label, K::labelled_do, {{target, R::do_target}}};
}
Statement go_to(int target) {
    return {0, K::other, {{target, R::jump}}};
}
Statement plain(int label = 0, K kind = K::other) {
    return {label, kind, {}};
}

std::vector<StatementRecord> records_of(const std::vector<Statement>& statements) {
    std::vector<StatementRecord> records;
    for (const Statement& statement : statements) {
        StatementRecord record;
        // The size before the push is the index of this record, so statement i stands alone on
        // line i. Tests that need gaps between lines change these two fields afterwards.
        record.first_line = record.last_line = static_cast<int>(records.size());
        record.label = statement.label;
        record.kind = statement.kind;
        record.scope = statement.scope;
        record.branch = statement.branch;
        record.shares_line = statement.shares_line;
        for (const auto& [label, kind] : statement.references) {
            // The length must not be 0 here: the last test sets it to 0 to stand for a label split
            // over two lines, and its loop is then left.
            record.references.push_back({label, kind, {record.first_line, 1}, 2});
        }
        records.push_back(record);
    }
    return records;
}

std::string short_reason(LeaveReason reason) {
    // There is no default case, so a compiler can warn when a new reason is added without its text
    // here.
    switch (reason) {
    case LeaveReason::no_terminal:
        return "no terminal";
    case LeaveReason::label_defined_twice:
        return "twice";
    case LeaveReason::jump_into_range:
        return "jump in";
    case LeaveReason::outer_jump_to_terminal:
        return "outer jump";
    case LeaveReason::shared_end_do:
        return "shared END DO";
    case LeaveReason::terminal_shares_line:
        return "shared line";
    case LeaveReason::preprocessor_branch:
        return "branch";
    case LeaveReason::include_in_range:
        return "include";
    case LeaveReason::line_too_long:
        return "too long";
    case LeaveReason::label_split:
        return "split";
    case LeaveReason::unread_reference:
        return "unread";
    }
    return {};
}

// "nest 3: 0 1; left 5 (jump in @2); labels 3" in the analysis's order.
std::string summary(const LoopAnalysis& analysis) {
    std::string text;
    // The separator is added only once there is text before it, so an analysis that changes and
    // leaves nothing gives an empty string.
    const auto add = [&text](const std::string& part) {
        text += (text.empty() ? "" : "; ") + part;
    };
    for (const LoopNest& nest : analysis.converted) {
        std::string part = "nest " + std::to_string(nest.terminal) + ":";
        for (const int loop : nest.loops) {
            part += " " + std::to_string(loop);
        }
        add(part);
    }
    for (const LoopLeft& left : analysis.left) {
        add("left " + std::to_string(left.do_statement) + " (" + short_reason(left.reason) +
            (left.other_line >= 0 ? " @" + std::to_string(left.other_line) : "") + ")");
    }
    if (!analysis.labels_removed.empty()) {
        std::string part = "labels";
        for (const int statement : analysis.labels_removed) {
            part += " " + std::to_string(statement);
        }
        add(part);
    }
    return text;
}

struct AnalysisCase {
    const char* name;
    std::vector<Statement> statements;
    const char* expected;
};

TEST(LoopAnalysis, ConvertsWhatIsSafeAndLeavesTheRestWithItsReason) {
    // Names no label itself; where it may jump follows from the ASSIGN references in the case.
    // Placed after the terminal it therefore counts as a jump into the loop, reported at its own
    // line: "left 0 (jump in @3)".
    const Statement assigned_go_to{0, K::assigned_go_to, {}};
    // In the first case statements 0 and 1 both name label 10, which stands on statement 3: one
    // nest with two loops, and the label goes since nothing else names it. With a jump from the
    // inner loop the nest is the same but the label stays. The same jump placed at 1, outside the
    // inner loop, leaves both loops, as the shared terminal belongs to the innermost one.
    const AnalysisCase cases[] = {
        {"two loops sharing a CONTINUE, its label then unused",
         {do_loop(10), do_loop(10), plain(), plain(10, K::continue_statement)},
         "nest 3: 0 1; labels 3"},
        {"a jump to the terminal from the innermost loop keeps its label",
         {do_loop(10), do_loop(10), go_to(10), plain(10, K::continue_statement)},
         "nest 3: 0 1"},
        {"a jump to the shared terminal from the outer loop's body",
         {do_loop(10), go_to(10), do_loop(10), plain(10, K::continue_statement)},
         "left 0 (outer jump @1); left 2 (outer jump @1)"},
        {"a jump into the range from before the loop",
         {go_to(5), do_loop(10), plain(5), plain(10, K::continue_statement)},
         "left 1 (jump in @0)"},
        {"a jump from an inner loop out to the outer terminal",
         {do_loop(20), do_loop(10), go_to(20), plain(10, K::continue_statement),
          plain(20, K::continue_statement)},
         "nest 3: 1; nest 4: 0; labels 3"},
        {"a jump back to the DO itself restarts it, from inside",
         {{5, K::labelled_do, {{10, R::do_target}}}, go_to(5), plain(10, K::continue_statement)},
         "nest 2: 0; labels 2"},
        {"an ASSIGNed terminal jumped to from inside",
         {do_loop(10),
          {0, K::other, {{10, R::assign}}},
          assigned_go_to,
          plain(10, K::continue_statement)},
         "nest 3: 0"},
        {"an ASSIGNed terminal jumped to from outside",
         {do_loop(10),
          {0, K::other, {{10, R::assign}}},
          plain(10, K::continue_statement),
          assigned_go_to},
         "left 0 (jump in @3)"},
        {"a FORMAT keeps its label, a label only FORMAT-referenced keeps it",
         {plain(30, K::format), plain(40, K::format), {0, K::other, {{40, R::format}}}, plain(50)},
         "labels 3"},
        {"no terminal after the DO", {plain(10), do_loop(10)}, "left 1 (no terminal)"},
        {"a terminal label defined twice", {do_loop(10), plain(10), plain(10)}, "left 0 (twice)"},
        {"two loops on one END DO",
         {do_loop(10), do_loop(10), plain(10, K::end_do)},
         "left 0 (shared END DO @2); left 1 (shared END DO @2)"},
        {"a labelled END DO of its own loop",
         {do_loop(10), plain(10, K::end_do)},
         "nest 1: 0; labels 1"},
        {"the terminal shares its line",
         {do_loop(10), {10, K::other, {}, 0, 0, true}},
         "left 0 (shared line @1)"},
        {"the DO in a preprocessor branch, its terminal outside",
         {{0, K::labelled_do, {{10, R::do_target}}, 0, 1}, plain(10, K::continue_statement)},
         "left 0 (branch @1)"},
        {"an INCLUDE in the range",
         {do_loop(10), plain(0, K::include), plain(10, K::continue_statement)},
         "left 0 (include @1)"},
        {"a unit that includes text keeps its labels but a converted terminal's",
         {plain(0, K::include),
          plain(20),
          do_loop(10),
          plain(10, K::continue_statement),
          {30, K::other, {}, 1}},
         "nest 3: 2; labels 3 4"},
        {"labels are seen within their scope",
         {do_loop(10),
          plain(10, K::continue_statement),
          {0, K::other, {{10, R::jump}}, 1},
          {10, K::other, {}, 1},
          {20, K::other, {}, 1}},
         "nest 1: 0; labels 1 4"},
        {"an alternate return or ERR= out of the loop",
         {do_loop(10), {0, K::other, {{20, R::jump}}}, plain(10, K::continue_statement), plain(20)},
         "nest 2: 0; labels 2"},
    };
    for (const AnalysisCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Whole strings are compared, so the order counts too: nests first, then loops left, then
        // labels. Empty facts and default options mean no preprocessor includes and every change
        // turned on.
        EXPECT_EQ(summary(analyse_loops(records_of(c.statements), {}, {})), c.expected);
    }
}

TEST(LoopAnalysis, OptionsTurnEachChangeOff) {
    // Without loop conversion label 10 is still needed by its DO, so only label 20 on statement 2
    // goes; the FORMAT label stays in all three runs.
    const std::vector<StatementRecord> records = records_of(
        {do_loop(10), plain(10, K::continue_statement), plain(20), plain(30, K::format)});
    AnalysisOptions no_loops;
    no_loops.do_loops = false;
    EXPECT_EQ(summary(analyse_loops(records, {}, no_loops)), "labels 2");
    AnalysisOptions keep_labels;
    keep_labels.keep_unused_labels = true;
    EXPECT_EQ(summary(analyse_loops(records, {}, keep_labels)), "nest 1: 0");
    AnalysisOptions too_long;
    // Names the terminal at 1. The loop is left and label 10 with it, while the unrelated label 20
    // is still removed.
    too_long.terminals_too_long = {1};
    EXPECT_EQ(summary(analyse_loops(records, {}, too_long)), "left 0 (too long @1); labels 2");
}

TEST(LoopAnalysis, APreprocessorIncludeInTheRangeLeavesTheLoop) {
    std::vector<StatementRecord> records =
        records_of({do_loop(10), plain(), plain(), plain(10, K::continue_statement)});
    records[2].first_line = records[2].last_line = 5;
    records[3].first_line = records[3].last_line = 6;
    SourceLineFacts facts;
    facts.preprocessor_includes = {4};
    EXPECT_EQ(summary(analyse_loops(records, facts, {})), "left 0 (include @4)");
    facts.preprocessor_includes = {7};
    EXPECT_EQ(summary(analyse_loops(records, facts, {})), "nest 3: 0; labels 3");
    // Nothing names label 40, yet it stays because the included text might; only the converted
    // terminal's label is dropped.
    records[1].label = 40;
    EXPECT_EQ(summary(analyse_loops(records, facts, {})), "nest 3: 0; labels 3");
}

TEST(LoopAnalysis, AReferenceThatCannotBeReadLeavesItsLoopAndTheUnitsLabels) {
    std::vector<StatementRecord> records =
        records_of({do_loop(10), plain(), plain(10, K::continue_statement), plain(20), do_loop(30),
                    plain(30, K::continue_statement)});
    // The reference might name any label, so the unused label 20 on statement 3 stays. The loop
    // from 4 to 5 does not contain it and is converted, and its terminal's label goes.
    records[1].unread_reference = true;
    EXPECT_EQ(summary(analyse_loops(records, {}, {})), "nest 5: 4; left 0 (unread @1); labels 5");
}

TEST(LoopAnalysis, ADoLabelOverTwoLinesLeavesTheLoop) {
    std::vector<StatementRecord> records =
        records_of({do_loop(10), plain(10, K::continue_statement)});
    // The reason comes without an @ since no other line is involved, and label 10 stays because
    // the DO still names it.
    records[0].references[0].length = 0;
    EXPECT_EQ(summary(analyse_loops(records, {}, {})), "left 0 (split)");
}

} // namespace
} // namespace vornel::modernize
