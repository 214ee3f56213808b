/*
 * Sorts labelled DO loops into those that can become block DO constructs and those left with a
 * reason, then finds the labels nothing names any more. One Analysis gathers label definitions and
 * jumps by scope, groups the DOs that end on the same statement into a nest, and converts or
 * leaves each nest as a whole. Unused labels come last because a converted DO no longer names its
 * terminal label. Statements are indexes into the records, and the range checks compare these
 * indexes, so the records have to come in file order.
 */
#include "modernize/loop_analysis.h"

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_set>
#include <utility>

namespace vornel::modernize {

std::string leave_reason_text(LeaveReason reason) {
    switch (reason) {
    case LeaveReason::no_terminal:
        return "no statement with the DO's label follows it in its unit";
    case LeaveReason::label_defined_twice:
        return "the DO's label is defined more than once in its unit";
    case LeaveReason::jump_into_range:
        return "a jump into the loop from outside it";
    case LeaveReason::outer_jump_to_terminal:
        return "a jump from an outer loop's body to the shared terminal statement";
    case LeaveReason::shared_end_do:
        return "several loops end on one END DO";
    case LeaveReason::terminal_shares_line:
        return "another statement shares the terminal statement's line";
    case LeaveReason::preprocessor_branch:
        return "the DO and its terminal statement stand in different preprocessor branches";
    case LeaveReason::include_in_range:
        return "an INCLUDE inside the loop";
    case LeaveReason::line_too_long:
        return "an END DO would not fit within the line length";
    case LeaveReason::label_split:
        return "the DO's label runs over two lines";
    case LeaveReason::unread_reference:
        return "a statement inside the loop names a label that cannot be read";
    }
    return {};
}

namespace {

// A label within its scope, as one number (labels have at most five digits).
using ScopedLabel = long long;

// The factor leaves room for labels up to 99999, so two scopes cannot share a key: scope 1 with
// label 99999 gives 199999, and the keys of scope 2 start at 200000.
ScopedLabel scoped(int scope, int label) {
    return static_cast<long long>(scope) * 100000 + label;
}

struct Jump {
    int from = 0; // the jumping statement
    int to = 0;   // the statement jumped to
};

struct Verdict {
    LeaveReason reason;
    int other_line;
};

// Good for one run: run() moves the result out and the gathered tables are not cleared. The
// records, facts and options are held by reference and have to outlive the object.
class Analysis {
public:
    Analysis(const std::vector<StatementRecord>& records, const SourceLineFacts& facts,
             const AnalysisOptions& options)
        : records_(records), facts_(facts), options_(options) {}

    LoopAnalysis run() {
        // collect_jumps() looks labels up in the sorted definitions and reads the assigned GO TOs
        // by scope, so both must be complete before it starts.
        collect_definitions();
        collect_jumps();
        if (options_.do_loops) {
            find_nests();
            judge_nests();
        }
        // Loops are left both while nests are built and while they are judged, so the list is put
        // back into the file order of the DOs.
        std::sort(
            result_.left.begin(), result_.left.end(),
            [](const LoopLeft& a, const LoopLeft& b) { return a.do_statement < b.do_statement; });
        if (!options_.keep_unused_labels) {
            find_unused_labels();
        }
        return std::move(result_);
    }

private:
    // The statements that define one label in one scope, in file order.
    class Definitions {
    public:
        using Entry = std::pair<ScopedLabel, int>;
        // A view into the sorted definitions_, not a copy: it holds as long as that vector is not
        // changed, and collect_definitions() finishes with it before the first lookup.
        Definitions(const Entry* begin, const Entry* end) : begin_(begin), end_(end) {}
        std::size_t size() const { return static_cast<std::size_t>(end_ - begin_); }
        bool empty() const { return begin_ == end_; }
        int front() const { return begin_->second; }
        struct Iterator {
            const Entry* at;
            int operator*() const { return at->second; }
            Iterator& operator++() {
                ++at;
                return *this;
            }
            bool operator!=(const Iterator& other) const { return at != other.at; }
        };
        Iterator begin() const { return {begin_}; }
        Iterator end() const { return {end_}; }

    private:
        const Entry* begin_;
        const Entry* end_;
    };

    void collect_definitions() {
        int scopes = 0;
        for (const StatementRecord& record : records_) {
            scopes = std::max(scopes, record.scope + 1);
        }
        jumps_.resize(static_cast<std::size_t>(scopes));
        assigned_go_tos_.resize(static_cast<std::size_t>(scopes));
        // Sized even when no loops are to be converted: find_unused_labels() reads it, and all
        // false then means that every labelled DO still names its terminal.
        converted_dos_.assign(records_.size(), false);
        for (int i = 0; i < static_cast<int>(records_.size()); ++i) {
            const StatementRecord& record = records_[static_cast<std::size_t>(i)];
            if (record.label != 0) {
                definitions_.emplace_back(scoped(record.scope, record.label), i);
            }
            if (record.kind == StatementKind::assigned_go_to) {
                assigned_go_tos_[static_cast<std::size_t>(record.scope)].push_back(i);
            }
        }
        // Sorted by key and then by statement index, which puts the definitions of a label side by
        // side for the binary search and makes front() the earliest in the file.
        std::sort(definitions_.begin(), definitions_.end());
    }

