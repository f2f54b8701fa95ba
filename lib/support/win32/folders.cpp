#include "support/win32/folders.h"

#include <windows.h>

// Each folder from the outermost in; one that is there already is left as it is.
void MakeFoldersFor(const std::string& path)
{
    for (size_t at = path.find_first_of("/\\"); at != std::string::npos; at = path.find_first_of("/\\", at + 1))
        CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}
