// What the watcher writes is what k2vhost and the screen tests read back:
// every code, an unknown one with its colours and a stretched one with the
// code and its scale.
#include <gtest/gtest.h>

#include "band_log.h"
#include "screen_log.h"

namespace {

TEST(BandLog, EachWrittenLineReadsBackAsItWasWritten)
{
    // An unknown code carries the colour names of its ten rows, a stretched one the code it was
    // read as and a scale in percent; the fields a row does not use stay empty, SeenNothing or 0.
    const struct {
        SeenCode code;
        const char* colours;
        SeenCode stretchedCode;
        uint32_t scalePercent;
    } cases[] = {
        {SeenNothing, "", SeenNothing, 0},
        {SeenStartCode, "", SeenNothing, 0},
        {SeenInterlaceCode, "", SeenNothing, 0},
        {SeenStopCode, "", SeenNothing, 0},
        {SeenUnknown, "blue blue green green yellow yellow yellow yellow green green", SeenNothing, 0},
        {SeenStretched, "", SeenStartCode, 150},
        {SeenStretched, "", SeenStopCode, 125},
        {SeenStretched, "", SeenInterlaceCode, 200},
    };
    for (const auto& c : cases) {
        BandState state;
        // Zeros lead and split the number, so its digits have to keep their places through the
        // text.
        state.hash = 0x00ab00cd00ef0012ull;
        state.decoded.code = c.code;
        state.decoded.colours = c.colours;
        state.decoded.stretchedCode = c.stretchedCode;
        state.decoded.scalePercent = c.scalePercent;
        ScreenLog log;
        std::string error;
        ASSERT_TRUE(AddScreenLogText(&log,
                                     "# k2v_screen_watch display :1 width 1024 rows 20 clock realtime\n" +
                                         FormatLogLine(1797964292481529, state) + "\n",
                                     &error))
            << error;
        // The header line adds no entry of its own, so one is left, and the checks below can index
        // it.
        ASSERT_EQ(log.lines.size(), 1u) << SeenCodeName(c.code);
        EXPECT_EQ(log.lines[0].atUs, 1797964292481529);
        EXPECT_EQ(log.lines[0].hash, state.hash);
        // Compared on its own because SameDecoded takes a stretched code and its plain form for
        // the same code.
        EXPECT_EQ(log.lines[0].decoded.code, c.code);
        EXPECT_TRUE(SameDecoded(log.lines[0].decoded, state.decoded)) << DecodedText(log.lines[0].decoded);
    }
}

}  // namespace
