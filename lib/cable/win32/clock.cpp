/*
 * Supplies elapsed times, Unix time and sleeping from the Windows clocks. Intervals are
 * performance counter ticks divided by the counter's frequency, and the fallback for Unix time
 * builds on the same counter.
 */
#include "cable/clock.h"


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
    // Multiplied as double because ticks times a million can overflow 64 bits: at 10 MHz, after
    // about 10.7 days.
    return int64_t(double(now.QuadPart) * 1e6 / double(CounterFrequency()));
}

// The precise system time where the system has it (Windows 8 and later);
// before that the coarse one is read once and the performance counter
// carries it on.
int64_t UnixMicrosecondsNow()
{
    // Looked up once at run time, since a direct import would keep the program from loading where
    // the function is missing.
    static const SystemTimeFunction precise = reinterpret_cast<SystemTimeFunction>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetSystemTimePreciseAsFileTime")));
    FILETIME time;
    if (precise != nullptr) {
        precise(&time);
        return UnixMicrosecondsFromFileTime(Ticks(time));
    }
    // With the origin fixed at the first call, later adjustments of the system clock do not show
    // here.
    static int64_t originUs = 0, originMonotonicUs = 0;
    const int64_t monotonicUs = MonotonicMicroseconds();
    if (originUs == 0) {
        GetSystemTimeAsFileTime(&time);
        originUs = UnixMicrosecondsFromFileTime(Ticks(time));
        originMonotonicUs = monotonicUs;
    }
    return originUs + (monotonicUs - originMonotonicUs);
}

void SleepMicroseconds(int64_t microseconds)
{
    // Rounds up to whole milliseconds, so 1500 asks for 2 and 1 asks for 1, not 0.
    Sleep(DWORD((microseconds + 999) / 1000));
}
