/*
 * Gathers plain functions that forward to the renumbering and split engines into one BatchEngines
 * value, which a caller can use without naming the engines' methods.
 */
#include "batch/batch_engines.h"

namespace vornel {

namespace {

int Renumber(renumber::RenumberEngine& engine, const renumber::RenumberJob& job,
             renumber::ColumnReport& columns) {
    const int result = engine.renumber(job);
    // Fetched whatever the result, so a failed job overwrites columns too.
    columns = engine.last_columns();
    return result;
}

int Split(split::SplitEngine& engine, std::string_view source_path, std::string_view unit_folder,
          SourceForm form) {
    return engine.split_source_file(source_path, unit_folder, form);
}

bool FitsPerUnit(renumber::RenumberEngine& engine, std::string_view source_path, SourceForm form) {
    return engine.labels_fit_per_unit(source_path, form);
}

} // namespace

BatchEngines RealBatchEngines() {
    return {Renumber, Split, FitsPerUnit, true};
}

} // namespace vornel
