#include "cli/source_tree.h"

#include "cli/git_ignore.h"
#include "cli/path_glob.h"
#include "platform/folder_listing.h"
#include "platform/path_text.h"
#include "platform/safe_files.h"
#include "renumber/renumber_log.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

namespace vornel::cli {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFortranExtensions[] = {".f",   ".for", ".f77", ".ftn", ".fpp",
                                                   ".f90", ".f95", ".f03", ".f08"};

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The folder argument as the paths below it begin: "." and leading "./"
// written as nothing, a separator after anything else.
std::string ShownPrefix(std::string_view argument) {
    while (argument.size() >= 2 && argument[0] == '.' && argument[1] == '/') {
        argument.remove_prefix(2);
        while (!argument.empty() && argument.front() == '/')
            argument.remove_prefix(1);
    }
    if (argument.empty() || argument == ".")
        return {};
    std::string prefix(argument);
    if (!EndsWith(prefix, "/"))
        prefix += '/';
    return prefix;
}

// A glob as it is matched against paths below the folder given: a leading
// "./" or "/" stands for that folder.
std::string RelativeGlob(std::string_view glob) {
    while (glob.size() >= 2 && glob[0] == '.' && glob[1] == '/')
        glob.remove_prefix(2);
    while (glob.size() >= 2 && glob.front() == '/')
        glob.remove_prefix(1);
    return std::string(glob);
}

// One --include or --exclude glob, and whether it matched anything.
struct TreeGlob {
    std::string given;
    std::string glob;
    bool by_path;
    bool used = false;
};

std::vector<TreeGlob> TreeGlobs(const std::vector<std::string>& globs) {
    std::vector<TreeGlob> tree_globs;
    for (const std::string& given : globs) {
        std::string glob = RelativeGlob(given);
        const bool by_path = glob.find('/') != std::string::npos;
        tree_globs.push_back({given, std::move(glob), by_path});
    }
    return tree_globs;
}

// Whether the file system of `folder` takes names in either letter case:
// the first component of its path that holds a letter, in the other case,
// leads to the same folder.
bool FolderIgnoresCase(const fs::path& folder) {
    std::error_code error;
    const fs::path real = fs::canonical(folder, error);
    if (error)
        return false;
    for (fs::path path = real; path.has_relative_path(); path = path.parent_path()) {
        std::string name = platform::path_text(path.filename());
        bool flipped = false;
        for (char& c : name) {
            const unsigned char u = static_cast<unsigned char>(c);
            if (std::isalpha(u)) {
                c = static_cast<char>(std::islower(u) ? std::toupper(u) : std::tolower(u));
                flipped = true;
            }
        }
        if (!flipped)
            continue;
        const fs::path other = path.parent_path() / name;
        return fs::exists(other, error) && fs::equivalent(other, path, error);
    }
    return false;
}

class TreeWalk {
public:
    TreeWalk(const TreeOptions& options, SourceListing& listing)
        : options_(options), listing_(listing), includes_(TreeGlobs(options.include_globs)),
          excludes_(TreeGlobs(options.exclude_globs)) {
        if (!options.destination.empty())
            destination_ = platform::directory_identity(Trimmed(options.destination));
    }

    void Add(const std::string& argument) {
        const fs::path root = platform::native_path(argument);
        // A folder named on the command line is walked even through a link.
        if (!platform::is_directory(argument)) {
            Take(argument);
            return;
        }
        walked_folder_ = true;
        ignore_case_ = options_.ignore_case || FolderIgnoresCase(root);
        GitIgnore ignore(root, ignore_case_);
        ignore_ = options_.honour_gitignore && ignore.active() ? &ignore : nullptr;
        std::vector<std::string> below;
        Enter(argument, "", below);
        ignore_ = nullptr;
        std::sort(below.begin(), below.end());
        const std::string prefix = ShownPrefix(argument);
        for (const std::string& relative : below)
            Take(prefix + relative, relative.substr(0, relative.rfind('/') + 1));
    }

    // A warning for each glob that matched nothing in the folders walked.
    void WarnOfUnusedGlobs() {
        if (!walked_folder_)
            return;
        for (const auto& [globs, option] :
             {std::pair{&includes_, "--include"}, std::pair{&excludes_, "--exclude"}}) {
            for (const TreeGlob& glob : *globs) {
                if (!glob.used)
                    listing_.warnings.push_back(std::string(option) + " '" + glob.given +
                                                "' matches nothing");
            }
        }
    }

private:
    static std::string Trimmed(std::string_view text) {
        const std::size_t begin = text.find_first_not_of(" \t");
        if (begin == std::string_view::npos)
            return {};
        return std::string(text.substr(begin, text.find_last_not_of(" \t") + 1 - begin));
    }

    void Take(const std::string& path, std::string subfolder = {}) {
        std::error_code error;
        fs::path identity = fs::weakly_canonical(platform::native_path(path), error);
        if (error)
            identity = fs::absolute(platform::native_path(path), error);
        if (taken_.insert(platform::path_text(identity)).second) {
            listing_.files.push_back(path);
            listing_.subfolders.push_back(std::move(subfolder));
        }
    }

    // Whether one of `globs` matches the entry; each that does is noted as used.
    bool AnyMatches(std::vector<TreeGlob>& globs, const std::string& name,
                    const std::string& relative) {
        bool matched = false;
        for (TreeGlob& glob : globs) {
            if (GlobMatches(glob.glob, glob.by_path ? relative : name, ignore_case_)) {
                glob.used = true;
                matched = true;
            }
        }
        return matched;
    }

