#include "cable/screen_log.h"

#include <inttypes.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "cable/screen_source.h"
#include "support/clock.h"
#include "support/text_file.h"

namespace {

// What a log that names no hash was hashed with: every watch before the
// header named one.
const char HashOfUnnamedLogs[] = "fnv1a";

// Digits alone, of a value from 0 to `most`.
bool ReadDecimal(const std::string& text, uint64_t most, uint64_t* value)
{
    if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *value = strtoull(text.c_str(), nullptr, 10);
    return *value <= most;
}

// After "# PROGRAM input ": "URL input_format F pixel_format P size WxH
// frame_rate R". The URL may hold spaces; the fields after it do not.
bool ReadInput(const std::string& text, WatchedInput* input)
{
    const size_t at = text.rfind(" input_format ");
    if (at == std::string::npos || at == 0)
        return false;
    std::istringstream words(text.substr(at));
    std::string formatName, pixelFormatName, sizeName, size, rateName, extra;
    words >> formatName >> input->format >> pixelFormatName >> input->pixelFormat >> sizeName >> size >> rateName >>
        input->frameRate;
    const size_t by = size.find('x');
    uint64_t width = 0, height = 0;
    if (formatName != "input_format" || pixelFormatName != "pixel_format" || sizeName != "size" ||
        rateName != "frame_rate" || input->frameRate.empty() || words >> extra || by == std::string::npos ||
        !ReadDecimal(size.substr(0, by), UINT32_MAX, &width) || !ReadDecimal(size.substr(by + 1), UINT32_MAX, &height))
        return false;
    input->url = text.substr(0, at);
    input->width = uint32_t(width);
    input->height = uint32_t(height);
    return true;
}

// "# PROGRAM display NAME width W rows R clock realtime[ hash H]", NAME may
// be empty; or "# PROGRAM input ... width W rows R clock realtime[
// resolution_us U][ hash H]". A log of a watch from before the hash was
// named has no hash field: its hash is FNV-1a.
bool ReadHeader(const std::string& line, ScreenLog* log)
{
    // After the program's name, which may hold a space ("k2vhost watch"):
    // the display, or the input, whichever comes first.
    const size_t at = line.rfind(" width "), display = line.find(" display "), input = line.find(" input ");
    if (line.compare(0, 2, "# ") != 0 || at == std::string::npos ||
        (display == std::string::npos && input == std::string::npos))
        return false;
    const bool ofInput = input < display;
    if (ofInput && (input > at || !ReadInput(line.substr(input + 7, at - input - 7), &log->input)))
        return false;
    std::istringstream words(line.substr(at));
    std::string width, widthName, rows, rowsName, clock, realtime, nextName, resolution, hash, extra;
    uint64_t columns = 0, captured = 0, resolutionUs = 0;
    words >> widthName >> width >> rowsName >> rows >> clock >> realtime;
    if (widthName != "width" || rowsName != "rows" || clock != "clock" || realtime != "realtime" ||
        !ReadDecimal(width, UINT32_MAX, &columns) || !ReadDecimal(rows, UINT32_MAX, &captured) || columns == 0 ||
        captured == 0)
        return false;
    // An input's watch says its lines' time resolution where it knows it.
    words >> nextName;
    if (ofInput && nextName == "resolution_us") {
        if (!(words >> resolution) || !ReadDecimal(resolution, LatestLoggedUs, &resolutionUs) || resolutionUs == 0)
            return false;
        nextName.clear();
        words >> nextName;
    }
    if (!nextName.empty() && (nextName != "hash" || !(words >> hash)))
        return false;
    if (words >> extra)
        return false;
    log->hash = hash.empty() ? HashOfUnnamedLogs : hash;
    log->width = uint32_t(columns);
    log->rows = uint32_t(captured);
    log->input.frameUs = int64_t(resolutionUs);
    const size_t named = std::min(display, input);  // where the program's name ends
    log->program = named > 2 ? line.substr(2, named - 2) : "";
    if (!ofInput)
        log->display = at > display + 8 ? line.substr(display + 9, at - display - 9) : "";
    return true;
}

// Numbers the watch measured: none below zero (%llu would take "-1" for the
// largest), none that is no number, and a watch no longer than a log's time
// line.
bool ReadSummary(const std::string& line, ScreenLogSummary* summary)
{
    unsigned long long samples = 0;
    int end = 0;
    if (sscanf(line.c_str(), "# samples %llu seconds %lf rate %lf/s worst_gap_ms %lf%n", &samples,
               &summary->seconds, &summary->perSecond, &summary->worstGapMs, &end) != 4 ||
        size_t(end) != line.size() || line.find('-') != std::string::npos)
        return false;
    summary->samples = samples;
    return isfinite(summary->perSecond) && isfinite(summary->worstGapMs) && isfinite(summary->seconds) &&
           summary->seconds <= double(LatestLoggedUs) / 1e6;
}

// A time in the log, or a signed count of microseconds.
bool ReadTime(const std::string& text, int64_t* atUs)
{
    uint64_t value = 0;
    if (!ReadDecimal(text, LatestLoggedUs, &value))
        return false;
    *atUs = int64_t(value);
    return true;
}

bool ReadSignedUs(const std::string& text, int64_t* us)
{
    const bool negative = !text.empty() && text[0] == '-';
    int64_t magnitude = 0;
    if (!ReadTime(negative ? text.substr(1) : text, &magnitude))
        return false;
    *us = negative ? -magnitude : magnitude;
    return true;
}

// "# clock_break at_us T jump_us J" or "# frame_size WxH at_us T"; empty
// when the line is one, else what is wrong with it.
std::string ReadBreak(const std::string& line, ScreenStretch* stretch)
{
    std::istringstream words(line);
    std::string hash, kind, first, second, third, fourth, extra;
    words >> hash >> kind >> first >> second >> third >> fourth;
    if (words >> extra)
        return "more than a break's fields";
    if (kind == "clock_break") {
        stretch->clockBroke = true;
        if (first != "at_us" || !ReadTime(second, &stretch->atUs) || third != "jump_us" ||
            !ReadSignedUs(fourth, &stretch->clockJumpUs))
            return "expected '# clock_break at_us TIME jump_us MICROSECONDS'";
        return "";
    }
    const size_t by = first.find('x');
    uint64_t width = 0, height = 0;
    if (by == std::string::npos || !ReadDecimal(first.substr(0, by), UINT32_MAX, &width) ||
        !ReadDecimal(first.substr(by + 1), UINT32_MAX, &height) || width == 0 || height == 0 || second != "at_us" ||
        !ReadTime(third, &stretch->atUs) || !fourth.empty())
        return "expected '# frame_size WIDTHxHEIGHT at_us TIME'";
    stretch->width = uint32_t(width);
    stretch->height = uint32_t(height);
    return "";
}

// "1766431334123456 3f2a9c01d4e5b677 StartCode"; empty when the line is one,
// else what is wrong with it.
std::string ReadDataLine(const std::string& line, ScreenLine* read)
{
    std::istringstream words(line);
    std::string time, hash, word, code;
    words >> time >> hash;
    while (words >> word)
        code += (code.empty() ? "" : " ") + word;
    uint64_t atUs = 0;
    if (!ReadDecimal(time, LatestLoggedUs, &atUs))
        return "the time '" + time + "' is not a Unix time in microseconds";
    read->atUs = int64_t(atUs);
    if (hash.empty())
        return "no hash of the rows after the time";
    if (hash.size() != 16 || hash.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return "the hash '" + hash + "' is not 16 hex digits";
    read->hash = strtoull(hash.c_str(), nullptr, 16);
    if (!ReadDecodedText(code, &read->decoded))
        return "'" + code + "' is no code a band decodes to";
    return "";
}

const char UnreadMark[] = "# unread ";

bool IsUnreadLine(const std::string& line)
{
    return line.compare(0, sizeof(UnreadMark) - 1, UnreadMark) == 0;
}

// "# unread FROM_US TO_US WHY": empty when the line is one, else what is
// wrong with it.
std::string ReadUnreadLine(const std::string& line, UnreadSpan* span)
{
    std::istringstream words(line.substr(sizeof(UnreadMark) - 1));
    std::string from, to, word;
    words >> from >> to;
    uint64_t fromUs = 0, toUs = 0;
    if (!ReadDecimal(from, LatestLoggedUs, &fromUs) || !ReadDecimal(to, LatestLoggedUs, &toUs))
        return "the times are not two Unix times in microseconds";
    if (toUs < fromUs)
        return "it ends before it begins";
    while (words >> word)
        span->why += (span->why.empty() ? "" : " ") + word;
    if (span->why.empty())
        return "it does not say why";
    span->fromUs = int64_t(fromUs);
    span->toUs = int64_t(toUs);
    return "";
}

bool LineError(const ScreenLog& log, const std::string& problem, std::string* error)
{
    *error = "screen log line " + std::to_string(log.linesRead) + ": " + problem;
    return false;
}

bool StartsWith(const std::string& text, const char* start)
{
    return text.compare(0, strlen(start), start) == 0;
}

const char CannotCarryStart[] = "# cannot_carry_code ";

// A break read: the stretch it begins starts at the next data line. A
// clock break and a new size at once are one stretch.
bool AddBreak(ScreenLog* log, const std::string& line, std::string* error)
{
    ScreenStretch read;
    const std::string problem = ReadBreak(line, &read);
    if (!problem.empty())
        return LineError(*log, "cannot read the break '" + line + "': " + problem, error);
    if (!log->pending.empty() && log->pending.back().atUs != read.atUs)
        return LineError(*log, "the break '" + line + "' is at another time than the one before it", error);
    if (log->pending.empty())
        log->pending.push_back(read);
    ScreenStretch& stretch = log->pending.back();
    if (read.clockBroke) {
        stretch.clockBroke = true;
        stretch.clockJumpUs = read.clockJumpUs;
    }
    if (read.width != 0) {
        stretch.width = read.width;
        stretch.height = read.height;
    }
    return true;
}

// The rows' width from the line on: the header's, until a break changes it.
uint32_t WidthFrom(const ScreenLog& log)
{
    for (size_t i = log.breaks.size(); i-- > 0;)
        if (log.breaks[i].width != 0)
            return log.breaks[i].width;
    return log.width;
}

// A data line's stretch: the one the breaks before it begin, or, in a log
// whose time goes back with no break said, one that begins there.
bool PlaceLine(ScreenLog* log, ScreenLine* read, std::string* error)
{
    if (!log->pending.empty()) {
        ScreenStretch stretch = log->pending.back();
        log->pending.clear();
        if (stretch.atUs != read->atUs)
            return LineError(*log, "the line after a break is at " + std::to_string(read->atUs) + ", the break at " +
                                       std::to_string(stretch.atUs), error);
        stretch.firstLine = log->lines.size();
        log->breaks.push_back(stretch);
    } else if (!log->lines.empty() && read->atUs < log->lines.back().atUs) {
        ScreenStretch stretch;
        stretch.firstLine = log->lines.size();
        stretch.atUs = read->atUs;
        stretch.clockBroke = true;
        stretch.clockJumpUs = read->atUs - log->lines.back().atUs;
        stretch.named = false;
        log->breaks.push_back(stretch);
    }
    read->width = WidthFrom(*log);
    read->snapshot = log->lines.size();
    if (!log->lines.empty()) {
        const ScreenLine& last = log->lines.back();
        const uint64_t pixels = uint64_t(last.width) * log->rows;
        read->snapshotPixel = last.snapshotPixel > UINT64_MAX - pixels ? UINT64_MAX : last.snapshotPixel + pixels;
    }
    return true;
}

bool AddUnreadLine(ScreenLog* log, const std::string& line, std::string* error)
{
    UnreadSpan span;
    const std::string problem = ReadUnreadLine(line, &span);
    if (!problem.empty())
        return LineError(*log, "cannot read the unread line '" + line + "': " + problem, error);
    log->unread.push_back(span);
    return true;
}

bool AddLine(ScreenLog* log, std::string line, std::string* error)
{
    ++log->linesRead;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.empty())
        return true;
    if (log->summarised)
        return LineError(*log, "'" + line + "' after the summary, which ends the log", error);
    if (log->width == 0) {
        if (!ReadHeader(line, log))
            return LineError(*log, "cannot read the header '" + line + "': expected '# PROGRAM display NAME width " +
                                       "PIXELS rows ROWS clock realtime'", error);
        return true;
    }
    if (StartsWith(line, CannotCarryStart)) {
        if (!log->lines.empty() || !log->pending.empty() || !log->input.cannotCarryCode.empty() ||
            log->input.url.empty())
            return LineError(*log, "'" + line + "' does not come straight after an input's header", error);
        log->input.cannotCarryCode = line.substr(strlen(CannotCarryStart));
        if (log->input.cannotCarryCode.empty())
            return LineError(*log, "'" + line + "' names no reason", error);
        return true;
    }
    if (StartsWith(line, "# clock_break ") || StartsWith(line, "# frame_size "))
        return AddBreak(log, line, error);
    if (IsUnreadLine(line))
        return AddUnreadLine(log, line, error);
    if (line[0] == '#') {
        if (!log->pending.empty())
            return LineError(*log, "the summary comes after a break that begins no stretch", error);
        if (!ReadSummary(line, &log->summary))
            return LineError(*log, "cannot read the summary '" + line + "': expected '# samples N seconds S " +
                                       "rate R/s worst_gap_ms G'", error);
        log->summarised = true;
        return true;
    }
    ScreenLine read;
    const std::string problem = ReadDataLine(line, &read);
    if (!problem.empty())
        return LineError(*log, "cannot read '" + line + "': " + problem, error);
    if (!PlaceLine(log, &read, error))
        return false;
    log->lines.push_back(read);
    return true;
}

// Of data line `snapshot`: where its picture begins in the snapshots and
// how many pixels it holds, width x rows (a snapshot past the lines read so
// far as wide as the last); false when it lies past what 64 bits count, or
// its picture is more than this process could address as bytes (on 32
// bits, a width and rows of 65536 each).
bool SnapshotPlace(const ScreenLog& log, size_t snapshot, uint64_t* first, size_t* count)
{
    const bool read = snapshot < log.lines.size();
    const uint64_t pixels = uint64_t(read ? log.lines[snapshot].width : WidthFrom(log)) * log.rows;
    if (pixels == 0 || pixels > SIZE_MAX / 3)
        return false;
    *count = size_t(pixels);
    if (read) {
        *first = log.lines[snapshot].snapshotPixel;
        return true;
    }
    uint64_t end = 0;  // of the last line's picture
    if (!log.lines.empty()) {
        const ScreenLine& last = log.lines.back();
        const uint64_t lastPixels = uint64_t(last.width) * log.rows;
        if (last.snapshotPixel > UINT64_MAX - lastPixels)
            return false;
        end = last.snapshotPixel + lastPixels;
    }
    const uint64_t after = snapshot - log.lines.size();
    if (after > (UINT64_MAX - end) / pixels)
        return false;
    *first = end + after * pixels;
    return true;
}

// Pixels [first, first + count) lie within `held` pixels.
bool Holds(uint64_t held, uint64_t first, size_t count)
{
    return first <= held && count <= held - first;
}

}  // namespace

