// A fixed number of worker threads that run submitted tasks in the order of
// submission.  The batch runs use it to work on the files after the current
// one while the current file's results are acted on.  Each task is told the
// number of the worker that runs it (0 to workers - 1), so that it can use
// what that worker keeps from task to task.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vornel {

class JobPool {
public:
    // As many of `workers` threads as the system gives (threads or memory
    // may run out); with none, each task runs in Submit on the caller's
    // thread, as worker 0.
    explicit JobPool(int workers);
    // Waits for the running tasks; tasks not yet started are dropped.
    ~JobPool();
    JobPool(const JobPool&) = delete;
    JobPool& operator=(const JobPool&) = delete;

    void Submit(std::function<void(int worker)> task);
    // The threads started.
    int Workers() const { return static_cast<int>(threads_.size()); }

private:
    void Work(int worker);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void(int)>> tasks_;
    bool stopping_ = false;
    int active_limit_ = std::numeric_limits<int>::max(); // workers from here on end
    std::vector<std::thread> threads_;
};

// The note a run gives when its pool has fewer threads than the jobs asked
// for; empty when it has them all.
std::string FewerJobsNote(const JobPool& pool, int jobs);

// The number of processors online, at least 1.
int OnlineProcessors();

// A token that names a parallel run's hidden files and folders apart from
// everybody else's ("vornel-" and 16 hex digits).
std::string RunToken();

// How many files of a list one task of a run works on: up to 8, while every
// worker still gets several tasks, so that a worker woken for a task works on
// several files, not one.
int FilesPerTask(int files, int workers);

// Entries `next` to `last` of a list of `count` (fewer at its end), each
// prepared in list order by `prepare`, which gives the worker's part of it
// (empty for an entry with none), go to the pool in tasks of `group_size`
// entries, in list order; `next` moves past them.
void SubmitInGroups(JobPool& pool, int& next, int count, int last, int group_size,
                    const std::function<std::function<void(int worker)>(int entry)>& prepare);

} // namespace vornel
