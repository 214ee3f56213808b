// Decides, from the statement records alone, which labelled DO loops become
// block DO constructs and which labels nothing names any more.  A loop is
// converted only when the change provably keeps the program's meaning;
// otherwise it stays as it is and its reason is recorded.  Loops that end on
// one shared terminal statement are converted or left together.
#pragma once

#include "modernize/statement_record.h"

#include <set>
#include <string>
#include <vector>

namespace vornel::modernize {

enum class LeaveReason {
    no_terminal,            // no statement with the DO's label follows it in its unit
    label_defined_twice,    // the DO's label is defined more than once in its unit
    jump_into_range,        // a jump from outside the loop to a statement inside it
    outer_jump_to_terminal, // a jump from an outer loop's body to the shared terminal statement
    shared_end_do,          // several loops end on one END DO
    terminal_shares_line,   // the terminal statement's line holds another statement
    preprocessor_branch,    // the DO and its terminal statement stand in different branches
    include_in_range,       // an INCLUDE line inside the loop
    line_too_long,          // an END DO would not fit within the line length
    label_split,            // the DO's label runs over two lines
    unread_reference,       // a statement inside the loop names a label that cannot be read
};

// The message of a reason, as the log and the report give it.
std::string leave_reason_text(LeaveReason reason);

struct LoopLeft {
    int do_statement = 0; // index of the DO's record
    LeaveReason reason = LeaveReason::no_terminal;
    int other_line = -1; // the line of the jump, INCLUDE or terminal that decided it; -1 when none
};

// Labelled DO loops that end on one terminal statement, outermost first.
struct LoopNest {
    int terminal = 0;
    std::vector<int> loops;
};

struct LoopAnalysis {
    std::vector<LoopNest> converted; // in the order of their terminal statements
    std::vector<LoopLeft> left;      // in the order of their DO statements
    std::vector<int> labels_removed; // records whose label goes, in file order
};

struct AnalysisOptions {
    bool do_loops = true;
    bool keep_unused_labels = false;
    // Terminal statements whose loops are left with line_too_long.
    std::set<int> terminals_too_long;
};

LoopAnalysis analyse_loops(const std::vector<StatementRecord>& records,
                           const SourceLineFacts& facts, const AnalysisOptions& options);

} // namespace vornel::modernize
