// Runs the built vornel binary with a given text on standard input, as an
// editor or a pipeline would, keeping standard output and standard error
// apart.
#pragma once

#include "tests/cli/vornel_process.h"

#include <string>
#include <vector>

namespace vornel::cli::test {

// Starts VORNEL_EXE with `arguments` in `working_directory`, standard input
// reading `input`, and waits (at most a minute) for it to end.  `environment`
// entries ("NAME=value") are added to the test's own environment.
VornelResult RunVornelWithInput(const std::vector<std::string>& arguments,
                                const std::string& working_directory, const std::string& input,
                                const std::vector<std::string>& environment = {});

} // namespace vornel::cli::test
