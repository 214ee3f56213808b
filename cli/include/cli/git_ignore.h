// The ignore rules of a git work tree, for -r: the .gitignore files from the
// work tree's top down to each folder walked, and .git/info/exclude, read
// with git's rules (blank lines and "#" comments skipped, "!" takes a file
// back, a trailing "/" names folders only, a "/" at the start or inside
// anchors the pattern to the .gitignore's folder, "**" any run of folders;
// the last rule that matches decides).  The user's global excludes file is
// not read, and a tracked file that a rule matches is left out as well.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vornel::cli {

class GitIgnore {
public:
    // For a walk of `root`: finds the work tree that holds it (the nearest
    // folder at or above it with a ".git" entry) and reads the rules that
    // apply at `root`.  Without a work tree nothing is ignored.
    GitIgnore(const std::filesystem::path& root, bool ignore_case);

    bool active() const { return active_; }

    // Reads the .gitignore of a folder below the root (`relative` to it) as
    // the walk enters it; LeaveFolder drops its rules again.
    void EnterFolder(const std::filesystem::path& folder, const std::string& relative);
    void LeaveFolder(const std::string& relative);

    // Whether the entry at `relative` (below the root) is ignored.
    bool Ignored(const std::string& relative, bool is_folder) const;

private:
    struct Rule {
        std::string pattern;
        bool negated = false;
        bool folders_only = false;
        bool anchored = false;
    };
    struct RuleFile {
        std::string base; // the folder of the rules, relative to the work tree's top, "" or ".../"
        std::vector<Rule> rules;
    };

    void Read(const std::filesystem::path& file, std::string base);

    bool active_ = false;
    bool ignore_case_ = false;
    std::string root_below_top_; // the root relative to the work tree's top, "" or ".../"
    std::vector<RuleFile> files_;
};

} // namespace vornel::cli
