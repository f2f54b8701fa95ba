// The tracing copy's log reader (lib/model/trace_log.h) on any text: a trace
// from another machine, cut short by a killed host, or edited by hand. It
// reads the calls or names the line it cannot read and why; and each call it
// reads, written again by the trace's own writer, reads back the same.
#include "model/host_exports.h"
#include "model/trace_log.h"
#include "reader_fuzz.h"

namespace {

bool SameSurface(const TracedSurface& a, const TracedSurface& b)
{
    return a.kind == b.kind && a.memory == b.memory && a.visible == b.visible && a.width == b.width &&
           a.height == b.height && a.pitch == b.pitch && a.bitsPerPixel == b.bitsPerPixel && a.error == b.error;
}

bool SameDisplay(const TracedDisplay& a, const TracedDisplay& b)
{
    return a.awareness == b.awareness && a.dpi == b.dpi && a.logicalWidth == b.logicalWidth &&
           a.logicalHeight == b.logicalHeight && a.physicalWidth == b.physicalWidth &&
           a.physicalHeight == b.physicalHeight;
}

bool SameCall(const TracedCall& a, const TracedCall& b)
{
    return a.startUs == b.startUs && a.durationUs == b.durationUs && a.thread == b.thread &&
           a.exportId == b.exportId && a.slot == b.slot && a.args == b.args && a.direction == b.direction &&
           SameSurface(a.target, b.target) && SameSurface(a.format, b.format) && SameDisplay(a.display, b.display) &&
           a.result == b.result && a.warnings == b.warnings;
}

void CheckWrittenAgain(const TraceLog& trace, const TracedCall& call)
{
    const std::string line = TraceCallLine(call);
    const std::string text = TraceFirstLine(trace.version, trace.pid, trace.realDll) + TraceColumnsLine() + line;
    TraceLog again;
    std::string error;
    Check(ReadTraceText(text, &again, &error), "a call written again cannot be read", error);
    Check(again.version == trace.version && again.pid == trace.pid && again.realDll == trace.realDll,
          "the first line written again reads otherwise", text);
    Check(again.calls.size() == 1 && SameCall(again.calls[0], call), "a call written again reads otherwise", line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text = InputText(data, size);
    TraceLog trace;
    std::string error;
    if (!ReadTraceText(text, &trace, &error)) {
        Check(NamesALine(error, "trace line ", LineCount(text)), "a refusal that names no line", error);
        return 0;
    }
    for (size_t i = 0; i < trace.calls.size(); ++i) {
        const TracedCall& call = trace.calls[i];
        Check(call.exportId >= 0 && call.exportId < ExportIdCount, "a call of no export");
        Check(call.line >= 3 && size_t(call.line) <= LineCount(text), "a call's line out of place");
        Check(i == 0 || trace.calls[i - 1].startUs <= call.startUs, "calls out of start order");
        CheckWrittenAgain(trace, call);
    }
    return 0;
}
