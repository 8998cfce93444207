// Whole-file reads and writes for the tools. A write goes to a fresh file beside the
// destination and is renamed into place, so a reader (the data build, the show) never
// sees half a file and a failed write leaves the old file as it was.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Plain files only: a pipe or a device could keep a tool waiting or reading for ever.
// Returns false with a message in error. A file larger than limit bytes is read only up
// to a little past limit, for the caller to refuse.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error,
                   uint64_t limit = 0x7FFFFFFF);

// Returns false with a message in error ("PATH: cannot create: ...", "PATH: write
// failed: ..." or "PATH: cannot rename into place: ...") and no file left behind.
bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);
