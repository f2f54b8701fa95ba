// The line of one call and its warnings. The slots are followed with
// k2vhost's own account of the plug-in's slot table (ExpectCall), and the
// calls in flight are kept in a small table, both under one lock, so that
// a call from another thread that overlaps this one is seen.
#include "call_trace.h"

#include <inttypes.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>

#include "K2VXJQ_DD.h"
#include "judge/expectations.h"
#include "tracing_copy.h"
#include "cable/clock.h"

namespace {

struct InFlight {
    bool used;
    DWORD thread;
    int exportId;
    bool overlapped;
    DWORD otherThread;
    int otherExport;
};

SRWLOCK tracking = SRWLOCK_INIT;
SlotModel slots;
InFlight inFlight[64];

// Each kind of warning goes through OutputDebugString the first time an
// export has it, and after that to the log alone: a per-frame hook warned
// of at every frame would flood the debugger's channel, and under Wine each
// message costs the calling thread 40 to 70 us (measured on Wine 10 and 8).
const char* const WarningKeys[] = {"off-screen target:", "4-bit format:", "unaware host on a scaled desktop:",
                                   "overlap:", "nothing due:"};
const int WarningKeyCount = int(ARRAYSIZE(WarningKeys));
bool announced[ExportIdCount][WarningKeyCount];

// Called with the lock held: every call already in flight on another thread
// overlaps this one, and this one them.
int EnterFlight(int exportId)
{
    const DWORD thread = GetCurrentThreadId();
    int place = -1;
    for (int i = 0; i < int(ARRAYSIZE(inFlight)); ++i) {
        InFlight& other = inFlight[i];
        if (!other.used) {
            if (place < 0)
                place = i;
            continue;
        }
        if (other.thread == thread)
            continue;
        if (!other.overlapped) {
            other.overlapped = true;
            other.otherThread = thread;
            other.otherExport = exportId;
        }
    }
    if (place < 0)
        return -1;  // more calls at once than the table holds: this one is not followed
    InFlight& mine = inFlight[place];
    mine = InFlight{true, thread, exportId, false, 0, 0};
    for (const InFlight& other : inFlight)
        if (other.used && other.thread != thread && &other != &mine) {
            mine.overlapped = true;
            mine.otherThread = other.thread;
            mine.otherExport = other.exportId;
            break;
        }
    return place;
}

std::string LeaveFlight(int place)
{
    if (place < 0)
        return std::string();
    AcquireSRWLockExclusive(&tracking);
    const InFlight mine = inFlight[place];
    inFlight[place].used = false;
    ReleaseSRWLockExclusive(&tracking);
    if (!mine.overlapped)
        return std::string();
    char text[128];
    snprintf(text, sizeof(text), "overlap: with %s on thread %lu", HostExports[mine.otherExport].name,
             static_cast<unsigned long>(mine.otherThread));
    return text;
}

void Add(std::string* warnings, const std::string& warning)
{
    if (!warning.empty())
        *warnings += (warnings->empty() ? "" : "; ") + warning;
}

std::string NothingDue(const CallTrace& call)
{
    if (!IsPaintingHook(call.exportId) || call.codeDue || call.slot >= SlotCount)
        return std::string();
    char text[128];
    if (call.exportId == PostDisplay)
        snprintf(text, sizeof(text), "nothing due: slot %u showed its start code at an earlier display",
                 static_cast<unsigned>(call.slot));
    else
        snprintf(text, sizeof(text), "nothing due: slot %u is not initialised", static_cast<unsigned>(call.slot));
    return text;
}

// A code due on a surface. The interlace commands' popup is the plug-in's
// own window, made per-monitor aware whatever the host declared, so a scaled
// desktop is the surface codes' trouble alone.
std::string SurfaceWarnings(const CallTrace& call, const SurfaceWords& format, const SurfaceWords& target,
                            const DisplayWords& display)
{
    std::string warnings;
    if (!call.codeDue)
        return warnings;
    if (target.read && !target.onScreen) {
        const std::string words = target.text;
        Add(&warnings, "off-screen target: the code is painted on the " + words.substr(0, words.find(' ')) +
                           " surface and cannot reach the screen (only the primary or its front buffer does)");
    }
    if (format.read && format.bitsPerPixel == 4)
        Add(&warnings, "4-bit format: the format surface has 4 bits per pixel; no code can be painted");
    if (display.unawareOnScaledDesktop)
        Add(&warnings, "unaware host on a scaled desktop: the system is at " + std::to_string(display.dpi) +
                           " DPI and stretches the host's picture with the code in it");
    return warnings;
}

// Called with the lock held.
bool FirstOfItsKind(int exportId, const std::string& warning)
{
    for (int key = 0; key < WarningKeyCount; ++key)
        if (warning.compare(0, strlen(WarningKeys[key]), WarningKeys[key]) == 0) {
            const bool first = !announced[exportId][key];
            announced[exportId][key] = true;
            return first;
        }
    return true;
}

void AnnounceFirstOfEachKind(const CallTrace& call, const std::string& warnings)
{
    for (size_t start = 0; start < warnings.size();) {
        const size_t end = std::min(warnings.find("; ", start), warnings.size());
        const std::string warning = warnings.substr(start, end - start);
        AcquireSRWLockExclusive(&tracking);
        const bool first = FirstOfItsKind(call.exportId, warning);
        ReleaseSRWLockExclusive(&tracking);
        if (first)
            Announce(std::string(HostExports[call.exportId].name) + " slot " + std::to_string(call.slot) + ": " +
                     warning + " (further ones of this kind from this export: in the log only)");
        start = end + 2;
    }
}

std::string ResultText(int32_t result)
{
    if (result == ResultOk || result == ErrBadSlot || result == ErrTargetUnavailable || result == ErrFourBitDepth)
        return ResultName(result);
    char hex[16];
    snprintf(hex, sizeof(hex), "0x%08X", static_cast<unsigned>(result));
    return hex;
}

}  // namespace

