/*
 * Writes and reads the trace log, a text of comma-separated rows under two fixed opening lines.
 * Reading goes from ReadTraceText through ReadFirstLine and ReadCall to one small reader for each
 * kind of field; writing goes from TraceCallLine through the matching text functions, so a change
 * to one side's words needs the same change on the other. Fields are not quoted, which is why free
 * text must have its commas and line breaks replaced by TraceFieldText before it goes into a row.
 * The rows come back sorted by start time, each with its line number in the file.
 */
#include "model/trace_log.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "K2VXJQ_DD.h"
#include "model/host_exports.h"
#include "model/result_names.h"
#include "support/clock.h"
#include "support/text_file.h"

namespace {

const char FirstLinePrefix[] = "# K2VXJQ_DD trace ";
const char FirstLineClock[] = " clock unix-us";
const char ColumnsLine[] = "start_us,duration_us,thread,export,slot,args,target,format,display,result,warnings";
// Must match the number of names in ColumnsLine; nothing checks the two against each other at
// compile time.
enum { ColumnCount = 11 };

// The index is the SurfaceKind, so a new word has to stand at its enumerator's place; the
// assertion below sees just the length.
const char* const SurfaceKindNames[] = {"", "null", "unreadable", "unknown", "primary", "frontbuffer",
                                        "backbuffer", "offscreen", "other"};
const char* const MemoryNames[] = {"unknown-memory", "sysmem", "vidmem"};  // by SurfaceMemory
static_assert(sizeof(SurfaceKindNames) / sizeof(SurfaceKindNames[0]) == SurfaceKindCount, "a word for every kind");
static_assert(sizeof(MemoryNames) / sizeof(MemoryNames[0]) == SurfaceMemoryCount, "a word for every memory");

struct AwarenessName {
    const char* name;
    DpiAwareness awareness;
};
const AwarenessName AwarenessNames[] = {
    {"unaware", DpiUnaware},          {"system", SystemAware},
    {"per-monitor", PerMonitorAware}, {"per-monitor-v2", PerMonitorAwareV2},
    {"unknown", AwarenessUnknown},
};
// Every awareness but the one of a call that gives none has its word.
static_assert(sizeof(AwarenessNames) / sizeof(AwarenessNames[0]) == DpiAwarenessCount - 1, "a word for each");

const char WarningSeparator[] = "; ";

// A surface of which only the depth is known, in the words of a described
// one: "unknown unknown-memory unknown-visibility unknown-size pitch=unknown bpp=16".
const char DepthOnlyPrefix[] = "unknown unknown-memory unknown-visibility unknown-size pitch=unknown bpp=";

// Gives one part more than there are separators, empty ones included: "a,,b" yields three, and an
// empty text yields one empty part. The result is therefore never empty, and ReadTraceText can
// call back() on it.
std::vector<std::string> Split(const std::string& text, const std::string& separator)
{
    std::vector<std::string> parts;
    size_t from = 0, at;
    while ((at = text.find(separator, from)) != std::string::npos) {
        parts.push_back(text.substr(from, at - from));
        from = at + separator.size();
    }
    parts.push_back(text.substr(from));
    return parts;
}

// The whole text a number in `base` (0: decimal, or hex after 0x).
bool ReadNumber(const std::string& text, int base, uint64_t* value)
{
    // strtoull would accept a sign or leading space and wrap "-1" round to a huge number.
    if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ')
        return false;
    char* end = nullptr;
    *value = strtoull(text.c_str(), &end, base);
    // An overflow is not told apart here: strtoull then returns the largest 64-bit value, which
    // the range test in ReadUint32 refuses.
    return *end == '\0';
}

bool ReadUint32(const std::string& text, int base, uint32_t* value)
{
    uint64_t read = 0;
    if (!ReadNumber(text, base, &read) || read > 0xFFFFFFFFu)
        return false;
    *value = uint32_t(read);
    return true;
}

// A time or a span, no later or longer than a log's time line.
bool ReadMicroseconds(const std::string& text, int64_t* value)
{
    uint64_t read = 0;
    if (!ReadNumber(text, 10, &read) || read > uint64_t(LatestLoggedUs))
        return false;
    *value = int64_t(read);
    return true;
}

std::string NotMicroseconds(const char* column, const std::string& text)
{
    return std::string(column) + " '" + text + "' is not a number of microseconds up to " +
           std::to_string(LatestLoggedUs);
}

// "<width>x<height>"
bool ReadSize(const std::string& text, uint32_t* width, uint32_t* height)
{
    // The first x divides the text, so "800x600" gives 800 and 600, and a second x makes the
    // height unreadable.
    const size_t x = text.find('x');
    return x != std::string::npos && ReadUint32(text.substr(0, x), 10, width) &&
           ReadUint32(text.substr(x + 1), 10, height);
}

// "<name>=<value>": the value, when the word has that name.
bool ValueOf(const std::string& word, const char* name, std::string* value)
{
    const size_t length = strlen(name);
    // The length test comes first so that word[length] exists. For "pitch=3200" and "pitch" the
    // length is 5 and word[5] is the equals sign. An empty value passes here and is left to the
    // number readers to refuse.
    if (word.size() <= length || word.compare(0, length, name) != 0 || word[length] != '=')
        return false;
    *value = word.substr(length + 1);
    return true;
}

bool ReadSurfaceKind(const std::string& word, SurfaceKind* kind)
{
    // Kinds before SurfacePrimary in the enum are not accepted by word; ReadSurface recognises
    // null, unreadable and depth-only surfaces by their own forms.
    for (int k = SurfacePrimary; k < SurfaceKindCount; ++k)
        if (word == SurfaceKindNames[k]) {
            *kind = SurfaceKind(k);
            return true;
        }
    return false;
}

bool ReadMemory(const std::string& word, SurfaceMemory* memory)
{
    for (int m = UnknownMemory; m < SurfaceMemoryCount; ++m)
        if (word == MemoryNames[m]) {
            *memory = SurfaceMemory(m);
            return true;
        }
    return false;
}

// "-3200" as well as "3200": a surface may be laid out bottom up.
bool ReadPitch(const std::string& text, int32_t* pitch)
{
    const bool negative = !text.empty() && text[0] == '-';
    uint32_t magnitude = 0;
    // The sign is taken off first because ReadUint32 refuses one, which also stops "--5". With the
    // magnitude held to INT32_MAX the negation cannot overflow; -2147483648 is refused.
    if (!ReadUint32(negative ? text.substr(1) : text, 10, &magnitude) || magnitude > uint32_t(INT32_MAX))
        return false;
    *pitch = negative ? -int32_t(magnitude) : int32_t(magnitude);
    return true;
}

// "primary vidmem visible 800x600 pitch=3200 bpp=32", its depth alone
// (DepthOnlyPrefix), "null", "unreadable 0x887601C2", or empty.
bool ReadSurface(const std::string& text, TracedSurface* surface)
{
    if (text.empty() || text == "null") {
        surface->kind = text.empty() ? SurfaceNotGiven : SurfaceNull;
        return true;
    }
    // This has to be tried before the split into words: the text has six words as well, but
    // "unknown-size" would fail as a size. The sizeof includes the terminator, hence the less one.
    const size_t depthOnly = sizeof(DepthOnlyPrefix) - 1;
    if (text.compare(0, depthOnly, DepthOnlyPrefix) == 0) {
        surface->kind = SurfaceDepthOnly;
        return ReadUint32(text.substr(depthOnly), 10, &surface->bitsPerPixel);
    }
    const std::vector<std::string> words = Split(text, " ");
    if (words.size() == 2 && words[0] == "unreadable") {
        surface->kind = SurfaceUnreadable;
        // The prefix is asked for separately because strtoull in base 16 would also take the
        // digits without it.
        return words[1].compare(0, 2, "0x") == 0 && ReadUint32(words[1], 16, &surface->error);
    }
    std::string pitch, bpp;
    // Fields are filled as the words are read, so a failure leaves the surface partly set;
    // ReadCall's callers must drop the call when it returns false.
    if (words.size() != 6 || !ReadSurfaceKind(words[0], &surface->kind) || !ReadMemory(words[1], &surface->memory) ||
        (words[2] != "visible" && words[2] != "hidden") || !ReadSize(words[3], &surface->width, &surface->height) ||
        !ValueOf(words[4], "pitch", &pitch) || !ValueOf(words[5], "bpp", &bpp) ||
        !ReadUint32(bpp, 10, &surface->bitsPerPixel))
        return false;
    surface->visible = words[2] == "visible";
    return ReadPitch(pitch, &surface->pitch);
}

// "awareness=unaware dpi=144 logical=1024x768 physical=1536x1152", or empty.
bool ReadDisplay(const std::string& text, TracedDisplay* display)
{
    // An export that logs no display leaves the column empty, and the display keeps the values it
    // came with.
    if (text.empty())
        return true;
    const std::vector<std::string> words = Split(text, " ");
    std::string awareness, dpi, logical, physical;
    if (words.size() != 4 || !ValueOf(words[0], "awareness", &awareness) || !ValueOf(words[1], "dpi", &dpi) ||
        !ValueOf(words[2], "logical", &logical) || !ValueOf(words[3], "physical", &physical) ||
        !ReadUint32(dpi, 10, &display->dpi) || !ReadSize(logical, &display->logicalWidth, &display->logicalHeight) ||
        !ReadSize(physical, &display->physicalWidth, &display->physicalHeight))
        return false;
    for (const AwarenessName& known : AwarenessNames)
        if (awareness == known.name) {
            display->awareness = known.awareness;
            return true;
        }
    return false;
}

bool ReadResult(const std::string& text, int32_t* result)
{
    // Names go first; the hex form is for results without one.
    if (FindResultByName(text, result))
        return true;
    uint32_t value = 0;
    // Ten characters are what TraceResultText writes, "0x" and eight digits: "0x00000007" is read
    // and "0x7" is not.
    if (text.size() != 10 || text.compare(0, 2, "0x") != 0 || !ReadUint32(text, 16, &value))
        return false;
    *result = int32_t(value);
    return true;
}

// Space-separated name=value words; the reversed command's direction is the
// one the report needs.
bool ReadArgs(const std::string& text, TracedCall* call)
{
    // The text is kept as it stands, so TraceCallLine can write the same column back.
    call->args = text;
    bool hasDirection = false;
    for (const std::string& word : Split(text, " ")) {
        const size_t equals = word.find('=');
        uint32_t value = 0;
        // Refuses a word without a name or without an equals sign, and so an empty column too,
        // since Split turns that into one empty word. Base 0 lets hex words such as first=0x1
        // stand beside the decimal direction.
        if (equals == 0 || equals == std::string::npos || !ReadUint32(word.substr(equals + 1), 0, &value))
            return false;
        if (word.compare(0, equals, "direction") == 0) {
            call->direction = value;
            hasDirection = true;
        }
    }
    // Relies on exportId being set already, which is why ReadCall reads the export column before
    // the args.
    return hasDirection || call->exportId != InterlaceReversed;
}

bool ReadCall(const std::string& line, TracedCall* call, std::string* problem)
{
    const std::vector<std::string> fields = Split(line, ",");
    // A comma inside a field would show up here as a column too many.
    if (fields.size() != ColumnCount) {
        *problem = std::to_string(fields.size()) + " columns, expected " + std::to_string(int(ColumnCount));
        return false;
    }
    int64_t thread = 0;
    // The chain stops at the first column that fails, and a message in problem is the sign of
    // failure, so problem must be empty on entry.
    if (!ReadMicroseconds(fields[0], &call->startUs))
        *problem = NotMicroseconds("start_us", fields[0]);
    else if (!ReadMicroseconds(fields[1], &call->durationUs))
        *problem = NotMicroseconds("duration_us", fields[1]);
    else if (!ReadMicroseconds(fields[2], &thread) || thread > 0xFFFFFFFFLL)
        *problem = "thread '" + fields[2] + "' is not a number";
    else if ((call->exportId = FindExport(fields[3].c_str())) < 0)
        *problem = "no export is named '" + fields[3] + "'";
    else if (!ReadUint32(fields[4], 10, &call->slot))
        *problem = "slot '" + fields[4] + "' is not a number";
    else if (!ReadArgs(fields[5], call))
        *problem = "cannot read the args '" + fields[5] + "'";
    else if (!ReadSurface(fields[6], &call->target))
        *problem = "cannot read the target '" + fields[6] + "'";
    else if (!ReadSurface(fields[7], &call->format))
        *problem = "cannot read the format '" + fields[7] + "'";
    else if (!ReadDisplay(fields[8], &call->display))
        *problem = "cannot read the display '" + fields[8] + "'";
    else if (!ReadResult(fields[9], &call->result))
        *problem = "cannot read the result '" + fields[9] + "'";
    if (!problem->empty())
        return false;
    call->thread = uint32_t(thread);
    // This column cannot fail: any text is a list of warnings, and an empty one holds none.
    call->warnings = SplitWarnings(fields[10]);
    return true;
}

// "# K2VXJQ_DD trace <version> pid <pid> real <path> clock unix-us"; the
// path may hold spaces.
bool ReadFirstLine(const std::string& line, TraceLog* trace)
{
    const size_t prefix = sizeof(FirstLinePrefix) - 1, clock = sizeof(FirstLineClock) - 1;
    // The size test makes sure that the prefix and the clock words do not overlap and that
    // something stands between them, so the subtraction below cannot wrap.
    if (line.size() <= prefix + clock || line.compare(0, prefix, FirstLinePrefix) != 0 ||
        line.compare(line.size() - clock, clock, FirstLineClock) != 0)
        return false;
    const std::string middle = line.substr(prefix, line.size() - prefix - clock);
    // The first " real " counts, so the same word inside the path does no harm.
    const size_t pid = middle.find(" pid "), real = middle.find(" real ");
    if (pid == std::string::npos || real == std::string::npos || real < pid)
        return false;
    trace->version = middle.substr(0, pid);
    trace->realDll = middle.substr(real + 6);
    // The 5 and the 6 are the lengths of " pid " and " real ". In "v pid 42 real d" pid is 1 and
    // real is 8, so the digits start at 6 and are 8 - 1 - 5 = 2 long, and the path starts at 14.
    return !trace->version.empty() && !trace->realDll.empty() &&
           ReadUint32(middle.substr(pid + 5, real - pid - 5), 10, &trace->pid);
}

std::string LineError(int number, const std::string& problem)
{
    return "trace line " + std::to_string(number) + ": " + problem;
}

}  // namespace

