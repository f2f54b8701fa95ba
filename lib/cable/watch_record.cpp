/*
 * Turns timed samples of decoded codes into per-code statistics and the text that reports them.
 * RecordSample compares each sample with the current run; on a change, EndRun books the old run in
 * its CodeSummary and a new run begins. FinishRecord books the run still open, so a summary made
 * before it lacks that run. The text functions only read the finished figures.
 */
#include "cable/watch_record.h"

#include <stdarg.h>
#include <stdio.h>

#include <algorithm>

namespace {

// Finds the code's entry by a linear search, or appends an empty one. The pointer goes into the
// vector, so it holds only until the next append; EndRun uses it at once.
CodeSummary* SummaryOf(WatchRecord* record, const Decoded& code)
{
    for (CodeSummary& summary : record->codes)
        if (SameDecoded(summary.code, code))
            return &summary;
    record->codes.push_back(CodeSummary());
    record->codes.back().code = code;
    return &record->codes.back();
}

// The code on the screen has gone (or the watch ends while it is there).
void EndRun(WatchRecord* record, int64_t endUs, bool cutByTheEnd)
{
    if (record->current.code == SeenNothing)
        return;
    CodeSummary* summary = SummaryOf(record, record->current);
    ++summary->count;
    // The real start or end of such a run was not seen, so its length would be too short and would
    // spoil the shortest time.
    if (record->currentFromStart || cutByTheEnd) {
        ++summary->untimed;
        return;
    }
    const int64_t stayedUs = endUs - record->currentSinceUs;
    // The count already includes this run, so a difference of 1 means no earlier one was timed:
    // count 2 with 1 untimed, for example. The extremes still hold 0 then, and no stay would be
    // shorter than that.
    const bool firstTimed = summary->count - summary->untimed == 1;
    if (firstTimed || stayedUs < summary->shortestUs)
        summary->shortestUs = stayedUs;
    if (firstTimed || stayedUs > summary->longestUs)
        summary->longestUs = stayedUs;
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string Format(const char* format, ...)
{
    // Longer output is cut to 511 characters and the terminator.
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    return text;
}

double Ms(int64_t us)
{
    return double(us) / 1000.0;
}

double Seconds(int64_t us)
{
    return double(us) / 1e6;
}

}  // namespace

// Writes to `change` only when it returns true; a repeated code leaves it untouched.
bool RecordSample(WatchRecord* record, int64_t atUs, const Decoded& seen, WatchChange* change)
{
    const bool first = record->samples == 0;
    // Must be taken before lastUs is overwritten below.
    const int64_t gapUs = first ? 0 : atUs - record->lastUs;
    if (gapUs > record->longestGapUs)
        record->longestGapUs = gapUs;
    // Samples that show no change count too, as the rate and the longest gap depend on them.
    ++record->samples;
    record->lastUs = atUs;
    if (first)
        record->firstUs = atUs;
    else if (SameDecoded(seen, record->current))
        return false;

    *change = WatchChange();
    change->atUs = atUs;
    change->seen = seen;
    change->first = first;
    change->gapUs = gapUs;
    if (!first) {
        change->previous = record->current;
        change->previousUs = atUs - record->currentSinceUs;
        change->previousFromStart = record->currentFromStart;
        // Has to come before the three assignments below, which overwrite the old run's code,
        // start and flag. A code first seen at 1,000,000 and replaced at 1,500,000 is booked as
        // 500 ms.
        EndRun(record, atUs, false);
    }
    record->current = seen;
    record->currentSinceUs = atUs;
    record->currentFromStart = first;
    return true;
}

void FinishRecord(WatchRecord* record)
{
    // A second call would count the last run twice; without samples there is no run to end.
    if (record->finished || record->samples == 0)
        return;
    EndRun(record, record->lastUs, true);
    record->finished = true;
}

std::string ChangeLine(const WatchChange& change, int64_t startUs)
{
    const std::string seen = DecodedText(change.seen);
    std::string line = Format("%9.3f s  %s", Seconds(change.atUs - startUs), seen.c_str());
    // Pads the code to 16 columns: 5 characters get 11 spaces. The min keeps the unsigned
    // subtraction from wrapping for longer texts.
    if (!change.first)
        line += Format("%*s  after %s for %.1f ms%s", int(16 - std::min<size_t>(16, seen.size())), "",
                       DecodedText(change.previous).c_str(), Ms(change.previousUs),
                       change.previousFromStart ? " (since the start)" : "");
    if (change.gapUs > FrameUs)
        line += Format("; seen up to %.1f ms late", Ms(change.gapUs));
    return line + "\n";
}

std::string SummaryText(const WatchRecord& record)
{
    if (record.codes.empty())
        return "No code came on the screen.\n";
    std::string text = Format("%-16s %6s %12s %12s\n", "code", "count", "shortest", "longest");
    for (const CodeSummary& summary : record.codes) {
        const std::string name = DecodedText(summary.code);
        if (summary.count == summary.untimed)
            text += Format("%-16s %6u %12s %12s", name.c_str(), summary.count, "-", "-");
        else
            text += Format("%-16s %6u %9.1f ms %9.1f ms", name.c_str(), summary.count, Ms(summary.shortestUs),
                           Ms(summary.longestUs));
        if (summary.untimed > 0)
            text += Format("  (%u not timed: on the screen at the start or the end of the watch)", summary.untimed);
        text += "\n";
    }
    // A second pass, so that the diagnoses stand below the whole table.
    for (const CodeSummary& summary : record.codes)
        if (summary.code.code == SeenStretched)
            text += StretchDiagnosis(summary.code) + ", and the equipment cannot read it.\n";
        else if (IsModeCode(summary.code.code) && summary.code.scalePercent != 0)
            text += ScaleDiagnosis(summary.code) + "; the equipment reads it.\n";
        else if (summary.code.scalePercent != 0)
            text += ScaleDiagnosis(summary.code) + ", and the equipment cannot read the band.\n";
    return text;
}

namespace {

bool GapsWithinAFrame(uint64_t samples, int64_t longestGapUs)
{
    // One sample alone has a longest gap of 0 and would otherwise pass.
    return samples >= 2 && longestGapUs <= FrameUs;
}

}  // namespace

bool TimesWithinAFrame(const WatchRecord& record)
{
    return GapsWithinAFrame(record.samples, record.longestGapUs);
}

// The line gives the gap to a tenth of a millisecond, a frame's as 16.7 ms:
// the gap judged is the least that rounds to it.
bool TimesWithinAFrame(const ScreenLogSummary& summary)
{
    // 16.7 ms becomes 16700 - 50 = 16650 and passes; 16.8 ms becomes 16750 and fails. Adding 0.5
    // rounds the product instead of truncating it.
    return GapsWithinAFrame(summary.samples, int64_t(summary.worstGapMs * 1000.0 + 0.5) - 50);
}

std::string RateVerdict(const WatchRecord& record)
{
    std::string text = Format("%llu samples in %.2f s: %.0f a second, the longest gap %.1f ms: ",
                              static_cast<unsigned long long>(record.samples), Seconds(record.lastUs - record.firstUs),
                              SamplesPerSecond(record), Ms(record.longestGapUs));
    if (TimesWithinAFrame(record))
        return text + "enough to time a 500 ms code to within a frame (16.7 ms at 60 Hz).\n";
    if (record.samples < 2)
        return text + "TOO FEW to time any code.\n";
    return text + Format("TOO FEW to time a 500 ms code to within a frame (16.7 ms at 60 Hz); "
                         "a time here may be off by up to %.1f ms.\n",
                         Ms(record.longestGapUs));
}

double SamplesPerSecond(const WatchRecord& record)
{
    const int64_t spanUs = record.lastUs - record.firstUs;
    // Counts intervals, not samples: 61 samples over one second give 60. A zero span gives 0
    // instead of a division by zero.
    return spanUs > 0 ? double(record.samples - 1) * 1e6 / double(spanUs) : 0.0;
}
