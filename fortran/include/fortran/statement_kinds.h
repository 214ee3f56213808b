// The few statement kinds that a rewrite of DO loops and labels must tell
// apart, read from a statement's text (its label excluded) with blanks left
// out and in any letter case: CONTINUE, END DO, FORMAT, INCLUDE and the
// assigned GO TO (GO TO K, whose targets are the labels ASSIGNed to K).  An
// assignment is none of them (ENDDO = 1, GOTOK = 2).
#pragma once

#include <string_view>

namespace vornel::fortran {

enum class StatementKeyword {
    other,
    continue_statement,
    end_do,
    format,
    include,
    assigned_go_to,
};

StatementKeyword classify_statement_keyword(std::string_view text);

} // namespace vornel::fortran
