/*
 * Compiles a copy of a Fortran source in a throwaway folder through the system shell, reads the
 * tree dump gfortran leaves there and rewrites its varying numbers so that two dumps can be
 * compared as text. The text passes from raw_tree_dump, which owns the folder and the command
 * line, to normalize_tree_dump, a left-to-right scan that touches no file. The folder goes when
 * raw_tree_dump returns, so the dump or the compiler's messages are read into strings before that.
 */
#include "tests/support/normalized_tree_dump.h"

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <system_error>

namespace vornel::test_support {
namespace fs = std::filesystem;

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The cast is needed because std::isalnum is undefined for negative char values. The dot counts as
// part of a word, so the D.12 inside x.D.12 is not taken for the start of a temporary.
bool is_identifier_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.';
}

// Quotes a word for the POSIX shell (and is harmless for cmd.exe when the
// word holds no quote).
std::string shell_quote(const std::string& word) {
#ifdef _WIN32
    return "\"" + word + "\"";
#else
    std::string quoted = "'";
    for (char c : word) {
        // Nothing can be escaped within single quotes, so a quote closes the quoted part, adds an
        // escaped quote and opens a new part: it's becomes 'it'\''s'.
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
#endif
}

std::optional<std::string> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    // An empty file sets the fail bit of `text`, but str() still gives an empty string, so it does
    // not count as unreadable.
    text << in.rdbuf();
    return text.str();
}

// A folder of its own under the system's temporary folder, removed when the
// object goes.
class PrivateFolder {
public:
    PrivateFolder() {
        // Shared by all objects of the process and atomic, so folders made at the same moment on
        // two threads still get different names.
        static std::atomic<unsigned> counter{0};
        std::random_device seed;
        std::error_code ec;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
            fs::path candidate = fs::temp_directory_path(ec) /
                                 ("vornel-gfortran-" + std::to_string(seed()) + "-" +
                                  std::to_string(counter++) + "-" + std::to_string(stamp));
            // create_directory returns false for a folder that already exists, so a name in use
            // leads to another attempt, not to a shared folder. After 100 attempts path_ stays
            // empty, which raw_tree_dump tests for and the destructor takes as nothing to remove.
            if (fs::create_directory(candidate, ec)) {
                path_ = candidate;
                return;
            }
        }
    }
    ~PrivateFolder() {
        if (!path_.empty()) {
            std::error_code ec;
            fs::remove_all(path_, ec);
        }
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

} // namespace

bool gfortran_available() {
#ifdef _WIN32
    return std::system("gfortran --version > NUL 2>&1") == 0;
#else
    return std::system("gfortran --version > /dev/null 2>&1") == 0;
#endif
}

// Copies the dump character by character; where a numbered item begins, it writes the replacement
// and jumps past the digits. Labels and temporaries have separate maps and each count from 1, so
// "goto __label_000030; D.4021 = D.4019; __label_000030:" becomes "goto __label_1; D.1 = D.2;
// __label_1:".
std::string normalize_tree_dump(std::string_view dump) {
    std::map<std::string, int, std::less<>> label_names;
    std::map<std::string, int, std::less<>> temporary_names;
    std::string out;
    out.reserve(dump.size());
    const std::string_view label_prefix = "__label_";
    const std::string_view line_field = ".line = ";
    const std::string_view at_line = "At line ";
    size_t i = 0;
    while (i < dump.size()) {
        const bool at_word_start = i == 0 || !is_identifier_char(dump[i - 1]);
        if (at_word_start && dump.compare(i, label_prefix.size(), label_prefix) == 0) {
            size_t end = i + label_prefix.size();
            while (end < dump.size() && is_digit(dump[end])) {
                ++end;
            }
            // A prefix without digits, as in __label_name, falls through and is copied unchanged.
            if (end > i + label_prefix.size()) {
                const std::string name(dump.substr(i, end - i));
                // The size is read before the insertion takes place, so the first name gets 1. A
                // name met before keeps its number, as try_emplace leaves an existing entry alone.
                auto found =
                    label_names.try_emplace(name, static_cast<int>(label_names.size()) + 1);
                out += "__label_" + std::to_string(found.first->second);
                i = end;
                continue;
            }
        }
        if (at_word_start && dump[i] == 'D' && i + 2 < dump.size() && dump[i + 1] == '.' &&
            is_digit(dump[i + 2])) {
            size_t end = i + 2;
            while (end < dump.size() && is_digit(dump[end])) {
                ++end;
            }
            const std::string name(dump.substr(i, end - i));
            auto found =
                temporary_names.try_emplace(name, static_cast<int>(temporary_names.size()) + 1);
            out += "D." + std::to_string(found.first->second);
            i = end;
            continue;
        }
        // No word start is asked for here, because the field's dot normally follows a name: x.line
        // = 12 becomes x.line = ?.
        const bool line_number_follows = dump.compare(i, line_field.size(), line_field) == 0 ||
                                         dump.compare(i, at_line.size(), at_line) == 0;
        if (line_number_follows) {
            const size_t prefix = dump[i] == '.' ? line_field.size() : at_line.size();
            size_t end = i + prefix;
            while (end < dump.size() && is_digit(dump[end])) {
                ++end;
            }
            if (end > i + prefix) {
                out.append(dump.substr(i, prefix));
                out += '?';
                i = end;
                continue;
            }
        }
        out += dump[i];
        ++i;
    }
    return out;
}

