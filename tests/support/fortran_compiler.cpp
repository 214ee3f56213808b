/*
 * Runs gfortran on a file in a given folder and turns the tree dump it leaves there into text for
 * comparison. normalised_tree_dump clears the folder and copies the source in, compile_fortran
 * builds the command line and picks up the dump, and run_tool finds the program, runs it under a
 * time limit and puts each kind of failure into words. The folder carries the state between these
 * steps: source copy, messages, object file and dump all lie in it.
 */
#include "support/fortran_compiler.h"

#include "support/files.h"
#include "verify/find_compiler.h"
#include "verify/normalise_dump.h"
#include "verify/run_program.h"

#include <chrono>
#include <cstdlib>
#include <system_error>

namespace vornel::test_support {
namespace fs = std::filesystem;

namespace {

constexpr std::chrono::minutes kToolTimeLimit{2};
// Only the ending is fixed, because the compiler puts a pass number before it, as in
// a.f.005t.original.
constexpr std::string_view kDumpSuffix = "t.original";

std::string search_path() {
    const char* path = std::getenv("PATH");
    return path != nullptr ? path : "";
}

bool ends_with(std::string_view text, std::string_view end) {
    // The size test comes first, since the unsigned subtraction would wrap round for a text
    // shorter than `end`.
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

std::string gfortran_path() {
    return verify::locate_program("gfortran", search_path()).value_or(std::string());
}

bool run_tool(const std::vector<std::string>& arguments, const fs::path& output_path,
              std::string& error) {
    if (arguments.empty()) {
        error = "no program given";
        return false;
    }
    std::vector<std::string> command = arguments;
    const std::optional<std::string> program = verify::locate_program(command[0], search_path());
    if (!program) {
        error = command[0] + " not found";
        return false;
    }
    // Only the copy gets the resolved path; the messages below keep the name the caller gave.
    command[0] = *program;
    const verify::ProgramRun run =
        verify::run_program(command, output_path.string(), kToolTimeLimit);
    switch (run.status) {
    case verify::ProgramRun::Status::not_started:
        error = arguments[0] + " could not be started: " + run.error;
        return false;
    case verify::ProgramRun::Status::timed_out:
    case verify::ProgramRun::Status::abandoned: // not asked for here
        error = arguments[0] + " did not finish in time";
        return false;
    case verify::ProgramRun::Status::exited:
        break;
    }
    if (run.exit_code != 0) {
        error = arguments[0] + " ended with status " + std::to_string(run.exit_code) + ":\n" +
                read_file(output_path);
        return false;
    }
    return true;
}

FortranCompilation compile_fortran(const fs::path& folder, const std::string& file_name,
                                   const std::vector<std::string>& flags) {
    FortranCompilation result;
    result.compiled_path = folder / file_name;
    const std::string object = fs::path(file_name).stem().string() + ".o";
    std::vector<std::string> arguments{"gfortran"};
    arguments.insert(arguments.end(), flags.begin(), flags.end());
    // -J and -I name the same folder, so a module file written by one compilation is found by a
    // later one there.
    arguments.insert(arguments.end(), {"-fdiagnostics-color=never", "-fdump-tree-original", "-J",
                                       folder.string(), "-I", folder.string(), "-c", "-o",
                                       (folder / object).string(), result.compiled_path.string()});
    const fs::path messages_path = folder / (file_name + ".messages");
    std::string error;
    result.ok = run_tool(arguments, messages_path, error);
    result.messages = result.ok ? read_file(messages_path) : error;
    if (!result.ok) {
        return result;
    }
    std::error_code listing;
    for (fs::directory_iterator it(folder, listing), end; !listing && it != end;
         it.increment(listing)) {
        const std::string name = it->path().filename().string();
        // The dot after the file name matters: for a.f, a.f.005t.original matches and
        // a.f90.005t.original does not. With no match `dump` stays empty while `ok` stays true.
        if (name.rfind(file_name + ".", 0) == 0 && ends_with(name, kDumpSuffix)) {
            result.dump = read_file(it->path());
            break;
        }
    }
    return result;
}

std::optional<std::string> normalised_tree_dump(const fs::path& source, const fs::path& folder,
                                                const std::string& file_name,
                                                const std::vector<std::string>& flags,
                                                std::string& error) {
    std::error_code failed;
    // Earlier contents are removed because compile_fortran searches this folder for a dump, and
    // one left by a previous run could match.
    fs::remove_all(folder, failed);
    fs::create_directories(folder, failed);
    if (!failed) {
        fs::copy_file(source, folder / file_name, failed);
    }
    if (failed) {
        error =
            "cannot copy " + source.string() + " into " + folder.string() + ": " + failed.message();
        return std::nullopt;
    }
    const FortranCompilation compiled = compile_fortran(folder, file_name, flags);
    if (!compiled.ok) {
        error = compiled.messages;
        return std::nullopt;
    }
    return verify::normalise_dump(compiled.dump, compiled.compiled_path.string());
}

} // namespace vornel::test_support
