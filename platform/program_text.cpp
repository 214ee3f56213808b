/*
 * Gives the program's arguments as strings and switches the console to UTF-8; on Windows the
 * arguments are converted from the wide command line, elsewhere argv is copied.
 */
#include "platform/program_text.h"

#ifdef _WIN32
#include "platform/path_text.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>
#endif

namespace vornel::platform {

std::vector<std::string> program_arguments(int argc, const char* const* argv) {
#ifdef _WIN32
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide != nullptr) {
        std::vector<std::string> arguments;
        for (int i = 0; i < count; ++i)
            arguments.push_back(to_utf8(wide[i]));
        // One block holds the whole array, so a single call frees it, after the copies are made.
        LocalFree(wide);
        return arguments;
    }
#endif
    return std::vector<std::string>(argv, argv + argc);
}

void use_utf8_console() {
#ifdef _WIN32
    SetConsoleOutputCP(CP_UTF8);
    SetConsoleCP(CP_UTF8);
#endif
}

} // namespace vornel::platform
