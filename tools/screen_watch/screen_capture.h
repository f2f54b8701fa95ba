#pragma once
// The top rows of an X display's screen, read from outside every program that
// draws on it: what the display shows, which is what leaves the graphics card.
#include <stdint.h>

#include <string>
#include <vector>

#include "code_decoder.h"

struct ScreenCapture;

// Opens `displayName` (or $DISPLAY when empty) for reading its top `rows`
// rows; null, with the reason, when it cannot.
ScreenCapture* OpenScreenCapture(const std::string& displayName, uint32_t rows, std::string* error);
void CloseScreenCapture(ScreenCapture* capture);

uint32_t CaptureWidth(const ScreenCapture* capture);

// Reads the rows once. Every sample is hashed, but only a changed one needs
// its pixels as colours, so the two are apart.
bool CaptureRows(ScreenCapture* capture);
// FNV-1a over the last sample's pixel bytes as the server sent them: equal
// rows, equal hash.
uint64_t CapturedHash(const ScreenCapture* capture);
// The last sample as colours (width x rows, top row first).
void CapturedRgb(const ScreenCapture* capture, std::vector<Rgb>* pixels);
