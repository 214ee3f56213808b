// The scoping units of a source, each a numbering space of its own when the
// labels of every program unit are renumbered separately: main programs,
// subroutines, functions, modules, block data, and every procedure contained
// in one (after CONTAINS) or declared in an interface body.
//
// Which physical lines are statements, and where a statement continues, is
// what the Fortran reader reads, the reading that finds the labels too.
// Where a unit begins and ends is decided by
// the splitting engine's classifiers, with the depth rules of its unit
// scanner.
#pragma once

#include "fortran/source_form.h"
#include "fortran/source_reader.h"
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

// Finds the units of a source from its logical lines as the Fortran reader
// gives them, one after another, so that a pass which reads the source for
// another purpose finds them too.
class UnitFinder {
public:
    UnitFinder(UnitSpaces& spaces, SourceForm form);
    ~UnitFinder();
    UnitFinder(const UnitFinder&) = delete;
    UnitFinder& operator=(const UnitFinder&) = delete;
    void add(const fortran::LogicalLine& line);
    // After the last line.
    void finish();

private:
    class Tracker;
    void trim_trailing_blanks();
    static bool continues_after_ampersand(const fortran::LogicalLine& line,
                                          std::size_t line_number);

    UnitSpaces& spaces_;
    std::unique_ptr<Tracker> tracker_;
    const SourceForm form_;
    std::string statement_;
};

// Reads the source from where it stands to its end and finds its units.
// False when reading fails.  The caller rewinds the source afterwards.
bool find_unit_spaces(SourceReader& source, bool fixed_form, bool debug_lines_as_comments,
                      UnitSpaces& spaces, int line_length = FIXED_CODE_END);

// The line that introduces a unit's comparison table in the renumbering log,
// e.g. "--- SUBROUTINE Solve at Source Line (   12) ---".
std::string unit_heading(const ScopingUnit& unit);

} // namespace vornel::renumber
