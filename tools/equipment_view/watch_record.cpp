/*
 * Turns a stream of timed samples into runs of one code and into totals for each code.
 * RecordSample compares a sample with the run in progress; when they differ, EndRun books the old
 * run into its summary and the caller gets a WatchChange to print with ChangeLine or ChangeCsv.
 * FinishRecord has to follow the last sample and precede the summaries, because the run still open
 * is booked only there. The text and CSV writers read the record without changing it.
 */
#include "watch_record.h"

#include <stdarg.h>
#include <stdio.h>

#include <algorithm>

namespace {

// Adds an entry the first time a run of this code ends, so the summaries list the codes in that
// order. The pointer leads into the record's own list: use it before another entry is added.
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
    // Stretches without a code are not runs and get no summary.
    if (record->current.code == SeenNothing)
        return;
    CodeSummary* summary = SummaryOf(record, record->current);
    ++summary->count;
    // The true beginning or end of such a run was not seen, so it is counted but its length must
    // not touch the shortest and longest times.
    if (record->currentFromStart || cutByTheEnd) {
        ++summary->untimed;
        return;
    }
    const int64_t stayedUs = endUs - record->currentSinceUs;
    // The count already includes this run, so the difference is the number of timed runs so far.
    // With a count of 3 and 2 untimed it is 1, and this length sets both extremes instead of
    // competing with values never measured.
    const bool firstTimed = summary->count - summary->untimed == 1;
    if (firstTimed || stayedUs < summary->shortestUs)
        summary->shortestUs = stayedUs;
    if (firstTimed || stayedUs > summary->longestUs)
        summary->longestUs = stayedUs;
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string Format(const char* format, ...)
{
    // Longer results are cut to 511 characters.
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

double PerSecond(const WatchRecord& record)
{
    const int64_t spanUs = record.lastUs - record.firstUs;
    // Samples are one more than the gaps between them: 5 samples over 4000 us make 4 gaps, so 1000
    // a second. A single sample spans no time and gives 0.
    return spanUs > 0 ? double(record.samples - 1) * 1e6 / double(spanUs) : 0.0;
}

}  // namespace

// Returns true and fills the change for the first sample and whenever the code differs from the
// last one; otherwise the change is left untouched. Samples must come in time order, since gaps
// and run lengths are plain differences.
bool RecordSample(WatchRecord* record, int64_t atUs, const Decoded& seen, WatchChange* change)
{
    const bool first = record->samples == 0;
    const int64_t gapUs = first ? 0 : atUs - record->lastUs;
    // Done before the early return, so samples that show no change count towards the longest gap
    // too.
    if (gapUs > record->longestGapUs)
        record->longestGapUs = gapUs;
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
    // The old run must be copied and closed before the fields below are overwritten, because
    // EndRun reads them.
    if (!first) {
        change->previous = record->current;
        change->previousUs = atUs - record->currentSinceUs;
        change->previousFromStart = record->currentFromStart;
        EndRun(record, atUs, false);
    }
    record->current = seen;
    record->currentSinceUs = atUs;
    // True only for the run that the first sample opens, whose real start is unknown.
    record->currentFromStart = first;
    return true;
}

void FinishRecord(WatchRecord* record)
{
    // The finished flag keeps a second call from counting the last run twice.
    if (record->finished || record->samples == 0)
        return;
    EndRun(record, record->lastUs, true);
    record->finished = true;
}

std::string ChangeLine(const WatchChange& change, int64_t startUs)
{
    const std::string seen = DecodedText(change.seen);
    std::string line = Format("%9.3f s  %s", Seconds(change.atUs - startUs), seen.c_str());
    // Pads the code to 16 columns so the "after" parts line up: a 9-character name gets 7 spaces.
    // The min keeps the unsigned subtraction from wrapping on longer names.
    if (!change.first)
        line += Format("%*s  after %s for %.1f ms%s", int(16 - std::min<size_t>(16, seen.size())), "",
                       DecodedText(change.previous).c_str(), Ms(change.previousUs),
                       change.previousFromStart ? " (since the start)" : "");
    // A change is noticed at the first sample after it, so it may have happened up to one gap
    // earlier.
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
        // With no timed run there is no shortest or longest time to show.
        if (summary.count == summary.untimed)
            text += Format("%-16s %6u %12s %12s", name.c_str(), summary.count, "-", "-");
        else
            text += Format("%-16s %6u %9.1f ms %9.1f ms", name.c_str(), summary.count, Ms(summary.shortestUs),
                           Ms(summary.longestUs));
        if (summary.untimed > 0)
            text += Format("  (%u not timed: on the screen at the start or the end of the watch)", summary.untimed);
        text += "\n";
    }
    for (const CodeSummary& summary : record.codes)
        if (summary.code.code == SeenStretched)
            text += StretchDiagnosis(summary.code) + ", and the equipment cannot read it.\n";
    return text;
}

bool TimesWithinAFrame(const WatchRecord& record)
{
    // One sample has no gap to judge by, so two are required.
    return record.samples >= 2 && record.longestGapUs <= FrameUs;
}

std::string RateVerdict(const WatchRecord& record)
{
    std::string text = Format("%llu samples in %.2f s: %.0f a second, the longest gap %.1f ms: ",
                              static_cast<unsigned long long>(record.samples), Seconds(record.lastUs - record.firstUs),
                              PerSecond(record), Ms(record.longestGapUs));
    if (TimesWithinAFrame(record))
        return text + "enough to time a 500 ms code to within a frame (16.7 ms at 60 Hz).\n";
    if (record.samples < 2)
        return text + "TOO FEW to time any code.\n";
    return text + Format("TOO FEW to time a 500 ms code to within a frame (16.7 ms at 60 Hz); "
                         "a time here may be off by up to %.1f ms.\n",
                         Ms(record.longestGapUs));
}

const char ChangeCsvHeader[] = "unix_us,seconds,code,previous_code,previous_ms,previous_since_start,gap_ms\n";

std::string ChangeCsv(const WatchChange& change, int64_t startUs)
{
    std::string line = Format("%lld,%.6f,%s,", static_cast<long long>(change.atUs), Seconds(change.atUs - startUs),
                              DecodedText(change.seen).c_str());
    // Three commas leave the last four columns empty, as nothing came before the first sample.
    if (change.first)
        return line + ",,,\n";
    return line + Format("%s,%.3f,%s,%.3f\n", DecodedText(change.previous).c_str(), Ms(change.previousUs),
                         change.previousFromStart ? "yes" : "no", Ms(change.gapUs));
}

std::string SummaryCsv(const WatchRecord& record)
{
    // The leading blank line sets this table apart from the rows written before it.
    std::string text = "\ncode,count,not_timed,shortest_ms,longest_ms\n";
    for (const CodeSummary& summary : record.codes) {
        text += Format("%s,%u,%u,", DecodedText(summary.code).c_str(), summary.count, summary.untimed);
        text += summary.count == summary.untimed
                    ? ",\n"
                    : Format("%.3f,%.3f\n", Ms(summary.shortestUs), Ms(summary.longestUs));
    }
    text += "\nsamples,seconds,per_second,longest_gap_ms,within_a_frame\n";
    text += Format("%llu,%.3f,%.1f,%.3f,%s\n", static_cast<unsigned long long>(record.samples),
                   Seconds(record.lastUs - record.firstUs), PerSecond(record), Ms(record.longestGapUs),
                   TimesWithinAFrame(record) ? "yes" : "no");
    return text;
}
