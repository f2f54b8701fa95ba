#include "cable/ffmpeg/stall_watchdog.h"

#include <chrono>

#include "support/clock.h"

// thread_ is the last member, so the thread starts with the others already initialised.
StallWatchdog::StallWatchdog(int64_t firstUs, void (*onStall)(int64_t, void*), void* context)
    : firstUs_(firstUs), onStall_(onStall), context_(context), lastFedUs_(MonotonicMicroseconds()), stallUs_(firstUs),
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

// The watching thread waits for the time still allowed: told of a shorter
// one, it works it out again.
void StallWatchdog::SetStallTime(int64_t stallUs)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stallUs_ = stallUs;
    }
    wake_.notify_one();
}

void StallWatchdog::Fed()
{
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lastFedUs_ = MonotonicMicroseconds();
        first = !fed_;
        fed_ = true;
    }
    // Only the first frame switches the limit; later ones move the deadline back, which Watch
    // finds on waking.
    if (first)
        wake_.notify_one();
}

void StallWatchdog::Watch()
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        const int64_t quietUs = MonotonicMicroseconds() - lastFedUs_;
        const int64_t allowedUs = fed_ ? stallUs_ : firstUs_;
        if (quietUs >= allowedUs) {
            // Released first, so the callback does not run with the mutex held.
            lock.unlock();
            onStall_(quietUs, context_);
            return;
        }
        // An early or spurious wake is harmless: the loop works out the time left afresh.
        wake_.wait_for(lock, std::chrono::microseconds(allowedUs - quietUs));
    }
}
