#pragma once
// The one time line of every log: Unix microseconds on the system's clock,
// which under Wine is the Linux clock the screen watcher reads. Each system
// gives it its own way (unix/clock.cpp, win32/clock.cpp).
#include <stdint.h>

// The latest time, and the longest span, a log may hold (2^60 us, about
// 36,000 years): far past any clock's reading, and small enough that a
// reader's sums of a few times and spans stay within 64 bits.
enum : int64_t { LatestLoggedUs = int64_t(1) << 60 };

// A Windows FILETIME (100 ns since 1601) on that time line.
int64_t UnixMicrosecondsFromFileTime(uint64_t fileTime);

int64_t UnixMicrosecondsNow();
// A clock that only goes forward, for the gaps between samples.
int64_t MonotonicMicroseconds();

// Sleeps at least this long (on Windows, to the next millisecond).
void SleepMicroseconds(int64_t microseconds);

#ifdef _WIN32
#include <windows.h>

// Milliseconds between two readings of the performance counter, for the
// host's own timings of a call and of its frames.
double MillisecondsBetween(const LARGE_INTEGER& from, const LARGE_INTEGER& to);
double MillisecondsSince(const LARGE_INTEGER& origin);
#endif
