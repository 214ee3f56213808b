// A renumbering preview: another front end's run with one change.  The
// engine writes into a private temporary folder instead of the user's
// folders, and after each job the changes are written to a stream as a
// unified diff; the source, its folder and the current directory stay as they
// are.  The console's `--diff` and the dialog's "Preview..." both run it.
#pragma once

#include "batch/diff_preview.h"
#include "batch/front_end.h"

#include <iosfwd>
#include <string>

namespace vornel {

struct DiffPreviewSettings {
    // An existing private folder (without a trailing separator) that the
    // caller removes after the run, once the renumbering log is closed.
    // With in_memory, the name the outputs are given in it, which is never
    // made: the renumbered texts and the log stay in memory.
    std::string preview_folder;
    DiffColor color = DiffColor::never;
    // The renumbered texts are kept in memory wherever the real run could
    // write (the run's verification is then off: the caller sees to that).
    bool in_memory = false;
};

// A destination the real run would refuse, or could not write into, is kept
// so that the preview fails as that run would; any other becomes the
// preview's folder, where outputs may be written over (keeps_outputs off),
// and with in_memory the run keeps its texts in memory there
// (keeps_texts_in_memory).
RunSettings PreviewRunSettings(RunSettings settings, const DiffPreviewSettings& preview);

// After each job the changes of the renumbered text, as a unified diff to a
// stream; a file whose texts cannot be read is told through `messages`.
class DiffPreviewSink : public ProgressSink {
public:
    DiffPreviewSink(DiffPreviewSettings settings, MessageSink& messages, std::ostream& out);

    void FileRenumbered(std::string_view source_path, std::string_view renumbered_path,
                        int result) override;
    // For a run that keeps its texts in memory (PreviewRunSettings with
    // in_memory): the diff of the source and the text.
    void TextRenumbered(std::string_view source_path, std::string_view renumbered_text,
                        int result) override;

    // True once a file's diff could not be made because the source or its
    // renumbered text could not be read; the front end was shown a message.
    bool read_failed() const { return read_failed_; }
    // True once the stream refused a diff (a full disk, a closed pipe).
    bool output_failed() const { return output_failed_; }

private:
    // Writes the diff of the source's text and its renumbered text.
    void WriteDiff(std::string_view source_path, const std::string& before, std::string_view after);
    void SourceNotRead(std::string_view source_path, bool source_read);

    DiffPreviewSettings settings_;
    MessageSink& messages_;
    std::ostream& out_;
    bool read_failed_ = false;
    bool output_failed_ = false;
};

// An output path of the preview (in `preview_folder`) as the run with the
// destination typed would name it; any other path as it is.
std::string OutputOfRealRun(const std::string& output, const std::string& preview_folder,
                            std::string_view destination_text);

// The name a file goes by in the diff headers: a path below the current
// directory relative to it, any other path as given.
std::string DiffLabel(std::string_view path);

} // namespace vornel
