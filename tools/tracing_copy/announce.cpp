// The debugger's channel, where the copy says where its log is and what it
// warns of first.
#include "tracing_copy.h"

void Announce(const std::string& text)
{
    const std::string said = "K2VXJQ_DD trace: " + text + "\n";
    const int chars = MultiByteToWideChar(CP_UTF8, 0, said.c_str(), -1, nullptr, 0);
    std::wstring wide(chars, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, said.c_str(), -1, &wide[0], chars);
    OutputDebugStringW(wide.c_str());
}
