#include "check_run.h"

#include "cable/text_file.h"
#include "cable/win32/folders.h"
#include "child_process.h"

namespace {

// Set once, by the console's handler thread; a manual-reset event, so that
// every wait after it sees it.
HANDLE Interruption = nullptr;

BOOL WINAPI OnConsoleControl(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;  // a console closed or a logoff ends the check, and its job the run
    SetEvent(Interruption);
    return TRUE;
}

// Until the run ends, the check is interrupted or the run's time is up.
void WaitForTheRun(HANDLE job, HANDLE process, CheckRunResult* result)
{
    const HANDLE ends[] = {process, Interruption};
    const DWORD waited = WaitForMultipleObjects(Interruption != nullptr ? 2 : 1, ends, FALSE,
                                                ArrangementEndsWithinMs);
    result->interrupted = waited == WAIT_OBJECT_0 + 1;
    result->ended = waited == WAIT_OBJECT_0;
    // One out of time is ended at once; an interrupted one may end itself.
    const DWORD endsWithinMs = result->interrupted ? DWORD(InterruptedRunEndsWithinMs) : DWORD(0);
    if (!result->ended && WaitForSingleObject(process, endsWithinMs) != WAIT_OBJECT_0) {
        TerminateJobObject(job, 1);
        WaitForSingleObject(process, 5000);
    }
}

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
    WaitForTheRun(job.handle, process.handle, result);
    GetExitCodeProcess(process.handle, &result->exitCode);
    ReadRows(outPath, &result->rows);
    result->lastError = LastK2vhostLine(errPath);
    return true;
}

// Without the event or the handler a Ctrl+C ends the check at once, as it
// ends any program, and the jobs' handles closing with it end the runs.
void CatchInterruption()
{
    Interruption = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (Interruption != nullptr)
        SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

bool WasInterrupted()
{
    return Interruption != nullptr && WaitForSingleObject(Interruption, 0) == WAIT_OBJECT_0;
}
