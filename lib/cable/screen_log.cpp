#include "cable/screen_log.h"

#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "cable/text_file.h"

namespace {

// "# PROGRAM display NAME width W rows R clock realtime"; NAME may be empty.
bool ReadHeader(const std::string& line, ScreenLog* log)
{
    const size_t at = line.find(" width ");
    if (line.compare(0, 2, "# ") != 0 || line.find(" display ") == std::string::npos || at == std::string::npos)
        return false;
    unsigned width = 0, rows = 0;
    int end = 0;
    if (sscanf(line.c_str() + at, " width %u rows %u clock realtime%n", &width, &rows, &end) != 2 ||
        at + size_t(end) != line.size() || width == 0 || rows == 0)
        return false;
    log->width = width;
    log->rows = rows;
    return true;
}

bool ReadSummary(const std::string& line, ScreenLogSummary* summary)
{
    unsigned long long samples = 0;
    int end = 0;
    if (sscanf(line.c_str(), "# samples %llu seconds %lf rate %lf/s worst_gap_ms %lf%n", &samples,
               &summary->seconds, &summary->perSecond, &summary->worstGapMs, &end) != 4 ||
        size_t(end) != line.size())
        return false;
    summary->samples = samples;
    return true;
}

bool ReadDataLine(const std::string& line, ScreenLine* read)
{
    std::istringstream words(line);
    std::string time, hash, word, code;
    if (!(words >> time >> hash))
        return false;
    while (words >> word)
        code += (code.empty() ? "" : " ") + word;
    char* end = nullptr;
    read->atUs = strtoll(time.c_str(), &end, 10);
    if (*end != '\0' || time.empty())
        return false;
    read->hash = strtoull(hash.c_str(), &end, 16);
    if (*end != '\0' || hash.size() != 16)
        return false;
    return ReadDecodedText(code, &read->decoded);
}

bool CannotRead(const std::string& line, std::string* error)
{
    *error = "screen log: cannot read '" + line + "'";
    return false;
}

bool AddLine(ScreenLog* log, std::string line, std::string* error)
{
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.empty())
        return true;
    if (log->summarised)
        return CannotRead(line, error);  // nothing follows the summary
    if (log->width == 0) {
        if (!ReadHeader(line, log)) {
            *error = "screen log: cannot read the header '" + line + "'";
            return false;
        }
        return true;
    }
    if (line[0] == '#') {
        if (!ReadSummary(line, &log->summary))
            return CannotRead(line, error);
        log->summarised = true;
        return true;
    }
    ScreenLine read;
    if (!ReadDataLine(line, &read))
        return CannotRead(line, error);
    read.snapshot = log->lines.size();
    log->lines.push_back(read);
    return true;
}

// The last line at or before `atUs`, or -1.
long LineInForceAt(const ScreenLog& log, int64_t atUs)
{
    long found = -1;
    for (size_t i = 0; i < log.lines.size() && log.lines[i].atUs <= atUs; ++i)
        found = long(i);
    return found;
}

}  // namespace

std::string ScreenLogHeader(const std::string& program, const std::string& display, uint32_t width, uint32_t rows)
{
    return "# " + program + " display " + display + " width " + std::to_string(width) + " rows " +
           std::to_string(rows) + " clock realtime\n";
}

std::string ScreenLogLine(int64_t atUs, uint64_t hash, const Decoded& decoded)
{
    char head[64];
    snprintf(head, sizeof(head), "%" PRId64 " %016" PRIx64 " ", atUs, hash);
    return head + DecodedText(decoded) + "\n";
}

std::string ScreenLogSummaryLine(const ScreenLogSummary& summary)
{
    char line[160];
    snprintf(line, sizeof(line), "# samples %llu seconds %.2f rate %.1f/s worst_gap_ms %.1f\n",
             static_cast<unsigned long long>(summary.samples), summary.seconds, summary.perSecond,
             summary.worstGapMs);
    return line;
}