    bool Included(const std::string& name, const std::string& relative) {
        // The globs are looked at even for a Fortran file: a glob that
        // matches one is not unused.
        const bool by_glob = AnyMatches(includes_, name, relative);
        return HasFortranExtension(name) || by_glob;
    }

    // A run's outputs and the hidden temporaries a file is written through
    // (".NAME.vornel-XXXXXX").
    static bool IsRunOutput(const std::string& name) {
        const std::string lower = platform::ascii_lowered(name);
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
    static void RemoveIfAbandoned(const std::string& folder, const std::string& name) {
        constexpr std::size_t kPrefix = sizeof ".vornel-" - 1;
        constexpr std::size_t kToken = 16;
        if (name.size() < kPrefix + kToken + 2 || name[kPrefix + kToken] != '-')
            return;
        const auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
        const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
        // A split's folders end in one number, a renumbering's in two.
        const std::string numbers = name.substr(kPrefix + kToken + 1);
        const std::size_t dash = numbers.find('-');
        const bool numbered =
            std::all_of(numbers.begin(), numbers.end(),
                        [&](char c) { return digit(c) || c == '-'; }) &&
            digit(numbers.front()) && digit(numbers.back()) &&
            (dash == std::string::npos || numbers.find('-', dash + 1) == std::string::npos);
        if (!std::all_of(name.begin() + kPrefix, name.begin() + kPrefix + kToken, hex) || !numbered)
            return;
        platform::FileLock lock;
        if (lock.lock(folder) != platform::FileLock::Result::locked)
            return;
        platform::remove_tree(folder);
    }

    // A folder that a split made: it holds the split log named after it.
    static bool IsUnitFolder(const std::string& folder, const std::string& name) {
        return platform::is_regular_file(platform::path_in_folder(folder, name + ".log"));
    }

    // The first visit of a folder on disk; false for the --dest folder and,
    // when links are followed, for a folder met before (a loop).
    bool FirstVisit(const std::string& folder) {
        const std::optional<platform::FileIdentity> identity = platform::directory_identity(folder);
        if (!identity)
            return true;
        if (destination_ && *identity == *destination_)
            return false;
        return visited_.insert({identity->device, identity->index}).second;
    }

    void Enter(const std::string& folder, const std::string& relative,
               std::vector<std::string>& below) {
        if (!FirstVisit(folder))
            return;
        const platform::FolderListing entries = platform::list_folder(folder);
        if (!entries.listed) {
            listing_.problems.push_back(folder + ": " + entries.failure);
            return;
        }
        if (ignore_ != nullptr && !relative.empty())
            ignore_->EnterFolder(platform::native_path(folder), relative);
        for (const platform::ListedEntry& entry : entries.entries) {
            const std::string& name = entry.name;
            const std::string path = relative.empty() ? name : relative + "/" + name;
            const std::string entry_path = platform::path_in_folder(folder, name);
            platform::EntryKind kind = entry.kind;
            if (kind == platform::EntryKind::link) {
                if (!options_.follow_links)
                    continue;
                kind = platform::is_directory(entry_path)      ? platform::EntryKind::directory
                       : platform::is_regular_file(entry_path) ? platform::EntryKind::regular
                                                               : platform::EntryKind::other;
            }
            if (kind == platform::EntryKind::directory) {
                // A repository's own folder holds no sources, whatever the rules.
                if (name == ".git" || (ignore_ != nullptr && ignore_->Ignored(path, true)))
                    continue;
                if (IsWorkFolder(name))
                    RemoveIfAbandoned(entry_path, name);
                else if (!AnyMatches(excludes_, name, path) && !IsUnitFolder(entry_path, name))
                    Enter(entry_path, path, below);
            } else if (kind == platform::EntryKind::regular) {
                if (IsRunOutput(name) || (ignore_ != nullptr && ignore_->Ignored(path, false)))
                    continue;
                if (Included(name, path) && !AnyMatches(excludes_, name, path))
                    below.push_back(path);
            }
        }
        if (ignore_ != nullptr && !relative.empty())
            ignore_->LeaveFolder(relative);
    }

    const TreeOptions& options_;
    SourceListing& listing_;
    std::vector<TreeGlob> includes_;
    std::vector<TreeGlob> excludes_;
    std::optional<platform::FileIdentity> destination_;
    std::set<std::pair<std::uint64_t, std::uint64_t>> visited_;
    std::set<std::string> taken_;
    bool ignore_case_ = false;
    bool walked_folder_ = false;
    GitIgnore* ignore_ = nullptr; // the rules of the folder being walked, when they apply
};

} // namespace

bool HasFortranExtension(std::string_view file_name) {
    const std::size_t dot = file_name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return false;
    const std::string extension = platform::ascii_lowered(file_name.substr(dot));
    return std::find(std::begin(kFortranExtensions), std::end(kFortranExtensions), extension) !=
           std::end(kFortranExtensions);
}

SourceListing ListSourceFiles(const std::vector<std::string>& arguments,
                              const TreeOptions& options) {
    SourceListing listing;
    TreeWalk walk(options, listing);
    for (const std::string& argument : arguments)
        walk.Add(argument);
    walk.WarnOfUnusedGlobs();
    return listing;
}

} // namespace vornel::cli
