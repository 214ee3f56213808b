// Finds the statement labels a logical line defines and the references to
// labels its statements make, as records: where each stands in the source
// (through the line's character map) and what kind of reference it is.  The
// statement is read whole, so no line break hides a reference.
//
// A statement is recognised by its first keyword, read with blanks left out
// and in any letter case; an assignment (a "=" at the top level of the
// statement) is never a keyword statement, whatever its name begins with
// (GOTOS(10) = 7, DO10I = 1.5), except a DO whose "=" a top-level comma
// follows (DO10I = 1, 5).  Digits inside character and Hollerith constants
// are never labels.
#pragma once

#include "fortran/source_reader.h"

#include <cstddef>
#include <string>
#include <vector>

namespace vornel::fortran {

enum class ReferenceKind {
    go_to,            // GO TO 10
    computed_go_to,   // GO TO (10, 20), K
    assigned_go_to,   // GO TO K, (10, 20)
    arithmetic_if,    // IF (X) 10, 20, 30
    do_loop,          // DO 10 I = 1, N; DO 10 WHILE (...)
    assign,           // ASSIGN 10 TO K
    format,           // the format of READ (5, 10), WRITE (6, 10), PRINT 10, TYPE, ACCEPT, READ 10
    format_item,      // FMT=10 in a control list
    err_item,         // ERR=10
    end_item,         // END=10
    eor_item,         // EOR=10
    alternate_return, // CALL SUB (A, *10)
};

// Where a label number stands: its value (the last five digits), the
// characters [begin, end) of the logical line's text it takes (blanks
// between digits of a fixed-form label included), and the origin of its
// first and last digits.  On one line, its length in bytes is
// last.column - first.column + 1.
struct LabelPlace {
    int number = 0;
    std::size_t begin = 0;
    std::size_t end = 0;
    CharOrigin first;
    CharOrigin last;
};

struct LabelReference {
    LabelPlace place;
    ReferenceKind kind = ReferenceKind::go_to;
    std::size_t statement = 0; // index in the logical line's statements
};

// A statement that seems to name a label where none can be read (DO 10.5,
// PRINT 1.5E3): what it means is in doubt, as a renumbering must say.
struct LabelDoubt {
    std::size_t statement = 0;
    CharOrigin at; // its keyword's first character
};

struct LabelFindings {
    StatementLabel definition; // the line's label, if any
    std::vector<LabelReference> references;
    std::vector<LabelDoubt> doubts;
};

// The labels of one logical line (no findings for a line that is no statement).
LabelFindings find_labels(const LogicalLine& line, SourceForm form);

// The same for one line after another, the findings and the finder's copy of
// the text kept from line to line, so that reading a line allocates nothing
// once they have grown to its size.
class LabelFinder {
public:
    explicit LabelFinder(SourceForm form) : form_(form) {}
    // The findings of `line`, valid until the next call.
    const LabelFindings& find(const LogicalLine& line);

private:
    SourceForm form_;
    LabelFindings findings_;
    std::string text_;
};

} // namespace vornel::fortran
