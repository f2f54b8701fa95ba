#pragma once
// What the fuzz targets over the readers of files from outside share: the
// input as text, split into the parts of a target that reads two files, and
// the check that stops on a reader's fault. A reader may refuse any input;
// it may not crash, hang, take memory out of proportion to the input, say
// nothing of where an input is wrong, or read back other than what its own
// writer wrote.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>

// A failed check: what went wrong, and the text it concerns. script/fuzz
// reports the lines that begin with "check failed".
inline void Check(bool ok, const char* what, const std::string& detail = "")
{
    if (ok)
        return;
    fprintf(stderr, "check failed: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
    abort();
}

inline std::string InputText(const uint8_t* data, size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

// The input of a target that reads two files: the first file, a line that is
// `marker` alone, then the second. With no such line, all of it is the first.
struct InputParts {
    std::string first, second;
};

inline InputParts SplitInput(const uint8_t* data, size_t size, const std::string& marker)
{
    const std::string text = InputText(data, size), line = "\n" + marker + "\n";
    const size_t at = text.find(line);
    if (at == std::string::npos)
        return {text, ""};
    return {text.substr(0, at + 1), text.substr(at + line.size())};
}

// How many lines a reader that splits at '\n' sees in the text.
inline size_t LineCount(const std::string& text)
{
    return size_t(std::count(text.begin(), text.end(), '\n')) + 1;
}

// Whether `error` is "<prefix><N>: <what is wrong>", N a line of the text.
inline bool NamesALine(const std::string& error, const std::string& prefix, size_t lines)
{
    if (error.compare(0, prefix.size(), prefix) != 0)
        return false;
    size_t at = prefix.size();
    size_t number = 0;
    while (at < error.size() && error[at] >= '0' && error[at] <= '9' && number <= lines)
        number = number * 10 + size_t(error[at++] - '0');
    return at > prefix.size() && number >= 1 && number <= lines && error.compare(at, 2, ": ") == 0 &&
           error.size() > at + 2;
}
