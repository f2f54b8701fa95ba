/*
 * Translates result codes to words and back through one table, so a name that ResultName gives can
 * be read again by FindResultByName, while its hex form for other codes cannot.
 */
#include "model/result_names.h"

#include <stdio.h>

#include "K2VXJQ_DD.h"

namespace {

struct NamedResult {
    const char* name;
    int32_t result;
};
const NamedResult NamedResults[] = {
    {"ResultOk", ResultOk},
    {"ErrBadSlot", ErrBadSlot},
    {"ErrTargetUnavailable", ErrTargetUnavailable},
    {"ErrFourBitDepth", ErrFourBitDepth},
};
static_assert(sizeof(NamedResults) / sizeof(NamedResults[0]) == K2VXJQ_DD_ResultCount, "a name for every result");

}  // namespace

const char* KnownResultName(int32_t result)
{
    for (const NamedResult& known : NamedResults)
        if (known.result == result)
            return known.name;
    return nullptr;
}

bool FindResultByName(const std::string& name, int32_t* result)
{
    for (const NamedResult& known : NamedResults)
        if (name == known.name) {
            *result = known.result;
            return true;
        }
    return false;
}

std::string ResultName(int32_t result)
{
    if (const char* name = KnownResultName(result))
        return name;
    // "0x", at most eight digits and the terminator take 11 of the 16 bytes; -1 gives
    // "0xFFFFFFFF".
    char hex[16];
    snprintf(hex, sizeof(hex), "0x%X", static_cast<unsigned>(result));
    return hex;
}