bool ReadTraceText(const std::string& text, TraceLog* trace, std::string* error)
{
    *trace = TraceLog();
    std::vector<std::string> lines = Split(text, "\n");
    // A text that ends in a line break splits into a last part that is empty; anything else there
    // means the last row was not finished. It is worked out before the loop, which strips carriage
    // returns from the lines.
    const bool endsInsideALine = !lines.back().empty();
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string& line = lines[i];
        const int number = int(i) + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The first two lines must be right even in a log that was cut short; the allowance for an
        // unfinished line covers call rows alone.
        if (i == 0 && !ReadFirstLine(line, trace)) {
            *error = LineError(number, "not a K2VXJQ_DD trace: '" + line + "'");
            return false;
        }
        if (i == 1 && line != ColumnsLine) {
            *error = LineError(number, "expected the columns '" + std::string(ColumnsLine) + "'");
            return false;
        }
        if (i < 2 || line.empty() || line[0] == '#')
            continue;
        TracedCall call;
        std::string problem;
        call.line = number;
        if (ReadCall(line, &call, &problem)) {
            trace->calls.push_back(call);
        } else if (endsInsideALine && i + 1 == lines.size()) {
            // A log cut off in the middle of a row is still usable, so the row is dropped and
            // flagged. A last row without a line break that can be read in full is kept as a call
            // and does not set the flag.
            trace->lastLineUnfinished = true;
        } else {
            *error = LineError(number, problem);
            return false;
        }
    }
    // Reached by a text that is a good first line without a line break. With the break, the empty
    // second line has already failed the test for the columns.
    if (lines.size() < 2) {
        *error = LineError(int(lines.size()), "the trace ends before its columns line");
        return false;
    }
    // Rows need not stand in start order, but the slot model needs the calls that way. The stable
    // sort leaves calls with the same start time in the order of their rows.
    std::stable_sort(trace->calls.begin(), trace->calls.end(),
                     [](const TracedCall& a, const TracedCall& b) { return a.startUs < b.startUs; });
    return true;
}