std::string ScreenLogHeader(const std::string& program, const std::string& display, uint32_t width, uint32_t rows)
{
    return "# " + program + " display " + display + " width " + std::to_string(width) + " rows " +
           std::to_string(rows) + " clock realtime hash " + RowsHashName + "\n";
}

std::string InputLogHeader(const std::string& program, const WatchedInput& input, uint32_t rows)
{
    std::string header = "# " + program + " input " + input.url + " input_format " + input.format +
                         " pixel_format " + input.pixelFormat + " size " + std::to_string(input.width) + "x" +
                         std::to_string(input.height) + " frame_rate " + input.frameRate + " width " +
                         std::to_string(input.width) + " rows " + std::to_string(rows) + " clock realtime";
    if (input.frameUs > 0)
        header += " resolution_us " + std::to_string(input.frameUs);
    header += std::string(" hash ") + RowsHashName + "\n";
    if (!input.cannotCarryCode.empty())
        header += CannotCarryStart + input.cannotCarryCode + "\n";
    return header;
}

std::string ScreenLogLine(int64_t atUs, uint64_t hash, const Decoded& decoded)
{
    char head[64];
    snprintf(head, sizeof(head), "%" PRId64 " %016" PRIx64 " ", atUs, hash);
    return head + DecodedText(decoded) + "\n";
}

