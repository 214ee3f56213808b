/*
 * Turns the verdict of verify_renumbering() into what a run needs to go on: whether the file may
 * be replaced, whether to count an error or warn, a message, and lines for the log.
 * VerifyOrThrow() copies the settings into options, runs the verification and maps each result to
 * an outcome. VerifyRenumberedFile() wraps it and answers with a bare failure when an exception
 * gets through.
 */
#include "verify/verify_step.h"

#include <exception>

namespace vornel::verify {
namespace {

constexpr std::string_view kIndent = "    ";

// Adds the text line by line and drops empty lines: "a\n\nb" gives two entries, "    a" and "
// b". A last line without a newline is added too.
void add_indented(std::vector<std::string>& lines, std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(begin, end - begin);
        if (!line.empty())
            lines.push_back(std::string(kIndent) + std::string(line));
        begin = end + 1;
    }
}

} // namespace

namespace {

VerifyStepOutcome VerifyOrThrow(const VerifySettings& settings, std::string_view source_path,
                                std::string_view renumbered_path, int form,
                                bool debug_lines_as_comments, std::string_view shown_path) {
    VerifyOptions options;
    // Compiler messages then name the file as the user knows it and not the path that was
    // compiled.
    options.renumbered_shown_as = std::string(shown_path);
    options.compiler = settings.compiler;
    options.time_limit = settings.time_limit;
    options.compiler_flags = settings.compiler_flags;
    options.fixed_line_length = settings.fixed_line_length;
    options.abandon = settings.abandon;
    const VerifyReport report =
        verify_renumbering(source_path, renumbered_path, form, debug_lines_as_comments, options);

    VerifyStepOutcome outcome;
    // "equal" and "no_compiler" return at once, as no compiler messages belong to them; the other
    // two go on to add the details below. Permission to replace is given in the "equal" case
    // alone.
    switch (report.result) {
    case VerifyResult::equal:
        outcome.may_replace = true;
        outcome.log_lines.push_back("*** Verified with " + report.compiler + ": " + report.summary +
                                    " ***");
        return outcome;
    case VerifyResult::different:
        outcome.counts_as_error = true;
        outcome.message = std::string(kVerificationFailedText);
        outcome.log_lines.push_back("*** Verification failed: " + report.summary + " ***");
        break;
    // Counts as an error like a difference, but is marked as a warning as well: nothing was shown
    // to be wrong with the renumbering, it just could not be checked.
    case VerifyResult::source_not_compilable:
        outcome.counts_as_error = true;
        outcome.warning = true;
        outcome.message = std::string(kNotVerifiedText);
        outcome.log_lines.push_back("*** Not verified: " + report.summary + " ***");
        break;
    case VerifyResult::no_compiler:
        outcome.counts_as_error = true;
        outcome.warning = true;
        // No path was found, so report.compiler holds the name that was looked for.
        outcome.message = "Not verified: no Fortran compiler found (looked for \"" +
                          escape_control_characters(report.compiler) + "\").";
        outcome.log_lines.push_back("*** Not verified: " + report.summary + " ***");
        return outcome;
    }
    // Empty when both files compiled and their dumps differ; the summary already quotes the
    // differing line then.
    if (!report.error_line.empty())
        outcome.log_lines.push_back(std::string(kIndent) + report.error_line);
    if (!report.compiler_output.empty()) {
        outcome.log_lines.push_back(std::string(kIndent) + "Compiler output (" + report.compiler +
                                    "):");
        add_indented(outcome.log_lines, report.compiler_output);
    }
    return outcome;
}

} // namespace

VerifyStepOutcome VerifyRenumberedFile(const VerifySettings& settings, std::string_view source_path,
                                       std::string_view renumbered_path, int form,
                                       bool debug_lines_as_comments, std::string_view shown_path) {
    try {
        return VerifyOrThrow(settings, source_path, renumbered_path, form, debug_lines_as_comments,
                             shown_path);
    } catch (const std::exception&) {
        // Not even the report fits: the file is not replaced, the run goes on.
        VerifyStepOutcome outcome;
        // The flags are set before the message, since they need no memory and must hold even if
        // the text cannot be stored.
        outcome.counts_as_error = true;
        outcome.warning = true;
        // Storing the text may allocate and throw again; the outcome then goes back without a
        // message.
        try {
            outcome.message = "Not verified: not enough memory for the compiler's report.";
        } catch (const std::exception&) {
        }
        return outcome;
    }
}

} // namespace vornel::verify
