#include "fortran/label_finder.h"

#include "fortran/characters.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

namespace vornel::fortran {

namespace {

constexpr int LABEL_MODULUS = 100000; // a label has at most five digits
// Stands for every character of a constant in the text the finder reads:
// neither a digit, a blank, a letter nor any character of the syntax.
constexpr char IN_CONSTANT = '\x01';

enum class KeywordKind {
    control_list,        // READ(, WRITE(, OPEN( ...: format label and ERR=/END=/EOR=/FMT=
    if_condition,        // IF(: logical or arithmetic IF
    label_before_equals, // DO 10 I = ...
    go_to,               // GO TO 10, GO TO (10, 20), K, GO TO K, (10, 20)
    label_before_t,      // ASSIGN 10 TO K
    label_before_comma,  // PRINT 10, X; TYPE, ACCEPT, READ 10, X
    call_arguments,      // CALL SUB (A, *10)
};

struct Keyword {
    std::string_view text; // blanks left out, capitals
    KeywordKind kind;
};

// In table order; the first keyword that begins the statement wins.
constexpr Keyword KEYWORDS[] = {
    {"READ(", KeywordKind::control_list},
    {"WRITE(", KeywordKind::control_list},
    {"IF(", KeywordKind::if_condition},
    {"DO", KeywordKind::label_before_equals},
    {"GOTO", KeywordKind::go_to},
    {"ENCODE(", KeywordKind::control_list},
    {"DECODE(", KeywordKind::control_list},
    {"ASSIGN", KeywordKind::label_before_t},
    {"TYPE", KeywordKind::label_before_comma},
    {"PRINT", KeywordKind::label_before_comma},
    {"ACCEPT", KeywordKind::label_before_comma},
    {"READ", KeywordKind::label_before_comma},
    {"OPEN(", KeywordKind::control_list},
    {"CLOSE(", KeywordKind::control_list},
    // The other input/output statements that take ERR=, END= or EOR=.
    {"INQUIRE(", KeywordKind::control_list},
    {"REWIND(", KeywordKind::control_list},
    {"BACKSPACE(", KeywordKind::control_list},
    {"ENDFILE(", KeywordKind::control_list},
    {"FLUSH(", KeywordKind::control_list},
    {"WAIT(", KeywordKind::control_list},
    {"CALL", KeywordKind::call_arguments},
};

// The longest keyword and the character after it.
constexpr std::size_t KEYWORD_READ_LENGTH = 11;

// The characters a keyword begins with: a statement that begins with no
// other (most assignments) is left before its keyword is read.
constexpr std::array<bool, 256> keyword_starts() {
    std::array<bool, 256> starts{};
    for (const Keyword& keyword : KEYWORDS) {
        const auto first = static_cast<unsigned char>(keyword.text[0]);
        starts[first] = true;
        starts[static_cast<unsigned char>(first - 'A' + 'a')] = true;
    }
    return starts;
}
constexpr std::array<bool, 256> KEYWORD_STARTS = keyword_starts();

// Reads the statements of one logical line.  `text_` is the line's text with
// every character of a constant replaced by IN_CONSTANT, so that no search
// for digits, parentheses, commas or "=" sees into one.
class Finder {
public:
    // `text` is storage of the caller's, reused from line to line.
    Finder(const LogicalLine& line, SourceForm form, LabelFindings& findings, std::string& text)
        : line_(line), fixed_(form == SourceForm::fixed), findings_(findings), text_(text) {
        text_.assign(line.text);
        for (const ConstantSpan& span : line.constants) {
            std::fill(text_.begin() + static_cast<std::ptrdiff_t>(span.begin),
                      text_.begin() + static_cast<std::ptrdiff_t>(span.end), IN_CONSTANT);
        }
    }

    void statement(std::size_t index, std::size_t from, std::size_t to) {
        statement_ = index;
        end_ = to;
        read_statement(from);
    }

private:
    // A form feed (a page break, often at the start of a line) separates
    // like a blank.
    static bool is_white(char c) { return is_blank_or_tab(c) || c == '\f'; }

    std::size_t first_non_white(std::size_t from, std::size_t to) const {
        for (std::size_t i = from; i < to; ++i) {
            if (!is_white(text_[i])) {
                return i;
            }
        }
        return NO_POSITION;
    }

    std::size_t find(char wanted, std::size_t from, std::size_t to) const {
        if (from >= to) {
            return NO_POSITION;
        }
        const void* at = std::memchr(text_.data() + from, wanted, to - from);
        return at == nullptr
                   ? NO_POSITION
                   : static_cast<std::size_t>(static_cast<const char*>(at) - text_.data());
    }

