/*
 * Runs one program through the Win32 API and waits for it in short slices, watching the time limit
 * and the abandon flag. The arguments are joined into one quoted command line, and the standard
 * handles lead to NUL and the output file. The process is created suspended so that it can be put
 * into a job object before it runs; the job is then the means to end it together with its
 * children.
 */
#include "platform/path_text.h"
#include "verify/run_program.h"

#include <string>
#include <windows.h>

namespace vornel::verify {
namespace {

// One argument as the C runtime's command-line parser reads it back:
// quoted when it holds a blank or a quote, backslashes doubled before a quote.
void append_argument(std::string& command_line, const std::string& argument) {
    if (!command_line.empty())
        command_line += ' ';
    // An empty argument has to take the quoted way, where it becomes a pair of quotes instead of
    // vanishing. Backslashes alone need no quoting: C:\src\a.f is copied as it is.
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
        command_line += argument;
        return;
    }
    command_line += '"';
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            // Before a quote, n backslashes become 2n+1: one backslash and a quote are written as
            // three backslashes and a quote, which read back as the original two characters.
            // Before other characters backslashes are literal and keep their number.
            command_line.append(backslashes * 2 + 1, '\\');
        } else {
            command_line.append(backslashes, '\\');
        }
        backslashes = 0;
        command_line += c;
    }
    // These come right before the closing quote, which a single backslash would escape.
    command_line.append(backslashes * 2, '\\');
    command_line += '"';
}

std::string last_error_text() {
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the call store the address of a new buffer here, hence
    // the cast; LocalFree releases it and accepts null.
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, GetLastError(), 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string result = length > 0 && text != nullptr ? std::string(text, length) : "error";
    LocalFree(text);
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r'))
        result.pop_back();
    return result;
}

// Closes its handle at the end of the scope; a copy would close it a second time. Both failure
// values are checked, as CreateFileW returns INVALID_HANDLE_VALUE and CreateJobObjectW returns
// null.
class Handle {
public:
    explicit Handle(HANDLE handle = nullptr) : handle_(handle) {}
    ~Handle() {
        if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

} // namespace

ProgramRun run_program(const std::vector<std::string>& arguments, const std::string& output_path,
                       std::chrono::milliseconds time_limit, const std::atomic<bool>* abandon) {
    ProgramRun run;
    if (arguments.empty()) {
        run.error = "no program given";
        return run;
    }
    // Makes the two file handles inheritable, which the child needs to use them. The job handle is
    // created without this, so that no child holds the job open.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Handle output(CreateFileW(platform::to_wide(output_path).c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ, &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr));
    Handle input(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    // A job object holds the compiler driver and every pass it starts, so
    // that the time limit stops them all.
    Handle job(CreateJobObjectW(nullptr, nullptr));
    if (!output.valid() || !input.valid() || !job.valid()) {
        run.error = last_error_text();
        return run;
    }
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    // This covers the normal return too: background children still in the job end when its handle
    // goes out of scope.
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);

    std::string command_line;
    for (const std::string& argument : arguments)
        append_argument(command_line, argument);

    // The wide call, so that a compiler or file name outside the ANSI code
    // page reaches the program unchanged.
    std::wstring wide_command_line = platform::to_wide(command_line);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.get();
    startup.hStdOutput = output.get();
    startup.hStdError = output.get();
    PROCESS_INFORMATION process{};
    // The program is named by its absolute path; the search path is not used.
    if (!CreateProcessW(platform::to_wide(arguments[0]).c_str(), wide_command_line.data(), nullptr,
                        nullptr, TRUE, CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, &process)) {
        run.error = last_error_text();
        return run;
    }
    Handle process_handle(process.hProcess);
    Handle thread_handle(process.hThread);
    // Has to come before ResumeThread: a program already running could start a child outside the
    // job.
    AssignProcessToJobObject(job.get(), process.hProcess);
    ResumeThread(process.hThread);

    // In slices, so that an abandoned program is not waited for.
    const auto deadline = std::chrono::steady_clock::now() + time_limit;
    DWORD wait = WAIT_TIMEOUT;
    bool abandoned = false;
    // After a successful wait the flag is no longer read, so a program that has ended counts as
    // exited even if abandon turns true by then.
    while (wait == WAIT_TIMEOUT && !(abandoned = abandon != nullptr && abandon->load())) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        // A limit of 120 ms is waited for in slices of about 50, 50 and 20 ms, and the flag is
        // looked at between them.
        wait = WaitForSingleObject(process.hProcess,
                                   static_cast<DWORD>(std::min<long long>(left.count(), 50)));
    }
    if (wait == WAIT_OBJECT_0) {
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        run.status = ProgramRun::Status::exited;
        // Codes with the top bit set come out negative: 0xC0000005 gives -1073741819.
        run.exit_code = static_cast<int>(code);
        return run;
    }
    TerminateJobObject(job.get(), 1);
    // Termination may still be under way when the call above returns; waiting here lets the
    // program end before the caller turns to the output file.
    WaitForSingleObject(process.hProcess, INFINITE);
    run.status = abandoned ? ProgramRun::Status::abandoned : ProgramRun::Status::timed_out;
    return run;
}

} // namespace vornel::verify
