/*
 * Lets a renumbering run as usual while its result is only shown. DestinationText steers the
 * output into the preview folder, and FileRenumbered then reads the source and the new text back
 * and prints their difference under the name that DiffLabel chooses. The diff stream and the
 * colour are fixed when the host is built.
 */
#include "cli/diff_preview_host.h"

#include "platform/read_whole_file.h"

#ifdef _WIN32
#include <io.h>
#include <stdio.h>
#else
#include <unistd.h>
#endif

#include <filesystem>
#include <ostream>
#include <system_error>

namespace vornel::cli {
namespace {

std::string_view Trimmed(std::string_view text) {
    constexpr std::string_view kWhiteSpace = " \t\r\n\f\v";
    const std::size_t begin = text.find_first_not_of(kWhiteSpace);
    if (begin == std::string_view::npos)
        return {};
    // The last kept position is inclusive, hence the + 1: for " ab " begin is 1 and the last is 2,
    // so the length is 2 + 1 - 1 = 2.
    return text.substr(begin, text.find_last_not_of(kWhiteSpace) + 1 - begin);
}

} // namespace

DiffPreviewHost::DiffPreviewHost(BatchHost& console, std::string preview_folder, std::ostream& out,
                                 DiffColor color)
    : console_(console), preview_folder_(std::move(preview_folder)), out_(out), color_(color) {}

std::string DiffPreviewHost::DestinationText() {
    // A destination the real run would refuse, or could not write into, is
    // handed on so that the preview fails as that run would.
    const std::string typed = console_.DestinationText();
    const std::string_view folder = Trimmed(typed);
    if (!folder.empty()) {
        // With an error code the test does not throw: a missing or unreadable folder counts as no
        // directory, and the text goes on untrimmed, as typed.
        std::error_code error;
        if (!std::filesystem::is_directory(std::string(folder), error))
            return typed;
    }
    return preview_folder_;
}

// The result code is left unused; what can be read from the two paths decides. If either read
// fails, nothing is printed for this file.
void DiffPreviewHost::FileRenumbered(std::string_view source_path, std::string_view renumbered_path,
                                     int) {
    std::string before;
    std::string after;
    if (!platform::read_whole_file(source_path, before) ||
        !platform::read_whole_file(renumbered_path, after))
        return;
    out_ << UnifiedDiff(before, after, DiffLabel(source_path), color_);
    // Pushes each diff out before the next file is worked on.
    out_.flush();
}

DiffColor DiffColorFor(ColorChoice choice) {
    switch (choice) {
    case ColorChoice::always:
        return DiffColor::always;
    case ColorChoice::never:
        return DiffColor::never;
    case ColorChoice::automatic:
        break;
    }
#ifdef _WIN32
    const bool terminal = _isatty(_fileno(stdout)) != 0;
#else
    const bool terminal = isatty(STDOUT_FILENO) != 0;
#endif
    return terminal ? DiffColor::always : DiffColor::never;
}

// Relative paths and a failed look-up of the current directory give the path back unchanged.
std::string DiffLabel(std::string_view path) {
    std::error_code error;
    const std::filesystem::path given{std::string(path)};
    if (!given.is_absolute())
        return std::string(path);
    const std::filesystem::path current = std::filesystem::current_path(error);
    if (error)
        return std::string(path);
    // Works on the text of the paths alone, without resolving links. From /work, /work/src/a.f
    // becomes src/a.f, while /other/a.f gives ../other/a.f and is therefore kept as given. An
    // empty result means that no relative path exists, as between two Windows drives.
    const std::filesystem::path relative = given.lexically_relative(current);
    if (relative.empty() || *relative.begin() == "..")
        return std::string(path);
    return relative.generic_string();
}

} // namespace vornel::cli
