#include "batch/batch_engines.h"

#include "split/split_source_file.h"

namespace vornel {

namespace {

constexpr BatchEngines kRealEngines{renumber_source_file_with_columns, split_source_file,
                                    labels_fit_per_unit};

BatchEngines& engines_in_force() {
    static BatchEngines engines = kRealEngines;
    return engines;
}

} // namespace

const BatchEngines& CurrentBatchEngines() {
    return engines_in_force();
}

void SetBatchEnginesForTesting(const BatchEngines& engines) {
    engines_in_force() = engines;
}

void ResetBatchEngines() {
    engines_in_force() = kRealEngines;
}

} // namespace vornel
