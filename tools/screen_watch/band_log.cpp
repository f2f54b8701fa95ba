/*
 * Writes a band state as one line of text and parses such lines back, so the field order in both
 * directions must change together.
 */
#include "band_log.h"

#include <inttypes.h>
#include <string.h>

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

namespace {

SeenCode CodeNamed(const char* name)
{
    for (SeenCode code : {SeenNothing, SeenStartCode, SeenInterlaceCode, SeenStopCode, SeenUnknown})
        if (strcmp(name, SeenCodeName(code)) == 0)
            return code;
    return SeenUnknown;
}

}  // namespace

// On false, the time and hash may already be overwritten.
bool ParseLogLine(const std::string& line, LogEntry* entry)
{
    char name[32] = {};
    int consumed = 0;
    // The %n count is not part of sscanf's result, so three conversions mean success.
    if (sscanf(line.c_str(), "%" SCNd64 " %" SCNx64 " %31s%n", &entry->unixMicroseconds, &entry->hash, name,
               &consumed) != 3)
        return false;
    entry->code = CodeNamed(name);
    // Skips the one space after the name: with 20 characters consumed of 24, the colours are the
    // last three; a line ending at the name gives none.
    entry->colours = line.size() > size_t(consumed) + 1 ? line.substr(size_t(consumed) + 1) : "";
    return true;
}

std::vector<LogEntry> ReadLog(FILE* file)
{
    std::vector<LogEntry> entries;
    char buffer[512];
    while (fgets(buffer, sizeof(buffer), file) != nullptr) {
        std::string line = buffer;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        LogEntry entry;
        // Lines that do not parse are skipped, and reading goes on.
        if (ParseLogLine(line, &entry))
            entries.push_back(entry);
    }
    return entries;
}
