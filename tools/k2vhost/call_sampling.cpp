#include "call_sampling.h"

#include "support/clock.h"
#include "cable/screen_sampling.h"
#include "host_reads.h"

namespace {

// The least time between two reads: the thread shares the machine with the
// host and the plug-in's hold, and 2 ms still times a code well within a
// frame.
enum : int64_t { SampleEveryUs = 2000 };
// A target that cannot be read for this long goes unsampled: the call is
// then judged as one the log does not cover.
enum : DWORD { FirstSampleWithinMs = 1000 };

// The loop asks before each sample; once the stop has been asked, the next
// sample is taken after the call returned, and the one after it is not.
bool SampledAfterTheCall(void* context)
{
    CallSampling* sampling = static_cast<CallSampling*>(context);
    const bool asked = InterlockedCompareExchange(&sampling->stopAsked, 0, 0) != 0;
    if (asked && sampling->sampledSinceStopAsked)
        return true;
    sampling->sampledSinceStopAsked = asked;
    return false;
}

void SignalFirstSample(const WatchChange& change, int64_t, void* context)
{
    if (change.first)
        SetEvent(static_cast<CallSampling*>(context)->firstSampleLogged);
}

DWORD WINAPI SampleHostReads(void* parameter)
{
    CallSampling* sampling = static_cast<CallSampling*>(parameter);
    const std::unique_ptr<ScreenSource> source = OpenHostReads(*sampling->display, sampling->place);
    SamplingOptions options;
    options.program = "k2vhost";
    options.display = "own reads";
    options.rows = BandRows;
    options.minimumGapUs = SampleEveryUs;
    options.stopRequested = SampledAfterTheCall;
    options.memoryLog = &sampling->log;
    options.memorySnapshots = &sampling->snapshots;
    options.onChange = SignalFirstSample;
    options.context = sampling;
    SampleScreen(source.get(), options);
    return 0;
}

}  // namespace

CallSampling::~CallSampling()
{
    StopCallSampling(this);
    if (firstSampleLogged != nullptr)
        CloseHandle(firstSampleLogged);
}

void StartCallSampling(CallSampling* sampling, const HostDisplay* display, Place place)
{
    sampling->display = display;
    sampling->place = place;
    sampling->firstSampleLogged = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    sampling->thread = CreateThread(nullptr, 0, SampleHostReads, sampling, 0, nullptr);
    if (sampling->thread != nullptr && sampling->firstSampleLogged != nullptr)
        WaitForSingleObject(sampling->firstSampleLogged, FirstSampleWithinMs);
}

void StopCallSampling(CallSampling* sampling)
{
    if (sampling->thread == nullptr)
        return;
    InterlockedExchange(&sampling->stopAsked, 1);
    WaitForSingleObject(sampling->thread, INFINITE);
    CloseHandle(sampling->thread);
    sampling->thread = nullptr;
    sampling->stoppedUs = UnixMicrosecondsNow();
}
