#include "cli/wildcard_arguments.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#ifdef _WIN32
#include "platform/folder_listing.h"
#include "platform/path_text.h"
#endif

namespace vornel::cli {

namespace {

// The code points of UTF-8 text; a byte that starts no valid sequence stands
// for itself, as U+DC00 plus its value (a surrogate, which no valid sequence
// gives), so that malformed names still match themselves.
std::u32string CodePoints(std::string_view text) {
    std::u32string points;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t point = 0;
        if (lead < 0x80) {
            length = 1;
            point = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            point = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            point = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            point = lead & 0x07u;
        }
        bool valid = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0u) == 0x80u;
            point = (point << 6) | (next & 0x3Fu);
        }
        const char32_t lowest[] = {0, 0, 0x80, 0x800, 0x10000};
        valid = valid && point >= lowest[length] && point <= 0x10FFFF &&
                (point < 0xD800 || point > 0xDFFF);
        if (!valid) {
            points.push_back(0xDC00 + lead);
            ++i;
            continue;
        }
        points.push_back(point);
        i += length;
    }
    return points;
}

// The capital of a small letter, for the scripts whose case Windows folds in
// names most often met; every other character is itself.
char32_t Folded(char32_t c) {
    if (c >= U'a' && c <= U'z')
        return c - 0x20;
    if (c < 0xE0)
        return c;
    if (c <= 0xFE)
        return c == 0xF7 ? c : c - 0x20; // Latin-1, less the division sign
    if (c == 0xFF)
        return 0x178;
    if (c >= 0x100 && c <= 0x17F) {
        // Latin Extended-A: capital and small letter side by side, the
        // capital on the even code point except in 0139-0148 and 0179-017E.
        const bool odd_capitals = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        const bool unpaired = c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F;
        if (unpaired || c == 0x178)
            return c;
        if (odd_capitals)
            return c % 2 == 0 ? c - 1 : c;
        return c % 2 == 1 ? c - 1 : c;
    }
    if (c == 0x3C2)
        return 0x3A3; // Greek final sigma
    if (c >= 0x3B1 && c <= 0x3CB)
        return c - 0x20; // Greek
    if (c == 0x3AC)
        return 0x386;
    if (c >= 0x3AD && c <= 0x3AF)
        return c - 0x25;
    if (c == 0x3CC)
        return 0x38C;
    if (c == 0x3CD || c == 0x3CE)
        return c - 0x3F;
    if (c >= 0x430 && c <= 0x44F)
        return c - 0x20; // Cyrillic
    if (c >= 0x450 && c <= 0x45F)
        return c - 0x50;
    return c;
}

std::u32string FoldedText(std::string_view text) {
    std::u32string points = CodePoints(text);
    for (char32_t& c : points)
        c = Folded(c);
    return points;
}

// "*" and "?" over folded code points, with the usual single back-track to
// the last "*".
bool Matches(const std::u32string& pattern, const std::u32string& name) {
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t star = std::u32string::npos;
    std::size_t star_name = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == U'*') {
            star = p++;
            star_name = n;
        } else if (p < pattern.size() && (pattern[p] == U'?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (star != std::u32string::npos) {
            p = star + 1;
            n = ++star_name;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == U'*')
        ++p;
    return p == pattern.size();
}

// Where the last component of `argument` starts.
std::size_t LastComponent(std::string_view argument) {
    const std::size_t separator = argument.find_last_of("\\/");
    if (separator != std::string_view::npos)
        return separator + 1;
    const bool drive =
        argument.size() >= 2 && argument[1] == ':' &&
        ((argument[0] >= 'A' && argument[0] <= 'Z') || (argument[0] >= 'a' && argument[0] <= 'z'));
    return drive ? 2 : 0;
}

#ifdef _WIN32
// The entries of the folder that `prefix` (empty, or ending with a separator
// or a drive's colon) names, less the hidden ones; none when it cannot be
// listed.
std::vector<FolderEntry> ListFolder(const std::string& prefix) {
    std::vector<FolderEntry> entries;
    for (const platform::ListedEntry& entry : platform::list_folder(prefix).entries) {
        if (entry.hidden)
            continue;
        // A link counts as what it leads to.
        const bool folder = entry.kind == platform::EntryKind::directory ||
                            (entry.kind == platform::EntryKind::link &&
                             platform::is_directory(platform::path_in_folder(prefix, entry.name)));
        entries.push_back(FolderEntry{entry.name, folder});
    }
    return entries;
}
#endif

} // namespace

bool HasWildcard(std::string_view argument) {
    return argument.find_first_of("*?", LastComponent(argument)) != std::string_view::npos;
}

bool WildcardMatches(std::string_view pattern, std::string_view name) {
    const std::u32string folded_name = FoldedText(name);
    const bool has_dot = folded_name.find(U'.') != std::u32string::npos;
    const std::size_t size = pattern.size();
    if (size >= 2 && pattern.substr(size - 2) == ".*" && !has_dot &&
        Matches(FoldedText(pattern.substr(0, size - 2)), folded_name))
        return true;
    if (size >= 2 && pattern.back() == '.' && pattern[size - 2] != '.')
        return !has_dot && Matches(FoldedText(pattern.substr(0, size - 1)), folded_name);
    return Matches(FoldedText(pattern), folded_name);
}

ExpandedArguments ExpandWildcards(const std::vector<std::string>& arguments, bool take_folders,
                                  const FolderLister& list_folder) {
    ExpandedArguments expanded;
    for (const std::string& argument : arguments) {
        if (!HasWildcard(argument)) {
            expanded.files.push_back(argument);
            continue;
        }
        const std::size_t start = LastComponent(argument);
        const std::string prefix = argument.substr(0, start);
        const std::string_view pattern = std::string_view(argument).substr(start);
        std::vector<std::pair<std::u32string, std::string>> matches; // folded name, name
        for (const FolderEntry& entry : list_folder(prefix)) {
            if ((take_folders || !entry.folder) && WildcardMatches(pattern, entry.name))
                matches.emplace_back(FoldedText(entry.name), entry.name);
        }
        if (matches.empty()) {
            expanded.unmatched.push_back(argument);
            continue;
        }
        std::sort(matches.begin(), matches.end());
        for (const auto& match : matches)
            expanded.files.push_back(prefix + match.second);
    }
    return expanded;
}

ExpandedArguments ExpandFileArguments(const std::vector<std::string>& arguments,
                                      bool take_folders) {
#ifdef _WIN32
    return ExpandWildcards(arguments, take_folders, ListFolder);
#else
    (void)take_folders;
    return ExpandedArguments{arguments, {}};
#endif
}

} // namespace vornel::cli
