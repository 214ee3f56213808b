// vornel.exe switches the console it shares with the user's shell to UTF-8
// for its run: afterwards the console's input and output code pages are as
// they were, whether the run ended by itself or by Ctrl-C.
// Each test runs again in a process with a console of its own (without a
// window, which wine gives where it has no display), shared with vornel.exe,
// so that neither the code pages nor the Ctrl-C reach the console of whoever
// runs the tests.
#include "tests/windows/windows_test_support.h"

#include <gtest/gtest.h>
#include <thread>

namespace vornel::windows_test {
namespace {

using namespace std::chrono_literals;

constexpr UINT kInputPage = 437;
constexpr UINT kOutputPage = 850;

// The test's own Ctrl-C, sent to the whole console, leaves the test running
// (a handler is not inherited by vornel.exe, unlike SetConsoleCtrlHandler(NULL)).
BOOL WINAPI ignore_event(DWORD event) {
    return event == CTRL_C_EVENT;
}

constexpr const wchar_t* kOwnConsole = L"VORNEL_TEST_OWN_CONSOLE";

bool in_own_console() {
    return GetEnvironmentVariableW(kOwnConsole, nullptr, 0) != 0;
}

// Runs the current test in a new process with a console of its own and
// expects it to pass.
void run_in_own_console() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::wstring filter =
        platform::to_wide(std::string(test->test_suite_name()) + "." + test->name());
    TempFolder capture("vornel-console-capture-");
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const fs::path output_file = capture.path() / "output.txt";
    const HANDLE output = CreateFileW(output_file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(output, INVALID_HANDLE_VALUE);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = output;
    startup.hStdError = output;
    std::wstring self(MAX_PATH, L'\0');
    self.resize(GetModuleFileNameW(nullptr, self.data(), DWORD(self.size())));
    std::wstring command = L"\"" + self + L"\" --gtest_filter=" + filter;
    PROCESS_INFORMATION process{};
    SetEnvironmentVariableW(kOwnConsole, L"1");
    const BOOL started = CreateProcessW(self.c_str(), command.data(), nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process);
    SetEnvironmentVariableW(kOwnConsole, nullptr);
    CloseHandle(output);
    ASSERT_TRUE(started) << GetLastError();
    DWORD code = 1;
    if (WaitForSingleObject(process.hProcess, 120000) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &code);
    else
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    EXPECT_EQ(code, 0u) << read_file(output_file);
}

class WindowsConsoleCodePagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!in_own_console())
            return;
        ASSERT_NE(GetConsoleOutputCP(), 0u) << "the test's process has no console";
        saved_input_ = GetConsoleCP();
        saved_output_ = GetConsoleOutputCP();
        ASSERT_TRUE(SetConsoleCP(kInputPage));
        ASSERT_TRUE(SetConsoleOutputCP(kOutputPage));
        write_file(root_.path() / "a.f", "      GO TO 10\n   10 CONTINUE\n      END\n");
        fs::create_directory(root_.path() / "out");
    }
    void TearDown() override {
        if (!in_own_console())
            return;
        SetConsoleCtrlHandler(ignore_event, FALSE);
        SetConsoleCP(saved_input_);
        SetConsoleOutputCP(saved_output_);
        close_handles();
    }

    void close_handles() {
        for (HANDLE* handle : {&process_.hProcess, &process_.hThread, &input_, &output_}) {
            if (*handle != nullptr)
                CloseHandle(*handle);
            *handle = nullptr;
        }
    }

    // Starts vornel.exe in the test's console (no window or console of its
    // own), its standard input a pipe that the test holds open, its output
    // thrown away.
    void start_vornel(const std::wstring& arguments) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE read_end = nullptr;
        ASSERT_TRUE(CreatePipe(&read_end, &input_, &inherit, 0));
        SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
        output_ = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                              OPEN_EXISTING, 0, nullptr);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = read_end;
        startup.hStdOutput = output_;
        startup.hStdError = output_;
        const std::wstring program = (program_folder() / "vornel.exe").wstring();
        std::wstring command = L"\"" + program + L"\" " + arguments;
        const std::wstring folder = root_.path().wstring();
        const BOOL started = CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE,
                                            0, nullptr, folder.c_str(), &startup, &process_);
        CloseHandle(read_end);
        ASSERT_TRUE(started) << GetLastError();
    }

    // vornel's exit code once it has ended; -1 when it is still running.
    DWORD wait_for_vornel() {
        if (WaitForSingleObject(process_.hProcess, 30000) != WAIT_OBJECT_0) {
            TerminateProcess(process_.hProcess, 1);
            return DWORD(-1);
        }
        DWORD code = 0;
        GetExitCodeProcess(process_.hProcess, &code);
        return code;
    }

    // Waits until the run has switched the console to UTF-8 and gone on to
    // read its standard input.
    void wait_for_utf8() {
        for (int k = 0; k < 200 && GetConsoleOutputCP() != CP_UTF8; ++k)
            std::this_thread::sleep_for(50ms);
        ASSERT_EQ(GetConsoleOutputCP(), UINT(CP_UTF8)) << "vornel never switched the console";
        std::this_thread::sleep_for(500ms);
    }

    void expect_pages_restored() {
        EXPECT_EQ(GetConsoleCP(), kInputPage);
        EXPECT_EQ(GetConsoleOutputCP(), kOutputPage);
    }

    TempFolder root_{"vornel-console-"};
    PROCESS_INFORMATION process_{};
    HANDLE input_ = nullptr;
    HANDLE output_ = nullptr;
    UINT saved_input_ = 0;
    UINT saved_output_ = 0;
};

TEST_F(WindowsConsoleCodePagesTest, RestoredWhenTheRunEnds) {
    if (!in_own_console())
        return run_in_own_console();
    for (const wchar_t* arguments : {L"renumber --dest out a.f", L"renumber missing.f"}) {
        SCOPED_TRACE(platform::to_utf8(arguments));
        start_vornel(arguments);
        EXPECT_NE(wait_for_vornel(), DWORD(-1));
        expect_pages_restored();
        close_handles();
    }
    EXPECT_TRUE(fs::exists(root_.path() / "out" / "a.f"));
}

TEST_F(WindowsConsoleCodePagesTest, RestoredAfterCtrlCTwice) {
    if (!in_own_console())
        return run_in_own_console();
    start_vornel(L"renumber -"); // reads standard input until the test closes it
    wait_for_utf8();
    ASSERT_TRUE(SetConsoleCtrlHandler(ignore_event, TRUE));
    ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
    EXPECT_EQ(wait_for_vornel(), 130u); // the second press ends the run at once
    expect_pages_restored();
}

} // namespace
} // namespace vornel::windows_test
