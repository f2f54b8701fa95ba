#pragma once
// The end of a live input that stops delivering frames. A read blocked
// inside the system (a capture device's queue, a pipe whose writer went
// quiet) cannot be asked to return, so a thread of the watchdog's own sees
// the time pass and reports the stall, through a function that ends the
// program: the log, written and flushed line by line, stays complete.
#include <stdint.h>

#include <condition_variable>
#include <mutex>
#include <thread>

class StallWatchdog {
public:
    // `onStall` is called once, on the watchdog's thread, when no frame
    // came for `firstUs` from the start (a device may take a while to give
    // its first), or for the stall time (SetStallTime) since the last one,
    // with the time since.
    StallWatchdog(int64_t firstUs, void (*onStall)(int64_t quietUs, void* context), void* context);
    ~StallWatchdog();
    StallWatchdog(const StallWatchdog&) = delete;
    StallWatchdog& operator=(const StallWatchdog&) = delete;

    // How long is too long between two frames, once the first came.
    void SetStallTime(int64_t stallUs);
    // A frame came.
    void Fed();

private:
    void Watch();

    const int64_t firstUs_;
    void (*const onStall_)(int64_t, void*);
    void* const context_;
    std::mutex mutex_;
    std::condition_variable wake_;
    int64_t lastFedUs_;  // monotonic; at first, when the watch began
    bool fed_ = false;
    int64_t stallUs_;
    bool stopping_ = false;
    std::thread thread_;
};