    // The ")" that closes the "(" at `open`, or NO_POSITION.
    std::size_t closing(std::size_t open) const {
        int depth = 0;
        for (std::size_t i = open; i < end_; ++i) {
            if (text_[i] == '(') {
                ++depth;
            } else if (text_[i] == ')' && --depth == 0) {
                return i;
            }
        }
        return NO_POSITION;
    }

    // A "=" that assigns, not one of "==", "/=", "<=", ">=" or "=>".
    bool assigns(std::size_t at) const {
        const char before = at > 0 ? text_[at - 1] : ' ';
        const char after = at + 1 < text_.size() ? text_[at + 1] : ' ';
        return before != '=' && before != '/' && before != '<' && before != '>' && after != '=' &&
               after != '>';
    }

    // The label number whose first digit is the first digit in [from, to)
    // (a TAB before it separates words as a blank does).  Blanks between
    // digits do not count.
    bool label_in(std::size_t from, std::size_t to, LabelPlace& place) const {
        std::size_t first = from;
        while (first < to && !is_digit(text_[first])) {
            ++first;
        }
        return first < to && read_label(first, to, place);
    }

    bool read_label(std::size_t first, std::size_t to, LabelPlace& place) const {
        int number = 0;
        std::size_t last = first;
        for (std::size_t i = first; i < to && (is_digit(text_[i]) || text_[i] == ' '); ++i) {
            if (is_digit(text_[i])) {
                number = (number * 10 + (text_[i] - '0')) % LABEL_MODULUS;
                last = i;
            }
        }
        if (number == 0) {
            return false;
        }
        place.number = number;
        place.begin = first;
        place.end = last + 1;
        place.first = line_.origin[first];
        place.last = line_.origin[last];
        return true;
    }

    void reference(const LabelPlace& place, ReferenceKind kind) {
        findings_.references.push_back({place, kind, statement_});
    }

    void doubt(std::size_t at) { findings_.doubts.push_back({statement_, line_.origin[at]}); }

    // The one label in [from, to); none there is a doubt.
    void single_label(std::size_t from, std::size_t to, ReferenceKind kind, std::size_t keyword) {
        LabelPlace place;
        if (label_in(from, to, place)) {
            reference(place, kind);
        } else {
            doubt(keyword);
        }
    }

    struct Shape {
        std::size_t assignment = NO_POSITION; // the first top-level "="
        bool comma_after = false;             // a top-level "," after it
    };

    Shape shape_of(std::size_t from) const {
        Shape shape;
        int depth = 0;
        for (std::size_t i = from; i < end_; ++i) {
            const char c = text_[i];
            if (c == '(') {
                ++depth;
            } else if (c == ')') {
                depth = std::max(0, depth - 1);
            } else if (c == '=' && depth == 0 && shape.assignment == NO_POSITION && assigns(i)) {
                shape.assignment = i;
            } else if (c == ',' && depth == 0) {
                shape.comma_after = shape.assignment != NO_POSITION;
            }
        }
        return shape;
    }

    // Steps over a construct name ("outer: do 10 i = 1, n").
    std::size_t after_construct_name(std::size_t p) const {
        if (p >= end_ || !is_letter(text_[p]) || find(':', p, end_) == NO_POSITION) {
            return p;
        }
        std::size_t i = p;
        while (i < end_ && (is_name_char(text_[i]) || (fixed_ && is_white(text_[i])))) {
            ++i;
        }
        while (i < end_ && is_white(text_[i])) {
            ++i;
        }
        if (i < end_ && text_[i] == ':' && (i + 1 >= end_ || text_[i + 1] != ':')) {
            const std::size_t q = first_non_white(i + 1, end_);
            return q == NO_POSITION ? end_ : q;
        }
        return p;
    }

