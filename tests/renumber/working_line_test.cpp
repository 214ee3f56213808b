#include "renumber/result_codes.h"
#include "renumber/source_line.h"
#include "renumber/working_line.h"
#include "tests/renumber/renumber_test_support.h"

#include <gtest/gtest.h>
#include <random>
#include <string>

namespace vornel::renumber {
namespace {

// The working line as one plain text, edited the straightforward way: the
// line that the edits of WorkingLine must give, whatever the order of edits.
class PlainLine {
public:
    explicit PlainLine(std::string text) : text_(std::move(text)) {}
    const std::string& text() const { return text_; }
    int size() const { return static_cast<int>(text_.size()); }
    char at(int column) const {
        return column >= 1 && column <= size() ? text_[static_cast<size_t>(column - 1)] : BLANK;
    }
    void put(int column, std::string_view text) {
        if (text.empty() || column < 1) {
            return;
        }
        const size_t last = static_cast<size_t>(column - 1) + text.size();
        if (last > text_.size()) {
            text_.resize(last, BLANK);
        }
        text_.replace(static_cast<size_t>(column - 1), text.size(), text);
    }
    std::string columns(int from, int to) const {
        std::string result;
        for (int column = from; column <= to; ++column) {
            result += at(column);
        }
        return result;
    }
    void shift(int from, int to, int delta) {
        if (delta == 0) {
            return;
        }
        if (to >= from) {
            put(from + delta, columns(from, to));
        }
        if (delta < 0) {
            for (int column = std::max(to + delta + 1, from + delta); column <= to; ++column) {
                put(column, " ");
            }
        }
    }
    int find(char c, int from, int to) const {
        for (int column = std::max(from, 1); column <= std::min(to, size()); ++column) {
            if (at(column) == c) {
                return column;
            }
        }
        return -1;
    }

private:
    std::string text_;
};

void expect_same(const WorkingLine& line, const PlainLine& plain) {
    ASSERT_EQ(line.size(), plain.size());
    for (int column = -1; column <= plain.size() + 2; ++column) {
        ASSERT_EQ(line.at(column), plain.at(column)) << "column " << column;
    }
}

TEST(WorkingLine, EditsInAnyOrderGiveTheLineOfPlainTextEdits) {
    // Shifts left and right, near and far from the last edit, over trailing
    // blanks and past the end, mixed with writes and reads that close the gap
    // and reads that leave it, and copies of the line; every other line starts
    // as a view of its text, which writes over its columns keep as a view and
    // must leave as it was.
    std::mt19937 random(20261220);
    const auto number = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    const auto random_text = [&](int length) {
        std::string text;
        for (int i = 0; i < length; ++i) {
            text += "AB1  "[number(0, 4)];
        }
        return text;
    };
    for (int round = 0; round < 3000; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string start = random_text(number(0, 40)) + std::string(number(0, 8), BLANK);
        const std::string source = start;
        WorkingLine line;
        if (round % 2 == 0) {
            line.assign(start);
        } else {
            line.view(start);
        }
        PlainLine plain(start);
        const int edits = number(1, 30);
        for (int edit = 0; edit < edits; ++edit) {
            const int size = plain.size();
            switch (number(0, 5)) {
            case 0: {
                const std::string text = random_text(number(0, 6));
                const int column = number(-1, size + 4);
                line.put(column, text);
                plain.put(column, text);
                break;
            }
            case 1: {
                const char c = "XY "[number(0, 2)];
                const int column = number(-1, size + 4);
                line.put(column, c);
                plain.put(column, std::string(1, c));
                break;
            }
            case 2: {
                const int from = number(1, size + 3);
                const int to = number(from - 2, size + 6);
                const int from_c = number(-1, size + 3);
                const int to_c = number(from_c - 1, size + 3);
                ASSERT_EQ(line.columns(from_c, to_c), plain.columns(from_c, to_c));
                const char c = "AB1 "[number(0, 3)];
                ASSERT_EQ(line.find(c, from, to), plain.find(c, from, to));
                // The run stored in one piece begins the rest of the line.
                const int run_from = number(0, size + 2);
                const std::string_view run = line.stored_run_from(run_from);
                const std::string rest =
                    run_from >= 1 && run_from <= size
                        ? plain.text().substr(static_cast<size_t>(run_from - 1))
                        : std::string();
                ASSERT_EQ(run.empty(), rest.empty());
                ASSERT_EQ(rest.substr(0, run.size()), run);
                // The columns as held: the text with the head over its start.
                const int upto = number(-1, size + 3);
                const LinePieces pieces = line.first_columns_in_pieces(upto);
                ASSERT_LE(pieces.head.size(), pieces.text.size());
                std::string joined(pieces.text);
                joined.replace(0, pieces.head.size(), pieces.head);
                ASSERT_EQ(joined, plain.text().substr(0, static_cast<size_t>(std::max(upto, 0))));
                break;
            }
            case 3: {
                const WorkingLine copy = line;
                ASSERT_EQ(line.text(), plain.text());
                line = WorkingLine();
                expect_same(copy, plain);
                line = copy; // edited on from here
                break;
            }
            default: {
                // Mostly from left to right along the line, as a rewrite goes.
                const int from = edit % 3 == 0 ? number(-1, size + 3) : number(1, size + 1);
                const int to = edit % 4 == 0 ? number(from - 2, size + 6)
                                             : std::max(from, size - number(0, 8));
                const int delta = number(-4, 4);
                line.shift(from, to, delta);
                plain.shift(from, to, delta);
                break;
            }
            }
            expect_same(line, plain);
            if (HasFatalFailure()) {
                return;
            }
        }
        ASSERT_EQ(line.text(), plain.text());
        ASSERT_EQ(line.first_columns(plain.size() + 5), plain.text());
        ASSERT_EQ(start, source);
    }
}

} // namespace
} // namespace vornel::renumber

