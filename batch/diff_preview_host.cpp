/*
 * Turns the settings of a real run into those of a preview run, then takes each renumbered result,
 * as a file or as text, and writes its diff against the source to a stream. A text that cannot be
 * read is reported and noted in read_failed_, and later files still go on; a failed write sets
 * output_failed_, which silences the diffs that follow. Preview paths can be mapped back to the
 * names that the real run would use.
 */
#include "batch/diff_preview_host.h"

#include "platform/path_text.h"
#include "platform/platform_path.h"
#include "platform/read_whole_file.h"

#include <filesystem>
#include <fstream>
#include <ostream>
#include <system_error>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace vornel {
namespace {

std::string_view Trimmed(std::string_view text) {
    constexpr std::string_view kWhiteSpace = " \t\r\n\f\v";
    const std::size_t begin = text.find_first_not_of(kWhiteSpace);
    if (begin == std::string_view::npos)
        return {};
    return text.substr(begin, text.find_last_not_of(kWhiteSpace) + 1 - begin);
}

// A file's bytes whole, read into a text of the file's size, so that no
// second copy is made on the way: the diff holds both texts at once.
bool ReadWholeFile(std::string_view path, std::string& text) {
    std::ifstream in{platform::native_path(path), std::ios::binary | std::ios::ate};
    if (!in)
        return false;
    // The stream was opened at its end, so the position is the file's size; a negative one means
    // that the stream cannot tell.
    const std::streamoff size = in.tellg();
    if (size < 0)
        return platform::read_whole_file(path, text); // no size to read by
    in.seekg(0);
    text.resize(static_cast<std::size_t>(size));
    in.read(text.data(), size);
    // A file that shrank since its size was taken yields fewer bytes, and the text is cut to
    // those. Such a short read sets eofbit and failbit but not badbit, so it still counts as read.
    text.resize(static_cast<std::size_t>(in.gcount()));
    return !in.bad();
}

} // namespace

// A typed destination that is not an existing folder is left in the settings, so that the run
// meets it as the real one would; only a usable or blank one is replaced by the preview folder.
// Outputs are not kept in either case.
RunSettings PreviewRunSettings(RunSettings settings, const DiffPreviewSettings& preview) {
    settings.keeps_outputs = false;
    const std::string_view folder = Trimmed(settings.destination);
    if (!folder.empty()) {
        std::error_code error;
        const std::string name(folder);
        if (!std::filesystem::is_directory(name, error))
            return settings;
#ifndef _WIN32
        // A folder the run may not write into: the engine meets the same
        // refusal there as in the real run, and writes nothing.
        if (::access(name.c_str(), W_OK | X_OK) != 0)
            return settings;
#endif
    }
    settings.destination = preview.preview_folder;
    settings.keeps_texts_in_memory = preview.in_memory;
    return settings;
}

DiffPreviewSink::DiffPreviewSink(DiffPreviewSettings settings, MessageSink& messages,
                                 std::ostream& out)
    : settings_(std::move(settings)), messages_(messages), out_(out) {}

void DiffPreviewSink::FileRenumbered(std::string_view source_path, std::string_view renumbered_path,
                                     int) {
    std::string before;
    std::string after;
    const bool source_read = ReadWholeFile(source_path, before);
    if (!source_read || !ReadWholeFile(renumbered_path, after)) {
        SourceNotRead(source_path, source_read);
        return;
    }
    WriteDiff(source_path, before, after);
}

void DiffPreviewSink::TextRenumbered(std::string_view source_path, std::string_view renumbered_text,
                                     int) {
    std::string before;
    if (!ReadWholeFile(source_path, before)) {
        SourceNotRead(source_path, false);
        return;
    }
    WriteDiff(source_path, before, renumbered_text);
}

void DiffPreviewSink::SourceNotRead(std::string_view source_path, bool source_read) {
    // Without both texts there is no diff; saying nothing would pass the
    // file off as unchanged.
    read_failed_ = true;
    const platform::PathParts parts = platform::split_path(source_path);
    const std::string text =
        "Error: <<" + parts.file_name() + ">>\n" +
        (source_read ? "The renumbered text cannot be read." : "Source file cannot be read.");
    messages_.Show({text, "Preview Error", MessageIcon::Error});
}

void DiffPreviewSink::WriteDiff(std::string_view source_path, const std::string& before,
                                std::string_view after) {
    if (output_failed_)
        return;
    WriteUnifiedDiff(out_, before, after, DiffLabel(source_path), settings_.color);
    // Flushed before the test, because a full disk or a closed pipe may show only when the
    // buffered text is really written.
    out_.flush();
    output_failed_ = !out_;
}

// With the preview folder "/tmp/p" and the destination "out", "/tmp/p/sub/a.f" becomes
// "out/sub/a.f", or "sub/a.f" when the destination is blank. The character after the prefix must
// be a separator, so "/tmp/p2/a.f" comes back unchanged. For the same reason preview_folder must
// not end in a separator itself.
std::string OutputOfRealRun(const std::string& output, const std::string& preview_folder,
                            std::string_view destination_text) {
    if (output.size() <= preview_folder.size() ||
        output.compare(0, preview_folder.size(), preview_folder) != 0 ||
        !platform::is_path_separator(output[preview_folder.size()]))
        return output;
    std::string destination(Trimmed(destination_text));
    if (!destination.empty() && !platform::ends_with_separator(destination))
        destination += platform::kPathSeparator;
    return destination + output.substr(preview_folder.size() + 1);
}

// From the current directory "/home/w", "/home/w/src/a.f" is labelled "src/a.f", while "/home/a.f"
// would need ".." and keeps its full path. The comparison is by text alone, so symbolic links are
// not resolved. A path that is already relative is returned as given.
std::string DiffLabel(std::string_view path) {
    std::error_code error;
    const std::filesystem::path given{std::string(path)};
    if (!given.is_absolute())
        return std::string(path);
    const std::filesystem::path current = std::filesystem::current_path(error);
    if (error)
        return std::string(path);
    const std::filesystem::path relative = given.lexically_relative(current);
    // An empty result means that no relative path exists, as between two Windows drives.
    if (relative.empty() || *relative.begin() == "..")
        return std::string(path);
    return relative.generic_string();
}

} // namespace vornel
