// Fuzz target: the renumbering engine on arbitrary bytes with options taken
// from the first bytes.  Beyond "no crash" it checks that
//  - the result is one of the codes a sound file can give (the files are all
//    there and writable, so -1, -2, -6 and -10 are faults);
//  - a renumbered file is written exactly when the code says one is, and a
//    source is refused as not single-byte text only when the shared encoding
//    rule says so;
//  - no line is lost: the renumbered file has at least as many lines as the
//    source, and every line without a digit comes out as it went in (cut as
//    the options say, or whole as a comment line is) and in order;
//  - a well-formed file (printable text, no TAB, nothing but labels in the
//    list of a GO TO, no line of a label alone, no label on a line shorter
//    than five columns, in fixed form no label field on a continuation line) renumbered with result
//    0 and renumbered again with the same options comes back unchanged; blanks and, with columns
//    73-80 cut, the columns after 72 are set aside, since a comment written long or a long marker
//    line is cut by the second run.
#include "fortran/source_encoding.h"
#include "fuzz/fuzz_support.h"
#include "renumber/renumber_engine.h"
#include "renumber/result_codes.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace vornel;
using namespace vornel::fuzz;

bool HasDigit(std::string_view line) {
    for (char c : line) {
        if (c >= '0' && c <= '9') {
            return true;
        }
    }
    return false;
}

// A fixed-form line that may take held-over text from the line before it
// (form feeds in front of it take no column).
bool MayBeContinuation(std::string_view line) {
    line.remove_prefix(std::min(line.find_first_not_of('\f'), line.size()));
    for (std::size_t i = 0; i < line.size() && i < 6; ++i) {
        if (line[i] == '\t') {
            return true;
        }
    }
    return line.size() >= 6 && line[5] != ' ' && line[5] != '0';
}

// How a line without a digit is written: whole in free form, on a line of
// form feeds and blanks, on a preprocessor line and with columns 73-80 kept;
// otherwise cut after column 72, form feeds in front of a line not counted,
// unless it is a comment line, which is written whole (Whole).
std::string Expected(std::string_view line, const JobOptions& options) {
    const std::size_t form_feeds = std::min(line.find_first_not_of('\f'), line.size());
    const std::string_view rest = line.substr(form_feeds);
    const bool preprocessor = !rest.empty() && rest[0] == '#';
    if (preprocessor || (form_feeds > 0 && rest.find_first_not_of(' ') == std::string_view::npos)) {
        return TrimmedEnd(line);
    }
    if (!options.free_form && options.truncate_73_80 && rest.size() > 72) {
        line = line.substr(0, form_feeds + 72);
    }
    return TrimmedEnd(line);
}

std::string Whole(std::string_view line) {
    return TrimmedEnd(line);
}

int Renumber(const std::filesystem::path& source, const std::filesystem::path& dest,
             const JobOptions& options) {
    renumber::RenumberSettings settings;
    settings.start = options.start;
    settings.increment = options.increment;
    settings.debug_lines_as_comments = options.debug_lines_as_comments;
    settings.truncate_73_80 = options.truncate_73_80;
    settings.max_labels = options.max_labels;
    const std::string folder = dest.string() + "/";
    const std::string source_path = source.string();
    renumber::RenumberJob job;
    job.source_path = source_path;
    job.destination_folder = folder;
    job.form = options.free_form ? SourceForm::free : SourceForm::fixed;
    return renumber::RenumberEngine(std::move(settings)).renumber(job);
}

