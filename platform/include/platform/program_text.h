// The program's arguments and console as UTF-8 text, the encoding of every
// name the program holds.  On Windows the arguments are taken from the wide
// command line (argv would hold them in the ANSI code page, where names
// outside it are lost) and the console is switched to UTF-8; elsewhere the
// arguments are argv as it is.
#pragma once

#include <string>
#include <vector>

namespace vornel::platform {

std::vector<std::string> program_arguments(int argc, const char* const* argv);

// Makes the console, when there is one, read and show UTF-8.
void use_utf8_console();

} // namespace vornel::platform
