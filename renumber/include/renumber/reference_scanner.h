// Finds the label references in the statement text of the working line and
// has each rewritten by the line editor.  A statement is recognised by its
// first keyword; the scanner knows where each kind of statement keeps its
// labels, and follows keywords, GO TO lists, IF conditions, arithmetic IF
// labels, control lists, CALL argument lists and character constants over
// continuation lines.  Statements after a ";" are scanned like the first one
// of the line.  An assignment (a "=" at the top level of the statement) is
// never a keyword statement, whatever its name begins with: GOTOS(10) = 7,
// DO10I = 1.5.
#pragma once

#include "renumber/line_editor.h"
#include "renumber/source_line.h"

#include <string>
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

// The first letter of every keyword, once each.
inline constexpr std::string_view KEYWORD_INITIALS = "RWIDGEATPOCBF";
inline constexpr int KEYWORD_BUFFER_SIZE = 11; // longest keyword + the character after it

// What the next continuation line of the statement is read for.
enum class Follow {
    none,
    keyword,          // the keyword, or the character after it, is still to come
    if_condition,     // the condition of an IF is not closed yet
    after_if,         // the condition closed at the end of the line
    arithmetic_if,    // labels of an arithmetic IF are still to come
    go_to_list,       // the list of a computed or assigned GO TO is open
    go_to_await_list, // an assigned GO TO whose list may follow
    call_arguments,   // the argument list of a CALL is open
    call_await_list,  // a CALL whose argument list may follow
    control_list,     // the control list of an input/output statement is open
    shape,            // nothing to rewrite; the statement's shape is still watched
};

class ReferenceScanner {
public:
    ReferenceScanner(LineEditor& editor, bool fixed_form);

    // Clears the state carried from line to line.
    void reset();

    // The statement (and those after ";") whose text begins at column p.
    RewriteFailure scan_statement(int p);
    // The text of a continuation line beginning at column p.
    RewriteFailure continue_statement(int p);

private:
    // The line being scanned: the editor's, or a line whose scan was put off.
    const WorkingLine& current_line() const { return replaying_ ? put_off_line_ : editor_.line(); }
    int current_code_length() const {
        return replaying_ ? put_off_code_length_ : editor_.code_length();
    }
    RewriteFailure scan_statements(int p);
    // A statement that can only set the state read by a continuation line:
    // no digit in it, so no label to rewrite and no doubt to raise.
    bool may_put_off(int p) const;
    void scan_put_off_line();
    // Where the top level of a statement holds an assignment "=" and commas;
    // `depth` carries open parentheses from line to line.
    struct Shape {
        int assignment = -1;      // column of the first top-level "=", -1 when none
        bool comma_after = false; // a top-level "," after that "="
        bool comma = false;       // any top-level ","
    };
    Shape shape_of(int from, int to);

    void find_statement_end(int from);
    int first_non_white(int from, int to) const;
    // The label number whose first digit is the first digit from `from` on.
    LabelNumber label_in(int from, int to) const;
    RewriteFailure scan_one(int p);
    RewriteFailure dispatch(int p);
    RewriteFailure rewrite(const LabelNumber& label, int& resume, int& delta);
    void conversion_doubt();
    bool skip_rest_of_constant(int& p);

    // The one label from `from` to `to`; none there is a conversion doubt.
    RewriteFailure single_label(int from, int to);
    RewriteFailure do_statement(int cur, char next, const Shape& shape);
    RewriteFailure label_before(int cur, char next, char range_end);
    RewriteFailure go_to_statement(int cur, char next);
    RewriteFailure go_to_list(int from);
    RewriteFailure go_to_labels(int from, int to);
    RewriteFailure condition_scan(int from);
    RewriteFailure after_condition(int q);
    RewriteFailure arithmetic_if_labels(int from);
    RewriteFailure control_list(int from);
    RewriteFailure control_item(int from, int to, bool complete, int& delta);
    RewriteFailure call_arguments(int from, bool continued);
    int hollerith_argument_end(int column);
    int hollerith_text_end(int last);
    RewriteFailure alternate_return(int from, int to, int& delta);

    LineEditor& editor_;
    const bool fixed_form_;

    Follow follow_ = Follow::none;
    std::string keyword_prefix_; // Follow::keyword: the keyword's characters so far
    int paren_depth_ = 0;
    int arith_label_count_ = 1;
    int call_depth_ = 0;
    bool call_item_fresh_ = false;
    // Whether the line before ended where an argument begins (after "(" or
    // ","), and the characters of a Hollerith argument (5HAB, *2) that it
    // left for this line.
    bool call_argument_start_ = false;
    int call_hollerith_left_ = 0;
    // Control list: depth, which item, and the item's name and state so far.
    int list_depth_ = 0;
    int list_item_ = 0;
    std::string item_name_;
    bool item_equals_ = false;
    bool item_decided_ = false;
    // The statement's shape: open parentheses, whether a label of it was
    // rewritten, whether it is a DO, and whether it looked like an assignment
    // to a name such as DO10I whose DO reading waits on a later comma.
    int shape_depth_ = 0;
    bool statement_rewritten_ = false;
    bool is_do_ = false;
    bool do_undecided_ = false;
    // The quote of a character constant still open at the end of the line.
    char open_quote_ = 0;

    // Per statement of the line: last column of its code (before a ";", a "!"
    // comment or a free-form continuation "&") and the column after its ";".
    int end_ = 0;
    int next_statement_ = 0;
    bool line_stopped_ = false;

    // A statement line whose scan waits for a continuation line: a copy of
    // the line, its code length and the column its statement began at.
    WorkingLine put_off_line_;
    int put_off_code_length_ = 0;
    int put_off_from_ = 0;
    bool put_off_ = false;
    bool replaying_ = false;
};

} // namespace vornel::renumber
