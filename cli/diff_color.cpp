/*
 * Turns the command line's colour choice into a fixed yes or no for the diff. Only `automatic`
 * looks at standard output, so a diff piped into a file comes out plain.
 */
#include "cli/diff_color.h"

#ifdef _WIN32
#include <io.h>
#include <stdio.h>
#else
#include <unistd.h>
#endif

namespace vornel::cli {

DiffColor DiffColorFor(ColorChoice choice) {
    switch (choice) {
    case ColorChoice::always:
        return DiffColor::always;
    case ColorChoice::never:
        return DiffColor::never;
    case ColorChoice::automatic:
        break;
    }
#ifdef _WIN32
    const bool terminal = _isatty(_fileno(stdout)) != 0;
#else
    const bool terminal = isatty(STDOUT_FILENO) != 0;
#endif
    return terminal ? DiffColor::always : DiffColor::never;
}

} // namespace vornel::cli
