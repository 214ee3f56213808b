// The statement records of a source text, as the shared Fortran reader reads
// it, with the physical lines they point into.
#pragma once

#include "modernize/loop_edits.h"
#include "modernize/modernize_engine.h"
#include "modernize/statement_record.h"

#include <string_view>
#include <vector>

namespace vornel::modernize {

struct ReadSource {
    std::vector<SourceLine> lines;
    std::vector<StatementRecord> records;
    SourceLineFacts facts;
};

ReadSource read_statement_records(std::string_view text, const ModernizeSettings& settings);

} // namespace vornel::modernize
