#pragma once
// The top rows of a screen, read from outside every program that draws on
// it: what leaves the graphics card. One interface, a back end on each
// system: the X display's root window (unix/x_screen.cpp) and the Windows
// desktop by duplication or BitBlt (win32/desktop_screen.cpp). The sampling loop
// (screen_sampling.h) reads through it.
#include <stdint.h>

#include <string>
#include <vector>

#include "cable/code_decoder.h"

struct ScreenSource;

// Opens the screen for reading its top `rows` rows: the X display named
// `display` ($DISPLAY when empty), or the primary screen of the Windows
// desktop. Null, with the reason, when it cannot.
ScreenSource* OpenScreenSource(const std::string& display, uint32_t rows, std::string* error);
void CloseScreenSource(ScreenSource* source);

uint32_t ScreenSourceWidth(const ScreenSource* source);

enum ScreenRead {
    ScreenRowsRead,    // the rows were read
    ScreenRowsSame,    // the rows are known to be as they were, without reading them
    ScreenReadFailed,  // this read failed; the next may not
    ScreenLost,        // the screen can no longer be read
};

// Reads the rows once.
ScreenRead CaptureScreenRows(ScreenSource* source);
// Of the last rows read: a hash of their bytes (equal rows, equal hash),
// and the rows as colours, `rows` rows of the width, top row first. Every
// sample is hashed; only a changed one needs its colours.
uint64_t CapturedRowsHash(const ScreenSource* source);
void CapturedRowsRgb(const ScreenSource* source, std::vector<Rgb>* pixels);

// FNV-1a: the hash both back ends give.
enum : uint64_t { RowsHashStart = 14695981039346656037ull };
uint64_t AddToRowsHash(uint64_t hash, const uint8_t* bytes, size_t count);
