// The label table of one renumber job: the old label numbers in the order of
// their definitions, the new numbers given to them, and a direct index by label
// number so that a look-up costs the same for the first and the 99,999th label.
#pragma once

#include <cstddef>
#include <vector>

namespace vornel::renumber {

inline constexpr int MAX_LABEL_NUMBER = 99999;

class LabelTable {
public:
    // Obtains the work areas for a table of `max_labels` entries; false when
    // they cannot be had.  No source can hold more than MAX_LABEL_NUMBER
    // distinct labels, so no more entries than that are ever allocated.
    bool obtain(int max_labels, int start, int increment);
    void release();

    // First position k (1..label_count) holding `number`, 0 when none.
    int find_label(int number) const;

    // Appends a label definition; the caller has checked capacity and duplicates.
    void add_label(int number);

    // The new number of position k: start + (k - 1) * increment.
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
    int start_ = 0;
    int increment_ = 0;
};

} // namespace vornel::renumber