    void read_statement(std::size_t from) {
        std::size_t p = first_non_white(from, end_);
        if (p == NO_POSITION) {
            return;
        }
        p = after_construct_name(p);
        if (p >= end_ || !KEYWORD_STARTS[static_cast<unsigned char>(text_[p])]) {
            return;
        }
        // The keyword's characters, blanks and TABs left out, in capitals.
        char letters[KEYWORD_READ_LENGTH];
        std::size_t columns[KEYWORD_READ_LENGTH] = {};
        std::size_t taken = 0;
        for (std::size_t i = p; i < end_ && taken < KEYWORD_READ_LENGTH; ++i) {
            if (!is_white(text_[i])) {
                letters[taken] = to_upper(text_[i]);
                columns[taken] = i;
                ++taken;
            }
        }
        std::fill(letters + taken, letters + KEYWORD_READ_LENGTH, ' ');
        const std::string_view read(letters, KEYWORD_READ_LENGTH);
        const Keyword* keyword = nullptr;
        for (const Keyword& candidate : KEYWORDS) {
            // The first letters differ for most keywords; they are compared first.
            if (candidate.text[0] == read[0] &&
                read.substr(0, candidate.text.size()) == candidate.text) {
                keyword = &candidate;
                break;
            }
        }
        if (keyword == nullptr || taken < keyword->text.size()) {
            return;
        }
        const std::size_t m = keyword->text.size();
        const std::size_t cur = columns[m - 1] + 1; // after the keyword
        const std::size_t open = columns[m - 1];    // its "(", when it ends in one
        const char next = read[m];
        if (keyword->kind == KeywordKind::if_condition) {
            if_statement(open);
            return;
        }
        const Shape shape = shape_of(p);
        const bool is_do = keyword->kind == KeywordKind::label_before_equals;
        if (shape.assignment != NO_POSITION && !(is_do && shape.comma_after)) {
            return; // an assignment
        }
        switch (keyword->kind) {
        case KeywordKind::control_list:
            control_list(open);
            break;
        case KeywordKind::label_before_equals:
            if (is_digit(next)) { // not DO WHILE, DO I = 1, N, DO CONCURRENT
                single_label(cur, shape.assignment != NO_POSITION ? shape.assignment : end_,
                             ReferenceKind::do_loop, p);
            }
            break;
        case KeywordKind::go_to:
            go_to(cur, next);
            break;
        case KeywordKind::label_before_t:
            label_before(cur, next, 'T', ReferenceKind::assign, p);
            break;
        case KeywordKind::label_before_comma:
            label_before(cur, next, ',', ReferenceKind::format, p);
            break;
        case KeywordKind::call_arguments:
            call_arguments(cur);
            break;
        case KeywordKind::if_condition:
            break;
        }
    }

    void if_statement(std::size_t open) {
        const std::size_t close = closing(open);
        if (close == NO_POSITION) {
            return;
        }
        const std::size_t next = first_non_white(close + 1, end_);
        if (next == NO_POSITION) {
            return;
        }
        if (static_cast<unsigned char>(text_[next]) > 64) {
            read_statement(next); // a logical IF's statement
            return;
        }
        if (!is_digit(text_[next])) {
            return;
        }
        std::size_t from = next;
        for (int count = 0; count < 3; ++count) {
            LabelPlace place;
            if (!label_in(from, end_, place)) {
                return;
            }
            reference(place, ReferenceKind::arithmetic_if);
            from = place.end;
        }
    }

    void label_before(std::size_t cur, char next, char range_end, ReferenceKind kind,
                      std::size_t keyword) {
        if (!is_digit(next)) {
            return; // PRINT *, X; READ FMT, X
        }
        std::size_t to = find(range_end, cur, end_);
        if (to == NO_POSITION) {
            to = end_;
        }
        LabelPlace place;
        if (label_in(cur, to, place)) {
            // Only the label stands before the comma: PRINT 1_'(I3)', 5 has a
            // character format with a kind, PRINT 2.IP.8 a format expression.
            const std::size_t after = first_non_white(place.end, end_);
            if (after != NO_POSITION && to_upper(text_[after]) != range_end) {
                return;
            }
        }
        single_label(cur, to, kind, keyword);
    }

    void go_to(std::size_t cur, char next) {
        if (is_digit(next)) {
            // An unconditional GO TO names one label.
            LabelPlace place;
            if (label_in(cur, end_, place)) {
                reference(place, ReferenceKind::go_to);
            }
            return;
        }
        const std::size_t open = find('(', cur, end_);
        if (open == NO_POSITION || find(IN_CONSTANT, cur, open) != NO_POSITION) {
            return; // an assigned GO TO without a list, or no GO TO at all
        }
        const std::size_t first = first_non_white(cur, end_);
        const ReferenceKind kind =
            first == open ? ReferenceKind::computed_go_to : ReferenceKind::assigned_go_to;
        std::size_t to = closing(open);
        if (to == NO_POSITION) {
            to = end_;
        }
        // A list of labels holds no constant; digits after one are no labels.
        const std::size_t constant = find(IN_CONSTANT, open, to);
        if (constant != NO_POSITION) {
            to = constant;
        }
        LabelPlace place;
        for (std::size_t from = open; label_in(from, to, place); from = place.end) {
            reference(place, kind);
        }
    }

