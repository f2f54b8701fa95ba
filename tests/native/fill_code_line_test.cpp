/*
 * Checks the palette and code tables against literal values, then the painting functions against a
 * fake platform that logs its calls. The painting tests read that log back, so the order of calls,
 * the rectangles and the colours are checked without a screen. The log is shared between tests, so
 * each painting test starts and ends with a reset.
 */
#include <gtest/gtest.h>

#include "fake_platform.h"
#include "signal/fill_code_line.h"
#include "signal/mode_codes.h"
#include "signal/result_codes.h"

namespace {

TEST(ModeCodes, PaletteColoursAreColorRefs)
{
    EXPECT_EQ(PaletteColor(0), 0x000000u);
    EXPECT_EQ(PaletteColor(1), 0x0000FFu);  // red in the lowest byte
    EXPECT_EQ(PaletteColor(2), 0x00FF00u);
    EXPECT_EQ(PaletteColor(3), 0x00FFFFu);  // yellow: the two lowest bytes
    EXPECT_EQ(PaletteColor(4), 0xFFFFFFu);
    EXPECT_EQ(PaletteColor(5), 0xFF0000u);
    EXPECT_EQ(PaletteColor(6), 0xFFFF00u);  // cyan: the two upper bytes
}

TEST(ModeCodes, CodesDifferOnlyInTheirLastTwoLines)
{
    const uint32_t common[8] = {1, 1, 2, 2, 3, 3, 3, 3};
    for (const uint32_t* code : {StartCode, InterlaceCode, StopCode})
        for (uint32_t line = 0; line < 8; ++line)
            EXPECT_EQ(code[line], common[line]);
    // Only these last two entries tell the codes apart: 2, 2 is green, 1, 1 red and 0, 0 black in
    // PaletteColor's terms.
    EXPECT_EQ(StartCode[8], 2u);
    EXPECT_EQ(StartCode[9], 2u);
    EXPECT_EQ(InterlaceCode[8], 1u);
    EXPECT_EQ(InterlaceCode[9], 1u);
    EXPECT_EQ(StopCode[8], 0u);
    EXPECT_EQ(StopCode[9], 0u);
    EXPECT_EQ(LongHold, 1500u);
    EXPECT_EQ(ShortHold, 500u);
}

class PaintCodeLinesTest : public ::testing::TestWithParam<uint32_t> {
protected:
    void SetUp() override { FakeReset(); }
    void TearDown() override { FakeReset(); }
};

// Every depth but 4 paints all ten lines, one brush each, top to bottom; the
// black lines of the stop code are painted, not skipped.
TEST_P(PaintCodeLinesTest, PaintsEveryLineWithABrushOfItsOwn)
{
    // The surface is made alike for each depth; only the last argument of PaintCodeLines varies.
    FakeSurface surface = MakeFakeSurface(5, 12, 20, 32);
    DcHandle dc = nullptr;
    ASSERT_EQ(SurfaceGetDC(AsHost(&surface), &dc), PlatformOk);

    EXPECT_EQ(PaintCodeLines(dc, StopCode, CodeLineCount, 5, GetParam()), ResultOk);
    SurfaceReleaseDC(AsHost(&surface), dc);

    // The whole log is compared, 1 + 10 * 3 + 1 = 32 calls, so an extra or misplaced call fails as
    // well as a lost one.
    std::vector<Op> expected = {Op::SurfaceGetDC};
    for (uint32_t line = 0; line < CodeLineCount; ++line)
        expected.insert(expected.end(), {Op::CreateBrush, Op::FillRect, Op::DeleteObject});
    expected.push_back(Op::SurfaceReleaseDC);
    EXPECT_EQ(FakeOps(), expected);

    // Counts fills, not log entries: the third fill must span rows 2 to 3 in PaletteColor(2),
    // green.
    uint32_t line = 0;
    for (const Call& call : FakeCalls()) {
        if (call.op != Op::FillRect)
            continue;
        EXPECT_EQ(call.rect.left, 0);
        EXPECT_EQ(call.rect.top, int32_t(line));
        EXPECT_EQ(call.rect.right, 5);
        EXPECT_EQ(call.rect.bottom, int32_t(line + 1));
        EXPECT_EQ(call.value, PaletteColor(StopCode[line]));
        ++line;
    }
    EXPECT_EQ(FakeLiveBrushes(), 0);
}

// 0 and 7 are not real depths; they pin down that 4 alone is refused, not whatever is unknown.
INSTANTIATE_TEST_SUITE_P(Depths, PaintCodeLinesTest, ::testing::Values(1u, 8u, 16u, 24u, 32u, 0u, 7u));

TEST(PaintCodeLines, RefusesFourBitsWithOneBrushAndNoFill)
{
    FakeReset();
    FakeSurface surface = MakeFakeSurface(5, 12, 20, 32);
    const std::vector<uint8_t> before = surface.memory;
    DcHandle dc = nullptr;
    ASSERT_EQ(SurfaceGetDC(AsHost(&surface), &dc), PlatformOk);

    EXPECT_EQ(PaintCodeLines(dc, StartCode, CodeLineCount, 5, 4), ErrFourBitDepth);
    SurfaceReleaseDC(AsHost(&surface), dc);

    // One brush, not ten: painting stops at the first refused line, and its brush is still
    // deleted.
    EXPECT_EQ(FakeCount(Op::CreateBrush), 1);
    EXPECT_EQ(FakeCount(Op::DeleteObject), 1);
    EXPECT_EQ(FakeCount(Op::FillRect), 0);
    EXPECT_EQ(surface.memory, before);
    FakeReset();
}

// A brush or a fill that fails goes unnoticed: only the depth decides.
TEST(FillCodeLine, IgnoresWhatTheGdiCallsReturn)
{
    FakeReset();
    FakeFailAlways(Op::CreateBrush);
    FakeFailAlways(Op::FillRect);
    EXPECT_EQ(FillCodeLine(nullptr, RowRect(0, 3), 0xFF, 32), ResultOk);
    EXPECT_EQ(FakeOps(), (std::vector<Op>{Op::CreateBrush, Op::FillRect, Op::DeleteObject}));
    FakeReset();
}

}  // namespace
