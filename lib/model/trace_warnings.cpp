#include "model/trace_warnings.h"

#include <string.h>

#include "K2VXJQ_DD.h"
#include "model/host_exports.h"

namespace {

enum : uint32_t { UnscaledDpi = 96 };

// In the order of TraceWarning.
const char* const WarningKeys[] = {
    "off-screen target:", "4-bit format:", "unaware host on a scaled desktop:", "overlap:", "nothing due:",
    "real plug-in unavailable:",
};
static_assert(sizeof(WarningKeys) / sizeof(WarningKeys[0]) == TraceWarningCount, "a key for every warning");

std::string Warning(TraceWarning kind, const std::string& text)
{
    return std::string(WarningKeys[kind]) + " " + text;
}

}  // namespace

TraceWarning WarningKindOf(const std::string& text)
{
    for (int kind = 0; kind < TraceWarningCount; ++kind)
        if (text.compare(0, strlen(WarningKeys[kind]), WarningKeys[kind]) == 0)
            return TraceWarning(kind);
    return TraceWarningCount;
}

bool HasWarning(const TracedCall& call, TraceWarning kind)
{
    for (const std::string& warning : call.warnings)
        if (WarningKindOf(warning) == kind)
            return true;
    return false;
}

bool IsOffTheScreen(SurfaceKind target)
{
    return target == SurfaceBackBuffer || target == SurfaceOffscreen || target == SurfaceOther;
}

bool IsUnawareOnScaledDesktop(const TracedDisplay& display)
{
    return display.awareness == DpiUnaware && display.dpi > UnscaledDpi;
}

std::string OffScreenTargetWarning(SurfaceKind target)
{
    return Warning(OffScreenTarget, "the code is painted on the " + std::string(SurfaceKindName(target)) +
                                        " surface and cannot reach the screen (only the primary or its front "
                                        "buffer does)");
}

std::string FourBitFormatWarning()
{
    // No "; " inside a warning: that is what separates them in the column.
    return Warning(FourBitFormat, "no code can be painted on a format surface of 4 bits per pixel");
}

std::string UnawareOnScaledDesktopWarning(uint32_t dpi)
{
    return Warning(UnawareOnScaledDesktop, "the system is at " + std::to_string(dpi) +
                                               " DPI and stretches the host's picture with the code in it");
}

std::string OverlapWarning(int otherExportId, uint32_t otherThread)
{
    return Warning(CallsOverlap, "with " + std::string(HostExports[otherExportId].name) + " on thread " +
                                     std::to_string(otherThread));
}

std::string RealPluginUnavailableWarning(const std::string& reason)
{
    return Warning(RealPluginUnavailable, reason);
}

std::string FourBitFormatCause()
{
    return Warning(FourBitFormat, "no code can be painted at 4 bits per pixel");
}

std::string OffScreenTargetCause(SurfaceKind target)
{
    return Warning(OffScreenTarget, "never on the screen, target " + std::string(SurfaceKindName(target)));
}

std::string UnawareOnScaledDesktopCause(uint32_t dpi)
{
    return Warning(UnawareOnScaledDesktop,
                   "not DPI aware at " + std::to_string(dpi) + " DPI, the system stretches what it draws");
}

std::string NothingDueText(NothingDueReason reason, uint32_t slot)
{
    const std::string theSlot = "slot " + std::to_string(slot);
    switch (reason) {
    case ShownAtAnEarlierDisplay:
        return Warning(NothingDue, theSlot + " showed its start code at an earlier display");
    case NotInitialised: return Warning(NothingDue, theSlot + " is not initialised");
    case NeverInitialised: return Warning(NothingDue, theSlot + " never initialised");
    case NotInitialisedAgain: return Warning(NothingDue, theSlot + " not initialised again since its deinitialisation");
    case OutsideTheTable:
        return Warning(NothingDue, theSlot + " is outside the table of " + std::to_string(int(SlotCount)));
    default: return Warning(NothingDue, "the interlace commands serve slot 0 only");
    }
}
