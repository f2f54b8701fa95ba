/*
 * Checks the conversion between pixel values and 8-bit colour levels for channels described by bit
 * masks. Tables of formats and pixels fix exact colours first; the later tests then put levels
 * into a channel, read them back and compare. Wide channels must return each level unchanged,
 * narrow ones only keep the order and never read brighter than what was put in.
 */
#include <gtest/gtest.h>

#include <string>

#include "cable/pixel_format.h"

namespace {

struct Format {
    const char* name;
    PixelMasks masks;
};

// Cases find their masks here by name, so a name must match its entry exactly.
const Format Formats[] = {
    {"565", {0xF800, 0x07E0, 0x001F}},
    {"555", {0x7C00, 0x03E0, 0x001F}},
    {"888", {0xFF0000, 0x00FF00, 0x0000FF}},
    {"10 bits a channel", {0x3FF00000, 0x000FFC00, 0x000003FF}},
};

struct ColourCase {
    const char* format;
    uint32_t pixel;
    Rgb colour;
};

const PixelMasks& MasksOf(const char* name)
{
    // Comparing through std::string compares the text; two const char pointers would compare
    // addresses.
    for (const Format& format : Formats)
        if (std::string(format.name) == name)
            return format.masks;
    ADD_FAILURE() << "no format " << name;
    // The failure is already recorded, so the first entry only gives the caller a valid reference
    // to go on with.
    return Formats[0].masks;
}

TEST(PixelFormat, GivesEachPixelsColourByItsMasks)
{
    // Narrow channels are scaled and rounded down: 16 of 31 gives 16 * 255 / 31 = 131. Ten-bit
    // channels give their top eight bits: 513 / 4 = 128, 2 / 4 = 0 and 1021 / 4 = 255.
    const ColourCase cases[] = {
        {"565", 0x0000, {0, 0, 0}},
        {"565", 0xFFFF, {255, 255, 255}},
        {"565", 0xF800, {255, 0, 0}},
        {"565", 0x07E0, {0, 255, 0}},
        {"565", 0x8410, {131, 129, 131}},  // the top bit of each channel: 16 of 31, 32 of 63
        {"555", 0x7FFF, {255, 255, 255}},
        {"555", 0x03E0, {0, 255, 0}},
        {"555", 0x8000, {0, 0, 0}},  // the unused top bit
        {"888", 0x00123456, {0x12, 0x34, 0x56}},
        {"888", 0xFF000000, {0, 0, 0}},  // the unused top byte of a 32-bit pixel
        {"888", 0x00FFFFFF, {255, 255, 255}},
        {"10 bits a channel", 0x3FFFFFFF, {255, 255, 255}},
        {"10 bits a channel", 0x00000000, {0, 0, 0}},
        {"10 bits a channel", 0xC0000000, {0, 0, 0}},  // the two unused top bits
        {"10 bits a channel", uint32_t(513) << 20 | uint32_t(2) << 10 | 1021, {128, 0, 255}},
    };
    for (const ColourCase& c : cases) {
        const Rgb colour = PixelColour(c.pixel, MasksOf(c.format));
        EXPECT_EQ(colour.red, c.colour.red) << c.format << " pixel " << std::hex << c.pixel;
        EXPECT_EQ(colour.green, c.colour.green) << c.format << " pixel " << std::hex << c.pixel;
        EXPECT_EQ(colour.blue, c.colour.blue) << c.format << " pixel " << std::hex << c.pixel;
    }
}

TEST(PixelFormat, PutsFullAndNoLevelAtTheChannelsFullValueAndZero)
{
    for (const Format& format : Formats) {
        for (uint32_t mask : {format.masks.red, format.masks.green, format.masks.blue}) {
            EXPECT_EQ(LevelInChannel(255, mask), mask) << format.name << " mask " << std::hex << mask;
            EXPECT_EQ(LevelInChannel(0, mask), 0u) << format.name << " mask " << std::hex << mask;
        }
    }
    // A mask of no bits is a channel that is absent: it takes no level and reads as 0, whatever
    // the pixel holds.
    EXPECT_EQ(LevelInChannel(200, 0), 0u);
    EXPECT_EQ(ChannelLevel(0xFFFFFFFF, 0), 0);
}

// Where a channel has eight bits or more, every level drawn reads back as
// itself; narrower channels keep as many levels as they have bits for.
TEST(PixelFormat, ReadsBackEveryLevelItPutsInAChannelOfEightBitsOrMore)
{
    const uint32_t wide[] = {0xFF0000, 0xFF00, 0xFF, 0x3FF00000, 0xFFC00, 0x3FF, 0xFFFFFFFF};
    for (uint32_t mask : wide)
        for (uint32_t level = 0; level < 256; ++level)
            ASSERT_EQ(ChannelLevel(LevelInChannel(uint8_t(level), mask), mask), level)
                << "mask " << std::hex << mask << " level " << std::dec << level;
}

TEST(PixelFormat, KeepsTheOrderOfLevelsInANarrowChannel)
{
    for (uint32_t mask : {0xF800u, 0x07E0u, 0x7C00u}) {
        // Starting again at 0 for each mask, as the order holds only within one channel.
        uint8_t previous = 0;
        for (uint32_t level = 0; level < 256; ++level) {
            const uint8_t read = ChannelLevel(LevelInChannel(uint8_t(level), mask), mask);
            ASSERT_GE(read, previous) << "mask " << std::hex << mask << " level " << std::dec << level;
            // Together with the check above, this makes level 0 read back as exactly 0.
            ASSERT_LE(read, level) << "mask " << std::hex << mask << " level " << std::dec << level;
            previous = read;
        }
    }
}

}  // namespace
