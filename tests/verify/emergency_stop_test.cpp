// The emergency stop of a run that verifies on several jobs: every compiler
// group recorded is killed and every temporary folder recorded is removed,
// up to the places there are; a record beyond them is refused, not lost
// silently.  The stop is for a process about to end, so each case runs in a
// child process of its own and reports what it found wrong.
#include "verify/emergency_stop.h"
#include "verify/temp_folder.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vornel::verify {
namespace {

namespace fs = std::filesystem;

// Runs `check` in a child process; what it returns is the number of faults
// it found, each told on standard error.
int FaultsInChild(const std::function<int()>& check) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0)
        _exit(check());
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

int Fault(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    return 1;
}

// A child in a process group of its own that waits to be killed.
pid_t StartWaitingGroup() {
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        pause();
        _exit(0);
    }
    setpgid(pid, pid);
    return pid;
}

TEST(EmergencyStop, KillsEveryRecordedGroup) {
    EXPECT_EQ(FaultsInChild([] {
                  int faults = 0;
                  std::vector<pid_t> groups;
                  for (int i = 0; i < kProgramSlots; ++i) {
                      groups.push_back(StartWaitingGroup());
                      if (!record_running_group(groups.back()))
                          return Fault("no place for group " + std::to_string(i));
                  }
                  if (!is_running_group(groups.front()))
                      faults += Fault("a recorded group is not known");
                  const pid_t one_more = StartWaitingGroup();
                  if (record_running_group(one_more))
                      faults += Fault("a group beyond the places was recorded");
                  if (is_running_group(one_more))
                      faults += Fault("a group not recorded is known");
                  stop_programs_and_remove_temp_folders_now();
                  // Reaped by the stop, or killed and left to reap.
                  for (pid_t pid : groups) {
                      int status = 0;
                      if (waitpid(pid, &status, WNOHANG) == pid
                              ? !(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
                              : errno != ECHILD)
                          faults += Fault("group " + std::to_string(pid) + " not killed");
                  }
                  forget_running_group(groups.front());
                  if (is_running_group(groups.front()))
                      faults += Fault("a forgotten group is still known");
                  return faults;
              }),
              0);
}

TEST(EmergencyStop, RemovesEveryRecordedFolder) {
    const fs::path base =
        fs::temp_directory_path() / ("vornel-stop-test-" + std::to_string(getpid()));
    fs::create_directories(base);
    EXPECT_EQ(FaultsInChild([&base] {
                  int faults = 0;
                  std::vector<std::string> folders;
                  int last_place = -1;
                  for (int i = 0; i < kFolderSlots; ++i) {
                      const fs::path folder = base / std::to_string(i);
                      fs::create_directories(folder / "1");
                      std::ofstream(folder / "1" / "unit.f") << "      END\n";
                      folders.push_back(folder.string());
                      last_place = record_temp_folder(folders.back().c_str());
                      if (last_place < 0)
                          return Fault("no place for folder " + std::to_string(i));
                  }
                  const fs::path one_more = base / "one-more";
                  fs::create_directories(one_more);
                  if (record_temp_folder(one_more.string().c_str()) >= 0)
                      faults += Fault("a folder beyond the places was recorded");
                  forget_temp_folder(last_place);
                  if (record_temp_folder(one_more.string().c_str()) < 0)
                      faults += Fault("a place given back was not taken again");
                  stop_programs_and_remove_temp_folders_now();
                  for (std::size_t i = 0; i + 1 < folders.size(); ++i) {
                      if (fs::exists(folders[i]))
                          faults += Fault(folders[i] + " was not removed");
                  }
                  if (fs::exists(one_more))
                      faults += Fault("the folder recorded last was not removed");
                  if (!fs::exists(folders.back()))
                      faults += Fault("a forgotten folder was removed");
                  // A folder made while the stop runs removes itself.
                  TempFolder late("vornel-stop-test-");
                  if (late.ok())
                      faults += Fault("a folder was made after the stop began");
                  return faults;
              }),
              0);
    fs::remove_all(base);
}

// The work of a run done ahead: far more places than the compilers have;
// a scratch file goes with its hidden temporaries, and only a file that
// the run made: one standing before it was recorded, or forgotten since,
// stays, as do names that merely resemble a temporary's.
TEST(EmergencyStop, RemovesTheWorkDoneAhead) {
    const fs::path base =
        fs::temp_directory_path() / ("vornel-work-test-" + std::to_string(getpid()));
    fs::create_directories(base);
    EXPECT_EQ(FaultsInChild([&base] {
                  int faults = 0;
                  const auto touch = [](const fs::path& path) { std::ofstream(path) << "x\n"; };
                  std::vector<fs::path> made;
                  for (int i = 0; i < 3 * kFolderSlots; ++i) {
                      const fs::path scratch = base / ("p" + std::to_string(i) + ".f$$");
                      if (record_work_file(scratch.string().c_str()) < 0)
                          return Fault("no place for scratch file " + std::to_string(i));
                      touch(scratch);
                      made.push_back(scratch);
                  }
                  const fs::path temporary = base / ".p0.f$$.vornel-a1B2c3";
                  const fs::path look_alike = base / ".p0.f$$.vornel-a1B2c3d";
                  const fs::path other = base / ".q.f$$.vornel-a1B2c3";
                  for (const fs::path& path : {temporary, look_alike, other})
                      touch(path);
                  const fs::path standing = base / "standing.f$$";
                  touch(standing);
                  if (record_work_file(standing.string().c_str()) >= 0)
                      faults += Fault("a file standing before was recorded");
                  const fs::path forgotten = base / "forgotten.f$$";
                  forget_work_path(record_work_file(forgotten.string().c_str()));
                  touch(forgotten);
                  const fs::path log = base / "run.log";
                  const fs::path log_temporary = base / ".run.log.vornel-zzzzzz";
                  touch(log);
                  touch(log_temporary);
                  record_work_temporaries(log.string().c_str());
                  const fs::path folder = base / ".vornel-0123-0";
                  record_work_folder(folder.string().c_str());
                  fs::create_directories(folder / "7");
                  touch(folder / "7" / "a.f90");

                  stop_programs_and_remove_temp_folders_now();
                  for (const fs::path& gone : made)
                      if (fs::exists(gone))
                          faults += Fault(gone.string() + " was not removed");
                  for (const fs::path& gone : {temporary, log_temporary, folder})
                      if (fs::exists(gone))
                          faults += Fault(gone.string() + " was not removed");
                  for (const fs::path& kept : {look_alike, other, standing, forgotten, log})
                      if (!fs::exists(kept))
                          faults += Fault(kept.string() + " was removed");
                  return faults;
              }),
              0);
    fs::remove_all(base);
}

} // namespace
} // namespace vornel::verify
