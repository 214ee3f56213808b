// Finds the label references in the statement text of the working line and
// has each rewritten by the line editor.  A statement is recognised by its
// first keyword; the scanner knows where each kind of statement keeps its
// labels, and follows GO TO lists, IF conditions, arithmetic IF labels and
// CALL argument lists over continuation lines.  Statements after a ";" are
// scanned like the first one of the line.
#pragma once

#include "renumber/line_editor.h"
#include "renumber/source_line.h"

#include <string_view>

namespace vornel::renumber {

enum class KeywordKind {
    control_list,        // READ(, WRITE(, OPEN( ...: format label and ERR=/END=/EOR=/FMT=
    if_condition,        // IF(: logical or arithmetic IF
    label_before_equals, // DO 10 I = ...
    go_to,               // GO TO 10, GO TO (10, 20), K, GO TO K, (10, 20)
    label_before_t,      // ASSIGN 10 TO K
    label_before_comma,  // PRINT 10, X; TYPE, ACCEPT, READ 10, X
    call_arguments,      // CALL SUB (A, *10)
};

struct Keyword {
    std::string_view text; // blanks squeezed out, capitals
    KeywordKind kind;
};

// In table order; the first keyword that is a prefix of the statement wins.
inline constexpr Keyword KEYWORDS[] = {
    {"READ(", KeywordKind::control_list},
    {"WRITE(", KeywordKind::control_list},
    {"IF(", KeywordKind::if_condition},
    {"DO", KeywordKind::label_before_equals},
    {"GOTO", KeywordKind::go_to},
    {"ENCODE(", KeywordKind::control_list},
    {"DECODE(", KeywordKind::control_list},
    {"ASSIGN", KeywordKind::label_before_t},
    {"TYPE", KeywordKind::label_before_comma},
    {"PRINT", KeywordKind::label_before_comma},
    {"ACCEPT", KeywordKind::label_before_comma},
    {"READ", KeywordKind::label_before_comma},
    {"OPEN(", KeywordKind::control_list},
    {"CLOSE(", KeywordKind::control_list},
    // The other input/output statements that take ERR=, END= or EOR=.
    {"INQUIRE(", KeywordKind::control_list},
    {"REWIND(", KeywordKind::control_list},
    {"BACKSPACE(", KeywordKind::control_list},
    {"ENDFILE(", KeywordKind::control_list},
    {"FLUSH(", KeywordKind::control_list},
    {"WAIT(", KeywordKind::control_list},
    {"CALL", KeywordKind::call_arguments},
};

// 1-based indexes of the keywords a continuation line may continue.
inline constexpr int IF_KEYWORD = 3;
inline constexpr int GO_TO_KEYWORD = 5;
inline constexpr int CALL_KEYWORD = 21;

// The first letter of every keyword, once each.
inline constexpr std::string_view KEYWORD_INITIALS = "RWIDGEATPOCBF";
inline constexpr int KEYWORD_BUFFER_SIZE = 11; // longest keyword + the character after it

class ReferenceScanner {
public:
    ReferenceScanner(LineEditor& editor, bool fixed_form);

    // Clears the state carried from line to line.
    void reset();

    // The statement (and those after ";") whose text begins at column p.
    RewriteFailure scan_statement(int p);
    // The text of a continuation line beginning at column p.
    RewriteFailure continue_statement(int p);

    int pending_keyword() const { return pending_keyword_; }

private:
    void find_statement_end(int from);
    int first_non_blank(int from, int to) const;
    RewriteFailure scan_one(int p);
    RewriteFailure rewrite(const LabelNumber& label, int& resume, int& delta);
    void conversion_doubt();

    // The one label from `from` to `to`; none there is a conversion doubt.
    RewriteFailure single_label(int from, int to);
    RewriteFailure label_before_equals(int cur, char next);
    RewriteFailure label_before(int cur, char next, char range_end);
    RewriteFailure go_to_statement(int cur, char next);
    RewriteFailure go_to_labels(int from, int to);
    RewriteFailure condition_scan(int from);
    RewriteFailure after_condition(int q);
    RewriteFailure arithmetic_if_labels(int from);
    RewriteFailure control_list(int cur);
    RewriteFailure call_arguments(int from, bool continued);
    RewriteFailure alternate_return(int from, int to, int& delta);

    LineEditor& editor_;
    const bool fixed_form_;

    int pending_keyword_ = 0;
    int paren_depth_ = 0;
    int arith_label_count_ = 1;
    bool after_if_pending_ = false;
    int call_depth_ = 0;
    bool call_item_fresh_ = false;

    // Per statement of the line: last column of its code (before a ";", a "!"
    // comment or a free-form continuation "&") and the column after its ";".
    int end_ = 0;
    int next_statement_ = 0;
    bool line_stopped_ = false;
};

} // namespace vornel::renumber
