/*
 * Threads sleep until start() publishes a batch under the mutex, then draw job numbers from one
 * atomic counter until it passes the end. Each start() needs its wait() before the next one,
 * because working threads read the batch's fields without the lock.
 */
#include "batch_workers.h"

BatchWorkers::BatchWorkers(unsigned threads)
{
    for (unsigned i = 0; i < threads; ++i)
        threads_.emplace_back([this] { serve(); });
}

BatchWorkers::~BatchWorkers()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    start_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

void BatchWorkers::take_jobs()
{
    for (int job = next_++; job < jobs_; job = next_++)
        (*work_)(job);
}

void BatchWorkers::serve()
{
    unsigned seen = 0;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            start_.wait(lock, [&] { return stopping_ || generation_ != seen; });
            if (stopping_)
                return;
            seen = generation_;
        }
        take_jobs();
        {
            std::lock_guard lock(mutex_);
            --busy_;
        }
        done_.notify_one();
    }
}

void BatchWorkers::start(int jobs, const std::function<void(int)>& work)
{
    {
        std::lock_guard lock(mutex_);
        work_ = &work;
        jobs_ = jobs;
        next_ = 0;
        // Counts threads, not jobs: even a thread that finds no job left reports once per batch,
        // so wait() outlasts every reader of work_.
        busy_ = static_cast<unsigned>(threads_.size());
        ++generation_;
    }
    start_.notify_all();
    // With no threads the batch runs here, before start() returns.
    if (threads_.empty())
        take_jobs();
}

void BatchWorkers::wait()
{
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return busy_ == 0; });
}
