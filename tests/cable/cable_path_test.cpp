// Codes on the cable as a scaling graphics card and a capture device deliver
// them: recordings made by the ffmpeg command at test time
// (fixtures/make_cable_fixtures.py, which names every case in cases.json),
// each a strip of cases side by side, read frame by frame through the
// watcher's own input (lib/cable/ffmpeg), band converter included. Every code
// over every picture, scaled by every factor and filter, carried at every
// subsampling by every codec, reads as itself with its factor; rows that are
// no code never read as one.
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cable/code_decoder.h"
#include "cable/ffmpeg/input_screen.h"

namespace {

// A column is read inside its edges, where a codec's blocks and the
// neighbour columns' colour leave it alone.
enum : uint32_t { ColumnMargin = 4 };

struct Column {
    uint32_t x, width;
    std::string name, code, picture;
    double factor;
};

struct Recording {
    std::string file, filter, path;
};

std::string Folder()
{
    const char* folder = getenv("K2V_CABLE_FIXTURES");
    return folder ? folder : "";
}

nlohmann::json Manifest()
{
    std::ifstream in(Folder() + "/cases.json");
    return nlohmann::json::parse(in, nullptr, false);
}

std::vector<Column> Columns(const nlohmann::json& manifest)
{
    std::vector<Column> columns;
    for (const nlohmann::json& c : manifest.at("columns"))
        columns.push_back({c.at("x"), c.at("width"), c.at("case"), c.at("code"), c.at("picture"), c.at("factor")});
    return columns;
}

std::vector<Rgb> Cut(const std::vector<Rgb>& band, uint32_t width, const Column& column)
{
    std::vector<Rgb> cut;
    for (uint32_t y = 0; y < CableBandRows; ++y)
        for (uint32_t x = column.x + ColumnMargin; x < column.x + column.width - ColumnMargin; ++x)
            cut.push_back(band[size_t(y) * width + x]);
    return cut;
}

// How near the factor read must be. A smoothing filter's blends put each
// edge where it lies; the nearest row's puts it on a whole row, and the
// factor is known to within half a row at the last of the edges it is read
// from, at code row 8.
double FactorWithin(const std::string& filter)
{
    return filter == "neighbor" ? 0.5 / 8 + 0.01 : 0.03;
}

// Empty when the column reads as it must; else what it read.
std::string Misread(const Column& column, const std::string& filter, const Decoded& decoded)
{
    const std::string text = DecodedText(decoded);
    if (column.code.empty())
        return IsModeCode(decoded.code) ? text : "";
    if (column.code != SeenCodeName(decoded.code))
        return text;
    // Scaled by 1.05, the code's ten rows may be its own, each of its own
    // colour: read so, the factor is none.
    if (decoded.scalePercent == 0)
        return column.factor < 1.1 ? "" : text;
    return fabs(decoded.scalePercent / 100.0 - column.factor) <= FactorWithin(filter) ? "" : text;
}

struct Tally {
    uint32_t read = 0;
    std::vector<std::string> misread;
};

void ReadRecording(const Recording& recording, const std::vector<Column>& columns, Tally* tally)
{
    InputSettings settings;
    settings.url = Folder() + "/" + recording.file;
    settings.startGiven = true;
    InputProblem problem;
    const std::unique_ptr<InputScreen> input = OpenInputScreen(settings, &problem);
    ASSERT_NE(input, nullptr) << recording.file << ": " << problem.what;
    std::vector<Rgb> band;
    uint32_t frame = 0;
    for (ScreenRead read = input->Capture(); read != ScreenEnded && read != ScreenLost; read = input->Capture()) {
        ASSERT_EQ(read, ScreenRowsRead) << recording.file;
        input->RowsRgb(&band);
        ASSERT_EQ(band.size(), size_t(input->Width()) * CableBandRows);
        for (const Column& column : columns) {
            const std::vector<Rgb> cut = Cut(band, input->Width(), column);
            const Decoded decoded =
                DecodeBand(cut.data(), column.width - 2 * ColumnMargin, CableBandRows, OnTheCable);
            ++tally->read;
            const std::string misread = Misread(column, recording.filter, decoded);
            if (!misread.empty())
                tally->misread.push_back(recording.file + " frame " + std::to_string(frame) + ": " + column.name +
                                         " scaled " + std::to_string(column.factor) + " read as " + misread);
        }
        ++frame;
    }
    EXPECT_EQ(frame, Manifest().at("frames").get<uint32_t>()) << recording.file;
}

TEST(CablePath, EveryCodeReadsAsItselfWithItsFactorAndNoOtherRowsAsACode)
{
    ASSERT_FALSE(Folder().empty()) << "K2V_CABLE_FIXTURES names no folder";
    const nlohmann::json manifest = Manifest();
    ASSERT_FALSE(manifest.is_discarded()) << Folder() << "/cases.json";
    const std::vector<Column> columns = Columns(manifest);
    std::map<std::string, uint32_t> codes;
    for (const Column& column : columns)
        ++codes[column.code];
    // Every code and rows that are no code, each at several factors.
    ASSERT_EQ(codes.size(), 4u);
    for (const auto& code : codes)
        EXPECT_GE(code.second, 10u) << code.first;

    Tally tally;
    for (const nlohmann::json& r : manifest.at("recordings"))
        ReadRecording({r.at("file"), r.at("filter"), r.at("path")}, columns, &tally);
    EXPECT_EQ(tally.read, manifest.at("recordings").size() * columns.size() * manifest.at("frames").get<size_t>());
    std::string listed;
    for (size_t i = 0; i < tally.misread.size() && i < 60; ++i)
        listed += tally.misread[i] + "\n";
    EXPECT_TRUE(tally.misread.empty()) << tally.misread.size() << " of " << tally.read << " misread:\n" << listed;
}

}  // namespace
