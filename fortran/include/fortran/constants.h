// Character and Hollerith constants in statement text: the one rule that
// says where each begins and ends, for every reader of the source.
//
// A character constant runs from a quote to the next lone quote of the same
// kind (a doubled quote stands for one).  A Hollerith constant is a count of
// digits followed by H or h and that many characters (5HHELLO).  As a
// compiler reads it, a count is one where a constant may stand:
// - not after a name character (X1H, A2HB are names), nor after a "." that
//   ends a number (2.5H); after an operator such as .EQ. it is one;
// - not the length of a type (CHARACTER*4HIMOM declares HIMOM, REAL*8 HX HX);
// - in fixed form blanks may stand between the count and the H (2 HAB), so
//   the name character rule looks past blanks (DO 10 H = 1, 2 is a loop).
#pragma once

#include "fortran/source_form.h"

#include <cstddef>
#include <string_view>

namespace vornel::fortran {

// The state of a scan over statement text, carried over line breaks: the
// quote of an open character constant, or the characters an open Hollerith
// constant still counts.
struct ConstantState {
    char quote = 0;
    std::size_t hollerith_left = 0;
    bool is_open() const { return quote != 0 || hollerith_left > 0; }
};

// When the count of a Hollerith constant begins at `at` of `text` (the
// statement's text up to and past `at`; `statement_begin` is where the
// statement begins in it), the index of its H; npos otherwise.  The count is
// read in `count`.
std::size_t hollerith_marker(std::string_view text, std::size_t statement_begin, std::size_t at,
                             SourceForm form, std::size_t& count);

} // namespace vornel::fortran
