// Named column limits of Fortran source lines (columns are 1-based).
#pragma once

#include <cstddef>

namespace vornel::fortran {

// Fixed form (ISO/IEC 1539-1, 6.3.3): label field, continuation column,
// statement field, and the columns after it a compiler ignores.
inline constexpr int FIXED_LABEL_FIELD_END = 5;
inline constexpr int FIXED_CONTINUATION_COLUMN = 6;
inline constexpr int FIXED_STATEMENT_START = 7;
inline constexpr int FIXED_CODE_END = 72;
inline constexpr int FIXED_SEQUENCE_END = 80;

// Free form (6.3.2): the longest line a compiler reads by default.
inline constexpr int FREE_LINE_LIMIT = 132;

// Capacities of the splitting engine's statement reader: one statement with
// its continuation lines, and one physical line.
inline constexpr std::size_t LOGICAL_LINE_LENGTH = 5241;
inline constexpr std::size_t PHYSICAL_LINE_LENGTH = 132;

} // namespace vornel::fortran
