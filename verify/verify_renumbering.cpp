/*
 * Decides whether a renumbered Fortran file still compiles to the same program as its source. Both
 * are copied under one file name into sibling work folders and compiled with the same flags, and
 * the compiler's tree dumps are normalised and compared as text. verify() finds the compiler,
 * splits the flags and makes the temporary folder; compare_programs() then calls compile() for the
 * source first and for the renumbered file after it. Where the source holds conditional lines, the
 * comparison is repeated with -fopenmp in folders of its own. The outcome travels in a
 * VerifyReport, into which verify_renumbering() also turns exceptions.
 */
#include "verify/verify_renumbering.h"

#include "fortran/source_reader.h"
#include "platform/folder_listing.h"
#include "platform/path_text.h"
#include "platform/platform_path.h"
#include "platform/read_whole_file.h"
#include "platform/safe_files.h"
#include "verify/compiler_flags.h"
#include "verify/find_compiler.h"
#include "verify/normalise_dump.h"
#include "verify/run_program.h"
#include "verify/temp_folder.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <new>
#include <system_error>
#include <vector>

namespace vornel::verify {
namespace {

constexpr std::string_view kDumpSuffix = ".original";
// Upper bound, 65536 bytes, on what read_output_head() loads of the compiler's messages.
constexpr std::size_t kOutputHead = 64 * 1024;

// Replaces in place, left to right. The search resumes behind the inserted text, so a `to` that
// contains `from` is not replaced again.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
    // An empty `from` is found at every position, and the loop would not end.
    if (from.empty())
        return;
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// "file:3:10:" followed (after the source excerpt) by "Error: ..." gives
// "file:3:10: Error: ..."; the first such error, or the first line printed.
std::string first_error_line(std::string_view output) {
    std::string location;
    std::string first_line;
    std::size_t begin = 0;
    // Where the last line has no newline, `end` becomes the size and `begin` one more than it,
    // which ends the loop.
    while (begin < output.size()) {
        std::size_t end = output.find('\n', begin);
        if (end == std::string_view::npos)
            end = output.size();
        std::string_view line = output.substr(begin, end - begin);
        begin = end + 1;
        if (line.empty())
            continue;
        // Kept as the fallback for output in which no line looks like an error, such as a linker's
        // or a driver's message.
        if (first_line.empty())
            first_line = std::string(line);
        // The error text stands on its own line here, so the location remembered from an earlier
        // line is put before it.
        if (line.rfind("Error:", 0) == 0 || line.rfind("Fatal Error:", 0) == 0)
            return location.empty() ? std::string(line) : location + " " + std::string(line);
        // The one-line form already carries its location and is returned as it stands.
        if (line.find(": error:") != std::string_view::npos ||
            line.find(": fatal error:") != std::string_view::npos)
            return std::string(line);
        // A location line ends in a colon and starts in the first column; lines of the source
        // excerpt that begin with a space are passed over. A later location replaces an earlier
        // one, so a warning's location does not stick to the error after it.
        if (line.back() == ':' && line[0] != ' ')
            location = std::string(line);
    }
    return first_line;
}

// Words a time limit for the log: 1000 ms gives "1 second", 90000 ms "90 seconds" and 1500 ms
// "1500 milliseconds", since whole seconds would lose the half.
std::string describe(std::chrono::milliseconds time) {
    if (time.count() == 1000)
        return "1 second";
    if (time.count() % 1000 == 0)
        return std::to_string(time.count() / 1000) + " seconds";
    return std::to_string(time.count()) + " milliseconds";
}

// What the compiler printed, at most kOutputHead bytes of it, then a line
// that says how much more there was: a compiler that prints without end
// fills neither the memory nor the log.
std::string read_output_head(const std::string& path) {
    std::string head;
    platform::FilePointer file = platform::open_source_file(path);
    if (!file)
        return head;
    // The buffer is made full size for fread and then shrunk to the bytes that were really read.
    head.resize(kOutputHead);
    head.resize(std::fread(&head[0], 1, head.size(), file.get()));
    // A short read means that the whole file is in `head`, so there is nothing to cut.
    if (head.size() < kOutputHead)
        return head;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    // A file of exactly kOutputHead bytes is complete and gets no note. The error is tested first
    // because file_size returns the largest value when it fails.
    if (!error && size > head.size()) {
        // Cuts back to the last whole line, so that the note starts on a line of its own. With the
        // last newline at index 65499 of a 200000 byte file, 65500 bytes stay and the note says
        // "cut after 65500 of 200000 bytes".
        head.resize(head.rfind('\n') == std::string::npos ? head.size() : head.rfind('\n') + 1);
        head += "[compiler output cut after " + std::to_string(head.size()) + " of " +
                std::to_string(size) + " bytes]\n";
    }
    return head;
}

// What compile() found out about one file. `ok` is set once a dump has been read and normalised;
// an exit status of 0 is not enough for it.
struct Compilation {
    bool ok = false;
    // Kept apart from `ok` because a compiler that was stopped has said nothing about the file,
    // and compare_programs() words and classes that case differently.
    bool timed_out = false;
    std::string dump;   // normalised
    std::string output; // what the compiler printed, escaped, temporary paths replaced
    std::string error_line;
};

// How both compilations are made.
struct CompileSettings {
    std::string compiler;
    std::vector<std::string> flags; // the user's
    // The source's own folder, passed with -I: the copy is compiled elsewhere, and files it
    // includes would not be found beside it.
    std::string include_folder;
    int form = FIXED_FORM;
    bool debug_lines_as_comments = true;
    // 0 stands for no limit and is passed to the compiler as "none".
    int fixed_line_length = 72;
    std::chrono::milliseconds time_limit;
    const std::atomic<bool>* abandon = nullptr;
    bool unjumped_labels_aside = false; // label definitions no jump names set aside
};

// Compiles `input` (a copy under the source's file name inside `folder`).
// The user's flags follow the form and line length the engine read the
// source with, so that where they choose otherwise both files are compiled
// as the user builds them (a renumbering that read them otherwise then
// differs); the flags that make the dump come last.
Compilation compile(const CompileSettings& settings, const std::string& folder,
                    const std::string& input, const std::string& shown_path) {
    const std::string& compiler = settings.compiler;
    const std::chrono::milliseconds time_limit = settings.time_limit;
    std::vector<std::string> arguments{compiler, settings.form == FIXED_FORM ? "-ffixed-form"
                                                                             : "-ffree-form"};
    // These two options concern the fixed form, where a D in the first column marks a debug line
    // and the line length is set by the caller.
    if (settings.form == FIXED_FORM) {
        arguments.push_back(settings.debug_lines_as_comments ? "-fd-lines-as-comments"
                                                             : "-fd-lines-as-code");
        arguments.push_back("-ffixed-line-length-" +
                            (settings.fixed_line_length == 0
                                 ? std::string("none")
                                 : std::to_string(settings.fixed_line_length)));
    }
    arguments.insert(arguments.end(), settings.flags.begin(), settings.flags.end());
    const std::string& include_folder = settings.include_folder;
    // -J and -o send module files and the object into the work folder, and -I lets the copy find
    // its include files. Colour is switched off because first_error_line() looks for "Error:" at
    // the very start of a line, where a colour sequence would hide it.
    arguments.insert(arguments.end(), {"-fdiagnostics-color=never", "-fdump-tree-original", "-I",
                                       include_folder, "-J", folder, "-c", "-o",
                                       folder + platform::kPathSeparator + "unit.o", input});
    Compilation result;
    const std::string output_path = folder + platform::kPathSeparator + "compiler.txt";
    ProgramRun run = run_program(arguments, output_path, time_limit, settings.abandon);
    // Read before the status is looked at, so that a compiler that was stopped still has its
    // messages in the report.
    std::string output = read_output_head(output_path);
#ifdef _WIN32
    // A Windows compiler ends the lines of its messages with CR LF.
    replace_all(output, "\r\n", "\n");
#endif
    // The messages name the temporary copy; the reader of the log should see the file they know.
    // This comes before first_error_line(), so the error line gets the shown path as well.
    replace_all(output, input, shown_path);
    // The escaped text goes into the result, while `output` stays raw for the search below, whose
    // finding is escaped on its own.
    result.output = escape_control_characters(output);
    if (run.status == ProgramRun::Status::not_started) {
        result.error_line = "The compiler " + compiler + " could not be started: " + run.error;
        return result;
    }
    if (run.status == ProgramRun::Status::abandoned) {
        result.error_line = "The compiler was stopped: the verification was given up.";
        return result;
    }
    if (run.status == ProgramRun::Status::timed_out) {
        result.timed_out = true;
        result.error_line = "The compiler was stopped after " + describe(time_limit) + ".";
        return result;
    }
    if (run.exit_code != 0) {
        result.error_line = escape_control_characters(first_error_line(output));
        // Empty when the compiler failed without printing a line; the exit status is then all
        // there is to tell.
        if (result.error_line.empty())
            result.error_line =
                "The compiler ended with status " + std::to_string(run.exit_code) + ".";
        return result;
    }
    // The compiler puts a pass number into the dump's name that differs between its versions, so
    // the file is found by its ending. The folder must be fresh: with a second dump in it, the
    // order of the listing would decide which one is read.
    for (const platform::ListedEntry& entry : platform::list_folder(folder).entries) {
        const std::string& name = entry.name;
        if (name.size() > kDumpSuffix.size() &&
            name.compare(name.size() - kDumpSuffix.size(), kDumpSuffix.size(), kDumpSuffix) == 0) {
            std::string dump;
            if (platform::read_whole_file(platform::path_in_folder(folder, name), dump)) {
                // Labels are set aside in the raw dump, before it is normalised. `input` is handed
                // over because the two copies lie at different paths.
                result.dump = normalise_dump(
                    settings.unjumped_labels_aside ? set_aside_unjumped_labels(dump) : dump, input);
                // The work folder reaches the program where it keeps its
                // compiler's options (COMPILER_OPTIONS): the two compilations'
                // folders differ in name only.
                replace_all(result.dump, folder, "<work folder>");
                result.ok = true;
            }
            return result;
        }
    }
    result.error_line = "The compiler wrote no tree dump.";
    return result;
}

// The first line in which two normalised dumps differ, for the log.
std::string first_difference(std::string_view a, std::string_view b) {
    std::size_t line = 1;
    std::size_t begin = 0;
    // One `begin` serves both dumps: all lines before it were equal, so they end at the same
    // offsets. The loop runs until both are used up, which lets a dump that merely goes on longer
    // count as different.
    while (begin < a.size() || begin < b.size()) {
        std::size_t end_a = a.find('\n', begin);
        std::size_t end_b = b.find('\n', begin);
        std::string_view la = begin < a.size() ? a.substr(begin, end_a - begin) : "";
        std::string_view lb = begin < b.size() ? b.substr(begin, end_b - begin) : "";
        if (la != lb || end_a != end_b)
            return "dump line " + std::to_string(line) + ": \"" + escape_control_characters(la) +
                   "\" against \"" + escape_control_characters(lb) + "\"";
        if (end_a == std::string_view::npos)
            break;
        begin = end_a + 1;
        ++line;
    }
    return {};
}

// The files that verify() compares, and the file name both are compiled under.
struct ComparedFiles {
    const std::string& source;
    const std::string& renumbered;
    const std::string& renumbered_shown;
    std::string file_name;
};

// Compiles the source and the renumbered file in folders "1" and "2" of
// `parent` (made here) and compares their programs: true when they are
// equal; otherwise `report` says why, `how` (" with -fopenmp") naming the
// compilation in its summary, and `source_failed` whether the source itself
// did not compile.
bool compare_programs(const CompileSettings& settings, const std::string& parent,
                      const ComparedFiles& files, const std::string& how, VerifyReport& report,
                      bool& source_failed) {
    source_failed = false;
    // Two folders of one name length, so that both copies have paths of the
    // same length and the same file name.
    const std::string source_folder = parent + platform::kPathSeparator + "1";
    const std::string renumbered_folder = parent + platform::kPathSeparator + "2";
    const std::string source_copy = source_folder + platform::kPathSeparator + files.file_name;
    const std::string renumbered_copy =
        renumbered_folder + platform::kPathSeparator + files.file_name;
    std::error_code error;
    // Makes `parent` as well, which does not exist yet for the -fopenmp comparison. Each later
    // step runs if no error came before it, so the first error is the one reported.
    std::filesystem::create_directories(platform::native_path(source_folder), error);
    if (!error)
        std::filesystem::create_directory(platform::native_path(renumbered_folder), error);
    if (!error)
        std::filesystem::copy_file(platform::native_path(files.source),
                                   platform::native_path(source_copy), error);
    if (error) {
        report.result = VerifyResult::source_not_compilable;
        report.summary = "The source could not be copied for the compiler: " + error.message();
        return false;
    }
    // A renumbered file that cannot be copied counts as different, whereas the same failure on the
    // source is put down to the source.
    std::filesystem::copy_file(platform::native_path(files.renumbered),
                               platform::native_path(renumbered_copy), error);
    if (error) {
        report.result = VerifyResult::different;
        report.summary = "The renumbered file could not be read: " + error.message();
        return false;
    }
    // The source goes first: if it does not compile there is nothing to compare with, and the
    // second compilation is spared.
    Compilation original = compile(settings, source_folder, source_copy, files.source);
    if (!original.ok) {
        source_failed = true;
        report.result = VerifyResult::source_not_compilable;
        report.summary = original.timed_out
                             ? "The compiler did not finish on the source" + how + "."
                             : "The source does not compile" + how + ".";
        report.error_line = original.error_line;
        report.compiler_output = original.output;
        return false;
    }
    Compilation renumbered_build =
        compile(settings, renumbered_folder, renumbered_copy, files.renumbered_shown);
    // Tested before `ok`, which is false here too: running out of time does not show that the
    // programs differ.
    if (renumbered_build.timed_out) {
        report.result = VerifyResult::source_not_compilable;
        report.summary = "The compiler did not finish on the renumbered file" + how + ".";
        report.error_line = renumbered_build.error_line;
        report.compiler_output = renumbered_build.output;
        return false;
    }
    if (!renumbered_build.ok) {
        report.result = VerifyResult::different;
        report.summary = "The renumbered file does not compile" + how + ".";
        report.error_line = renumbered_build.error_line;
        report.compiler_output = renumbered_build.output;
        return false;
    }
    // Work folder and input path were already dealt with in compile(), so what still differs here
    // is taken as a difference of the programs.
    if (original.dump != renumbered_build.dump) {
        report.result = VerifyResult::different;
        report.summary = "The compiled programs differ" + how + ": " +
                         first_difference(original.dump, renumbered_build.dump);
        return false;
    }
    return true;
}

VerifyReport verify(std::string_view source_path, std::string_view renumbered_path, int form,
                    bool debug_lines_as_comments, const VerifyOptions& options) {
    VerifyReport report;
    CompilerChoice compiler = find_compiler(options.compiler);
    // The report carries the name that was looked for in place of a path, and the caller's message
    // uses it.
    if (!compiler.path) {
        report.result = VerifyResult::no_compiler;
        report.compiler = compiler.wanted;
        report.summary = "No Fortran compiler found (looked for \"" +
                         escape_control_characters(compiler.wanted) + "\"; set --compiler or " +
                         kCompilerVariable + ").";
        return report;
    }
    report.compiler = *compiler.path;
    std::optional<std::vector<std::string>> flags = chosen_compiler_flags(options.compiler_flags);
    if (!flags) {
        report.result = VerifyResult::source_not_compilable;
        report.summary = std::string("The compiler flags in ") + kFlagsVariable +
                         " cannot be split into arguments (a quote is not closed).";
        return report;
    }

    const std::string source = platform::absolute_path(source_path);
    const std::string renumbered = platform::absolute_path(renumbered_path);
    // The name that compiler messages show for the renumbered file, which may be a temporary one;
    // left empty, its own path is shown.
    const std::string renumbered_shown = options.renumbered_shown_as.empty()
                                             ? renumbered
                                             : platform::absolute_path(options.renumbered_shown_as);
    const platform::PathParts parts = platform::split_path(source);
    std::string include_folder = parts.folder();
    // Trailing separators are dropped, but one character is kept: "/src/" becomes "/src", while
    // the root "/" stays as it is.
    while (include_folder.size() > 1 && platform::ends_with_separator(include_folder))
        include_folder.pop_back();

    // Set ahead for the early return below. From here on compare_programs() sets the result
    // whenever it returns false, and "equal" is assigned at the very end.
    report.result = VerifyResult::source_not_compilable;
    // Both comparisons work below this folder, so the object has to live until the second is done.
    TempFolder temp("vornel-verify-");
    if (!temp.ok()) {
        report.summary = "No temporary folder could be created for the compiler.";
        return report;
    }
    const CompileSettings settings{report.compiler,
                                   std::move(*flags),
                                   include_folder,
                                   form,
                                   debug_lines_as_comments,
                                   options.fixed_line_length,
                                   options.time_limit,
                                   options.abandon,
                                   options.set_aside_unjumped_labels};
    const ComparedFiles files{source, renumbered, renumbered_shown, parts.file_name()};
    bool source_failed = false;
    if (!compare_programs(settings, temp.path(), files, "", report, source_failed)) {
        return report;
    }
    // An OpenMP build reads the conditional lines ("!$" and the like) as
    // code, which the compilation above left out: where the source holds
    // any, both files are compared that way too.
    std::string text;
    // The reader gets the same form, line length and treatment of debug lines as the compiler, so
    // that both see the same lines of the source. Its debug flag has the opposite sense, hence the
    // negation.
    fortran::ReaderSettings reader;
    reader.form = form == FIXED_FORM ? SourceForm::fixed : SourceForm::free;
    reader.fixed_line_length = options.fixed_line_length;
    reader.free_line_length = fortran::NO_LINE_LIMIT;
    reader.debug_lines_as_code = !debug_lines_as_comments;
    bool openmp_compared = false;
    if (platform::read_whole_file(source, text) && fortran::holds_conditional_lines(text, reader)) {
        CompileSettings openmp = settings;
        openmp.flags.push_back("-fopenmp");
        // A report of its own, so that a source which fails with -fopenmp leaves nothing of that
        // failure in `report`.
        VerifyReport with_openmp;
        // The subfolder keeps these dumps apart from those of the first comparison, where
        // compile() would otherwise find two in one folder.
        if (compare_programs(openmp, temp.path() + platform::kPathSeparator + "openmp", files,
                             " with -fopenmp", with_openmp, source_failed)) {
            openmp_compared = true;
        } else if (!source_failed) {
            // compare_programs() does not fill in the compiler, and the log lines name it.
            with_openmp.compiler = report.compiler;
            return with_openmp;
        }
        // A source that no OpenMP build compiles is compared as it compiles.
    }
    report.result = VerifyResult::equal;
    report.summary = openmp_compared ? "The renumbered file compiles to the same program as the "
                                       "source, with -fopenmp too."
                                     : "The renumbered file compiles to the same program as the "
                                       "source.";
    return report;
}

} // namespace

// Writes control bytes as \x and two hex digits, 0x1b as \x1b, so that compiler output cannot
// steer a terminal or break up a log. Newline and tab stay, and bytes from 0x80 up pass unchanged,
// which keeps UTF-8 text readable.
std::string escape_control_characters(std::string_view text) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // A plain char may be signed, and a negative value would fail the comparison with 0x20 and
        // index outside kHex.
        auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\n' && c != '\t') || byte == 0x7f) {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xf];
        } else {
            out += c;
        }
    }
    return out;
}

// An exception becomes a "source_not_compilable" report and thus cannot be taken for equality. If
// memory is too short to build even that report, the new exception leaves this function, and
// VerifyRenumberedFile() catches it.
VerifyReport verify_renumbering(std::string_view source_path, std::string_view renumbered_path,
                                int form, bool debug_lines_as_comments,
                                const VerifyOptions& options) {
    try {
        return verify(source_path, renumbered_path, form, debug_lines_as_comments, options);
    } catch (const std::exception& error) {
        VerifyReport report;
        report.result = VerifyResult::source_not_compilable;
        report.summary = std::string("Verification could not be carried out: ") + error.what();
        return report;
    }
}

} // namespace vornel::verify
