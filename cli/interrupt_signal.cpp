#include "cli/interrupt_signal.h"

#include "platform/program_text.h"
#include "verify/emergency_stop.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace vornel::cli {

namespace {

// 0: no press outstanding; 1: a press noted; 2: taken, its question pending.
volatile std::sig_atomic_t presses = 0;

// The names of the swap in progress, read by the handler only while armed.
struct SwapGuard {
    // Guards the three strings: they may be read in a handler only while this is 1.
    volatile std::sig_atomic_t armed = 0;
    std::string source;
    std::string old_copy;
    std::string renumbered;
};
SwapGuard swap_guard;

constexpr char kFirstNote[] =
    "\nInterrupt: the run stops after the current file (Ctrl-C again ends at once).\n";
constexpr char kSecondNote[] = "\nInterrupted.\n";

void WriteNote(const char* text, std::size_t length) {
#ifdef _WIN32
    (void)_write(2, text, static_cast<unsigned>(length));
#else
    (void)!write(STDERR_FILENO, text, length);
#endif
}

#ifdef _WIN32
// The console's code pages before the run switched it to UTF-8; 0 when the
// process has no console.  The console belongs to the window the user typed
// into, so what the run changed in it is put back at every end.
volatile UINT saved_input_page = 0;
volatile UINT saved_output_page = 0;

void RestoreConsoleCodePages() {
    if (saved_output_page != 0)
        SetConsoleOutputCP(saved_output_page);
    if (saved_input_page != 0)
        SetConsoleCP(saved_input_page);
}

extern "C" void RestoreConsoleCodePagesAtExit() {
    RestoreConsoleCodePages();
}
#endif

bool Exists(const char* path) {
#ifdef _WIN32
    return _access(path, 0) == 0;
#else
    return access(path, F_OK) == 0;
#endif
}

// Called from signal handlers, so it takes just the stored character pointers and builds no new
// strings.
void CompleteHalfDoneSwap() {
    if (!swap_guard.armed) {
        return;
    }
    const char* source = swap_guard.source.c_str();
    const char* renumbered = swap_guard.renumbered.c_str();
    // A missing source with both other files present means the swap stopped between its two
    // renames. If the source exists, nothing is touched, since a rename could overwrite it.
    if (!Exists(source) && Exists(swap_guard.old_copy.c_str()) && Exists(renumbered)) {
        (void)std::rename(renumbered, source);
    }
}

extern "C" void OnInterrupt(int signal_number) {
    if (presses == 0) {
        presses = 1;
        WriteNote(kFirstNote, sizeof kFirstNote - 1);
#ifdef _WIN32
        std::signal(SIGINT, OnInterrupt); // Windows resets the handler on delivery
#endif
        return;
    }
    WriteNote(kSecondNote, sizeof kSecondNote - 1);
    CompleteHalfDoneSwap();
    verify::stop_programs_and_remove_temp_folders_now();
#ifdef _WIN32
    RestoreConsoleCodePages(); // _Exit runs no atexit handler
    (void)signal_number;
    std::_Exit(130);
#else
    // End as killed by SIGINT, so that a calling shell sees the interrupt.
    std::signal(signal_number, SIG_DFL);
    sigset_t unblocked;
    sigemptyset(&unblocked);
    sigaddset(&unblocked, signal_number);
    sigprocmask(SIG_UNBLOCK, &unblocked, nullptr);
    std::raise(signal_number);
    std::_Exit(130);
#endif
}

// SIGTERM, SIGHUP and SIGPIPE (on Windows SIGTERM and SIGBREAK) end the
// process at once, as a second Ctrl-C does.
extern "C" void OnTermination(int signal_number) {
    CompleteHalfDoneSwap();
    verify::stop_programs_and_remove_temp_folders_now();
    std::signal(signal_number, SIG_DFL);
#ifdef _WIN32
    RestoreConsoleCodePages(); // the default action ends without atexit handlers
#else
    sigset_t unblocked;
    sigemptyset(&unblocked);
    sigaddset(&unblocked, signal_number);
    sigprocmask(SIG_UNBLOCK, &unblocked, nullptr);
#endif
    std::raise(signal_number);
    std::_Exit(128 + signal_number);
}

#ifdef _WIN32
// The console closed, the user logging off or the system shutting down end
// the process once this returns, as SIGHUP does elsewhere: what the run has
// in progress is cleaned up first.  Ctrl-C and Ctrl-Break go on to the C
// library, which raises SIGINT and SIGBREAK.
BOOL WINAPI OnConsoleEnd(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT)
        return FALSE;
    CompleteHalfDoneSwap();
    verify::stop_programs_and_remove_temp_folders_now();
    RestoreConsoleCodePages();
    return FALSE;
}

// Registered before the run's own handlers, so called after them: until
// those are installed (while the command line is read) any console event
// ends the process with the code pages put back; later it sees the events
// that nothing before it took.
BOOL WINAPI RestoreOnConsoleEvent(DWORD) {
    RestoreConsoleCodePages();
    return FALSE;
}
#endif

} // namespace

void UseUtf8ConsoleForTheRun() {
#ifdef _WIN32
    saved_input_page = GetConsoleCP();
    saved_output_page = GetConsoleOutputCP();
    if (saved_input_page != 0 || saved_output_page != 0) {
        std::atexit(RestoreConsoleCodePagesAtExit);
        SetConsoleCtrlHandler(RestoreOnConsoleEvent, TRUE);
    }
#endif
    platform::use_utf8_console();
}

void InstallInterruptHandler() {
#ifdef _WIN32
    std::signal(SIGINT, OnInterrupt);
#else
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART; // a question being answered keeps reading its line
    sigaction(SIGINT, &action, nullptr);
    struct sigaction termination {};
    termination.sa_handler = OnTermination;
    sigemptyset(&termination.sa_mask);
    sigaction(SIGTERM, &termination, nullptr);
    sigaction(SIGHUP, &termination, nullptr);
    // A reader of standard output that has gone (`| head`) ends the run as
    // cleanly, by the same signal.
    sigaction(SIGPIPE, &termination, nullptr);
#endif
#ifdef _WIN32
    std::signal(SIGTERM, OnTermination);
    std::signal(SIGBREAK, OnTermination); // Ctrl-Break ends the run at once
    SetConsoleCtrlHandler(OnConsoleEnd, TRUE);
#endif
}

bool TakeInterruptRequest() {
    // One press yields one request: at 2 it has already been taken, and at 0 there is none.
    if (presses != 1) {
        return false;
    }
    presses = 2;
    return true;
}

void SettleInterruptRequest() {
    presses = 0;
}

void ArmInPlaceSwapGuard(const std::string& source, const std::string& old_copy,
                         const std::string& renumbered) {
    // Disarms first, so a signal that arrives during the assignments finds the guard off instead
    // of half-changed strings. The fences keep the compiler from moving the assignments past
    // either write of the flag.
    swap_guard.armed = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    swap_guard.source = source;
    swap_guard.old_copy = old_copy;
    swap_guard.renumbered = renumbered;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    swap_guard.armed = 1;
}

void DisarmInPlaceSwapGuard() {
    // The names stay stored, but the handlers ignore them from here on.
    swap_guard.armed = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

} // namespace vornel::cli
