#pragma once
// A program started in a process of its own, held in a job object that
// ends every process in it when the job's last handle closes: however the
// program that started it ends, killed included, nothing of it is left
// behind. k2vhost starts itself again so, for its own watcher and for each
// arrangement of k2vhost check.
#include <windows.h>

#include <string>

#include "support/win32/scoped_objects.h"

// Starts `PROGRAM ARGUMENTS` in a new job, its standard output and error
// written to `output` and `errors` (inheritable handles). `what` names it in
// a failure ("its watcher, k2vhost watch"). False, with the reason, when it
// cannot be started or held in its job; then it does not run.
bool StartInJob(const std::string& program, const std::string& arguments, HANDLE output, HANDLE errors,
                const std::string& what, ScopedHandle* job, ScopedHandle* process, DWORD* processId,
                std::string* error);
// The running program's own file.
std::string ThisProgram();

// A file written from its start, by a handle the child inherits.
bool OpenInheritedFile(const std::string& path, ScopedHandle* file, std::string* error);

// `what` failed, with the system's error `code`, read by the caller first.
std::string ErrorText(const std::string& what, DWORD code);
std::string Quoted(const std::string& text);
// The path in full, for a child that may start in another folder.
std::string FullPath(const std::string& path);
