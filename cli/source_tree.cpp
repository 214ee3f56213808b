#include "cli/source_tree.h"

#include "platform/safe_files.h"
#include "renumber/renumber_log.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <system_error>

namespace vornel::cli {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFortranExtensions[] = {".f",   ".for", ".f77", ".ftn", ".fpp",
                                                   ".f90", ".f95", ".f03", ".f08"};

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// One character class at the start of `glob` (just after "["); advances `glob`
// past the closing "]".  False when the class is not closed.
bool ClassMatches(std::string_view& glob, char c, bool& matched) {
    bool negated = false;
    if (!glob.empty() && (glob.front() == '!' || glob.front() == '^')) {
        negated = true;
        glob.remove_prefix(1);
    }
    bool found = false;
    bool first = true;
    while (!glob.empty() && (first || glob.front() != ']')) {
        first = false;
        char low = glob.front();
        glob.remove_prefix(1);
        if (low == '\\' && !glob.empty()) {
            low = glob.front();
            glob.remove_prefix(1);
        }
        char high = low;
        if (glob.size() >= 2 && glob.front() == '-' && glob[1] != ']') {
            high = glob[1];
            glob.remove_prefix(2);
        }
        if (static_cast<unsigned char>(c) >= static_cast<unsigned char>(low) &&
            static_cast<unsigned char>(c) <= static_cast<unsigned char>(high))
            found = true;
    }
    if (glob.empty())
        return false;
    glob.remove_prefix(1); // "]"
    matched = found != negated;
    return true;
}

class TreeWalk {
public:
    TreeWalk(const TreeOptions& options, SourceListing& listing)
        : options_(options), listing_(listing) {
        std::error_code error;
        if (!options.destination.empty()) {
            const fs::path destination = fs::canonical(Trimmed(options.destination), error);
            if (!error)
                destination_ = destination;
        }
    }

    void Add(const std::string& argument) {
        std::error_code error;
        const fs::path root(argument);
        // A folder named on the command line is walked even through a link.
        if (!fs::is_directory(root, error)) {
            Take(argument);
            return;
        }
        std::vector<std::string> below;
        Enter(root, "", below);
        std::sort(below.begin(), below.end());
        std::string prefix = argument;
        if (!EndsWith(prefix, "/"))
            prefix += '/';
        for (const std::string& relative : below)
            Take(prefix + relative);
    }

private:
    static std::string Trimmed(std::string_view text) {
        const std::size_t begin = text.find_first_not_of(" \t");
        if (begin == std::string_view::npos)
            return {};
        return std::string(text.substr(begin, text.find_last_not_of(" \t") + 1 - begin));
    }

    void Take(const std::string& path) {
        std::error_code error;
        fs::path identity = fs::weakly_canonical(path, error);
        if (error)
            identity = fs::absolute(path, error);
        if (taken_.insert(identity.string()).second)
            listing_.files.push_back(path);
    }

    bool Excluded(const std::string& name, const std::string& relative) const {
        for (const std::string& glob : options_.exclude_globs) {
            const bool by_path = glob.find('/') != std::string::npos;
            if (GlobMatches(glob, by_path ? relative : name))
                return true;
        }
        return false;
    }

    bool Included(const std::string& name, const std::string& relative) const {
        if (HasFortranExtension(name))
            return true;
        for (const std::string& glob : options_.include_globs) {
            const bool by_path = glob.find('/') != std::string::npos;
            if (GlobMatches(glob, by_path ? relative : name))
                return true;
        }
        return false;
    }

    // A run's outputs and the hidden temporaries a file is written through
    // (".NAME.vornel-XXXXXX").
    static bool IsRunOutput(const std::string& name) {
        const std::string lower = Lower(name);
        return EndsWith(lower, ".old") || EndsWith(lower, ".f$$") ||
               name == renumber::LOG_FILE_NAME ||
               (name.size() > 1 && name[0] == '.' && name.find(".vornel-", 1) != std::string::npos);
    }

    // A hidden work folder of a run (".vornel-" and the run's token): never
    // a place of sources.
    static bool IsWorkFolder(const std::string& name) { return name.rfind(".vornel-", 0) == 0; }

