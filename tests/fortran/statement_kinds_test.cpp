/*
 * Checks by a table that classify_statement_keyword finds the keyword in any letter case and with
 * blanks inside it, yet does not take assignments and similar statements for it.
 */
#include "fortran/statement_kinds.h"

#include <gtest/gtest.h>

namespace vornel::fortran {
namespace {

TEST(StatementKinds, TellsTheKindsApartFromAssignmentsAndLookalikes) {
    using S = StatementKeyword;
    // The equals sign decides between FORMAT(1) = 2, an assignment, and the format list, where it
    // stands in quotes. GO TO (10, 20), K has its label list first and so is not an assigned GO
    // TO.
    const struct {
        const char* text;
        S expected;
    } cases[] = {
        {"CONTINUE", S::continue_statement},
        {"continue", S::continue_statement},
        {"C O N T I N U E", S::continue_statement},
        {"CONTINUE = 1", S::other},
        {"END DO", S::end_do},
        {"enddo outer", S::end_do},
        {"ENDDO = 3", S::other},
        {"END DO(1)", S::other},
        {"END", S::other},
        {"FORMAT (I5, '=', F8.2)", S::format},
        {"FORMAT(1) = 2", S::other},
        {"INCLUDE 'common.inc'", S::include},
        {"INCLUDE = 4", S::other},
        {"GO TO K", S::assigned_go_to},
        {"GOTO K, (10, 20)", S::assigned_go_to},
        {"GO TO 10", S::other},
        {"GO TO (10, 20), K", S::other},
        {"GOTOK = 2", S::other},
        {"X = 1", S::other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(classify_statement_keyword(c.text), c.expected);
    }
}

} // namespace
} // namespace vornel::fortran
