/*
 * Makes the texts and picture bands that people read from a run's results. A screen call is first
 * copied into an observation, which is then judged; its label and bands follow from that
 * observation. Bands are added without pixels and noted as pending with the log line that holds
 * their snapshot, and one of the two fill functions later supplies the pixels, from the log's file
 * or from snapshots kept in memory.
 */
#include "judge/run_table.h"

#include <stdio.h>

#include "model/host_exports.h"
#include "model/result_names.h"

namespace {

// A stretched code with what it stretches, a scaled one with its factor; an
// unknown one without its colours, an unreadable one without its reason.
std::string ShownCode(const Decoded& seen)
{
    return seen.code == SeenStretched || (IsModeCode(seen.code) && seen.scalePercent != 0) ? DecodedText(seen)
                                                                                             : SeenCodeName(seen.code);
}

// Each pending band with its snapshot, where `read` has it.
template <typename ReadSnapshotOf>
void FillPending(const ScreenLog& log, RunBands* bands, ReadSnapshotOf read)
{
    // A pending entry names its band by index, which stays right while the list of bands grows.
    // When the read fails, width and rows are left at 0.
    for (const PendingSnapshot& wanted : bands->pending) {
        TimelineBand& band = bands->bands[wanted.band];
        if (read(wanted.snapshot, &band.pixels)) {
            band.width = log.lines[wanted.snapshot].width;
            band.rows = log.rows;
        }
    }
}

}  // namespace

const char NotRestoredLabel[] = "        the same band after the call: not restored";

std::string TableHeader()
{
    // The widths must match TableRow's. The time column is 8 wide here and "%7.2fs" there, seven
    // and the "s".
    char text[160];
    snprintf(text, sizeof(text), "%8s  %-24s %4s  %-20s %-14s %8s %8s  %-8s %s", "time", "export", "slot", "result",
             "code seen", "after", "hold", "restored", "verdict");
    return text;
}

std::string TableRow(const RunRow& row)
{
    // A negative time leaves the "-". The plus in "1500+ ms" marks a hold whose end was not seen,
    // as the code was still there.
    char hold[16] = "-", after[16] = "-";
    if (row.holdMs >= 0)
        snprintf(hold, sizeof(hold), row.stillShown ? "%.0f+ ms" : "%.0f ms", row.holdMs);
    if (row.afterMs >= 0)
        snprintf(after, sizeof(after), "%.0f ms", row.afterMs);
    char text[160];
    snprintf(text, sizeof(text), "%7.2fs  %-24s %4u  %-20s %-14s %8s %8s  %-8s ", row.atMs / 1000.0,
             HostExports[row.exportId].name, row.slot, ResultName(row.result).c_str(), SeenCodeName(row.seen.code),
             after, hold, row.restored ? "yes" : "NO");
    // The verdict and note are joined on outside the fixed buffer, so long problems are not cut
    // short.
    return text + Verdict(row.problems) + (row.note.empty() ? "" : " (" + row.note + ")");
}

// Fills only what the screen's log can tell. The result, the call's length, the queue value and
// the texts bandAfter and inHost are left as the caller set them.
void TakeScreenCall(const ScreenCall& shown, LogOf log, Observation* observed)
{
    observed->onScreen = log == LogOfTheScreen;
    observed->sampled = shown.sampled;
    observed->decoded = shown.seen;
    observed->holdMs = shown.onScreenMs;
    observed->afterMs = shown.afterMs;
    observed->stillShown = shown.stillShown;
    observed->restored = shown.restored;
    observed->resolutionMs = shown.resolutionMs;
    // Must come after sampled is copied above, which it overrules: Judge then gives the break as
    // its reason and does not judge the picture.
    if (shown.acrossBreak) {
        observed->sampled = false;
        observed->uncovered = InputBrokeText(shown);
    }
    observed->unread = shown.unread;
    observed->unreadFromMs = shown.unreadFromMs;
    observed->unreadToMs = shown.unreadToMs;
    observed->unreadWhy = shown.unreadWhy;
}

std::string BandLabel(double atMs, int exportId, uint32_t slot, const Expectation& expected,
                      const Observation& observed, const std::string& problems)
{
    // The cases run in Judge's order: a missing sample is told before an unread time, and only a
    // screen that was both sampled and read is said never to have shown the code. Texts longer
    // than the buffers are cut, not overrun.
    char shown[160];
    if (observed.decoded.code != SeenNothing && observed.onScreen)
        snprintf(shown, sizeof(shown), "%s on the screen %.0f ms, from %.0f ms into the call",
                 ShownCode(observed.decoded).c_str(), observed.holdMs, observed.afterMs);
    else if (observed.decoded.code != SeenNothing)
        snprintf(shown, sizeof(shown), "%s held %.0f ms", ShownCode(observed.decoded).c_str(), observed.holdMs);
    else if (observed.onScreen && !observed.sampled)
        snprintf(shown, sizeof(shown), "%s not judged on the screen log", SeenCodeName(expected.code));
    else if (observed.onScreen && observed.unread)
        snprintf(shown, sizeof(shown), "%s not seen: %s", SeenCodeName(expected.code), UnreadText(observed).c_str());
    else if (observed.onScreen)
        snprintf(shown, sizeof(shown), "%s never reached the screen", SeenCodeName(expected.code));
    else
        snprintf(shown, sizeof(shown), "nothing shown, expected %s", SeenCodeName(expected.code));
    char text[256];
    snprintf(text, sizeof(text), "%.2f s  %s, slot %u: %s  %s", atMs / 1000.0, HostExports[exportId].name, slot,
             shown, problems.empty() ? "ok" : "FAIL");
    return text;
}

void AddScreenBands(const std::string& label, const Expectation& expected, const Observation& observed,
                    const ScreenCall& shown, RunBands* bands)
{
    // The size before the push is the index the new band will get, so the pending entry must be
    // added first. A code due but not seen gets an empty band with nothing pending; when none was
    // due or seen, no band is added.
    if (observed.decoded.code != SeenNothing) {
        bands->pending.push_back({bands->bands.size(), shown.codeLine});
        bands->bands.push_back({label, {}, 0, 0});
    } else if (expected.code != SeenNothing) {
        bands->bands.push_back({label, {}, 0, 0});
    }
    // Without a sample from before the call there is nothing to say the band differs from, so no
    // second band is added.
    if (!observed.restored && observed.sampled) {
        bands->pending.push_back({bands->bands.size(), shown.endLine});
        bands->bands.push_back({NotRestoredLabel, {}, 0, 0});
    }
}

// An empty path reads nothing and leaves the bands without pixels. The pending list is kept, so a
// later fill can still try them.
void FillFromSnapshots(const std::string& path, const ScreenLog& log, RunBands* bands)
{
    FillPending(log, bands, [&](size_t snapshot, std::vector<Rgb>* pixels) {
        return !path.empty() && ReadSnapshot(path, log, snapshot, pixels);
    });
}

void FillFromKeptSnapshots(const std::vector<Rgb>& kept, const ScreenLog& log, RunBands* bands)
{
    FillPending(log, bands, [&](size_t snapshot, std::vector<Rgb>* pixels) {
        return KeptSnapshot(kept, log, snapshot, pixels);
    });
    // Dropped even where a snapshot was not found, so a later fill from the file will not touch
    // these bands.
    bands->pending.clear();
}
