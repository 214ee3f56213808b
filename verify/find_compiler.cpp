/*
 * Turns a compiler's name into the absolute path of a file that can be run. find_compiler settles
 * which name is wanted: the option first, then the environment variable, then the default. It
 * hands that name and PATH to locate_program, which checks a name with a separator directly and
 * looks for a bare name folder by folder, taking the first match.
 */
#include "verify/find_compiler.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "platform/path_text.h"
#include "platform/platform_path.h"

namespace vornel::verify {
namespace {

#ifdef _WIN32
constexpr char kSearchPathSeparator = ';';
#else
constexpr char kSearchPathSeparator = ':';
#endif

bool is_executable_file(const std::string& path) {
    // The regular file test comes first because a folder can pass the X_OK check too.
    std::error_code error;
    if (!std::filesystem::is_regular_file(platform::native_path(path), error))
        return false;
#ifdef _WIN32
    return true;
#else
    return access(path.c_str(), X_OK) == 0;
#endif
}

bool has_separator(std::string_view name) {
    for (char c : name)
        if (platform::is_path_separator(c))
            return true;
    return false;
}

} // namespace

std::optional<std::string> locate_program(std::string_view name, std::string_view search_path) {
    if (name.empty())
        return std::nullopt;
    if (has_separator(name)) {
        std::string path = platform::absolute_path(name);
        if (is_executable_file(path))
            return path;
        return std::nullopt;
    }
    std::size_t begin = 0;
    // For "/a:/b" begin goes 0, 3, 6 and the loop ends, as 6 is past the size of 5.
    while (begin <= search_path.size()) {
        std::size_t end = search_path.find(kSearchPathSeparator, begin);
        if (end == std::string_view::npos)
            end = search_path.size();
        std::string_view folder = search_path.substr(begin, end - begin);
        // An empty entry would mean the current directory: not searched, so
        // that a file lying in the user's folder is never run by accident.
        if (!folder.empty()) {
            std::string candidate(folder);
            if (!platform::ends_with_separator(candidate))
                candidate += platform::kPathSeparator;
            candidate += name;
#ifdef _WIN32
            // The name is tried as given before ".exe" is added, so "fc.exe" does not become
            // "fc.exe.exe" when it exists.
            if (!is_executable_file(candidate))
                candidate += ".exe";
#endif
            if (is_executable_file(candidate)) {
                std::string path = platform::absolute_path(candidate);
                if (is_executable_file(path))
                    return path;
            }
        }
        begin = end + 1;
    }
    return std::nullopt;
}

CompilerChoice find_compiler(std::string_view option) {
    CompilerChoice choice;
    const char* variable = std::getenv(kCompilerVariable);
    if (!option.empty())
        choice.wanted = std::string(option);
    else if (variable != nullptr && *variable != '\0')
        choice.wanted = variable;
    else
        choice.wanted = kDefaultCompiler;
    const char* search_path = std::getenv("PATH");
    // When nothing is found, path has no value but wanted still holds the name that was looked
    // for.
    choice.path = locate_program(choice.wanted, search_path != nullptr ? search_path : "");
    return choice;
}

} // namespace vornel::verify
