/*
 * Decides whether a diff is coloured. A forced choice wins at once; the automatic one depends on
 * stdout and two environment variables, which the shorter overload collects and passes to the
 * longer one.
 */
#include "cli/diff_color.h"

#include <cstdlib>
#include <string_view>

#ifdef _WIN32
#include <io.h>
#include <stdio.h>
#else
#include <unistd.h>
#endif

namespace vornel::cli {

DiffColor DiffColorFor(ColorChoice choice, bool stdout_is_terminal, const char* no_color,
                       const char* term) {
    switch (choice) {
    case ColorChoice::always:
        return DiffColor::always;
    case ColorChoice::never:
        return DiffColor::never;
    case ColorChoice::automatic:
        break;
    }
    // An empty NO_COLOR counts the same as an unset one.
    const bool colour_refused = no_color != nullptr && *no_color != '\0';
    const bool dumb_terminal = term != nullptr && std::string_view(term) == "dumb";
    // An unset TERM does not prevent colour; only the exact value "dumb" does.
    return stdout_is_terminal && !colour_refused && !dumb_terminal ? DiffColor::always
                                                                   : DiffColor::never;
}

DiffColor DiffColorFor(ColorChoice choice) {
#ifdef _WIN32
    const bool terminal = _isatty(_fileno(stdout)) != 0;
#else
    const bool terminal = isatty(STDOUT_FILENO) != 0;
#endif
    return DiffColorFor(choice, terminal, std::getenv("NO_COLOR"), std::getenv("TERM"));
}

} // namespace vornel::cli
