#include "support/clock.h"

#include <time.h>

namespace {

int64_t Microseconds(clockid_t clock)
{
    timespec now;
    clock_gettime(clock, &now);
    return int64_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

}  // namespace

int64_t UnixMicrosecondsNow()
{
    return Microseconds(CLOCK_REALTIME);
}

int64_t MonotonicMicroseconds()
{
    return Microseconds(CLOCK_MONOTONIC);
}

void SleepMicroseconds(int64_t microseconds)
{
    const timespec pause = {time_t(microseconds / 1000000), long(microseconds % 1000000) * 1000};
    nanosleep(&pause, nullptr);
}