bool ReadTraceFile(const std::string& path, TraceLog* trace, std::string* error)
{
    std::string text;
    if (!ReadWholeFile(path, &text)) {
        *error = "cannot read the trace " + path;
        return false;
    }
    if (!ReadTraceText(text, trace, error)) {
        *error = path + ": " + *error;
        return false;
    }
    return true;
}

// The direction takes the place of the scenario's third argument, so that ExpectCall can judge a
// traced call like one read from a scenario.
ScenarioCall ScenarioCallOf(const TracedCall& call)
{
    return {call.exportId, call.slot, call.direction, call.line};
}

const char* SurfaceKindName(SurfaceKind kind)
{
    return SurfaceKindNames[kind];
}

std::string TraceFirstLine(const std::string& version, uint32_t pid, const std::string& realDll)
{
    return FirstLinePrefix + version + " pid " + std::to_string(pid) + " real " + realDll + FirstLineClock + "\r\n";
}

std::string TraceColumnsLine()
{
    return std::string(ColumnsLine) + "\r\n";
}

std::string TraceNoteLine(const std::string& note)
{
    return "# " + note + "\r\n";
}

// Args and warnings go in unchanged, so they must already be without commas and line breaks, or
// the row would not read back as eleven columns. The export's id indexes the table unchecked.
std::string TraceCallLine(const TracedCall& call)
{
    return std::to_string(call.startUs) + "," + std::to_string(call.durationUs) + "," + std::to_string(call.thread) +
           "," + HostExports[call.exportId].name + "," + std::to_string(call.slot) + "," + call.args + "," +
           SurfaceText(call.target) + "," + SurfaceText(call.format) + "," + DisplayText(call.display) + "," +
           TraceResultText(call.result) + "," + WarningsText(call.warnings) + "\r\n";
}

