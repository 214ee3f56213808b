// `vornel renumber --check`: a progress sink of a preview run (which keeps
// every write in a private folder) that compares each renumbered text with
// its source and names each file that a renumbering would change.
#pragma once

#include "batch/front_end.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace vornel::cli {

class CheckSink : public ProgressSink {
public:
    // `listing` receives one line "would renumber PATH" for each file that
    // would change.
    explicit CheckSink(std::ostream& listing);

    void FileRenumbered(std::string_view source_path, std::string_view renumbered_path,
                        int result) override;
    void TextRenumbered(std::string_view source_path, std::string_view renumbered_text,
                        int result) override;

    const std::vector<std::string>& changed_files() const { return changed_files_; }

private:
    // Names the source when its text differs from `after`.
    void Compare(std::string_view source_path, std::string_view after);

    std::ostream& listing_;
    std::vector<std::string> changed_files_;
};

} // namespace vornel::cli
