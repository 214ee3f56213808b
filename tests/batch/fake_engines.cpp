#include "fake_engines.h"

#include "batch/batch_engines.h"

namespace vornel::testing {

namespace {

FakeEngines* installed = nullptr;

int ResultFor(const std::string& path) {
    int result = installed->result ? installed->result(path) : 0;
    if (installed->after_call)
        installed->after_call();
    return result;
}

int FakeRenumber(std::string_view source_path, std::string_view destination, int start,
                 int increment, int form, bool debug_lines_as_comments, bool truncate_73_80,
                 int fixed_line_length, const std::vector<std::string>&, renumber::ColumnReport*,
                 std::string_view output_folder) {
    installed->renumber_calls.push_back({std::string(source_path), std::string(destination), start,
                                         increment, form, debug_lines_as_comments, truncate_73_80,
                                         max_labels, in_place, fixed_line_length,
                                         std::string(output_folder)});
    return ResultFor(std::string(source_path));
}

int FakeSplit(std::string_view source_path, std::string_view unit_folder, int form) {
    installed->split_calls.push_back({std::string(source_path), std::string(unit_folder), form});
    return ResultFor(std::string(source_path));
}

} // namespace

FakeEnginesInstalled::FakeEnginesInstalled() {
    installed = &engines_;
    SetBatchEnginesForTesting({FakeRenumber, FakeSplit});
}

FakeEnginesInstalled::~FakeEnginesInstalled() {
    ResetBatchEngines();
    installed = nullptr;
}

} // namespace vornel::testing
