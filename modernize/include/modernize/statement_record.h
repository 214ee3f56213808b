// What the modernizing engine knows of one statement of the source: where it
// stands, its label, what kind of statement it is, the labels it names and
// the scoping unit and preprocessor branch it belongs to.  The shared Fortran
// reader provides these records; the loop analysis and the edits read nothing
// else of the statements, and the physical lines only to copy them.
#pragma once

#include <vector>

namespace vornel::modernize {

// A place in the source: a line index (0-based) and a column (1-based, one
// column per byte).
struct Position {
    int line = 0;
    int column = 0;
};

enum class StatementKind {
    other,
    labelled_do,        // DO 10 I = ..., DO 10, I = ..., DO 10 WHILE (...), DO 10
    block_do,           // DO, DO I = ..., DO WHILE (...)
    end_do,             // END DO
    continue_statement, // CONTINUE
    format,             // FORMAT (...)
    assigned_go_to,     // GO TO K, GO TO K (10, 20): its targets are the ASSIGNed labels
    include,            // an INCLUDE line: its text is not seen
};

enum class ReferenceKind {
    jump,      // GO TO, arithmetic IF, ERR=/END=/EOR=, an alternate return
    do_target, // the label of a labelled DO
    format,    // a format label of an input/output statement
    assign,    // ASSIGN 10 TO K: a target of the assigned GO TOs
};

struct LabelReference {
    int label = 0;
    ReferenceKind kind = ReferenceKind::jump;
    Position at; // its first digit
    int length = 0;
};

struct StatementRecord {
    int first_line = 0; // the initial line and the last continuation line
    int last_line = 0;
    int label = 0; // 0: none
    Position label_at;
    int label_length = 0;
    StatementKind kind = StatementKind::other;
    // The statement's text from its first character to the character after
    // its last (a comment after it is not part of it).
    Position text_begin;
    Position text_end;
    // Another statement stands on one of its lines (";").
    bool shares_line = false;
    // It seems to name a label where none can be read (DO 10.5, PRINT 1.5E3):
    // what it names is not known.
    bool unread_reference = false;
    // Its line would read otherwise without its label: the text after the
    // label begins with a digit (free form: 9 40 WRITE ...), which would
    // become the label, or with a "!", which would make the line a comment.
    bool label_needed = false;
    // The scoping unit (numbered in file order) whose labels it sees.
    int scope = 0;
    // The preprocessor branch it stands in: 0 outside every conditional;
    // each branch of each conditional has a number of its own.
    int branch = 0;
    std::vector<LabelReference> references;
};

// The physical lines a record set was read from, as far as the analysis
// needs them beyond the statements.
struct SourceLineFacts {
    // Lines of a #include directive: text the statements do not show.
    std::vector<int> preprocessor_includes;
};

} // namespace vornel::modernize
