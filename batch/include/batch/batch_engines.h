// The engine calls that the batch runs make for each file, and what a front
// end keeps from one run to the next.  A test gives a run engine calls of its
// own in place of the real ones.
#pragma once

#include "renumber/column_report.h"
#include "renumber/renumber_engine.h"
#include "renumber/renumber_log.h"
#include "split/split_engine.h"

#include <string>
#include <string_view>

namespace vornel {

// Renumbers one file on the run's engine; `columns` receives what the job
// found in the columns of its lines.
using RenumberCall = int (*)(renumber::RenumberEngine& engine, const renumber::RenumberJob& job,
                             renumber::ColumnReport& columns);
// Splits one file into `unit_folder` on the run's engine.
using SplitCall = int (*)(split::SplitEngine& engine, std::string_view source_path,
                          std::string_view unit_folder, SourceForm form);
// Whether a file's labels would be accepted with each program unit numbered
// on its own (RenumberEngine::labels_fit_per_unit).
using PerUnitProbe = bool (*)(renumber::RenumberEngine& engine, std::string_view source_path,
                              SourceForm form);

struct BatchEngines {
    RenumberCall renumber = nullptr;
    SplitCall split = nullptr;
    PerUnitProbe fits_per_unit = nullptr; // none: no hint is given
    // The real engines: a renumbering run with several jobs renumbers files
    // ahead of their turn on engines of its own.
    bool real = false;
};

// The engines' own entry points.
BatchEngines RealBatchEngines();

// What a front end keeps from run to run: the renumbering log, which stays
// open between runs and is continued while they use the same log file on
// disk (closed when the session ends), and the engine calls of its runs.
struct BatchSession {
    renumber::RenumberLog renumbering_log;
    BatchEngines engines = RealBatchEngines();
    // The log of the runs whose host keeps the texts in memory, each file's
    // section after the last.
    std::string log_text;
};

} // namespace vornel
