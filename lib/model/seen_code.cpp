/*
 * Maps each SeenCode to its word and back by using the enum's value as the index into one table;
 * the assertion checks the table's length, not its order.
 */
#include "model/seen_code.h"

namespace {

// In the order of SeenCode.
const char* const SeenCodeNames[] = {"nothing", "StartCode", "InterlaceCode", "StopCode", "unknown", "stretched",
                                     "unreadable"};
static_assert(sizeof(SeenCodeNames) / sizeof(SeenCodeNames[0]) == SeenCodeCount, "a word for every SeenCode");

}  // namespace

bool IsModeCode(SeenCode code)
{
    return code == SeenStartCode || code == SeenInterlaceCode || code == SeenStopCode;
}

const char* SeenCodeName(SeenCode code)
{
    // The range test keeps a stray value from reading past the table; SeenCodeCount itself gives
    // "nothing" too.
    return code >= 0 && code < SeenCodeCount ? SeenCodeNames[code] : SeenCodeNames[SeenNothing];
}

bool FindSeenCode(const std::string& name, SeenCode* code)
{
    for (int known = 0; known < SeenCodeCount; ++known)
        if (name == SeenCodeNames[known]) {
            *code = static_cast<SeenCode>(known);
            return true;
        }
    return false;
}
