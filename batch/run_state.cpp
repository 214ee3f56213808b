#include "batch/run_state.h"

#include "batch/leading_number.h"

#include <utility>

namespace vornel {

bool run_active = false;
bool interrupt_requested = false;
std::string destination_folder;
RunOutcome last_run_outcome;

namespace {

constexpr int kMaxLabelsWithoutArgument = 1000;
constexpr int kMaxLabelsForUnreadableArgument = 50;

std::optional<std::string>& first_program_argument() {
    static std::optional<std::string> argument;
    return argument;
}

} // namespace

void SetFirstProgramArgument(std::optional<std::string> argument) {
    first_program_argument() = std::move(argument);
}

int MaxLabelsFromFirstArgument() {
    const std::optional<std::string>& argument = first_program_argument();
    if (!argument)
        return kMaxLabelsWithoutArgument;
    std::string_view rest = *argument;
    if (!rest.empty())
        rest.remove_prefix(1);
    int value = LeadingNumber(rest);
    return value > 0 ? value : kMaxLabelsForUnreadableArgument;
}

} // namespace vornel
