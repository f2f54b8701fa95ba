// The watcher's log as the tests read it back: every code, an unknown one
// with its colours, and lines that are not data.
#include <gtest/gtest.h>

#include "band_log.h"

namespace {

TEST(BandLog, EachWrittenLineReadsBackAsItWasWritten)
{
    const struct {
        SeenCode code;
        const char* colours;
    } cases[] = {
        {SeenNothing, ""},
        {SeenStartCode, ""},
        {SeenInterlaceCode, ""},
        {SeenStopCode, ""},
        {SeenUnknown, "blue blue green green yellow yellow yellow yellow green green"},
    };
    for (const auto& c : cases) {
        BandState state;
        state.hash = 0x00ab00cd00ef0012ull;
        state.decoded.code = c.code;
        state.decoded.colours = c.colours;
        LogEntry entry;
        ASSERT_TRUE(ParseLogLine(FormatLogLine(1797964292481529, state), &entry)) << SeenCodeName(c.code);
        EXPECT_EQ(entry.unixMicroseconds, 1797964292481529);
        EXPECT_EQ(entry.hash, state.hash);
        EXPECT_EQ(entry.code, c.code);
        EXPECT_EQ(entry.colours, c.colours);
    }
}

TEST(BandLog, CommentsAndTornLinesAreNotData)
{
    LogEntry entry;
    for (const char* line : {"# k2v_screen_watch display :1 width 1024 rows 20 clock realtime",
                             "# samples 10 seconds 1.00 rate 10.0/s worst_gap_ms 1.0", "", "1797964292481529",
                             "1797964292481529 18df73cb79fa1b25"})
        EXPECT_FALSE(ParseLogLine(line, &entry)) << line;
}

}  // namespace
