// The files after the current one of a run on several jobs, worked on ahead
// on worker threads, whichever engine the run drives.  The run takes each
// file's job in list order at its turn and acts on it as on a file worked on
// at its turn: jobs are scheduled (made and given their worker's part) in
// list order on the run's thread, a few files to a task so that a worker
// woken for a task works on several, and a window of files ahead of the
// current one.  What was done ahead for files the run never reaches (a
// cancel, an interrupt) is discarded again.
#pragma once

#include "batch/job_pool.h"
#include "platform/platform_path.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace vornel {

// What every engine's job done ahead has: the file, its form, whether it
// is left to the file's turn after all, and whether the run took its
// results over.
struct StagedJob {
    // Set when the job is scheduled.
    std::string source_path;
    platform::PathParts parts;
    int form = 0;
    // Set when the file depends on an earlier file of the list (or its
    // outputs), or its job could not be done ahead: the run works on it at
    // its turn in the ordinary way.
    bool at_turn = false;
    // Set at its turn when the run took the job's results over; a job not
    // taken over is discarded.
    bool taken_over = false;
    // Set once the worker's part is over.
    std::atomic<bool> done{false};
};

template <typename Job> class LookAhead {
public:
    // A job as scheduled, and its worker's part (run on a worker thread
    // with the worker's number); no job for an entry with nothing to do
    // ahead.
    struct Scheduled {
        std::unique_ptr<Job> job;
        std::function<void(int worker)> work;
    };

    struct Plan {
        int count = 0;      // entries of the list
        int group_size = 1; // entries in one task
        int window = 0;     // entries scheduled ahead of the current one
        // While the current job is still running, entries are scheduled a
        // task at a time up to this far past the current one: the
        // scheduling later turns would do is done in the wait.
        int reach_while_waiting = 0;
        // Makes entry i's job, in list order, on the run's thread.
        std::function<Scheduled(int entry)> schedule;
        // Removes what a job left that the run does not act on.
        std::function<void(Job& job)> discard;
        // Told when the run is done with the current job (at the next turn
        // or at the end); may be empty.
        std::function<void(Job& job)> released;
        // Whether a current job not taken over is discarded at the end too.
        bool discard_current_at_end = false;
        // Whether each job's worker part waits for its file's turn and runs
        // then on the run's thread (a run on one job): only the scheduling
        // is done ahead.
        bool work_at_turn = false;
    };

    // `workers` threads, as many as the system gives; with none, each job's
    // worker part runs on the run's thread when it is scheduled (or at its
    // turn, with work_at_turn).
    LookAhead(int workers, Plan plan)
        : plan_(std::move(plan)), pool_(std::make_unique<JobPool>(workers)) {}
    ~LookAhead() { Stop(); }
    LookAhead(const LookAhead&) = delete;
    LookAhead& operator=(const LookAhead&) = delete;

    const JobPool& pool() const { return *pool_; }
    // True once the run has ended: jobs still to begin are for files it
    // does not reach.
    bool abandoned() const { return abandoned_.load(); }
    const std::atomic<bool>& abandoned_flag() const { return abandoned_; }

    // Entry i's job (each asked for once, in list order), finished; nullptr
    // for an entry without one.
    Job* Take(int i) {
        current_index_ = i;
        ScheduleUpTo(i + plan_.window);
        Release();
        if (scheduled_.empty() || i >= next_)
            return nullptr;
        current_ = std::move(scheduled_.front());
        scheduled_.pop_front();
        std::function<void(int)> work;
        if (plan_.work_at_turn) {
            work = std::move(at_turn_.front());
            at_turn_.pop_front();
        }
        if (!current_)
            return nullptr;
        if (work) {
            work(0);
            current_->done.store(true, std::memory_order_release);
        }
        while (!current_->done.load(std::memory_order_acquire) && next_ < plan_.count &&
               next_ <= current_index_ + plan_.reach_while_waiting)
            ScheduleUpTo(next_ + plan_.group_size - 1);
        std::unique_lock<std::mutex> lock(mutex_);
        finished_.wait(lock, [this] { return current_->done.load(std::memory_order_acquire); });
        return current_.get();
    }

    // Ends the look-ahead: the jobs running are waited for, those not begun
    // dropped, and what the jobs not reached did ahead is discarded.
    void Stop() {
        if (pool_ == nullptr)
            return;
        abandoned_.store(true);
        pool_.reset();
        for (std::unique_ptr<Job>& job : scheduled_) {
            if (job)
                plan_.discard(*job);
        }
        scheduled_.clear();
        at_turn_.clear();
        if (current_ && plan_.discard_current_at_end && !current_->taken_over)
            plan_.discard(*current_);
        Release();
    }

    // The run is done with the current job before its next turn.
    void Release() {
        if (current_ && plan_.released)
            plan_.released(*current_);
        current_.reset();
    }

private:
    void ScheduleUpTo(int last) {
        if (plan_.work_at_turn) {
            for (; next_ < plan_.count && next_ <= last; ++next_) {
                Scheduled scheduled = plan_.schedule(next_);
                scheduled_.push_back(std::move(scheduled.job));
                at_turn_.push_back(std::move(scheduled.work));
            }
            return;
        }
        SubmitInGroups(*pool_, next_, plan_.count, last, plan_.group_size,
                       [this](int i) -> std::function<void(int)> {
                           Scheduled scheduled = plan_.schedule(i);
                           Job* job = scheduled.job.get();
                           scheduled_.push_back(std::move(scheduled.job));
                           if (job == nullptr || !scheduled.work)
                               return nullptr;
                           return [this, job, work = std::move(scheduled.work)](int worker) {
                               work(worker);
                               std::lock_guard<std::mutex> lock(mutex_);
                               job->done.store(true, std::memory_order_release);
                               finished_.notify_all();
                           };
                       });
    }

    Plan plan_;
    int next_ = 0;          // the next entry to schedule
    int current_index_ = 0; // the entry last taken
    // The scheduled entries not yet taken, in list order; nullptr for none.
    std::deque<std::unique_ptr<Job>> scheduled_;
    std::deque<std::function<void(int)>> at_turn_; // their worker parts, with work_at_turn
    std::unique_ptr<Job> current_;
    std::mutex mutex_;
    std::condition_variable finished_;
    std::atomic<bool> abandoned_{false};
    std::unique_ptr<JobPool> pool_; // reset first: its workers use the jobs
};

} // namespace vornel
