/*
 * Opens a file as binary, moves to an offset and streams the rest into a string; when the opening
 * fails, `text` is left as it was.
 */
#include "cable/text_file.h"

#include <fstream>
#include <sstream>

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
