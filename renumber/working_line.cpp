/*
 * Edits one source line by 1-based columns while copying and moving as little of it as it can. A
 * line set by view() stays in the caller's text: writes within its length go to a private copy of
 * its first columns, and a write past its end or an ordinary shift first copies the whole line
 * into buffer_. There a gap splits the text, so repeated shifts near the front need not move the
 * rest each time. Edits to buffer_ can reallocate it, so put and shift finish by renewing the
 * pointers into it.
 */
#include "renumber/working_line.h"

#include <cstring>

namespace vornel::renumber {

namespace {
// Room made in front of the rest of the line when a label grows, beyond what
// the edit needs, so that the rest moves once for many edits.
constexpr size_t MIN_GAP_GROWTH = 64;
} // namespace

WorkingLine& WorkingLine::operator=(const WorkingLine& other) {
    if (this != &other) {
        buffer_ = other.buffer_;
        gap_begin_ = other.gap_begin_;
        gap_end_ = other.gap_end_;
        size_ = other.size_;
        blank_from_ = other.blank_from_;
        owned_ = other.owned_;
        head_buffer_ = other.head_buffer_;
        // An owned copy must point into its own buffer_; a copied view shares the other line's
        // text, which has to outlive both.
        data_ = owned_ ? buffer_.data() : other.data_;
        if (owned_) {
            renew_owned();
        } else {
            // Columns already changed over the view were copied with head_buffer_, so head_ must
            // point to this object's copy of them.
            head_ = gap_begin_ != 0 ? head_buffer_.data() : data_;
            tail_ = data_;
        }
    }
    return *this;
}

void WorkingLine::assign(std::string_view text) {
    buffer_.assign(text.data(), text.size());
    hold_buffer();
    count_size();
}

// Starts buffer_ with an empty gap at its end. size_ is not recounted here: own() leaves the
// length as it was, while assign() counts it afterwards.
void WorkingLine::hold_buffer() const {
    gap_begin_ = gap_end_ = buffer_.size();
    const size_t last = buffer_.find_last_not_of(BLANK);
    blank_from_ = last == std::string::npos ? 0 : last + 1;
    owned_ = true;
    renew_owned();
}

void WorkingLine::view(std::string_view text) {
    // An empty string_view may carry a null pointer, so an empty line is held in buffer_ instead.
    if (text.empty()) {
        assign(text);
        return;
    }
    owned_ = false;
    data_ = head_ = tail_ = text.data();
    size_ = text.size();
    gap_begin_ = gap_end_ = 0;
}

void WorkingLine::own() const {
    if (owned_) {
        return;
    }
    // The first gap_begin_ columns come from head_buffer_, the rest from the view.
    buffer_.assign(head_buffer_.data(), gap_begin_);
    buffer_.append(data_ + gap_begin_, size_ - gap_begin_);
    hold_buffer();
}

// Overwrites columns of a viewed line without touching the caller's text. gap_begin_ counts the
// columns held in head_buffer_, and gap_end_ equals it, so the gap has no width and later columns
// are read at their plain index. Putting one character at column 3 of a fresh view copies columns
// 1 to 3; a later put at column 1 copies nothing more.
void WorkingLine::put_over_view(size_t index, std::string_view text) {
    const size_t end = index + text.size();
    if (end > gap_begin_) {
        if (head_buffer_.size() < end) {
            head_buffer_.resize(end);
        }
        std::copy(data_ + gap_begin_, data_ + end, &head_buffer_[gap_begin_]);
        gap_begin_ = gap_end_ = end;
        head_ = head_buffer_.data();
    }
    std::copy(text.begin(), text.end(), &head_buffer_[index]);
}

void WorkingLine::join() const {
    own();
    if (gap_size() != 0) {
        buffer_.erase(gap_begin_, gap_size());
        gap_end_ = gap_begin_;
        renew_owned();
    }
}

// Moves the gap to `index` by carrying only the characters between the two places across it. With
// "abcd", a gap of two, then "ef", moving to index 2 carries "cd" over and leaves the gap at 2..4.
// The ranges can overlap when more characters move than the gap is wide, hence memmove.
void WorkingLine::move_gap(size_t index) {
    if (gap_size() == 0) {
        gap_begin_ = gap_end_ = index;
    } else if (index < gap_begin_) {
        const size_t count = gap_begin_ - index;
        std::memmove(&buffer_[gap_end_ - count], &buffer_[index], count);
        gap_begin_ -= count;
        gap_end_ -= count;
    } else if (index > gap_begin_) {
        const size_t count = index - gap_begin_;
        std::memmove(&buffer_[gap_begin_], &buffer_[gap_end_], count);
        gap_begin_ += count;
        gap_end_ += count;
    }
}

void WorkingLine::widen_gap(size_t count) {
    if (gap_size() >= count) {
        return;
    }
    // Growing by half the line at least keeps the moves of the rest of the
    // line in proportion to the text put in front of it.
    const size_t growth = std::max({count - gap_size(), buffer_.size() / 2, MIN_GAP_GROWTH});
    // For an 80-character buffer with no gap and a count of 2, growth is the largest of 2, 40 and
    // 64, so 62 places stay free for later shifts.
    buffer_.insert(gap_end_, growth, BLANK);
    gap_end_ += growth;
}

void WorkingLine::extend_to(size_t length) {
    const size_t current = static_cast<size_t>(size());
    if (length > current) {
        buffer_.append(length - current, BLANK);
        count_size();
    }
}

void WorkingLine::write(size_t index, std::string_view text) {
    const size_t end = index + text.size();
    // blank_from_ only grows here: writing blanks over the last text leaves it too high, which is
    // still correct because it promises blanks from there on, not a non-blank just before.
    if (end > blank_from_) {
        const size_t last = text.find_last_not_of(BLANK);
        if (last != std::string_view::npos && index + last >= blank_from_) {
            blank_from_ = index + last + 1;
        }
    }
    // Text that straddles the gap is written in two pieces, the second one past the gap.
    if (index < gap_begin_) {
        const size_t before = std::min(text.size(), gap_begin_ - index);
        std::memcpy(&buffer_[index], text.data(), before);
        text.remove_prefix(before);
        index += before;
    }
    if (!text.empty()) {
        std::memcpy(&buffer_[index + gap_size()], text.data(), text.size());
    }
}

void WorkingLine::put(int column, char c) {
    if (column < 1) {
        return;
    }
    // A view cannot grow, so only a column within its length can be written without owning the
    // line.
    if (!owned_ && static_cast<size_t>(column) <= size_) {
        put_over_view(static_cast<size_t>(column - 1), std::string_view(&c, 1));
        return;
    }
    own();
    extend_to(static_cast<size_t>(column));
    write(static_cast<size_t>(column - 1), std::string_view(&c, 1));
    renew_owned();
}

void WorkingLine::put(int column, std::string_view text) {
    if (text.empty() || column < 1) {
        return;
    }
    if (!owned_ && static_cast<size_t>(column - 1) + text.size() <= size_) {
        put_over_view(static_cast<size_t>(column - 1), text);
        return;
    }
    own();
    extend_to(static_cast<size_t>(column - 1) + text.size());
    write(static_cast<size_t>(column - 1), text);
    renew_owned();
}

void WorkingLine::append_range(std::string& out, size_t index, size_t count) const {
    if (index < gap_begin_) {
        const size_t before = std::min(count, gap_begin_ - index);
        out.append(head_ + index, before);
        index += before;
        count -= before;
    }
    if (count > 0) {
        out.append(data_ + index + gap_size(), count);
    }
}

// Returns exactly to - from + 1 characters, with blanks for columns outside the line: columns(-1,
// 3) of "AB" gives two blanks, "AB" and one blank.
std::string WorkingLine::columns(int from, int to) const {
    std::string result;
    if (to < from) {
        return result;
    }
    result.reserve(static_cast<size_t>(to - from + 1));
    for (int column = from; column < 1 && column <= to; ++column) {
        result += BLANK;
    }
    const int first = std::max(from, 1);
    const int last = std::min(to, size());
    if (first <= last) {
        append_range(result, static_cast<size_t>(first - 1), static_cast<size_t>(last - first + 1));
    }
    result.resize(static_cast<size_t>(to - from + 1), BLANK);
    return result;
}

std::string_view WorkingLine::text_from(int column) const {
    const size_t index = static_cast<size_t>(std::max(column, 1) - 1);
    if (index >= static_cast<size_t>(size())) {
        return {};
    }
    // Text that starts behind the gap is already in one piece; only a start in front of it needs
    // the two parts joined.
    if (index < gap_begin_ && is_split()) {
        text(); // the gap closes
    }
    return std::string_view(data_ + stored(index), size_ - index);
}

// Searches the part before the gap, then the part after it, and returns a column or -1. `first`
// must be at least 1 and `last` within the line, as neither is checked.
int WorkingLine::find_around_gap(char c, int first, int last) const {
    size_t index = static_cast<size_t>(first - 1);
    size_t count = static_cast<size_t>(last - first + 1);
    if (index < gap_begin_) {
        const size_t before = std::min(count, gap_begin_ - index);
        const void* found = std::memchr(head_ + index, c, before);
        if (found != nullptr) {
            return static_cast<int>(static_cast<const char*>(found) - head_) + 1;
        }
        index += before;
        count -= before;
    }
    if (count > 0) {
        const char* after_gap = tail_;
        const void* found = std::memchr(after_gap + index, c, count);
        if (found != nullptr) {
            return static_cast<int>(static_cast<const char*>(found) - after_gap) + 1;
        }
    }
    return -1;
}

void WorkingLine::shift(int from, int to, int delta) {
    if (delta == 0) {
        return;
    }
    if (from < 1 || to < from || from + delta < 1) {
        // Nothing to move, or columns before column 1, where nothing is kept.
        if (to >= from) {
            put(from + delta, columns(from, to));
        }
        if (delta < 0) {
            // An empty range still clears the columns it would have moved over: shift(7, 6, -2)
            // blanks columns 5 and 6.
            for (int column = std::max(to + delta + 1, from + delta); column <= to; ++column) {
                put(column, BLANK);
            }
        }
        return;
    }
    own();
    // Columns up to `to` exist from here on, as the move writes them.
    extend_to(static_cast<size_t>(to));
    if (delta > 0) {
        shift_right(static_cast<size_t>(from - 1), static_cast<size_t>(to),
                    static_cast<size_t>(delta));
    } else {
        shift_left(static_cast<size_t>(from - 1), static_cast<size_t>(to),
                   static_cast<size_t>(-delta));
    }
    renew_owned();
}

// The columns left behind keep their old characters, for the caller to overwrite. With "ABCDEF",
// from 1, to 4 and count 2, "BC" is copied into the gap, giving "ABCBCDEF", and the covered "EF"
// is dropped, giving "ABCBCD".
void WorkingLine::shift_right(size_t from, size_t to, size_t count) {
    // 0-based: positions from..to-1 move to from+count..to+count-1.  A copy of
    // the first `count` positions goes in at the gap, then as many positions
    // after the moved text as it now covers are given up.
    const size_t old_size = static_cast<size_t>(size());
    move_gap(from);
    widen_gap(count);
    for (size_t i = 0; i < count; ++i) {
        const size_t index = from + i;
        buffer_[gap_begin_ + i] = index < old_size ? buffer_[gap_end_ + i] : BLANK;
    }
    gap_begin_ += count;
    count_size();
    if (blank_from_ > from) {
        blank_from_ += count;
    }
    // shift() has extended the line to `to`, so this subtraction cannot wrap. When the moved text
    // reached the line's end nothing is covered and the line grows by `count`.
    const size_t covered = std::min(count, old_size - to);
    if (covered == 0) {
        return;
    }
    const size_t first_covered = to + count;
    if (first_covered >= blank_from_) {
        // Blanks only from there on: the line is as many blanks shorter.
        buffer_.resize(buffer_.size() - covered);
        count_size();
    } else {
        buffer_.erase(stored(first_covered), covered);
        count_size();
        // If the last text lay within the erased stretch, the blanks now begin where that stretch
        // began.
        blank_from_ = blank_from_ > first_covered + covered ? blank_from_ - covered : first_covered;
    }
    blank_from_ = std::min(blank_from_, static_cast<size_t>(size()));
}

void WorkingLine::shift_left(size_t from, size_t to, size_t count) {
    // 0-based: the `count` positions before `from` give way, and as many
    // blanks come in after the moved text, so that the line keeps its size.
    move_gap(from);
    // Widening the gap backwards drops the `count` positions without moving a byte. shift() sends
    // only cases where from is at least count, so this cannot go below zero. With "ABCDEF", from
    // 2, to 4 and count 1, "B" goes and a blank enters at 3, giving "ACD EF".
    gap_begin_ -= count;
    if (blank_from_ >= from) {
        blank_from_ -= count;
    } else if (blank_from_ > from - count) {
        blank_from_ = from - count;
    }
    const size_t blanks_at = to - count;
    // When only blanks follow the moved text, adding them at the end of the buffer gives the same
    // line and spares moving the tail.
    if (blanks_at >= blank_from_) {
        buffer_.append(count, BLANK);
    } else {
        buffer_.insert(stored(blanks_at), count, BLANK);
        if (blank_from_ > blanks_at) {
            blank_from_ += count;
        }
    }
    count_size();
}

} // namespace vornel::renumber
