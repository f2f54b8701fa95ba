#include "band_log.h"

#include <inttypes.h>

std::string FormatLogLine(int64_t unixMicroseconds, const BandState& state)
{
    char head[64];
    snprintf(head, sizeof(head), "%" PRId64 " %016" PRIx64 " ", unixMicroseconds, state.hash);
    std::string line = head;
    line += SeenCodeName(state.decoded.code);
    if (!state.decoded.colours.empty())
        line += " " + state.decoded.colours;
    return line;
}
