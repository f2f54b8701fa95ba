#include "host/arrangements.h"

namespace {

// In the order of Arrangement.
const struct {
    const char* name;
    const char* replaces;  // the name it had before, or null
} Names[] = {
    {"exclusive", "fullscreen"},
    {"flip-chain", "fullscreen-flip"},
    {"windowed", nullptr},
    {"nowindow", nullptr},
    {"offscreen", nullptr},
};
static_assert(sizeof(Names) / sizeof(Names[0]) == ArrangementCount, "a name for every arrangement");

}  // namespace

const char* ArrangementName(Arrangement arrangement)
{
    return arrangement >= 0 && arrangement < ArrangementCount ? Names[arrangement].name : "?";
}

bool FindArrangement(const std::string& name, Arrangement* arrangement)
{
    for (int known = 0; known < ArrangementCount; ++known)
        if (name == Names[known].name || (Names[known].replaces != nullptr && name == Names[known].replaces)) {
            *arrangement = Arrangement(known);
            return true;
        }
    return false;
}

std::vector<std::string> ArrangementNames()
{
    std::vector<std::string> names;
    for (const auto& known : Names)
        names.push_back(known.name);
    return names;
}

std::vector<std::string> ReplacedArrangementNames()
{
    std::vector<std::string> names;
    for (const auto& known : Names)
        if (known.replaces != nullptr)
            names.push_back(known.replaces);
    return names;
}
