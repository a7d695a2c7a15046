#pragma once
// A few threads that share out the jobs of one batch at a time: the layer
// pass compresses its files side by side, each file by one thread at a
// time, so every file gets its rows in order and the same bytes as when
// written alone.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class BatchWorkers {
public:
    explicit BatchWorkers(unsigned threads);
    ~BatchWorkers();
    BatchWorkers(const BatchWorkers&) = delete;
    BatchWorkers& operator=(const BatchWorkers&) = delete;

    // Starts work(0) .. work(jobs - 1), each once, on the threads; `work`
    // must live until wait() returns. The caller goes on meanwhile.
    void start(int jobs, const std::function<void(int)>& work);
    // Returns when every job started is done.
    void wait();

private:
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable start_;
    std::condition_variable done_;
    const std::function<void(int)>* work_ = nullptr;
    int jobs_ = 0;
    std::atomic<int> next_{0};
    unsigned generation_ = 0;
    unsigned busy_ = 0;
    bool stopping_ = false;

    void take_jobs();
    void serve();
};
