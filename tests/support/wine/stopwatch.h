#pragma once
#include <windows.h>

// Wall time since construction, from the performance counter.
struct Stopwatch {
    LARGE_INTEGER start;
    Stopwatch() { QueryPerformanceCounter(&start); }
    double ElapsedMs() const
    {
        LARGE_INTEGER now, frequency;
        QueryPerformanceCounter(&now);
        QueryPerformanceFrequency(&frequency);
        return double(now.QuadPart - start.QuadPart) * 1000.0 / double(frequency.QuadPart);
    }
};