    // A split's work folder (".vornel-" + 16 hex digits + "-" + a number)
    // whose run holds no lock on it any more was left by a killed run, and
    // is removed with what it holds.
    static void RemoveIfAbandoned(const fs::path& folder, const std::string& name) {
        constexpr std::size_t kPrefix = sizeof ".vornel-" - 1;
        constexpr std::size_t kToken = 16;
        if (name.size() < kPrefix + kToken + 2 || name[kPrefix + kToken] != '-')
            return;
        const auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
        const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
        if (!std::all_of(name.begin() + kPrefix, name.begin() + kPrefix + kToken, hex) ||
            !std::all_of(name.begin() + kPrefix + kToken + 1, name.end(), digit))
            return;
        platform::FileLock lock;
        if (lock.lock(folder.string()) != platform::FileLock::Result::locked)
            return;
        std::error_code error;
        fs::remove_all(folder, error);
    }

    // A folder that a split made: it holds the split log named after it.
    static bool IsUnitFolder(const fs::path& folder) {
        std::error_code error;
        return fs::is_regular_file(folder / (folder.filename().string() + ".log"), error);
    }

    // The first visit of a folder on disk; false for the --dest folder and,
    // when links are followed, for a folder met before (a loop).
    bool FirstVisit(const fs::path& folder) {
        std::error_code error;
        const fs::path identity = fs::canonical(folder, error);
        if (error)
            return true;
        if (!destination_.empty() && identity == destination_)
            return false;
        return visited_.insert(identity.string()).second;
    }

    void Enter(const fs::path& folder, const std::string& relative,
               std::vector<std::string>& below) {
        if (!FirstVisit(folder))
            return;
        std::error_code error;
        fs::directory_iterator entries(folder, error);
        if (error) {
            listing_.problems.push_back(folder.string() + ": " + error.message());
            return;
        }
        for (const fs::directory_entry& entry : entries) {
            const std::string name = entry.path().filename().string();
            const std::string path = relative.empty() ? name : relative + "/" + name;
            if (!options_.follow_links && entry.is_symlink(error))
                continue;
            if (entry.is_directory(error)) {
                if (IsWorkFolder(name))
                    RemoveIfAbandoned(entry.path(), name);
                else if (!Excluded(name, path) && !IsUnitFolder(entry.path()))
                    Enter(entry.path(), path, below);
            } else if (entry.is_regular_file(error)) {
                if (!IsRunOutput(name) && Included(name, path) && !Excluded(name, path))
                    below.push_back(path);
            }
        }
    }

    const TreeOptions& options_;
    SourceListing& listing_;
    fs::path destination_;
    std::set<std::string> visited_;
    std::set<std::string> taken_;
};

} // namespace

bool HasFortranExtension(std::string_view file_name) {
    const std::size_t dot = file_name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return false;
    const std::string extension = Lower(file_name.substr(dot));
    return std::find(std::begin(kFortranExtensions), std::end(kFortranExtensions), extension) !=
           std::end(kFortranExtensions);
}

bool GlobMatches(std::string_view glob, std::string_view text) {
    // Iterative matching with one back-tracking point for the last "*".
    std::string_view star_glob;
    std::string_view star_text;
    bool have_star = false;
    for (;;) {
        if (!glob.empty() && glob.front() == '*') {
            glob.remove_prefix(1);
            star_glob = glob;
            star_text = text;
            have_star = true;
            continue;
        }
        if (glob.empty() && text.empty())
            return true;
        if (!glob.empty() && !text.empty()) {
            const char c = text.front();
            std::string_view rest = glob.substr(1);
            bool matched = false;
            switch (glob.front()) {
            case '?':
                matched = c != '/';
                break;
            case '[':
                if (!ClassMatches(rest, c, matched)) {
                    rest = glob.substr(1);
                    matched = c == '[';
                }
                matched = matched && c != '/';
                break;
            case '\\':
                if (glob.size() >= 2) {
                    matched = c == glob[1];
                    rest = glob.substr(2);
                } else {
                    matched = c == '\\';
                }
                break;
            default:
                matched = c == glob.front();
            }
            if (matched) {
                glob = rest;
                text.remove_prefix(1);
                continue;
            }
        }
        // Let the last "*" take one more character, never a "/".
        if (!have_star || star_text.empty() || star_text.front() == '/')
            return false;
        star_text.remove_prefix(1);
        glob = star_glob;
        text = star_text;
    }
}

SourceListing ListSourceFiles(const std::vector<std::string>& arguments,
                              const TreeOptions& options) {
    SourceListing listing;
    TreeWalk walk(options, listing);
    for (const std::string& argument : arguments)
        walk.Add(argument);
    return listing;
}

} // namespace vornel::cli
