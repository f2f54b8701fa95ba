#pragma once
// Files read and written whole, as bytes: the logs, traces, scenarios and screenshots
// that the programs and tests read back. One home, so that every reader
// opens a file the same way (binary: a log written under Wine keeps its
// carriage returns for the reader to drop).
#include <stddef.h>

#include <string>

// The whole file; false when it cannot be opened.
bool ReadWholeFile(const std::string& path, std::string* text);
// What the file holds from byte `offset` on, for a log that is still being
// written; false when it cannot be opened.
bool ReadFileFrom(const std::string& path, size_t offset, std::string* text);
// The file replaced by `text` as a whole: written beside it and moved over
// it, so that a reader, or a run that is ended meanwhile, never finds half
// of it. False when it cannot be written.
bool WriteWholeFile(const std::string& path, const std::string& text);
