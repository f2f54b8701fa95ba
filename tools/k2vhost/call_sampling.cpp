#include "call_sampling.h"

#include <utility>

#include "support/clock.h"
#include "cable/screen_sampling.h"
#include "host_reads.h"

namespace {

// The least time between two reads: the thread shares the machine with the
// host and the plug-in's hold, and 2 ms still times a code well within a
// frame.
enum : int64_t { SampleEveryUs = 2000 };
// A target that cannot be read for this long goes unsampled: the call is
// then judged as one the log does not cover. The call waits for the first
// sample, however long a loaded machine takes to start the thread and read:
// a call made before it would have no band from before it to compare with.
enum : DWORD { FirstSampleWithinMs = 30000 };

// The loop asks before each sample; once the stop has been asked, it goes on
// until a read after that gave rows, so that the log's last line is the band
// as the call left it, or until reads have failed for AfterTheCallWithinMs.
bool SampledAfterTheCall(void* context)
{
    CallSampling* sampling = static_cast<CallSampling*>(context);
    if (InterlockedCompareExchange(&sampling->stopAsked, 0, 0) == 0)
        return false;
    if (!sampling->stopSeen) {
        sampling->stopSeen = true;
        sampling->rowsReadAtStop = sampling->rowsRead;
        sampling->stopSeenAt = GetTickCount();
        return false;
    }
    sampling->readAfterTheCall = sampling->rowsRead > sampling->rowsReadAtStop;
    return sampling->readAfterTheCall || GetTickCount() - sampling->stopSeenAt > AfterTheCallWithinMs;
}

// The host's reads, each one that gave rows counted for the stop above, and
// each timed at its end: a blit held up by a loaded machine may copy rows the
// plug-in painted after the read began, so only a read that ended before the
// call began shows the band from before it.
struct CountedReads final : ScreenSource {
    std::unique_ptr<ScreenSource> reads;
    CallSampling* sampling;
    int64_t endedUs = 0;

    CountedReads(std::unique_ptr<ScreenSource> source, CallSampling* owner) : reads(std::move(source)), sampling(owner)
    {
    }
    uint32_t Width() const override { return reads->Width(); }
    ScreenRead Capture() override
    {
        const ScreenRead read = reads->Capture();
        endedUs = UnixMicrosecondsNow();
        sampling->rowsRead += read == ScreenRowsRead ? 1 : 0;
        return read;
    }
    int64_t RowsTimeUs() const override { return endedUs; }
    uint64_t RowsHash() const override { return reads->RowsHash(); }
    void RowsRgb(std::vector<Rgb>* pixels) const override { reads->RowsRgb(pixels); }
};

void SignalFirstSample(const WatchChange& change, int64_t, void* context)
{
    if (change.first)
        SetEvent(static_cast<CallSampling*>(context)->firstSampleLogged);
}

DWORD WINAPI SampleHostReads(void* parameter)
{
    CallSampling* sampling = static_cast<CallSampling*>(parameter);
    CountedReads source(OpenHostReads(*sampling->display, sampling->place), sampling);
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
    SampleScreen(&source, options);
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
