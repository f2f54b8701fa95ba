// The screen log reader and its snapshots file (lib/cable/screen_log.h) on
// any input: a watcher's log from another machine, cut short by a killed
// watch, or edited by hand, then a line "--- snapshots ---" and the bytes of
// the snapshots file beside it. The log reads the same whole as in two
// pieces, as a log still being written is read; a refusal names the line
// and what is wrong with it. Each stretch of the input begins at a line of
// its own time, each line's rows are as wide as its stretch says, and no
// run reaches past its stretch. Each line's snapshot is read from the file
// when the file holds it, as the same bytes kept in memory give it, and
// refused otherwise.
#include <unistd.h>

#include <vector>

#include "cable/screen_log.h"
#include "reader_fuzz.h"

namespace {

const char SnapshotsMarker[] = "--- snapshots ---";
// The snapshots of the first lines are checked; a later line's takes the
// same path, further into the file.
const size_t SnapshotsChecked = 16;

bool SameLine(const ScreenLine& a, const ScreenLine& b)
{
    return a.atUs == b.atUs && a.hash == b.hash && SameDecoded(a.decoded, b.decoded) && a.snapshot == b.snapshot &&
           a.width == b.width && a.snapshotPixel == b.snapshotPixel;
}

bool SameStretches(const std::vector<ScreenStretch>& a, const std::vector<ScreenStretch>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].firstLine != b[i].firstLine || a[i].atUs != b[i].atUs || a[i].clockBroke != b[i].clockBroke ||
            a[i].clockJumpUs != b[i].clockJumpUs || a[i].named != b[i].named || a[i].width != b[i].width ||
            a[i].height != b[i].height)
            return false;
    return true;
}

// Each stretch begins at a line of its own time, after the one before, and
// every line's rows are as wide as its stretch says.
void CheckStretches(const ScreenLog& log)
{
    uint32_t width = log.width;
    size_t next = 0;
    for (size_t line = 0; line < log.lines.size(); ++line) {
        if (next < log.breaks.size() && log.breaks[next].firstLine == line) {
            Check(log.breaks[next].atUs == log.lines[line].atUs, "a stretch begins at another time than its line");
            width = log.breaks[next].width != 0 ? log.breaks[next].width : width;
            ++next;
        }
        Check(log.lines[line].width == width, "a line's rows are not as wide as its stretch's");
        Check(EndOfRun(log, line) <= EndOfStretch(log, line), "a run reaches past its stretch");
    }
    Check(next == log.breaks.size(), "a stretch that begins at no line, or out of order");
}

bool SameLog(const ScreenLog& a, const ScreenLog& b)
{
    if (a.width != b.width || a.rows != b.rows || a.summarised != b.summarised || a.unfinished != b.unfinished ||
        a.linesRead != b.linesRead || a.lines.size() != b.lines.size() ||
        a.input.cannotCarryCode != b.input.cannotCarryCode || !SameStretches(a.breaks, b.breaks) ||
        !SameStretches(a.pending, b.pending))
        return false;
    for (size_t i = 0; i < a.lines.size(); ++i)
        if (!SameLine(a.lines[i], b.lines[i]))
            return false;
    return !a.summarised || (a.summary.samples == b.summary.samples && a.summary.seconds == b.summary.seconds &&
                             a.summary.perSecond == b.summary.perSecond &&
                             a.summary.worstGapMs == b.summary.worstGapMs);
}

bool ReadInTwoPieces(const std::string& text, ScreenLog* log, std::string* error)
{
    const size_t half = text.size() / 2;
    return AddScreenLogText(log, text.substr(0, half), error) && AddScreenLogText(log, text.substr(half), error);
}

// A file of the process's own that holds the input's snapshots: unlinked as
// soon as it is made, so that no fuzzing process leaves one behind, and read
// by the reader through the process's open descriptor of it.
int SnapshotsFile()
{
    static const int file = [] {
        char name[] = "/tmp/k2v-fuzz-snapshots-XXXXXX";
        const int made = mkstemp(name);
        Check(made >= 0, "cannot make the snapshots file");
        unlink(name);
        return made;
    }();
    return file;
}

std::string SnapshotsPath()
{
    return "/proc/self/fd/" + std::to_string(SnapshotsFile());
}

void WriteSnapshots(const std::string& bytes)
{
    Check(ftruncate(SnapshotsFile(), 0) == 0 &&
              pwrite(SnapshotsFile(), bytes.data(), bytes.size(), 0) == ssize_t(bytes.size()),
          "cannot write the snapshots file");
}

void CheckSnapshots(const ScreenLog& log, const std::string& bytes)
{
    WriteSnapshots(bytes);
    const std::string path = SnapshotsPath();
    std::vector<Rgb> kept(bytes.size() / 3);
    for (size_t i = 0; i < kept.size(); ++i)
        kept[i] = {uint8_t(bytes[i * 3]), uint8_t(bytes[i * 3 + 1]), uint8_t(bytes[i * 3 + 2])};
    for (size_t line = 0; line < std::min(log.lines.size(), SnapshotsChecked); ++line) {
        const uint64_t pixels = uint64_t(log.lines[line].width) * log.rows, first = log.lines[line].snapshotPixel;
        const bool held = pixels != 0 && first <= kept.size() && pixels <= kept.size() - first;
        std::vector<Rgb> read, inMemory;
        Check(ReadSnapshot(path, log, line, &read) == held,
              held ? "a snapshot the file holds was refused" : "a snapshot the file does not hold was read");
        Check(KeptSnapshot(kept, log, line, &inMemory) == held,
              held ? "a kept snapshot was refused" : "a snapshot not kept was read");
        if (!held)
            continue;
        Check(read.size() == pixels && inMemory.size() == pixels, "a snapshot of other than width x rows pixels");
        const Rgb* expected = kept.data() + first;
        for (size_t i = 0; i < pixels; ++i)
            Check(read[i].red == expected[i].red && read[i].green == expected[i].green &&
                      read[i].blue == expected[i].blue && inMemory[i].red == expected[i].red &&
                      inMemory[i].green == expected[i].green && inMemory[i].blue == expected[i].blue,
                  "a snapshot's pixels are not the file's");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const InputParts input = SplitInput(data, size, SnapshotsMarker);
    ScreenLog whole, pieces;
    std::string wholeError, piecesError;
    const bool read = AddScreenLogText(&whole, input.first, &wholeError);
    Check(ReadInTwoPieces(input.first, &pieces, &piecesError) == read && piecesError == wholeError,
          "the log read in two pieces is refused otherwise", wholeError + " | " + piecesError);
    if (!read) {
        Check(NamesALine(wholeError, "screen log line ", LineCount(input.first)), "a refusal that names no line",
              wholeError);
        return 0;
    }
    Check(SameLog(whole, pieces), "the log read in two pieces reads otherwise");
    CheckStretches(whole);
    CheckSnapshots(whole, input.second);
    return 0;
}
