#include "check_run.h"

#include "support/text_file.h"
#include "support/win32/folders.h"
#include "support/win32/child_process.h"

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

// No file is no rows: the run ended before it wrote any.
void ReadRows(const std::string& path, CheckRunResult* result)
{
    std::string text;
    if (!ReadWholeFile(path, &text))
        return;
    result->rowsRead = ReadRunRowsJson(text, &result->rows, &result->rowsError, &result->step);
    if (!result->rowsRead)
        result->rowsError = path + ": " + result->rowsError;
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

bool RunCheckArrangement(const std::string& arguments, const std::string& folder, const char* rowsFile,
                         CheckRunResult* result, std::string* error)
{
    const std::string outPath = folder + "out.txt", errPath = folder + "err.txt", rowsPath = folder + rowsFile;
    MakeFoldersFor(outPath);
    // Rows left by an earlier check are not this run's.
    DeleteFileA(rowsPath.c_str());
    ScopedHandle job, process;
    DWORD processId = 0;
    {
        ScopedHandle output, errors;
        if (!OpenInheritedFile(outPath, &output, error) || !OpenInheritedFile(errPath, &errors, error) ||
            !StartInJob(ThisProgram(), arguments, output.handle, errors.handle, "an arrangement's run", &job,
                        &process, &processId, error))
            return false;
    }
    WaitForTheRun(job.handle, process.handle, result);
    DWORD exitCode = 0;
    GetExitCodeProcess(process.handle, &exitCode);
    result->exitCode = exitCode;
    ReadRows(rowsPath, result);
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
