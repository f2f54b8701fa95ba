/*
 * Checks the text form of a trace from both sides: what the reader makes of a whole file, which
 * rows and headers it refuses and with what message, and whether a line from the writer reads back
 * as the same call. The reading tests share one sample trace and change copies of it, while the
 * refusal test builds small traces with one bad spot in each. The round-trip test builds calls in
 * memory, turns them into lines, compares those with literal text, then reads them and writes them
 * again. The last tests cover the warnings column alone: how it is split, which characters its
 * texts must not hold and how a text is matched to its kind.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "K2VXJQ_DD.h"
#include "support/clock.h"
#include "model/host_exports.h"
#include "model/trace_log.h"
#include "model/trace_warnings.h"

namespace {

// The path holds a space, so the reader cannot find the words of this line by cutting it at every
// space: what stands between "real " and " clock" has to come back whole.
const char FirstLine[] =
    "# K2VXJQ_DD trace 1.0.0 pid 4242 real C:\\Program Files\\Host\\K2VXJQ_DD.real.dll clock unix-us";
// Eleven names, so a call's row needs ten commas, even where its last columns are empty.
const char Columns[] = "start_us,duration_us,thread,export,slot,args,target,format,display,result,warnings";

// Written as the tracing copy writes: CRLF, in the order the calls ended, so
// the start that ran longest comes after the interlace command it began before.
const std::string Trace = std::string(FirstLine) + "\r\n" + Columns + "\r\n" +
    "1766431334000000,120,36,K2V_DDPostInitialize,0,first=0x0 third=0x0 format=0x00A1B2C0 target=0x00A1B2C0,"
    "primary vidmem visible 800x600 pitch=3200 bpp=32,primary vidmem visible 800x600 pitch=3200 bpp=32,,ResultOk,\r\n"
    "1766431334600000,1503000,40,K2V_DDInterlaceReversed,0,first=0x0 direction=1,,,"
    "awareness=per-monitor dpi=96 logical=800x600 physical=800x600,ResultOk,\r\n"
    "# cannot describe a surface: a comment in the middle is skipped\r\n"
    "1766431334500000,1501000,36,K2V_DDPostStart,0,first=0x0 third=0x0 format=0x00A1B2C0 target=0x00C0FFEE,"
    "offscreen vidmem hidden 640x480 pitch=-2560 bpp=16,backbuffer sysmem hidden 640x480 pitch=1280 bpp=4,"
    "awareness=unaware dpi=144 logical=1024x768 physical=1536x1152,ErrFourBitDepth,"
    "off-screen target: the target is an offscreen surface; 4-bit format: nothing can be painted\r\n"
    "1766431337000000,15,36,K2V_DDPreQueue,7,first=0x0 third=0x0 format=0x0 target=0x0 sixth=0x0 seventh=0x0 "
    "queueValue=0x0012FF00,null,unreadable 0x887601C2,,0x00060099,\r\n";

// Reads a text that is expected to be good. EXPECT is used because ASSERT needs a function
// returning void; after a failed read the test goes on with whatever the trace holds, so callers
// check the number of calls before they index into them.
TraceLog Read(const std::string& text)
{
    TraceLog trace;
    std::string error;
    EXPECT_TRUE(ReadTraceText(text, &trace, &error)) << error;
    return trace;
}

// The two calls in the middle of the sample stand in the file in the reverse of their start order,
// so this passes only if the reader sorts by start time and keeps with each call the line it came
// from.
TEST(TraceLog, ReadsTheHeaderAndEveryColumnInStartOrder)
{
    const TraceLog trace = Read(Trace);
    EXPECT_EQ(trace.version, "1.0.0");
    EXPECT_EQ(trace.pid, 4242u);
    EXPECT_EQ(trace.realDll, "C:\\Program Files\\Host\\K2VXJQ_DD.real.dll");
    EXPECT_FALSE(trace.lastLineUnfinished);
    // Stops the test here if a call is missing, since the loop and the references below index up
    // to 3.
    ASSERT_EQ(trace.calls.size(), 4u);

    const int exports[] = {PostInitialize, PostStart, InterlaceReversed, PreQueue};
    const int lines[] = {3, 6, 4, 7};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(trace.calls[i].exportId, exports[i]) << i;
        EXPECT_EQ(trace.calls[i].line, lines[i]) << i;
    }

    const TracedCall& initialize = trace.calls[0];
    EXPECT_EQ(initialize.startUs, 1766431334000000LL);
    EXPECT_EQ(initialize.durationUs, 120);
    EXPECT_EQ(initialize.thread, 36u);
    EXPECT_EQ(initialize.target.kind, SurfacePrimary);
    EXPECT_EQ(initialize.target.memory, VideoMemory);
    EXPECT_TRUE(initialize.target.visible);
    EXPECT_EQ(initialize.target.width, 800u);
    EXPECT_EQ(initialize.target.height, 600u);
    EXPECT_EQ(initialize.target.pitch, 3200);
    EXPECT_EQ(initialize.format.bitsPerPixel, 32u);
    // The display column of this row is empty, which is a value of its own and differs from the
    // written word "unknown".
    EXPECT_EQ(initialize.display.awareness, AwarenessNotGiven);
    EXPECT_EQ(initialize.result, ResultOk);
    // The row ends in a comma, so its eleventh column is there but empty, and that reads as no
    // warnings rather than one empty warning.
    EXPECT_TRUE(initialize.warnings.empty());

    const TracedCall& start = trace.calls[1];
    EXPECT_EQ(start.target.kind, SurfaceOffscreen);
    EXPECT_FALSE(start.target.visible);
    // The pitch is signed and must keep its minus, unlike the width, height and depth, which are
    // unsigned.
    EXPECT_EQ(start.target.pitch, -2560);
    EXPECT_EQ(start.format.kind, SurfaceBackBuffer);
    EXPECT_EQ(start.format.memory, SystemMemory);
    EXPECT_EQ(start.format.bitsPerPixel, 4u);
    EXPECT_EQ(start.display.awareness, DpiUnaware);
    // The figures agree with one another: 144 DPI is 1.5 times 96, and 1024x768 times 1.5 is
    // 1536x1152. The logical and physical sizes differ here, so a reader that swapped them would
    // be caught.
    EXPECT_EQ(start.display.dpi, 144u);
    EXPECT_EQ(start.display.logicalWidth, 1024u);
    EXPECT_EQ(start.display.logicalHeight, 768u);
    EXPECT_EQ(start.display.physicalWidth, 1536u);
    EXPECT_EQ(start.display.physicalHeight, 1152u);
    EXPECT_EQ(start.result, ErrFourBitDepth);
    // The column is cut at "; " and not at the colon, so each warning keeps its key and its text
    // together. The count must hold before the two are indexed.
    ASSERT_EQ(start.warnings.size(), 2u);
    EXPECT_EQ(start.warnings[0], "off-screen target: the target is an offscreen surface");
    EXPECT_EQ(start.warnings[1], "4-bit format: nothing can be painted");

    const TracedCall& reversed = trace.calls[2];
    EXPECT_EQ(reversed.direction, 1u);
    // An empty target column means the call has no such surface. The word "null", as in the queue
    // call below, means that it has one and was given a null for it.
    EXPECT_EQ(reversed.target.kind, SurfaceNotGiven);
    EXPECT_EQ(reversed.display.awareness, PerMonitorAware);
    // The direction is named in the args column, but in the scenario's form of the call it travels
    // as the third argument, so the 1 must turn up there too.
    EXPECT_EQ(ScenarioCallOf(reversed).third, 1u);

    const TracedCall& queue = trace.calls[3];
    // The reader takes the slot as written and does not hold it to the table of 4 that the warning
    // texts speak of, so a call made with a slot outside the table can still be read.
    EXPECT_EQ(queue.slot, 7u);
    EXPECT_EQ(queue.target.kind, SurfaceNull);
    EXPECT_EQ(queue.format.kind, SurfaceUnreadable);
    // An unreadable surface carries its error code in place of a size and depth. The code has its
    // top bit set, so it is compared as an unsigned number.
    EXPECT_EQ(queue.format.error, 0x887601C2u);
    // A result that has no name is written as hex digits and must come back as the number itself.
    EXPECT_EQ(queue.result, 0x00060099);
}

// Traces whose line ends have lost their carriage return must read the same, and a header with no
// rows under it is a good trace, not an error.
TEST(TraceLog, ReadsLineFeedsAsWellAndATraceOfNoCalls)
{
    std::string lineFeeds = Trace;
    // Erasing one character at the place found drops the carriage return and leaves the line feed.
    // Each pass removes one pair, so the search runs out and the loop ends.
    for (size_t at; (at = lineFeeds.find("\r\n")) != std::string::npos;)
        lineFeeds.erase(at, 1);
    EXPECT_EQ(Read(lineFeeds).calls.size(), 4u);
    EXPECT_TRUE(Read(std::string(FirstLine) + "\n" + Columns + "\n").calls.empty());
}

// The host may end while the copy writes a line: that line is left out and
// said so; a bad line anywhere else stops the reader, naming it.
TEST(TraceLog, LeavesOutAnUnfinishedLastLine)
{
    // The added piece has no line end and stops inside an export's name. With a line end it would
    // be a bad row and the read would fail; without one, the four calls before it are kept and the
    // flag is set.
    const TraceLog trace = Read(Trace + "1766431338000000,15,36,K2V_DDPo");
    EXPECT_EQ(trace.calls.size(), 4u);
    EXPECT_TRUE(trace.lastLineUnfinished);
}

// The file as the copy left it: a host that ended mid-line leaves its last
// line unfinished there too.
TEST(TraceLog, ReadsTheFileAsItWasLeft)
{
    const std::string path = ::testing::TempDir() + "k2v_trace_log_test.csv";
    // Binary mode keeps the CRLF pairs as they are, where text mode on Windows would put another
    // carriage return before each line feed. The stream is a temporary, so it is closed at the end
    // of this statement, before the file is read.
    std::ofstream(path, std::ios::binary) << Trace << "1766431338000000,15,36,K2V_DDPo";
    TraceLog trace;
    std::string error;
    ASSERT_TRUE(ReadTraceFile(path, &trace, &error)) << error;
    EXPECT_EQ(trace.calls.size(), 4u);
    EXPECT_TRUE(trace.lastLineUnfinished);
    // The same trace and error objects serve again for the failing reads. A file that cannot be
    // opened gives a message with the path but no line number, as no line was reached.
    EXPECT_FALSE(ReadTraceFile(path + ".missing", &trace, &error));
    EXPECT_EQ(error, "cannot read the trace " + path + ".missing");
    // Opening the file for output empties it first, so this short line replaces the whole trace
    // written above.
    std::ofstream(path, std::ios::binary) << "start_us,duration_us\r\n";
    EXPECT_FALSE(ReadTraceFile(path, &trace, &error));
    // Reading from a file puts the path before the message that the text reader gives. Finding it
    // at position 0 checks the start of the message and leaves the rest free.
    EXPECT_EQ(error.find(path + ": trace line 1: not a K2VXJQ_DD trace"), 0u) << error;
}

// A bad line fails the whole read, and the message gives its number and, for a column, the text
// that could not be read. The cases differ from a good trace in one place each, so that the
// message can be tied to that place.
TEST(TraceLog, NamesTheLineItCannotRead)
{
    const std::string head = std::string(FirstLine) + "\r\n" + Columns + "\r\n";
    const std::string good = "1766431334000000,120,36,K2V_DDPostInitialize,0,first=0x0 third=0x0 format=0x0 "
                             "target=0x0,null,null,,ResultOk,";
    // The error holds only the start of the expected message, so a case may leave off the quoted
    // text at its end.
    struct Case {
        std::string text, error;
    };
    // Several rows sit just past a limit. 1152921504606846976 is 2^60, the largest time or span
    // taken, so a start and a duration add up to at most 2^61 and fit in a signed 64-bit number.
    // 4294967296 is one more than a 32-bit thread can hold, 0x100000000 one more than an argument
    // can, and 2147483648 one more than a signed pitch can. A header without a line end is an
    // error too: only an unfinished row of calls is forgiven.
    const Case cases[] = {
        {"# K2VXJQ_DD trace 1.0.0 pid 4242 real C:\\x.dll clock monotonic\r\n" + std::string(Columns) + "\r\n",
         "trace line 1: not a K2VXJQ_DD trace"},
        {std::string(FirstLine) + "\r\nstart_us,duration_us\r\n", "trace line 2: expected the columns"},
        {std::string(FirstLine), "trace line 1: the trace ends before its columns line"},
        {head + good + "\r\n1766431334000000,120,36,K2V_DDPostStart,0,first=0x0,null,null,,ResultOk\r\n",
         "trace line 4: 10 columns, expected 11"},
        {head + "17664313340000x0,120,36,K2V_DDPostStart,0,first=0x0,null,null,,ResultOk,\r\n",
         "trace line 3: start_us '17664313340000x0' is not a number"},
        // Past the end of a log's time line, where a time and a span would add up beyond 64 bits.
        {head + "1152921504606846977,120,36,K2V_DDPostStart,0,first=0x0,null,null,,ResultOk,\r\n",
         "trace line 3: start_us '1152921504606846977' is not a number of microseconds up to 1152921504606846976"},
        {head + "1766431334000000,9223372036854775807,36,K2V_DDPostStart,0,first=0x0,null,null,,ResultOk,\r\n",
         "trace line 3: duration_us '9223372036854775807' is not a number of microseconds up to 1152921504606846976"},
        {head + "1766431334000000,120,36,K2V_DDPostStop,0,first=0x0,null,null,,ResultOk,\r\n",
         "trace line 3: no export is named 'K2V_DDPostStop'"},
        {head + "1766431334000000,120,36,K2V_DDInterlaceReversed,0,first=0x0,,,,ResultOk,\r\n",
         "trace line 3: cannot read the args 'first=0x0'"},
        {head + "1766431334000000,120,36,K2V_DDPostStart,0,first=0x0,primary vidmem visible 800x600 bpp=32,null,,"
                "ResultOk,\r\n",
         "trace line 3: cannot read the target 'primary vidmem visible 800x600 bpp=32'"},
        {head + "1766431334000000,120,36,K2V_DDPostStart,0,first=0x0,null,tertiary vidmem visible 8x6 pitch=32 "
                "bpp=32,,ResultOk,\r\n",
         "trace line 3: cannot read the format 'tertiary vidmem visible 8x6 pitch=32 bpp=32'"},
        {head + "1766431334000000,120,36,K2V_DDPostStart,0,first=0x0,null,null,awareness=confused dpi=96 "
                "logical=8x6 physical=8x6,ResultOk,\r\n",
         "trace line 3: cannot read the display"},
        {head + "1766431334000000,120,36,K2V_DDPostStart,0,first=0x0,null,null,awareness=unaware dpi=96 "
                "logical=8x physical=8x6,ResultOk,\r\n",
         "trace line 3: cannot read the display 'awareness=unaware dpi=96 logical=8x physical=8x6'"},
        {head + "1766431334000000,120,36,K2V_DDPostStart,0,first=0x0,null,null,,ErrSomething,\r\n",
         "trace line 3: cannot read the result 'ErrSomething'"},
        // The first line's words, each in its place.
        {"# K2VXJQ_DD trace 1.0.0 real C:\\x.dll pid 4242 clock unix-us\r\n" + std::string(Columns) + "\r\n",
         "trace line 1: not a K2VXJQ_DD trace"},
        {"# K2VXJQ_DD trace  pid 4242 real C:\\x.dll clock unix-us\r\n" + std::string(Columns) + "\r\n",
         "trace line 1: not a K2VXJQ_DD trace"},
        {"# K2VXJQ_DD trace 1.0.0 pid 4242 real  clock unix-us\r\n" + std::string(Columns) + "\r\n",
         "trace line 1: not a K2VXJQ_DD trace"},
        {head + good + ",\r\n", "trace line 3: 12 columns, expected 11"},
        // A number is digits alone, and within its column's range.
        {head + "1766431334000000,120,+36,K2V_DDPostStart,0,first=0x0,null,null,,ResultOk,\r\n",
         "trace line 3: thread '+36' is not a number"},
        {head + "1766431334000000,120,4294967296,K2V_DDPostStart,0,first=0x0,null,null,,ResultOk,\r\n",
         "trace line 3: thread '4294967296' is not a number"},
        {head + "1766431334000000,120,36,K2V_DDPostStart,,first=0x0,null,null,,ResultOk,\r\n",
         "trace line 3: slot '' is not a number"},
        {head + "1766431334000000,120,36,K2V_DDPostStart, 0,first=0x0,null,null,,ResultOk,\r\n",
         "trace line 3: slot ' 0' is not a number"},
        {head + "1766431334000000,120,36,K2V_DDPostStart,-0,first=0x0,null,null,,ResultOk,\r\n",
         "trace line 3: slot '-0' is not a number"},
        // Every argument a name, '=' and a 32-bit value; the reversed command's direction by its whole name.
        {head + "1766431334000000,120,36,K2V_DDPostStart,0,first=0x100000000,null,null,,ResultOk,\r\n",
         "trace line 3: cannot read the args"},
        {head + "1766431334000000,120,36,K2V_DDPostStart,0,=0x0,null,null,,ResultOk,\r\n",
         "trace line 3: cannot read the args"},
        {head + "1766431334000000,120,36,K2V_DDPostStart,0,first=0x0 0x0,null,null,,ResultOk,\r\n",
         "trace line 3: cannot read the args"},
        {head + "1766431334000000,120,36,K2V_DDInterlaceReversed,0,first=0x0 directions=1,,,,ResultOk,\r\n",
         "trace line 3: cannot read the args"},
        // A surface's six words, each of its kind.
        {head + "1766431334000000,120,36,K2V_DDPostStart,0,first=0x0,primary vidmem visible 800 pitch=3200 bpp=32,null,,"
                "ResultOk,\r\n",
         "trace line 3: cannot read the target"},
        {head + "1766431334000000,120,36,K2V_DDPostStart,0,first=0x0,primary vidmem visible 800x600 width=3200 "
                "bpp=32,null,,ResultOk,\r\n",
         "trace line 3: cannot read the target"},
        {head + "1766431334000000,120,36,K2V_DDPostStart,0,first=0x0,primary vidmem visible 800x600 pitch:3200 "
                "bpp=32,null,,ResultOk,\r\n",
         "trace line 3: cannot read the target"},
        {head + "1766431334000000,120,36,K2V_DDPostStart,0,first=0x0,primary vidmem shown 800x600 pitch=3200 bpp=32,"
                "null,,ResultOk,\r\n",
         "trace line 3: cannot read the target"},
        {head + "1766431334000000,120,36,K2V_DDPostStart,0,first=0x0,primary vidmem visible 800x600 pitch=3200 bpp=32 "
                "bpp=32,null,,ResultOk,\r\n",
         "trace line 3: cannot read the target"},
        {head + "1766431334000000,120,36,K2V_DDPostStart,0,first=0x0,unreadable vidmem visible 800x600 pitch=3200 "
                "bpp=32,null,,ResultOk,\r\n",
         "trace line 3: cannot read the target"},
        {head + "1766431334000000,120,36,K2V_DDPostStart,0,first=0x0,primary vidmem visible 800x600 "
                "pitch=2147483648 bpp=32,null,,ResultOk,\r\n",
         "trace line 3: cannot read the target"},
        {head + "1766431334000000,120,36,K2V_DDPostStart,0,first=0x0,null,unreadable 887601C2,,ResultOk,\r\n",
         "trace line 3: cannot read the format"},
        {head + "1766431334000000,120,36,K2V_DDPostStart,0,first=0x0,null,unreadable 0x887601C2 0x1,,ResultOk,\r\n",
         "trace line 3: cannot read the format"},
        // A surface of which the depth alone is known: every other word unknown, the depth a number.
        {head + "1766431334000000,120,36,K2V_DDPostStart,0,first=0x0,null,unknown unknown-memory unknown-visibility "
                "unknown-size pitch=unknown bpp=,,ResultOk,\r\n",
         "trace line 3: cannot read the format"},
        {head + "1766431334000000,120,36,K2V_DDPostStart,0,first=0x0,null,unknown unknown-memory unknown-visibility "
                "unknown-size pitch=unknown bpp=unknown,,ResultOk,\r\n",
         "trace line 3: cannot read the format"},
        {head + "1766431334000000,120,36,K2V_DDPostStart,0,first=0x0,null,unknown unknown-memory unknown-visibility "
                "unknown-size pitch=unknown bpp=16 bpp=16,,ResultOk,\r\n",
         "trace line 3: cannot read the format"},
        {head + "1766431334000000,120,36,K2V_DDPostStart,0,first=0x0,null,unknown unknown-memory hidden "
                "unknown-size pitch=unknown bpp=16,,ResultOk,\r\n",
         "trace line 3: cannot read the format"},
        {head + "1766431334000000,120,36,K2V_DDPostStart,0,first=0x0,null,unknown sysmem hidden 4x4 pitch=16 "
                "bpp=16,,ResultOk,\r\n",
         "trace line 3: cannot read the format"},
        {head + "1766431334000000,120,36,K2V_DDPostStart,0,first=0x0,null,unknown bpp=16,,ResultOk,\r\n",
         "trace line 3: cannot read the format"},
        {head + "1766431334000000,120,36,K2V_DDPostStart,0,first=0x0,null,null,awareness=unaware dpi=96 "
                "logical=8x6 physical=8x6 scale=1,ResultOk,\r\n",
         "trace line 3: cannot read the display"},
        // A result without a name is 0x and eight hex digits.
        {head + "1766431334000000,120,36,K2V_DDPostStart,0,first=0x0,null,null,,0x60099,\r\n",
         "trace line 3: cannot read the result '0x60099'"},
        {head + "1766431334000000,120,36,K2V_DDPostStart,0,first=0x0,null,null,,0000060099,\r\n",
         "trace line 3: cannot read the result '0000060099'"},
    };
    // Every case gets a new trace and an empty error, so a message left from the case before
    // cannot make the next one pass.
    for (const Case& bad : cases) {
        TraceLog trace;
        std::string error;
        EXPECT_FALSE(ReadTraceText(bad.text, &trace, &error)) << bad.text;
        // Compares only as many characters as the expected text has. An error shorter than that
        // compares as different and fails, so an empty message cannot pass.
        EXPECT_EQ(error.compare(0, bad.error.size(), bad.error), 0) << error;
    }
}

// The tracing copy writes with the writer's functions and the report reads
// with the reader: each line as written, and read back into the same call.
TracedSurface Surface(SurfaceKind kind, SurfaceMemory memory, bool visible, uint32_t width, uint32_t height,
                      int32_t pitch, uint32_t bitsPerPixel)
{
    // Starts from a default surface and leaves its error field alone, as that field goes with the
    // unreadable kind.
    TracedSurface surface;
    surface.kind = kind;
    surface.memory = memory;
    surface.visible = visible;
    surface.width = width;
    surface.height = height;
    surface.pitch = pitch;
    surface.bitsPerPixel = bitsPerPixel;
    return surface;
}

TracedSurface Unreadable(uint32_t error)
{
    // Only the kind and the error are set: the written form of this kind is the word "unreadable"
    // and the code, so a size or depth would not survive the round trip.
    TracedSurface surface;
    surface.kind = SurfaceUnreadable;
    surface.error = error;
    return surface;
}

// A format surface as the plug-in learns it: its depth alone.
TracedSurface DepthOnly(uint32_t bitsPerPixel)
{
    // Leaves memory, visibility, size and pitch at their defaults. The writer puts "unknown" words
    // in their columns, going by the kind.
    TracedSurface surface;
    surface.kind = SurfaceDepthOnly;
    surface.bitsPerPixel = bitsPerPixel;
    return surface;
}

// A surface that was passed as null, written as "null". A default TracedSurface is a different
// thing: it is written as an empty column.
TracedSurface NullSurface()
{
    TracedSurface surface;
    surface.kind = SurfaceNull;
    return surface;
}

// Takes the widths alone and derives heights in the ratio 4:3, so the sizes in the expected lines
// follow from them: 1024 gives 768 and 1000 gives 750.
TracedDisplay Display(DpiAwareness awareness, uint32_t dpi, uint32_t logicalWidth, uint32_t physicalWidth)
{
    TracedDisplay display;
    display.awareness = awareness;
    display.dpi = dpi;
    display.logicalWidth = logicalWidth;
    // The product is formed before the division, so the only rounding is in the last step. The
    // product must fit in 32 bits, which holds for widths up to 1431655765.
    display.logicalHeight = logicalWidth * 3 / 4;
    display.physicalWidth = physicalWidth;
    display.physicalHeight = physicalWidth * 3 / 4;
    return display;
}

// Fills in the start, duration and thread with fixed values, which is why most expected lines
// begin with the same three numbers. The line number is left unset, as it belongs to the reader
// and is no column of the file.
TracedCall Call(int exportId, uint32_t slot, const std::string& args, const TracedSurface& target,
                const TracedSurface& format, const TracedDisplay& display, int32_t result,
                const std::vector<std::string>& warnings)
{
    TracedCall call;
    call.startUs = 1766431334000000;
    call.durationUs = 1501234;
    call.thread = 36;
    call.exportId = exportId;
    call.slot = slot;
    call.args = args;
    call.target = target;
    call.format = format;
    call.display = display;
    call.result = result;
    call.warnings = warnings;
    return call;
}

// One case of the round trip: the call to write and the exact text it must become. The name is
// shown when a check on the case fails.
struct WrittenCall {
    const char* name;
    TracedCall call;
    std::string line;  // without its CRLF
};

// The literal lines pin the writer's choices. The first and third arguments are written in as few
// hex digits as they need, such as 0x10, while the format and target addresses are padded to
// eight, so a zero becomes 0x00000000. A default surface or display leaves its column empty, and
// warnings are joined by "; " in the order given.
const WrittenCall WrittenCalls[] = {
    {"a painting hook on the primary",
     Call(PostStart, 0, LifecycleArgs(0, 0, 0x00A1B2C0, 0x00A1B2C0),
          Surface(SurfacePrimary, VideoMemory, true, 800, 600, 3200, 32),
          Surface(SurfacePrimary, VideoMemory, true, 800, 600, 3200, 32),
          Display(PerMonitorAwareV2, 96, 800, 800), ResultOk, {}),
     "1766431334000000,1501234,36,K2V_DDPostStart,0,first=0x0 third=0x0 format=0x00A1B2C0 target=0x00A1B2C0,"
     "primary vidmem visible 800x600 pitch=3200 bpp=32,primary vidmem visible 800x600 pitch=3200 bpp=32,"
     "awareness=per-monitor-v2 dpi=96 logical=800x600 physical=800x600,ResultOk,"},
    {"every warning of a code due off the screen",
     Call(PrePause, 2, LifecycleArgs(0x10, 0xFF, 0x0012FF00, 0x00C0FFEE),
          Surface(SurfaceBackBuffer, SystemMemory, false, 640, 480, -2560, 32),
          Surface(SurfaceFrontBuffer, UnknownMemory, true, 4, 4, 2, 4), Display(DpiUnaware, 144, 1024, 1536),
          ErrFourBitDepth,
          {OffScreenTargetWarning(SurfaceBackBuffer), FourBitFormatWarning(), UnawareOnScaledDesktopWarning(144),
           OverlapWarning(PreQueue, 40)}),
     "1766431334000000,1501234,36,K2V_DDPrePause,2,first=0x10 third=0xFF format=0x0012FF00 target=0x00C0FFEE,"
     "backbuffer sysmem hidden 640x480 pitch=-2560 bpp=32,frontbuffer unknown-memory visible 4x4 pitch=2 bpp=4,"
     "awareness=unaware dpi=144 logical=1024x768 physical=1536x1152,ErrFourBitDepth,"
     "off-screen target: the code is painted on the backbuffer surface and cannot reach the screen (only the "
     "primary or its front buffer does); 4-bit format: no code can be painted on a format surface of 4 bits "
     "per pixel; unaware host on a scaled desktop: the system is at 144 DPI and stretches the host's picture with "
     "the code in it; overlap: with K2V_DDPreQueue on thread 40"},
    {"the queue hook, surfaces it cannot read and a result without a name",
     Call(PreQueue, 7, QueueArgs(1, 3, 0, 0x00A1B2C0, 6, 7, 0x0012FF00), NullSurface(), Unreadable(0x887601C2),
          TracedDisplay(), 0x00060099, {}),
     "1766431334000000,1501234,36,K2V_DDPreQueue,7,first=0x1 third=0x3 format=0x00000000 target=0x00A1B2C0 "
     "sixth=0x6 seventh=0x7 queueValue=0x0012FF00,null,unreadable 0x887601C2,,0x00060099,"},
    {"a code due on an off-screen target with a 4-bit format, the format's depth alone known",
     Call(PostDisplay, 1, LifecycleArgs(0, 0, 0x0012FF00, 0x00C0FFEE),
          Surface(SurfaceOffscreen, SystemMemory, false, 64, 24, 256, 32), DepthOnly(4),
          Display(PerMonitorAware, 96, 800, 800), ErrFourBitDepth,
          {OffScreenTargetWarning(SurfaceOffscreen), FourBitFormatWarning()}),
     "1766431334000000,1501234,36,K2V_DDPostDisplay,1,first=0x0 third=0x0 format=0x0012FF00 target=0x00C0FFEE,"
     "offscreen sysmem hidden 64x24 pitch=256 bpp=32,"
     "unknown unknown-memory unknown-visibility unknown-size pitch=unknown bpp=4,"
     "awareness=per-monitor dpi=96 logical=800x600 physical=800x600,ErrFourBitDepth,"
     "off-screen target: the code is painted on the offscreen surface and cannot reach the screen (only the "
     "primary or its front buffer does); 4-bit format: no code can be painted on a format surface of 4 bits "
     "per pixel"},
    {"a format whose pixel format could not be had",
     Call(PreDeinitialize, 0, LifecycleArgs(0, 0, 0x0012FF00, 0x00C0FFEE),
          Surface(SurfacePrimary, VideoMemory, true, 800, 600, 3200, 32), Unreadable(0x80004005),
          Display(PerMonitorAware, 96, 800, 800), ErrTargetUnavailable, {}),
     "1766431334000000,1501234,36,K2V_DDPreDeinitialize,0,first=0x0 third=0x0 format=0x0012FF00 target=0x00C0FFEE,"
     "primary vidmem visible 800x600 pitch=3200 bpp=32,unreadable 0x80004005,"
     "awareness=per-monitor dpi=96 logical=800x600 physical=800x600,ErrTargetUnavailable,"},
    {"an interlace command",
     Call(InterlaceStart, 1, InterlaceArgs(0), TracedSurface(), TracedSurface(), Display(SystemAware, 120, 800, 1000),
          ErrTargetUnavailable, {RealPluginUnavailableWarning("cannot load C:\\host\\K2VXJQ_DD.real.dll")}),
     "1766431334000000,1501234,36,K2V_DDInterlaceStart,1,first=0x0,,,"
     "awareness=system dpi=120 logical=800x600 physical=1000x750,ErrTargetUnavailable,"
     "real plug-in unavailable: cannot load C:\\host\\K2VXJQ_DD.real.dll"},
    {"the reversed command",
     Call(InterlaceReversed, 0, ReversedArgs(0, 1), TracedSurface(), TracedSurface(),
          Display(AwarenessUnknown, 96, 640, 640), ErrBadSlot,
          {NothingDueText(ShownAtAnEarlierDisplay, 0), NothingDueText(NotInitialised, 3)}),
     "1766431334000000,1501234,36,K2V_DDInterlaceReversed,0,first=0x0 direction=1,,,"
     "awareness=unknown dpi=96 logical=640x480 physical=640x480,ErrBadSlot,"
     "nothing due: slot 0 showed its start code at an earlier display; nothing due: slot 3 is not initialised"},
};

// Takes the call by value and changes that copy, since Call gives its calls one fixed start.
TracedCall StartingAt(int64_t startUs, TracedCall call)
{
    call.startUs = startUs;
    return call;
}

// The start is the latest the reader accepts, and one microsecond more is refused in the cases
// above. The result -1 has no name and is written by its bits as 0xFFFFFFFF, so the reader must
// turn eight hex digits back into a negative number. Width and DPI are the largest 32-bit values,
// and the pitches are 2147483647 with either sign.
const WrittenCall AtTheLimits[] = {
    {"a surface of no kind named, a result of all ones and every number at its limit",
     StartingAt(LatestLoggedUs,
                Call(PostDisplay, 3, LifecycleArgs(0xFFFFFFFF, 0, 0, 0xFFFFFFFF),
                     Surface(SurfaceOther, SystemMemory, false, 4294967295u, 1, -2147483647, 32),
                     Surface(SurfacePrimary, VideoMemory, true, 1, 1, 2147483647, 8),
                     Display(PerMonitorAware, 4294967295u, 800, 800), -1, {})),
     "1152921504606846976,1501234,36,K2V_DDPostDisplay,3,first=0xFFFFFFFF third=0x0 format=0x00000000 "
     "target=0xFFFFFFFF,other sysmem hidden 4294967295x1 pitch=-2147483647 bpp=32,"
     "primary vidmem visible 1x1 pitch=2147483647 bpp=8,"
     "awareness=per-monitor dpi=4294967295 logical=800x600 physical=800x600,0xFFFFFFFF,"},
};

TEST(TraceLog, ReadsBackEachLineAsTheCopyWritesIt)
{
    const std::string head = TraceFirstLine("1.0.0", 4242, "C:\\Program Files\\Host\\K2VXJQ_DD.real.dll") +
                             TraceColumnsLine() + TraceNoteLine("a note is skipped");
    EXPECT_EQ(head, std::string(FirstLine) + "\r\n" + Columns + "\r\n# a note is skipped\r\n");
    // Both tables are copied into one list, so the extreme values go through the same checks as
    // the everyday ones.
    std::vector<WrittenCall> calls(std::begin(WrittenCalls), std::end(WrittenCalls));
    calls.insert(calls.end(), std::begin(AtTheLimits), std::end(AtTheLimits));
    for (const WrittenCall& c : calls) {
        // Adds the case's name to a failure anywhere in this pass, including one raised inside
        // Read.
        SCOPED_TRACE(c.name);
        const std::string line = TraceCallLine(c.call);
        // Compares with literal text first. A round trip alone would still pass if the writer and
        // the reader changed their format together.
        EXPECT_EQ(line, c.line + "\r\n");
        const TraceLog trace = Read(head + line);
        EXPECT_EQ(trace.pid, 4242u);
        EXPECT_EQ(trace.realDll, "C:\\Program Files\\Host\\K2VXJQ_DD.real.dll");
        ASSERT_EQ(trace.calls.size(), 1u);
        const TracedCall& read = trace.calls[0];
        EXPECT_EQ(read.line, 4);
        // Needed besides the line check below: a reader that left "a; b" as one warning would
        // write the same text again, and only comparing the lists shows the difference.
        EXPECT_EQ(read.warnings, c.call.warnings) << "each warning read back whole";
        // Writing the call that was read covers the other columns at once, without a check per
        // field; a value lost or altered in reading would change the line.
        EXPECT_EQ(TraceCallLine(read), line) << "every column read as written";
        for (int kind = 0; kind < TraceWarningCount; ++kind)
            EXPECT_EQ(HasWarning(read, TraceWarning(kind)), HasWarning(c.call, TraceWarning(kind))) << kind;
    }
}

// A warnings column edited by hand may hold separators with nothing beside
// them: they hold no warning, so that the column written again from what
// was read reads back the same (the fuzzer found one that read as two empty
// warnings and was written back as none).
TEST(TraceLog, ASeparatorWithNothingBesideItHoldsNoWarning)
{
    // The texts are cut at each "; " and empty pieces are dropped. The last one gives an empty
    // piece, "overlap: a", another empty piece and "4-bit format: b", of which two remain, in
    // their order.
    const struct {
        const char* column;
        std::vector<std::string> warnings;
    } cases[] = {
        {"", {}},
        {"; ", {}},
        {"; ; ", {}},
        {"overlap: a; ", {"overlap: a"}},
        {"; overlap: a; ; 4-bit format: b", {"overlap: a", "4-bit format: b"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitWarnings(c.column), c.warnings) << c.column;
        // It is the list that must stay the same, not the text: stray separators are gone once the
        // column has been written again, and reading that must give the same warnings.
        EXPECT_EQ(SplitWarnings(WarningsText(SplitWarnings(c.column))), c.warnings) << c.column;
    }
}

// The warnings column separates its warnings by "; ", and the line its
// columns by commas: a warning that held either would be read back as two,
// the second of no kind, or break its line.
TEST(TraceLog, NoWarningTextHoldsASeparator)
{
    const std::string warnings[] = {
        OffScreenTargetWarning(SurfaceOffscreen), FourBitFormatWarning(), UnawareOnScaledDesktopWarning(144),
        OverlapWarning(PreQueue, 40), NothingDueText(ShownAtAnEarlierDisplay, 0), NothingDueText(NotInitialised, 1),
        NothingDueText(NeverInitialised, 2), NothingDueText(NotInitialisedAgain, 3),
        NothingDueText(OutsideTheTable, 4), NothingDueText(InterlaceServesSlotZeroOnly, 1),
    };
    // The separator is the semicolon with its space, so a semicolon alone is not looked for. A
    // comma is refused by itself, because it would add a twelfth column to the row.
    for (const std::string& warning : warnings) {
        EXPECT_EQ(warning.find("; "), std::string::npos) << warning;
        EXPECT_EQ(warning.find(','), std::string::npos) << warning;
        // The count of kinds stands for "no kind", so each of these texts must begin with a known
        // key.
        EXPECT_NE(WarningKindOf(warning), TraceWarningCount) << warning;
    }
}

// Which surfaces are off the screen and which threads have what they draw
// stretched, for every surface kind and at the scale's edge, and each
// warning's kind told by its key at the start of the text alone.
TEST(TraceLog, WarningsAreGivenByTheTargetAndTheDisplayAndToldByTheirKeys)
{
    // A surface that is null, unreadable, not given or known by its depth alone is not called off
    // the screen: the warning is for kinds known to be something other than the primary or its
    // front buffer.
    const struct {
        SurfaceKind kind;
        bool offTheScreen;
    } kinds[] = {
        {SurfaceNotGiven, false}, {SurfaceNull, false},       {SurfaceUnreadable, false},
        {SurfaceDepthOnly, false}, {SurfacePrimary, false},   {SurfaceFrontBuffer, false},
        {SurfaceBackBuffer, true}, {SurfaceOffscreen, true},  {SurfaceOther, true},
    };
    // A new surface kind stops the build until it has a row here. The check counts rows only, so a
    // kind listed twice in place of another would get by.
    static_assert(sizeof(kinds) / sizeof(kinds[0]) == SurfaceKindCount, "a row for every surface kind");
    for (const auto& k : kinds)
        EXPECT_EQ(IsOffTheScreen(k.kind), k.offTheScreen) << SurfaceKindName(k.kind);

    // The scale's edge is 96 DPI: an unaware thread at 96 is not stretched and at 97 it is. A DPI
    // of 0 counts as not scaled. The aware, unknown and not given rows stay false even at 144 or
    // 192.
    const struct {
        DpiAwareness awareness;
        uint32_t dpi;
        bool stretched;
    } displays[] = {
        {DpiUnaware, 96, false},       {DpiUnaware, 97, true},       {DpiUnaware, 144, true},
        {DpiUnaware, 0, false},        {AwarenessNotGiven, 144, false}, {AwarenessUnknown, 144, false},
        {SystemAware, 144, false},     {PerMonitorAware, 144, false}, {PerMonitorAwareV2, 192, false},
    };
    for (const auto& d : displays) {
        // The sizes stay at their defaults, so the answer has to come from the awareness and the
        // DPI, not from comparing the logical size with the physical one.
        TracedDisplay display;
        display.awareness = d.awareness;
        display.dpi = d.dpi;
        EXPECT_EQ(IsUnawareOnScaledDesktop(display), d.stretched) << d.awareness << " at " << d.dpi << " DPI";
    }

    // The warning and the cause forms of a text share a key and so a kind. The key includes its
    // colon: "real plug-in unavailable:" is enough with nothing after it, but without the colon it
    // is no kind. A key further into the text, as in "a 4-bit format: no code", does not count
    // either.
    const struct {
        std::string text;
        TraceWarning kind;
    } texts[] = {
        {OffScreenTargetWarning(SurfaceBackBuffer), OffScreenTarget},
        {OffScreenTargetCause(SurfaceOther), OffScreenTarget},
        {FourBitFormatWarning(), FourBitFormat},
        {FourBitFormatCause(), FourBitFormat},
        {UnawareOnScaledDesktopWarning(144), UnawareOnScaledDesktop},
        {UnawareOnScaledDesktopCause(120), UnawareOnScaledDesktop},
        {OverlapWarning(PostStart, 7), CallsOverlap},
        {NothingDueText(OutsideTheTable, 9), NothingDue},
        {RealPluginUnavailableWarning("cannot load it"), RealPluginUnavailable},
        {"real plug-in unavailable:", RealPluginUnavailable},
        {"real plug-in unavailable", TraceWarningCount},
        {"a 4-bit format: no code", TraceWarningCount},
        {"", TraceWarningCount},
    };
    for (const auto& t : texts)
        EXPECT_EQ(WarningKindOf(t.text), t.kind) << t.text;

    TracedCall call;
    // The first text has no kind and stands before the others, so a search that looked at the
    // first warning only, or gave up at an unknown one, would miss the two that count.
    call.warnings = {"a note of no kind", FourBitFormatWarning(), NothingDueText(NotInitialised, 1)};
    // Asks for each kind in turn, so the test also shows that the kinds not in the list are
    // reported as absent.
    for (int kind = 0; kind < TraceWarningCount; ++kind)
        EXPECT_EQ(HasWarning(call, TraceWarning(kind)), kind == FourBitFormat || kind == NothingDue) << kind;
    // The texts are pinned word for word, with the number or export name passed in set in its
    // place. They are what a trace file holds, so a change to the words before the colon would
    // also keep older traces from being matched to their kinds.
    EXPECT_EQ(UnawareOnScaledDesktopWarning(144),
              "unaware host on a scaled desktop: the system is at 144 DPI and stretches the host's picture with the "
              "code in it");
    EXPECT_EQ(OverlapWarning(PostStart, 7), "overlap: with K2V_DDPostStart on thread 7");
    EXPECT_EQ(NothingDueText(OutsideTheTable, 9), "nothing due: slot 9 is outside the table of 4");
}

}  // namespace
