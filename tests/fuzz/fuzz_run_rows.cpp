// The reader of a run's rows (lib/judge/run_rows.h) on any text: the
// rows.json of a k2vhost run that k2vhost check reads, which a run ended
// in a call or a changed program may leave in any state. It reads every row
// and where the run was, or refuses the file with the reason; what it reads
// writes back to a file that reads as the same rows and step.
#include "model/host_exports.h"
#include "judge/run_rows.h"
#include "reader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text = InputText(data, size);
    std::vector<RunRow> rows;
    RunStep step;
    std::string error;
    if (!ReadRunRowsJson(text, &rows, &error, &step)) {
        Check(!error.empty() && rows.empty(), "a refusal with no reason, or with rows", error);
        return 0;
    }
    for (const RunRow& row : rows)
        Check(row.exportId >= 0 && row.exportId < ExportIdCount, "a row of no export");
    Check(step.exportId >= -1 && step.exportId < ExportIdCount, "a step at no export");
    Check(!StepText(step).empty(), "a step of no words");
    const std::string written = RunRowsJson(rows, step);
    std::vector<RunRow> again;
    RunStep stepAgain;
    Check(ReadRunRowsJson(written, &again, &error, &stepAgain), "rows written that do not read back", error);
    Check(RunRowsJson(again, stepAgain) == written, "rows that read back otherwise than written");
    return 0;
}
