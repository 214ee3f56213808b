// Fuzz target: the splitting engine on arbitrary bytes, fixed or free form by
// the first byte.  Beyond "no crash" it checks that
//  - the result is one of the codes a sound file can give (the source, the
//    scratch file and the folder are all fine, so -1, -2 and -3 are faults);
//  - a source is refused as not single-byte text exactly when the shared
//    encoding rule says so, and then only the log is written;
//  - the log lists every unit file in the folder, each once;
//  - the unit files, concatenated in the order of the log, give back the
//    source from its start (blanks, TABs, line ends and the ";" between
//    statements set aside, the mark of a continuation line that holds
//    nothing before its ";", an "&" that a cut between two units leaves
//    with nothing to join, and preprocessor lines, which a unit file repeats
//    from earlier in its source), and the whole source unless the log says
//    why not.
#include "fortran/source_encoding.h"
#include "fuzz/fuzz_support.h"
#include "split/split_engine.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace vornel;
using namespace vornel::fuzz;

// The lines of a text without its preprocessor lines (a "#" first after
// blanks, as the splitter takes them, and the lines a "\\" at the end of one
// continues).
std::vector<std::string> LinesWithoutDirectives(std::string_view text) {
    std::vector<std::string> lines;
    bool continues = false;
    for (const std::string& line : SourceLines(text)) {
        const std::size_t first = line.find_first_not_of(" \t");
        const bool directive = continues || (first != std::string::npos && line[first] == '#');
        const std::size_t last = line.find_last_not_of(" \t\r");
        continues = directive && last != std::string::npos && line[last] == '\\';
        if (!directive) {
            lines.push_back(line);
        }
    }
    return lines;
}

// The characters that splitting keeps in order: everything but blanks, TABs,
// line ends, the ";" at which a line of several statements is cut, and
// preprocessor lines.
std::string Skeleton(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    for (const std::string& line : LinesWithoutDirectives(text)) {
        for (char c : line) {
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != ';') {
                kept += c;
            }
        }
    }
    return kept;
}

// The source as the unit files may give it back, with a flag for each
// character that they may leave out: on a line whose first statement is
// empty (nothing before its ";" but blanks, TABs and a continuation mark),
// those characters, since the line can be written from its next statement
// on as the same program; and a statement after a ";" that begins with "#",
// to the end of its line, since a cut between two units there writes it on
// a line of its own, which then reads as a preprocessor line.
struct SourceText {
    std::string kept;
    std::vector<bool> optional;
};

SourceText SourceSkeleton(std::string_view source) {
    SourceText text;
    for (const std::string& line : LinesWithoutDirectives(source)) {
        // The part of the line before its first ";" holds no statement text
        // (no letter or digit: a continuation mark at most).
        const std::size_t semicolon = line.find(';');
        std::size_t head = 0;
        if (semicolon != std::string::npos) {
            head = semicolon;
            for (std::size_t i = 0; i < semicolon; ++i) {
                const unsigned char c = static_cast<unsigned char>(line[i]);
                if (std::isalnum(c) || c == '\'' || c == '"' || c == '!') {
                    head = 0;
                    break;
                }
            }
        }
        std::size_t hash_statement = line.size();
        for (std::size_t i = line.find(';'); i != std::string::npos; i = line.find(';', i + 1)) {
            const std::size_t next = line.find_first_not_of(" \t;", i);
            if (next != std::string::npos && line[next] == '#') {
                hash_statement = next;
                break;
            }
        }
        for (std::size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            if (c == ' ' || c == '\t' || c == '\r' || c == ';') {
                continue;
            }
            text.kept += c;
            text.optional.push_back(i < head || c == '&' || i >= hash_statement);
        }
    }
    return text;
}

// How much of the source the unit files give back in order: the count of
// unit characters matched, and where in the source the match ended.
struct Match {
    std::size_t units;
    std::size_t source;
};

// Whether the units from `unit` on go on as the source from `from` on, over
// the next few characters (or to the end of either).
bool GoesOnAs(const std::string& units, std::size_t unit, const SourceText& source,
              std::size_t from) {
    constexpr std::size_t kLookahead = 32;
    const std::size_t length = std::min(
        {kLookahead, units.size() - std::min(unit, units.size()), source.kept.size() - from});
    return units.compare(std::min(unit, units.size()), length, source.kept, from, length) == 0;
}

