#include "judge/run_table.h"

#include <stdio.h>
#include <stdlib.h>

#include <sstream>

#include "judge/host_exports.h"
#include "judge/result_names.h"

namespace {

// A stretched code with what it stretches, a scaled one with its factor; an
// unknown one without its colours.
std::string ShownCode(const Decoded& seen)
{
    return seen.code == SeenStretched || seen.scalePercent != 0 ? DecodedText(seen) : SeenCodeName(seen.code);
}

// Each pending band with its snapshot, where `read` has it.
template <typename ReadSnapshotOf>
void FillPending(const ScreenLog& log, RunBands* bands, ReadSnapshotOf read)
{
    for (const PendingSnapshot& wanted : bands->pending) {
        TimelineBand& band = bands->bands[wanted.band];
        if (read(wanted.snapshot, &band.pixels)) {
            band.width = log.width;
            band.rows = log.rows;
        }
    }
}

// A column of milliseconds: "-", or "N ms", or "N+ ms" for a code still up.
bool ReadMilliseconds(std::istringstream& in, double* ms, bool* stillUp)
{
    std::string number, unit;
    if (!(in >> number))
        return false;
    if (number == "-")
        return true;
    if (!(in >> unit) || unit != "ms")
        return false;
    if (stillUp != nullptr && number.back() == '+') {
        *stillUp = true;
        number.pop_back();
    }
    char* end = nullptr;
    *ms = strtod(number.c_str(), &end);
    return !number.empty() && *end == '\0' && *ms >= 0;
}

// The row's time from the run's first call: seconds, with their "s".
bool IsSeconds(const std::string& text)
{
    char* end = nullptr;
    strtod(text.c_str(), &end);
    return end != text.c_str() && end[0] == 's' && end[1] == '\0';
}

}  // namespace

const char NotRestoredLabel[] = "        the same band after the call: not restored";

std::string TableHeader()
{
    char text[160];
    snprintf(text, sizeof(text), "%8s  %-24s %4s  %-20s %-14s %8s %8s  %-8s %s", "time", "export", "slot", "result",
             "code seen", "after", "hold", "restored", "verdict");
    return text;
}

std::string TableRow(double atMs, int exportId, uint32_t slot, const Observation& observed, const std::string& verdict)
{
    char hold[16] = "-", after[16] = "-";
    if (observed.decoded.code != SeenNothing) {
        snprintf(hold, sizeof(hold), observed.stillShown ? "%.0f+ ms" : "%.0f ms", observed.holdMs);
        if (observed.onScreen)
            snprintf(after, sizeof(after), "%.0f ms", observed.afterMs);
    }
    char text[160];
    snprintf(text, sizeof(text), "%7.2fs  %-24s %4u  %-20s %-14s %8s %8s  %-8s ", atMs / 1000.0,
             HostExports[exportId].name, slot, ResultName(observed.result).c_str(),
             SeenCodeName(observed.decoded.code), after, hold, observed.restored ? "yes" : "NO");
    return text + verdict;
}

std::string Verdict(const std::string& problems)
{
    return problems.empty() ? "ok" : "FAIL: " + problems;
}

bool ReadTableRow(const std::string& line, ReadRow* row)
{
    std::istringstream in(line);
    std::string time, exportName, code, restored;
    if (!(in >> time >> exportName >> row->slot >> row->result >> code) || !IsSeconds(time))
        return false;
    row->exportId = FindExport(exportName.c_str());
    if (row->exportId < 0 || !FindSeenCode(code, &row->code) || !ReadMilliseconds(in, &row->afterMs, nullptr) ||
        !ReadMilliseconds(in, &row->holdMs, &row->stillShown) || !(in >> restored) ||
        (restored != "yes" && restored != "NO"))
        return false;
    row->restored = restored == "yes";
    std::getline(in >> std::ws, row->verdict);
    return row->verdict == "ok" || row->verdict.rfind("FAIL: ", 0) == 0;
}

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
}

std::string BandLabel(double atMs, int exportId, uint32_t slot, const Expectation& expected,
                      const Observation& observed, const std::string& problems)
{
    char shown[96];
    if (observed.decoded.code != SeenNothing && observed.onScreen)
        snprintf(shown, sizeof(shown), "%s on the screen %.0f ms, from %.0f ms into the call",
                 ShownCode(observed.decoded).c_str(), observed.holdMs, observed.afterMs);
    else if (observed.decoded.code != SeenNothing)
        snprintf(shown, sizeof(shown), "%s held %.0f ms", ShownCode(observed.decoded).c_str(), observed.holdMs);
    else if (observed.onScreen)
        snprintf(shown, sizeof(shown), "%s never reached the screen", SeenCodeName(expected.code));
    else
        snprintf(shown, sizeof(shown), "nothing shown, expected %s", SeenCodeName(expected.code));
    char text[192];
    snprintf(text, sizeof(text), "%.2f s  %s, slot %u: %s  %s", atMs / 1000.0, HostExports[exportId].name, slot,
             shown, problems.empty() ? "ok" : "FAIL");
    return text;
}

void AddScreenBands(const std::string& label, const Expectation& expected, const Observation& observed,
                    const ScreenCall& shown, RunBands* bands)
{
    if (observed.decoded.code != SeenNothing) {
        bands->pending.push_back({bands->bands.size(), shown.codeLine});
        bands->bands.push_back({label, {}, 0, 0});
    } else if (expected.code != SeenNothing) {
        bands->bands.push_back({label, {}, 0, 0});
    }
    if (!observed.restored && observed.sampled) {
        bands->pending.push_back({bands->bands.size(), shown.endLine});
        bands->bands.push_back({NotRestoredLabel, {}, 0, 0});
    }
}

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
    bands->pending.clear();
}