void BeginCall(int exportId, uint32_t slot, uint32_t third, CallTrace* call)
{
    call->exportId = exportId;
    call->slot = slot;
    call->startUs = UnixMicrosecondsNow();
    AcquireSRWLockExclusive(&tracking);
    call->flight = EnterFlight(exportId);
    const Expectation expected = ExpectCall(ScenarioCall{exportId, slot, third, 0}, &slots);
    ReleaseSRWLockExclusive(&tracking);
    call->codeDue = IsPaintingHook(exportId) && expected.code != SeenNothing;
    QueryPerformanceCounter(&call->startTicks);
}

void EndCall(CallTrace* call, const char* args, bool surfaceHook, void* format, void* target, int32_t result)
{
    LARGE_INTEGER endTicks, frequency;
    QueryPerformanceCounter(&endTicks);
    QueryPerformanceFrequency(&frequency);
    const int64_t durationUs = (endTicks.QuadPart - call->startTicks.QuadPart) * 1000000 / frequency.QuadPart;

    SurfaceWords formatWords = {}, targetWords = {};
    if (surfaceHook) {
        DescribeSurface(format, &formatWords);
        DescribeSurface(target, &targetWords);
    }
    DisplayWords display = {};
    if (IsPaintingHook(call->exportId) || IsInterlaceCommand(call->exportId))
        DescribeDisplay(call->codeDue || (IsInterlaceCommand(call->exportId) && call->slot == 0), &display);

    std::string warnings = SurfaceWarnings(*call, formatWords, targetWords, display);
    Add(&warnings, NothingDue(*call));
    Add(&warnings, LeaveFlight(call->flight));
    AnnounceFirstOfEachKind(*call, warnings);
    const RealPlugin& real = TheRealPlugin();
    if (!real.available)
        Add(&warnings, "real plug-in unavailable: " + std::string(real.reason));

    char line[4096];
    int length = snprintf(line, sizeof(line), "%" PRId64 ",%" PRId64 ",%lu,%s,%u,%s,%s,%s,%s,%s,%s\r\n",
                          call->startUs, durationUs, static_cast<unsigned long>(GetCurrentThreadId()),
                          HostExports[call->exportId].name, static_cast<unsigned>(call->slot), args, targetWords.text,
                          formatWords.text, display.text, ResultText(result).c_str(), warnings.c_str());
    if (length < 0 || size_t(length) >= sizeof(line)) {  // cut short, but still a whole line
        length = int(sizeof(line)) - 1;
        line[length - 2] = '\r';
        line[length - 1] = '\n';
    }
    WriteTraceLine(line, size_t(length));
}
