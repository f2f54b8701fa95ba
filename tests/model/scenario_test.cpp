/*
 * Tests the reader that turns scenario text into a list of calls, and the table of exports with
 * its lookups. Good text must yield one entry per call, holding the export id, the slot, the
 * optional third argument and the source line. Bad text must make the reader return false with an
 * exact message. The tests share no mutable state, so they can run in any order. Several use an
 * export id directly as an index into HostExports, so ids, table order and ordinals have to stay
 * in step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/host_exports.h"
#include "model/scenario.h"

namespace {

TEST(ReadScenario, ReadsCallsAndSkipsCommentsAndBlankLines)
{
    // The text mixes a CRLF ending, leading blanks, a tab separator and a comment after a call.
    // The last slot, 010, must read as decimal ten, not as octal eight.
    const std::string text =
        "# a comment\n"
        "\n"
        "K2V_DDPostInitialize 3\r\n"
        "   K2V_DDPostStart\t0   # after a call\n"
        "K2V_DDInterlaceReversed 0 1\n"
        "K2V_DDInterlaceReversed 0\n"
        "K2V_DDPreQueue 0xFFFFFFFF\n"
        "K2V_DDPostInitialize 010\n";
    std::vector<ScenarioCall> calls;
    std::string error;
    ASSERT_TRUE(ReadScenario(text, &calls, &error)) << error;

    struct Expected {
        int exportId;
        uint32_t slot, third;
        int line;
    };
    const Expected expected[] = {
        {PostInitialize, 3, 0, 3}, {PostStart, 0, 0, 4}, {InterlaceReversed, 0, 1, 5},
        {InterlaceReversed, 0, 0, 6}, {PreQueue, 0xFFFFFFFF, 0, 7}, {PostInitialize, 10, 0, 8},
    };
    // This has to be an ASSERT, because the loop below indexes expected by the size of calls.
    ASSERT_EQ(calls.size(), sizeof(expected) / sizeof(expected[0]));
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].exportId, expected[i].exportId) << i;
        EXPECT_EQ(calls[i].slot, expected[i].slot) << i;
        EXPECT_EQ(calls[i].third, expected[i].third) << i;
        EXPECT_EQ(calls[i].line, expected[i].line) << i;
    }
}

TEST(ReadScenario, KnowsAllSixteenExportsByName)
{
    std::string text;
    // One line per table entry, in table order, so the call at index id must come back with that
    // same id.
    for (const HostExport& entry : HostExports)
        text += std::string(entry.name) + " 0\n";
    std::vector<ScenarioCall> calls;
    std::string error;
    ASSERT_TRUE(ReadScenario(text, &calls, &error)) << error;
    ASSERT_EQ(calls.size(), size_t(ExportIdCount));
    for (int id = 0; id < ExportIdCount; ++id)
        EXPECT_EQ(calls[id].exportId, id);
}

// One rejected scenario. The name becomes part of the test's name, so it must be unique and hold
// only characters GoogleTest accepts there, hence no spaces or hyphens.
struct BadLine {
    const char* name;
    const char* text;
    // The whole message, compared for equality, so any rewording in the reader has to be repeated
    // here.
    const char* error;
};

const BadLine BadLines[] = {
    {"UnknownExport", "K2V_DDPostStrat 0\n", "line 1: 'K2V_DDPostStrat' is not one of the sixteen exports"},
    {"NameInWrongCase", "k2v_ddpoststart 0\n", "line 1: 'k2v_ddpoststart' is not one of the sixteen exports"},
    {"MissingSlot", "# first\nK2V_DDPostStart\n", "line 2: K2V_DDPostStart needs a slot"},
    {"SlotNotANumber", "K2V_DDPostStart zero\n", "line 1: slot 'zero' is not a number from 0 to 0xFFFFFFFF"},
    {"NegativeSlot", "K2V_DDPostStart -1\n", "line 1: slot '-1' is not a number from 0 to 0xFFFFFFFF"},
    {"SlotTooLarge", "K2V_DDPostStart 0x100000000\n", "line 1: slot '0x100000000' is not a number from 0 to 0xFFFFFFFF"},
    {"HexPrefixAlone", "K2V_DDPostStart 0x\n", "line 1: slot '0x' is not a number from 0 to 0xFFFFFFFF"},
    {"SlotWithTrailingText", "K2V_DDPostStart 1x\n", "line 1: slot '1x' is not a number from 0 to 0xFFFFFFFF"},
    {"ArgumentAfterTheSlot", "K2V_DDPostStart 0 1\n", "line 1: K2V_DDPostStart takes nothing after the slot, found '1'"},
    {"ThirdArgumentNotANumber", "K2V_DDInterlaceReversed 0 yes\n", "line 1: third argument 'yes' is not a number from 0 to 0xFFFFFFFF"},
    {"TooManyArguments", "K2V_DDInterlaceReversed 0 1 2\n",
     "line 1: K2V_DDInterlaceReversed takes the slot and one argument, found '2' besides"},
    {"NoCallAtAll", "# nothing but comments\n\n", "the scenario holds no call"},
};

class ReadBadScenario : public ::testing::TestWithParam<BadLine> {};

TEST_P(ReadBadScenario, StopsWithAnErrorNamingTheLine)
{
    std::vector<ScenarioCall> calls;
    std::string error;
    EXPECT_FALSE(ReadScenario(GetParam().text, &calls, &error));
    EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Lines, ReadBadScenario, ::testing::ValuesIn(BadLines),
                         [](const ::testing::TestParamInfo<BadLine>& info) { return info.param.name; });

// An export is found by its exact name alone; the painting hooks are the four
// that paint on the host's surface, the interlace commands the three that
// paint in a popup.
TEST(ReadScenario, FindsEachExportByItsNameAndKnowsWhichPaint)
{
    for (int id = 0; id < ExportIdCount; ++id) {
        EXPECT_EQ(FindExport(HostExports[id].name), id) << HostExports[id].name;
        // Ids start at 0 and ordinals at 1, so the sixteen exports take ordinals 1 to 16.
        EXPECT_EQ(HostExports[id].ordinal, id + 1) << HostExports[id].name;
        EXPECT_EQ(IsPaintingHook(id), id == PreDeinitialize || id == PostStart || id == PostDisplay || id == PrePause)
            << HostExports[id].name;
        EXPECT_EQ(IsInterlaceCommand(id), id == InterlaceStart || id == InterlaceStop || id == InterlaceReversed)
            << HostExports[id].name;
    }
    // Near misses: empty, a bare prefix, a trailing space, an extra letter and wrong case. Not
    // found is -1, since 0 is a valid id.
    for (const char* name : {"", "K2V_DD", "K2V_DDPostStart ", "K2V_DDPostStartX", "k2v_ddpoststart"})
        EXPECT_EQ(FindExport(name), -1) << name;
}

// The default scenario: slot 0 from its initialisation through a start, two
// frames, a pause, a start again and two more frames to its
// deinitialisation, then the three interlace commands, the reversed one
// with 1; each call on its line.
TEST(ReadScenario, TheDefaultScenarioIsSlotZerosWholeLifecycleThenTheInterlaceCommands)
{
    std::vector<ScenarioCall> calls;
    std::string error;
    ASSERT_TRUE(ReadScenario(DefaultScenario, &calls, &error)) << error;
    const int frame[] = {PreQueue, PostQueue, PreDisplay, PostDisplay};
    std::vector<int> expected = {PostInitialize, PreStart, PostStart};
    expected.insert(expected.end(), frame, frame + 4);
    expected.insert(expected.end(), frame, frame + 4);
    // The restart after the pause goes straight to PreStart, without a second PostInitialize.
    expected.insert(expected.end(), {PrePause, PostPause, PreStart, PostStart});
    expected.insert(expected.end(), frame, frame + 4);
    expected.insert(expected.end(), frame, frame + 4);
    expected.insert(expected.end(), {PreDeinitialize, InterlaceStart, InterlaceStop, InterlaceReversed});
    ASSERT_EQ(calls.size(), expected.size());
    // 3 opening calls, 8 for two frames, 4 for pause and restart, 8 more for frames and 4 to close
    // make 27.
    EXPECT_EQ(calls.size(), 27u);
    // Starting from 0 with a strict comparison requires line numbers of at least 1 and no two
    // calls on the same line.
    int lastLine = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].exportId, expected[i]) << i;
        EXPECT_EQ(calls[i].slot, 0u) << i;
        EXPECT_EQ(calls[i].third, calls[i].exportId == InterlaceReversed ? 1u : 0u) << i;
        EXPECT_GT(calls[i].line, lastLine) << i;
        lastLine = calls[i].line;
    }
}

}  // namespace
