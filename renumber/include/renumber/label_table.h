// The label table of one renumber job: the old label numbers in the order of
// their definitions, the new numbers given to them, and a direct index by label
// number so that a look-up costs the same for the first and the 99,999th label.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

namespace vornel::renumber {

class UnitSpaces;

inline constexpr int MAX_LABEL_NUMBER = 99999;

class LabelTable {
public:
    // Obtains the work areas for a table of `max_labels` entries, empty; false
    // when they cannot be had.  No source can hold more than MAX_LABEL_NUMBER
    // distinct labels, so no more entries than that are ever allocated.
    bool obtain(int max_labels, int start, int increment);
    void release();

    // Numbering each scoping unit on its own: with `spaces` of more than one
    // unit, look-ups, additions and the capacity are those of the unit of the
    // line last entered, and each unit's numbers begin at the start number.
    // Positions still count the definitions of the whole file.
    void use_units(const UnitSpaces* spaces);
    bool per_unit() const { return spaces_ != nullptr; }
    const UnitSpaces* unit_spaces() const { return spaces_; }
    // Called for each source line before it is looked at.
    void enter_line(int line_number);
    // Unit of position k (0 when the file is one numbering space).
    int unit_of_position(int k) const;

    // First position k (1..label_count) holding `number`, 0 when none.
    int find_label(int number) const;

    // True when no further label may be added (in the current unit).
    bool full() const;

    // Appends a label definition; the caller has checked capacity and duplicates.
    void add_label(int number);

    // The new number of position k: start + (k - 1) * increment, k counted
    // within its unit when each unit is numbered on its own.
    long long new_label_number(int k) const;

    void set_new_label(int k, int value) { new_labels[static_cast<std::size_t>(k)] = value; }
    // What the comparison table shows as NEW for position k.
    long long shown_new_label(int k) const;

    int label_count = 0;
    int capacity = 0;                   // max_labels of the job
    std::vector<int> old_labels;        // positions 1..label_count (index 0 unused)
    std::vector<int> new_labels;        // 0 until the rewrite pass fills a position
    std::vector<int> position_by_label; // label number -> first position, 0 when none

private:
    // Empties the table, keeping its work areas.
    void clear_entries();

    int start_ = 0;
    int increment_ = 0;

    const UnitSpaces* spaces_ = nullptr;
    int current_unit_ = 0;
    std::vector<int> unit_of_position_;                         // per position
    std::vector<int> rank_in_unit_;                             // per position, from 1
    std::vector<int> unit_label_count_;                         // per unit
    std::unordered_map<long long, int> position_by_unit_label_; // unit and label -> position
};

} // namespace vornel::renumber
