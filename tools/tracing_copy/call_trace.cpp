// The line of one call and its warnings. The slots are followed with
// k2vhost's own account of the plug-in's slot table (ExpectCall), and the
// calls in flight are kept in a small table, both under one lock, so that
// a call from another thread that overlaps this one is seen.
#include "call_trace.h"

#include <string>
#include <vector>

#include "K2VXJQ_DD.h"
#include "support/clock.h"
#include "model/slot_model.h"
#include "model/trace_warnings.h"
#include "surface_proxy.h"
#include "tracing_copy.h"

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
bool announced[ExportIdCount][TraceWarningCount];

// The longest line the copy writes; a longer one is cut short, but still
// ends as a line.
const size_t LongestLine = 4095;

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
    return mine.overlapped ? OverlapWarning(mine.otherExport, mine.otherThread) : std::string();
}

void AddIfAny(std::vector<std::string>* warnings, const std::string& warning)
{
    if (!warning.empty())
        warnings->push_back(warning);
}

std::string NothingDueWarning(const CallTrace& call)
{
    if (!IsPaintingHook(call.exportId) || call.codeDue || call.slot >= SlotCount)
        return std::string();
    return NothingDueText(call.exportId == PostDisplay ? ShownAtAnEarlierDisplay : NotInitialised, call.slot);
}

// A code due on a surface. The interlace commands' popup is the plug-in's
// own window, made per-monitor aware whatever the host declared, so a scaled
// desktop is the surface codes' trouble alone.
std::vector<std::string> SurfaceWarnings(const CallTrace& call, const TracedCall& line)
{
    std::vector<std::string> warnings;
    if (!call.codeDue)
        return warnings;
    if (IsOffTheScreen(line.target.kind))
        warnings.push_back(OffScreenTargetWarning(line.target.kind));
    if (line.format.bitsPerPixel == 4)
        warnings.push_back(FourBitFormatWarning());
    if (IsUnawareOnScaledDesktop(line.display))
        warnings.push_back(UnawareOnScaledDesktopWarning(line.display.dpi));
    return warnings;
}

// Called with the lock held.
bool FirstOfItsKind(int exportId, const std::string& warning)
{
    const TraceWarning kind = WarningKindOf(warning);
    if (kind == TraceWarningCount)
        return true;
    const bool first = !announced[exportId][kind];
    announced[exportId][kind] = true;
    return first;
}

// Each warning as the log's readers split the column.
void AnnounceFirstOfEachKind(const CallTrace& call, const std::vector<std::string>& warnings)
{
    for (const std::string& warning : SplitWarnings(WarningsText(warnings))) {
        AcquireSRWLockExclusive(&tracking);
        const bool first = FirstOfItsKind(call.exportId, warning);
        ReleaseSRWLockExclusive(&tracking);
        if (first)
            Announce(std::string(HostExports[call.exportId].name) + " slot " + std::to_string(call.slot) + ": " +
                     warning + " (further ones of this kind from this export: in the log only)");
    }
}

// The steps of EndCall, in their order.

TracedCall TimedLine(const CallTrace& call, const std::string& args, int32_t result)
{
    LARGE_INTEGER endTicks, frequency;
    QueryPerformanceCounter(&endTicks);
    QueryPerformanceFrequency(&frequency);
    TracedCall line;
    line.startUs = call.startUs;
    line.durationUs = (endTicks.QuadPart - call.startTicks.QuadPart) * 1000000 / frequency.QuadPart;
    line.thread = GetCurrentThreadId();
    line.exportId = call.exportId;
    line.slot = call.slot;
    line.args = args;
    line.result = result;
    return line;
}

// As far as the plug-in itself read them in this call: a hook with a code
// due asks its target's description and then, if that answered, its
// format's depth; with either pointer null it asks neither, and the null
// ones are told. A hook that paints nothing asks nothing, so a stale or
// dummy pointer handed to it is never followed.
void DescribeSurfacesLearned(const CallTrace& call, const SurfaceProxy& format, const SurfaceProxy& target,
                             TracedCall* line)
{
    DescribeLearned(format.Learned(), &line->format);
    DescribeLearned(target.Learned(), &line->target);
    if (!call.codeDue || !TheRealPlugin().available)
        return;
    if (format.Host() == nullptr)
        line->format.kind = SurfaceNull;
    if (target.Host() == nullptr)
        line->target.kind = SurfaceNull;
}

// For a painting hook or an interlace command: afresh when a code is due,
// and at slot 0's interlace commands, which paint unless refused.
void DescribeDisplayFor(const CallTrace& call, TracedCall* line)
{
    const bool interlace = IsInterlaceCommand(call.exportId);
    if (IsPaintingHook(call.exportId) || interlace)
        DescribeDisplay(call.codeDue || (interlace && call.slot == 0), &line->display);
}

std::vector<std::string> Warnings(const CallTrace& call, const TracedCall& line)
{
    std::vector<std::string> warnings = SurfaceWarnings(call, line);
    AddIfAny(&warnings, NothingDueWarning(call));
    AddIfAny(&warnings, LeaveFlight(call.flight));
    return warnings;
}

void AddRealPluginUnavailable(std::vector<std::string>* warnings)
{
    const RealPlugin& real = TheRealPlugin();
    if (!real.available)
        warnings->push_back(RealPluginUnavailableWarning(real.reason));
}

void WriteCallLine(const TracedCall& line)
{
    std::string text = TraceCallLine(line);
    if (text.size() > LongestLine) {
        text.resize(LongestLine - 2);
        text += "\r\n";
    }
    WriteTraceLine(text);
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

void EndCall(const CallTrace& call, const std::string& args, const SurfaceProxy* format, const SurfaceProxy* target,
             int32_t result)
{
    TracedCall line = TimedLine(call, args, result);
    if (format != nullptr && target != nullptr)
        DescribeSurfacesLearned(call, *format, *target, &line);
    DescribeDisplayFor(call, &line);
    line.warnings = Warnings(call, line);
    AnnounceFirstOfEachKind(call, line.warnings);
    AddRealPluginUnavailable(&line.warnings);
    WriteCallLine(line);
}
