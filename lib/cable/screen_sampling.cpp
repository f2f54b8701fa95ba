#include "cable/screen_sampling.h"

#include <algorithm>
#include <vector>

#include "support/clock.h"

namespace {

// The log in memory is read from the very text the file gets.
void Write(const SamplingOptions& options, const std::string& text)
{
    if (options.log != nullptr) {
        fputs(text.c_str(), options.log);
        // Flushed at once, so another process can follow the log while it grows.
        fflush(options.log);
    }
    std::string error;  // the writer's own lines always read
    if (options.memoryLog != nullptr)
        AddScreenLogText(options.memoryLog, text, &error);
}

void WriteSnapshot(const SamplingOptions& options, const std::vector<Rgb>& pixels)
{
    // Snapshots are bare pixels with nothing between them, so the n-th block belongs to the n-th
    // change line of the log.
    if (options.snapshots != nullptr) {
        fwrite(pixels.data(), sizeof(Rgb), pixels.size(), options.snapshots);
        fflush(options.snapshots);
    }
    if (options.memorySnapshots != nullptr)
        options.memorySnapshots->insert(options.memorySnapshots->end(), pixels.begin(), pixels.end());
}

bool Touch(const std::string& path)
{
    FILE* file = fopen(path.c_str(), "w");
    return file != nullptr && fclose(file) == 0;
}

bool Stopping(const SamplingOptions& options, int64_t nowMono, int64_t endMono)
{
    return nowMono >= endMono || (options.stopRequested != nullptr && options.stopRequested(options.context));
}

// A time the source could not read the screen: open from the last read
// before it, written once a read works again or the watch ends.
struct Unread {
    bool open = false;
    UnreadSpan span;
};

void BeginUnread(Unread* unread, int64_t lastReadUs, int64_t failedUs, const std::string& why)
{
    if (unread->open || why.empty())
        return;
    unread->open = true;
    unread->span.fromUs = lastReadUs != 0 ? lastReadUs : failedUs;
    unread->span.why = why;
}

void EndUnread(const SamplingOptions& options, Unread* unread, int64_t readUs)
{
    if (!unread->open)
        return;
    unread->span.toUs = std::max(readUs, unread->span.fromUs);
    Write(options, ScreenLogUnreadLine(unread->span));
    unread->open = false;
}

}  // namespace

ScreenLogSummary SummaryOfRecord(const WatchRecord& record)
{
    ScreenLogSummary summary;
    summary.samples = record.samples;
    summary.seconds = double(record.lastUs - record.firstUs) / 1e6;
    summary.perSecond = SamplesPerSecond(record);
    summary.worstGapMs = double(record.longestGapUs) / 1000.0;
    return summary;
}

// A sample's time is the middle of its read, or the time its rows carry
// (a video frame's). The rows are hashed at every read and decoded only when
// the hash changes; the code stays what it was while the rows are known to
// be the same.
SamplingResult SampleScreen(ScreenSource* source, const SamplingOptions& options)
{
    SamplingResult result;
    uint32_t width = source->Width();
    Write(options, options.input != nullptr ? InputLogHeader(options.program, *options.input, options.rows)
                                            : ScreenLogHeader(options.program, options.display, width, options.rows));

    const int64_t startMono = MonotonicMicroseconds();
    const int64_t endMono = options.seconds > 0 ? startMono + int64_t(options.seconds * 1e6) : INT64_MAX;
    std::vector<Rgb> pixels;
    Decoded seen;
    uint64_t lastHash = 0;
    int64_t lastMono = 0, firstUs = 0, lastReadUs = 0, failedUs = 0;
    Unread unread;
    for (int64_t mono = startMono; !Stopping(options, mono, endMono); mono = MonotonicMicroseconds()) {
        // A wait for the least gap may reach past the watch's end: then no
        // sample is taken after it.
        if (lastMono != 0 && mono - lastMono < options.minimumGapUs) {
            SleepMicroseconds(options.minimumGapUs - (mono - lastMono));
            if (MonotonicMicroseconds() >= endMono)
                break;
        }
        lastMono = MonotonicMicroseconds();
        const int64_t beforeUs = UnixMicrosecondsNow();
        const ScreenRead read = source->Capture();
        const int64_t carriedUs = source->RowsTimeUs();
        const int64_t atUs = carriedUs != 0 ? carriedUs : (beforeUs + UnixMicrosecondsNow()) / 2;
        if (read == ScreenLost) {
            result.lost = true;
            break;
        }
        if (read == ScreenEnded) {
            result.ended = true;
            break;
        }
        if (read == ScreenReadFailed) {
            ++result.failedReads;
            BeginUnread(&unread, lastReadUs, atUs, source->UnreadReason());
            failedUs = atUs;
            continue;
        }
        EndUnread(options, &unread, atUs);
        lastReadUs = atUs;
        const bool first = result.record.samples == 0;
        // A new stretch is said before its first line, which is always logged.
        const SourceBreak broke = read == ScreenRowsRead ? source->RowsBreak() : SourceBreak();
        if (broke.clockBroke)
            Write(options, ClockBreakLine(atUs, broke.clockJumpUs));
        if (broke.resized) {
            Write(options, FrameSizeLine(atUs, broke.width, broke.height));
            width = source->Width();
        }
        if (read == ScreenRowsRead || first) {
            const uint64_t hash = source->RowsHash();
            if (first || hash != lastHash || broke.clockBroke || broke.resized) {
                source->RowsRgb(&pixels);
                seen = DecodeBand(pixels.data(), width, options.rows, options.input ? OnTheCable : OnTheScreen);
                Write(options, ScreenLogLine(atUs, hash, seen));
                WriteSnapshot(options, pixels);
            }
            lastHash = hash;
        }
        WatchChange change;
        if (RecordSample(&result.record, atUs, seen, &change)) {
            if (change.first)
                firstUs = atUs;
            if (options.onChange != nullptr)
                options.onChange(change, firstUs, options.context);
        }
        if (first && !options.ready.empty() && !Touch(options.ready)) {
            result.readyFailed = true;
            break;
        }
    }
    EndUnread(options, &unread, failedUs);
    FinishRecord(&result.record);
    if (!result.lost)
        Write(options, ScreenLogSummaryLine(SummaryOfRecord(result.record)));
    return result;
}