    Definitions definitions_of(int scope, int label) const {
        const ScopedLabel key = scoped(scope, label);
        const auto first =
            std::lower_bound(definitions_.begin(), definitions_.end(), key,
                             [](const Definitions::Entry& entry, ScopedLabel wanted) {
                                 return entry.first < wanted;
                             });
        auto last = first;
        while (last != definitions_.end() && last->first == key) {
            ++last;
        }
        return {definitions_.data() + (first - definitions_.begin()),
                definitions_.data() + (last - definitions_.begin())};
    }

    // A label defined more than once (in preprocessor branches) may be any
    // of its definitions: a jump to it is taken as a jump to each.
    void collect_jumps() {
        for (int i = 0; i < static_cast<int>(records_.size()); ++i) {
            const StatementRecord& record = records_[static_cast<std::size_t>(i)];
            for (const LabelReference& reference : record.references) {
                if (reference.kind != ReferenceKind::jump &&
                    reference.kind != ReferenceKind::assign) {
                    continue;
                }
                for (const int target : definitions_of(record.scope, reference.label)) {
                    if (reference.kind == ReferenceKind::jump) {
                        jumps_[static_cast<std::size_t>(record.scope)].push_back({i, target});
                        continue;
                    }
                    // Which variable an ASSIGN sets is not followed, so its label counts as a
                    // target of each assigned GO TO in the scope. With such GO TOs at statements 4
                    // and 9 and the label at 12, the jumps 4 to 12 and 9 to 12 are added.
                    for (const int go_to :
                         assigned_go_tos_[static_cast<std::size_t>(record.scope)]) {
                        jumps_[static_cast<std::size_t>(record.scope)].push_back({go_to, target});
                    }
                }
            }
        }
    }

    void find_nests() {
        for (int i = 0; i < static_cast<int>(records_.size()); ++i) {
            const StatementRecord& record = records_[static_cast<std::size_t>(i)];
            if (record.kind != StatementKind::labelled_do) {
                continue;
            }
            // Label 0 means no label and is not entered in the definitions, so a DO whose target
            // was not read finds no terminal and is left.
            int target = 0;
            bool split = false;
            for (const LabelReference& reference : record.references) {
                if (reference.kind == ReferenceKind::do_target) {
                    target = reference.label;
                    split = reference.length <= 0;
                }
            }
            const Definitions terminals = definitions_of(record.scope, target);
            if (split) {
                result_.left.push_back({i, LeaveReason::label_split, -1});
            } else if (terminals.size() > 1) {
                result_.left.push_back({i, LeaveReason::label_defined_twice, -1});
            } else if (terminals.empty() || terminals.front() <= i) {
                // The terminal must come after the DO; a label that stands earlier, or on the DO
                // itself, ends no loop.
                result_.left.push_back({i, LeaveReason::no_terminal, -1});
            } else {
                // Loops are added in file order, so a nest's front is its outermost DO and its
                // back the innermost; verdict() and the edits count on this.
                nests_[terminals.front()].push_back(i);
            }
        }
    }

