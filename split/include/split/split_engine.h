// The splitting engine as an object.  An engine splits one source at a time;
// between jobs it keeps its numbered-name counters, so that unnamed units of
// later jobs continue the numbering.  Each job's own state (source, scratch
// file, log, reader) lives in the job and is gone when it returns.  Engines
// share nothing: several can split different sources at once on different
// threads.
#pragma once

#include "fortran/source_form.h"
#include "split/result_codes.h"
#include "split/unit_files.h"

#include <cstddef>
#include <functional>
#include <string_view>

namespace vornel::split {

class SplitEngine {
public:
    // Called with the number of each physical line read; lets a caller follow
    // a long job.  An exception it throws ends the job like a fault of the
    // engine.
    using LineObserver = std::function<void(std::size_t line_number)>;

    SplitEngine() = default;
    explicit SplitEngine(LineObserver observer) : observer_(std::move(observer)) {}

    // Splits the source into `unit_folder`, which exists.  Never throws.
    int split_source_file(std::string_view source_path, std::string_view unit_folder,
                          SourceForm form);

    NumberedNames& numbered_names() { return numbered_names_; }

private:
    NumberedNames numbered_names_;
    LineObserver observer_;
};

// The engine behind the process-wide split_source_file.
SplitEngine& default_split_engine();

} // namespace vornel::split
