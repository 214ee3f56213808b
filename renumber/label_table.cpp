#include "renumber/label_table.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace vornel::renumber {

bool LabelTable::obtain(int max_labels, int start, int increment) {
    release();
    if (max_labels < 0) {
        return false;
    }
    start_ = start;
    increment_ = increment;
    capacity = max_labels;
    const size_t entries = static_cast<size_t>(std::min(max_labels, MAX_LABEL_NUMBER)) + 1;
    try {
        old_labels.assign(entries, 0);
        new_labels.assign(entries, 0);
        position_by_label.assign(static_cast<size_t>(MAX_LABEL_NUMBER) + 1, 0);
    } catch (const std::bad_alloc&) {
        release();
        return false;
    } catch (const std::length_error&) {
        release();
        return false;
    }
    return true;
}

void LabelTable::release() {
    std::vector<int>().swap(old_labels);
    std::vector<int>().swap(new_labels);
    std::vector<int>().swap(position_by_label);
    label_count = 0;
}

int LabelTable::find_label(int number) const {
    if (number < 1 || number > MAX_LABEL_NUMBER || position_by_label.empty()) {
        return 0;
    }
    return position_by_label[static_cast<size_t>(number)];
}

void LabelTable::add_label(int number) {
    ++label_count;
    old_labels[static_cast<size_t>(label_count)] = number;
    int& position = position_by_label[static_cast<size_t>(number)];
    if (position == 0) {
        position = label_count;
    }
}

long long LabelTable::new_label_number(int k) const {
    return static_cast<long long>(start_) + static_cast<long long>(k - 1) * increment_;
}

long long LabelTable::shown_new_label(int k) const {
    const int filled = new_labels[static_cast<size_t>(k)];
    return filled != 0 ? filled : new_label_number(k);
}

} // namespace vornel::renumber
