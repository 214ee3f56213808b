// The scoping units of a source, each a numbering space of its own when the
// labels of every program unit are renumbered separately: main programs,
// subroutines, functions, modules, block data, and every procedure contained
// in one (after CONTAINS) or declared in an interface body.
//
// Which physical lines are statements, and where a statement continues, is
// decided by the renumbering engine's own line rules, so that every line the
// label pass or the rewrite pass takes for a statement belongs to the unit
// that the statement stands in.  Where a unit begins and ends is decided by
// the splitting engine's classifiers, with the depth rules of its unit
// scanner.
#pragma once

#include "renumber/source_line.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vornel::renumber {

class SourceReader;
class WorkingLine;

struct ScopingUnit {
    int kind = 0;       // a header_kind of the splitting engine's classifiers
    std::string name;   // as written; empty when the unit has none
    int first_line = 1; // physical line of the unit's first statement
};

class UnitSpaces {
public:
    const std::vector<ScopingUnit>& units() const { return units_; }
    int unit_count() const { return static_cast<int>(units_.size()); }

    // Index of the unit that physical line `line_number` belongs to (0 when
    // the source holds no statement).  Fastest when asked line after line.
    int unit_of_line(int line_number) const;

    // Building: a new unit, and the unit of the lines from `first_line` on.
    int open_unit(int kind, std::string name, int first_line);
    void assign_lines(int first_line, int unit);

private:
    struct Run {
        int first_line;
        int unit;
    };
    std::vector<ScopingUnit> units_;
    std::vector<Run> runs_; // ascending first_line
    mutable std::size_t cursor_ = 0;
};

// Finds the units of a source from its lines, given one after another, so
// that a pass which reads the source for another purpose finds them too.
class UnitFinder {
public:
    // `line_length` is the fixed line length of the job (JobOptions).
    UnitFinder(UnitSpaces& spaces, bool fixed_form, bool debug_lines_as_comments, int line_length);
    ~UnitFinder();
    void add_line(std::string_view text, int line_number);
    // The same for a line already read into `line` and found to be a
    // statement line, with its code_length; the line may be changed.
    void add_statement_line(WorkingLine& line, int code_length, int line_number);
    // After the last line.
    void finish();

private:
    class Builder;
    std::unique_ptr<Builder> builder_;
};

// Reads the source from where it stands to its end and finds its units.
// False when reading fails.  The caller rewinds the source afterwards.
bool find_unit_spaces(SourceReader& source, bool fixed_form, bool debug_lines_as_comments,
                      UnitSpaces& spaces, int line_length = FIXED_CODE_END);

// The line that introduces a unit's comparison table in the renumbering log,
// e.g. "--- SUBROUTINE Solve at Source Line (   12) ---".
std::string unit_heading(const ScopingUnit& unit);

} // namespace vornel::renumber