bool AddScreenLogText(ScreenLog* log, const std::string& text, std::string* error)
{
    log->unfinished += text;
    size_t from = 0, newline;
    while ((newline = log->unfinished.find('\n', from)) != std::string::npos) {
        if (!AddLine(log, log->unfinished.substr(from, newline - from), error)) {
            log->unfinished.erase(0, newline + 1);
            return false;
        }
        from = newline + 1;
    }
    log->unfinished.erase(0, from);
    return true;
}

bool ReadScreenLogFile(const std::string& path, ScreenLog* log, std::string* error)
{
    std::string text;
    if (!ReadFileFrom(path, log->bytesRead, &text)) {
        *error = "cannot read the screen log " + path;
        return false;
    }
    log->bytesRead += text.size();
    return AddScreenLogText(log, text, error);
}

bool ReadSnapshot(const std::string& path, const ScreenLog& log, size_t snapshot, std::vector<Rgb>* pixels)
{
    const size_t count = size_t(log.width) * log.rows;
    std::ifstream file(path, std::ios::binary);
    if (count == 0 || !file.seekg(std::streamoff(snapshot * count * 3)))
        return false;
    std::vector<uint8_t> bytes(count * 3);
    if (!file.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size())))
        return false;
    pixels->resize(count);
    for (size_t i = 0; i < count; ++i)
        (*pixels)[i] = {bytes[i * 3], bytes[i * 3 + 1], bytes[i * 3 + 2]};
    return true;
}

bool KeptSnapshot(const std::vector<Rgb>& kept, const ScreenLog& log, size_t snapshot, std::vector<Rgb>* pixels)
{
    const size_t count = size_t(log.width) * log.rows;
    if (count == 0 || kept.size() / count <= snapshot)
        return false;
    const auto first = kept.begin() + std::ptrdiff_t(snapshot * count);
    pixels->assign(first, first + std::ptrdiff_t(count));
    return true;
}

ScreenCall JudgeScreen(const ScreenLog& log, int64_t callStartUs, int64_t settledUs)
{
    ScreenCall call;
    const long first = LineInForceAt(log, callStartUs);
    const long last = LineInForceAt(log, settledUs);
    if (first < 0)
        return call;
    call.sampled = true;
    call.startLine = size_t(first);
    call.endLine = size_t(last);
    call.restored = log.lines[size_t(last)].hash == log.lines[size_t(first)].hash;

    for (size_t run = size_t(first); run <= size_t(last);) {
        const size_t next = std::min(EndOfRun(log, run), size_t(last) + 1);
        const ScreenLine& shown = log.lines[run];
        const int64_t endUs = next <= size_t(last) ? log.lines[next].atUs : settledUs;
        const double spanMs = double(endUs - shown.atUs) / 1000.0;
        if (shown.decoded.code != SeenNothing && (call.seen.code == SeenNothing || spanMs > call.onScreenMs)) {
            call.seen = shown.decoded;
            call.onScreenMs = spanMs;
            call.afterMs = double(shown.atUs - callStartUs) / 1000.0;
            call.stillShown = next > size_t(last);
            call.codeLine = run;
        }
        run = next;
    }
    return call;
}

size_t EndOfRun(const ScreenLog& log, size_t line)
{
    size_t next = line + 1;
    while (next < log.lines.size() && SameDecoded(log.lines[next].decoded, log.lines[line].decoded))
        ++next;
    return next;
}

bool FindCodeOnScreen(const ScreenLog& log, int64_t fromUs, SeenCode code, int64_t* appearedUs, int64_t* goneUs)
{
    size_t first = 0;
    while (first < log.lines.size() && (log.lines[first].atUs < fromUs || log.lines[first].decoded.code != code))
        ++first;
    if (first == log.lines.size())
        return false;
    const size_t next = EndOfRun(log, first);
    if (next == log.lines.size())
        return false;
    *appearedUs = log.lines[first].atUs;
    *goneUs = log.lines[next].atUs;
    return true;
}
