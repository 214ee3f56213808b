/*
 * Tells whether a path is ignored by the git rules of the work tree around a root folder. The
 * constructor climbs to the folder holding .git and reads the rule files from there down to the
 * root; outside a work tree the object stays inactive and ignores nothing. The rule files form a
 * stack, so a tree walk must pair EnterFolder with LeaveFolder for Ignored to see the right ones.
 */
#include "cli/git_ignore.h"

#include "cli/path_glob.h"

#include <fstream>
#include <system_error>

namespace vornel::cli {

namespace fs = std::filesystem;

namespace {

// One line of an ignore file as a rule; false for a blank or comment line.
template <typename Rule> bool ParseRule(std::string line, Rule& rule) {
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // Trailing blanks go unless a backslash keeps one.
    while (!line.empty() && line.back() == ' ' &&
           !(line.size() >= 2 && line[line.size() - 2] == '\\'))
        line.pop_back();
    if (line.empty() || line.front() == '#')
        return false;
    if (line.front() == '!') {
        rule.negated = true;
        line.erase(0, 1);
    } else if (line.front() == '\\' && line.size() >= 2 && (line[1] == '#' || line[1] == '!')) {
        line.erase(0, 1);
    }
    if (!line.empty() && line.back() == '/') {
        rule.folders_only = true;
        line.pop_back();
    }
    // Tested after the trailing slash is gone but before the leading one: "build/" matches by name
    // at any depth, while "/build" matches only directly beside its ignore file.
    rule.anchored = line.find('/') != std::string::npos;
    if (!line.empty() && line.front() == '/')
        line.erase(0, 1);
    // A line such as "/" or "!" has no pattern left and gives no rule.
    if (line.empty())
        return false;
    rule.pattern = std::move(line);
    return true;
}

std::string WithSlash(std::string path) {
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

} // namespace

GitIgnore::GitIgnore(const fs::path& root, bool ignore_case) : ignore_case_(ignore_case) {
    std::error_code error;
    const fs::path start = fs::canonical(root, error);
    if (error)
        return;
    fs::path top;
    for (fs::path folder = start;; folder = folder.parent_path()) {
        if (fs::exists(folder / ".git", error)) {
            top = folder;
            break;
        }
        if (folder == folder.root_path() || folder.parent_path() == folder)
            return;
    }
    active_ = true;
    const fs::path below = start.lexically_relative(top);
    // A root equal to the top gives an empty prefix; for top /w and root /w/src/a it is "src/a/".
    root_below_top_ = below == "." ? std::string() : WithSlash(below.generic_string());
    Read(top / ".git" / "info" / "exclude", "");
    // The .gitignore files from the top down to the root itself.
    Read(top / ".gitignore", "");
    std::string base;
    fs::path folder = top;
    for (const fs::path& part : below) {
        if (part == ".")
            continue;
        folder /= part;
        base += part.generic_string() + "/";
        Read(folder / ".gitignore", base);
    }
}

void GitIgnore::Read(const fs::path& file, std::string base) {
    std::ifstream in(file);
    RuleFile rules{std::move(base), {}};
    std::string line;
    while (in && std::getline(in, line)) {
        Rule rule;
        if (ParseRule(line, rule))
            rules.rules.push_back(std::move(rule));
    }
    // Pushed even when the file could not be opened, so that each EnterFolder leaves an entry for
    // LeaveFolder to remove.
    files_.push_back(std::move(rules));
}

void GitIgnore::EnterFolder(const fs::path& folder, const std::string& relative) {
    if (active_)
        Read(folder / ".gitignore", root_below_top_ + WithSlash(relative));
}

void GitIgnore::LeaveFolder(const std::string& relative) {
    if (active_ && !files_.empty() && files_.back().base == root_below_top_ + WithSlash(relative))
        files_.pop_back();
}

bool GitIgnore::Ignored(const std::string& relative, bool is_folder) const {
    if (!active_)
        return false;
    const std::string path = root_below_top_ + relative;
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string::npos
                                      ? std::string_view(path)
                                      : std::string_view(path).substr(slash + 1);
    bool ignored = false;
    for (const RuleFile& file : files_) {
        // The base ends in a slash, so rules from "src/" do not reach "src2/a.f".
        if (path.compare(0, file.base.size(), file.base) != 0)
            continue;
        const std::string_view below = std::string_view(path).substr(file.base.size());
        for (const Rule& rule : file.rules) {
            // Looks at the path itself only: a file below an ignored folder is not caught by such
            // a rule, so the walk has to test the folders too.
            if (rule.folders_only && !is_folder)
                continue;
            // The last match decides: "*.f" followed by "!keep.f" leaves keep.f in.
            if (GlobMatches(rule.pattern, rule.anchored ? below : name, ignore_case_))
                ignored = !rule.negated;
        }
    }
    return ignored;
}

} // namespace vornel::cli