std::optional<std::string> raw_tree_dump(const fs::path& source, std::string_view file_name,
                                         const CompileOptions& options, std::string* error) {
    auto fail = [error](std::string reason) -> std::optional<std::string> {
        if (error != nullptr) {
            *error = std::move(reason);
        }
        return std::nullopt;
    };
    PrivateFolder folder;
    if (folder.path().empty()) {
        return fail("cannot create a temporary folder");
    }
    const std::string name(file_name);
    std::error_code ec;
    fs::copy_file(source, folder.path() / name, ec);
    if (ec) {
        return fail("cannot copy " + source.string() + ": " + ec.message());
    }
    // Changing into the folder first lets the compiler be given bare file names, so the folder's
    // random name is not among its arguments and two sources compiled under one `file_name` get
    // the same path.
    std::string command = "cd " + shell_quote(folder.path().string()) + " && gfortran " +
                          (options.fixed_form ? "-ffixed-form" : "-ffree-form") +
                          " -fdump-tree-original";
    for (const std::string& flag : options.extra_flags) {
        command += " " + shell_quote(flag);
    }
    // The order of the redirections counts: standard output goes to the file first, then 2>&1
    // sends standard error to the same place.
    command += " -c " + shell_quote(name) + " -o unit.o > compiler.txt 2>&1";
    const int status = std::system(command.c_str());
    if (status != 0) {
        // The redirection belongs to the gfortran command alone, so the file is missing when the
        // cd failed; the reason then ends without messages.
        auto messages = read_file(folder.path() / "compiler.txt");
        return fail("gfortran failed on " + source.string() + ":\n" + messages.value_or(""));
    }
    for (const auto& entry : fs::directory_iterator(folder.path(), ec)) {
        const std::string entry_name = entry.path().filename().string();
        // The compiler names the dump after the object file: "unit.<ext>.005t.original".
        const std::string suffix = "t.original";
        // The folder was made for this one compilation, so the first name with this ending is
        // taken as its dump.
        if (entry_name.size() > suffix.size() &&
            entry_name.compare(entry_name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            auto dump = read_file(entry.path());
            if (!dump) {
                return fail("cannot read " + entry.path().string());
            }
            return dump;
        }
    }
    return fail("gfortran wrote no tree dump for " + source.string());
}

std::optional<std::string> normalized_tree_dump(const fs::path& source, std::string_view file_name,
                                                const CompileOptions& options, std::string* error) {
    auto dump = raw_tree_dump(source, file_name, options, error);
    if (!dump) {
        return std::nullopt;
    }
    return normalize_tree_dump(*dump);
}

std::optional<std::string> normalized_tree_dump(const fs::path& source, std::string_view file_name,
                                                bool fixed_form, std::string* error) {
    CompileOptions options;
    options.fixed_form = fixed_form;
    return normalized_tree_dump(source, file_name, options, error);
}

} // namespace vornel::test_support
