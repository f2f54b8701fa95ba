#include "support/text_file.h"

#include <stdio.h>

#include <fstream>
#include <sstream>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// rename() does not replace a file on Windows.
bool MoveOver(const std::string& from, const std::string& to)
{
#ifdef _WIN32
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
    return rename(from.c_str(), to.c_str()) == 0;
#endif
}

}  // namespace

bool ReadFileFrom(const std::string& path, size_t offset, std::string* text)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    file.seekg(std::streamoff(offset));
    std::ostringstream content;
    content << file.rdbuf();
    *text = content.str();
    return true;
}

bool ReadWholeFile(const std::string& path, std::string* text)
{
    return ReadFileFrom(path, 0, text);
}

bool WriteWholeFile(const std::string& path, const std::string& text)
{
    const std::string part = path + ".part";
    FILE* file = fopen(part.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = fwrite(text.data(), 1, text.size(), file) == text.size();
    if (fclose(file) != 0 || !written || !MoveOver(part, path)) {
        remove(part.c_str());
        return false;
    }
    return true;
}
