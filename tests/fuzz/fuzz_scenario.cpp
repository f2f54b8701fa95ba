// The scenario reader (lib/model/scenario.h) on any text: a scenario file
// k2vhost is handed. It reads the calls, each with the line it came from, or
// names the line it cannot read and why.
#include "model/host_exports.h"
#include "model/scenario.h"
#include "reader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text = InputText(data, size);
    std::vector<ScenarioCall> calls;
    std::string error;
    if (!ReadScenario(text, &calls, &error)) {
        Check(error == "the scenario holds no call" || NamesALine(error, "line ", LineCount(text)),
              "a refusal that names no line", error);
        return 0;
    }
    Check(!calls.empty(), "read a scenario of no call");
    int previous = 0;
    for (const ScenarioCall& call : calls) {
        Check(call.exportId >= 0 && call.exportId < ExportIdCount, "a call of no export");
        Check(call.line > previous && size_t(call.line) <= LineCount(text), "a call's line out of order or place");
        Check(call.third == 0 || HostExports[call.exportId].kind == ReversedCommand,
              "a third argument on an export that takes none", HostExports[call.exportId].name);
        previous = call.line;
    }
    return 0;
}
