#pragma once
// Milliseconds between two readings of the performance counter, for the
// host's own timings of a call and of its frames.
#include <windows.h>

double MillisecondsBetween(const LARGE_INTEGER& from, const LARGE_INTEGER& to);
double MillisecondsSince(const LARGE_INTEGER& origin);
