#include "check_run.h"

#include "cable/text_file.h"
#include "cable/win32/folders.h"
#include "cable/win32/scoped_objects.h"

namespace {

std::string ErrorText(const std::string& what, DWORD code)
{
    return what + " (error " + std::to_string(code) + ")";
}

bool MakeKillingJob(ScopedHandle* job, std::string* error)
{
    job->Reset(CreateJobObjectA(nullptr, nullptr));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job->Held() && SetInformationJobObject(job->handle, JobObjectExtendedLimitInformation, &limits, sizeof(limits)))
        return true;
    const DWORD code = GetLastError();
    *error = ErrorText("cannot make a job object to hold an arrangement's run in", code);
    return false;
}

bool OpenInheritedFile(const std::string& path, ScopedHandle* file, std::string* error)
{
    SECURITY_ATTRIBUTES inherited = {sizeof(inherited), nullptr, TRUE};
    file->Reset(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file->Held())
        return true;
    const DWORD code = GetLastError();
    *error = ErrorText("cannot write " + path, code);
    return false;
}

// Started suspended, so that it is in the job before it runs.
bool Launch(const std::string& arguments, HANDLE job, HANDLE output, HANDLE errors, ScopedHandle* process,
            std::string* error)
{
    char program[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, program, MAX_PATH);
    const std::string command = "\"" + std::string(program) + "\" " + arguments;
    std::vector<char> commandLine(command.begin(), command.end());
    commandLine.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = output;
    startup.hStdError = errors;
    PROCESS_INFORMATION started = {};
    if (!CreateProcessA(program, commandLine.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr,
                        &startup, &started)) {
        const DWORD code = GetLastError();
        *error = ErrorText("cannot start k2vhost again", code);
        return false;
    }
    process->Reset(started.hProcess);
    const ScopedHandle thread(started.hThread);
    if (!AssignProcessToJobObject(job, process->handle)) {
        const DWORD code = GetLastError();
        *error = ErrorText("cannot hold k2vhost's run in its job object", code);
        TerminateProcess(process->handle, 1);
        return false;
    }
    ResumeThread(thread.handle);
    return true;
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
    {
        ScopedHandle output, errors;
        if (!MakeKillingJob(&job, error) || !OpenInheritedFile(outPath, &output, error) ||
            !OpenInheritedFile(errPath, &errors, error) ||
            !Launch(arguments, job.handle, output.handle, errors.handle, &process, error))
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
