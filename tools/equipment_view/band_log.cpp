/*
 * Builds a log line from decimal microseconds, a sixteen-digit zero-padded hash and the code's
 * text.
 */
#include "band_log.h"

#include <inttypes.h>

std::string FormatLogLine(int64_t unixMicroseconds, const BandState& state)
{
    char head[64];
    snprintf(head, sizeof(head), "%" PRId64 " %016" PRIx64 " ", unixMicroseconds, state.hash);
    return head + DecodedText(state.decoded);
}
