// A file renumbered ahead of its turn on a worker that runs out of memory:
// whichever allocation fails, the worker's part ends without an exception
// and leaves the job for its turn, which renumbers the file anew.  A binary
// of its own: it replaces the global operator new.
#include "batch/staged_renumbering.h"
#include "renumber/result_codes.h"
#include "support/failing_allocations.h"
#include "support/files.h"
#include "support/temp_folder.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <new>
#include <string>

namespace vornel {
namespace {

using test_support::allocations_left;

namespace fs = std::filesystem;

TEST(StagedRenumberingOutOfMemory, WorkerThatRunsOutOfMemoryLeavesTheJobForItsTurn) {
    test_support::TempFolder root;
    const fs::path source = root / "prog.f";
    const fs::path dest = root / "dest";
    fs::create_directories(dest);
    ASSERT_TRUE(test_support::write_file(source, "      PROGRAM P\n"
                                                 "    5 CONTINUE\n"
                                                 "      GOTO 5\n"
                                                 "      END\n"));
    StagingSettings settings;
    settings.destination_folder = dest.string() + "/";
    bool completed = false;
    int failed_jobs = 0;
    for (long allowed = 0; allowed < 4000 && !completed; allowed += 1 + allowed / 16) {
        SCOPED_TRACE("allocations allowed: " + std::to_string(allowed));
        {
            RenumberingWorker worker(settings.renumbering);
            for (int f = 0; f < RenumberingWorker::kStagingFolders; ++f)
                worker.staging[f].path = (dest / (".w-" + std::to_string(f) + "/")).string();
            StagedRenumbering job;
            job.source_path = source.string();
            job.parts = platform::split_path(job.source_path);
            job.log_path = (root / "renumber.log").string();
            job.output_path = (dest / "prog.f").string();
            job.output_absent_at_start = true;
            allocations_left.store(allowed);
            bool threw = false;
            try {
                StageRenumbering(job, settings, worker, 0, 0);
            } catch (...) {
                threw = true;
            }
            allocations_left.store(-1);
            // (The scheduler marks the job done once this returns.)
            EXPECT_FALSE(threw);
            if (job.at_turn) {
                ++failed_jobs;
                EXPECT_TRUE(job.staged_output.empty()) << job.staged_output;
            } else {
                EXPECT_EQ(job.result, RENUMBER_OK);
                completed = job.result == RENUMBER_OK;
                EXPECT_TRUE(fs::exists(job.staged_output)) << job.staged_output;
                DiscardStagedRenumbering(job);
            }
        }
        for (int f = 0; f < RenumberingWorker::kStagingFolders; ++f)
            fs::remove_all(dest / (".w-" + std::to_string(f)));
    }
    EXPECT_TRUE(completed) << "the job never had memory enough";
    EXPECT_GT(failed_jobs, 0) << "no allocation of the job was made to fail";
}

} // namespace
} // namespace vornel
