/*
 * Tells WhoseBandAfter the pixels of a band before and after a call and checks whom it names as
 * their holder, and in what words. The before band is a fresh Picture; each case paints over
 * another fresh one to make the after band, so no test shares state with the next. The table's
 * accounts are compared whole, while the last tests cover rows that were not read and the sentence
 * BandAfterText builds around an account.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "judge/band_holder.h"

namespace {

enum : uint32_t { Width = 16, Rows = 20 };

const Rgb Red = {255, 0, 0}, Green = {0, 255, 0}, Yellow = {255, 255, 0}, Black = {0, 0, 0};

// The host's picture: no row of one colour, as k2vhost's test picture.
std::vector<Rgb> Picture()
{
    // Every channel fits its byte at this size: the last pixel, x 15 of row 19, is 240, 243, 80. A
    // width of 17 would already wrap red to 0.
    std::vector<Rgb> band(size_t(Width) * Rows);
    for (uint32_t y = 0; y < Rows; ++y)
        for (uint32_t x = 0; x < Width; ++x)
            band[size_t(y) * Width + x] = {uint8_t(x * 16), uint8_t(y * 12 + x), uint8_t(200 - x * 8)};
    return band;
}

// Both ends are painted, so 0 to 9 is ten rows; `to` must stay below Rows, as nothing here checks
// it.
void PaintRows(std::vector<Rgb>* band, uint32_t from, uint32_t to, Rgb colour)
{
    for (uint32_t y = from; y <= to; ++y)
        for (uint32_t x = 0; x < Width; ++x)
            (*band)[size_t(y) * Width + x] = colour;
}

// The band is taken by value, so the caller's picture stays as it was.
std::vector<Rgb> StartCodeOver(std::vector<Rgb> band)
{
    const Rgb rows[] = {Red, Red, Green, Green, Yellow, Yellow, Yellow, Yellow, Green, Green};
    for (uint32_t y = 0; y < 10; ++y)
        PaintRows(&band, y, y, rows[y]);
    return band;
}

struct HolderCase {
    const char* name;
    // A plain function pointer, so the table's lambdas can capture nothing; each builds its band
    // when its test runs.
    std::vector<Rgb> (*after)();
    BandHolder holder;
    const char* account;
};

const HolderCase HolderCases[] = {
    {"TheCodeStillUp", [] { return StartCodeOver(Picture()); }, HeldByThePlugin, "the plug-in's StartCode still in it"},
    {"TheFillInEveryRow",
     [] {
         std::vector<Rgb> band = Picture();
         PaintRows(&band, 0, 9, Red);
         return band;
     },
     HeldByThePlugin, "the plug-in's fill (red, its code's first colour) in rows 0-9"},
    // A restore that reached part of the band: the rest is still the fill.
    {"TheFillInSomeRows",
     [] {
         std::vector<Rgb> band = Picture();
         PaintRows(&band, 6, 9, Red);
         return band;
     },
     HeldByThePlugin,
     "the plug-in's fill (red, its code's first colour) in rows 6-9, the host's picture as before in rows 0-5"},
    // Wine's repaint after a mode change: black where the code was.
    {"BlackAcross",
     [] {
         std::vector<Rgb> band = Picture();
         // All twenty rows turn black, yet the account speaks of rows 0-9 alone: the code's ten
         // rows decide.
         PaintRows(&band, 0, 19, Black);
         return band;
     },
     HeldByWine,
     "black in rows 0-9, neither the plug-in's colours nor the host's picture, as Wine repaints the screen where no "
     "window is (after a mode change, or once a window has gone)"},
    {"TheDesktopsColour",
     [] {
         std::vector<Rgb> band = Picture();
         // 58, 110, 165 is 3a, 6e, a5 in hex, the colour the account spells.
         PaintRows(&band, 0, 19, Rgb{58, 110, 165});
         return band;
     },
     HeldByWine,
     "#3a6ea5 in rows 0-9, neither the plug-in's colours nor the host's picture, as Wine repaints the screen where no "
     "window is (after a mode change, or once a window has gone)"},
    // The code's rows are back; the host's own picture below them moved.
    {"OnlyRowsBelowTheCodeChanged",
     [] {
         std::vector<Rgb> band = Picture();
         // One pixel in row 15, below the code's last row 9, is the whole change.
         band[size_t(15) * Width + 3] = Black;
         return band;
     },
     HeldByTheHost, "the code's rows as before the call, the rows below them changed: the host's own picture"},
    // Black in the top rows over the picture in the rest: not one colour
    // across, nor the plug-in's.
    {"BlackOverPartOfThePicture",
     [] {
         std::vector<Rgb> band = Picture();
         PaintRows(&band, 0, 3, Black);
         // A single changed pixel makes row 8 count as changed, which splits the kept rows into
         // 4-7 and 9.
         band[size_t(8) * Width] = Green;
         return band;
     },
     HeldByNoneKnown,
     "neither the plug-in's colours nor the host's picture in rows 0-3, row 8, the host's picture as before in rows "
     "4-7, row 9"},
};

class BandHolders : public testing::TestWithParam<HolderCase> {};

TEST_P(BandHolders, NameWhosePixelsTheBandHeldAfterTheCall)
{
    const HolderCase& c = GetParam();
    // Red is the first row of StartCode, and so the colour a fill is known by.
    const BandAfter after = WhoseBandAfter(Picture(), c.after(), Width, Rows, Red);
    EXPECT_EQ(after.holder, c.holder) << after.account;
    EXPECT_EQ(after.account, c.account);
}

// The names become test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Cases, BandHolders, testing::ValuesIn(HolderCases),
                         [](const testing::TestParamInfo<HolderCase>& info) { return std::string(info.param.name); });

TEST(BandHolder, RowsNotReadTellNoOne)
{
    // An empty band stands for rows that were not read.
    const BandAfter after = WhoseBandAfter(Picture(), {}, Width, Rows, Red);
    EXPECT_EQ(after.holder, HeldByNoneKnown);
    EXPECT_EQ(BandAfterText(after), "held by no one known: its rows before or after the call were not read");
}

TEST(BandHolder, TextNamesTheHolderFirst)
{
    std::vector<Rgb> black = Picture();
    PaintRows(&black, 0, 19, Black);
    // rfind from position 0 matches only at the start, so the rest of the account is left to the
    // table.
    EXPECT_EQ(BandAfterText(WhoseBandAfter(Picture(), black, Width, Rows, Red)).rfind("held by Wine, not the plug-in: black", 0),
              0u);
    EXPECT_EQ(BandAfterText(WhoseBandAfter(Picture(), StartCodeOver(Picture()), Width, Rows, Red)),
              "held by the plug-in: the plug-in's StartCode still in it");
}

}  // namespace
