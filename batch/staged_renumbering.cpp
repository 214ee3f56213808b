#include "batch/staged_renumbering.h"

#include "renumber/renumber_engine.h"
#include "renumber/result_codes.h"

#include <exception>

namespace vornel {

bool WroteRenumberedFile(int result) {
    return result == RENUMBER_OK || result == RENUMBER_LABEL_OVERFLOW ||
           result == RENUMBER_DEBUG_COLUMN_OVERFLOW || result == RENUMBER_UNDEFINED_LABEL ||
           result == RENUMBER_POSSIBLE_CONVERSION_ERROR;
}

namespace {

void Stage(StagedRenumbering& job, const StagingSettings& settings) {
    renumber::RenumberEngine engine;
    engine.settings.max_labels = settings.max_labels;
    engine.settings.in_place = job.in_place;
    engine.settings.per_unit = settings.per_unit;
    engine.settings.log_in_memory = true;
    engine.settings.output_path = job.staged_output;
    job.result = engine.renumber_source_file(
        job.source_path, settings.destination_folder, settings.start, settings.increment,
        source_form_of(job.form), settings.debug_as_comment, settings.truncate_73_80);
    job.log_text = engine.take_log_text();
    job.log_written = !job.log_text.empty();
    if (job.result == RENUMBER_NO_MEMORY) {
        // Alone, at its turn, the job may fare better.
        DiscardStagedRenumbering(job);
        job.at_turn = true;
        return;
    }
    // The compiler check is left to the file's turn: the verifier keeps the
    // compilers it starts under one process-wide watch (process groups,
    // signals, clean-up), which is not made for several at once.
}

} // namespace

void StageRenumbering(StagedRenumbering& job, const StagingSettings& settings) {
    if (!job.at_turn) {
        try {
            Stage(job, settings);
        } catch (const std::exception&) {
            DiscardStagedRenumbering(job);
            job.at_turn = true;
        }
    }
    job.done.store(true, std::memory_order_release);
}

void DiscardStagedRenumbering(StagedRenumbering& job) {
    if (job.at_turn)
        return; // the worker wrote nothing for it
    if (WroteRenumberedFile(job.result) && !job.staged_output.empty())
        platform::remove_file(job.staged_output);
    job.staged_output.clear();
}

} // namespace vornel
