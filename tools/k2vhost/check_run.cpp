#include "check_run.h"

#include "cable/text_file.h"
#include "cable/win32/folders.h"
#include "child_process.h"

namespace {

void ReadRows(const std::string& path, std::vector<ReadRow>* rows)
{
    std::string text;
    ReadWholeFile(path, &text);
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        ReadRow row;
        if (ReadTableRow(line, &row))
            rows->push_back(row);
        at = end + 1;
    }
}

std::string LastK2vhostLine(const std::string& path)
{
    std::string text, last;
    ReadWholeFile(path, &text);
    for (size_t at = text.find("k2vhost: "); at != std::string::npos; at = text.find("k2vhost: ", at + 1)) {
        if (at == 0 || text[at - 1] == '\n')
            last = text.substr(at + 9, text.find_first_of("\r\n", at) - at - 9);
    }
    return last;
}

}  // namespace

bool RunCheckArrangement(const std::string& arguments, const std::string& folder, CheckRunResult* result,
                         std::string* error)
{
    const std::string outPath = folder + "out.txt", errPath = folder + "err.txt";
    MakeFoldersFor(outPath);
    ScopedHandle job, process;
    DWORD processId = 0;
    {
        ScopedHandle output, errors;
        if (!OpenInheritedFile(outPath, &output, error) || !OpenInheritedFile(errPath, &errors, error) ||
            !StartK2vhostAgain(arguments, output.handle, errors.handle, "an arrangement's run", &job, &process,
                               &processId, error))
            return false;
    }
    result->ended = WaitForSingleObject(process.handle, ArrangementEndsWithinMs) == WAIT_OBJECT_0;
    if (!result->ended) {
        TerminateJobObject(job.handle, 1);
        WaitForSingleObject(process.handle, 5000);
    }
    GetExitCodeProcess(process.handle, &result->exitCode);
    ReadRows(outPath, &result->rows);
    result->lastError = LastK2vhostLine(errPath);
    return true;
}
