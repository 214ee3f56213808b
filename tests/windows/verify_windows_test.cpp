// The verifier on Windows: the compiler started by CreateProcess from a
// quoted wide command line, its output captured, its time limit kept and
// every process it starts ended with it through the job object.  The
// compiler is a test program built for Windows (fake_fortran_compiler.cpp).
#include "tests/windows/windows_test_support.h"
#include "verify/verify_renumbering.h"

#include <gtest/gtest.h>

namespace vornel::windows_test {
namespace {

using namespace std::chrono_literals;
using verify::verify_renumbering;
using verify::VerifyReport;
using verify::VerifyResult;

// Sets an environment variable for the test's life (the compiler inherits it).
class ScopedVariable {
public:
    ScopedVariable(const wchar_t* name, const std::wstring& value) : name_(name) {
        SetEnvironmentVariableW(name, value.c_str());
    }
    ~ScopedVariable() { SetEnvironmentVariableW(name_, nullptr); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const wchar_t* name_;
};

class WindowsVerifyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Blanks and a name outside the ANSI code page in every path the
        // compiler is given.
        folder_ = root_.path() / path_of("with blanks \xce\xa9");
        fs::create_directory(folder_);
        write_file(folder_ / "prog.f", "      GO TO 10\n   10 CONTINUE\n      END\n");
        options_.compiler = utf8(program_folder() / "fake_fortran_compiler.exe");
        options_.time_limit = 60s;
    }
    VerifyReport verify(const std::string& renumbered_text) {
        write_file(folder_ / "prog.f$$", renumbered_text);
        return verify_renumbering(utf8(folder_ / "prog.f"), utf8(folder_ / "prog.f$$"), FIXED_FORM,
                                  true, options_);
    }

    TempFolder root_{"vornel-verify-windows-"};
    fs::path folder_;
    verify::VerifyOptions options_;
};

TEST_F(WindowsVerifyTest, SameAndDifferentPrograms) {
    const VerifyReport same = verify("      GO TO 100\n  100 CONTINUE\n      END\n");
    EXPECT_EQ(same.result, VerifyResult::equal) << same.summary << same.error_line;
    EXPECT_EQ(same.compiler, options_.compiler);

    const VerifyReport different = verify("      GO TO 100\n  100 STOP\n      END\n");
    EXPECT_EQ(different.result, VerifyResult::different) << different.summary;
}

TEST_F(WindowsVerifyTest, CompilerErrorIsCapturedAndTheSourceNotCompilable) {
    ScopedVariable mode(L"VORNEL_FAKE_FC", L"error");
    const VerifyReport report = verify("      GO TO 100\n  100 CONTINUE\n      END\n");
    EXPECT_EQ(report.result, VerifyResult::source_not_compilable);
    EXPECT_EQ(report.error_line, "prog.f:2:6: Error: Unclassifiable statement at (1)");
    EXPECT_NE(report.compiler_output.find("    2 | GO TO"), std::string::npos);
}

TEST_F(WindowsVerifyTest, TimeLimitStopsTheCompilerAndEveryProcessItStarted) {
    ScopedVariable mode(L"VORNEL_FAKE_FC", L"hang-child");
    const fs::path child_file = root_ / "child.txt";
    ScopedVariable child_variable(L"VORNEL_FAKE_FC_CHILD", child_file.wstring());
    options_.time_limit = 2000ms;
    const auto start = std::chrono::steady_clock::now();
    const VerifyReport report = verify("      GO TO 100\n  100 CONTINUE\n      END\n");
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(report.result, VerifyResult::source_not_compilable);
    EXPECT_EQ(report.summary, "The compiler did not finish on the source.");
    EXPECT_EQ(report.error_line, "The compiler was stopped after 2 seconds.");
    EXPECT_LT(elapsed, 20s);

    const DWORD child_id = DWORD(std::stoul("0" + read_file(child_file)));
    ASSERT_NE(child_id, 0u) << "the compiler started no child";
    HANDLE child = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, child_id);
    if (child != nullptr) {
        const bool ended = WaitForSingleObject(child, 5000) == WAIT_OBJECT_0;
        if (!ended)
            TerminateProcess(child, 1);
        CloseHandle(child);
        EXPECT_TRUE(ended) << "the compiler's child outlived the time limit";
    }
}

// vornel renumber --verify: the renumbered file replaces the source only
// after the compiler found the same program; the log says so.
TEST_F(WindowsVerifyTest, ConsoleRunVerifiesBeforeReplacing) {
    const VornelRun run = run_vornel(
        {"renumber", "--yes", "--verify", "--compiler", options_.compiler, "prog.f"}, folder_);
    ASSERT_EQ(run.error, "");
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(read_file(folder_ / "prog.f"), "      GO TO 100\n  100 CONTINUE\n      END\n");
    const std::string log = read_file(folder_ / "$_ERROR_$.log");
    EXPECT_NE(log.find("*** Verified with " + options_.compiler + ": "), std::string::npos) << log;

    ScopedVariable mode(L"VORNEL_FAKE_FC", L"error");
    write_file(folder_ / "other.f", "      GO TO 10\n   10 CONTINUE\n      END\n");
    const VornelRun refused = run_vornel(
        {"renumber", "--yes", "--verify", "--compiler", options_.compiler, "other.f"}, folder_);
    EXPECT_NE(refused.exit_code, 0) << refused.output;
    EXPECT_EQ(read_file(folder_ / "other.f"), "      GO TO 10\n   10 CONTINUE\n      END\n");
}

} // namespace
} // namespace vornel::windows_test
