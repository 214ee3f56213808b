// Result codes of a renumber job: 0 for success, a negative code for each
// failure.  The batch runs own the wording of the messages.
#pragma once

namespace vornel {

inline constexpr int RENUMBER_OK = 0;
inline constexpr int RENUMBER_SOURCE_NOT_OPENED = -1;
inline constexpr int RENUMBER_OUTPUT_NOT_CREATED = -2;
inline constexpr int RENUMBER_DUPLICATE_LABEL = -3;
inline constexpr int RENUMBER_TOO_MANY_LABELS = -4;
inline constexpr int RENUMBER_LABEL_OVERFLOW = -5;
inline constexpr int RENUMBER_LOG_NOT_OPENED = -6;
inline constexpr int RENUMBER_DEBUG_COLUMN_OVERFLOW = -7;
inline constexpr int RENUMBER_UNDEFINED_LABEL = -8;
inline constexpr int RENUMBER_POSSIBLE_CONVERSION_ERROR = -9;
inline constexpr int RENUMBER_NO_MEMORY = -10;
// A fault inside the engine (an exception other than lack of memory): the
// job stopped where it was and wrote what it knew into the log.
inline constexpr int RENUMBER_INTERNAL_ERROR = -11;
// The source is not single-byte text (UTF-16 or UTF-32, or binary): it is
// refused, never rewritten.
inline constexpr int RENUMBER_NOT_SINGLE_BYTE_TEXT = -12;
// With truncation, a fixed-form statement line holds text past the end of
// its card (column 80, or the line length when longer), which would be cut:
// the source is refused before anything is written.
inline constexpr int RENUMBER_TEXT_PAST_CARD = -13;
// Text the source includes (INCLUDE, #include) defines or references a
// label, or a #define body references one: an included file is shared, so
// the source is refused before anything is written.
inline constexpr int RENUMBER_LABELS_IN_INCLUDED_TEXT = -14;

// A job that ends with one of these has written a renumbered text that is
// not the source's program (a label marked undefined, a statement turned into
// a comment): it never takes the source's name, in place or in a destination
// folder, but stays under the scratch name.
inline constexpr bool leaves_text_aside(int result) {
    return result == RENUMBER_LABEL_OVERFLOW || result == RENUMBER_DEBUG_COLUMN_OVERFLOW ||
           result == RENUMBER_UNDEFINED_LABEL;
}

} // namespace vornel
