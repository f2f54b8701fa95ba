#include "support/win32/child_process.h"

#include <vector>

namespace {

bool MakeKillingJob(const std::string& what, ScopedHandle* job, std::string* error)
{
    job->Reset(CreateJobObjectA(nullptr, nullptr));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job->Held() && SetInformationJobObject(job->handle, JobObjectExtendedLimitInformation, &limits, sizeof(limits)))
        return true;
    const DWORD code = GetLastError();
    *error = ErrorText("cannot make a job object to hold " + what + " in", code);
    return false;
}

}  // namespace

std::string ErrorText(const std::string& what, DWORD code)
{
    return what + " (error " + std::to_string(code) + ")";
}

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

std::string FullPath(const std::string& path)
{
    char full[MAX_PATH];
    const DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    return length > 0 && length < MAX_PATH ? std::string(full) : path;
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

std::string ThisProgram()
{
    char program[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, program, MAX_PATH);
    return program;
}

// Started suspended, so that it is in the job before it runs.
bool StartInJob(const std::string& program, const std::string& arguments, HANDLE output, HANDLE errors,
                const std::string& what, ScopedHandle* job, ScopedHandle* process, DWORD* processId,
                std::string* error)
{
    if (!MakeKillingJob(what, job, error))
        return false;
    const std::string command = Quoted(program) + " " + arguments;
    std::vector<char> commandLine(command.begin(), command.end());
    commandLine.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = output;
    startup.hStdError = errors;
    PROCESS_INFORMATION started = {};
    if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr,
                        &startup, &started)) {
        const DWORD code = GetLastError();
        *error = ErrorText("cannot start " + what, code);
        return false;
    }
    process->Reset(started.hProcess);
    *processId = started.dwProcessId;
    const ScopedHandle thread(started.hThread);
    if (!AssignProcessToJobObject(job->handle, process->handle)) {
        const DWORD code = GetLastError();
        *error = ErrorText("cannot hold " + what + " (process " + std::to_string(*processId) + ") in its job object",
                           code);
        TerminateProcess(process->handle, 1);
        return false;
    }
    ResumeThread(thread.handle);
    return true;
}
