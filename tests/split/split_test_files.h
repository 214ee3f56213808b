// Temporary folders and small file helpers for the splitting tests.
#pragma once

#include "split/scratch_file.h"
#include "split/source_lines.h"
#include "split/split_engine.h"
#include "split/split_log.h"
#include "split/statement_reader.h"
#include "support/files.h"
#include "support/temp_folder.h"

#include <filesystem>
#include <string>
#include <vector>

namespace vornel::split_test {

namespace fs = std::filesystem;

// A fresh folder for one test, removed afterwards; folder() is the folder as
// a text ending with the separator, as the engine takes a destination.
class TempFolder : public test_support::TempFolder {
public:
    TempFolder() : test_support::TempFolder("vornel-split-") {}
    std::string folder() const { return destination(); }
};

// Splits `source_path` into `unit_folder` on an engine of its own.
inline int split_file(std::string_view source_path, std::string_view unit_folder, int form) {
    return split::SplitEngine().split_source_file(source_path, unit_folder, source_form_of(form));
}

// The lines of a source as the splitting engine reads and copies them
// (trailing blanks removed), the source read to its end.
inline std::vector<std::string> lines_copied(split::SourceLines& source) {
    split::ScratchFile scratch;
    split::SplitLog log;
    std::vector<std::string> lines;
    if (!scratch.create("")) {
        return lines;
    }
    split::StatementReader reader(source, scratch, log, SourceForm::free);
    split::Statement statement;
    while (reader.next_statement(statement) == split::ReadStatus::ok) {
        reader.emit_statement(statement);
    }
    scratch.rewind();
    std::string line;
    while (scratch.read_line(line) == split::ScratchFile::Read::line) {
        lines.push_back(line);
    }
    return lines;
}

using test_support::file_names;
using test_support::read_file;
using test_support::write_file;

} // namespace vornel::split_test