std::string SurfaceText(const TracedSurface& surface)
{
    char text[128];
    switch (surface.kind) {
    case SurfaceNotGiven: return "";
    case SurfaceNull: return "null";
    case SurfaceUnreadable:
        snprintf(text, sizeof(text), "unreadable 0x%08X", unsigned(surface.error));
        return text;
    case SurfaceDepthOnly: return DepthOnlyPrefix + std::to_string(surface.bitsPerPixel);
    default:
        // The order of the words is the one ReadSurface expects. At the widest numbers and longest
        // words the text has 89 characters, well within the buffer.
        snprintf(text, sizeof(text), "%s %s %s %ux%u pitch=%d bpp=%u", SurfaceKindNames[surface.kind],
                 MemoryNames[surface.memory], surface.visible ? "visible" : "hidden", unsigned(surface.width),
                 unsigned(surface.height), int(surface.pitch), unsigned(surface.bitsPerPixel));
        return text;
    }
}

std::string DisplayText(const TracedDisplay& display)
{
    const char* awareness = nullptr;
    for (const AwarenessName& known : AwarenessNames)
        if (known.awareness == display.awareness)
            awareness = known.name;
    if (awareness == nullptr)
        return "";  // AwarenessNotGiven: the export is neither a painting hook nor an interlace command
    char text[160];
    snprintf(text, sizeof(text), "awareness=%s dpi=%u logical=%ux%u physical=%ux%u", awareness,
             unsigned(display.dpi), unsigned(display.logicalWidth), unsigned(display.logicalHeight),
             unsigned(display.physicalWidth), unsigned(display.physicalHeight));
    return text;
}

