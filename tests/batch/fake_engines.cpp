/*
 * Fake renumber and split engines that note each call and answer with a scripted result. Being
 * free functions, they find the test's record through one file-wide pointer, which a
 * FakeEnginesInstalled object sets when made and clears when destroyed. They may therefore be
 * called only during its life, with one such object at a time.
 */
#include "fake_engines.h"

#include "batch/batch_engines.h"

namespace vornel::testing {

namespace {

FakeEngines* installed = nullptr;

// The result is fetched before after_call runs, so a hook that changes the script affects later
// calls only.
int ResultFor(const std::string& path) {
    int result = installed->result ? installed->result(path) : 0;
    if (installed->after_call)
        installed->after_call();
    return result;
}

int FakeRenumber(renumber::RenumberEngine& engine, const renumber::RenumberJob& job,
                 renumber::ColumnReport&) {
    const renumber::RenumberSettings& settings = engine.settings();
    // Filled by position: the order must match the fields of RenumberCall.
    installed->renumber_calls.push_back(
        {std::string(job.source_path), std::string(job.destination_folder), settings.start,
         settings.increment, source_form_code(job.form), settings.debug_lines_as_comments,
         settings.truncate_73_80, settings.max_labels, job.in_place, settings.per_unit,
         settings.fixed_line_length, std::string(job.output_folder)});
    return ResultFor(std::string(job.source_path));
}

int FakeSplit(split::SplitEngine&, std::string_view source_path, std::string_view unit_folder,
              SourceForm form) {
    installed->split_calls.push_back(
        {std::string(source_path), std::string(unit_folder), source_form_code(form)});
    return ResultFor(std::string(source_path));
}

} // namespace

FakeEnginesInstalled::FakeEnginesInstalled() {
    installed = &engines_;
}

FakeEnginesInstalled::~FakeEnginesInstalled() {
    installed = nullptr;
}

BatchEngines FakeEnginesInstalled::Calls() {
    return {FakeRenumber, FakeSplit};
}

} // namespace vornel::testing
