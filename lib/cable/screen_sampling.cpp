#include "cable/screen_sampling.h"

#include <vector>

#include "cable/clock.h"

namespace {

void Write(FILE* file, const std::string& text)
{
    if (file == nullptr)
        return;
    fputs(text.c_str(), file);
    fflush(file);
}

void WriteSnapshot(FILE* file, const std::vector<Rgb>& pixels)
{
    if (file == nullptr)
        return;
    fwrite(pixels.data(), sizeof(Rgb), pixels.size(), file);
    fflush(file);
}

bool Touch(const std::string& path)
{
    FILE* file = fopen(path.c_str(), "w");
    return file != nullptr && fclose(file) == 0;
}

bool Stopping(const SamplingOptions& options, int64_t nowMono, int64_t endMono)
{
    return nowMono >= endMono || (options.stopRequested != nullptr && options.stopRequested());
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

// A sample's time is the middle of its read. The rows are hashed at every
// read and decoded only when the hash changes; the code stays what it was
// while the rows are known to be the same.
SamplingResult SampleScreen(ScreenSource* source, const SamplingOptions& options)
{
    SamplingResult result;
    const uint32_t width = ScreenSourceWidth(source);
    Write(options.log, ScreenLogHeader(options.program, options.display, width, options.rows));

    const int64_t startMono = MonotonicMicroseconds();
    const int64_t endMono = options.seconds > 0 ? startMono + int64_t(options.seconds * 1e6) : INT64_MAX;
    std::vector<Rgb> pixels;
    Decoded seen;
    uint64_t lastHash = 0;
    int64_t lastMono = 0, firstUs = 0;
    for (int64_t mono = startMono; !Stopping(options, mono, endMono); mono = MonotonicMicroseconds()) {
        if (lastMono != 0 && mono - lastMono < options.minimumGapUs)
            SleepMicroseconds(options.minimumGapUs - (mono - lastMono));
        lastMono = MonotonicMicroseconds();
        const int64_t beforeUs = UnixMicrosecondsNow();
        const ScreenRead read = CaptureScreenRows(source);
        const int64_t atUs = (beforeUs + UnixMicrosecondsNow()) / 2;
        if (read == ScreenLost) {
            result.lost = true;
            break;
        }
        if (read == ScreenReadFailed) {
            ++result.failedReads;
            continue;
        }
        const bool first = result.record.samples == 0;
        if (read == ScreenRowsRead || first) {
            const uint64_t hash = CapturedRowsHash(source);
            if (first || hash != lastHash) {
                CapturedRowsRgb(source, &pixels);
                seen = DecodeBand(pixels.data(), width, options.rows);
                Write(options.log, ScreenLogLine(atUs, hash, seen));
                WriteSnapshot(options.snapshots, pixels);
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
    FinishRecord(&result.record);
    if (!result.lost)
        Write(options.log, ScreenLogSummaryLine(SummaryOfRecord(result.record)));
    return result;
}