std::string TraceResultText(int32_t result)
{
    if (const char* name = KnownResultName(result))
        return name;
    char hex[16];
    // The fixed width is what ReadResult asks for, unlike ResultName's short form: 7 becomes
    // "0x00000007".
    snprintf(hex, sizeof(hex), "0x%08X", static_cast<unsigned>(result));
    return hex;
}

std::string WarningsText(const std::vector<std::string>& warnings)
{
    std::string text;
    // The separator goes in front of a warning once there is text before it, so "a" and "b" give
    // "a; b" with nothing trailing.
    for (const std::string& warning : warnings)
        text += (text.empty() ? "" : WarningSeparator) + warning;
    return text;
}

std::string TraceFieldText(const std::string& text)
{
    std::string out = text;
    // Each character is replaced by one other, so the length stays the same and a carriage return
    // with a line feed becomes two spaces.
    for (char& c : out) {
        if (c == ',')
            c = ' ';
        else if (c == '"')
            c = '\'';
        else if (c == '\r' || c == '\n')
            c = ' ';
    }
    return out;
}

// A separator with nothing beside it (a column edited by hand) holds no
// warning: kept, it would be written back as nothing and read otherwise.
std::vector<std::string> SplitWarnings(const std::string& column)
{
    std::vector<std::string> warnings;
    // "a; ; b" splits into "a", an empty part and "b", and gives two warnings.
    for (const std::string& warning : Split(column, WarningSeparator))
        if (!warning.empty())
            warnings.push_back(warning);
    return warnings;
}

std::string LifecycleArgs(uint32_t first, uint32_t third, uint32_t format, uint32_t target)
{
    char text[128];
    snprintf(text, sizeof(text), "first=0x%X third=0x%X format=0x%08X target=0x%08X", unsigned(first),
             unsigned(third), unsigned(format), unsigned(target));
    return text;
}

std::string QueueArgs(uint32_t first, uint32_t third, uint32_t format, uint32_t target, uint32_t sixth,
                      uint32_t seventh, uint32_t queueValue)
{
    char text[192];
    // The string from LifecycleArgs is a temporary that lives until the end of this full
    // statement, so its c_str() is valid while snprintf copies it.
    snprintf(text, sizeof(text), "%s sixth=0x%X seventh=0x%X queueValue=0x%08X",
             LifecycleArgs(first, third, format, target).c_str(), unsigned(sixth), unsigned(seventh),
             unsigned(queueValue));
    return text;
}

std::string InterlaceArgs(uint32_t first)
{
    char text[32];
    snprintf(text, sizeof(text), "first=0x%X", unsigned(first));
    return text;
}

std::string ReversedArgs(uint32_t first, uint32_t direction)
{
    // ReadArgs demands the word "direction" for this export, so its spelling must stay the same in
    // both; first 1 and direction 1 give "first=0x1 direction=1".
    return InterlaceArgs(first) + " direction=" + std::to_string(direction);
}
