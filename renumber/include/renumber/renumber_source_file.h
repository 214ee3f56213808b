// Entry point of the renumbering engine: one Fortran source file in, the
// renumbered file and the renumbering log out, an integer result code back.
#pragma once

#include "fortran/source_form.h"

#include <string_view>

namespace vornel {

// Process-wide settings read at the start of every job; the renumber batch
// sets both before each call.
extern int max_labels; // capacity of the label table, at least 1
extern bool in_place;  // renumbered file beside the source as base name + ".f$$"
// Each program unit (and each procedure contained in one or declared in an
// interface body) is a numbering space of its own: its labels are numbered
// from the start number, a duplicate is one within a unit, max_labels counts
// per unit.  Off by default; the renumber batch sets it before each call.
extern bool per_unit;

// Result codes of renumber_source_file.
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

// destination_folder is empty or ends with a path separator.  Never throws.
int renumber_source_file(std::string_view source_path, std::string_view destination_folder,
                         int start, int increment, int form, bool debug_lines_as_comments,
                         bool truncate_73_80);

// True when the label pass would accept the source with each unit numbered
// on its own (per_unit): no unit defines a label twice or more labels than
// max_labels.  Reads the source only; writes neither file nor log.  Never throws.
bool labels_fit_per_unit(std::string_view source_path, int form,
                         bool debug_lines_as_comments);

// Closes the renumbering log that stays open between jobs (done at exit too).
void close_renumbering_log();

} // namespace vornel
