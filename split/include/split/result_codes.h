// Result codes of the splitting engine: 0 for a split run to its end, a
// negative code for each failure that stopped the job.
#pragma once

namespace vornel {

inline constexpr int SPLIT_OK = 0;
inline constexpr int SPLIT_SOURCE_NOT_OPENED = -1;
inline constexpr int SPLIT_SCRATCH_NOT_CREATED = -2;
inline constexpr int SPLIT_LOG_NOT_CREATED = -3;
inline constexpr int SPLIT_NAME_SPACE_EXHAUSTED = -4;
inline constexpr int SPLIT_UNIT_FILE_NOT_WRITTEN = -6;
// The job ran to its end, but its log reports a unit split where it should
// not have been: a unit whose END was not found before the source ended, or
// an END INTERFACE out of place.  The units are written all the same.
inline constexpr int SPLIT_UNITS_INCOMPLETE = -9;
// The job ran to its end, but the source held no program unit: its lines
// are kept whole in one file named as an unnamed main program's.  A warning.
inline constexpr int SPLIT_NO_UNIT_FOUND = -10;
// A fault of the engine itself (an exception other than lack of memory); the
// log names the source and the line being read.
inline constexpr int SPLIT_INTERNAL_ERROR = -7;
// The source is no single-byte text (UTF-16 or UTF-32, or binary): refused,
// nothing written but the log.
inline constexpr int SPLIT_SOURCE_NOT_TEXT = -8;

} // namespace vornel
