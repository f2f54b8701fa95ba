/*
 * Hands trace texts written out in full to ReadTraceText and checks what comes back: the calls
 * sorted by start time with their columns decoded, or a refusal that names the offending line.
 * FirstLine and Columns open nearly all of these texts. Trace adds four calls and a comment line
 * and serves as the good input, while the refusal cases build short texts of their own. Texts that
 * must be accepted go through Read, which records a failure if they are not; refused ones call the
 * reader directly to see its error.
 */
#include <gtest/gtest.h>

#include <string>

#include "K2VXJQ_DD.h"
#include "judge/host_exports.h"
#include "judge/trace_log.h"

namespace {

// The path holds a space, so the reader can't end it at the first blank; it has to run on to "
// clock".
const char FirstLine[] =
    "# K2VXJQ_DD trace 1.0.0 pid 4242 real C:\\Program Files\\Host\\K2VXJQ_DD.real.dll clock unix-us";
// Eleven columns. A row keeps all its commas even where a column is empty, which is why most rows
// in Trace end with one.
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

// A refused text is reported with EXPECT, since gtest's ASSERT can't be used in a function that
// returns a value. The caller then goes on with whatever the reader left in the log.
TraceLog Read(const std::string& text)
{
    TraceLog trace;
    std::string error;
    EXPECT_TRUE(ReadTraceText(text, &trace, &error)) << error;
    return trace;
}

TEST(TraceLog, ReadsTheHeaderAndEveryColumnInStartOrder)
{
    const TraceLog trace = Read(Trace);
    EXPECT_EQ(trace.version, "1.0.0");
    EXPECT_EQ(trace.pid, 4242u);
    EXPECT_EQ(trace.realDll, "C:\\Program Files\\Host\\K2VXJQ_DD.real.dll");
    EXPECT_FALSE(trace.lastLineUnfinished);
    // Must stop the test here if it fails: everything below indexes calls 0 to 3.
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
    EXPECT_EQ(initialize.display.awareness, AwarenessNotGiven);
    EXPECT_EQ(initialize.result, ResultOk);
    // An empty last column gives no warnings, not one empty warning.
    EXPECT_TRUE(initialize.warnings.empty());

    const TracedCall& start = trace.calls[1];
    EXPECT_EQ(start.target.kind, SurfaceOffscreen);
    EXPECT_FALSE(start.target.visible);
    // The pitch is signed, and the minus must survive the reading.
    EXPECT_EQ(start.target.pitch, -2560);
    EXPECT_EQ(start.format.kind, SurfaceBackBuffer);
    EXPECT_EQ(start.format.memory, SystemMemory);
    EXPECT_EQ(start.format.bitsPerPixel, 4u);
    EXPECT_EQ(start.display.awareness, DpiUnaware);
    EXPECT_EQ(start.display.dpi, 144u);
    EXPECT_EQ(start.display.logicalWidth, 1024u);
    EXPECT_EQ(start.display.logicalHeight, 768u);
    EXPECT_EQ(start.display.physicalWidth, 1536u);
    EXPECT_EQ(start.display.physicalHeight, 1152u);
    EXPECT_EQ(start.result, ErrFourBitDepth);
    // The column is split at the semicolon; the colon within each warning stays part of its text.
    ASSERT_EQ(start.warnings.size(), 2u);
    EXPECT_EQ(start.warnings[0], "off-screen target: the target is an offscreen surface");
    EXPECT_EQ(start.warnings[1], "4-bit format: nothing can be painted");

    const TracedCall& reversed = trace.calls[2];
    EXPECT_EQ(reversed.direction, 1u);
    // An empty column means no surface was given, which is kept apart from the word "null" in the
    // queue call below.
    EXPECT_EQ(reversed.target.kind, SurfaceNotGiven);
    EXPECT_EQ(reversed.display.awareness, PerMonitorAware);
    // The direction read from the args becomes the third argument of the scenario call.
    EXPECT_EQ(ScenarioCallOf(reversed).third, 1u);

    const TracedCall& queue = trace.calls[3];
    EXPECT_EQ(queue.slot, 7u);
    EXPECT_EQ(queue.target.kind, SurfaceNull);
    EXPECT_EQ(queue.format.kind, SurfaceUnreadable);
    EXPECT_EQ(queue.format.error, 0x887601C2u);
    // A result may stand as a hex number instead of a name, and is then taken as that value.
    EXPECT_EQ(queue.result, 0x00060099);
}

TEST(TraceLog, ReadsLineFeedsAsWellAndATraceOfNoCalls)
{
    std::string lineFeeds = Trace;
    // Erases just the carriage return of each pair, so the line feed stays and the search ends
    // once no pair is left.
    for (size_t at; (at = lineFeeds.find("\r\n")) != std::string::npos;)
        lineFeeds.erase(at, 1);
    EXPECT_EQ(Read(lineFeeds).calls.size(), 4u);
    EXPECT_TRUE(Read(std::string(FirstLine) + "\n" + Columns + "\n").calls.empty());
}

// The host may end while the copy writes a line: that line is left out and
// said so; a bad line anywhere else stops the reader, naming it.
TEST(TraceLog, LeavesOutAnUnfinishedLastLine)
{
    // The added piece has no line break and stops inside the export's name, in the fourth of
    // eleven columns. The four whole calls before it must still be kept.
    const TraceLog trace = Read(Trace + "1766431338000000,15,36,K2V_DDPo");
    EXPECT_EQ(trace.calls.size(), 4u);
    EXPECT_TRUE(trace.lastLineUnfinished);
}

TEST(TraceLog, NamesTheLineItCannotRead)
{
    const std::string head = std::string(FirstLine) + "\r\n" + Columns + "\r\n";
    const std::string good = "1766431334000000,120,36,K2V_DDPostInitialize,0,first=0x0 third=0x0 format=0x0 "
                             "target=0x0,null,null,,ResultOk,";
    struct Case {
        std::string text, error;
    };
    // Each row after the head ends in a line break, so it counts as a bad line and not as an
    // unfinished last one. The args 'first=0x0' fail for the reversed interlace command, which
    // needs a direction, but are enough for a start.
    const Case cases[] = {
        {"# K2VXJQ_DD trace 1.0.0 pid 4242 real C:\\x.dll clock monotonic\r\n" + std::string(Columns) + "\r\n",
         "trace line 1: not a K2VXJQ_DD trace"},
        {std::string(FirstLine) + "\r\nstart_us,duration_us\r\n", "trace line 2: expected the columns"},
        {std::string(FirstLine), "trace line 1: the trace ends before its columns line"},
        {head + good + "\r\n1766431334000000,120,36,K2V_DDPostStart,0,first=0x0,null,null,,ResultOk\r\n",
         "trace line 4: 10 columns, expected 11"},
        {head + "17664313340000x0,120,36,K2V_DDPostStart,0,first=0x0,null,null,,ResultOk,\r\n",
         "trace line 3: start_us '17664313340000x0' is not a number"},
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
        {head + "1766431334000000,120,36,K2V_DDPostStart,0,first=0x0,null,null,,ErrSomething,\r\n",
         "trace line 3: cannot read the result 'ErrSomething'"},
    };
    for (const Case& bad : cases) {
        TraceLog trace;
        std::string error;
        EXPECT_FALSE(ReadTraceText(bad.text, &trace, &error)) << bad.text;
        // Compares just the beginning of the message, so the reader may say more after the
        // expected text, but not less.
        EXPECT_EQ(error.compare(0, bad.error.size(), bad.error), 0) << error;
    }
}

}  // namespace
