#include "batch/verify/run_program.h"

namespace vornel::verify {

// Not yet built on Windows: a CreateProcess version (with a job object for the
// time limit) belongs here.  Until then verification reports that no compiler
// could be started.
ProgramRun run_program(const std::vector<std::string>&, const std::string&,
                       std::chrono::milliseconds) {
    ProgramRun run;
    run.error = "starting a compiler is not supported on this platform";
    return run;
}

} // namespace vornel::verify
