// The line the renumbering engine analyses and edits, addressed by 1-based
// column.  Reading a column after the end gives a blank; writing one extends
// the line with blanks.
//
// The edits of a line come from left to right, and an edit that changes the
// width of a label moves the rest of the line.  So that a line with many such
// labels is still rewritten in one pass, the text is held with a gap at the
// last edit: before the gap stands the new line built so far, after it the
// rest of the old one, and each edit moves the gap only as far as from the
// last edit to this one.  The blanks at the end of the line, where the moved
// text gives up or takes columns, are added and taken there directly.
//
// A line can also be a view of a text held elsewhere (a line of the read
// buffer): most lines are only read.  An edit that writes over columns the
// line has (a new label of the old one's width) keeps the view: the columns
// up to the end of that edit are held apart, in front of the rest of the
// viewed text, and the line can be written out in those two pieces.  Any
// other edit copies the line first.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace vornel::renumber {

inline constexpr char BLANK = ' ';

// A line as a text and the characters that replace its first ones.
struct LinePieces {
    std::string_view head;
    std::string_view text;
};

class WorkingLine {
public:
    WorkingLine() = default;
    WorkingLine(const WorkingLine& other) { *this = other; }
    WorkingLine& operator=(const WorkingLine& other);

    // The line becomes a copy of `text`.
    void assign(std::string_view text);
    // The line becomes a view of `text`, which must stay as it is while the
    // line is held as a view (until it is given another text, or edited in
    // other ways than over columns it has).
    void view(std::string_view text);
    // The whole line as one text (the gap is closed first).
    std::string_view text() const {
        if (is_split()) {
            join();
        }
        return std::string_view(data_, size_);
    }
    int size() const { return static_cast<int>(size_); }

    char at(int column) const {
        // A column before 1 wraps round to an index past the end.
        const size_t index = static_cast<size_t>(column) - 1;
        if (index >= size_) {
            return BLANK;
        }
        return (index < gap_begin_ ? head_ : tail_)[index];
    }
    void put(int column, char c);
    void put(int column, std::string_view text);

    // Columns from..to (clipped to 1..size, blanks after the end), as a text.
    std::string columns(int from, int to) const;
    // Columns 1..to of the text itself, without the blanks after its end.
    std::string_view first_columns(int to) const {
        return std::string_view(text()).substr(0, static_cast<size_t>(std::max(0, to)));
    }
    // The same columns as the text the line views, with `head` to be put
    // over its first characters; unlike first_columns, it never copies or
    // moves text.  A line that views no text gives its own text, no head.
    LinePieces first_columns_in_pieces(int to) const {
        const size_t count = std::min(static_cast<size_t>(std::max(0, to)), size_);
        if (owned_) {
            return {{}, std::string_view(text().data(), count)};
        }
        return {std::string_view(head_, std::min(count, gap_begin_)),
                std::string_view(data_, count)};
    }
    // First column from..to holding c (columns after the end hold nothing),
    // -1 when none does.
    int find(char c, int from, int to) const {
        const int first = std::max(from, 1);
        const int last = std::min(to, size());
        if (first > last) {
            return -1;
        }
        if (last - first < SHORT_FIND) {
            // A few columns (the TAB of columns 1 to 6 above all): a call of
            // memchr costs more than the loop.  The columns before gap_begin_
            // are read from head_, those after it from tail_ (the same text
            // while the line is in one piece).
            size_t index = static_cast<size_t>(first - 1);
            const size_t end = static_cast<size_t>(last);
            for (const size_t split = std::min(gap_begin_, end); index < split; ++index) {
                if (head_[index] == c) {
                    return static_cast<int>(index) + 1;
                }
            }
            for (; index < end; ++index) {
                if (tail_[index] == c) {
                    return static_cast<int>(index) + 1;
                }
            }
            return -1;
        }
        if (is_split()) {
            return find_around_gap(c, first, last);
        }
        const void* found =
            std::memchr(data_ + (first - 1), c, static_cast<size_t>(last - first + 1));
        return found == nullptr ? -1
                                : static_cast<int>(static_cast<const char*>(found) - data_) + 1;
    }
    // Columns `column` to the end of the line as one text (empty after the
    // end), for reading until the next edit.  Reading on from the last edit,
    // as a rewrite does, leaves the gap where it is.
    std::string_view text_from(int column) const;
    // The columns from `column` on that are stored in one piece, as they
    // are: up to the gap where it lies after `column`, else to the end of the
    // line (empty after the end).  Unlike text_from, it never moves text.
    std::string_view stored_run_from(int column) const {
        const size_t index = static_cast<size_t>(column) - 1; // column 0 wraps round
        if (index >= size_) {
            return {};
        }
        if (index < gap_begin_ && is_split()) {
            return std::string_view(head_ + index, gap_begin_ - index);
        }
        return std::string_view(data_ + stored(index), size_ - index);
    }