bool WellFormed(std::string_view source, const JobOptions& options) {
    for (char c : source) {
        if ((c < 32 || c > 126) && c != '\n') {
            return false;
        }
    }
    // A label 0 in a list ends the scan of the list (it is no label).
    for (const char* zero : {"(0,", ",0,", ",0)", "( 0,", ", 0,", ", 0)"}) {
        if (source.find(zero) != std::string_view::npos) {
            return false;
        }
    }
    // So does anything but a label in the list of a GO TO.
    std::string squeezed;
    for (char c : source) {
        if (c != ' ') {
            squeezed += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        }
    }
    // The list may follow a mark, as in "GOTO&(", which the scanner reads as a list too.
    for (std::size_t at = squeezed.find("GOTO"); at != std::string::npos;
         at = squeezed.find("GOTO", at + 1)) {
        std::size_t open = at + 4;
        while (open < squeezed.size() && squeezed[open] != '(' &&
               !std::isalnum(static_cast<unsigned char>(squeezed[open]))) {
            ++open;
        }
        if (open == squeezed.size() || squeezed[open] != '(') {
            continue;
        }
        for (std::size_t i = open + 1; i < squeezed.size() && squeezed[i] != ')'; ++i) {
            const char c = squeezed[i];
            const bool mark = i > 0 && squeezed[i - 1] == '\n';
            if (!mark && c != ',' && c != '\n' && c != '&' && (c < '0' || c > '9')) {
                return false;
            }
        }
    }
    // A line that holds a label and nothing else (no statement follows it),
    // or any line shorter than five columns with a digit where a label would
    // stand: the label pass passes short lines over, the rewrite pass does not.
    for (const std::string& line : SourceLines(source)) {
        const bool comment = !options.free_form && !line.empty() &&
                             (line[0] == 'C' || line[0] == 'c' || line[0] == '*' || line[0] == '!');
        const std::size_t first = line.find_first_not_of(' ');
        if (comment || first == std::string::npos) {
            continue;
        }
        const bool label_alone = line.find_first_not_of(" 0123456789") == std::string::npos;
        // A free-form label is set off from its statement by a blank.
        const std::size_t after_digits = line.find_first_not_of("0123456789", first);
        const bool label_touches_text = options.free_form && line[first] >= '0' &&
                                        line[first] <= '9' && after_digits != std::string::npos &&
                                        line[after_digits] != ' ';
        const bool short_label =
            line.size() < 5 &&
            (options.free_form ? line[first] >= '0' && line[first] <= '9'
                               : line.find_first_of("0123456789") != std::string::npos);
        if (label_alone || short_label || label_touches_text) {
            return false;
        }
    }
    // In free form an "&" ends the line's code when only blanks or a comment
    // follow it; text after any other "&" is no code, and a cut of the line
    // can turn that "&" into a continuation mark.
    if (options.free_form) {
        for (const std::string& line : SourceLines(source)) {
            const std::size_t first = line.find_first_not_of(' ');
            for (std::size_t at = line.find('&'); at != std::string::npos;
                 at = line.find('&', at + 1)) {
                const std::size_t next = line.find_first_not_of(' ', at + 1);
                if (at != first && next != std::string::npos && line[next] != '!') {
                    return false;
                }
            }
        }
    }
    if (!options.free_form) {
        for (const std::string& line : SourceLines(source)) {
            const bool comment = !line.empty() && (line[0] == 'C' || line[0] == 'c' ||
                                                   line[0] == '*' || line[0] == '!');
            if (!comment && MayBeContinuation(line) &&
                line.substr(0, 5).find_first_not_of(' ') != std::string::npos) {
                return false;
            }
        }
    }
    return true;
}

// A renumbered line as the next run must give it back: its characters but
// the blanks (a free-form label that grew may move into the label field),
// and with columns 73-80 cut only the first 72 columns.
std::string Stable(std::string_view line, const JobOptions& options) {
    if (!options.free_form && options.truncate_73_80 && line.size() > 72) {
        line = line.substr(0, 72);
    }
    std::string kept;
    for (char c : line) {
        if (c != ' ') {
            kept += c;
        }
    }
    return kept;
}

void CheckLinesKept(std::string_view source, std::string_view renumbered,
                    const JobOptions& options) {
    const std::vector<std::string> in = SourceLines(source);
    std::vector<std::string> out = SourceLines(renumbered);
    if (out.size() < in.size()) {
        Finding("the renumbered file has " + std::to_string(out.size()) + " lines, the source " +
                std::to_string(in.size()));
    }
    for (std::string& line : out) {
        line = TrimmedEnd(line);
    }
    std::size_t next = 0;
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (HasDigit(in[i]) || (!options.free_form && MayBeContinuation(in[i]))) {
            continue;
        }
        // A byte order mark in front of the first line takes no column.
        constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";
        const bool marked = i == 0 && in[i].compare(0, kByteOrderMark.size(), kByteOrderMark) == 0;
        const std::string expected =
            marked ? std::string(kByteOrderMark) +
                         Expected(std::string_view(in[i]).substr(kByteOrderMark.size()), options)
                   : Expected(in[i], options);
        const std::string whole = Whole(in[i]);
        while (next < out.size() && out[next] != expected && out[next] != whole) {
            ++next;
        }
        if (next == out.size()) {
            Finding("source line " + std::to_string(i + 1) + " without a digit is not written as " +
                    "it was: \"" + Printable(expected) + "\"");
        }
        ++next;
    }
}

