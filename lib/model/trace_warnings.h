#pragma once
// The trace's warnings and the report's causes, in words. A warning begins
// with its kind's key ("off-screen target:", ...), by which the tracing copy
// tells it to the debugger's channel once per export and the report sees
// which of its own causes the copy has said already. Why a call was due no
// code is said here too, in the copy's words and the report's.
#include <stdint.h>

#include <string>
#include <vector>

#include "model/trace_log.h"

enum TraceWarning {
    OffScreenTarget,
    FourBitFormat,
    UnawareOnScaledDesktop,
    CallsOverlap,
    NothingDue,
    RealPluginUnavailable,
    TraceWarningCount,
};

// The kind whose key the text begins with; TraceWarningCount when none.
TraceWarning WarningKindOf(const std::string& text);
bool HasWarning(const TracedCall& call, TraceWarning kind);

// What the warnings are given by, as the copy and the report both judge it.
// The primary surface and its front buffer are the screen; every other
// surface reaches it only when the host copies it there (a null target, one
// that could not be read or none says nothing). A thread unaware of DPI on a
// desktop scaled above 96 DPI has what it draws stretched by the system.
bool IsOffTheScreen(SurfaceKind target);
bool IsUnawareOnScaledDesktop(const TracedDisplay& display);

// The tracing copy's warnings on a call. `target` is a surface it read.
std::string OffScreenTargetWarning(SurfaceKind target);
std::string FourBitFormatWarning();
std::string UnawareOnScaledDesktopWarning(uint32_t dpi);
std::string OverlapWarning(int otherExportId, uint32_t otherThread);
std::string RealPluginUnavailableWarning(const std::string& reason);

// The report's causes of a call whose code did not do what was due.
std::string FourBitFormatCause();
std::string OffScreenTargetCause(SurfaceKind target);
std::string UnawareOnScaledDesktopCause(uint32_t dpi);

// Why a painting hook or an interlace command was due no code, as the copy
// sees it at the call (ShownAtAnEarlierDisplay, NotInitialised) and as the
// report sees it from the whole trace (all but NotInitialised).
enum NothingDueReason {
    ShownAtAnEarlierDisplay,
    NotInitialised,
    NeverInitialised,
    NotInitialisedAgain,
    OutsideTheTable,
    InterlaceServesSlotZeroOnly,
};
std::string NothingDueText(NothingDueReason reason, uint32_t slot);