std::string ClockBreakLine(int64_t atUs, int64_t jumpUs)
{
    return "# clock_break at_us " + std::to_string(atUs) + " jump_us " + std::to_string(jumpUs) + "\n";
}

std::string FrameSizeLine(int64_t atUs, uint32_t width, uint32_t height)
{
    return "# frame_size " + std::to_string(width) + "x" + std::to_string(height) + " at_us " +
           std::to_string(atUs) + "\n";
}

std::string ScreenLogSummaryLine(const ScreenLogSummary& summary)
{
    char line[160];
    snprintf(line, sizeof(line), "# samples %llu seconds %.2f rate %.1f/s worst_gap_ms %.1f\n",
             static_cast<unsigned long long>(summary.samples), summary.seconds, summary.perSecond,
             summary.worstGapMs);
    return line;
}

std::string ScreenLogUnreadLine(const UnreadSpan& span)
{
    char head[64];
    snprintf(head, sizeof(head), "%s%" PRId64 " %" PRId64 " ", UnreadMark, span.fromUs, span.toUs);
    std::string why = span.why;  // one line, whatever the source said
    std::replace_if(why.begin(), why.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return head + why + "\n";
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
    uint64_t first = 0;
    size_t count = 0;
    if (!SnapshotPlace(log, snapshot, &first, &count))
        return false;
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    const std::streamoff fileBytes = file ? std::streamoff(file.tellg()) : -1;
    // Only as much as the file holds is asked of memory, whatever size the
    // log's header gives.
    if (fileBytes < 0 || !Holds(uint64_t(fileBytes) / 3, first, count) || !file.seekg(std::streamoff(first * 3)))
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
    uint64_t first = 0;
    size_t count = 0;
    if (!SnapshotPlace(log, snapshot, &first, &count) || !Holds(kept.size(), first, count))
        return false;
    const auto begin = kept.begin() + std::ptrdiff_t(first);
    pixels->assign(begin, begin + std::ptrdiff_t(count));
    return true;
}

size_t EndOfRun(const ScreenLog& log, size_t line)
{
    const size_t end = EndOfStretch(log, line);
    size_t next = line + 1;
    while (next < end && SameDecoded(log.lines[next].decoded, log.lines[line].decoded))
        ++next;
    return next;
}

size_t EndOfStretch(const ScreenLog& log, size_t line)
{
    for (const ScreenStretch& stretch : log.breaks)
        if (stretch.firstLine > line)
            return stretch.firstLine;
    return log.lines.size();
}

const ScreenStretch* StretchOf(const ScreenLog& log, size_t line)
{
    const ScreenStretch* found = nullptr;
    for (const ScreenStretch& stretch : log.breaks)
        if (stretch.firstLine <= line)
            found = &stretch;
    return found;
}
