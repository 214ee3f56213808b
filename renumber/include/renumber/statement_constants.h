// The character constants and Hollerith constants (5HHELLO) of a fixed-form
// statement line, and where a "!" comment begins outside them: what a line
// that grew past its last column must not be cut inside, and what a line
// leaves open for its continuation line.
#pragma once

#include "fortran/source_form.h"
#include "renumber/source_line.h"

#include <vector>

namespace vornel::renumber {

// A constant left open at the end of a line: the quote that closes it, or
// the characters a Hollerith constant still counts.
struct OpenConstant {
    char quote = 0;
    int hollerith_left = 0;
    bool is_open() const { return quote != 0 || hollerith_left > 0; }
};

// Columns first..last of one constant, its quotes or its count and H
// included.  `first` is 0 for a constant that began on an earlier line;
// `last` lies after the scanned text when the constant goes on past it.
struct ConstantSpan {
    int first = 0;
    int last = 0;
    char quote = 0; // 0 for a Hollerith constant
};

struct ConstantScan {
    std::vector<ConstantSpan> constants;
    int comment_start = -1; // column of the "!" that begins a comment, -1 when none

    // What stays open after `column`, when a constant spans past it.
    OpenConstant open_after(int column) const;
};

// Columns from..to of a statement line, on which `open` was left open by the
// line before.  Where a Hollerith constant stands is the shared rule of
// fortran/constants.h (X1H, 2.5H, CHARACTER*4HIMOM hold none); taking a name
// for one only moves a cut, never changes the text.
ConstantScan scan_constants(const WorkingLine& line, int from, int to, OpenConstant open = {},
                            SourceForm form = SourceForm::fixed);

// The Hollerith constant whose count begins at `column`, its H at or before
// `to`, if one does: its span from the count to its last character.
bool hollerith_at(const WorkingLine& line, int column, int to, SourceForm form, ConstantSpan& span);

} // namespace vornel::renumber
