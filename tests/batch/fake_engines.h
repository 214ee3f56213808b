// Engines that record their calls and return scripted results, put in place
// of the real ones for the length of a test.
#pragma once

#include "batch/batch_engines.h"
#include "renumber/result_codes.h"
#include "split/result_codes.h"

#include <functional>
#include <string>
#include <vector>

namespace vornel::testing {

struct RenumberCall {
    std::string source_path;
    std::string destination_folder;
    int start;
    int increment;
    int form;
    bool debug_lines_as_comments;
    bool truncate_73_80;
    int max_labels;
    bool in_place;
    bool per_unit;
    int fixed_line_length;
    std::string output_folder; // where the renumbered file goes, when not the destination
};

struct SplitCall {
    std::string source_path;
    std::string unit_folder;
    int form;
};

struct FakeEngines {
    std::vector<RenumberCall> renumber_calls;
    std::vector<SplitCall> split_calls;
    // Result of each call, from the call's source path; 0 when not set.
    std::function<int(const std::string& source_path)> result;
    // Runs after each call has been recorded, before its result goes back.
    std::function<void()> after_call;
};

// Fakes that record into this object for its life; Calls() gives them to a
// run's session.
class FakeEnginesInstalled {
public:
    FakeEnginesInstalled();
    ~FakeEnginesInstalled();
    FakeEnginesInstalled(const FakeEnginesInstalled&) = delete;
    FakeEnginesInstalled& operator=(const FakeEnginesInstalled&) = delete;

    FakeEngines& engines() { return engines_; }
    static BatchEngines Calls();

private:
    FakeEngines engines_;
};

} // namespace vornel::testing
