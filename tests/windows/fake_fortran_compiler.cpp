// A stand-in Fortran compiler for the verifier's Windows tests, started by
// CreateProcess as gfortran would be.  It reads its arguments from the wide
// command line and acts as VORNEL_FAKE_FC says:
//   (unset)     checks that the folders after -I and -J exist and writes a
//               tree dump of the input into the module folder (-J):
//               the input's text without its digits and blanks, so that a
//               renumbering compiles to the same program; ends with status 1 when the
//               input cannot be opened
//   error       prints a gfortran-like error and ends with status 1
//   hang        never ends
//   hang-child  starts a copy of itself that never ends, writes that
//               process's id to the file VORNEL_FAKE_FC_CHILD names, and never
//               ends either
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>
#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

namespace {

std::wstring variable(const wchar_t* name) {
    wchar_t value[1024];
    const DWORD length = GetEnvironmentVariableW(name, value, 1024);
    return length > 0 && length < 1024 ? std::wstring(value, length) : std::wstring();
}

int start_hanging_child() {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    SetEnvironmentVariableW(L"VORNEL_FAKE_FC", L"hang");
    std::wstring command_line = L"child";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    if (!CreateProcessW(self, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &child))
        return 3;
    std::ofstream(variable(L"VORNEL_FAKE_FC_CHILD").c_str()) << child.dwProcessId;
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    Sleep(INFINITE);
    return 0;
}

} // namespace

int main() {
    const std::wstring mode = variable(L"VORNEL_FAKE_FC");
    if (mode == L"hang") {
        Sleep(INFINITE);
    }
    if (mode == L"hang-child")
        return start_hanging_child();
    if (mode == L"error") {
        std::printf("prog.f:2:6:\n\n    2 | GO TO\n      |      1\nError: Unclassifiable "
                    "statement at (1)\n");
        return 1;
    }

    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    // The folders after -I and -J must arrive whole, blanks and all.
    std::wstring module_folder;
    for (int i = 1; i + 1 < count; ++i) {
        const std::wstring option = arguments[i];
        if (option != L"-I" && option != L"-J")
            continue;
        const DWORD attributes = GetFileAttributesW(arguments[i + 1]);
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            std::printf("Fatal Error: no folder after %ls\n", option.c_str());
            return 1;
        }
        if (option == L"-J")
            module_folder = arguments[i + 1];
    }
    const std::wstring input = arguments[count - 1];
    std::ifstream in(input.c_str(), std::ios::binary);
    if (!in || module_folder.empty()) {
        std::printf("Fatal Error: cannot open the input file\n");
        return 1;
    }
    std::string dump;
    for (char c : std::string(std::istreambuf_iterator<char>(in), {}))
        if ((c < '0' || c > '9') && c != ' ')
            dump += c;
    std::ofstream((module_folder + L"\\unit.f.005t.original").c_str(), std::ios::binary) << dump;
    return 0;
}