Match MatchUnits(const std::string& units, const SourceText& source) {
    Match at{0, 0};
    while (at.units < units.size() && at.source < source.kept.size()) {
        // A run of characters that may be left out is either all there or
        // all left out: matching it character by character could take a
        // digit of it for the same digit after it.
        if (source.optional[at.source]) {
            std::size_t end = at.source;
            while (end < source.kept.size() && source.optional[end]) {
                ++end;
            }
            const std::size_t length = end - at.source;
            const bool there =
                units.compare(at.units, length, source.kept, at.source, length) == 0 &&
                GoesOnAs(units, at.units + length, source, end);
            if (there) {
                at.units += length;
                at.source = end;
                continue;
            }
            if (GoesOnAs(units, at.units, source, end)) {
                at.source = end;
                continue;
            }
        }
        if (units[at.units] == source.kept[at.source]) {
            ++at.units;
            ++at.source;
        } else if (source.optional[at.source]) {
            ++at.source;
        } else {
            break;
        }
    }
    return at;
}

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const bool free_form = (data[0] & 1) != 0;
    const std::string_view source(reinterpret_cast<const char*>(data) + 1, size - 1);
    const char* extension = free_form ? ".f90" : ".f";
    const std::filesystem::path source_path = WorkFolder() / (std::string("prog") + extension);
    WriteWholeFile(source_path, source);
    const std::filesystem::path folder = FreshFolder("prog");

    const int result =
        split::SplitEngine().split_source_file(source_path.string(), folder.string() + "/",
                                               free_form ? SourceForm::free : SourceForm::fixed);
    // The engine reads a first chunk larger than any input here: it decides
    // on the whole source.
    const bool not_text =
        fortran::detect_source_encoding(source) == fortran::SourceEncoding::not_single_byte;
    if (not_text != (result == SPLIT_SOURCE_NOT_TEXT)) {
        Finding("result " + std::to_string(result) + " for a source that is " +
                (not_text ? "not single-byte text" : "single-byte text"));
    }
    if (result != SPLIT_OK && result != SPLIT_NAME_SPACE_EXHAUSTED &&
        result != SPLIT_UNIT_FILE_NOT_WRITTEN && result != SPLIT_UNITS_INCOMPLETE &&
        result != SPLIT_NO_UNIT_FOUND && result != SPLIT_SOURCE_NOT_TEXT) {
        Finding("result " + std::to_string(result) +
                " for a readable source and a writable folder");
    }
    if (ReadWholeFile(source_path) != source) {
        Finding("the source was changed");
    }
    const std::optional<std::string> log = ReadWholeFile(folder / "prog.log");
    if (!log) {
        Finding("no split log");
    }

    const std::string prefix = " " + folder.string() + "/";
    std::set<std::string> listed;
    std::string units;
    for (const std::string& line : SplitLines(*log)) {
        if (line.rfind(prefix, 0) != 0) {
            continue;
        }
        const std::string path = line.substr(1);
        if (!listed.insert(path).second) {
            Finding("the log lists " + Printable(path) + " twice");
        }
        const std::optional<std::string> unit = ReadWholeFile(path);
        if (!unit) {
            Finding("the log lists " + Printable(path) + ", which is not there");
        }
        units += *unit;
    }
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        (void)entry;
        ++files;
    }
    // Each listed file and the log; a failed unit file may be left behind.
    const bool ran_to_its_end =
        result == SPLIT_OK || result == SPLIT_UNITS_INCOMPLETE || result == SPLIT_NO_UNIT_FOUND;
    if (files != listed.size() + 1 && ran_to_its_end) {
        Finding(std::to_string(files) + " files in the unit folder, the log lists " +
                std::to_string(listed.size()) + " units");
    }
    if (result == SPLIT_SOURCE_NOT_TEXT && files != 1) {
        Finding("a source refused as not text, but " + std::to_string(files) +
                " files in the unit folder");
    }
    if (!ran_to_its_end) {
        return 0;
    }

    const std::string from_units = Skeleton(units);
    const SourceText from_source = SourceSkeleton(source);
    const Match match = MatchUnits(from_units, from_source);
    if (match.units < from_units.size()) {
        Finding("the unit files differ from the source after " + std::to_string(match.units) +
                " characters: \"" +
                Printable(std::string_view(from_units).substr(match.units, 60)) +
                "\" where the source has \"" +
                Printable(std::string_view(from_source.kept).substr(match.source, 60)) + "\"");
    }
    std::size_t left = 0;
    for (std::size_t i = match.source; i < from_source.kept.size(); ++i) {
        left += from_source.optional[i] ? 0 : 1;
    }
    if (left > 0 && !Contains(*log, "Problem ")) {
        Finding("the unit files end " + std::to_string(left) +
                " characters before the source, and the log does not say why: \"" +
                Printable(std::string_view(from_source.kept).substr(match.source, 60)) + "\"");
    }
    return 0;
}
