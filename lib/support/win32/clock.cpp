#include "support/clock.h"

#include "support/win32/optional_export.h"

namespace {

typedef void(WINAPI* SystemTimeFunction)(LPFILETIME);

uint64_t Ticks(const FILETIME& time)
{
    return uint64_t(time.dwHighDateTime) << 32 | time.dwLowDateTime;
}

int64_t CounterFrequency()
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart;
}

}  // namespace

double MillisecondsBetween(const LARGE_INTEGER& from, const LARGE_INTEGER& to)
{
    return double(to.QuadPart - from.QuadPart) * 1000.0 / double(CounterFrequency());
}

double MillisecondsSince(const LARGE_INTEGER& origin)
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return MillisecondsBetween(origin, now);
}

int64_t MonotonicMicroseconds()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return int64_t(double(now.QuadPart) * 1e6 / double(CounterFrequency()));
}

namespace {

// The coarse system time and the performance counter read together, from
// which the counter carries the time on.
struct ClockOrigin {
    int64_t unixUs;
    int64_t monotonicUs;
};

ClockOrigin ReadClockOrigin()
{
    const int64_t monotonicUs = MonotonicMicroseconds();
    FILETIME time;
    GetSystemTimeAsFileTime(&time);
    return {UnixMicrosecondsFromFileTime(Ticks(time)), monotonicUs};
}

}  // namespace

// The precise system time where the system has it (Windows 8 and later);
// before that the coarse one is read once and the performance counter
// carries it on.
int64_t UnixMicrosecondsNow()
{
    static const SystemTimeFunction precise =
        OptionalExport<SystemTimeFunction>("kernel32.dll", "GetSystemTimePreciseAsFileTime");
    FILETIME time;
    if (precise != nullptr) {
        precise(&time);
        return UnixMicrosecondsFromFileTime(Ticks(time));
    }
    // Every thread of a traced host reaches this clock through the tracing
    // copy. The origin is made once, by the first thread, as one static
    // initialised by a function: the compiler guards that, so no thread
    // reads a half-written 64-bit value (two stores on i686) or an origin
    // that another thread then replaces.
    static const ClockOrigin origin = ReadClockOrigin();
    return origin.unixUs + (MonotonicMicroseconds() - origin.monotonicUs);
}

void SleepMicroseconds(int64_t microseconds)
{
    Sleep(DWORD((microseconds + 999) / 1000));
}