    // Gives the first obstacle found, or nothing when the whole nest can be converted. There must
    // be at least one loop and the terminal must follow each of them, as find_nests() sees to.
    std::optional<Verdict> verdict(int terminal, const std::vector<int>& loops) const {
        const StatementRecord& end = records_[static_cast<std::size_t>(terminal)];
        if (end.kind == StatementKind::end_do && loops.size() > 1) {
            return Verdict{LeaveReason::shared_end_do, end.first_line};
        }
        if (options_.terminals_too_long.count(terminal) != 0) {
            return Verdict{LeaveReason::line_too_long, end.first_line};
        }
        if (end.shares_line) {
            return Verdict{LeaveReason::terminal_shares_line, end.first_line};
        }
        for (const int loop : loops) {
            if (records_[static_cast<std::size_t>(loop)].branch != end.branch) {
                return Verdict{LeaveReason::preprocessor_branch, end.first_line};
            }
        }
        const int outermost = loops.front();
        for (int k = outermost; k <= terminal; ++k) {
            const StatementRecord& inside = records_[static_cast<std::size_t>(k)];
            if (inside.kind == StatementKind::include) {
                return Verdict{LeaveReason::include_in_range, inside.first_line};
            }
            if (inside.unread_reference) {
                return Verdict{LeaveReason::unread_reference, inside.first_line};
            }
        }
        // Directives are not statements, so they are compared by line, from the DO's last
        // continuation line to the terminal's first line.
        const int first_line = records_[static_cast<std::size_t>(outermost)].last_line;
        for (const int line : facts_.preprocessor_includes) {
            if (line > first_line && line < end.first_line) {
                return Verdict{LeaveReason::include_in_range, line};
            }
        }
        // Each loop's range runs from the statement after its DO to the
        // terminal statement; a jump that ends in a range must start in it.
        for (const Jump& jump : jumps_[static_cast<std::size_t>(end.scope)]) {
            for (const int loop : loops) {
                // With loops at 1 and 3 ending at 6, a jump from 2 to 6 starts inside the outer
                // loop but not the inner one, so it is reported as coming from the outer body. A
                // jump from 8 to 4 breaks into both loops. A jump to a DO itself does not count
                // for that loop, because its range starts after it.
                const bool lands_inside = jump.to > loop && jump.to <= terminal;
                const bool starts_inside = jump.from > loop && jump.from <= terminal;
                if (lands_inside && !starts_inside) {
                    const bool from_outer_body =
                        jump.to == terminal && jump.from > outermost && jump.from <= terminal;
                    return Verdict{from_outer_body ? LeaveReason::outer_jump_to_terminal
                                                   : LeaveReason::jump_into_range,
                                   records_[static_cast<std::size_t>(jump.from)].first_line};
                }
            }
        }
        return std::nullopt;
    }

    void judge_nests() {
        for (const auto& [terminal, loops] : nests_) {
            // A nest goes as a whole: its loops share one terminal, and a loop left with its label
            // would still need that statement as its end.
            if (const std::optional<Verdict> left = verdict(terminal, loops)) {
                for (const int loop : loops) {
                    result_.left.push_back({loop, left->reason, left->other_line});
                }
            } else {
                result_.converted.push_back({terminal, loops});
                for (const int loop : loops) {
                    converted_dos_[static_cast<std::size_t>(loop)] = true;
                }
            }
        }
    }

    // What still names a label once the converted loops no longer do.  In a
    // unit that includes text the statements do not show, or a statement
    // whose label cannot be read, that text may name any label: only the
    // terminal labels of its converted loops go (text outside a loop may
    // not jump into it).
    void find_unused_labels() {
        std::set<int> including;
        std::set<int> terminals;
        for (const StatementRecord& record : records_) {
            // A preprocessor include marks every scope that has statements, since no attempt is
            // made to tell which unit its line falls into.
            if (record.kind == StatementKind::include || record.unread_reference ||
                !facts_.preprocessor_includes.empty()) {
                including.insert(record.scope);
            }
        }
        for (const LoopNest& nest : result_.converted) {
            terminals.insert(nest.terminal);
        }
        std::unordered_set<ScopedLabel> referenced;
        for (int i = 0; i < static_cast<int>(records_.size()); ++i) {
            const StatementRecord& record = records_[static_cast<std::size_t>(i)];
            for (const LabelReference& reference : record.references) {
                if (reference.kind == ReferenceKind::do_target &&
                    converted_dos_[static_cast<std::size_t>(i)]) {
                    continue;
                }
                referenced.insert(scoped(record.scope, reference.label));
            }
        }
        for (int i = 0; i < static_cast<int>(records_.size()); ++i) {
            const StatementRecord& record = records_[static_cast<std::size_t>(i)];
            // With label 10 on a converted terminal and label 20 on a plain statement, neither
            // named, a scope holding an INCLUDE loses 10 and keeps 20.
            const bool hidden_text = including.count(record.scope) != 0 && terminals.count(i) == 0;
            // A FORMAT keeps its label even when nothing names it, as the language requires one
            // there. A label whose statement text starts on a later line stays too.
            if (record.label != 0 && record.kind != StatementKind::format && !hidden_text &&
                !record.label_needed && record.text_begin.line == record.label_at.line &&
                referenced.count(scoped(record.scope, record.label)) == 0) {
                result_.labels_removed.push_back(i);
            }
        }
    }

    const std::vector<StatementRecord>& records_;
    const SourceLineFacts& facts_;
    const AnalysisOptions& options_;
    std::vector<Definitions::Entry> definitions_;   // sorted
    std::vector<std::vector<int>> assigned_go_tos_; // by scope
    std::vector<std::vector<Jump>> jumps_;          // by scope
    std::map<int, std::vector<int>> nests_;         // terminal -> its DOs, outermost first
    std::vector<bool> converted_dos_;
    LoopAnalysis result_;
};

} // namespace

// The result holds indexes into records, so it has meaning only together with the same record set.
LoopAnalysis analyse_loops(const std::vector<StatementRecord>& records,
                           const SourceLineFacts& facts, const AnalysisOptions& options) {
    return Analysis(records, facts, options).run();
}

} // namespace vornel::modernize
