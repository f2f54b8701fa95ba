// What the watcher writes is what k2vhost and the screen tests read back:
// every code, and an unknown one with its colours.
#include <gtest/gtest.h>

#include "band_log.h"
#include "screen_log.h"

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
        ScreenLog log;
        std::string error;
        ASSERT_TRUE(AddScreenLogText(&log,
                                     "# k2v_screen_watch display :1 width 1024 rows 20 clock realtime\n" +
                                         FormatLogLine(1797964292481529, state) + "\n",
                                     &error))
            << error;
        ASSERT_EQ(log.lines.size(), 1u) << SeenCodeName(c.code);
        EXPECT_EQ(log.lines[0].atUs, 1797964292481529);
        EXPECT_EQ(log.lines[0].hash, state.hash);
        EXPECT_EQ(log.lines[0].decoded.code, c.code);
        EXPECT_EQ(log.lines[0].decoded.colours, c.colours);
    }
}

}  // namespace
