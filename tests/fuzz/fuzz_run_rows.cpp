// The reader of a run's rows (lib/judge/run_rows.h) on any text: the
// rows.json of a k2vhost run that k2vhost check reads, which a run ended
// in a call or a changed program may leave in any state. It reads every row
// or refuses the file with the reason; what it reads writes back to a file
// that reads as the same rows.
#include "model/host_exports.h"
#include "judge/run_rows.h"
#include "reader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text = InputText(data, size);
    std::vector<RunRow> rows;
    std::string error;
    if (!ReadRunRowsJson(text, &rows, &error)) {
        Check(!error.empty() && rows.empty(), "a refusal with no reason, or with rows", error);
        return 0;
    }
    for (const RunRow& row : rows)
        Check(row.exportId >= 0 && row.exportId < ExportIdCount, "a row of no export");
    const std::string written = RunRowsJson(rows);
    std::vector<RunRow> again;
    Check(ReadRunRowsJson(written, &again, &error), "rows written that do not read back", error);
    Check(RunRowsJson(again) == written, "rows that read back otherwise than written");
    return 0;
}
