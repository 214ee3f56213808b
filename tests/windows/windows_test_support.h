// What the Windows tests share: names as UTF-8 text, files written and read
// through the wide API, and vornel.exe run through the verifier's
// CreateProcess runner in a chosen current folder.
#pragma once

#include "platform/path_text.h"
#include "support/files.h"
#include "support/temp_folder.h"
#include "verify/run_program.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>
#include <windows.h>

namespace vornel::windows_test {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::TempFolder;
using test_support::write_file;

// The UTF-8 text of a path, as the program holds names.
inline std::string utf8(const fs::path& path) {
    return platform::path_text(path);
}

// The path named by UTF-8 text.
inline fs::path path_of(std::string_view utf8_text) {
    return platform::native_path(utf8_text);
}

// The folder of the running test program; vornel.exe and the test compiler
// are copied there by the build.
inline fs::path program_folder() {
    std::wstring name(MAX_PATH, L'\0');
    name.resize(GetModuleFileNameW(nullptr, name.data(), DWORD(name.size())));
    return fs::path(name).parent_path();
}

// The names in a folder, as UTF-8, sorted.
inline std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        names.push_back(utf8(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

// Makes `folder` the current directory for the object's life.
class CurrentFolder {
public:
    explicit CurrentFolder(const fs::path& folder) : saved_(fs::current_path()) {
        fs::current_path(folder);
    }
    ~CurrentFolder() {
        std::error_code error;
        fs::current_path(saved_, error);
    }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    fs::path saved_;
};

struct VornelRun {
    int exit_code = -1;
    std::string output; // standard output and standard error together
    std::string error;  // why vornel could not be run; empty when it ran
};

// Runs vornel.exe with `arguments` in `folder` (its current directory).
inline VornelRun run_vornel(const std::vector<std::string>& arguments, const fs::path& folder) {
    TempFolder capture("vornel-capture-");
    std::vector<std::string> command{utf8(program_folder() / "vornel.exe")};
    command.insert(command.end(), arguments.begin(), arguments.end());
    VornelRun run;
    verify::ProgramRun program;
    {
        CurrentFolder current(folder);
        program =
            verify::run_program(command, utf8(capture / "output.txt"), std::chrono::seconds(60));
    }
    if (program.status != verify::ProgramRun::Status::exited) {
        run.error =
            program.status == verify::ProgramRun::Status::timed_out ? "timed out" : program.error;
        return run;
    }
    run.exit_code = program.exit_code;
    run.output = read_file(capture / "output.txt");
    return run;
}

} // namespace vornel::windows_test
