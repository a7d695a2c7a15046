// Work split into chunks whose bounds depend only on the amount of work, never on the
// number of threads or their timing: whatever each chunk writes, and whatever the caller
// then folds in chunk order, is the same on every machine.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

#include "tool_kit.h"

// 0: as many as the process may run on, up to 16. Tests set other counts to show that
// the results do not depend on it.
inline std::atomic<unsigned> colour_worker_limit{0};

inline unsigned worker_count()
{
    const unsigned limit = colour_worker_limit.load();
    if (limit > 0)
        return limit;
    return std::clamp(usable_cores(), 1U, 16U);
}

// Calls work(chunk, begin, end) for every chunk of `chunk_size` items of 0..items.
template <typename Work>
void for_each_chunk(size_t items, size_t chunk_size, Work&& work)
{
    const size_t chunks = (items + chunk_size - 1) / chunk_size;
    const size_t threads = std::min<size_t>(worker_count(), chunks);
    std::atomic<size_t> next{0};
    auto run = [&] {
        for (size_t c = next.fetch_add(1); c < chunks; c = next.fetch_add(1))
            work(c, c * chunk_size, std::min(items, (c + 1) * chunk_size));
    };
    if (threads <= 1) {
        run();
        return;
    }
    std::vector<std::jthread> helpers;
    helpers.reserve(threads - 1);
    for (size_t t = 1; t < threads; ++t)
        helpers.emplace_back(run);
    run();
}
