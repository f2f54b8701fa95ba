#pragma once
// The one time line of every log: Unix microseconds on the system's clock,
// which under Wine is the Linux clock the screen watcher reads. Each system
// gives it its own way (unix_clock_posix.cpp, win32_clock.cpp).
#include <stdint.h>

// A Windows FILETIME (100 ns since 1601) on that time line.
int64_t UnixMicrosecondsFromFileTime(uint64_t fileTime);

int64_t UnixMicrosecondsNow();
// A clock that only goes forward, for the gaps between samples.
int64_t MonotonicMicroseconds();

// Sleeps at least this long (on Windows, to the next millisecond).
void SleepMicroseconds(int64_t microseconds);
