/*
 * Runs queued tasks on a fixed set of threads, started in the order submitted, each given its
 * worker's number. The queue and the stop flag share one mutex, and the condition variable tells
 * idle workers of a change to either. The free functions below decide how many files make one task
 * and submit them in such groups.
 */
#include "batch/job_pool.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <utility>
#include <vector>

namespace vornel {

JobPool::JobPool(int workers) {
    for (int i = 0; i < workers; ++i)
        threads_.emplace_back([this, i] { Work(i); });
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
            wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            if (stopping_)
                return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        // Runs outside the lock, so that other workers can take tasks meanwhile.
        task(worker);
    }
}

std::string RunToken() {
    std::random_device random;
    char text[32];
    std::snprintf(text, sizeof text, "vornel-%08x%08x", random(), random());
    return text;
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
