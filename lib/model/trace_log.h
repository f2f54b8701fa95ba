#pragma once
// The tracing copy's log of a host's calls: a CSV file, CRLF or LF,
//
//     # K2VXJQ_DD trace 1.0.0 pid 4242 real C:\host\K2VXJQ_DD.real.dll clock unix-us
//     <the columns line (TraceColumnsLine): the eleven columns, start_us to warnings>
//     1766431334123456,1501234,36,K2V_DDPostStart,0,first=0x0 third=0x0 format=0x00A1B2C0 ...
//
// one line per call in the order the calls ended, no field quoted (none
// holds a comma), further '#' lines skipped. The tracing copy writes it with
// the writer's functions below; the report reads it into the calls by start
// time, with the columns it judges on parsed into values.
#include <stdint.h>

#include <string>
#include <vector>

#include "model/scenario.h"

enum SurfaceKind {
    SurfaceNotGiven,    // an empty column: the export takes no surfaces, or the plug-in asked nothing of it
    SurfaceNull,        // a null pointer
    SurfaceUnreadable,  // the plug-in's GetSurfaceDesc (or GetPixelFormat, if it asked only that) failed
    SurfaceDepthOnly,   // the plug-in asked only its pixel format: its depth is known, nothing else
    SurfacePrimary,
    SurfaceFrontBuffer,
    SurfaceBackBuffer,
    SurfaceOffscreen,
    SurfaceOther,
    SurfaceKindCount,
};
enum SurfaceMemory { UnknownMemory, SystemMemory, VideoMemory, SurfaceMemoryCount };

// A surface as the plug-in learned it in the call. Of a SurfaceDepthOnly
// one only bitsPerPixel is known; the log writes the rest as unknown.
struct TracedSurface {
    SurfaceKind kind = SurfaceNotGiven;
    SurfaceMemory memory = UnknownMemory;
    bool visible = false;
    uint32_t width = 0, height = 0;
    int32_t pitch = 0;
    uint32_t bitsPerPixel = 0;
    uint32_t error = 0;  // SurfaceUnreadable: what the failed call returned
};

enum DpiAwareness {
    AwarenessNotGiven,
    AwarenessUnknown,
    DpiUnaware,
    SystemAware,
    PerMonitorAware,
    PerMonitorAwareV2,
    DpiAwarenessCount,
};

// The calling thread's view of the display, for the painting hooks and the
// interlace commands.
struct TracedDisplay {
    DpiAwareness awareness = AwarenessNotGiven;
    uint32_t dpi = 0;
    uint32_t logicalWidth = 0, logicalHeight = 0;    // as the host sees the screen
    uint32_t physicalWidth = 0, physicalHeight = 0;  // the display mode
};

struct TracedCall {
    int64_t startUs = 0;  // Unix microseconds, the screen watchers' clock
    int64_t durationUs = 0;
    uint32_t thread = 0;
    int exportId = -1;
    uint32_t slot = 0;
    std::string args;        // as written: name=value words
    uint32_t direction = 0;  // K2V_DDInterlaceReversed's third argument
    TracedSurface target, format;
    TracedDisplay display;
    int32_t result = 0;
    std::vector<std::string> warnings;  // each begins with its key word, e.g. "off-screen target: ..."
    int line = 0;                       // in the file, counted from 1
};

struct TraceLog {
    std::string version, realDll;
    uint32_t pid = 0;
    std::vector<TracedCall> calls;  // by start time
    // The host ended while a line was being written; that line is left out.
    bool lastLineUnfinished = false;
};

// False, with a message naming the line, when the text is not a trace.
bool ReadTraceText(const std::string& text, TraceLog* trace, std::string* error);
bool ReadTraceFile(const std::string& path, TraceLog* trace, std::string* error);

// The call as a scenario's line, for the expectations.
ScenarioCall ScenarioCallOf(const TracedCall& call);

// "primary", "offscreen", ... as the trace writes them.
const char* SurfaceKindName(SurfaceKind kind);

// The writer's lines, each with its CRLF: the first line, the columns line,
// a note ('#' line) and a call's line.
std::string TraceFirstLine(const std::string& version, uint32_t pid, const std::string& realDll);
std::string TraceColumnsLine();
std::string TraceNoteLine(const std::string& note);
std::string TraceCallLine(const TracedCall& call);

// The words of single columns, as the call line writes them.
std::string SurfaceText(const TracedSurface& surface);
std::string DisplayText(const TracedDisplay& display);
std::string TraceResultText(int32_t result);  // a name, or 0x and eight hex digits
std::string WarningsText(const std::vector<std::string>& warnings);
// A text that may go in a column: no comma, quote or line break.
std::string TraceFieldText(const std::string& text);
// The warnings column split as its readers split it; a separator with
// nothing beside it holds no warning.
std::vector<std::string> SplitWarnings(const std::string& column);

// The args column of each kind of export; the surfaces and the queue
// value's pointer as the 32-bit addresses they are.
std::string LifecycleArgs(uint32_t first, uint32_t third, uint32_t format, uint32_t target);
std::string QueueArgs(uint32_t first, uint32_t third, uint32_t format, uint32_t target, uint32_t sixth,
                      uint32_t seventh, uint32_t queueValue);
std::string InterlaceArgs(uint32_t first);
std::string ReversedArgs(uint32_t first, uint32_t direction);
