#include "cable/ffmpeg/stall_watchdog.h"

#include <chrono>

#include "cable/clock.h"

StallWatchdog::StallWatchdog(int64_t stallUs, void (*onStall)(int64_t, void*), void* context)
    : stallUs_(stallUs), onStall_(onStall), context_(context), lastFedUs_(MonotonicMicroseconds()),
      thread_(&StallWatchdog::Watch, this)
{
}

StallWatchdog::~StallWatchdog()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void StallWatchdog::Fed()
{
    std::lock_guard<std::mutex> lock(mutex_);
    lastFedUs_ = MonotonicMicroseconds();
}

void StallWatchdog::Watch()
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        const int64_t quietUs = MonotonicMicroseconds() - lastFedUs_;
        if (quietUs >= stallUs_) {
            lock.unlock();
            onStall_(quietUs, context_);
            return;
        }
        wake_.wait_for(lock, std::chrono::microseconds(stallUs_ - quietUs));
    }
}
