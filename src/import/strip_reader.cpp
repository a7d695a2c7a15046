/*
 * One background thread fills a ring of slots from the scan while the caller empties them in the
 * same order through next(). A slot's full flag, guarded by mutex_, says whose it is: the decoder
 * writes while it is false, the caller reads while it is true.
 */
#include "strip_reader.h"

#include <signal.h>

#include <algorithm>
#include <new>

StripReader::StripReader(ScanReader& scan, int strip_rows, int slots)
    : scan_(scan), strip_rows_(strip_rows), row_bytes_(static_cast<size_t>(scan.info().width) * 3),
      slots_(static_cast<size_t>(std::max(slots, 2)))
{
    for (Slot& slot : slots_)
        slot.rgb.resize(static_cast<size_t>(strip_rows_) * row_bytes_);
    // The new thread keeps the mask it starts with: every signal blocked.
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    // Started last, since decode() uses the sized slots at once.
    decoder_ = std::thread([this] { decode(); });
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

StripReader::~StripReader()
{
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    // stop_ is looked at only between strips, so this waits out a read in progress; the scan must
    // outlive it.
    decoder_.join();
}

void StripReader::decode()
{
    size_t writing = 0;
    for (;;) {
        Slot& slot = slots_[writing];
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stop_ || !slot.full; });
            if (stop_)
                return;
        }
        int rows = -1;
        try {
            rows = scan_.read_rows(slot.rgb, strip_rows_);
        } catch (const std::bad_alloc&) {
            // Set before -1 is published under the lock, so a caller that got -1 sees it.
            out_of_memory_ = true;
        }
        {
            const std::lock_guard lock(mutex_);
            slot.rows = rows;
            slot.full = true;
        }
        changed_.notify_all();
        if (rows <= 0)
            return;
        writing = (writing + 1) % slots_.size();
    }
}

std::span<const uint8_t> StripReader::next(int& rows)
{
    std::unique_lock lock(mutex_);
    // The previous strip is released only now, which keeps its span valid between calls.
    if (held_ >= 0) {
        slots_[static_cast<size_t>(held_)].full = false;
        changed_.notify_all();
    }
    Slot& slot = slots_[static_cast<size_t>(reading_)];
    changed_.wait(lock, [&] { return slot.full; });
    held_ = reading_;
    reading_ = (reading_ + 1) % static_cast<int>(slots_.size());
    rows = slot.rows;
    // The decoder has ended here, so next() must not be called again: no slot would ever fill.
    if (rows <= 0) {
        rows = rows < 0 ? -1 : 0;
        return {};
    }
    return std::span<const uint8_t>(slot.rgb.data(), static_cast<size_t>(rows) * row_bytes_);
}
