/*
 * Checks how LookAhead schedules jobs ahead of the entry being taken, finishes them by their turn
 * and discards those a stopped run does not reach. Recorder supplies a Plan whose callbacks note
 * each step; a test then takes entries in rising order, may stop early, and compares the notes
 * with what the window and group size allow.
 */
#include "batch/look_ahead.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vornel::testing {
namespace {

// The thread id lets a test tell work done by the caller from work done by a worker.
struct CountedJob : StagedJob {
    int entry = 0;
    bool worked = false;
    std::thread::id worked_on;
};

// A look-ahead over `count` entries that notes what it schedules, works on
// and discards.
struct Recorder {
    std::vector<int> scheduled; // entries, in the order they were scheduled
    std::vector<int> discarded;
    std::vector<int> released;
    // Guards only `discarded`, which may be filled from several threads. The other two lists are
    // written without a lock and rely on their callbacks running on the run's thread.
    std::mutex mutex;

    LookAhead<CountedJob>::Plan Plan(int count, int group_size, int window) {
        LookAhead<CountedJob>::Plan plan;
        plan.count = count;
        plan.group_size = group_size;
        plan.window = window;
        plan.schedule = [this](int i) {
            scheduled.push_back(i);
            auto job = std::make_unique<CountedJob>();
            job->entry = i;
            // The job moves to the look-ahead together with its work. Moving the unique_ptr
            // changes the owner but not the address, so the work can keep this plain pointer.
            CountedJob* staged = job.get();
            return LookAhead<CountedJob>::Scheduled{std::move(job), [staged](int) {
                                                        staged->worked = true;
                                                        staged->worked_on =
                                                            std::this_thread::get_id();
                                                    }};
        };
        plan.discard = [this](CountedJob& job) {
            std::lock_guard<std::mutex> lock(mutex);
            discarded.push_back(job.entry);
        };
        plan.released = [this](CountedJob& job) { released.push_back(job.entry); };
        return plan;
    }
};

TEST(LookAhead, TakesEveryJobFinishedInListOrderWithinItsWindow) {
    // With 0 workers there is no extra thread, yet Take must still hand back finished jobs.
    for (const int workers : {0, 1, 3}) {
        SCOPED_TRACE(workers);
        Recorder recorder;
        LookAhead<CountedJob> ahead(workers, recorder.Plan(20, 2, 4));
        for (int i = 0; i < 20; ++i) {
            CountedJob* job = ahead.Take(i);
            ASSERT_NE(job, nullptr);
            EXPECT_EQ(job->entry, i);
            EXPECT_TRUE(job->done.load());
            EXPECT_TRUE(job->worked);
            // Scheduled in list order, never more than the window (rounded
            // up to a whole task) past the entry taken.
            EXPECT_TRUE(std::is_sorted(recorder.scheduled.begin(), recorder.scheduled.end()));
            // With window 4 and tasks of 2, taking entry 0 reaches entry 4, whose task also holds
            // entry 5; hence the extra 1.
            EXPECT_LE(recorder.scheduled.back(), i + 4 + 1);
        }
        EXPECT_EQ(recorder.scheduled.size(), 20u);
        EXPECT_TRUE(recorder.discarded.empty());
    }
}

TEST(LookAhead, StopDiscardsWhatTheRunDoesNotReach) {
    for (const bool discard_current : {false, true}) {
        SCOPED_TRACE(discard_current);
        Recorder recorder;
        // Tasks of one entry and a window of 3: taking entry 1 schedules up to entry 4, so entries
        // 5 to 9 are not begun and must not show up as discarded.
        LookAhead<CountedJob>::Plan plan = recorder.Plan(10, 1, 3);
        plan.discard_current_at_end = discard_current;
        LookAhead<CountedJob> ahead(2, std::move(plan));
        ahead.Take(0);
        CountedJob* current = ahead.Take(1);
        ASSERT_NE(current, nullptr);
        ahead.Stop();
        EXPECT_TRUE(ahead.abandoned());
        // Sorted in a copy, as the order of discarding is not part of what is promised.
        std::vector<int> discarded = recorder.discarded;
        std::sort(discarded.begin(), discarded.end());
        // Entries 2 to 4 were scheduled ahead; the current one goes too when asked.
        EXPECT_EQ(discarded,
                  discard_current ? (std::vector<int>{1, 2, 3, 4}) : (std::vector<int>{2, 3, 4}));
        // The current entry is released in both cases, whether or not it is discarded as well.
        EXPECT_EQ(recorder.released, (std::vector<int>{0, 1}));
        ahead.Stop(); // a second stop does nothing more
        EXPECT_EQ(recorder.discarded.size(), discarded.size());
    }
}

TEST(LookAhead, WorkAtTurnRunsOnTheRunsThreadOnlyAtTheTurn) {
    Recorder recorder;
    LookAhead<CountedJob>::Plan plan = recorder.Plan(6, 1, 2);
    plan.work_at_turn = true;
    LookAhead<CountedJob> ahead(0, std::move(plan));
    CountedJob* first = ahead.Take(0);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->worked);
    EXPECT_EQ(first->worked_on, std::this_thread::get_id());
    // Entries 1 and 2 are scheduled (taken from the list) but not worked on yet.
    EXPECT_EQ(recorder.scheduled, (std::vector<int>{0, 1, 2}));
    CountedJob* second = ahead.Take(1);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->worked);
    // Moving on by one entry moves the window by one and adds just entry 3.
    EXPECT_EQ(recorder.scheduled, (std::vector<int>{0, 1, 2, 3}));
}

} // namespace
} // namespace vornel::testing
