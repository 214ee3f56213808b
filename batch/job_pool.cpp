#include "batch/job_pool.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <system_error>
#include <utility>
#include <vector>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace vornel {

namespace {

// Out of memory for more threads: from now on the threads share the C
// library's heaps.  Its default gives each thread a heap of its own, for
// which it reserves 64 MB of address space; under a limit that no longer
// holds them, every allocation of a thread without a heap tries again,
// and each try holds that much for a moment, so that the allocations of the
// other threads fail at random.  The library takes the new number while it
// has made at most eight heaps, as a run this short of memory has.
void ShareHeapsAmongThreads() {
#ifdef __GLIBC__
    mallopt(M_ARENA_MAX, 1);
#endif
}

} // namespace

JobPool::JobPool(int workers) {
    threads_.reserve(static_cast<std::size_t>(std::max(workers, 0)));
    for (int i = 0; i < workers; ++i) {
        try {
            threads_.emplace_back([this, i] { Work(i); });
        } catch (const std::system_error&) {
            // Out of threads or of memory for their stacks: half of those
            // started end again, so that the work itself finds memory.
            ShareHeapsAmongThreads();
            const int kept = static_cast<int>(threads_.size()) / 2;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                active_limit_ = kept;
            }
            wake_.notify_all();
            for (std::size_t t = static_cast<std::size_t>(kept); t < threads_.size(); ++t)
                threads_[t].join();
            threads_.resize(static_cast<std::size_t>(kept));
            break;
        }
    }
}

JobPool::~JobPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        // Tasks not yet started are dropped; one already running is finished before its thread can
        // be joined.
        tasks_.clear();
    }
    wake_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

void JobPool::Submit(std::function<void(int)> task) {
    if (threads_.empty()) {
        task(0);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void JobPool::Work(int worker) {
    for (;;) {
        std::function<void(int)> task;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this, worker] {
                return stopping_ || worker >= active_limit_ || !tasks_.empty();
            });
            if (stopping_ || worker >= active_limit_)
                return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task(worker);
    }
}

std::string RunToken() {
    std::random_device random;
    char text[32];
    std::snprintf(text, sizeof text, "vornel-%08x%08x", random(), random());
    return text;
}

std::string FewerJobsNote(const JobPool& pool, int jobs) {
    if (pool.Workers() >= jobs)
        return {};
    return "only " + std::to_string(std::max(pool.Workers(), 1)) + " of " + std::to_string(jobs) +
           " jobs could be started (no more threads or memory): the run goes on with fewer";
}

int OnlineProcessors() {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(n);
}

int FilesPerTask(int files, int workers) {
    // 100 files on 4 workers give 100 / 32 = 3 per task.
    return std::clamp(files / (8 * std::max(workers, 1)), 1, 8);
}

void SubmitInGroups(JobPool& pool, int& next, int count, int last, int group_size,
                    const std::function<std::function<void(int worker)>(int entry)>& prepare) {
    while (next < count && next <= last) {
        std::vector<std::function<void(int)>> group;
        // Only the outer loop looks at last: a group begun at or before it may run past it.
        for (; next < count && static_cast<int>(group.size()) < group_size; ++next) {
            if (std::function<void(int)> work = prepare(next))
                group.push_back(std::move(work));
        }
        if (group.empty())
            continue;
        pool.Submit([group = std::move(group)](int worker) {
            for (const std::function<void(int)>& work : group)
                work(worker);
        });
    }
}

} // namespace vornel