    // Moves the characters of columns from..to by `delta` columns; the columns
    // a move to the left leaves behind become blanks.  A move to the right
    // writes over the columns after `to` and leaves the first `delta` columns
    // from `from` on as they were.
    void shift(int from, int to, int delta);

private:
    static constexpr int SHORT_FIND = 16;
    size_t gap_size() const { return gap_end_ - gap_begin_; }
    // Whether the columns before gap_begin_ are held apart from the rest.
    bool is_split() const { return head_ != tail_; }
    // Sets head_ and tail_ for an owned line, after a change of buffer_ or the gap.
    void renew_owned() const {
        data_ = head_ = buffer_.data();
        tail_ = data_ + gap_size();
    }
    // Where the character at 0-based position `index` of the line is stored.
    size_t stored(size_t index) const { return index < gap_begin_ ? index : index + gap_size(); }
    int find_around_gap(char c, int first, int last) const;
    void move_gap(size_t index);
    void widen_gap(size_t count);
    void extend_to(size_t length);
    void count_size() { size_ = buffer_.size() - gap_size(); }
    // The line is buffer_, in one piece (after it was filled).
    void hold_buffer() const;
    // Copies a viewed text into buffer_, before an edit.
    void own() const;
    // Makes the line one text in buffer_: copies a view, closes the gap.
    void join() const;
    // Writes `text` over columns of a viewed line, keeping the view.
    void put_over_view(size_t index, std::string_view text);
    void write(size_t index, std::string_view text);
    void append_range(std::string& out, size_t index, size_t count) const;
    void shift_right(size_t from, size_t to, size_t count);
    void shift_left(size_t from, size_t to, size_t count);

    // The text is buffer_ without its characters gap_begin_ to gap_end_, or,
    // while `owned_` is false, the viewed text (without a gap) whose first
    // gap_begin_ characters are replaced by those of head_buffer_.  data_
    // points at the first character of buffer_ or the viewed text, head_ at
    // that of buffer_, head_buffer_ or the viewed text; every change of them
    // renews both.  Closing the gap or
    // copying a view changes how the line is held, not the line itself.
    mutable std::string buffer_;
    mutable const char* data_ = buffer_.data();
    mutable const char* head_ = buffer_.data();
    // The character at position `index` from gap_begin_ on is tail_[index]
    // (data_ plus the gap); tail_ is head_ while the line is held in one piece.
    mutable const char* tail_ = buffer_.data();
    // Grows to the longest head held, and keeps that size from line to line.
    std::string head_buffer_;
    mutable bool owned_ = true;
    mutable size_t gap_begin_ = 0;
    mutable size_t gap_end_ = 0;
    size_t size_ = 0; // of the line
    // The 0-based position from which the line holds blanks only.
    // Kept while the line is owned.
    mutable size_t blank_from_ = 0;
};

} // namespace vornel::renumber