    // Each item of the parenthesised list that opens at `open` (to its
    // closing parenthesis, or the statement's end when there is none):
    // visit(from, to, equals), `equals` the item's first "=" outside
    // parentheses that assigns, or NO_POSITION.
    template <typename Visit> void for_each_list_item(std::size_t open, Visit visit) {
        std::size_t close = closing(open);
        if (close == NO_POSITION) {
            close = end_;
        }
        int depth = 0;
        std::size_t item_from = open + 1;
        std::size_t equals = NO_POSITION;
        for (std::size_t i = open + 1; i <= close; ++i) {
            const char c = i < close ? text_[i] : ',';
            if (c == '(') {
                ++depth;
            } else if (c == ')') {
                --depth;
            } else if (c == ',' && depth == 0) {
                visit(item_from, i, equals);
                item_from = i + 1;
                equals = NO_POSITION;
            } else if (c == '=' && depth == 0 && equals == NO_POSITION && assigns(i)) {
                equals = i;
            }
        }
    }

    void control_list(std::size_t open) {
        std::size_t item = 0;
        for_each_list_item(open, [&](std::size_t from, std::size_t to, std::size_t equals) {
            control_item(item++, from, equals, to);
        });
    }

    // The format of READ (5, 100) and the labels of ERR=, END=, EOR=, FMT=.
    void control_item(std::size_t item, std::size_t from, std::size_t equals, std::size_t to) {
        ReferenceKind kind = ReferenceKind::format;
        std::size_t value_from = from;
        if (equals != NO_POSITION) {
            std::string name;
            for (std::size_t i = from; i < equals; ++i) {
                if (!is_white(text_[i])) {
                    name += to_upper(text_[i]);
                }
            }
            if (name == "FMT") {
                kind = ReferenceKind::format_item;
            } else if (name == "ERR") {
                kind = ReferenceKind::err_item;
            } else if (name == "END") {
                kind = ReferenceKind::end_item;
            } else if (name == "EOR") {
                kind = ReferenceKind::eor_item;
            } else {
                return;
            }
            value_from = equals + 1;
        } else if (item != 1) {
            return;
        }
        const std::size_t value = first_non_white(value_from, to);
        LabelPlace place;
        // Only a number stands in the item: 1_'(I3)' is a character format.
        if (value != NO_POSITION && is_digit(text_[value]) && read_label(value, to, place) &&
            first_non_white(place.end, to) == NO_POSITION) {
            reference(place, kind);
        }
    }

    void call_arguments(std::size_t cur) {
        const std::size_t open = find('(', cur, end_);
        if (open == NO_POSITION) {
            return;
        }
        for_each_list_item(open, [this](std::size_t from, std::size_t to, std::size_t) {
            alternate_return(from, to);
        });
    }

    void alternate_return(std::size_t from, std::size_t to) {
        const std::size_t mark = first_non_white(from, to);
        if (mark == NO_POSITION || (text_[mark] != '*' && text_[mark] != '&')) {
            return;
        }
        const std::size_t digits = first_non_white(mark + 1, to);
        if (digits == NO_POSITION || !is_digit(text_[digits])) {
            return;
        }
        for (std::size_t i = digits; i < to; ++i) {
            if (!is_digit(text_[i]) && !is_white(text_[i])) {
                return; // *10 + 1 is no label
            }
        }
        LabelPlace place;
        if (read_label(digits, to, place)) {
            reference(place, ReferenceKind::alternate_return);
        }
    }

    const LogicalLine& line_;
    const bool fixed_;
    LabelFindings& findings_;
    std::string& text_;
    std::size_t statement_ = 0;
    std::size_t end_ = 0;
};

} // namespace

const LabelFindings& LabelFinder::find(const LogicalLine& line) {
    findings_.definition = {};
    findings_.references.clear();
    findings_.doubts.clear();
    if (!line.is_statement) {
        return findings_;
    }
    findings_.definition = line.label;
    // Every reference and every doubt stands at a digit: most statements
    // hold none and need no reading.
    if (std::none_of(line.text.begin(), line.text.end(), is_digit)) {
        return findings_;
    }
    Finder finder(line, form_, findings_, text_);
    for (std::size_t i = 0; i < line.statements.size(); ++i) {
        finder.statement(i, line.statements[i].begin, line.statements[i].end);
    }
    return findings_;
}

LabelFindings find_labels(const LogicalLine& line, SourceForm form) {
    LabelFinder finder(form);
    return finder.find(line);
}

} // namespace vornel::fortran
