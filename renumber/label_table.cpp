/*
 * Numbers labels by the position of their definition, so that a new number is computed from a
 * position and an old label leads back to it. A job calls obtain first, then use_units where the
 * source has units, and enter_line before the labels of a line are added or looked up. With one
 * unit a look-up indexes position_by_label directly; with several it goes through a hash map keyed
 * by unit and label, and numbering starts afresh in each unit.
 */
#include "renumber/label_table.h"

#include "renumber/unit_spaces.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace vornel::renumber {

bool LabelTable::obtain(int max_labels, int start, int increment) {
    // Must come first: it needs the last job's label_count, spaces_ and old_labels to know which
    // entries to reset.
    clear_entries();
    if (max_labels < 0) {
        release();
        return false;
    }
    start_ = start;
    increment_ = increment;
    capacity = max_labels;
    // The work areas of the table's last job are used again when they have the
    // size needed: clearing the entries it filled costs less than new ones.
    const size_t entries = static_cast<size_t>(std::min(max_labels, MAX_LABEL_NUMBER)) + 1;
    try {
        if (old_labels.size() != entries) {
            old_labels.assign(entries, 0);
            new_labels.assign(entries, 0);
        }
        // Zeroes only what it adds; entries kept from an earlier job are already 0 through
        // clear_entries.
        position_by_label.resize(static_cast<size_t>(MAX_LABEL_NUMBER) + 1, 0);
    } catch (const std::bad_alloc&) {
        release();
        return false;
    } catch (const std::length_error&) {
        release();
        return false;
    }
    return true;
}

void LabelTable::clear_entries() {
    for (int k = 1; k <= label_count; ++k) {
        const auto position = static_cast<size_t>(k);
        // With units, add_label never wrote to position_by_label, so nothing there needs
        // resetting.
        if (spaces_ == nullptr) {
            position_by_label[static_cast<size_t>(old_labels[position])] = 0;
        }
        old_labels[position] = 0;
        new_labels[position] = 0;
    }
    label_count = 0;
    spaces_ = nullptr;
    current_unit_ = 0;
    unit_of_position_.clear();
    rank_in_unit_.clear();
    unit_label_count_.clear();
    position_by_unit_label_.clear();
}

void LabelTable::release() {
    clear_entries();
    // Swapping with an empty vector gives the memory back, which clear() would not do.
    std::vector<int>().swap(old_labels);
    std::vector<int>().swap(new_labels);
    std::vector<int>().swap(position_by_label);
    std::vector<int>().swap(unit_of_position_);
    std::vector<int>().swap(rank_in_unit_);
    std::vector<int>().swap(unit_label_count_);
    std::unordered_map<long long, int>().swap(position_by_unit_label_);
}

// Call it after obtain, which drops the units and sizes old_labels, and before the first
// add_label. A single unit is handled as none, which keeps the direct index in use.
void LabelTable::use_units(const UnitSpaces* spaces) {
    spaces_ = spaces != nullptr && spaces->unit_count() > 1 ? spaces : nullptr;
    current_unit_ = 0;
    if (spaces_ != nullptr) {
        unit_label_count_.assign(static_cast<size_t>(spaces_->unit_count()), 0);
        unit_of_position_.assign(old_labels.size(), 0);
        rank_in_unit_.assign(old_labels.size(), 0);
    }
}

void LabelTable::enter_line(int line_number) {
    if (spaces_ != nullptr) {
        current_unit_ = spaces_->unit_of_line(line_number);
    }
}

int LabelTable::unit_of_position(int k) const {
    return spaces_ != nullptr ? unit_of_position_[static_cast<size_t>(k)] : 0;
}

namespace {

// Numbers stay below the factor 100000, so no two pairs share a key: unit 2, label 10 gives
// 200010.
long long unit_label_key(int unit, int number) {
    return static_cast<long long>(unit) * (MAX_LABEL_NUMBER + 1) + number;
}

} // namespace

bool LabelTable::full() const {
    if (spaces_ != nullptr) {
        return unit_label_count_[static_cast<size_t>(current_unit_)] >= capacity;
    }
    return label_count == capacity;
}

int LabelTable::find_label(int number) const {
    if (number < 1 || number > MAX_LABEL_NUMBER || position_by_label.empty()) {
        return 0;
    }
    if (spaces_ != nullptr) {
        const auto found = position_by_unit_label_.find(unit_label_key(current_unit_, number));
        return found == position_by_unit_label_.end() ? 0 : found->second;
    }
    return position_by_label[static_cast<size_t>(number)];
}

void LabelTable::add_label(int number) {
    if (spaces_ != nullptr) {
        // The units together may define more labels than one unit may.
        const size_t position = static_cast<size_t>(label_count) + 1;
        if (position >= old_labels.size()) {
            // Doubling keeps regrowth rare: position 11 in vectors of size 11 makes them 22. All
            // four must grow together, as they share one index.
            const size_t size = position * 2;
            old_labels.resize(size, 0);
            new_labels.resize(size, 0);
            unit_of_position_.resize(size, 0);
            rank_in_unit_.resize(size, 0);
        }
        ++label_count;
        old_labels[position] = number;
        unit_of_position_[position] = current_unit_;
        rank_in_unit_[position] = ++unit_label_count_[static_cast<size_t>(current_unit_)];
        // emplace leaves an existing key alone, so a repeated label keeps its first position, as
        // the test for 0 below does without units.
        position_by_unit_label_.emplace(unit_label_key(current_unit_, number), label_count);
        return;
    }
    ++label_count;
    old_labels[static_cast<size_t>(label_count)] = number;
    int& position = position_by_label[static_cast<size_t>(number)];
    if (position == 0) {
        position = label_count;
    }
}

long long LabelTable::new_label_number(int k) const {
    if (spaces_ != nullptr) {
        // With start 100 and increment 10, the third label of any unit gets 120, whatever its
        // position in the table.
        k = rank_in_unit_[static_cast<size_t>(k)];
    }
    return static_cast<long long>(start_) + static_cast<long long>(k - 1) * increment_;
}

long long LabelTable::shown_new_label(int k) const {
    const int filled = new_labels[static_cast<size_t>(k)];
    return filled != 0 ? filled : new_label_number(k);
}

} // namespace vornel::renumber