// A refused source leaves no renumbered file under its name.
void ExpectNothingWritten(int result, const std::optional<std::string>& renumbered) {
    if (renumbered) {
        Finding("result " + std::to_string(result) + " but a renumbered file was written");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kOptionBytes) {
        return 0;
    }
    const JobOptions options = DecodeOptions(data);
    const std::string_view source(reinterpret_cast<const char*>(data) + kOptionBytes,
                                  size - kOptionBytes);
    const char* extension = options.free_form ? ".f90" : ".f";
    const std::filesystem::path source_path = WorkFolder() / (std::string("prog") + extension);
    WriteWholeFile(source_path, source);
    const std::filesystem::path dest = FreshFolder("out");

    const int result = Renumber(source_path, dest, options);
    // A text the job refuses is left under the scratch name.
    const std::optional<std::string> renumbered =
        ReadWholeFile(dest / (leaves_text_aside(result) ? std::string("prog.f$$")
                                                        : source_path.filename().string()));
    switch (result) {
    case RENUMBER_OK:
    case RENUMBER_LABEL_OVERFLOW:
    case RENUMBER_DEBUG_COLUMN_OVERFLOW:
    case RENUMBER_UNDEFINED_LABEL:
    case RENUMBER_POSSIBLE_CONVERSION_ERROR:
        if (!renumbered) {
            Finding("result " + std::to_string(result) + " but no renumbered file");
        }
        CheckLinesKept(source, *renumbered, options);
        break;
    case RENUMBER_NOT_SINGLE_BYTE_TEXT:
        if (fortran::detect_source_encoding(source) != fortran::SourceEncoding::not_single_byte) {
            Finding("single-byte text refused as not single-byte");
        }
        ExpectNothingWritten(result, renumbered);
        return 0;
    case RENUMBER_TEXT_PAST_CARD: {
        const std::vector<std::string> lines = SourceLines(source);
        if (options.free_form || !options.truncate_73_80 ||
            std::none_of(lines.begin(), lines.end(),
                         [](const std::string& line) { return line.size() > 75; })) {
            Finding("refused for text past column 80 without a line that long");
        }
        ExpectNothingWritten(result, renumbered);
        return 0;
    }
    case RENUMBER_DUPLICATE_LABEL:
    case RENUMBER_TOO_MANY_LABELS:
    case RENUMBER_LABELS_IN_INCLUDED_TEXT:
        ExpectNothingWritten(result, renumbered);
        return 0;
    default:
        Finding("result " + std::to_string(result) +
                " for a readable source and a writable folder");
    }
    if (ReadWholeFile(source_path) != source) {
        Finding("the source was changed");
    }
    if (result != RENUMBER_OK || !WellFormed(source, options)) {
        return 0;
    }

    const std::filesystem::path again = FreshFolder("again");
    const std::filesystem::path second_source =
        WorkFolder() / (std::string("renumbered") + extension);
    WriteWholeFile(second_source, *renumbered);
    const int second = Renumber(second_source, again, options);
    if (second != RENUMBER_OK) {
        Finding("renumbering the renumbered file gives " + std::to_string(second));
    }
    const std::vector<std::string> first = SourceLines(*renumbered);
    const std::vector<std::string> again_lines =
        SourceLines(ReadWholeFile(again / second_source.filename()).value_or(""));
    for (std::size_t line = 0; line < first.size() || line < again_lines.size(); ++line) {
        const std::string a = line < first.size() ? Stable(first[line], options) : "<none>";
        const std::string b =
            line < again_lines.size() ? Stable(again_lines[line], options) : "<none>";
        if (a != b) {
            Finding("renumbering again changes line " + std::to_string(line + 1) + ": \"" +
                    Printable(a) + "\" became \"" + Printable(b) + "\"");
        }
    }
    return 0;
}