namespace vornel::renumber_test {
namespace {

// A line of many references, each of which changes width: the whole line
// comes out rewritten, and what stands after the list is kept.
TEST(LongFreeFormLine, EveryReferenceOfAVeryLongLineIsRewritten) {
    struct Row {
        const char* name;
        std::string first_label, second_label; // as written in the source
        int start, increment;
        std::string first_new, second_new;
        std::string after; // after the list
    };
    const Row rows[] = {
        {"labels shrink", "10", "20", 1, 1, "1", "2", ", k"},
        {"labels grow", "1", "2", 100, 10, "100", "110", ", k   "},
        {"one grows, one shrinks", "5", "12345", 10, 10, "10", "20", ", k ! go to 5"},
    };
    constexpr int references = 20000;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string list;
        std::string expected;
        for (int i = 0; i < references; ++i) {
            list += (i == 0 ? "" : ", ") + (i % 3 == 0 ? row.second_label : row.first_label);
            expected += (i == 0 ? "" : ", ") + (i % 3 == 0 ? row.second_new : row.first_new);
        }
        RenumberOptions options;
        options.form = FREE_FORM;
        options.start = row.start;
        options.increment = row.increment;
        const std::string source =
            join_lines({"  go to (" + list + ")" + row.after, row.first_label + " continue",
                        row.second_label + " continue", "end"});
        const RenumberRun run = renumber_text(source, options, "t.f90");
        ASSERT_EQ(run.result, RENUMBER_OK) << run.log;
        std::string after = row.after;
        after.erase(after.find_last_not_of(' ') + 1); // trailing blanks are not written
        EXPECT_EQ(split_lines(run.output).at(0), "  go to (" + expected + ")" + after);
    }
}

TEST(LongFreeFormLine, StatementsAfterSemicolonsAreEachRewritten) {
    std::string source_line;
    std::string expected;
    for (int i = 0; i < 5000; ++i) {
        source_line += i == 0 ? "go to 10" : "; go to 10";
        expected += i == 0 ? "go to 1" : "; go to 1";
    }
    RenumberOptions options;
    options.form = FREE_FORM;
    options.start = 1;
    options.increment = 1;
    const RenumberRun run =
        renumber_text(join_lines({source_line, "10 continue", "end"}), options, "t.f90");
    ASSERT_EQ(run.result, RENUMBER_OK) << run.log;
    EXPECT_EQ(split_lines(run.output).at(0), expected);
}

} // namespace
} // namespace vornel::renumber_test
