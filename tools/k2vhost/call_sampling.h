#pragma once
// The host's own reads of one call (host_reads.h), sampled by the watch's
// loop (cable/screen_sampling.h) into a screen log kept in memory, on a
// thread of its own: from just before the call, with a first sample logged
// so that a line is in force at the call's start, until a sample taken
// after the call returned. The log is then judged as the screen's is.
#include <windows.h>

#include <stdint.h>

#include <vector>

#include "cable/screen_log.h"
#include "judge/expectations.h"
#include "host_display.h"

// How long after the call the reads may keep failing before the band as the
// call left it is given up as unknown.
enum : DWORD { AfterTheCallWithinMs = 2000 };

struct CallSampling {
    const HostDisplay* display = nullptr;
    Place place = OnSurface;
    HANDLE thread = nullptr;
    HANDLE firstSampleLogged = nullptr;
    volatile LONG stopAsked = 0;
    // The sampling thread's own: the reads that gave rows, and how many had
    // when the stop was first seen, and when that was.
    uint64_t rowsRead = 0, rowsReadAtStop = 0;
    DWORD stopSeenAt = 0;
    bool stopSeen = false;
    // A read gave rows after the call returned: the log's last line is the
    // band as the call left it. Under a loaded Wine the blit of a read can
    // fail for a while after the plug-in's last unlock.
    bool readAfterTheCall = false;
    ScreenLog log;
    std::vector<Rgb> snapshots;
    int64_t stoppedUs = 0;  // when the thread had stopped: the end of what the log covers

    CallSampling() = default;
    ~CallSampling();
    CallSampling(const CallSampling&) = delete;
    CallSampling& operator=(const CallSampling&) = delete;
};

// Starts the thread and waits for its first sample.
void StartCallSampling(CallSampling* sampling, const HostDisplay* display, Place place);
// Once the call has returned: waits for a read that gave rows after it (or
// for AfterTheCallWithinMs of failed reads), and for the thread to end.
void StopCallSampling(CallSampling* sampling);
